/*
 * Turns a Retry-After value into a number of seconds to wait. ILibReadRetryAfter trims blanks and
 * looks at the first character: a digit means delta seconds, anything else goes to
 * ILibReadHTTPDate. That function tries three date forms in turn with a Cursor, checks the fields
 * and converts them to seconds since 1970. Results are stored only after every check has passed,
 * so a false return leaves the caller's variable alone.
 */
#include "platform/ILib/ILibRetryAfter.h"

#include <cstring>

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kLongDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A small cursor over the text: each reader advances only on success.
struct Cursor {
    const char* p;
    const char* end;

    bool Literal(const char* aText)
    {
        size_t n = strlen(aText);
        // The length is compared first, so memcmp never reads past end.
        if ((size_t)(end - p) < n || memcmp(p, aText, n) != 0)
            return false;
        p += n;
        return true;
    }
    // Exactly aDigits digits (or 1 to aDigits when aUpTo).
    bool Number(int aDigits, int* aValue, bool anUpTo = false)
    {
        int value = 0;
        int n = 0;
        // Callers ask for at most four digits, so value can't overflow an int.
        while (n < aDigits && p + n < end && IsDigit(p[n])) {
            value = value * 10 + (p[n] - '0');
            ++n;
        }
        if (n == 0 || (!anUpTo && n != aDigits))
            return false;
        p += n;
        *aValue = value;
        return true;
    }
    bool OneOf(const char* const* aNames, int aCount, int* anIndex)
    {
        // The first match wins, which works because no name in these tables is the start of
        // another. The index counts from 0, so months need 1 added later.
        for (int i = 0; i < aCount; ++i) {
            if (Literal(aNames[i])) {
                *anIndex = i;
                return true;
            }
        }
        return false;
    }
    bool Time(int* aHour, int* aMinute, int* aSecond)
    {
        return Number(2, aHour) && Literal(":") && Number(2, aMinute) && Literal(":") && Number(2, aSecond);
    }
};

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t aYear, int aMonth, int aDay)
{
    // Years are counted from March, which puts the leap day at the end of the year; January and
    // February belong to the year before. For 1970-01-01 the year becomes 1969, era 4, yoe 369,
    // doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 gives 0.
    aYear -= aMonth <= 2;
    int64_t era = (aYear >= 0 ? aYear : aYear - 399) / 400;
    int64_t yoe = aYear - era * 400;
    int64_t doy = (153 * (aMonth + (aMonth > 2 ? -3 : 9)) + 2) / 5 + aDay - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool ValidDate(int aYear, int aMonth, int aDay, int aHour, int aMinute, int aSecond)
{
    static const int kLengths[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (aMonth < 1 || aMonth > 12 || aDay < 1 || aDay > kLengths[aMonth - 1])
        return false;
    // 2000 is a leap year, 1900 is not. The length table allows 29 days in February, so this test
    // has to refuse the 29th in other years.
    bool leap = (aYear % 4 == 0 && aYear % 100 != 0) || aYear % 400 == 0;
    if (aMonth == 2 && aDay == 29 && !leap)
        return false;
    // A leap second reads as the last second of its minute.
    return aHour <= 23 && aMinute <= 59 && aSecond <= 60;
}

} // namespace

bool ILibReadHTTPDate(const char* aText, int64_t* aSeconds)
{
    if (aText == nullptr || aSeconds == nullptr)
        return false;
    Cursor c{aText, aText + strlen(aText)};
    int weekday = 0, day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    bool read = false;
    Cursor start = c;
    // IMF-fixdate: "Sun, 06 Nov 1994 08:49:37 GMT"
    if (c.OneOf(kDays, 7, &weekday) && c.Literal(", ") && c.Number(2, &day) && c.Literal(" ") &&
        c.OneOf(kMonths, 12, &month) && c.Literal(" ") && c.Number(4, &year) && c.Literal(" ") &&
        c.Time(&hour, &minute, &second) && c.Literal(" GMT")) {
        read = true;
    }
    // RFC 850: "Sunday, 06-Nov-94 08:49:37 GMT"
    if (!read) {
        // A failed attempt leaves the cursor part of the way in: "Sunday" already matched "Sun"
        // above. Each form therefore starts again from the saved position.
        c = start;
        if (c.OneOf(kLongDays, 7, &weekday) && c.Literal(", ") && c.Number(2, &day) && c.Literal("-") &&
            c.OneOf(kMonths, 12, &month) && c.Literal("-") && c.Number(2, &year) && c.Literal(" ") &&
            c.Time(&hour, &minute, &second) && c.Literal(" GMT")) {
            // Two-digit years with the POSIX pivot: 70-99 are 1970-1999, 00-69
            // 2000-2069 (the 50-year rule of HTTP dates differs only for dates
            // decades away, which a Retry-After, capped at a day, never uses).
            year += year < 70 ? 2000 : 1900;
            read = true;
        }
    }
    // asctime: "Sun Nov  6 08:49:37 1994"
    if (!read) {
        c = start;
        if (c.OneOf(kDays, 7, &weekday) && c.Literal(" ") && c.OneOf(kMonths, 12, &month) && c.Literal(" ")) {
            c.Literal(" "); // a day below 10 is padded with a space
            // One or two digits are accepted, since the padding space of "Nov  6" has been
            // consumed by now.
            read = c.Number(2, &day, true) && c.Literal(" ") && c.Time(&hour, &minute, &second) && c.Literal(" ") &&
                   c.Number(4, &year);
        }
    }
    // Text left over after a complete date makes the whole value invalid. The weekday must be a
    // known name but is not compared with the date.
    if (!read || c.p != c.end || !ValidDate(year, month + 1, day, hour, minute, second))
        return false;
    *aSeconds = DaysFromCivil(year, month + 1, day) * 86400 + hour * 3600 + minute * 60 + (second > 59 ? 59 : second);
    return true;
}

bool ILibReadRetryAfter(const char* aValue, int64_t aNow, uint32_t* aSeconds)
{
    if (aValue == nullptr || aSeconds == nullptr)
        return false;
    const char* begin = aValue;
    const char* end = aValue + strlen(aValue);
    while (begin < end && IsBlank(*begin))
        ++begin;
    while (end > begin && IsBlank(end[-1]))
        --end;
    if (begin == end)
        return false;
    uint64_t seconds = 0;
    if (IsDigit(*begin)) {
        for (const char* p = begin; p < end; ++p) {
            if (!IsDigit(*p))
                return false;
            seconds = seconds * 10 + (uint64_t)(*p - '0');
            // Once above the cap, the value returns to 4294967296 after each further digit, so the
            // next multiplication by ten stays far below the 64-bit limit however long the number
            // is.
            if (seconds > 0xFFFFFFFFu)
                seconds = 0xFFFFFFFFu + 1ull;  // held above the cap, no overflow
        }
    } else {
        // The date reader needs terminated text without the trailing blanks, hence a trimmed copy.
        // The longest accepted form, with "Wednesday", takes 33 characters, so the size limit
        // turns away no valid date.
        char text[64];
        size_t n = (size_t)(end - begin);
        if (n >= sizeof text)
            return false;
        memcpy(text, begin, n);
        text[n] = '\0';
        int64_t when = 0;
        if (!ILibReadHTTPDate(text, &when))
            return false;
        // The comparison comes before the subtraction, because a past date would wrap to a huge
        // unsigned number. It gives 0 here, which is raised to 1 below.
        seconds = when > aNow ? (uint64_t)(when - aNow) : 0;
    }
    if (seconds < 1)
        seconds = 1;
    if (seconds > 0xFFFFFFFFu)
        seconds = 0xFFFFFFFFu;
    *aSeconds = (uint32_t)seconds;
    return true;
}
