/*
 * Checks the life of a zoCached entry: its states, its lock count and who deletes the payload.
 * Entry replaces the overridable operations with counters and lets a test place a payload by hand,
 * so no real fetch takes place. Recorder keeps what an entry broadcasts, and Payload shows through
 * a counter when it is deleted.
 */
#include "platform/zo/zoListener.h"
#include "zo/zo/Cache.h"
#include "zo/zo/Ref.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Payload {
    explicit Payload(int* aLive) : mLive(aLive) { ++*mLive; }
    ~Payload() { --*mLive; }
    int* mLive;
};

// An entry whose operations can be driven and observed.
class Entry : public zoCached<Payload> {
public:
    // Stands in for a finished fetch, but broadcasts nothing by itself as FetchDone does.
    void Put(Payload* aPayload)
    {
        mCached = aPayload;
        SetState(kzoCachedState_Available);
    }
    void SetNotWanted() override
    {
        ++mNotWanted;
        // Counting alone would not do: the base method makes the state change and the cancelling
        // that the Forget test checks.
        zoCached<Payload>::SetNotWanted();
    }
    void OnReadAccess() override { ++mReads; }
    // The answer tells the base whether a fetch got under way. With true the entry stays in the
    // fetching state until FetchDone; with false it ends as unavailable.
    bool Fetch() override
    {
        ++mFetches;
        return mFetchStarts;
    }
    void CancelFetch() override { ++mCancels; }

    int mNotWanted = 0;
    int mReads = 0;
    int mFetches = 0;
    int mCancels = 0;
    bool mFetchStarts = true;
};

// The two lists run in parallel: mData[i] came with mMessages[i].
class Recorder : public zoListener {
public:
    void ListenToMessage(long aMessage, void* aData) override
    {
        mMessages.push_back(aMessage);
        mData.push_back(aData);
    }
    std::vector<long> mMessages;
    std::vector<void*> mData;
};

TEST(zoCachedTest, LockCountsOnlyWhenTheObjectIsReturned)
{
    int live = 0;
    zoRef<Entry> e(new Entry);
    EXPECT_TRUE(e->IsUnavailable());
    EXPECT_EQ(e->Lock(), nullptr);
    e->SetState(kzoCachedState_Fetching);
    EXPECT_EQ(e->Lock(), nullptr);
    EXPECT_EQ(e->GetLockCount(), 0);
    EXPECT_EQ(e->mReads, 2); // every Lock is a read access

    Payload* p = new Payload(&live);
    e->Put(p);
    EXPECT_EQ(e->Lock(), p);
    EXPECT_EQ(e->GetLockCount(), 1);
    EXPECT_EQ(e->Lock(), p);
    EXPECT_EQ(e->GetLockCount(), 2);
    // Both locks must be given back first, because Trash asserts a lock count of zero.
    e->Unlock();
    e->Unlock();
    EXPECT_EQ(e->GetLockCount(), 0);

    e->Trash();
    EXPECT_EQ(live, 0);
    // Still available but empty: no object, and no lock counted.
    EXPECT_TRUE(e->IsAvailable());
    EXPECT_EQ(e->Lock(), nullptr);
    EXPECT_EQ(e->GetLockCount(), 0);
    e->Trash(); // with nothing held: nothing happens
}

// Releasing the last reference to an entry does not delete its payload. An owner has to call Trash
// before that, and here the test deletes the payload itself.
TEST(zoCachedTest, DestructorLeavesTheObjectToTrash)
{
    int live = 0;
    Payload* p = new Payload(&live);
    {
        zoRef<Entry> e(new Entry);
        e->Put(p);
    }
    EXPECT_EQ(live, 1);
    delete p;
}

TEST(zoCachedTest, ForgetAndWanting)
{
    zoRef<Entry> e(new Entry);
    e->Forget(); // unavailable: nothing
    EXPECT_EQ(e->mNotWanted, 0);

    // Forget cancels only a running fetch, and it keeps an object that is already available. The
    // row for Fetching, for instance, ends as unavailable with one cancel.
    struct Case {
        uint32_t state;
        uint32_t after;
        int cancels;
    } cases[] = {
        {kzoCachedState_Wanted, kzoCachedState_Unavailable, 0},
        {kzoCachedState_Fetching, kzoCachedState_Unavailable, 1},
        {kzoCachedState_Available, kzoCachedState_Available, 0},
    };
    for (const Case& c : cases) {
        // A new entry for each row starts its counters at zero.
        zoRef<Entry> entry(new Entry);
        entry->SetState(c.state);
        entry->Forget();
        EXPECT_EQ(entry->mNotWanted, 1) << c.state;
        EXPECT_EQ(entry->GetState(), c.after) << c.state;
        EXPECT_EQ(entry->mCancels, c.cancels) << c.state;
    }

    e->SetWanted(); // the base fetches at once
    EXPECT_EQ(e->mFetches, 1);
    EXPECT_EQ(e->GetState(), (uint32_t)kzoCachedState_Fetching);
}

TEST(zoCachedTest, FetchDoneBroadcastsTheState)
{
    zoRef<Entry> e(new Entry);
    Recorder r;
    e->AddListener(&r);
    e->SetWanted();
    e->FetchDone(true);
    EXPECT_TRUE(e->IsAvailable());
    e->mFetchStarts = false;
    e->SetFetching(); // cannot start: ends as failed
    EXPECT_TRUE(e->IsUnavailable());
    // Two messages for three steps: entering the fetching state through SetWanted sends none,
    // while success and the failed start send one each.
    EXPECT_EQ(r.mMessages, (std::vector<long>{kzoCachedState_Available, kzoCachedState_Unavailable}));
    // The pointer arrives as void*, so it must be compared as the zoCachedBase address; a listener
    // has to cast it back to that same type.
    EXPECT_EQ(r.mData[0], static_cast<void*>(static_cast<zoCachedBase*>(e.Get())));
    EXPECT_STREQ(e->GetID().c_str(), "");
}

TEST(zoCachedDeathTest, LockCountInvariants)
{
    EXPECT_DEATH(
        {
            Entry e;
            e.Unlock();
        },
        "Assertion failed: mLockCount >= 0 \\(zo/zo/Cache:229\\)");
    // The payload is needed for the lock to count at all: without one, Lock returns null and Trash
    // has nothing to refuse.
    EXPECT_DEATH(
        {
            int live = 0;
            Entry e;
            e.Put(new Payload(&live));
            e.Lock();
            e.Trash();
        },
        "Assertion failed: mLockCount == 0 \\(zo/zo/Cache:196\\)");
}

} // namespace
