#ifndef ZO_ZOCSTRING_H
#define ZO_ZOCSTRING_H

#include "platform/zoLog/zoExport.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>

// Header that precedes the text of every zoCString in the same allocation.
struct zoCStringData {
    uint32_t mCapacity; // bytes available for text, terminator excluded
    uint32_t mLength;   // bytes of text
    uint32_t mReserved;
};

// 8-bit text in an owned buffer. Every string has text: an empty one points
// to an empty text, so c_str() never yields null. Positions and counts are
// 32-bit; kNotFound (~0) means "not found" for Find and "up to the
// end" for counts.
class ONDEX_API zoCString {
public:
    static constexpr unsigned kNotFound = 0xFFFFFFFFu;

    zoCString() { Init(); }
    zoCString(int) { Init(); }
    zoCString(const char* aText) { InitWith(aText, 0, ~0u); }
    zoCString(const char* aText, unsigned aLength) { InitWith(aText, 0, aLength); }
    zoCString(const char* aText, unsigned anOffset, unsigned aLength) { InitWith(aText, anOffset, aLength); }
    zoCString(const zoCString& aString);
    ~zoCString();

    zoCString& operator=(const zoCString& aString);
    zoCString& operator=(const char* aText);

    // Takes over a heap text allocated with zoMalloc/malloc (freed here);
    // null gives the empty string.
    static zoCString FromAllocatedString(char* aText);
    // printf-style construction.
    static zoCString FromFormat(const char* aFormat, ...) __attribute__((format(printf, 1, 2)));

    const char* c_str() const { return mText; }
    operator char*() const { return mText; }
    unsigned length() const { return GetStringData()->mLength; }
    bool IsEmpty() const { return length() == 0; }
    const zoCStringData* GetStringData() const
    {
        return reinterpret_cast<const zoCStringData*>(mText) - 1;
    }

    zoCString Left(unsigned aCount) const { return Mid(0, aCount); }
    // The last aCount bytes; the whole text when aCount exceeds it.
    zoCString Right(unsigned aCount) const { return Mid(aCount < length() ? length() - aCount : 0, ~0u); }
    // aCount bytes from anOffset, clamped to the text.
    zoCString Mid(unsigned anOffset, unsigned aCount) const;

    zoCString& operator+=(char aChar) { return ConcatSelf(1, &aChar, ~0u); }
    zoCString& operator+=(const char* aText) { return ConcatSelf(aText != nullptr ? (unsigned)strlen(aText) : 0, aText, ~0u); }
    zoCString& operator+=(const zoCString& aString) { return ConcatSelf(aString.length(), aString.c_str(), ~0u); }

    bool Contains(const char* aText) const { return Find(aText, 0) != kNotFound; }
    bool Contains(const zoCString& aString) const { return Find(aString, 0) != kNotFound; }

    void clear() { Erase(0, ~0u); }

    // Byte-wise comparison: <0, 0 or >0. Null text compares as empty.
    int Compare(const char* aText) const;
    int Compare(const zoCString& aString) const;

    // Position of the first occurrence at or after aFrom, or kNotFound. The
    // empty text is found at aFrom when aFrom is within the string.
    unsigned Find(const char* aText, unsigned aFrom = 0) const;
    unsigned Find(const zoCString& aString, unsigned aFrom = 0) const;
    unsigned Find(char aChar, unsigned aFrom = 0) const;
    unsigned FindLast(char aChar) const;

    // Inserts aCount bytes of aText at aPosition (~0 or beyond: at the end).
    zoCString& ConcatSelf(unsigned aCount, const char* aText, unsigned aPosition);
    // Removes aCount bytes from anOffset, clamped to the text.
    zoCString& Erase(unsigned anOffset, unsigned aCount);

    // Replaces the text with printf-style output; AppendFormat appends it.
    zoCString& Format(const char* aFormat, ...) __attribute__((format(printf, 2, 3)));
    zoCString& FormatV(const char* aFormat, va_list anArgs);
    zoCString& AppendFormat(const char* aFormat, ...) __attribute__((format(printf, 2, 3)));
    zoCString& AppendFormatV(const char* aFormat, va_list anArgs);

    // First byte, or 0 for the empty string.
    char First() const { return mText[0]; }

    // Parts around the first / last occurrence of a character. When the
    // character is absent: After* give the empty string, Before* the whole text.
    zoCString AfterFirst(char aChar) const;
    zoCString AfterLast(char aChar) const;
    zoCString BeforeFirst(char aChar) const;
    zoCString BeforeLast(char aChar) const;

    // In-place ASCII case change.
    zoCString& Lower();
    zoCString& Upper();
    // Strips leading and trailing blanks and reduces every inner run of
    // blanks (space, tab, CR, LF) to one space.
    zoCString& TrimTo1Space();
    // Replaces every occurrence of aFrom (non-empty) by aTo; returns the count.
    unsigned Replace(const char* aFrom, const char* aTo);

    // True for a non-empty text of decimal digits only.
    bool HasOnlyNumbers() const;
    // The whole text as a number in aBase (no sign, no blanks); false when it
    // is empty, holds another character or does not fit.
    bool ToULong(unsigned long& aValue, int aBase = 10) const;
    bool ToUInt32(uint32_t& aValue, int aBase = 10) const;

private:
    void Init();
    void InitWith(const char* aText, unsigned anOffset, unsigned aLength);
    void Reserve(unsigned aCapacity);
    void SetLength(unsigned aLength);
    zoCStringData* Data() { return reinterpret_cast<zoCStringData*>(mText) - 1; }

    char* mText;
};

inline bool operator==(const zoCString& a, const zoCString& b) { return a.Compare(b) == 0; }
inline bool operator!=(const zoCString& a, const zoCString& b) { return a.Compare(b) != 0; }
inline bool operator==(const zoCString& a, const char* b) { return a.Compare(zoCString(b)) == 0; }
inline bool operator!=(const zoCString& a, const char* b) { return a.Compare(zoCString(b)) != 0; }

#endif
