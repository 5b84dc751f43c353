/*
 * Checks that a fixed seed replays the same sequence, that zoRand_Init yields varied values, and
 * that the low bits spread evenly.
 */
#include "platform/zoLog/zoRand.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

TEST(zoRand, FixedSeedRepeatsAndEntropySeedVaries)
{
    zoRand_Seed(7);
    std::vector<uint32_t> first;
    for (int i = 0; i < 8; ++i)
        first.push_back(zoRand_UInt32());
    zoRand_Seed(7);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(zoRand_UInt32(), first[i]);

    zoRand_Init();
    std::set<uint32_t> seen;
    for (int i = 0; i < 1000; ++i)
        seen.insert(zoRand_UInt32());
    EXPECT_GT(seen.size(), 990u);
}

TEST(zoRand, SpreadsOverSmallModuli)
{
    zoRand_Seed(1);
    int counts[4] = {};
    for (int i = 0; i < 4000; ++i)
        ++counts[zoRand_UInt32() % 4];
    // 4000 draws over 4 buckets average 1000 each; the bounds allow 150 either way.
    for (int count : counts) {
        EXPECT_GT(count, 850);
        EXPECT_LT(count, 1150);
    }
}
