/*
 * Checks a byte buffer that grows as data is appended and can give its memory away. After the
 * hand-over the buffer is empty but can be filled again, and the block belongs to the receiver.
 */
#include "platform/zo/zoCString.h"
#include "platform/zo/zoGrowingBuffer.h"
#include "platform/zoLog/zoMemory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(zoGrowingBufferTest, AppendGrowsAndKeepsBytes)
{
    zoGrowingBuffer b(128);
    EXPECT_EQ(b.length(), 0u);
    EXPECT_EQ(b.GetCapacity(), 128u);
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        std::string chunk = "chunk" + std::to_string(i) + ";";
        ASSERT_TRUE(b.Append(chunk.data(), (uint32_t)chunk.size()));
        expected += chunk;
    }
    EXPECT_EQ(b.length(), expected.size());
    EXPECT_EQ(std::string(b.GetBuffer(), b.length()), expected);
    // Null data adds nothing and still counts as success, whatever length is given.
    EXPECT_TRUE(b.Append(nullptr, 5));
    EXPECT_EQ(b.length(), expected.size());
}

TEST(zoGrowingBufferTest, TakeOwnershipHandsOverTheBody)
{
    zoGrowingBuffer b(128);
    b.Append("<DIDL-Lite/>", 12);
    // Appends the terminating zero of the empty text. It counts as a byte, so the length below is
    // 12 + 1 = 13.
    b.Append("", 1);
    uint32_t length = 0;
    char* text = b.TakeOwnership(true, &length);
    EXPECT_EQ(length, 13u);
    EXPECT_EQ(b.length(), 0u);
    EXPECT_EQ(b.GetBuffer(), nullptr);
    zoCString s = zoCString::FromAllocatedString(text);
    EXPECT_STREQ(s.c_str(), "<DIDL-Lite/>");

    b.Append("again", 5); // usable after the hand-over
    EXPECT_EQ(b.length(), 5u);

    zoGrowingBuffer empty;
    // Even an unused buffer hands over a block that is not null, and the caller has to release it
    // with zoFree.
    char* block = empty.TakeOwnership(false, nullptr);
    ASSERT_NE(block, nullptr);
    zoFree(block);
}

} // namespace
