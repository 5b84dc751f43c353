/*
 * Checks a date and time value: which fields it accepts, how it prints as ISO text and how local
 * time turns into UTC. The first three tests need no setup beyond the value itself. The last one
 * depends on the time zone of the whole process, so its fixture saves the TZ variable, lets the
 * test choose a zone and puts the old state back afterwards.
 */
#include "platform/zo/zoCString.h"
#include "platform/zo/zoDateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

TEST(zoDateTime, ValidityFollowsTheSecondWord)
{
    zoDateTime none;
    EXPECT_FALSE(none.IsValid());
    zoDateTime date(2024, 2, 29, 23, 59, 59, false);
    EXPECT_TRUE(date.IsValid());
    EXPECT_FALSE(date.IsUTC());
    EXPECT_EQ(date.GetYear(), 2024u);
    EXPECT_EQ(date.GetMonth(), 2u);
    EXPECT_EQ(date.GetDay(), 29u);
    EXPECT_EQ(date.GetHour(), 23u);
    EXPECT_EQ(date.GetMinute(), 59u);
    EXPECT_EQ(date.GetSecond(), 59u);
    date.SetInvalid();
    EXPECT_FALSE(date.IsValid());
}

TEST(zoDateTime, OutOfRangeFieldsGiveTheInvalidValue)
{
    // 1900 divides by 100 but not by 400, so it has no 29 February; 2000, tried after the loop,
    // has one. The other rows step just past a limit, such as hour 24 or minute 60.
    struct {
        uint32_t y, mo, d, h, mi, s;
    } cases[] = {{2023, 2, 29, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}, {2024, 13, 1, 0, 0, 0}, {2024, 0, 1, 0, 0, 0},
                 {2024, 4, 31, 0, 0, 0}, {2024, 1, 0, 0, 0, 0},  {2024, 1, 1, 24, 0, 0}, {2024, 1, 1, 0, 60, 0},
                 {2024, 1, 1, 0, 0, 60}, {0, 1, 1, 0, 0, 0},     {70000, 1, 1, 0, 0, 0}};
    for (const auto& c : cases) {
        zoDateTime date;
        EXPECT_FALSE(date.Set(c.y, c.mo, c.d, c.h, c.mi, c.s, true)) << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_FALSE(date.IsValid());
    }
    EXPECT_TRUE(zoDateTime(2000, 2, 29, 0, 0, 0, true).IsValid());
}

TEST(zoDateTime, IsoTexts)
{
    char date[zoDateTime::kFormatSize];
    char time[zoDateTime::kFormatSize];
    zoDateTime value(2009, 7, 4, 8, 5, 3, true);
    EXPECT_STREQ(value.FormatISODate(date, sizeof date), "2009-07-04");
    EXPECT_STREQ(value.FormatISOTime(time, sizeof time), "08:05:03");
    EXPECT_STREQ(zoDateTime().FormatISODate(date, sizeof date), "");
    EXPECT_STREQ(value.FormatISODate().c_str(), "2009-07-04");
    EXPECT_STREQ(value.FormatISOTime().c_str(), "08:05:03");
    EXPECT_TRUE(zoDateTime().FormatISOTime().IsEmpty());
    // The ten characters of the date do not fit in four bytes, and the call then returns null
    // instead of a shortened text.
    char small[4];
    EXPECT_EQ(value.FormatISODate(small, sizeof small), nullptr);
}

class zoDateTimeZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The text is copied into a string because a later setenv may invalidate the pointer that
        // getenv returned.
        const char* previous = getenv("TZ");
        mHadZone = previous != nullptr;
        if (mHadZone)
            mZone = previous;
    }
    void TearDown() override
    {
        if (mHadZone)
            setenv("TZ", mZone.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library picks up a changed TZ only reliably after tzset, so restoring the variable
        // alone is not enough.
        tzset();
    }
    void Use(const char* aZone)
    {
        setenv("TZ", aZone, 1);
        tzset();
    }
    bool mHadZone = false;
    std::string mZone;
};

TEST_F(zoDateTimeZone, ToUTCConvertsLocalTimeAcrossTheDayBoundary)
{
    Use("XST-2"); // two hours east of UTC, no daylight saving
    zoDateTime local(2010, 1, 1, 1, 30, 0, false);
    zoDateTime utc = local.ToUTC();
    ASSERT_TRUE(utc.IsValid());
    EXPECT_TRUE(utc.IsUTC());
    // Two hours before 01:30 on 1 January is 23:30 on 31 December, so day, month and year all have
    // to change.
    EXPECT_EQ(utc, zoDateTime(2009, 12, 31, 23, 30, 0, true));
    EXPECT_EQ(utc.ToUTC(), utc) << "a UTC value stays as it is";
    EXPECT_FALSE(zoDateTime().ToUTC().IsValid());
}

} // namespace
