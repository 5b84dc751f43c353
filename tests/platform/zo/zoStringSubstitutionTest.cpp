// Tag substitution between two markers.
#include "platform/zo/zoStringSubstitution.h"

#include "platform/zoLog/zoMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// "[name]" for each name; "" for "drop"; null for "none".
char* Bracket(const char* aName, void* aUser)
{
    // Recorded before the name is examined, so names answered with null are listed too.
    static_cast<std::vector<std::string>*>(aUser)->push_back(aName);
    if (std::string(aName) == "none")
        return nullptr;
    // The answer looks like a tag itself. The case for this name expects it unchanged in the
    // result, which shows that inserted text is not searched again.
    if (std::string(aName) == "again")
        return zoStrdup("%<x>%");
    // Bracket keeps no pointer to the copy, so releasing it is up to the caller.
    return zoStrdup(("[" + std::string(aName) + "]").c_str());
}

TEST(zoStringSubstitutionTest, TagsAreReplacedOnce)
{
    // 256 characters is the longest name accepted. With 257 the tag is copied as plain text, and
    // the search goes on to replace the later "%<t>%".
    const std::string longName(256, 'n');
    const std::string tooLong(257, 'n');
    const struct {
        std::string mText;
        std::string mResult;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a%<b>%c", "a[b]c"},
        {"%<one>%%<two>%", "[one][two]"},
        {"%<>%", "[]"},
        {"open %<end", "open %<end"},
        {"%<a %<b>%", "%<a [b]"},
        {"%<" + longName + ">%", "[" + longName + "]"},
        {"%<" + tooLong + ">% then %<t>%", "%<" + tooLong + ">% then [t]"},
        {"%<again>%", "%<x>%"},
        {"<%<none>%>", "<>"},
        {"a>%b", "a>%b"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        // In "%<a %<b>%" the second opening marker starts the tag afresh, so the name is "b" and
        // "%<a " stays as text.
        char* out = zoStringSubstitution_SubstituteEx(c.mText.c_str(), "%<", ">%", 0, Bracket, &names);
        ASSERT_NE(nullptr, out) << c.mText;
        EXPECT_EQ(c.mResult, out) << c.mText;
        free(out);
    }
}

TEST(zoStringSubstitutionTest, BadArgumentsGiveNoText)
{
    std::vector<std::string> names;
    EXPECT_EQ(nullptr, zoStringSubstitution_SubstituteEx(nullptr, "%<", ">%", 0, Bracket, &names));
    EXPECT_EQ(nullptr, zoStringSubstitution_SubstituteEx("x", "", ">%", 0, Bracket, &names));
    EXPECT_EQ(nullptr, zoStringSubstitution_SubstituteEx("x", "%<", ">%", 0, nullptr, &names));
}

} // namespace
