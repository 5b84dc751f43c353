/*
 * Table-driven checks of the text-to-number converters, covering unsigned, signed, floating point
 * and DLNA duration forms. A converter returns 0 on success and nonzero when the text is malformed
 * or out of range. In most tables the output starts with a marker value, so a failed call that
 * still writes to it is caught. The counted variants take a length and must not depend on a
 * terminator.
 */
#include "platform/zoLog/zoConvert.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct UIntCase {
    const char* text;
    bool ok;
    uint32_t value;
};

// Plain decimal digits are the whole grammar here: signs, blanks, a hex prefix and trailing
// characters are refused, while leading zeros are accepted, so "0007" gives 7.
const UIntCase kUInt32Cases[] = {
    {"0", true, 0},
    {"42", true, 42},
    {"0007", true, 7},
    {"4294967295", true, 4294967295u},
    {"4294967296", false, 0},          // overflow by one
    {"99999999999999999999", false, 0}, // far past 64 bits
    {"", false, 0},
    {"-1", false, 0},
    {"+1", false, 0},
    {" 1", false, 0},
    {"1 ", false, 0},
    {"12a", false, 0},
    {"0x10", false, 0},
    {"1.0", false, 0},
};

TEST(zoConvert, StrToUInt32Table)
{
    for (const UIntCase& c : kUInt32Cases) {
        // The marker is a value no row expects, so it can only survive if the converter left the
        // output alone.
        uint32_t value = 12345;
        int result = zoConvert_strtouint32(c.text, &value);
        EXPECT_EQ(result == 0, c.ok) << "'" << c.text << "'";
        EXPECT_EQ(value, c.ok ? c.value : 12345u) << "'" << c.text << "' must leave the output alone on failure";
    }
    uint32_t value = 0;
    EXPECT_NE(zoConvert_strtouint32(nullptr, &value), 0);
}

TEST(zoConvert, StrNToUInt32ReadsExactlyTheLength)
{
    // The length decides what is parsed, not the text around it: "12,34" gives 12 at length 2 but
    // fails at length 3, where the comma comes into view. Length 0 fails just as empty text does.
    struct {
        const char* text;
        size_t length;
        bool ok;
        uint32_t value;
    } cases[] = {
        {"123456", 3, true, 123},
        {"12,34", 2, true, 12},
        {"12,34", 3, false, 0},
        {"12", 0, false, 0},
        {"4294967295x", 10, true, 4294967295u},
        {"42949672950", 11, false, 0},
    };
    for (const auto& c : cases) {
        uint32_t value = 77;
        EXPECT_EQ(zoConvert_strntouint32(c.text, c.length, &value) == 0, c.ok) << c.text << "/" << c.length;
        EXPECT_EQ(value, c.ok ? c.value : 77u);
    }
    // A NUL inside the given length is not a digit.
    const char withNul[] = {'1', '\0', '2'};
    // The array has no terminator of its own, so sizeof is 3 and the whole of it is offered to the
    // converter.
    uint32_t value = 0;
    EXPECT_NE(zoConvert_strntouint32(withNul, sizeof withNul, &value), 0);
}

TEST(zoConvert, StrToUInt16Table)
{
    struct {
        const char* text;
        bool ok;
        uint16_t value;
    } cases[] = {{"0", true, 0}, {"100", true, 100}, {"65535", true, 65535},
                 {"65536", false, 0}, {"-1", false, 0}, {"", false, 0}, {"5%", false, 0}};
    for (const auto& c : cases) {
        uint16_t value = 9;
        EXPECT_EQ(zoConvert_strtouint16(c.text, &value) == 0, c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 9);
    }
}

TEST(zoConvert, SignedTable)
{
    // One leading sign is allowed, and a sign without digits is an error. The range is asymmetric:
    // -2147483648 fits while 2147483648 does not, so a parser that builds the positive magnitude
    // in an int32_t and negates it afterwards would overflow on the lowest value.
    struct {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"0", true, 0},
        {"-5", true, -5},
        {"+5", true, 5},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"-", false, 0},
        {"+", false, 0},
        {"--1", false, 0},
        {" -1", false, 0},
        {"-1 ", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        int32_t value = 3;
        EXPECT_EQ(zoConvert_strtoint32(c.text, &value) == 0, c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 3) << c.text;
        // The counted variant is given the full length and has to agree with the terminated one,
        // on failure as well as on success.
        int32_t counted = 3;
        EXPECT_EQ(zoConvert_strntoint32(c.text, strlen(c.text), &counted) == 0, c.ok) << c.text;
        EXPECT_EQ(counted, value);
    }
    int32_t value = 0;
    EXPECT_EQ(zoConvert_strntoint32("12,7", 2, &value), 0);
    EXPECT_EQ(value, 12);
}

TEST(zoConvert, DoubleTable)
{
    // Besides decimals and exponents, a fraction is accepted, so "-1/4" gives -0.25. A zero
    // denominator, a missing side, hex, "inf", "nan" and overflow such as "1e999" are errors,
    // although strtod alone would accept several of these spellings.
    struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1", true, 1.0},    {"-2.5", true, -2.5}, {"0.5", true, 0.5},  {"1e3", true, 1000.0},
        {"1/2", true, 0.5},  {"-1/4", true, -0.25}, {"210", true, 210}, {"1/0", false, 0},
        {"", false, 0},      {" 1", false, 0},      {"1 ", false, 0},   {"abc", false, 0},
        {"inf", false, 0},   {"nan", false, 0},     {"0x10", false, 0}, {"1/", false, 0},
        {"/2", false, 0},    {"1e999", false, 0},   {"1-2", false, 0},
    };
    for (const auto& c : cases) {
        double value = 42.0;
        EXPECT_EQ(zoConvert_strtodouble(c.text, &value) == 0, c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.ok ? c.value : 42.0) << c.text;
    }
}

TEST(zoConvert, DlnaDurations)
{
    // The duration form is hours, two-digit minutes and two-digit seconds, so "1:02:03" is 3600 +
    // 120 + 3 = 3723. The seconds form takes no colons. In both, digits after the point are a
    // decimal fraction scaled to milliseconds: ".5" is 500, ".007" is 7 and ".123456" is 123. A
    // point needs digits on both sides.
    struct {
        const char* text;
        bool duration; // duration form, else seconds form
        bool ok;
        uint32_t seconds;
        uint32_t ms;
    } cases[] = {
        {"0:00:00", true, true, 0, 0},
        {"1:02:03", true, true, 3723, 0},
        {"01:02:03.5", true, true, 3723, 500},
        {"100:00:00.123456", true, true, 360000, 123},
        {"0:60:00", true, false, 0, 0},
        {"0:00:60", true, false, 0, 0},
        {"0:1:00", true, false, 0, 0},
        {"0:00:0", true, false, 0, 0},
        {"0:00:00.", true, false, 0, 0},
        {":00:00", true, false, 0, 0},
        {"83", true, false, 0, 0},
        {"83", false, true, 83, 0},
        {"83.5", false, true, 83, 500},
        {"0.007", false, true, 0, 7},
        {"1.", false, false, 0, 0},
        {".5", false, false, 0, 0},
        {"1:00", false, false, 0, 0},
        {"4294967296", false, false, 0, 0},
    };
    for (const auto& c : cases) {
        uint32_t seconds = 1;
        uint32_t ms = 1;
        int result = c.duration ? zoConvert_dlnadurationstrtouint32(c.text, &seconds, &ms)
                                : zoConvert_dlnaseconddurationstrtouint32(c.text, &seconds, &ms);
        EXPECT_EQ(result == 0, c.ok) << c.text;
        // Outputs are compared only on success; this table sets no rule for their content after a
        // failure.
        if (c.ok) {
            EXPECT_EQ(seconds, c.seconds) << c.text;
            EXPECT_EQ(ms, c.ms) << c.text;
        }
    }
}

} // namespace
