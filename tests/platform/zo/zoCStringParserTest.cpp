/*
 * Runs the string splitting, list lookup and wildcard functions, and the tokenizer class, over
 * tables of inputs and expected results. The two ways of splitting differ: the parser functions
 * return an array the caller must delete, which Items does, while the tokenizer hands out one
 * token at a time, which Tokens collects.
 */
#include "platform/zo/zoCStringParser.h"
#include "platform/zo/zoCStringTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes over the array: the items are copied into strings first, because the array is deleted
// before returning.
std::vector<std::string> Items(zoArray_t* a)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < zoArray_GetCount(a); ++i)
        out.push_back(static_cast<const char*>(zoArray_At(a, i)));
    zoArray_Delete(a);
    return out;
}

typedef std::vector<std::string> Strings;

TEST(zoCStringParserTest, TokenizeKeepsEveryItem)
{
    struct Case {
        const char* text;
        const char* delimiter;
        Strings expected;
    } cases[] = {
        {"a,b,c", ",", {"a", "b", "c"}},
        {"a,,b,", ",", {"a", "", "b", ""}},
        {"", ",", {""}},
        {"one", ",", {"one"}},
        {"a::b:c", "::", {"a", "b:c"}},
    };
    // The delimiter is matched as a whole text, so "a::b:c" split at "::" keeps the single colon
    // in "b:c". A delimiter at the end yields a last empty item: "a,,b," gives four.
    for (const Case& c : cases)
        EXPECT_EQ(Items(zoCStringParser_Tokenize(c.text, c.delimiter)), c.expected) << c.text;
    EXPECT_EQ(zoCStringParser_Tokenize(nullptr, ","), nullptr);
    EXPECT_EQ(zoCStringParser_Tokenize("a", ""), nullptr);
}

TEST(zoCStringParserTest, TokenizeEscapedLeavesTheEscapes)
{
    struct Case {
        const char* text;
        Strings expected;
    } cases[] = {
        {"Play,Stop", {"Play", "Stop"}},
        {"X\\,Y,Z", {"X\\,Y", "Z"}},
        {"A\\\\,B", {"A\\\\", "B"}}, // an escaped escape does not escape the comma
        {"end\\", {"end\\"}},
        {"", {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Items(zoCStringParser_TokenizeEscaped(c.text, ',', '\\')), c.expected) << c.text;
}

TEST(zoCStringParserTest, ListContainsWholeItemsOnly)
{
    EXPECT_TRUE(zoCStringParser_ListContains("av-upload,image-upload", "image-upload"));
    EXPECT_TRUE(zoCStringParser_ListContains("av-upload", "av-upload"));
    // "upload" is part of both items but equal to neither, so a plain substring search would
    // wrongly succeed.
    EXPECT_FALSE(zoCStringParser_ListContains("av-upload,image-upload", "upload"));
    EXPECT_FALSE(zoCStringParser_ListContains("av-upload", "AV-UPLOAD"));
    EXPECT_TRUE(zoCStringParser_ListContains("a,,b", ""));
    EXPECT_FALSE(zoCStringParser_ListContains(nullptr, "a"));
    EXPECT_TRUE(zoCStringParser_ListContains("x;y", "y", ';'));
}

TEST(zoCStringParserTest, WildcardMatch)
{
    struct Case {
        const char* pattern;
        const char* text;
        int expected;
    } cases[] = {
        {"MP3", "MP3", 1},         {"MP3", "MP3X", 0},      {"AVC_*", "AVC_MP4_HP_HD", 1},
        {"*_HD*", "AVC_MP4_HP_HD_AAC", 1}, {"*", "", 1},     {"?", "", 0},
        {"JPEG_?M", "JPEG_SM", 1}, {"a*b*c", "aXbYbZc", 1}, {"a*b*c", "aXbYbZ", 0},
        {"", "", 1},               {"", "x", 0},
    };
    // A star may have to give back what it took: in "aXbYbZc" the pattern a*b*c matches, but
    // without the final c nothing can satisfy the last letter.
    for (const Case& c : cases)
        EXPECT_EQ(zoCStringParser_Match(c.pattern, c.text), c.expected) << c.pattern << " / " << c.text;
    EXPECT_EQ(zoCStringParser_Match(nullptr, "x"), 0);
}

Strings Tokens(const char* text, const char* delimiters, int mode)
{
    zoCStringTokenizer t(text, delimiters, mode);
    Strings out;
    // An empty token is a valid result in mode 0, so the loop must end on HasMoreTokens and not on
    // an empty token. Asking once more after the end gives an empty string.
    while (t.HasMoreTokens())
        out.push_back(t.GetNextToken().c_str());
    EXPECT_TRUE(t.GetNextToken().IsEmpty());
    return out;
}

TEST(zoCStringTokenizerTest, PlainAndSkippingModes)
{
    struct Case {
        const char* text;
        const char* delimiters;
        int mode;
        Strings expected;
    } cases[] = {
        {"MFG:Acme;MDL:X 1;", ";", 0, {"MFG:Acme", "MDL:X 1"}},
        {"a;;b", ";", 0, {"a", "", "b"}},
        {";a", ";", 0, {"", "a"}},
        {"", ";", 0, {}},
        {" x , y ", ",", 0, {" x ", " y "}}, // untrimmed
        {"id1,5,id2,7", ",", 0, {"id1", "5", "id2", "7"}},
        {"a;b,c", ";,", 0, {"a", "b", "c"}},
        {";;a;;b;;", ";", 1, {"a", "b"}},
        {";;", ";", 1, {}},
    };
    // Here the delimiters are a set of single characters. In mode 0 a delimiter at the end adds no
    // empty token, unlike in Tokenize, while one at the start or in the middle does. Mode 1 drops
    // the empty ones, so ";;" yields nothing.
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.text, c.delimiters, c.mode), c.expected) << c.text;
    zoCStringTokenizer t("a,b,c", ",");
    EXPECT_EQ(t.CountTokens(), 3u);
    t.GetNextToken();
    // The count covers the tokens still to come, so taking one lowers it from 3 to 2.
    EXPECT_EQ(t.CountTokens(), 2u);
}

} // namespace
