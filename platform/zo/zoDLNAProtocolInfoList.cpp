#include "platform/zo/zoDLNAProtocolInfoList.h"

#include "platform/zoLog/zoMemory.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

struct Entry {
    zoDLNAProtocolInfo_t* mInfo;
    int mPriority;
};

char* NewText(const std::string& aText)
{
    char* text = static_cast<char*>(zoMalloc(aText.size() + 1));
    memcpy(text, aText.c_str(), aText.size() + 1);
    return text;
}

// The MIME type without parameters and blanks.
std::string BareMimeType(const char* aMimeType)
{
    std::string type = aMimeType != nullptr ? aMimeType : "";
    size_t semicolon = type.find(';');
    if (semicolon != std::string::npos)
        type.erase(semicolon);
    while (!type.empty() && type.back() == ' ')
        type.pop_back();
    return type;
}

bool FieldAccepts(const std::string& anEntryField, const std::string& aField)
{
    return anEntryField == "*" || strcasecmp(anEntryField.c_str(), aField.c_str()) == 0;
}

std::string SchemeOf(const char* aProtocol)
{
    std::string protocol = aProtocol != nullptr ? aProtocol : "";
    size_t dash = protocol.find('-');
    return dash == std::string::npos ? protocol : protocol.substr(0, dash);
}

std::vector<std::string> Split(const char* aText, char aSeparator)
{
    std::vector<std::string> parts;
    if (aText == nullptr)
        return parts;
    std::string part;
    for (const char* p = aText;; ++p) {
        if (*p == aSeparator || *p == '\0') {
            size_t begin = part.find_first_not_of(" \t\r\n");
            size_t end = part.find_last_not_of(" \t\r\n");
            if (begin != std::string::npos)
                parts.push_back(part.substr(begin, end - begin + 1));
            part.clear();
            if (*p == '\0')
                break;
        } else {
            part += *p;
        }
    }
    return parts;
}

} // namespace

struct zoDLNAProtocolInfoList {
    std::vector<Entry> mEntries;
};

zoDLNAProtocolInfoList_t* zoDLNAProtocolInfoList_New(const char* aText)
{
    zoDLNAProtocolInfoList_t* list = new zoDLNAProtocolInfoList;
    zoDLNAProtocolInfoList_Update(list, aText);
    return list;
}

void zoDLNAProtocolInfoList_Delete(zoDLNAProtocolInfoList_t* aList)
{
    if (aList == nullptr)
        return;
    zoDLNAProtocolInfoList_Clear(aList);
    delete aList;
}

void zoDLNAProtocolInfoList_Clear(zoDLNAProtocolInfoList_t* aList)
{
    if (aList == nullptr)
        return;
    for (Entry& e : aList->mEntries)
        zoDLNAProtocolInfo_Delete(e.mInfo);
    aList->mEntries.clear();
}

void zoDLNAProtocolInfoList_Update(zoDLNAProtocolInfoList_t* aList, const char* aText)
{
    if (aList == nullptr)
        return;
    zoDLNAProtocolInfoList_Clear(aList);
    if (aText == nullptr)
        return;
    // Split at commas not escaped by a backslash; "\," stands for a comma
    // inside the entry.
    std::string entry;
    for (const char* p = aText;; ++p) {
        if (*p == '\\' && p[1] == ',') {
            entry += ',';
            ++p;
            continue;
        }
        if (*p == ',' || *p == '\0') {
            zoDLNAProtocolInfo_t* info = zoDLNAProtocolInfo_New(entry.c_str(), (uint32_t)entry.size());
            if (info != nullptr)
                aList->mEntries.push_back(Entry{info, -1});
            entry.clear();
            if (*p == '\0')
                break;
            continue;
        }
        entry += *p;
    }
}

char* zoDLNAProtocolInfoList_GetStr(const zoDLNAProtocolInfoList_t* aList)
{
    std::string out;
    if (aList != nullptr) {
        for (const Entry& e : aList->mEntries) {
            if (!out.empty())
                out += ',';
            char* text = zoDLNAProtocolInfo_GetStr(e.mInfo);
            for (const char* p = text; *p != '\0'; ++p) {
                if (*p == ',')
                    out += '\\';
                out += *p;
            }
            zoFree(text);
        }
    }
    return NewText(out);
}

int zoDLNAProtocolInfoList_Add(zoDLNAProtocolInfoList_t* aList, zoDLNAProtocolInfo_t* anInfo, int aPriority)
{
    if (aList == nullptr || anInfo == nullptr)
        return -1;
    aList->mEntries.push_back(Entry{anInfo, aPriority < 0 ? -1 : aPriority});
    return (int)aList->mEntries.size() - 1;
}

uint32_t zoDLNAProtocolInfoList_GetCount(const zoDLNAProtocolInfoList_t* aList)
{
    return aList != nullptr ? (uint32_t)aList->mEntries.size() : 0;
}

zoDLNAProtocolInfo_t* zoDLNAProtocolInfoList_GetAt(const zoDLNAProtocolInfoList_t* aList, uint32_t anIndex)
{
    if (aList == nullptr || anIndex >= aList->mEntries.size())
        return nullptr;
    return aList->mEntries[anIndex].mInfo;
}

int zoDLNAProtocolInfoList_GetPriorityAt(const zoDLNAProtocolInfoList_t* aList, uint32_t anIndex)
{
    if (aList == nullptr || anIndex >= aList->mEntries.size())
        return -1;
    return aList->mEntries[anIndex].mPriority;
}

zoDLNAProtocolInfo_t* zoDLNAProtocolInfoList_DetachAt(zoDLNAProtocolInfoList_t* aList, uint32_t anIndex)
{
    if (aList == nullptr || anIndex >= aList->mEntries.size())
        return nullptr;
    zoDLNAProtocolInfo_t* info = aList->mEntries[anIndex].mInfo;
    aList->mEntries.erase(aList->mEntries.begin() + anIndex);
    return info;
}

bool zoDLNAProtocolInfoList_RemoveAt(zoDLNAProtocolInfoList_t* aList, uint32_t anIndex)
{
    zoDLNAProtocolInfo_t* info = zoDLNAProtocolInfoList_DetachAt(aList, anIndex);
    zoDLNAProtocolInfo_Delete(info);
    return info != nullptr;
}

int zoDLNAProtocolInfoList_Match(const zoDLNAProtocolInfoList_t* aList, const zoDLNAProtocolInfo_t* anInfo)
{
    if (aList == nullptr || anInfo == nullptr)
        return 0;
    std::string protocol = zoDLNAProtocolInfo_GetProtocol(anInfo);
    std::string mime = BareMimeType(zoDLNAProtocolInfo_GetMimeType(anInfo));
    const char* profile = zoDLNAProtocolInfo_GetProfile(anInfo);
    for (const Entry& e : aList->mEntries) {
        if (!FieldAccepts(zoDLNAProtocolInfo_GetProtocol(e.mInfo), protocol))
            continue;
        if (!FieldAccepts(BareMimeType(zoDLNAProtocolInfo_GetMimeType(e.mInfo)), mime))
            continue;
        const char* entryProfile = zoDLNAProtocolInfo_GetProfile(e.mInfo);
        if (profile != nullptr && entryProfile != nullptr && strcmp(profile, entryProfile) != 0)
            continue;
        return 1;
    }
    return 0;
}

zoDLNAProtocolInfo_t* zoDLNAProtocolInfoList_GetByMimeTypeWithoutPN(const zoDLNAProtocolInfoList_t* aList,
                                                                    const char* aMimeType)
{
    if (aList == nullptr || aMimeType == nullptr)
        return nullptr;
    std::string mime = BareMimeType(aMimeType);
    for (const Entry& e : aList->mEntries)
        if (zoDLNAProtocolInfo_GetProfile(e.mInfo) == nullptr &&
            FieldAccepts(BareMimeType(zoDLNAProtocolInfo_GetMimeType(e.mInfo)), mime))
            return e.mInfo;
    return nullptr;
}

int zoDLNAProtocolInfoList_GetBestIndexForScheme(const zoDLNAProtocolInfoList_t* aList, const char* aSchemeOrder,
                                                 const char* aSupportedProtocols)
{
    if (aList == nullptr)
        return -1;
    std::vector<std::string> schemes = Split(aSchemeOrder, ';');
    std::vector<std::string> supported = Split(aSupportedProtocols, ',');
    int best = -1;
    size_t bestScheme = 0;
    int bestPriority = -1;
    for (size_t i = 0; i < aList->mEntries.size(); ++i) {
        const Entry& e = aList->mEntries[i];
        const char* protocol = zoDLNAProtocolInfo_GetProtocol(e.mInfo);
        std::string scheme = SchemeOf(protocol);
        size_t position = 0;
        while (position < schemes.size() && strcasecmp(schemes[position].c_str(), scheme.c_str()) != 0)
            ++position;
        if (position == schemes.size())
            continue;
        if (!supported.empty()) {
            bool named = false;
            for (const std::string& s : supported)
                named = named || strcasecmp(s.c_str(), protocol) == 0;
            if (!named)
                continue;
        }
        bool better = best < 0 || position < bestScheme ||
                      (position == bestScheme && e.mPriority >= 0 && (bestPriority < 0 || e.mPriority < bestPriority));
        if (better) {
            best = (int)i;
            bestScheme = position;
            bestPriority = e.mPriority;
        }
    }
    return best;
}

char* zoDLNAProtocolInfoList_GetSupportedProtocolList(const zoDLNAProtocolInfoList_t* aList)
{
    std::vector<std::string> seen;
    std::string out;
    if (aList != nullptr) {
        for (const Entry& e : aList->mEntries) {
            const char* protocol = zoDLNAProtocolInfo_GetProtocol(e.mInfo);
            bool repeat = false;
            for (const std::string& s : seen)
                repeat = repeat || strcasecmp(s.c_str(), protocol) == 0;
            if (repeat || *protocol == '\0')
                continue;
            seen.push_back(protocol);
            if (!out.empty())
                out += ',';
            out += protocol;
        }
    }
    return NewText(out);
}
