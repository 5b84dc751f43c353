/*
 * Packs a checked calendar date and time into two words and renders them as ISO text or converts
 * them to UTC. Both constructors settle the value through SetInvalid or Set, so the words hold
 * either a fully range-checked moment or the invalid mark. ToUTC passes local values through the C
 * library's time zone rules and stores the outcome with Set, which applies the same checks again.
 * The text forms that return a zoCString rely on the buffer forms.
 */
#include "platform/zo/zoDateTime.h"

#include "platform/zo/zoCString.h"

#include <cstdio>
#include <ctime>

namespace {

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool IsLeap(uint32_t aYear)
{
    return (aYear % 4 == 0 && aYear % 100 != 0) || aYear % 400 == 0;
}

// aMonth must be 1..12, since it indexes the table directly; Set tests the month before it calls
// this.
uint32_t DaysInMonth(uint32_t aYear, uint32_t aMonth)
{
    static const uint8_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return aMonth == 2 && IsLeap(aYear) ? 29u : kDays[aMonth - 1];
}

} // namespace

zoDateTime::zoDateTime()
{
    SetInvalid();
}

zoDateTime::zoDateTime(uint32_t aYear, uint32_t aMonth, uint32_t aDay, uint32_t aHour, uint32_t aMinute,
                       uint32_t aSecond, bool aUTC)
{
    Set(aYear, aMonth, aDay, aHour, aMinute, aSecond, aUTC);
}

void zoDateTime::SetInvalid()
{
    // The date word is cleared too, so that all invalid values compare equal.
    mWords[0] = 0;
    mWords[1] = 0xFFFFFFFFu;
}

bool zoDateTime::Set(uint32_t aYear, uint32_t aMonth, uint32_t aDay, uint32_t aHour, uint32_t aMinute,
                     uint32_t aSecond, bool aUTC)
{
    // The order matters: the month is known to be good before DaysInMonth uses it. The 0xFFFF
    // limit keeps the year within its 16 bits.
    if (aYear < 1 || aYear > 0xFFFF || aMonth < 1 || aMonth > 12 || aDay < 1 || aDay > DaysInMonth(aYear, aMonth) ||
        aHour > 23 || aMinute > 59 || aSecond > 59) {
        SetInvalid();
        return false;
    }
    // 2024-02-29 13:05:09 UTC becomes 0x07E8021D and 0x0D050901. With the hour at most 23, the
    // time word can't collide with the invalid mark 0xFFFFFFFF.
    mWords[0] = (aYear << 16) | (aMonth << 8) | aDay;
    mWords[1] = (aHour << 24) | (aMinute << 16) | (aSecond << 8) | (aUTC ? 1u : 0u);
    return true;
}

zoDateTime zoDateTime::ToUTC() const
{
    if (!IsValid() || IsUTC())
        return *this;
    struct tm local = {};
    local.tm_year = static_cast<int>(GetYear()) - 1900;
    local.tm_mon = static_cast<int>(GetMonth()) - 1;
    local.tm_mday = static_cast<int>(GetDay());
    local.tm_hour = static_cast<int>(GetHour());
    local.tm_min = static_cast<int>(GetMinute());
    local.tm_sec = static_cast<int>(GetSecond());
    // A negative value makes mktime work out itself whether daylight saving time applies at that
    // date.
    local.tm_isdst = -1;
    time_t moment = mktime(&local);
    struct tm utc = {};
    zoDateTime result;
    if (moment == static_cast<time_t>(-1) || gmtime_r(&moment, &utc) == nullptr || utc.tm_year + 1900 < 1)
        return result;
    // The result of Set needs no test, because a refused field, such as a year above 65535, leaves
    // the value invalid.
    result.Set(static_cast<uint32_t>(utc.tm_year + 1900), static_cast<uint32_t>(utc.tm_mon + 1),
               static_cast<uint32_t>(utc.tm_mday), static_cast<uint32_t>(utc.tm_hour),
               static_cast<uint32_t>(utc.tm_min), static_cast<uint32_t>(utc.tm_sec), true);
    return result;
}

char* zoDateTime::FormatISODate(char* aBuffer, size_t aSize) const
{
    if (aBuffer == nullptr || aSize < kFormatSize)
        return nullptr;
    if (!IsValid())
        aBuffer[0] = '\0';
    else
        snprintf(aBuffer, aSize, "%04u-%02u-%02u", (unsigned)GetYear(), (unsigned)GetMonth(), (unsigned)GetDay());
    return aBuffer;
}

char* zoDateTime::FormatISOTime(char* aBuffer, size_t aSize) const
{
    if (aBuffer == nullptr || aSize < kFormatSize)
        return nullptr;
    if (!IsValid())
        aBuffer[0] = '\0';
    else
        snprintf(aBuffer, aSize, "%02u:%02u:%02u", (unsigned)GetHour(), (unsigned)GetMinute(), (unsigned)GetSecond());
    return aBuffer;
}

zoCString zoDateTime::FormatISODate() const
{
    // The buffer has exactly the size the other form demands, so that form can't answer null here.
    char buffer[kFormatSize];
    return zoCString(FormatISODate(buffer, sizeof buffer));
}

zoCString zoDateTime::FormatISOTime() const
{
    char buffer[kFormatSize];
    return zoCString(FormatISOTime(buffer, sizeof buffer));
}
