/*
 * Checks, converts and sorts play mode texts against a fixed table of names. The table index
 * doubles as the enum value, which lets text and value be turned into each other without a second
 * mapping.
 */
#include "UPnP/ControlPoint/MediaRenderer/PlayModes.h"

#include "platform/ILib/ILibStringParsers.h"
#include "platform/zo/zoCStringTokenizer.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

// The order must match UPnPPlayMode, as both conversions use the enum value as the index.
const char* const kPlayModes[] = {"NORMAL", "REPEAT_ALL", "REPEAT_ONE", "RANDOM",
                                  "SHUFFLE", "INTRO", nullptr};

} // namespace

zoCString UPnPPlayModes::ValidatePlayMode(const zoCString& aList, const zoCString& aWanted)
{
    std::string wanted(aWanted.c_str());
    for (char& c : wanted)
        c = (char)toupper((unsigned char)c);
    const char* list = aList.c_str();
    size_t length = strlen(list);
    size_t start = 0;
    // The list is compared as it stands, without trimming or upper-casing. For "NORMAL,SHUFFLE"
    // and wanted "shuffle", the item 0 to 6 has the wrong length, then 7 to 14 matches "SHUFFLE".
    while (start <= length) {
        const char* comma = strchr(list + start, ',');
        size_t end = comma != nullptr ? (size_t)(comma - list) : length;
        if (end - start == wanted.size() && strncmp(list + start, wanted.c_str(), wanted.size()) == 0)
            return zoCString(wanted.c_str());
        start = end + 1;
    }
    return zoCString("NORMAL");
}

UPnPPlayMode UPnPPlayModes::GetPlayModeValue(const char* aText)
{
    int index = ILibFindEntryInTable(aText, kPlayModes);
    return index < 0 ? kUPnPPlayMode_Normal : (UPnPPlayMode)index;
}

const char* UPnPPlayModes::GetPlayModeStr(int aValue)
{
    // Checked before indexing, so the null that ends the table is not returned either.
    if (aValue < kUPnPPlayMode_Normal || aValue > kUPnPPlayMode_Intro)
        return kPlayModes[kUPnPPlayMode_Normal];
    return kPlayModes[aValue];
}

zoCString UPnPPlayModes::ValidatePlayMode(const zoCString& aList, UPnPPlayMode* aMode)
{
    if (aMode == nullptr)
        return zoCString(kPlayModes[kUPnPPlayMode_Normal]);
    zoCString text = ValidatePlayMode(aList, zoCString(GetPlayModeStr(*aMode)));
    *aMode = GetPlayModeValue(text.c_str());
    return text;
}

zoCString UPnPPlayModes::GetSortedPlayModeList(const zoCString& aList)
{
    std::string upper(aList.c_str());
    for (char& c : upper)
        c = (char)toupper((unsigned char)c);
    zoCString collected;
    zoCStringTokenizer items(zoCString(upper.c_str()), zoCString(","));
    while (items.HasMoreTokens()) {
        zoCString item = items.GetNextToken();
        // Skipped because the result already starts with it: "shuffle,normal" becomes
        // "NORMAL,SHUFFLE".
        if (strcmp(item.c_str(), kPlayModes[kUPnPPlayMode_Normal]) == 0)
            continue;
        if (!collected.IsEmpty())
            collected += ",";
        collected += item;
    }
    zoCString result(kPlayModes[kUPnPPlayMode_Normal]);
    if (!collected.IsEmpty()) {
        result += ",";
        result += collected;
    }
    return result;
}
