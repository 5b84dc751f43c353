/*
 * Parses a MIME text into a heap record and answers questions about it from there. The text is
 * checked for control characters, trimmed and cut at semicolons outside quotes; the first piece
 * must be a type with one slash, and later pieces that are not blank become name and value pairs.
 * The strings handed out point into the record, so they end when it is deleted.
 */
#include "platform/zo/zoMimeTypeInfo.h"

#include <string>
#include <strings.h>
#include <utility>
#include <vector>

struct zoMimeTypeInfo {
    std::string mText;
    std::string mType;
    std::vector<std::pair<std::string, std::string>> mParameters;
};

namespace {

std::string Trim(const std::string& aText)
{
    size_t b = aText.find_first_not_of(" \t");
    if (b == std::string::npos)
        return std::string();
    size_t e = aText.find_last_not_of(" \t");
    return aText.substr(b, e - b + 1);
}

} // namespace

zoMimeTypeInfo* zoMimeTypeInfo_New(const char* aText)
{
    if (aText == nullptr)
        return nullptr;
    for (const char* p = aText; *p != '\0'; ++p) {
        // Unsigned, so bytes from 0x80 up pass instead of comparing as negative numbers below
        // 0x20.
        unsigned char c = (unsigned char)*p;
        if ((c < 0x20 && c != '\t') || c == 0x7f)
            return nullptr;
    }
    zoMimeTypeInfo* info = new zoMimeTypeInfo();
    info->mText = Trim(aText);
    // Split at ';' outside quotes.
    std::vector<std::string> parts;
    std::string current;
    bool quoted = false;
    for (char c : info->mText) {
        // The quote itself stays in the piece; a="x;y" thus arrives whole and loses its quotes
        // further down.
        if (c == '"')
            quoted = !quoted;
        if (c == ';' && !quoted) {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(current);
    info->mType = Trim(parts[0]);
    size_t slash = info->mType.find('/');
    // "text/html" passes; "/html", "text/", "a/b/c" and "text /html" do not.
    if (slash == std::string::npos || slash == 0 || slash + 1 == info->mType.size()
        || info->mType.find_first_of(" \t\"/", slash + 1) != std::string::npos
        || info->mType.find_first_of(" \t\"") < slash) {
        delete info;
        return nullptr;
    }
    for (size_t i = 1; i < parts.size(); ++i) {
        std::string part = Trim(parts[i]);
        size_t eq = part.find('=');
        if (part.empty())
            continue;
        // Without '=', eq is npos and the whole piece becomes a name with an empty value.
        std::string name = Trim(part.substr(0, eq));
        std::string value = eq == std::string::npos ? std::string() : Trim(part.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        info->mParameters.emplace_back(name, value);
    }
    return info;
}

void zoMimeTypeInfo_Delete(zoMimeTypeInfo* anInfo)
{
    delete anInfo;
}

const char* zoMimeTypeInfo_Get(zoMimeTypeInfo* anInfo, const char* aParameter)
{
    if (anInfo == nullptr)
        return nullptr;
    if (aParameter == nullptr)
        return anInfo->mText.c_str();
    // The first of several parameters with the same name wins.
    for (const auto& p : anInfo->mParameters)
        if (strcasecmp(p.first.c_str(), aParameter) == 0)
            return p.second.c_str();
    return nullptr;
}

const char* zoMimeTypeInfo_GetType(zoMimeTypeInfo* anInfo)
{
    return anInfo != nullptr ? anInfo->mType.c_str() : nullptr;
}
