/*
 * Pins down the ownership rules of zoRef with a reference-counted helper that moves a counter held
 * by the test when it is built and destroyed. The tests build, copy, assign and drop references,
 * then read the object's own count or the live counter to see the effect. The last test runs
 * forbidden uses in child processes and matches the text they die with.
 */
#include "zo/zo/List.h"
#include "zo/zo/Ref.h"

#include <gtest/gtest.h>

namespace {

// Counts its live instances so tests can see when one is deleted.
class Counted : public zoRefCounted {
public:
    explicit Counted(int* aLive) : mLive(aLive) { ++*mLive; }
    ~Counted() override { --*mLive; }
    int mValue = 0;

private:
    // Borrowed from the test, so the int must outlive the object.
    int* mLive;
};

TEST(zoRefTest, EmptyForms)
{
    zoRef<Counted> a;
    zoRef<Counted> b(0);
    zoRef<Counted> c(static_cast<Counted*>(nullptr));
    EXPECT_TRUE(a.IsNull());
    EXPECT_TRUE(b.IsNull());
    EXPECT_TRUE(c.IsNull());
    EXPECT_EQ(a.Get(), nullptr);
    EXPECT_TRUE(a == b);
}

TEST(zoRefTest, CopiesKeepTheCountBalanced)
{
    int live = 0;
    Counted* object = new Counted(&live);
    {
        zoRef<Counted> first(object);
        EXPECT_EQ(object->_GetRefCount(), 1);
        {
            zoRef<Counted> second(first);
            zoRef<Counted> third;
            third = second;
            EXPECT_EQ(object->_GetRefCount(), 3);
            EXPECT_TRUE(second == first);
            EXPECT_FALSE(third != first);
        }
        EXPECT_EQ(object->_GetRefCount(), 1);
        EXPECT_EQ(live, 1);
    }
    EXPECT_EQ(live, 0); // the last reference deleted it
}

TEST(zoRefTest, AssignmentTakesNewBeforeDroppingOld)
{
    int live = 0;
    zoRef<Counted> a(new Counted(&live));
    zoRef<Counted> b(new Counted(&live));
    EXPECT_EQ(live, 2);
    // The first object had no other owner, so it ends here and live falls from 2 to 1.
    a = b;
    EXPECT_EQ(live, 1);
    EXPECT_EQ(b->_GetRefCount(), 2);
    a = a; // self-assignment must not end the object
    EXPECT_EQ(live, 1);
    // Drops one of two references; the next line drops the last.
    a = 0;
    b = zoRef<Counted>();
    EXPECT_EQ(live, 0);
}

TEST(zoRefTest, ArrowGivesTheObject)
{
    int live = 0;
    zoRef<Counted> a(new Counted(&live));
    a->mValue = 7;
    EXPECT_EQ((*a).mValue, 7);
}

TEST(zoRefDeathTest, BrokenInvariantsStopWithTheirTexts)
{
    EXPECT_DEATH({ zoRef<Counted> r(1); },
                 "Assertion failed: zoRefAny: Only 0 \\(zero\\) can be used to build a zoRef \\(zo/zo/Ref:171\\)");
    EXPECT_DEATH(
        {
            zoRef<Counted> r;
            r->mValue = 1;
        },
        "Assertion failed: zoRefAny: NULL pointer access \\(zo/zo/Ref:166\\)");
    // A new object starts with a count of zero, so Release without an earlier reference breaks the
    // assertion.
    EXPECT_DEATH(
        {
            int live = 0;
            Counted* c = new Counted(&live);
            c->Release();
        },
        "mRefCount > 0");
}

} // namespace
