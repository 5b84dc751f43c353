#include "UPnP/Utilities/OndexUtility.h"

#include "platform/zo/zoBase64.h"
#include "platform/zo/zoMD5.h"
#include "platform/zo/zoURI.h"
#include "platform/zoLog/zoMemory.h"

#include <cstring>
#include <string>

namespace {

const char* const kLockParameter = "lock";

// The "lock" value the code gives for the URI's path, percent-encoded.
std::string sLockValue(const char* aPath, const zoCString& aCode)
{
    zoMD5 context;
    zoMD5_Init(&context);
    if (aPath != nullptr)
        zoMD5_Add(&context, aPath, strlen(aPath));
    zoMD5_Add(&context, aCode.c_str(), aCode.length());
    uint8_t digest[kzoMD5_DigestLength];
    zoMD5_Get(&context, digest);
    char* base64 = zoBase64_Encode(digest, sizeof digest);
    char* encoded = zoURI_S_Encode(base64);
    std::string value = encoded;
    zoFree(encoded);
    zoFree(base64);
    memset(digest, 0, sizeof digest);
    return value;
}

} // namespace

bool OndexUtility::IsURIParentalLocked(const zoCString& aURI)
{
    zoURI* uri = zoURI_NewFromStr(aURI.c_str());
    char* value = zoURI_GetQueryPart(uri, kLockParameter);
    bool locked = value != nullptr && *value == '\0';
    zoFree(value);
    zoURI_Delete(uri);
    return locked;
}

zoCString OndexUtility::GetURIUnlocked(const zoCString& aURI, const zoCString& aCode)
{
    zoURI* uri = zoURI_NewFromStr(aURI.c_str());
    char* current = zoURI_GetQueryPart(uri, kLockParameter);
    if (current == nullptr) {
        zoURI_Delete(uri);
        return aURI;
    }
    zoFree(current);
    std::string value = sLockValue(zoURI_GetPath(uri), aCode);
    zoURI_Delete(uri);

    // Rewrite the query in place: the first parameter whose decoded name is
    // "lock" (as the lock test reads it) gets the value, later ones go; every
    // other byte is kept.
    std::string text(aURI.c_str(), aURI.length());
    size_t query = text.find('?');
    size_t fragment = text.find('#', query == std::string::npos ? 0 : query);
    if (query == std::string::npos || (fragment != std::string::npos && fragment < query))
        return aURI;
    size_t end = fragment == std::string::npos ? text.size() : fragment;
    std::string out = text.substr(0, query + 1);
    bool replaced = false;
    bool first = true;
    size_t start = query + 1;
    while (start <= end) {
        size_t amp = text.find('&', start);
        if (amp == std::string::npos || amp > end)
            amp = end;
        std::string parameter = text.substr(start, amp - start);
        char* name = zoURI_S_Decode(parameter.substr(0, parameter.find('=')).c_str());
        const bool isLock = name != nullptr && strcmp(name, kLockParameter) == 0;
        zoFree(name);
        if (isLock) {
            if (!replaced) {
                if (!first)
                    out += '&';
                out += kLockParameter;
                out += '=';
                out += value;
                replaced = true;
                first = false;
            }
        } else {
            if (!first)
                out += '&';
            out += parameter;
            first = false;
        }
        start = amp + 1;
    }
    out += text.substr(end);
    return zoCString(out.c_str(), (unsigned)out.size());
}
