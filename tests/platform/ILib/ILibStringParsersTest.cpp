/*
 * Exercises the text helpers: splitting, table lookup, number and time parsing, trimming,
 * searching and copying. The splitters return a linked list of fields that point into the caller's
 * text; a local helper walks it, checks it, copies the fields into strings and releases the list,
 * so that tables can compare plain vectors. Numbers come back through a pointer beside a result
 * code, while times use -1 for failure. Strings made by the copying helpers belong to the caller,
 * who releases them with zoFree.
 */
#include "platform/ILib/ILibStringParsers.h"

#include "platform/zoLog/zoMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// aAdv picks the splitter that respects quotes. The delimiter must not be empty: the plain
// splitter returns null for that, and the list is read below without a check.
std::vector<std::string> Split(const std::string& aText, const std::string& aDelimiter, bool aAdv = false)
{
    ILibParserResults* r =
        aAdv ? ILibParseStringAdv(aText.data(), 0, static_cast<int>(aText.size()), aDelimiter.data(),
                                  static_cast<int>(aDelimiter.size()))
             : ILibParseString(aText.data(), 0, static_cast<int>(aText.size()), aDelimiter.data(),
                               static_cast<int>(aDelimiter.size()));
    std::vector<std::string> out;
    int count = 0;
    for (ILibParserResultField* f = r->FirstResult; f != nullptr; f = f->NextResult, count++) {
        out.emplace_back(f->data, static_cast<size_t>(f->datalength));
        // Comparing addresses, not contents, shows that a field is a piece of the source text and
        // does not reach past either end of it.
        EXPECT_GE(f->data, aText.data());
        EXPECT_LE(f->data + f->datalength, aText.data() + aText.size());
    }
    EXPECT_EQ(count, r->NumResults);
    // Needs at least one field. That holds for an empty text too, which splits into a single empty
    // field.
    EXPECT_EQ(std::string(r->LastResult->data, static_cast<size_t>(r->LastResult->datalength)), out.back());
    ILibDestructParserResults(r);
    return out;
}

using Parts = std::vector<std::string>;

} // namespace

TEST(ILibParseString, SplitsAtEveryDelimiter)
{
    // Each delimiter found adds a field, empty or not: the three commas of "a,,b," give four
    // fields. The search goes on behind the delimiter just found, so "a:::b" split at "::" leaves
    // ":b". Quotes mean nothing to this splitter, and the comma in the last row splits inside
    // them.
    struct Case {
        const char* text;
        const char* delimiter;
        Parts parts;
    } cases[] = {
        {"a,b,c", ",", {"a", "b", "c"}},
        {"abc", ",", {"abc"}},
        {"", ",", {""}},
        {",", ",", {"", ""}},
        {"a,,b,", ",", {"a", "", "b", ""}},
        {"uuid:1::urn:x", "::", {"uuid:1", "urn:x"}},
        {"a:::b", "::", {"a", ":b"}},
        {"http://host/x", "://", {"http", "host/x"}},
        {"urn:schemas-upnp-org:service:AVTransport:1", ":",
         {"urn", "schemas-upnp-org", "service", "AVTransport", "1"}},
        {"bytes=0-99,200-", "=", {"bytes", "0-99,200-"}},
        {"x\"a,b\"y", ",", {"x\"a", "b\"y"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.text, c.delimiter), c.parts) << c.text;
}

TEST(ILibParseString, OffsetAndLengthBoundTheText)
{
    const char text[] = "XXa,bYY";
    // Offset 2 and length 3 select "a,b" out of "XXa,bYY". The "b" therefore sits at text + 4 and
    // must end there, not run on into "YY".
    ILibParserResults* r = ILibParseString(text, 2, 3, ",", 1);
    ASSERT_EQ(r->NumResults, 2);
    EXPECT_EQ(std::string(r->FirstResult->data, 1), "a");
    EXPECT_EQ(r->LastResult->datalength, 1);
    EXPECT_EQ(r->LastResult->data, text + 4);
    ILibDestructParserResults(r);

    // Null text, a negative length and an empty delimiter each give a null list, and releasing a
    // null list is allowed, so callers can release without asking first.
    EXPECT_EQ(ILibParseString(nullptr, 0, 3, ",", 1), nullptr);
    EXPECT_EQ(ILibParseString(text, 0, -1, ",", 1), nullptr);
    EXPECT_EQ(ILibParseString(text, 0, 3, "", 0), nullptr);
    ILibDestructParserResults(nullptr);
}

TEST(ILibParseStringAdv, DelimitersInsideQuotesDoNotSplit)
{
    // The quotes stay in the field. Only the kind that opened a quoted part closes it, so the
    // apostrophe in "it's,x" changes nothing, and a quote that is never closed keeps the rest of
    // the text in one field.
    struct Case {
        const char* text;
        Parts parts;
    } cases[] = {
        {"a,b", {"a", "b"}},
        {"\"a,b\",c", {"\"a,b\"", "c"}},
        {"'a,b',c", {"'a,b'", "c"}},
        {"\"it's,x\",y", {"\"it's,x\"", "y"}},
        {"'say \"hi,\"',z", {"'say \"hi,\"'", "z"}},
        {"\"open,never,closed", {"\"open,never,closed"}},
        {"", {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.text, ",", true), c.parts) << c.text;
}

TEST(ILibFindEntryInTable, IndexOfExactEntry)
{
    // No count is passed to the lookup, so the null entry is what marks the end of the table.
    const char* const states[] = {"PLAYING", "STOPPED", "PAUSED_PLAYBACK", nullptr};
    EXPECT_EQ(ILibFindEntryInTable("PLAYING", states), 0);
    EXPECT_EQ(ILibFindEntryInTable("PAUSED_PLAYBACK", states), 2);
    EXPECT_EQ(ILibFindEntryInTable("playing", states), -1);
    EXPECT_EQ(ILibFindEntryInTable("PLAY", states), -1);
    EXPECT_EQ(ILibFindEntryInTable("", states), -1);
    EXPECT_EQ(ILibFindEntryInTable(nullptr, states), -1);
}

TEST(ILibGetLong, DecimalTextsOfGivenLength)
{
    // One text is tried as signed and as unsigned, with 0 for success and 1 for failure. "-5"
    // passes only as signed; "2147483648", one above the largest int32_t, passes only as unsigned.
    struct Case {
        const char* text;
        int length;  // -1: the whole text
        int signedResult;
        int32_t signedValue;
        int unsignedResult;
        uint32_t unsignedValue;
    } cases[] = {
        {"0", -1, 0, 0, 0, 0},
        {"42", -1, 0, 42, 0, 42},
        {" 42\r\n", -1, 0, 42, 0, 42},
        {"+7", -1, 0, 7, 0, 7},
        {"-5", -1, 0, -5, 1, 0},
        {"2147483647", -1, 0, 2147483647, 0, 2147483647u},
        {"2147483648", -1, 1, 0, 0, 2147483648u},
        {"-2147483648", -1, 0, INT32_MIN, 1, 0},
        {"-2147483649", -1, 1, 0, 1, 0},
        {"4294967295", -1, 1, 0, 0, 4294967295u},
        {"4294967296", -1, 1, 0, 1, 0},
        {"99999999999999999999999", -1, 1, 0, 1, 0},
        {"", -1, 1, 0, 1, 0},
        {"   ", -1, 1, 0, 1, 0},
        {"-", -1, 1, 0, 1, 0},
        {"12a", -1, 1, 0, 1, 0},
        {"1 2", -1, 1, 0, 1, 0},
        {"0x10", -1, 1, 0, 1, 0},
        {"NOT_IMPLEMENTED", -1, 1, 0, 1, 0},
        {"123456", 3, 0, 123, 0, 123},  // only the given length is read
    };
    for (const Case& c : cases) {
        int length = c.length < 0 ? static_cast<int>(strlen(c.text)) : c.length;
        // Set anew in each round: a refused text leaves the variable alone, which is why the
        // failing rows expect the value 0.
        int32_t s = 0;
        uint32_t u = 0;
        EXPECT_EQ(ILibGetLong(c.text, length, &s), c.signedResult) << c.text;
        EXPECT_EQ(s, c.signedValue) << c.text;
        EXPECT_EQ(ILibGetULong(c.text, length, &u), c.unsignedResult) << c.text;
        EXPECT_EQ(u, c.unsignedValue) << c.text;
    }
    EXPECT_NE(ILibGetLong(nullptr, 3, nullptr), 0);
}

TEST(ILibGetLong, FailureLeavesTheValueAlone)
{
    // Values other than 0 are needed here, since a helper that cleared its output on failure would
    // go unnoticed in the table above.
    int32_t s = 77;
    uint32_t u = 78;
    EXPECT_NE(ILibGetLong("x", 1, &s), 0);
    EXPECT_NE(ILibGetULong("-1", 2, &u), 0);
    EXPECT_EQ(s, 77);
    EXPECT_EQ(u, 78u);
}

TEST(ILibTrimString, DropsBlanksAtBothEnds)
{
    struct Case {
        const char* text;
        const char* trimmed;
    } cases[] = {
        {"  120 ", "120"}, {"\t\r\nx y\r\n", "x y"}, {"abc", "abc"}, {"   ", ""}, {"", ""},
    };
    for (const Case& c : cases) {
        char* p = const_cast<char*>(c.text);
        // Trimming moves p to the first kept character and returns the new length. The end is told
        // by that length alone, because the texts are literals and must not be written to.
        int length = ILibTrimString(&p, static_cast<int>(strlen(c.text)));
        EXPECT_EQ(std::string(p, static_cast<size_t>(length)), c.trimmed) << c.text;
        EXPECT_GE(p, c.text);
    }
}

TEST(ILibString_ParseTimeString, TimeTexts)
{
    // "1:02:03" is 3600 + 120 + 3 = 3723, and a fraction is cut off, not rounded. Minutes and
    // seconds must stay below 60. Hours are limited by the result: 596523:14:07 is 2147482800 +
    // 840 + 7 = 2147483647, the largest int32_t, and one second more is refused.
    struct Case {
        const char* text;
        int32_t seconds;
    } cases[] = {
        {"0:00:03.000", 3},
        {"0:00:00", 0},
        {"00:00:00", 0},
        {"1:02:03", 3723},
        {"01:02:03.5", 3723},
        {"10:00:00.999", 36000},
        {"123:59:59", 123 * 3600 + 59 * 60 + 59},
        {"0:1:2", 62},
        {"+0:00:10", 10},
        {" 0:00:10 ", 10},
        {"0:00:10.", -1},
        {"0:60:00", -1},
        {"0:00:60", -1},
        {"0:000:01", -1},
        {"00:01", -1},
        {"1:02:03:04", -1},
        {"-0:00:01", -1},
        {"0:00:03.000x", -1},
        {"NOT_IMPLEMENTED", -1},
        {"", -1},
        {"   ", -1},
        {":00:00", -1},
        {"596523:14:07", 2147483647},
        {"596523:14:08", -1},
        {"99999999999:00:00", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ILibString_ParseTimeString(c.text), c.seconds) << c.text;
    EXPECT_EQ(ILibString_ParseTimeString(nullptr), -1);
}

TEST(ILibUserAgentHas, TokenAnywhereInTheAgent)
{
    EXPECT_TRUE(ILibUserAgentHas("Xbox/2.0.4548.0 UPnP/1.0 Xbox/2.0.4548.0", "Xbox/"));
    EXPECT_TRUE(ILibUserAgentHas("Mozilla/4.0 (compatible; UPnP/1.0; Windows NT/5.1)", "NT/5.1)"));
    EXPECT_FALSE(ILibUserAgentHas("Platinum/0.5.3.0, DLNADOC/1.50", "XBMC/"));
    EXPECT_FALSE(ILibUserAgentHas("xbmc/10.0", "XBMC/"));
    EXPECT_FALSE(ILibUserAgentHas(nullptr, "XBMC/"));
    EXPECT_FALSE(ILibUserAgentHas("XBMC/10", nullptr));
}

TEST(ILibString, SearchAndCopyHelpers)
{
    const char* text = "urn:Schemas:service:AVTransport:1";
    int n = static_cast<int>(strlen(text));
    EXPECT_TRUE(ILibString_StartsWith(text, n, "urn:", 4));
    // Only two characters of the text may be looked at, so a prefix of four cannot match although
    // the memory behind them would.
    EXPECT_FALSE(ILibString_StartsWith(text, 2, "urn:", 4));
    EXPECT_TRUE(ILibString_StartsWithIgnoreCase(text, n, "URN:SCHEMAS", 11));
    EXPECT_FALSE(ILibString_StartsWith(text, n, "URN:", 4));
    EXPECT_TRUE(ILibString_EndsWith(text, n, ":1", 2));
    EXPECT_FALSE(ILibString_EndsWith(text, n, ":2", 2));
    EXPECT_EQ(ILibString_IndexOf(text, n, ":", 1), 3);
    // The last colon is the second character from the end, hence n - 2.
    EXPECT_EQ(ILibString_LastIndexOf(text, n, ":", 1), n - 2);
    EXPECT_EQ(ILibString_IndexOf(text, n, "nothing", 7), -1);
    // A pattern longer than the text must be caught before a start position is computed, as 2 - 3
    // would be negative.
    EXPECT_EQ(ILibString_LastIndexOf("ab", 2, "abc", 3), -1);

    char* copy = ILibString_Copy(text, 3);
    EXPECT_STREQ(copy, "urn");
    zoFree(copy);
    char* lower = ILibString_ToLower("AbC\0D", 5);
    // The zero byte inside the text is copied like any other, so the comparison goes by length; a
    // C string comparison would stop in front of it.
    EXPECT_EQ(std::string(lower, 5), std::string("abc\0d", 5));
    zoFree(lower);
    char* upper = ILibString_ToUpper("aBc", 3);
    EXPECT_STREQ(upper, "ABC");
    zoFree(upper);
    EXPECT_EQ(ILibString_Copy(nullptr, 3), nullptr);
}
