/*
 * Checks how zoTArray grows, keeps its order and handles the references it stores. Most tests fill
 * arrays with counted references to Track objects, so a lost or surplus reference shows up in a
 * reference count or in the number of live objects. The death tests cover indexes outside the
 * allowed range.
 */
#include "zo/zo/Array.h"
#include "zo/zo/Ref.h"

#include <gtest/gtest.h>

namespace {

// Adds one to a counter owned by the test while it lives, so the counter must outlive every Track.
class Track : public zoRefCounted {
public:
    explicit Track(int* aLive, int anId = 0) : mId(anId), mLive(aLive) { ++*mLive; }
    ~Track() override { --*mLive; }
    int mId;

private:
    int* mLive;
};

typedef zoRef<Track> TrackRef;

TEST(zoTArrayTest, GrowthFromSixteenByDoubling)
{
    int live = 0;
    zoRef<zoTArray<TrackRef> > tracks(new zoTArray<TrackRef>);
    EXPECT_EQ(tracks->GetCapacity(), 0u);
    // The 17th element no longer fits the first 16 slots and brings the capacity to 32; the count
    // of 40 below then needs 64.
    for (int i = 0; i < 17; ++i)
        tracks->AppendObject(TrackRef(new Track(&live, i)));
    EXPECT_EQ(tracks->GetCount(), 17u);
    EXPECT_EQ(tracks->GetCapacity(), 32u);
    tracks->SetCount(40);
    EXPECT_EQ(tracks->GetCapacity(), 64u);
    // Slots added by SetCount hold null references, while the elements before them stay.
    for (uint32_t i = 17; i < 40; ++i)
        EXPECT_TRUE(tracks->GetObjectAtIndex(i).IsNull()) << i;
    EXPECT_EQ(tracks->GetObjectAtIndex(16)->mId, 16);
    tracks->SetCount(0);
    EXPECT_EQ(live, 0);
    EXPECT_EQ(tracks->GetCapacity(), 64u); // never shrinks
}

TEST(zoTArrayTest, InsertAndRemoveKeepOrderAndCounts)
{
    int live = 0;
    zoTArray<TrackRef>* a = new zoTArray<TrackRef>;
    zoRef<zoTArray<TrackRef> > hold(a);
    TrackRef t0(new Track(&live, 0));
    TrackRef t1(new Track(&live, 1));
    TrackRef t2(new Track(&live, 2));
    a->AppendObject(t0);
    a->AppendObject(t2);
    a->InsertObjectAtIndex(1, t1);
    a->InsertObjectAtIndex(3, t0); // at the count: allowed
    ASSERT_EQ(a->GetCount(), 4u);
    int expected[] = {0, 1, 2, 0};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(a->GetObjectAtIndex(i)->mId, expected[i]);
    // One reference is t0 itself, the others are the elements at 0 and 3.
    EXPECT_EQ(t0->_GetRefCount(), 3);

    a->RemoveObjectAtIndex(0);
    EXPECT_EQ(t0->_GetRefCount(), 2);
    EXPECT_EQ(a->GetObjectAtIndex(0)->mId, 1);
    EXPECT_EQ(a->GetCount(), 3u);

    // Inserting an element of the array itself, while the storage grows.
    zoTArray<TrackRef> self;
    self.AppendObject(t1);
    // Going from 1 to 41 elements passes both 16 and 32, so the storage moves while one of its own
    // elements is being inserted.
    for (int i = 0; i < 40; ++i)
        self.InsertObjectAtIndex(0, self.GetObjectAtIndex(self.GetCount() - 1));
    EXPECT_EQ(self.GetCount(), 41u);
    // One for t1, one for the element still in a, and 41 in self.
    EXPECT_EQ(t1->_GetRefCount(), 1 + 1 + 41);
}

TEST(zoTArrayTest, RemovingTheOnlyElementDropsItsReference)
{
    int live = 0;
    zoTArray<TrackRef> a;
    a.AppendObject(TrackRef(new Track(&live)));
    a.RemoveObjectAtIndex(0);
    EXPECT_EQ(a.GetCount(), 0u);
    // Checked while the array still exists, so the removal itself must have released the object.
    EXPECT_EQ(live, 0);
}

TEST(zoTArrayTest, DestructionReleasesEveryElement)
{
    int live = 0;
    {
        zoTArray<TrackRef> a;
        for (int i = 0; i < 5; ++i)
            a.AppendObject(TrackRef(new Track(&live)));
        EXPECT_EQ(live, 5);
    }
    EXPECT_EQ(live, 0);
}

TEST(zoTArrayDeathTest, IndexAtOrBeyondTheCountStops)
{
    // The text is a regular expression, hence the escaped parentheses. All three calls must end in
    // this same assertion.
    const char* text = "Assertion failed: anIndex < GetCount\\(\\) \\(zo/zo/Array:233\\)";
    EXPECT_DEATH(
        {
            zoTArray<int> a;
            a.AppendObject(1);
            a.GetObjectAtIndex(1);
        },
        text);
    EXPECT_DEATH(
        {
            zoTArray<int> a;
            a.InsertObjectAtIndex(a.GetCount() + 1, 5);
        },
        text);
    EXPECT_DEATH(
        {
            zoTArray<int> a;
            a.RemoveObjectAtIndex(0);
        },
        text);
}

} // namespace
