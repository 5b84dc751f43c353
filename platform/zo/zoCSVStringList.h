#ifndef ZO_ZOCSVSTRINGLIST_H
#define ZO_ZOCSVSTRINGLIST_H

#include "platform/zo/zoStringList.h"

// A list of strings held as comma-separated values: items separated by ','
// and the escape character (a backslash by default) making the next
// character literal, so "a\,b,c" holds "a,b" and "c".
class zoCSVStringList : public zoStringList {
public:
    explicit zoCSVStringList(char anEscape = '\\') : mEscape(anEscape) {}
    explicit zoCSVStringList(const char* aText, char anEscape = '\\') : mEscape(anEscape) { Set(aText); }
    zoCSVStringList(const zoCSVStringList& aList) = default;
    zoCSVStringList& operator=(const zoCSVStringList& aList)
    {
        zoStringList::operator=(aList);
        return *this;
    }

    using zoStringList::Set;
    // Replaces the strings by the values of a comma-separated text.
    void Set(const char* aText) { zoStringList::Set(aText, ',', mEscape); }
    // The comma-separated text of the strings, escaped.
    zoCString ToString() const { return Join(',', mEscape); }
    char GetEscape() const { return mEscape; }

private:
    char mEscape;
};

#endif
