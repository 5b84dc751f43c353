#ifndef ILIB_ILIBSTRINGPARSERS_H
#define ILIB_ILIBSTRINGPARSERS_H

#include <cstdint>

// One part of a split text: a pointer into the caller's buffer (not
// NUL-terminated) and its length.
struct ILibParserResultField {
    char* data;
    int datalength;
    ILibParserResultField* NextResult;
};

// The parts of a split text, in order. There is always at least one part:
// a text without the delimiter (the empty text included) is one part, and n
// delimiters give n + 1 parts, empty ones included.
struct ILibParserResults {
    ILibParserResultField* FirstResult;
    ILibParserResultField* LastResult;
    int NumResults;
};

// Splits aBuffer[aOffset .. aOffset + aLength) at every occurrence of the
// delimiter (aDelimiterLength bytes). The parts point into aBuffer, which
// must outlive the results. Null for a null buffer, a negative length or an
// empty delimiter.
ILibParserResults* ILibParseString(const char* aBuffer, int aOffset, int aLength, const char* aDelimiter,
                                   int aDelimiterLength);
// The same, but a delimiter inside a quoted stretch (between two double
// quotes or two single quotes) does not split.
ILibParserResults* ILibParseStringAdv(const char* aBuffer, int aOffset, int aLength, const char* aDelimiter,
                                      int aDelimiterLength);
// Frees the results (not the buffer). Null is allowed.
void ILibDestructParserResults(ILibParserResults* aResults);

// Index of the first entry of the null-terminated table that equals aEntry
// exactly; -1 when none does or aEntry is null.
int ILibFindEntryInTable(const char* aEntry, const char* const* aTable);

// Read the whole text of the given length as a decimal number (blanks around
// it allowed; "+" allowed, "-" only for the signed form). 0 on success with the
// value stored; non-zero for anything else (empty, other characters, out of
// the 32-bit range), with the value left untouched.
int ILibGetLong(const char* aText, int aLength, int32_t* aValue);
int ILibGetULong(const char* aText, int aLength, uint32_t* aValue);

// Trims blanks (space, tab, CR, LF) from both ends of the text of the given
// length: moves *aText past the leading ones and returns the length left.
int ILibTrimString(char** aText, int aLength);

// Seconds of a time text "H+:MM:SS" with an optional fraction ".F+" (cut
// off), as devices send durations and positions ("0:00:03.000" is 3). Blanks
// around it and a leading "+" are accepted; minutes and seconds take one or
// two digits below 60. -1 for a null or empty text and for any text that is
// not such a time (for example "NOT_IMPLEMENTED"), and when the value does
// not fit in 32 bits.
int32_t ILibString_ParseTimeString(const char* aText);

// Non-zero when the user-agent text contains the token (exact bytes); 0 for
// a null user agent or token.
int ILibUserAgentHas(const char* aUserAgent, const char* aToken);

// Non-zero when the text of the given length starts with / ends with the
// given prefix / suffix (exact bytes, or ignoring ASCII case for the
// *IgnoreCase forms).
int ILibString_StartsWith(const char* aText, int aLength, const char* aPrefix, int aPrefixLength);
int ILibString_EndsWith(const char* aText, int aLength, const char* aSuffix, int aSuffixLength);
int ILibString_StartsWithIgnoreCase(const char* aText, int aLength, const char* aPrefix, int aPrefixLength);

// Position of the first / last occurrence of the token in the text of the
// given length; -1 when it does not occur.
int ILibString_IndexOf(const char* aText, int aLength, const char* aToken, int aTokenLength);
int ILibString_LastIndexOf(const char* aText, int aLength, const char* aToken, int aTokenLength);

// New zero-terminated copy (zoMalloc) of aLength bytes of aText; null for a
// null text.
char* ILibString_Copy(const char* aText, int aLength);
// New zero-terminated copy of the text with ASCII letters in lower / upper
// case.
char* ILibString_ToLower(const char* aText, int aLength);
char* ILibString_ToUpper(const char* aText, int aLength);

#endif
