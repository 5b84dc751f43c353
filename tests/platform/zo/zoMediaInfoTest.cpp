/*
 * Checks a store of values under short text keys, the fixed members beside it, and the conversion
 * of file sizes to 32 bits. Values are kept as text or number and may be read as the other kind;
 * the default given by the caller is returned when a key is absent or its text is no usable
 * number.
 */
#include "platform/zo/zoMediaInfo.h"

#include "platform/zo/zoFileOffset.h"

#include <gtest/gtest.h>

TEST(zoMediaInfo, KeyedValuesWithDefaults)
{
    zoMediaInfo info;
    EXPECT_EQ(info.GetUInt32("wi", 0), 0u);
    EXPECT_EQ(info.GetUInt64("fs", 7), 7u);
    EXPECT_STREQ(info.GetCString("mt", "*").c_str(), "*");
    EXPECT_STREQ(info.GetCString("cn", "").c_str(), "");
    EXPECT_FALSE(info.Has("mt"));

    info.Set("mt", "image/jpeg");
    info.Set("wi", 160u);
    info.Set("fs", (uint64_t)5000000000ull);
    EXPECT_TRUE(info.Has("mt"));
    EXPECT_STREQ(info.GetCString("mt", "*").c_str(), "image/jpeg");
    EXPECT_EQ(info.GetUInt32("wi", 0), 160u);
    EXPECT_EQ(info.GetUInt64("fs", 0), 5000000000ull);
    // A number that does not fit 32 bits saturates; numbers read as text.
    EXPECT_EQ(info.GetUInt32("fs", 0), 0xFFFFFFFFu);
    EXPECT_STREQ(info.GetCString("fs", "").c_str(), "5000000000");
    // A text reads as a number only when it is one.
    EXPECT_EQ(info.GetUInt32("mt", 9), 9u);
    info.Set("du", "225");
    EXPECT_EQ(info.GetUInt32("du", 0), 225u);
    info.Set("br", "99999999999999999999999");
    // The digits exceed 64 bits. Unlike a large number read as 32 bits, such a text does not
    // saturate but gives the default.
    EXPECT_EQ(info.GetUInt64("br", 3), 3u);
    // The five keys are mt, wi, fs, du and br. Asking for "cn" earlier did not create it.
    EXPECT_EQ(info.GetCount(), 5u);

    // Replacing, keeping, removing.
    info.Set("mt", "image/png", false);
    // With false as the third argument a value that is already there stays.
    EXPECT_STREQ(info.GetCString("mt", "*").c_str(), "image/jpeg");
    info.Set("mt", "image/png", true);
    EXPECT_STREQ(info.GetCString("mt", "*").c_str(), "image/png");
    info.Set("wi", "wide");
    // The text replaced the earlier number 160, and since "wide" is no number the default is
    // returned.
    EXPECT_EQ(info.GetUInt32("wi", 1), 1u);
    info.Remove("mt");
    EXPECT_FALSE(info.Has("mt"));
    info.Remove("absent");
    info.Set(nullptr, "x");
    info.Set("nul", (const char*)nullptr);
    // A null text is stored as an empty one. The key therefore exists, and the default "d" is not
    // used.
    EXPECT_TRUE(info.Has("nul"));
    EXPECT_STREQ(info.GetCString("nul", "d").c_str(), "");
}

TEST(zoMediaInfo, Members)
{
    zoMediaInfo info;
    EXPECT_TRUE(info.GetTitle().IsEmpty());
    EXPECT_FALSE(info.GetDateTime().IsValid());
    info.SetTitle("Song");
    info.SetCreator("Band");
    info.SetGenre("Rock");
    info.SetAlbum("Live");
    info.SetFilePath("/media/song.mp3");
    info.SetDateTime(zoDateTime(2024, 5, 17, 20, 30, 0, true));
    // The copy has to carry the members along, including the date.
    zoMediaInfo copy = info;
    EXPECT_STREQ(copy.GetTitle().c_str(), "Song");
    EXPECT_STREQ(copy.GetCreator().c_str(), "Band");
    EXPECT_STREQ(copy.GetGenre().c_str(), "Rock");
    EXPECT_STREQ(copy.GetAlbum().c_str(), "Live");
    EXPECT_STREQ(copy.GetFilePath().c_str(), "/media/song.mp3");
    EXPECT_EQ(copy.GetDateTime(), zoDateTime(2024, 5, 17, 20, 30, 0, true));
}

TEST(zoFileOffset, To32BitsSaturates)
{
    EXPECT_EQ(zoFileOffset_to_uint32(0), 0u);
    EXPECT_EQ(zoFileOffset_to_uint32(1000), 1000u);
    EXPECT_EQ(zoFileOffset_to_uint32(0xFFFFFFFEll), 0xFFFFFFFEu);
    // The largest 32-bit value is both an exact result and the mark of saturation. One more,
    // 0x100000000, would become 0 if its upper bits were just cut off.
    EXPECT_EQ(zoFileOffset_to_uint32(0xFFFFFFFFll), 0xFFFFFFFFu);
    EXPECT_EQ(zoFileOffset_to_uint32(0x100000000ll), 0xFFFFFFFFu);
    EXPECT_EQ(zoFileOffset_to_uint32(5000000000ll), 0xFFFFFFFFu);
    // A negative offset gives 0; a plain conversion would turn -1 into the largest value.
    EXPECT_EQ(zoFileOffset_to_uint32(-1), 0u);
}
