#ifndef ZO_ZOSTRINGLIST_H
#define ZO_ZOSTRINGLIST_H

#include "platform/zo/zoCString.h"

#include <vector>

// An ordered list of strings.
class zoStringList {
public:
    zoStringList() {}
    virtual ~zoStringList() {}
    zoStringList(const zoStringList& aList) = default;
    // Replaces the strings by copies of the other list's strings.
    zoStringList& operator=(const zoStringList& aList);

    // Replaces the strings by the items of the text split at the separator.
    // With an escape character (0 for none) the character after it is taken
    // literally and the escape itself dropped, so "a\,b" is one item "a,b"
    // and "\\" stands for one backslash. The empty text gives no item; any
    // other text gives one item more than it has separators.
    void Set(const char* aText, char aSeparator, char anEscape);
    // The items joined with the separator, each separator or escape
    // character inside an item preceded by the escape (when there is one).
    zoCString Join(char aSeparator, char anEscape) const;

    void Add(const zoCString& aString) { mStrings.push_back(aString); }
    void Clear() { mStrings.clear(); }
    // Removes the string at the position; false when out of range.
    bool RemoveAt(unsigned anIndex);

    unsigned GetCount() const { return (unsigned)mStrings.size(); }
    // The string at the position; the empty string beyond the count.
    zoCString Get(unsigned anIndex) const;
    zoCString operator[](unsigned anIndex) const { return Get(anIndex); }
    // Position of the first string equal to the text (ignoring ASCII case
    // when aCaseSensitive is false), -1 when none.
    int IndexOf(const char* aText, bool aCaseSensitive = true) const;
    bool Has(const char* aText, bool aCaseSensitive = true) const { return IndexOf(aText, aCaseSensitive) >= 0; }

private:
    std::vector<zoCString> mStrings;
};

#endif
