/*
 * Provides text helpers that mostly work on a pointer with a length: splitting at a delimiter,
 * strict reading of numbers and times, comparing, searching and copying. Splitting builds a linked
 * list whose fields point into the caller's buffer, so the buffer must outlive the list, which
 * ILibDestructParserResults frees. The number readers share one digit loop and leave the output
 * untouched on failure. The table lookup, the time parser and the user-agent test take no length
 * and need terminated texts.
 */
#include "platform/ILib/ILibStringParsers.h"

#include "platform/zoLog/zoMemory.h"

#include <cstring>

namespace {

bool IsBlank(char aChar)
{
    return aChar == ' ' || aChar == '\t' || aChar == '\r' || aChar == '\n';
}

bool IsDigit(char aChar)
{
    return aChar >= '0' && aChar <= '9';
}

// Changes ASCII letters only, whatever the locale; bytes of UTF-8 sequences pass unchanged.
char LowerAscii(char aChar)
{
    return (aChar >= 'A' && aChar <= 'Z') ? static_cast<char>(aChar - 'A' + 'a') : aChar;
}

// The field refers to the text without copying it, so it has no terminator of its own and
// datalength must be respected. The zeroed allocation leaves NextResult null, which ends the list.
void AppendField(ILibParserResults* aResults, const char* aData, int aLength)
{
    ILibParserResultField* field = static_cast<ILibParserResultField*>(zoMallocZeroed(sizeof(ILibParserResultField)));
    field->data = const_cast<char*>(aData);
    field->datalength = aLength;
    if (aResults->LastResult != nullptr)
        aResults->LastResult->NextResult = field;
    else
        aResults->FirstResult = field;
    aResults->LastResult = field;
    aResults->NumResults++;
}

// Yields one field more than the delimiters it splits at: "a,,b" gives "a", an empty field and
// "b", and an empty input gives one empty field. Null is returned only for unusable arguments.
ILibParserResults* Split(const char* aBuffer, int aOffset, int aLength, const char* aDelimiter, int aDelimiterLength,
                         bool aRespectQuotes)
{
    if (aBuffer == nullptr || aOffset < 0 || aLength < 0 || aDelimiter == nullptr || aDelimiterLength <= 0)
        return nullptr;
    ILibParserResults* results = static_cast<ILibParserResults*>(zoMallocZeroed(sizeof(ILibParserResults)));
    const char* text = aBuffer + aOffset;
    const size_t delimiterLength = static_cast<size_t>(aDelimiterLength);
    int start = 0;
    char quote = 0;
    int i = 0;
    while (i < aLength) {
        char c = text[i];
        // The quote characters stay in the field, and the other kind of quote inside a quoted part
        // is plain text. With a comma as delimiter, a,"b,c",d gives three fields. After an
        // unclosed quote the rest becomes a single field.
        if (aRespectQuotes && (c == '"' || c == '\'')) {
            if (quote == 0)
                quote = c;
            else if (quote == c)
                quote = 0;
        }
        // The length test comes first so that memcmp never reads past the end of the input.
        if (quote == 0 && aLength - i >= aDelimiterLength && memcmp(text + i, aDelimiter, delimiterLength) == 0) {
            AppendField(results, text + start, i - start);
            i += aDelimiterLength;
            start = i;
            continue;
        }
        i++;
    }
    AppendField(results, text + start, aLength - start);
    return results;
}

// Digits of an unsigned decimal number, blanks around it allowed.
bool ReadDecimal(const char* aText, int aLength, bool aAllowMinus, bool* aNegative, uint64_t aLimit, uint64_t* aValue)
{
    if (aText == nullptr || aLength <= 0)
        return false;
    int i = 0;
    int end = aLength;
    while (i < end && IsBlank(aText[i]))
        i++;
    while (end > i && IsBlank(aText[end - 1]))
        end--;
    *aNegative = false;
    // One sign is accepted and a digit must follow it directly: "+ 5" fails on the blank.
    if (i < end && (aText[i] == '+' || (aAllowMinus && aText[i] == '-'))) {
        *aNegative = aText[i] == '-';
        i++;
    }
    if (i >= end)
        return false;
    // The limit is tested after each digit. Both callers pass limits below 2^32, so the next
    // multiplication by ten stays well within 64 bits.
    uint64_t value = 0;
    for (; i < end; i++) {
        if (!IsDigit(aText[i]))
            return false;
        value = value * 10 + static_cast<uint64_t>(aText[i] - '0');
        if (value > aLimit)
            return false;
    }
    *aValue = value;
    return true;
}

} // namespace

ILibParserResults* ILibParseString(const char* aBuffer, int aOffset, int aLength, const char* aDelimiter,
                                   int aDelimiterLength)
{
    return Split(aBuffer, aOffset, aLength, aDelimiter, aDelimiterLength, false);
}

ILibParserResults* ILibParseStringAdv(const char* aBuffer, int aOffset, int aLength, const char* aDelimiter,
                                      int aDelimiterLength)
{
    return Split(aBuffer, aOffset, aLength, aDelimiter, aDelimiterLength, true);
}

void ILibDestructParserResults(ILibParserResults* aResults)
{
    if (aResults == nullptr)
        return;
    ILibParserResultField* field = aResults->FirstResult;
    while (field != nullptr) {
        // The link has to be read before its field is freed.
        ILibParserResultField* next = field->NextResult;
        zoFree(field);
        field = next;
    }
    zoFree(aResults);
}

int ILibFindEntryInTable(const char* aEntry, const char* const* aTable)
{
    if (aEntry == nullptr || aTable == nullptr)
        return -1;
    for (int i = 0; aTable[i] != nullptr; i++) {
        if (strcmp(aTable[i], aEntry) == 0)
            return i;
    }
    return -1;
}

// Returns 0 on success and 1 on failure, not a truth value. aValue may be null when only the
// syntax matters.
int ILibGetLong(const char* aText, int aLength, int32_t* aValue)
{
    bool negative = false;
    uint64_t magnitude = 0;
    // The limit lets -2147483648 through; the positive side is checked below.
    if (!ReadDecimal(aText, aLength, true, &negative, 2147483648ULL, &magnitude))
        return 1;
    if (!negative && magnitude > 2147483647ULL)
        return 1;
    // The negation is done in 64 bits because 2147483648 does not fit an int32_t until it is
    // negative.
    if (aValue != nullptr)
        *aValue = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
    return 0;
}

int ILibGetULong(const char* aText, int aLength, uint32_t* aValue)
{
    bool negative = false;
    uint64_t value = 0;
    // A minus sign is refused, even for "-0", so a negative text cannot wrap to a large value.
    if (!ReadDecimal(aText, aLength, false, &negative, 0xFFFFFFFFULL, &value))
        return 1;
    if (aValue != nullptr)
        *aValue = static_cast<uint32_t>(value);
    return 0;
}

// Moves the caller's pointer forward and returns the new length; the text itself is not changed or
// terminated. For allocated text the original pointer must be kept for freeing. A text of blanks
// gives 0 with the pointer at its end.
int ILibTrimString(char** aText, int aLength)
{
    if (aText == nullptr || *aText == nullptr || aLength <= 0)
        return 0;
    char* text = *aText;
    int start = 0;
    int end = aLength;
    while (start < end && IsBlank(text[start]))
        start++;
    while (end > start && IsBlank(text[end - 1]))
        end--;
    *aText = text + start;
    return end - start;
}

// Reads "H:M:S" with an optional fraction into whole seconds, or -1. "1:02:03.5" gives 3600 + 120
// + 3 = 3723; the fraction is checked but dropped.
int32_t ILibString_ParseTimeString(const char* aText)
{
    if (aText == nullptr)
        return -1;
    const char* p = aText;
    while (IsBlank(*p))
        p++;
    if (*p == '+')
        p++;
    // Hours: one or more digits.
    uint64_t hours = 0;
    int digits = 0;
    for (; IsDigit(*p); p++, digits++) {
        // Bounding the hours at each digit keeps both this sum and the total below within 64 bits.
        hours = hours * 10 + static_cast<uint64_t>(*p - '0');
        if (hours > 0x7FFFFFFFULL)
            return -1;
    }
    if (digits == 0 || *p != ':')
        return -1;
    p++;
    // Minutes and seconds: one or two digits, below 60.
    uint32_t parts[2];
    for (int k = 0; k < 2; k++) {
        if (!IsDigit(*p))
            return -1;
        uint32_t value = static_cast<uint32_t>(*p++ - '0');
        // At most two digits are taken. In "0:123:00" the 3 is left over and fails the ':' test.
        if (IsDigit(*p))
            value = value * 10 + static_cast<uint32_t>(*p++ - '0');
        if (value >= 60)
            return -1;
        parts[k] = value;
        if (k == 0) {
            if (*p != ':')
                return -1;
            p++;
        }
    }
    // A point must be followed by at least one digit, so "1:02:03." is refused.
    if (*p == '.') {
        p++;
        if (!IsDigit(*p))
            return -1;
        while (IsDigit(*p))
            p++;
    }
    while (IsBlank(*p))
        p++;
    if (*p != '\0')
        return -1;
    // The greatest time accepted is 596523:14:07, which is exactly 2147483647 seconds.
    uint64_t total = hours * 3600 + parts[0] * 60ULL + parts[1];
    if (total > 0x7FFFFFFFULL)
        return -1;
    return static_cast<int32_t>(total);
}

int ILibUserAgentHas(const char* aUserAgent, const char* aToken)
{
    if (aUserAgent == nullptr || aToken == nullptr)
        return 0;
    // The search is case-sensitive and finds the token anywhere, also inside a longer word.
    return strstr(aUserAgent, aToken) != nullptr ? 1 : 0;
}

int ILibString_StartsWith(const char* aText, int aLength, const char* aPrefix, int aPrefixLength)
{
    // The length test keeps memcmp inside the text. A prefix of length 0 matches.
    if (aText == nullptr || aPrefix == nullptr || aPrefixLength < 0 || aLength < aPrefixLength)
        return 0;
    return memcmp(aText, aPrefix, static_cast<size_t>(aPrefixLength)) == 0 ? 1 : 0;
}

int ILibString_EndsWith(const char* aText, int aLength, const char* aSuffix, int aSuffixLength)
{
    if (aText == nullptr || aSuffix == nullptr || aSuffixLength < 0 || aLength < aSuffixLength)
        return 0;
    return memcmp(aText + aLength - aSuffixLength, aSuffix, static_cast<size_t>(aSuffixLength)) == 0 ? 1 : 0;
}

int ILibString_StartsWithIgnoreCase(const char* aText, int aLength, const char* aPrefix, int aPrefixLength)
{
    if (aText == nullptr || aPrefix == nullptr || aPrefixLength < 0 || aLength < aPrefixLength)
        return 0;
    for (int i = 0; i < aPrefixLength; i++) {
        if (LowerAscii(aText[i]) != LowerAscii(aPrefix[i]))
            return 0;
    }
    return 1;
}

int ILibString_IndexOf(const char* aText, int aLength, const char* aToken, int aTokenLength)
{
    if (aText == nullptr || aToken == nullptr || aTokenLength <= 0)
        return -1;
    // When the token is longer than the text the loop does not run and the result is -1.
    for (int i = 0; i + aTokenLength <= aLength; i++) {
        if (memcmp(aText + i, aToken, static_cast<size_t>(aTokenLength)) == 0)
            return i;
    }
    return -1;
}

int ILibString_LastIndexOf(const char* aText, int aLength, const char* aToken, int aTokenLength)
{
    if (aText == nullptr || aToken == nullptr || aTokenLength <= 0)
        return -1;
    // Starts at the last place where the whole token fits; this is negative for a token longer
    // than the text, so nothing is compared.
    for (int i = aLength - aTokenLength; i >= 0; i--) {
        if (memcmp(aText + i, aToken, static_cast<size_t>(aTokenLength)) == 0)
            return i;
    }
    return -1;
}

// Copies exactly aLength bytes without looking for a terminator, so that many must be readable. A
// negative length gives an empty text. The caller owns the copy, which comes from zoMalloc.
char* ILibString_Copy(const char* aText, int aLength)
{
    if (aText == nullptr)
        return nullptr;
    if (aLength < 0)
        aLength = 0;
    char* copy = static_cast<char*>(zoMalloc(static_cast<size_t>(aLength) + 1));
    memcpy(copy, aText, static_cast<size_t>(aLength));
    copy[aLength] = '\0';
    return copy;
}

char* ILibString_ToLower(const char* aText, int aLength)
{
    char* copy = ILibString_Copy(aText, aLength);
    // The loop is bounded by the original aLength, so it does not run for a negative one and the
    // empty copy is returned as it is.
    for (int i = 0; copy != nullptr && i < aLength; i++)
        copy[i] = LowerAscii(copy[i]);
    return copy;
}

char* ILibString_ToUpper(const char* aText, int aLength)
{
    char* copy = ILibString_Copy(aText, aLength);
    for (int i = 0; copy != nullptr && i < aLength; i++) {
        // Only ASCII letters change here as well, so the length stays the same.
        if (copy[i] >= 'a' && copy[i] <= 'z')
            copy[i] = static_cast<char>(copy[i] - 'a' + 'A');
    }
    return copy;
}
