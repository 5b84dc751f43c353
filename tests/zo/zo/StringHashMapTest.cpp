/*
 * Checks that the map keeps its keys in the order they were added, through lookup, index access,
 * iteration, removal and clearing, while the values stay the caller's.
 */
#include "zo/zo/StringHashMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Playlist {
    int mId;
};

// aUser carries the vector through the plain callback; pushing in call order lets the test check
// the iteration order.
void Collect(const char* aKey, const void* aValue, void* aUser)
{
    auto* out = static_cast<std::vector<std::pair<std::string, const void*> >*>(aUser);
    out->push_back({aKey, aValue});
}

TEST(zoStringHashMapTest, MapsKeysToPointersInInsertionOrder)
{
    Playlist a{1}, b{2}, c{3};
    zoStringHashMap<Playlist*> map;
    EXPECT_TRUE(map.Add("uuid:b", &b));
    EXPECT_TRUE(map.Add("uuid:a", &a));
    EXPECT_TRUE(map.Add("uuid:c", &c));
    EXPECT_EQ(map.GetCount(), 3u);
    EXPECT_EQ(map["uuid:a"], &a);
    EXPECT_EQ(map["uuid:x"], nullptr);
    EXPECT_STREQ(map.GetKeyAtIndex(0), "uuid:b");
    EXPECT_EQ(map.GetKeyAtIndex(3), nullptr);

    std::vector<std::pair<std::string, const void*> > seen;
    map.ForEach(Collect, &seen);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, "uuid:b");
    EXPECT_EQ(seen[2].second, &c);

    EXPECT_TRUE(map.Remove("uuid:b"));
    EXPECT_FALSE(map.Remove("uuid:b"));
    // Removal closes the gap: the second key moves to index 0.
    EXPECT_STREQ(map.GetKeyAtIndex(0), "uuid:a");
    map.Clear();
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_EQ(a.mId, 1); // values are not owned
}

} // namespace
