/*
 * Checks that zoStrReplace and zoStrnReplace exchange an allocated text through its pointer.
 */
#include "platform/zo/zoStrReplace.h"
#include "platform/zoLog/zoMemory.h"

#include <gtest/gtest.h>

TEST(zoStrReplace, ReplacesFreesAndAcceptsNullAndItsOwnText)
{
    char* text = nullptr;
    zoStrReplace(&text, "first");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "first");
    // The source lies inside the old block, so it must be copied before that block is freed.
    zoStrReplace(&text, text + 2);   // a part of the text it replaces
    EXPECT_STREQ(text, "rst");
    zoStrReplace(&text, nullptr);
    EXPECT_EQ(text, nullptr);
    zoStrnReplace(&text, "abcdef", 3);
    EXPECT_STREQ(text, "abc");
    zoStrnReplace(&text, "ab", 10);
    EXPECT_STREQ(text, "ab");
    zoFree(text);
}
