/*
 * Checks zoStringList and its comma-separated relative zoCSVStringList: splitting with an optional
 * escape character, lookup, editing, copying and writing back to text.
 */
#include "platform/zo/zoCSVStringList.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoStringList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Strings(const zoStringList& l)
{
    std::vector<std::string> out;
    for (unsigned i = 0; i < l.GetCount(); ++i)
        out.push_back(l.Get(i).c_str());
    return out;
}

typedef std::vector<std::string> V;

TEST(zoStringListTest, SetSplitsWithOptionalEscape)
{
    // An escape of 0 turns escaping off, so the backslash in "x\y" stays. With a backslash as
    // escape, "obj\,1,obj2" splits only at the second comma, and a lone escape at the end is kept.
    // An empty text gives no entries, yet "a,," gives three, two of them empty.
    struct Case {
        const char* text;
        char separator;
        char escape;
        V expected;
    } cases[] = {
        {"iso_a4_210x297mm na_letter", ' ', 0, {"iso_a4_210x297mm", "na_letter"}},
        {"", ',', '\\', {}},
        {"a,b", ',', '\\', {"a", "b"}},
        {"obj\\,1,obj2", ',', '\\', {"obj,1", "obj2"}},
        {"a\\\\,b", ',', '\\', {"a\\", "b"}},
        {"a,,", ',', '\\', {"a", "", ""}},
        {"tail\\", ',', '\\', {"tail\\"}},
        {"x\\y", ',', 0, {"x\\y"}},
    };
    for (const Case& c : cases) {
        zoStringList l;
        l.Set(c.text, c.separator, c.escape);
        EXPECT_EQ(Strings(l), c.expected) << c.text;
    }
}

TEST(zoStringListTest, LookupAndEditing)
{
    zoStringList l;
    l.Set("Draft,Normal,High", ',', 0);
    EXPECT_EQ(l.GetCount(), 3u);
    EXPECT_TRUE(l.Has("Normal", true));
    EXPECT_FALSE(l.Has("normal", true));
    EXPECT_TRUE(l.Has("normal", false));
    EXPECT_EQ(l.IndexOf("High"), 2);
    // An index past the end gives an empty string, not a failure.
    EXPECT_STREQ(l.Get(7).c_str(), "");
    EXPECT_STREQ(l[0].c_str(), "Draft");
    EXPECT_TRUE(l.RemoveAt(0));
    EXPECT_FALSE(l.RemoveAt(5));
    l.Add("Extra");
    EXPECT_EQ(Strings(l), (V{"Normal", "High", "Extra"}));
    zoStringList other;
    other = l;
    l.Clear();
    // The assigned list has entries of its own, so clearing the source leaves it at three.
    EXPECT_EQ(other.GetCount(), 3u);
}

TEST(zoCSVStringListTest, EscapedValuesRoundTrip)
{
    zoCSVStringList l("0,0,0,0");
    EXPECT_EQ(l.GetCount(), 4u);
    zoCSVStringList ids('\\');
    ids.Set("job\\,1,job2,back\\\\slash");
    EXPECT_EQ(Strings(ids), (V{"job,1", "job2", "back\\slash"}));
    // ToString puts the escapes back, so its result can be given to Set again.
    EXPECT_STREQ(ids.ToString().c_str(), "job\\,1,job2,back\\\\slash");
    zoCSVStringList copy;
    copy = ids;
    EXPECT_EQ(Strings(copy), Strings(ids));
    zoCSVStringList empty("");
    EXPECT_EQ(empty.GetCount(), 0u);
}

} // namespace
