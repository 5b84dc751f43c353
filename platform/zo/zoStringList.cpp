#include "platform/zo/zoStringList.h"

#include <strings.h>

zoStringList& zoStringList::operator=(const zoStringList& aList)
{
    if (this != &aList)
        mStrings = aList.mStrings;
    return *this;
}

void zoStringList::Set(const char* aText, char aSeparator, char anEscape)
{
    mStrings.clear();
    if (aText == nullptr || aText[0] == '\0')
        return;
    zoCString item;
    for (const char* p = aText; *p != '\0'; ++p) {
        if (anEscape != '\0' && *p == anEscape && p[1] != '\0') {
            ++p;
            item += *p;
        } else if (*p == aSeparator) {
            mStrings.push_back(item);
            item.clear();
        } else {
            item += *p;
        }
    }
    mStrings.push_back(item);
}

zoCString zoStringList::Join(char aSeparator, char anEscape) const
{
    zoCString result;
    for (size_t i = 0; i < mStrings.size(); ++i) {
        if (i != 0)
            result += aSeparator;
        const zoCString& s = mStrings[i];
        for (unsigned k = 0; k < s.length(); ++k) {
            char c = s.c_str()[k];
            if (anEscape != '\0' && (c == aSeparator || c == anEscape))
                result += anEscape;
            result += c;
        }
    }
    return result;
}

bool zoStringList::RemoveAt(unsigned anIndex)
{
    if (anIndex >= mStrings.size())
        return false;
    mStrings.erase(mStrings.begin() + anIndex);
    return true;
}

zoCString zoStringList::Get(unsigned anIndex) const
{
    return anIndex < mStrings.size() ? mStrings[anIndex] : zoCString();
}

int zoStringList::IndexOf(const char* aText, bool aCaseSensitive) const
{
    if (aText == nullptr)
        return -1;
    for (size_t i = 0; i < mStrings.size(); ++i) {
        const char* s = mStrings[i].c_str();
        if (aCaseSensitive ? mStrings[i] == aText : strcasecmp(s, aText) == 0)
            return (int)i;
    }
    return -1;
}
