/*
 * Checks how a Retry-After value, given in seconds or as a date in one of three notations, becomes
 * a wait counted from a now that the caller supplies. Waits are held between 1 and 4294967295, so
 * "0" and dates already past both give 1. A value that cannot be read leaves the output as it was.
 */
#include "platform/ILib/ILibRetryAfter.h"

#include <gtest/gtest.h>

namespace {

// 1994-11-06 08:49:37 UTC, the date of RFC 9110's examples.
const int64_t kExample = 784111777;

TEST(ILibRetryAfter, FormsOfTheValue)
{
    // Dates are tested by the distance from now: 120 s before the example date gives 120, and ten
    // days before 16 November gives 864000.
    struct Case {
        const char* text;
        int64_t now;
        bool read;
        uint32_t seconds;
    } cases[] = {
        {"30", 0, true, 30},
        {" 30 ", 0, true, 30},
        {"0", 0, true, 1},
        {"4294967295", 0, true, 4294967295u},
        {"99999999999999999999", 0, true, 4294967295u},
        {"Sun, 06 Nov 1994 08:49:37 GMT", kExample - 120, true, 120},
        {"Sunday, 06-Nov-94 08:49:37 GMT", kExample - 120, true, 120},
        {"Sun Nov  6 08:49:37 1994", kExample - 120, true, 120},
        {"Sun Nov 16 08:49:37 1994", kExample, true, 10 * 86400},
        {"Sun, 06 Nov 1994 08:49:37 GMT", kExample, true, 1},
        {"Fri, 31 Dec 1999 23:59:59 GMT", kExample + 400000000, true, 1},
        {"Thu, 01 Jan 1970 00:00:00 GMT", -5, true, 5},
        {"Sat, 29 Feb 2020 00:00:00 GMT", 1582934400 - 2, true, 2},
        {"", 0, false, 0},
        {"  ", 0, false, 0},
        {"-1", 0, false, 0},
        {"30s", 0, false, 0},
        {"3 0", 0, false, 0},
        {"Sun, 06 Nov 1994 08:49:37", 0, false, 0},
        {"Sun, 06 Nov 1994 08:49:37 UTC", 0, false, 0},
        {"Sun, 31 Nov 1994 08:49:37 GMT", 0, false, 0},
        {"Sat, 29 Feb 2021 00:00:00 GMT", 0, false, 0},
        {"Sun, 06 Foo 1994 08:49:37 GMT", 0, false, 0},
        {"Sun, 06 Nov 1994 24:49:37 GMT", 0, false, 0},
        {"Sun, 06 Nov 1994 08:49:37 GMT trailing", 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No row expects 77 as a wait, so a refused text that still wrote a result would show.
        uint32_t seconds = 77;
        EXPECT_EQ(c.read, ILibReadRetryAfter(c.text, c.now, &seconds));
        EXPECT_EQ(c.read ? c.seconds : 77u, seconds);
    }
    uint32_t seconds = 0;
    EXPECT_FALSE(ILibReadRetryAfter(nullptr, 0, &seconds));
    EXPECT_FALSE(ILibReadRetryAfter("1", 0, nullptr));
}

TEST(ILibRetryAfter, DatesReadAsUTCSeconds)
{
    int64_t at = 0;
    ASSERT_TRUE(ILibReadHTTPDate("Sun, 06 Nov 1994 08:49:37 GMT", &at));
    EXPECT_EQ(kExample, at);
    ASSERT_TRUE(ILibReadHTTPDate("Thu, 01 Jan 1970 00:00:00 GMT", &at));
    EXPECT_EQ(0, at);
    ASSERT_TRUE(ILibReadHTTPDate("Wednesday, 31-Dec-69 23:59:59 GMT", &at));
    // Year 69 is taken as 2069, and the value is one second short of the start of 2070.
    EXPECT_EQ(3155759999LL, at) << "a two-digit year below 70 is in this century";
}

} // namespace
