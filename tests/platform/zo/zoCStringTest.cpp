/*
 * Pins down the string class: how it is built, cut, searched, changed, formatted and converted.
 * Two themes run through the tests. Offsets and lengths beyond the text are clamped rather than
 * refused, and a string may be given a piece of its own buffer as the source of a change. Empty
 * strings still have to return readable text.
 */
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoMemory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(zoCStringTest, EmptyFormsHaveText)
{
    zoCString a;
    zoCString b(7);
    zoCString c(static_cast<const char*>(nullptr));
    // Default, number-only and null construction must be indistinguishable afterwards: non-null
    // text, length zero, and zero in the string data as well.
    for (const zoCString* s : {&a, &b, &c}) {
        ASSERT_NE(s->c_str(), nullptr);
        EXPECT_STREQ(s->c_str(), "");
        EXPECT_TRUE(s->IsEmpty());
        EXPECT_EQ(s->length(), 0u);
        EXPECT_EQ(s->GetStringData()->mLength, 0u);
    }
}

TEST(zoCStringTest, ConstructorsClampToTheText)
{
    // A buffer with no terminator after "abc" proves nothing is read past
    // the given text: the sanitizer build catches any overread.
    char* raw = static_cast<char*>(zoMalloc(4));
    memcpy(raw, "abc", 4);
    struct Case {
        unsigned offset;
        unsigned length;
        const char* expected;
    } cases[] = {
        {0, 0, ""},         {0, 2, "ab"},       {0, 3, "abc"},   {0, 100, "abc"},
        {0, ~0u, "abc"},    {1, 1, "b"},        {1, ~0u, "bc"},  {3, 5, ""},
        {4, 1, ""},         {~0u, ~0u, ""},     {2, ~0u, "c"},
    };
    // The ~0u rows guard against wrapping. With 32-bit unsigned values, offset 2 plus length ~0u
    // is 1, so comparing that sum with the text length would go wrong; the expected result is the
    // rest of the text, "c". An offset past the end gives an empty string.
    for (const Case& c : cases) {
        zoCString s(raw, c.offset, c.length);
        EXPECT_STREQ(s.c_str(), c.expected) << c.offset << "," << c.length;
        EXPECT_EQ(s.length(), strlen(c.expected));
    }
    // With two arguments the number is a length counted from the start, not an offset.
    EXPECT_STREQ(zoCString(raw, 100u).c_str(), "abc");
    EXPECT_STREQ(zoCString(raw, 2u).c_str(), "ab");
    zoFree(raw);
}

TEST(zoCStringTest, LeftRightMidClamp)
{
    zoCString s("abc");
    EXPECT_STREQ(s.Right(2).c_str(), "bc");
    EXPECT_STREQ(s.Right(3).c_str(), "abc");
    // A count larger than the text returns the whole text, and an empty string stays empty
    // whatever is asked for.
    EXPECT_STREQ(s.Right(10).c_str(), "abc");
    EXPECT_STREQ(s.Right(0).c_str(), "");
    EXPECT_STREQ(s.Left(2).c_str(), "ab");
    EXPECT_STREQ(s.Left(10).c_str(), "abc");
    EXPECT_STREQ(s.Mid(1, 1).c_str(), "b");
    EXPECT_STREQ(s.Mid(5, 1).c_str(), "");
    EXPECT_STREQ(zoCString().Right(5).c_str(), "");
}

TEST(zoCStringTest, ComparisonIsExactAndCaseSensitive)
{
    zoCString s("abc");
    EXPECT_TRUE(s == "abc");
    EXPECT_FALSE(s == "ABC");
    EXPECT_TRUE(s != "ABC");
    EXPECT_TRUE(s == zoCString("abc"));
    EXPECT_TRUE(s != zoCString("abcd"));
    // Just the sign of the result is checked. A text that is a prefix of the other sorts first, so
    // "ab" comes before "abc".
    EXPECT_LT(s.Compare("abd"), 0);
    EXPECT_GT(s.Compare("ab"), 0);
    EXPECT_EQ(zoCString().Compare(static_cast<const char*>(nullptr)), 0);
    EXPECT_LT(zoCString("ab").Compare(zoCString("abc")), 0);
}

TEST(zoCStringTest, FindAndContains)
{
    zoCString s("abcabc");
    EXPECT_EQ(s.Find("bc"), 1u);
    // The second argument is where the search starts, but the result still counts from the
    // beginning of the string: from 2, the next "bc" is at 4.
    EXPECT_EQ(s.Find("bc", 2), 4u);
    EXPECT_EQ(s.Find("x"), zoCString::kNotFound);
    EXPECT_EQ(s.Find("a", 100), zoCString::kNotFound);
    EXPECT_EQ(s.Find('c', 3), 5u);
    EXPECT_EQ(s.FindLast('a'), 3u);
    EXPECT_TRUE(s.Contains("cab"));
    EXPECT_FALSE(s.Contains("CAB"));
    // The empty text is found at the start, also in an empty string.
    EXPECT_EQ(s.Find(""), 0u);
    EXPECT_TRUE(s.Contains(""));
    EXPECT_TRUE(zoCString().Contains(""));
    EXPECT_FALSE(zoCString().Contains("a"));
}

TEST(zoCStringTest, AppendInsertEraseClear)
{
    zoCString s;
    s += 'a';
    s += "bc";
    s += zoCString("de");
    EXPECT_STREQ(s.c_str(), "abcde");
    EXPECT_EQ(s.length(), 5u);
    // The arguments are the number of characters, the text and the position: two characters of
    // "XY" go in at index 1, turning "abcde" into "aXYbcde".
    s.ConcatSelf(2, "XY", 1);
    EXPECT_STREQ(s.c_str(), "aXYbcde");
    s.Erase(1, 2);
    EXPECT_STREQ(s.c_str(), "abcde");
    // The count is cut to what remains. Adding 3 and ~0u would wrap to 2 in 32 bits, so the end
    // can't be found by a plain sum.
    s.Erase(3, ~0u);
    EXPECT_STREQ(s.c_str(), "abc");
    s.Erase(10, 1);
    EXPECT_STREQ(s.c_str(), "abc");
    // Growing may move the buffer while it is also the source, so the old text must stay readable
    // until it is copied.
    s += s; // appending itself
    EXPECT_STREQ(s.c_str(), "abcabc");
    // The source starts at the second letter of "abcabc", so its first three characters are "bca".
    // Making room at index 0 shifts those very bytes, and reading them after the shift would
    // insert the wrong letters.
    s.ConcatSelf(3, s.c_str() + 1, 0); // inserting a part of itself
    EXPECT_STREQ(s.c_str(), "bcaabcabc");
    s.Erase(0, 3);
    s.clear();
    EXPECT_TRUE(s.IsEmpty());
    std::string big(10000, 'z');
    // Ten rounds of 10000 characters force the buffer to grow repeatedly, and the length must come
    // out exact.
    for (int i = 0; i < 10; ++i)
        s += big.c_str();
    EXPECT_EQ(s.length(), 100000u);
}

TEST(zoCStringTest, CopyAndAssignment)
{
    zoCString a("hello");
    zoCString b(a);
    b += "!";
    EXPECT_STREQ(a.c_str(), "hello");
    EXPECT_STREQ(b.c_str(), "hello!");
    a = b;
    // Releasing the old text before copying would lose it here, because source and target are the
    // same string.
    a = a;
    EXPECT_STREQ(a.c_str(), "hello!");
    // The source points two characters into the buffer being replaced, so it has to be copied
    // before that buffer is freed or overwritten.
    a = a.c_str() + 2; // assigning a text inside itself
    EXPECT_STREQ(a.c_str(), "llo!");
    a = static_cast<const char*>(nullptr);
    EXPECT_TRUE(a.IsEmpty());
}

TEST(zoCStringTest, Formatting)
{
    zoCString s;
    // Variable arguments are not converted to fit the format, so the cast is needed for %lu to
    // read a value of the right size.
    s.Format("%s=%lu", "n", (unsigned long)42);
    EXPECT_STREQ(s.c_str(), "n=42");
    s.AppendFormat("/%d", -1);
    EXPECT_STREQ(s.c_str(), "n=42/-1");
    EXPECT_STREQ(zoCString::FromFormat("%05d", 7).c_str(), "00007");
    // Long enough that a modest fixed-size formatting buffer would cut the result.
    std::string big(5000, 'q');
    s.Format("%s", big.c_str());
    EXPECT_EQ(s.length(), 5000u);
}

TEST(zoCStringTest, FromAllocatedStringTakesOver)
{
    // The string becomes the owner of the zoStrdup buffer, so the test must not free it.
    zoCString s = zoCString::FromAllocatedString(zoStrdup("owned"));
    EXPECT_STREQ(s.c_str(), "owned");
    EXPECT_TRUE(zoCString::FromAllocatedString(nullptr).IsEmpty());
}

TEST(zoCStringTest, SplittingAroundCharacters)
{
    struct Case {
        const char* text;
        const char* afterFirst;
        const char* afterLast;
        const char* beforeFirst;
        const char* beforeLast;
    } cases[] = {
        {"a/b/c", "b/c", "c", "a", "a/b"},
        {"abc", "", "", "abc", "abc"},
        {"/", "", "", "", ""},
        {"", "", "", "", ""},
    };
    // Without a separator the two directions differ: the After calls return nothing, while the
    // Before calls return the whole text, as the "abc" row shows.
    for (const Case& c : cases) {
        zoCString s(c.text);
        EXPECT_STREQ(s.AfterFirst('/').c_str(), c.afterFirst) << c.text;
        EXPECT_STREQ(s.AfterLast('/').c_str(), c.afterLast) << c.text;
        EXPECT_STREQ(s.BeforeFirst('/').c_str(), c.beforeFirst) << c.text;
        EXPECT_STREQ(s.BeforeLast('/').c_str(), c.beforeLast) << c.text;
    }
    EXPECT_EQ(zoCString("0,1").First(), '0');
    EXPECT_EQ(zoCString().First(), '\0');
}

TEST(zoCStringTest, CaseBlanksAndReplace)
{
    zoCString s("MiXeD 1");
    EXPECT_STREQ(s.Lower().c_str(), "mixed 1");
    EXPECT_STREQ(s.Upper().c_str(), "MIXED 1");
    zoCString t("  a \t\r\n b   c  ");
    EXPECT_STREQ(t.TrimTo1Space().c_str(), "a b c");
    zoCString blanks(" \t ");
    EXPECT_STREQ(blanks.TrimTo1Space().c_str(), "");

    zoCString r("a+b+c<br/>d");
    EXPECT_EQ(r.Replace("+", " "), 2u);
    EXPECT_EQ(r.Replace("<br/>", "\n"), 1u);
    EXPECT_STREQ(r.c_str(), "a b c\nd");
    zoCString q("x=1&y=2");
    q.Replace("=", "");
    q.Replace("&", "");
    EXPECT_STREQ(q.c_str(), "x1y2");
    // An empty search text would match at every position, so it replaces nothing and reports 0.
    EXPECT_EQ(q.Replace("", "z"), 0u);
    zoCString grow("aaa");
    // Inserted text is not searched again. Otherwise each new "a" would match in turn and the
    // replacing would not end; here three matches give six letters.
    EXPECT_EQ(grow.Replace("a", "aa"), 3u);
    EXPECT_STREQ(grow.c_str(), "aaaaaa");
}

TEST(zoCStringTest, NumberConversion)
{
    struct Case {
        const char* text;
        int base;
        bool ok;
        unsigned long value;
    } cases[] = {
        {"0", 10, true, 0},          {"123", 10, true, 123},     {"4294967295", 10, true, 4294967295ul},
        {"", 10, false, 0},          {"12a", 10, false, 0},      {"-1", 10, false, 0},
        {" 1", 10, false, 0},        {"ff", 16, true, 255},      {"99999999999999999999999", 10, false, 0},
    };
    // Stricter than strtoul, which skips leading blanks, accepts a minus sign and stops at the
    // first bad character. Here " 1", "-1" and "12a" fail as a whole, as do an empty text and a
    // number too large for the type.
    for (const Case& c : cases) {
        unsigned long v = 0;
        EXPECT_EQ(zoCString(c.text).ToULong(v, c.base), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    uint32_t u = 0;
    EXPECT_TRUE(zoCString("4294967295").ToUInt32(u, 10));
    EXPECT_EQ(u, 0xFFFFFFFFu);
    // One above the largest 32-bit value. It must fail even where unsigned long has 64 bits and
    // could hold it.
    EXPECT_FALSE(zoCString("4294967296").ToUInt32(u, 10));

    EXPECT_TRUE(zoCString("0123").HasOnlyNumbers());
    EXPECT_FALSE(zoCString("12x").HasOnlyNumbers());
    EXPECT_FALSE(zoCString().HasOnlyNumbers());
}

} // namespace
