#include "platform/zoLog/zoConvert.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits only over [aText, aText + aLength), at most aMax.
bool ParseUnsigned(const char* aText, size_t aLength, uint64_t aMax, uint64_t* aValue)
{
    if (aText == nullptr || aLength == 0)
        return false;
    uint64_t value = 0;
    for (size_t i = 0; i < aLength; ++i) {
        if (!IsDigit(aText[i]))
            return false;
        value = value * 10 + static_cast<uint64_t>(aText[i] - '0');
        if (value > aMax)
            return false;
    }
    *aValue = value;
    return true;
}

bool ParseSigned(const char* aText, size_t aLength, int32_t* aValue)
{
    if (aText == nullptr || aLength == 0)
        return false;
    bool negative = false;
    if (aText[0] == '-' || aText[0] == '+') {
        negative = aText[0] == '-';
        ++aText;
        --aLength;
    }
    uint64_t magnitude = 0;
    uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    if (!ParseUnsigned(aText, aLength, limit, &magnitude))
        return false;
    *aValue = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
    return true;
}

// A decimal floating-point number over the whole of [aText, aEnd), in the
// C locale's form whatever the process locale is.
bool ParseDecimal(const char* aText, const char* aEnd, double* aValue)
{
    size_t length = static_cast<size_t>(aEnd - aText);
    if (length == 0 || length > 63)
        return false;
    char buffer[64];
    memcpy(buffer, aText, length);
    buffer[length] = '\0';
    // strtod skips leading blanks and accepts hexadecimal and "inf"/"nan":
    // only plain decimal texts get this far.
    for (size_t i = 0; i < length; ++i) {
        char c = buffer[i];
        if (!(IsDigit(c) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    }
    const char* point = localeconv()->decimal_point;
    if (point != nullptr && point[0] != '.' && point[0] != '\0' && point[1] == '\0') {
        char* dot = strchr(buffer, '.');
        if (dot != nullptr)
            *dot = point[0];
    }
    char* end = nullptr;
    errno = 0;
    double value = strtod(buffer, &end);
    if (end != buffer + length || errno == ERANGE || !std::isfinite(value))
        return false;
    *aValue = value;
    return true;
}

// Digits of a fraction into milliseconds (truncated).
bool ParseFraction(const char* aText, size_t aLength, uint32_t* aMilliseconds)
{
    if (aLength == 0)
        return false;
    uint32_t ms = 0;
    for (size_t i = 0; i < aLength; ++i) {
        if (!IsDigit(aText[i]))
            return false;
        if (i < 3)
            ms = ms * 10 + static_cast<uint32_t>(aText[i] - '0');
    }
    for (size_t i = aLength; i < 3; ++i)
        ms *= 10;
    *aMilliseconds = ms;
    return true;
}

// "S+[.F+]" into seconds (up to aMax) and milliseconds.
bool ParseSeconds(const char* aText, size_t aLength, uint64_t aMax, uint64_t* aSeconds, uint32_t* aMs)
{
    const char* dot = static_cast<const char*>(memchr(aText, '.', aLength));
    size_t whole = dot != nullptr ? static_cast<size_t>(dot - aText) : aLength;
    uint32_t ms = 0;
    if (!ParseUnsigned(aText, whole, aMax, aSeconds))
        return false;
    if (dot != nullptr && !ParseFraction(dot + 1, aLength - whole - 1, &ms))
        return false;
    *aMs = ms;
    return true;
}

} // namespace

int zoConvert_strntouint32(const char* aText, size_t aLength, uint32_t* aValue)
{
    uint64_t value = 0;
    if (aValue == nullptr || !ParseUnsigned(aText, aLength, 0xFFFFFFFFull, &value))
        return -1;
    *aValue = static_cast<uint32_t>(value);
    return 0;
}

int zoConvert_strtouint32(const char* aText, uint32_t* aValue)
{
    if (aText == nullptr)
        return -1;
    return zoConvert_strntouint32(aText, strlen(aText), aValue);
}

int zoConvert_strtouint16(const char* aText, uint16_t* aValue)
{
    uint64_t value = 0;
    if (aText == nullptr || aValue == nullptr || !ParseUnsigned(aText, strlen(aText), 0xFFFFull, &value))
        return -1;
    *aValue = static_cast<uint16_t>(value);
    return 0;
}

int zoConvert_strntoint32(const char* aText, size_t aLength, int32_t* aValue)
{
    int32_t value = 0;
    if (aValue == nullptr || !ParseSigned(aText, aLength, &value))
        return -1;
    *aValue = value;
    return 0;
}

int zoConvert_strtoint32(const char* aText, int32_t* aValue)
{
    if (aText == nullptr)
        return -1;
    return zoConvert_strntoint32(aText, strlen(aText), aValue);
}

int zoConvert_strtodouble(const char* aText, double* aValue)
{
    if (aText == nullptr || aValue == nullptr)
        return -1;
    const char* end = aText + strlen(aText);
    const char* slash = strchr(aText, '/');
    double value = 0;
    if (slash == nullptr) {
        if (!ParseDecimal(aText, end, &value))
            return -1;
    } else {
        double numerator = 0;
        double denominator = 0;
        if (!ParseDecimal(aText, slash, &numerator) || !ParseDecimal(slash + 1, end, &denominator) ||
            denominator == 0)
            return -1;
        value = numerator / denominator;
        if (!std::isfinite(value))
            return -1;
    }
    *aValue = value;
    return 0;
}

int zoConvert_dlnadurationstrtouint32(const char* aText, uint32_t* aSeconds, uint32_t* aMilliseconds)
{
    if (aText == nullptr || aSeconds == nullptr || aMilliseconds == nullptr)
        return -1;
    const char* first = strchr(aText, ':');
    if (first == nullptr)
        return -1;
    const char* second = strchr(first + 1, ':');
    if (second == nullptr || second - first != 3)
        return -1;
    uint64_t hours = 0;
    uint64_t minutes = 0;
    uint64_t seconds = 0;
    uint32_t ms = 0;
    if (!ParseUnsigned(aText, static_cast<size_t>(first - aText), 0xFFFFFFFFull, &hours) ||
        !ParseUnsigned(first + 1, 2, 59, &minutes))
        return -1;
    const char* rest = second + 1;
    size_t restLength = strlen(rest);
    const char* dot = static_cast<const char*>(memchr(rest, '.', restLength));
    if ((dot != nullptr ? dot - rest : static_cast<ptrdiff_t>(restLength)) != 2)
        return -1;
    if (!ParseSeconds(rest, restLength, 59, &seconds, &ms))
        return -1;
    uint64_t total = hours * 3600 + minutes * 60 + seconds;
    if (total > 0xFFFFFFFFull)
        return -1;
    *aSeconds = static_cast<uint32_t>(total);
    *aMilliseconds = ms;
    return 0;
}

int zoConvert_dlnaseconddurationstrtouint32(const char* aText, uint32_t* aSeconds, uint32_t* aMilliseconds)
{
    if (aText == nullptr || aSeconds == nullptr || aMilliseconds == nullptr)
        return -1;
    uint64_t seconds = 0;
    uint32_t ms = 0;
    if (!ParseSeconds(aText, strlen(aText), 0xFFFFFFFFull, &seconds, &ms))
        return -1;
    *aSeconds = static_cast<uint32_t>(seconds);
    *aMilliseconds = ms;
    return 0;
}
