#ifndef ZO_ZODATETIME_H
#define ZO_ZODATETIME_H

#include <cstddef>
#include <cstdint>

class zoCString;

// A calendar date and time to the second, in local time or in UTC. Two
// 32-bit words: the date (year << 16 | month << 8 | day) and the time
// (hour << 24 | minute << 16 | second << 8 | UTC flag); the invalid value has
// 0xFFFFFFFF in the time word.
class zoDateTime {
public:
    // The invalid date-time.
    zoDateTime();
    // Invalid when a field is out of range (year 1..65535, month 1..12, day
    // within the month, hour 0..23, minute and second 0..59).
    zoDateTime(uint32_t aYear, uint32_t aMonth, uint32_t aDay, uint32_t aHour, uint32_t aMinute,
               uint32_t aSecond, bool aUTC);

    bool IsValid() const { return mWords[1] != 0xFFFFFFFFu; }
    bool IsUTC() const { return IsValid() && (mWords[1] & 1u) != 0; }
    void SetInvalid();
    // False (and the value invalid) when a field is out of range.
    bool Set(uint32_t aYear, uint32_t aMonth, uint32_t aDay, uint32_t aHour, uint32_t aMinute,
             uint32_t aSecond, bool aUTC);

    uint32_t GetYear() const { return mWords[0] >> 16; }
    uint32_t GetMonth() const { return (mWords[0] >> 8) & 0xFFu; }
    uint32_t GetDay() const { return mWords[0] & 0xFFu; }
    uint32_t GetHour() const { return mWords[1] >> 24; }
    uint32_t GetMinute() const { return (mWords[1] >> 16) & 0xFFu; }
    uint32_t GetSecond() const { return (mWords[1] >> 8) & 0xFFu; }

    // The same moment in UTC, converted through the system's time zone when
    // local; invalid when it cannot be converted (or this one is invalid).
    zoDateTime ToUTC() const;

    // "YYYY-MM-DD" and "HH:MM:SS"; the empty text when invalid. The buffer
    // forms write into aBuffer (at least kFormatSize bytes) and return it,
    // or null when it is too small.
    enum { kFormatSize = 16 };
    char* FormatISODate(char* aBuffer, size_t aSize) const;
    char* FormatISOTime(char* aBuffer, size_t aSize) const;
    zoCString FormatISODate() const;
    zoCString FormatISOTime() const;

    bool operator==(const zoDateTime& aOther) const
    {
        return mWords[0] == aOther.mWords[0] && mWords[1] == aOther.mWords[1];
    }
    bool operator!=(const zoDateTime& aOther) const { return !(*this == aOther); }

private:
    uint32_t mWords[2];
};

#endif
