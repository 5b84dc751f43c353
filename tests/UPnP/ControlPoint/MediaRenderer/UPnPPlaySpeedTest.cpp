#include "UPnP/ControlPoint/MediaRenderer/PlayModes.h"
#include "UPnP/ControlPoint/MediaRenderer/UPnPPlaySpeed.h"

#include <gtest/gtest.h>

TEST(UPnPPlaySpeed, SortedLists)
{
    const struct {
        const char* mList;
        int mFlags;
        const char* mSorted;
    } cases[] = {
        {"2,-2,1/2\\,4", 1, "-2,1/2,1,2,4"},
        {"2,-2,1/2\\,4", 1 | 2, "-2,1/2,2,4"},
        {"2,-2,1/2\\,4", 1 | 4, "-2\\,1/2\\,1\\,2\\,4"},
        {"2,1/2", 1, "1/2,1,2"},
        {"", 1, "1"},
        {"", 1 | 2, ""},
        {"", 0, ""},
        {"2,2.0", 0, "2"},  // equal values: the first in list order survives
        {"1,1.0,1", 1, "1"},
        {" 2,1", 0, "1, 2"}, // a leading blank stays in the text
        {"fast,2,x,,nan,inf,1e999,-inf", 1, "1,2"},
        {" vendor-defined ,1", 0, "1"},
        {"1/0,0/0,3/,/3", 1, "1"},
        {",,,", 1, "1"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(UPnPPlaySpeed::GetSortedPlaySpeedList(c.mList, c.mFlags).c_str(), c.mSorted)
            << "'" << c.mList << "' flags " << c.mFlags;
}

TEST(UPnPPlaySpeed, NextAndPrevious)
{
    const struct {
        const char* mList;
        const char* mCurrent;
        const char* mNext;
        const char* mPrevious;
    } cases[] = {
        {"-2,1,2", "1", "2", "-2"},
        {"-2,1,2", "2", "2", "1"},
        {"-2,1,2", "-2", "1", ""},
        {"-2,1,2", "1.5", "2", "1"},
        {"-2,1,2", "4", "4", "4"},
        {"-2,1,2", "-4", "-2", "-4"},
        {"-2, 1 ,2", "1", "2", "-2"}, // items are trimmed while walking
        {"-2,1/2,1,2", "1/2", "1", "-2"},
        {"-2,1,2", "fast", "1", "1"},
        {"-2,fast,1,2", "1", "1", "1"}, // the walk reaches a non-number
        {"-2,1,2,fast", "1", "2", "-2"}, // answered before the non-number
        {"", "1", "1", "1"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(UPnPPlaySpeed::GetNextPlaySpeed(c.mList, c.mCurrent).c_str(), c.mNext)
            << c.mList << " next of " << c.mCurrent;
        EXPECT_STREQ(UPnPPlaySpeed::GetPreviousPlaySpeed(c.mList, c.mCurrent).c_str(), c.mPrevious)
            << c.mList << " previous of " << c.mCurrent;
    }
}

TEST(UPnPPlaySpeed, LongAndOddListsStaySorted)
{
    zoCString list;
    for (int i = 400; i > -400; --i)
        list.AppendFormat("%d,%s,", i % 37, i % 5 == 0 ? "\\,x\\" : "");
    zoCString sorted = UPnPPlaySpeed::GetSortedPlaySpeedList(list, 1);
    zoCString expected;
    for (int i = -36; i <= 36; ++i)
        expected.AppendFormat("%s%d", i == -36 ? "" : ",", i);
    EXPECT_STREQ(sorted.c_str(), expected.c_str());
}

TEST(UPnPPlayModes, TextsValidationAndNormalisation)
{
    EXPECT_STREQ(UPnPPlayModes::GetPlayModeStr(4), "SHUFFLE");
    EXPECT_STREQ(UPnPPlayModes::GetPlayModeStr(6), "NORMAL");
    EXPECT_STREQ(UPnPPlayModes::GetPlayModeStr(-1), "NORMAL");
    EXPECT_EQ(UPnPPlayModes::GetPlayModeValue("SHUFFLE"), kUPnPPlayMode_Shuffle);
    EXPECT_EQ(UPnPPlayModes::GetPlayModeValue("shuffle"), kUPnPPlayMode_Normal);

    UPnPPlayMode mode = kUPnPPlayMode_RepeatOne;
    EXPECT_STREQ(UPnPPlayModes::ValidatePlayMode("NORMAL,SHUFFLE", &mode).c_str(), "NORMAL");
    EXPECT_EQ(mode, kUPnPPlayMode_Normal);
    mode = kUPnPPlayMode_Shuffle;
    EXPECT_STREQ(UPnPPlayModes::ValidatePlayMode("NORMAL,SHUFFLE", &mode).c_str(), "SHUFFLE");
    EXPECT_EQ(mode, kUPnPPlayMode_Shuffle);

    const struct {
        const char* mList;
        const char* mSorted;
    } lists[] = {
        {"shuffle,normal,repeat_all", "NORMAL,SHUFFLE,REPEAT_ALL"},
        {"", "NORMAL"},
        {"NORMAL", "NORMAL"},
        {"intro,intro", "NORMAL,INTRO,INTRO"},
        {"REPEAT_ONE, NORMAL", "NORMAL,REPEAT_ONE, NORMAL"},
        {",,", "NORMAL"},
    };
    for (const auto& l : lists)
        EXPECT_STREQ(UPnPPlayModes::GetSortedPlayModeList(l.mList).c_str(), l.mSorted) << l.mList;
}
