/*
 * Checks the XML escaper and the in-place decoder against tables of text, then against each other.
 * Two helpers own the buffers: one sizes its output from the length function, the other gives the
 * decoder a writable copy. Both compare the returned length with what was written, so a table row
 * tests the count as well as the bytes.
 */
#include "platform/ILib/ILibXmlEscape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Escape(const char* aText)
{
    // The buffer holds exactly the announced length plus a terminator: "Tom & Jerry" grows from 11
    // to 15 characters and gets 16 bytes. The '#' fill makes a terminator that was not written
    // show up.
    std::vector<char> out(static_cast<size_t>(ILibXmlEscapeLength(aText)) + 1, '#');
    const int length = ILibXmlEscape(out.data(), aText);
    EXPECT_EQ(length, ILibXmlEscapeLength(aText));
    EXPECT_EQ(out[static_cast<size_t>(length)], '\0');
    return std::string(out.data(), static_cast<size_t>(length));
}

std::string UnEscape(const std::string& aText)
{
    std::vector<char> buffer(aText.begin(), aText.end());
    // The iterators leave out the string's own terminator, and the decoder is given no length
    // here, so one is added.
    buffer.push_back('\0');
    const int length = ILibInPlaceXmlUnEscape(buffer.data());
    EXPECT_EQ(strlen(buffer.data()), static_cast<size_t>(length));
    return std::string(buffer.data(), static_cast<size_t>(length));
}

} // namespace

TEST(ILibXmlEscape, EscapesTheFiveSpecialCharacters)
{
    struct Case {
        const char* text;
        const char* escaped;
    };
    const Case cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"Tom & Jerry", "Tom &amp; Jerry"},
        {"<a href=\"x\">it's</a>", "&lt;a href=&quot;x&quot;&gt;it&apos;s&lt;/a&gt;"},
        {"&amp;", "&amp;amp;"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Escape(c.text), c.escaped) << c.text;
    EXPECT_EQ(ILibXmlEscapeLength(nullptr), 0);
    EXPECT_EQ(Escape(nullptr), "");
}

TEST(ILibXmlEscape, UnescapesPredefinedEntitiesAndCharacterReferencesOnly)
{
    struct Case {
        const char* text;
        const char* plain;
    };
    const Case cases[] = {
        {"a &amp; b", "a & b"},
        {"&lt;&gt;&quot;&apos;", "<>\"'"},
        {"&#65;&#x42;&#X43;", "ABC"},
        {"&#233;", "\xC3\xA9"},
        {"&#x20AC;", "\xE2\x82\xAC"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        {"&#0065;", "A"},
        {"&amp;lt;", "&lt;"},        // one level per call
        {"&nbsp;&foo;", "&nbsp;&foo;"},  // no other named entity
        {"&amp", "&amp"},            // unterminated
        {"&#;&#x;&#12a;", "&#;&#x;&#12a;"},
        {"&#0;", "&#0;"},            // NUL is never produced
        {"&#xD800;", "&#xD800;"},    // surrogate
        {"&#x110000;", "&#x110000;"},
        {"&#99999999999999;", "&#99999999999999;"},
        {"&&amp;&", "&&&"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnEscape(c.text), c.plain) << c.text;
    EXPECT_EQ(ILibInPlaceXmlUnEscape(nullptr), 0);
}

TEST(ILibXmlEscape, LengthFormWritesNothingPastItsBytes)
{
    // The first six bytes are x&lt;y and shrink to three. Byte 6 must still be '|', so a
    // terminator written at the end of the input would fail the test.
    char buffer[] = "x&lt;y|rest";
    EXPECT_EQ(ILibInPlaceXmlUnEscapeLength(buffer, 6), 3);
    EXPECT_EQ(std::string(buffer, 3), "x<y");
    EXPECT_STREQ(buffer + 6, "|rest");
    // A reference cut by the length is kept.
    char cut[] = "a&amp;";
    // Five bytes stop just before the semicolon, though it is there in memory.
    EXPECT_EQ(ILibInPlaceXmlUnEscapeLength(cut, 5), 5);
    EXPECT_EQ(std::string(cut, 5), "a&amp");
}

TEST(ILibXmlEscape, EscapeThenUnescapeRoundTrips)
{
    const char* texts[] = {"", "a<b>c&d\"e'f", "&amp;&lt;", "http://h/p?a=1&b=2", "<![CDATA[x]]>", "\xE2\x82\xAC & more"};
    for (const char* text : texts)
        EXPECT_EQ(UnEscape(Escape(text)), text) << text;
}
