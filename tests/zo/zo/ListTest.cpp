/*
 * Checks zoList, a doubly linked list: adding and removing at both ends, removal by value or by
 * item, searching, and the references its items hold. Plain int lists show order and links, with
 * Values turning a list into a vector for comparison. Lists of counted references show when an
 * item lets go of its object.
 */
#include "zo/zo/List.h"
#include "zo/zo/Ref.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Counted : public zoRefCounted {
public:
    explicit Counted(int* aLive) : mLive(aLive) { ++*mLive; }
    ~Counted() override { --*mLive; }

private:
    int* mLive;
};

typedef zoRef<Counted> Ref;

std::vector<int> Values(const zoList<int>& aList)
{
    std::vector<int> out;
    // This follows the forward links alone. The first star gives the item, the second its value.
    for (zoListItem<int>* i = aList.first(); i != nullptr; i = i->Next())
        out.push_back(**i);
    return out;
}

TEST(zoListTest, PushAndPopAtBothEnds)
{
    zoList<int> list;
    EXPECT_EQ(list.size(), 0u);
    list.push_back(2);
    list.push_front(1);
    list.push_back(3);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.front(), 1);
    EXPECT_EQ(list.back(), 3);
    // Two steps back from 3 must reach 1, which tests the backward links that Values does not
    // touch.
    EXPECT_EQ(list.last()->Previous()->Previous(), list.first());
    list.pop_front();
    list.pop_back();
    EXPECT_EQ(Values(list), (std::vector<int>{2}));
    // Removing the only item must clear both ends, or first and last would point to a deleted
    // item.
    list.pop_back();
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_EQ(list.last(), nullptr);
}

TEST(zoListTest, PopByValueRemovesOnlyTheItemNearestTheHead)
{
    zoList<int> list;
    for (int v : {5, 7, 5, 9})
        list.push_back(v);
    list.pop(5);
    EXPECT_EQ(Values(list), (std::vector<int>{7, 5, 9}));
    list.pop(42); // absent: nothing changes
    EXPECT_EQ(Values(list), (std::vector<int>{7, 5, 9}));
}

TEST(zoListTest, PopItem)
{
    zoList<int> list;
    for (int v : {1, 2, 3})
        list.push_back(v);
    // Passing an item instead of a value removes exactly that item, without a search. The middle
    // item goes first, then the tail, so both kinds of relinking are covered.
    list.pop(*list.first()->Next());
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
    list.pop(*list.last());
    EXPECT_EQ(Values(list), (std::vector<int>{1}));
}

TEST(zoListTest, FindFromHeadAndAfterAnItem)
{
    zoList<int> list;
    for (int v : {4, 6, 4})
        list.push_back(v);
    zoListItem<int>* found = nullptr;
    ASSERT_TRUE(zoList_find(list, 4, found));
    EXPECT_EQ(found, list.first());
    // The fourth argument is the item after which the search begins, so the first 4 is skipped and
    // the last one found. One variable may serve as both start and result, which allows a loop
    // over all matches.
    ASSERT_TRUE(zoList_find(list, 4, found, found));
    EXPECT_EQ(found, list.last());
    zoListItem<int>* untouched = list.first();
    EXPECT_FALSE(zoList_find(list, 4, untouched, list.last()));
    EXPECT_EQ(untouched, list.first()); // left alone on a miss
    EXPECT_FALSE(zoList_find(list, 5, found));
}

TEST(zoListTest, ReferencesInListsKeepAndDropCounts)
{
    int live = 0;
    Ref a(new Counted(&live));
    Ref b(new Counted(&live));
    {
        zoList<Ref> list;
        list.push_front(a);
        list.push_front(b);
        EXPECT_TRUE(list.front() == b);
        // One reference is the variable a, the other the list item.
        EXPECT_EQ(a->_GetRefCount(), 2);
        list.pop(a);
        EXPECT_EQ(list.size(), 1u);
        EXPECT_TRUE(list.front() == b);
        EXPECT_EQ(a->_GetRefCount(), 1); // the caller's reference survives
        list.push_back(a);
        list.push_back(a);
        // The same object may be in the list twice, and each item holds a reference of its own.
        EXPECT_EQ(a->_GetRefCount(), 3);
    } // the destructor drops every item's reference
    EXPECT_EQ(a->_GetRefCount(), 1);
    EXPECT_EQ(b->_GetRefCount(), 1);

    zoList<Ref> list;
    list.push_back(Ref(new Counted(&live)));
    // The objects of a and b are still alive beside the one that only the list refers to.
    EXPECT_EQ(live, 3);
    list.pop_front(); // the item held the last reference
    EXPECT_EQ(live, 2);
}

TEST(zoListTest, PopByValueOfTheLastReferenceHeldInTheList)
{
    int live = 0;
    zoList<Ref> list;
    list.push_back(Ref(new Counted(&live)));
    // The argument is the list's own value: the search works on a copy.
    list.pop(list.front());
    EXPECT_EQ(list.size(), 0u);
    // Zero also means that the copy used for the search has released its reference by the time pop
    // returns.
    EXPECT_EQ(live, 0);
}

TEST(zoListDeathTest, EmptyListAccessAndForeignItemsStop)
{
    EXPECT_DEATH(
        {
            zoList<int> list;
            list.front();
        },
        "Assertion failed");
    // An item may be removed only through the list it belongs to; here b is empty and the item is
    // linked into a.
    EXPECT_DEATH(
        {
            zoList<int> a;
            zoList<int> b;
            a.push_back(1);
            b.pop(*a.first());
        },
        "Assertion failed");
}

} // namespace
