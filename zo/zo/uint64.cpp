/*
 * Converts between decimal text and unsigned 64-bit values. The length-bounded reader checks
 * digits and range; the zero-terminated reader and the blank-tolerant FromString only work out a
 * length and hand it over, so overflow is refused in one place.
 */
#include "zo/zo/uint64.h"

#include "platform/zo/zoCString.h"

#include <cstring>

bool zoULongLong_SetFromNString(zoULongLong* aValue, const char* aText, unsigned aLength)
{
    if (aValue == nullptr || aText == nullptr || aLength == 0)
        return false;
    uint64_t v = 0;
    for (unsigned i = 0; i < aLength; ++i) {
        char c = aText[i];
        if (c < '0' || c > '9')
            return false;
        unsigned digit = (unsigned)(c - '0');
        // Tested before multiplying, as v * 10 + digit could wrap: at v = 1844674407370955161 a
        // digit 5 still fits and a 6 is refused.
        if (v > (UINT64_MAX - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    aValue->mLow = (uint32_t)v;
    aValue->mHigh = (uint32_t)(v >> 32);
    return true;
}

bool zoULongLong_SetFromString(zoULongLong* aValue, const char* aText)
{
    if (aText == nullptr)
        return false;
    return zoULongLong_SetFromNString(aValue, aText, (unsigned)strnlen(aText, 0xFFFFFFFEu));
}

uint64_t zoULongLong_GetValue(const zoULongLong* aValue)
{
    return ((uint64_t)aValue->mHigh << 32) | aValue->mLow;
}

zoCString zouint64::ToCString() const
{
    return zoCString::FromFormat("%llu", (unsigned long long)GetValue());
}

zouint64 zouint64::FromString(const char* aText, const zouint64& aDefault)
{
    if (aText == nullptr)
        return aDefault;
    const char* start = aText;
    while (*start == ' ' || *start == '\t')
        ++start;
    const char* end = start;
    while (*end >= '0' && *end <= '9')
        ++end;
    const char* rest = end;
    while (*rest == ' ' || *rest == '\t' || *rest == '\r' || *rest == '\n')
        ++rest;
    zoULongLong v;
    // Blanks alone give length 0, which the reader refuses; "12 3" leaves rest at the 3 and gives
    // aDefault too.
    if (*rest != '\0' || !zoULongLong_SetFromNString(&v, start, (unsigned)(end - start)))
        return aDefault;
    zouint64 result;
    result.Init(v);
    return result;
}
