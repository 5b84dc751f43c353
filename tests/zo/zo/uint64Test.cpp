/*
 * Checks a 64-bit unsigned number class against the compiler's own uint64_t, from construction
 * through arithmetic, comparison and text conversion. Many cases sit at the border between the two
 * 32-bit words, where a lost carry or borrow, or a comparison of one word alone, would show. Words
 * builds such values from their halves. The plain struct form is tested beside the class, and the
 * last test expects negative int values to stop the process.
 */
#include "platform/zo/zoCString.h"
#include "zo/zo/uint64.h"

#include <gtest/gtest.h>

namespace {

zouint64 Words(uint32_t aHigh, uint32_t aLow)
{
    // The widening must come before the shift, as shifting a 32-bit value by 32 is undefined.
    // Words(1, 0) is 0x100000000.
    return zouint64((unsigned long long)(((uint64_t)aHigh << 32) | aLow));
}

TEST(zouint64Test, Construction)
{
    EXPECT_EQ(zouint64().GetValue(), 0u);
    EXPECT_EQ(zouint64(7).GetValue(), 7u);
    EXPECT_EQ(zouint64(0xFFFFFFFFul).GetHigh(), 0u);
    EXPECT_EQ(zouint64(0xFFFFFFFFul).GetLow(), 0xFFFFFFFFu);
    // A negative long long keeps its bits and becomes the maximum, while a negative int stops the
    // process, as the death test shows.
    EXPECT_EQ(zouint64(-1LL).GetValue(), UINT64_MAX);
    EXPECT_EQ(zouint64(0x123456789ull).GetHigh(), 1u);
    EXPECT_EQ(zouint64(0x123456789ull).GetLow(), 0x23456789u);
    zouint64 v;
    v = 9;
    EXPECT_EQ(v.GetValue(), 9u);
    // The struct lists the low word first: {5, 2} is 2 * 2^32 + 5.
    zoULongLong words = {5, 2};
    v = words;
    EXPECT_EQ(v, Words(2, 5));
    EXPECT_EQ(kzouint64_Max.GetValue(), UINT64_MAX);
}

TEST(zouint64Test, ArithmeticWraps)
{
    // A negative long operand counts as its 64-bit pattern, so -1L is 2^64-1: adding it to 5 wraps
    // to 4, and 10 divided by it gives 0 with remainder 10.
    struct Case {
        const char* what;
        zouint64 result;
        uint64_t expected;
    } cases[] = {
        {"0xFFFFFFFF + 1 carries", zouint64(0xFFFFFFFFul) + 1L, 0x100000000ull},
        {"0 - 1 wraps", zouint64(0) - 1L, UINT64_MAX},
        {"5 + -1", zouint64(5) + -1L, 4},
        {"5 - -1", zouint64(5) - -1L, 6},
        {"borrow from high word", Words(1, 0) - zouint64(1), 0xFFFFFFFFull},
        {"max + max", kzouint64_Max + kzouint64_Max, UINT64_MAX - 1},
        {"times -1", zouint64(3) * -1L, (uint64_t)-3},
        {"10 / -1 divides by 2^64-1", zouint64(10) / -1L, 0},
        {"10 % -1", zouint64(10) % -1L, 10},
        {"max / -1", kzouint64_Max / -1L, 1},
        {"100 / 7", zouint64(100) / 7L, 14},
        {"100 % 7", zouint64(100) % 7L, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result.GetValue(), c.expected) << c.what;

    zouint64 v(0xFFFFFFFFul);
    v += 1L;
    EXPECT_EQ(v.GetLow(), 0u);
    EXPECT_EQ(v.GetHigh(), 1u);
    v -= zouint64(1);
    EXPECT_EQ(v.GetValue(), 0xFFFFFFFFull);
    // Back to 0x100000000, so subtracting 2 has to borrow from the high word.
    v += zouint64(1);
    v -= 2L;
    EXPECT_EQ(v.GetValue(), 0xFFFFFFFEull);
}

TEST(zouint64Test, ComparisonsAreUnsigned)
{
    zouint64 high = Words(1, 0);
    zouint64 lowMax = Words(0, 0xFFFFFFFF);
    EXPECT_TRUE(high > lowMax);
    EXPECT_TRUE(high >= lowMax);
    EXPECT_TRUE(lowMax < high);
    EXPECT_TRUE(lowMax <= high);
    EXPECT_TRUE(high != lowMax);
    EXPECT_FALSE(high == lowMax);
    EXPECT_TRUE(high > 0xFFFFFFFFul);
    EXPECT_TRUE(high >= 0xFFFFFFFFul);
    EXPECT_TRUE(high != 0ul);
    EXPECT_TRUE(kzouint64_Max > zouint64(0));
    EXPECT_TRUE(zouint64(0) == 0);
    EXPECT_FALSE(high == 0); // the high word counts
    EXPECT_TRUE(zouint64(5) == 5u);
    EXPECT_TRUE(zouint64(5) == 5ul);
    EXPECT_FALSE(Words(1, 5) == 5u);
}

TEST(zouint64Test, Conversions)
{
    EXPECT_STREQ(kzouint64_Max.ToCString().c_str(), "18446744073709551615");
    EXPECT_STREQ(zouint64(0).ToCString().c_str(), "0");
    EXPECT_EQ(Words(3, 9).ToUInt32(), 9u);
    EXPECT_EQ(Words(1, 0).ToFileOffset(), 0x100000000LL);

    // 77 is the fallback passed to FromString; getting it back means the text was refused. Spaces
    // around the digits pass, but a sign, a trailing letter, empty text and null do not.
    struct Case {
        const char* text;
        uint64_t expected;
    } cases[] = {
        {"0", 0},
        {"4294967296", 0x100000000ull},
        {"18446744073709551615", UINT64_MAX},
        {" 12 ", 12},
        {"18446744073709551616", 77}, // beyond 64 bits
        {"", 77},
        {"12x", 77},
        {"-1", 77},
        {"+1", 77},
        {nullptr, 77},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zouint64::FromString(c.text, zouint64(77)).GetValue(), c.expected) << (c.text ? c.text : "null");
}

TEST(zouint64Test, ULongLongFromNString)
{
    zoULongLong v = {1, 1};
    EXPECT_TRUE(zoULongLong_SetFromNString(&v, "12345xyz", 5));
    EXPECT_EQ(zoULongLong_GetValue(&v), 12345u);
    // The length bounds the parse: letters beyond it were ignored above, but one inside it fails
    // here.
    EXPECT_FALSE(zoULongLong_SetFromNString(&v, "12a", 3));
    EXPECT_FALSE(zoULongLong_SetFromNString(&v, "", 0));
    EXPECT_FALSE(zoULongLong_SetFromNString(&v, " 1", 2));
    EXPECT_FALSE(zoULongLong_SetFromNString(&v, "99999999999999999999", 20));
    EXPECT_EQ(zoULongLong_GetValue(&v), 12345u); // unchanged on failure
    EXPECT_TRUE(zoULongLong_SetFromString(&v, "18446744073709551615"));
    EXPECT_EQ(zoULongLong_GetValue(&v), UINT64_MAX);
}

TEST(zouint64DeathTest, NegativeIntStopsWithItsLine)
{
    EXPECT_DEATH({ zouint64 v(-1); }, "Assertion failed: aValue >= 0 \\(zo/zo/uint64:42\\)");
    EXPECT_DEATH(
        {
            zouint64 v;
            v = -5;
        },
        "Assertion failed: aValue >= 0 \\(zo/zo/uint64:106\\)");
    EXPECT_DEATH(
        {
            zouint64 v;
            bool b = v == -2;
            (void)b;
        },
        "Assertion failed: aValue >= 0 \\(zo/zo/uint64:201\\)");
}

} // namespace
