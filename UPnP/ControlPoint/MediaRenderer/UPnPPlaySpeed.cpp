#include "UPnP/ControlPoint/MediaRenderer/UPnPPlaySpeed.h"

#include "platform/zo/zoCStringTokenizer.h"
#include "platform/zoLog/zoConvert.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

struct SpeedEntry {
    zoCString mText;
    double mValue;
};

// Speeds in lists may carry blanks around them: the value is read from the
// text between them, the text itself stays as given.
bool SpeedValue(const char* aText, double* aValue)
{
    std::string text(aText != nullptr ? aText : "");
    size_t first = 0;
    while (first < text.size() && isspace((unsigned char)text[first]))
        ++first;
    size_t last = text.size();
    while (last > first && isspace((unsigned char)text[last - 1]))
        --last;
    return zoConvert_strtodouble(text.substr(first, last - first).c_str(), aValue) == 0;
}

zoCString Trimmed(const zoCString& aText)
{
    std::string text(aText.c_str());
    size_t first = 0;
    while (first < text.size() && isspace((unsigned char)text[first]))
        ++first;
    size_t last = text.size();
    while (last > first && isspace((unsigned char)text[last - 1]))
        --last;
    return zoCString(text.substr(first, last - first).c_str());
}

} // namespace

zoCString UPnPPlaySpeed::GetSortedPlaySpeedList(const zoCString& aList, int aFlags)
{
    zoCString list(aList);
    list.Replace("\\,", ",");
    if ((aFlags & kFlag_AddNormal) != 0)
        list += ",1";

    std::vector<SpeedEntry> entries;
    zoCStringTokenizer items(list, zoCString(","));
    while (items.HasMoreTokens()) {
        SpeedEntry entry;
        entry.mText = items.GetNextToken();
        if (SpeedValue(entry.mText.c_str(), &entry.mValue))
            entries.push_back(entry);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SpeedEntry& a, const SpeedEntry& b) { return a.mValue < b.mValue; });

    zoCString result;
    bool first = true;
    double lastRetained = 0;
    for (const SpeedEntry& entry : entries) {
        if (!first && entry.mValue == lastRetained)
            continue;
        if ((aFlags & kFlag_RemoveNormal) != 0 && entry.mValue == 1.0)
            continue;
        if (!first)
            result += ",";
        result += entry.mText;
        lastRetained = entry.mValue;
        first = false;
    }
    if ((aFlags & kFlag_Escape) != 0)
        result.Replace(",", "\\,");
    return result;
}

zoCString UPnPPlaySpeed::GetNextPrevPlaySpeed(const zoCString& aList, const zoCString& aCurrent, bool aPrevious)
{
    double current = 0;
    if (!SpeedValue(aCurrent.c_str(), &current))
        return zoCString("1");
    zoCString previousText;
    double previousValue = current;
    bool havePrevious = false;
    bool matched = false;
    zoCStringTokenizer items(aList, zoCString(","));
    while (items.HasMoreTokens()) {
        zoCString item = Trimmed(items.GetNextToken());
        double value = 0;
        if (!SpeedValue(item.c_str(), &value))
            return zoCString("1");
        if (matched && !aPrevious)
            return item;
        if (value == current) {
            if (aPrevious)
                return previousText;
            matched = true;
        } else if (!aPrevious) {
            if (value > current)
                return item;
        } else if (havePrevious) {
            if (current > previousValue && current < value)
                return previousText;
        } else if (value > current) {
            return aCurrent;
        }
        previousText = item;
        previousValue = value;
        havePrevious = true;
    }
    return aCurrent;
}

zoCString UPnPPlaySpeed::GetNextPlaySpeed(const zoCString& aList, const zoCString& aCurrent)
{
    return GetNextPrevPlaySpeed(aList, aCurrent, false);
}

zoCString UPnPPlaySpeed::GetPreviousPlaySpeed(const zoCString& aList, const zoCString& aCurrent)
{
    return GetNextPrevPlaySpeed(aList, aCurrent, true);
}
