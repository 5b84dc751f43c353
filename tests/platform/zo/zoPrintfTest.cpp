/*
 * Checks formatting into a newly allocated buffer that the caller releases with zoFree. The
 * reported length leaves out the terminator.
 */
#include "platform/zo/zoPrintf.h"

#include "platform/zoLog/zoMemory.h"

#include <gtest/gtest.h>

#include <string>

TEST(zoPrintf, ExactlySizedBuffers)
{
    size_t length = 99;
    char* text = zo_lmnprintf(&length, "%s:%d#%s", "urn:a", 1, "Play");
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("urn:a:1#Play", text);
    EXPECT_EQ(12u, length);
    zoFree(text);

    text = zo_lmnprintf(&length, "%s", "");
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("", text);
    EXPECT_EQ(0u, length);
    zoFree(text);

    std::string big(3 * 1024 * 1024, 'b');
    text = zo_lmnprintf(&length, "<%s>%lu", big.c_str(), 4294967295ul);
    ASSERT_NE(nullptr, text);
    // The 12 are the two angle brackets and the ten digits of 4294967295.
    EXPECT_EQ(big.size() + 12, length);
    EXPECT_EQ('<', text[0]);
    EXPECT_STREQ(">4294967295", text + 1 + big.size());
    zoFree(text);

    text = zo_mnprintf("%u-%d", 4294967295u, -1);
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("4294967295--1", text);
    zoFree(text);

    // A null format yields null and resets the length to 0.
    EXPECT_EQ(nullptr, zo_lmnprintf(&length, nullptr));
    EXPECT_EQ(0u, length);
}
