/*
 * Drives zoStringEscaper_EscapeAdvanced with a table that marks the bytes to escape, and compares
 * the results as std::string.
 */
#include "platform/zo/zoStringEscaper.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/zoLog/zoMemory.h"

namespace {

std::string Escape(const char* aText, const char* aTable, char anEscape = '%')
{
    char* escaped = zoStringEscaper_EscapeAdvanced(aText, aTable, anEscape, 0);
    // Null becomes a visible word, so a refused call differs from an empty result.
    std::string result = escaped != nullptr ? escaped : "<null>";
    zoFree(escaped);
    return result;
}

TEST(zoStringEscaper, EscapesMarkedBytesAsTwoUpperCaseHexDigits)
{
    char table[128];
    // An entry of zero marks its byte for escaping; other entries hold the byte itself. With '/'
    // marked, "a/b" becomes "a%2Fb", 2F being the code of '/'.
    for (int i = 0; i < 128; ++i)
        table[i] = (char)i;
    table[0] = 0;
    table['/'] = 0;
    table[':'] = 0;
    table['%'] = 0;
    table[0x7F] = 0;
    table['\n'] = 0;
    struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"a/b", "a%2Fb"},
        {"10:30", "10%3A30"},
        {"100%", "100%25"},
        {"x\x7Fy\n", "x%7Fy%0A"},
        {"caf\xC3\xA9 \xE6\x97\xA5", "caf\xC3\xA9 \xE6\x97\xA5"}, // bytes from 128 up are copied
        {"//", "%2F%2F"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Escape(c.text, table)) << c.text;
    EXPECT_EQ("a#2Fb", Escape("a/b", table, '#'));
    EXPECT_EQ("<null>", Escape(nullptr, table));
    EXPECT_EQ("<null>", Escape("a", nullptr));
}

} // namespace
