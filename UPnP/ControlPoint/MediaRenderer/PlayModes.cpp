#include "UPnP/ControlPoint/MediaRenderer/PlayModes.h"

#include "platform/ILib/ILibStringParsers.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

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

const char* UPnPPlayModes::GetPlayModeText(int aValue)
{
    if (aValue < kUPnPPlayMode_Normal || aValue > kUPnPPlayMode_Intro)
        return kPlayModes[kUPnPPlayMode_Normal];
    return kPlayModes[aValue];
}
