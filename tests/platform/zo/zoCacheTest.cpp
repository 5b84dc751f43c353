/*
 * Tests a cache that holds references to entries and trashes their objects when a size or count
 * limit is exceeded. Entry is a cached object whose fetch is ended by hand, and Block counts
 * living objects. Notes from entries and listeners go into one event list, so a test can compare
 * the exact order of trashing, cancelling and broadcasting. A first Lock starts a fetch, Complete
 * ends it, and the cache then applies its limits.
 */
#include "platform/zo/zoCache.h"

#include "platform/zo/zoListener.h"
#include "platform/zoLog/zoLog.h"
#include "zo/zo/Cache.h"
#include "zo/zo/Ref.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts itself in and out through the caller's counter, so a test can tell when a block was
// really destroyed rather than merely forgotten.
struct Block {
    explicit Block(int* aLive) : mLive(aLive) { ++*mLive; }
    ~Block() { --*mLive; }
    int* mLive;
};

// Entries can be destroyed after the test body has ended. TearDown has cleared this pointer by
// then, so their late notes are dropped instead of being written to the list.
std::vector<std::string>* gEvents = nullptr;

void Note(const std::string& anEvent)
{
    if (gEvents != nullptr)
        gEvents->push_back(anEvent);
}

// An entry whose fetch the test ends by hand (or at once with mSync).
class Entry : public zoCached<Block> {
public:
    Entry(const char* anID, int* aLive) : mID(anID), mLive(aLive) {}
    // Trash is called here, while the Entry part still exists, so the call reaches the override
    // above the base version and the note is recorded. It runs only when an object is still held.
    ~Entry() override
    {
        Note("deleted " + mID);
        if (mCached != nullptr)
            Trash();
    }

    bool Fetch() override
    {
        ++mFetches;
        // With mSync the fetch ends before Fetch returns, so FetchDone runs inside the caller's
        // Lock. Otherwise the fetch stays open until the test calls Complete.
        if (mSync)
            Complete(mSyncSize);
        return true;
    }
    void CancelFetch() override
    {
        ++mCancels;
        Note("cancel " + mID);
    }
    void Trash() override
    {
        Note("trash " + mID);
        zoCached<Block>::Trash();
    }
    void SetNotWanted() override
    {
        Note("notwanted " + mID);
        zoCached<Block>::SetNotWanted();
    }
    zoCString GetID() override { return zoCString(mID.c_str()); }

    void Complete(uint32_t aSize)
    {
        // The object and its size must be in place before FetchDone, because listeners are told
        // and the limits are applied from there.
        mCached = new Block(mLive);
        SetSize(aSize);
        FetchDone(true);
    }
    // Available at once, without the cache's fetch path.
    void Fill(uint32_t aSize)
    {
        mCached = new Block(mLive);
        SetSize(aSize);
        SetState(kzoCachedState_Available);
    }
    bool HasObject() const { return mCached != nullptr; }

    std::string mID;
    int* mLive;
    int mFetches = 0;
    int mCancels = 0;
    bool mSync = false;
    uint32_t mSyncSize = 0;
};

// Records each state message with whether the entry was still attached.
class Watcher : public zoListener {
public:
    explicit Watcher(zoCache* aCache) : mCache(aCache) {}
    void ListenToMessage(long aMessage, void* aData) override
    {
        // A void pointer must be cast back to the type it was made from before moving on to the
        // derived class. Going straight to Entry could give a wrong address if the base is not at
        // the start of the object.
        auto* e = static_cast<Entry*>(static_cast<zoCachedBase*>(aData));
        std::string attached = (mCache != nullptr && mCache->Contains(e)) ? " attached" : " detached";
        Note("msg " + std::to_string(aMessage) + " " + e->mID + attached);
    }
    zoCache* mCache;
};

class zoCacheTest : public ::testing::Test {
protected:
    void SetUp() override { gEvents = &mEvents; }
    void TearDown() override { gEvents = nullptr; }

    // The fixture keeps one reference in mRefs, so the returned plain pointer stays valid after a
    // cache lets go. That is also why counts start at 1 and become 2 when attached.
    Entry* Make(const char* anID)
    {
        auto* e = new Entry(anID, &mLive);
        mRefs.push_back(zoRef<Entry>(e));
        return e;
    }

    // Members are destroyed in reverse order, so mRefs goes first and releases its entries while
    // the counter is still there. Blocks write to it from their destructor, so it must stay
    // declared before mRefs.
    int mLive = 0;
    std::vector<std::string> mEvents;
    std::vector<zoRef<Entry>> mRefs;
};

TEST_F(zoCacheTest, AttachTakesAReferenceAndTellsTheEntry)
{
    zoCache cache(100, 10);
    Entry* a = Make("a");
    EXPECT_EQ(a->_GetRefCount(), 1);
    cache.Attach(a);
    EXPECT_EQ(a->_GetRefCount(), 2);
    EXPECT_EQ(a->GetCache(), &cache);
    cache.Attach(a); // again: no second reference
    EXPECT_EQ(a->_GetRefCount(), 2);
    EXPECT_EQ(cache.GetCount(), 1u);
    EXPECT_TRUE(cache.Drop(a));
    EXPECT_EQ(a->GetCache(), nullptr);
    EXPECT_EQ(a->_GetRefCount(), 1);
    EXPECT_FALSE(cache.Drop(a));
}

TEST_F(zoCacheTest, ReadOfAnUnavailableEntryWantsIt)
{
    zoCache cache(100, 10);
    Entry* a = Make("a");
    cache.Attach(a);
    // Nothing is available yet, so Lock returns null and starts the fetch. A null result takes no
    // lock, hence no Unlock follows.
    EXPECT_EQ(a->Lock(), nullptr);
    EXPECT_EQ(a->mFetches, 1);
    EXPECT_EQ(a->GetState(), (uint32_t)kzoCachedState_Fetching);
    EXPECT_EQ(a->Lock(), nullptr); // fetching: not wanted again
    EXPECT_EQ(a->mFetches, 1);
    a->Complete(10);
    Block* b = a->Lock();
    ASSERT_NE(b, nullptr);
    a->Unlock();
    EXPECT_EQ(a->mFetches, 1);
}

// Over the size budget the least recently read unlocked entry goes first.
TEST_F(zoCacheTest, DropsTheLeastRecentlyReadFirst)
{
    // The count limit of 100 is out of reach, so size alone decides what is dropped.
    zoCache cache(30, 100);
    Entry* a = Make("a");
    Entry* b = Make("b");
    Entry* c = Make("c");
    Entry* d = Make("d");
    for (Entry* e : {a, b, c}) {
        e->Fill(10);
        cache.Attach(e);
    }
    // Read order now b, a, c (c most recent).
    for (Entry* e : {b, a, c}) {
        // Reading is what sets the order: a Lock and Unlock pair moves the entry to the most
        // recent place.
        ASSERT_NE(e->Lock(), nullptr);
        e->Unlock();
    }
    cache.Attach(d);
    // Starts the fetch that Complete ends below, and also makes d the most recently read entry.
    d->Lock();
    mEvents.clear();
    d->Complete(10); // 40 > 30
    EXPECT_EQ(cache.GetCount(), 3u);
    EXPECT_FALSE(cache.Contains(b));
    EXPECT_FALSE(b->HasObject());
    EXPECT_TRUE(b->IsUnavailable());
    EXPECT_EQ(cache.GetAvailableSize(), 30u);
    EXPECT_EQ(b->_GetRefCount(), 1);

    // New limits apply at once. At 30 against a budget of 10, a goes and then c, which leaves d
    // with exactly 10; being equal to the limit is allowed.
    cache.SetLimits(10, 100);
    EXPECT_FALSE(cache.Contains(a));
    EXPECT_FALSE(cache.Contains(c));
    EXPECT_TRUE(cache.Contains(d));
    EXPECT_EQ(mLive, 1);
}

TEST_F(zoCacheTest, ALockedEntryIsNeverTrashed)
{
    zoCache cache(15, 100);
    Entry* a = Make("a");
    Entry* b = Make("b");
    a->Fill(10);
    cache.Attach(a);
    Block* held = a->Lock();
    ASSERT_NE(held, nullptr);
    b->Fill(10);
    cache.Attach(b); // a is older but locked: b goes
    EXPECT_TRUE(cache.Contains(a));
    EXPECT_FALSE(cache.Contains(b));
    EXPECT_TRUE(a->HasObject());

    // Everything locked: the cache stays over its budget.
    cache.SetLimits(1, 100);
    EXPECT_TRUE(cache.Contains(a));
    // With the lock gone, the same limit applied again can now remove the entry that had to stay a
    // moment ago.
    a->Unlock();
    cache.SetLimits(1, 100);
    EXPECT_FALSE(cache.Contains(a));
    EXPECT_FALSE(a->HasObject());
}

TEST_F(zoCacheTest, BroadcastsUnavailableBeforeDetaching)
{
    zoCache cache(100, 100);
    Watcher w(&cache);
    Entry* a = Make("a");
    a->AddListener(&w);
    a->Fill(10);
    cache.Attach(a);
    mEvents.clear();
    cache.SetLimits(5, 100);
    // The object is already gone when the message arrives, but the entry is still attached, so a
    // listener can look it up in the cache while handling the message.
    std::vector<std::string> expected = {"trash a", "msg 21000 a attached"};
    EXPECT_EQ(mEvents, expected);
    EXPECT_FALSE(cache.Contains(a));
}

// Limit 2 counts entries whatever their state: a waiting or fetching entry is
// made not wanted, which cancels its fetch.
TEST_F(zoCacheTest, CountLimitDropsEntriesOfAnyState)
{
    zoCache cache(1000, 2);
    Watcher w(&cache);
    Entry* a = Make("a");
    Entry* b = Make("b");
    Entry* c = Make("c");
    cache.Attach(a);
    a->AddListener(&w);
    a->Lock(); // fetching
    cache.Attach(b);
    b->Fill(5);
    mEvents.clear();
    // The third entry exceeds the limit of 2. The earlier Lock on a returned null and so does not
    // protect it, and having no block yet it is cancelled rather than trashed.
    cache.Attach(c);
    std::vector<std::string> expected = {"notwanted a", "cancel a", "msg 21000 a attached"};
    EXPECT_EQ(mEvents, expected);
    EXPECT_EQ(a->mCancels, 1);
    EXPECT_TRUE(a->IsUnavailable());
    EXPECT_EQ(cache.GetCount(), 2u);
    EXPECT_TRUE(cache.Contains(b));
    EXPECT_TRUE(cache.Contains(c));
}

// A block larger than the whole budget is announced (served) once, then goes;
// the older entries go before it.
TEST_F(zoCacheTest, TheEntryJustAvailableIsDroppedLast)
{
    zoCache cache(50, 100);
    Watcher w(&cache);
    Entry* a = Make("a");
    Entry* big = Make("big");
    a->Fill(10);
    cache.Attach(a);
    cache.Attach(big);
    big->AddListener(&w);
    big->mSync = true;
    big->mSyncSize = 80;
    mEvents.clear();
    // The fetch ends inside this call. The total becomes 90 against 50; trashing a leaves 80,
    // which is still too much, so big goes as well. By the time Lock returns there is no object
    // left, hence null, although listeners did hear that it was available.
    EXPECT_EQ(big->Lock(), nullptr);
    std::vector<std::string> expected = {"msg 21003 big attached", "trash a", "trash big",
                                         "msg 21000 big attached"};
    EXPECT_EQ(mEvents, expected);
    EXPECT_EQ(cache.GetCount(), 0u);
    EXPECT_EQ(mLive, 0);
}

// A listener that lets go of the last outside reference while hearing the
// end of the fetch: the entry lives until the cache is done with it.
TEST_F(zoCacheTest, EntryDroppedByAListenerDuringItsBroadcast)
{
    struct Dropper : zoListener {
        zoCache* mCache = nullptr;
        void ListenToMessage(long aMessage, void* aData) override
        {
            if (aMessage == kzoCachedState_Available)
                mCache->Drop(static_cast<zoCachedBase*>(aData));
        }
    } dropper;
    zoCache cache(100, 100);
    dropper.mCache = &cache;
    // Made without the fixture's helper, which would keep a reference and hold the entry alive.
    // After Complete this pointer dangles and must not be used.
    auto* a = new Entry("a", &mLive);
    cache.Attach(a); // only the cache holds it
    a->AddListener(&dropper);
    a->Lock();
    // The listener drops the cache's reference while FetchDone is still running on this entry.
    // Unless the entry is kept alive for the length of that call, the code would return into a
    // deleted object.
    a->Complete(10);
    EXPECT_EQ(cache.GetCount(), 0u);
    EXPECT_EQ(mLive, 0);
    EXPECT_EQ(mEvents.back(), "deleted a");
}

TEST_F(zoCacheTest, DestructorDetachesEveryEntryAndSparesLockedObjects)
{
    Entry* a = Make("a");
    Entry* b = Make("b");
    Entry* c = Make("c");
    Block* held = nullptr;
    Watcher w(nullptr); // outlives the cache
    {
        zoCache cache(100, 100);
        for (Entry* e : {a, b, c}) {
            cache.Attach(e);
            e->AddListener(&w);
        }
        a->Fill(10);
        b->Fill(10);
        held = a->Lock();
        c->Lock(); // fetching
        mEvents.clear();
    }
    // Least recently read first: b, then a (read), then c (read last).
    std::vector<std::string> expected = {"trash b", "msg 21000 b detached", "msg 21000 a detached",
                                         "notwanted c", "cancel c", "msg 21000 c detached"};
    EXPECT_EQ(mEvents, expected);
    for (Entry* e : {a, b, c}) {
        EXPECT_EQ(e->GetCache(), nullptr);
        EXPECT_EQ(e->_GetRefCount(), 1);
        EXPECT_TRUE(e->IsUnavailable());
    }
    // State and object part ways here: the entry counts as unavailable, but the block stays for
    // the holder of the lock, who can still unlock after the cache is gone.
    EXPECT_TRUE(a->HasObject());
    ASSERT_NE(held, nullptr);
    a->Unlock();
}

TEST_F(zoCacheTest, AnEntryMovesBetweenCaches)
{
    zoCache one(100, 100);
    zoCache two(100, 100);
    Entry* a = Make("a");
    one.Attach(a);
    two.Attach(a);
    EXPECT_FALSE(one.Contains(a));
    EXPECT_TRUE(two.Contains(a));
    EXPECT_EQ(a->GetCache(), &two);
    // One reference belongs to the fixture and one to the second cache. A count of 3 would mean
    // the first cache had kept its own.
    EXPECT_EQ(a->_GetRefCount(), 2);
}

TEST_F(zoCacheTest, DumpWritesOneLinePerEntry)
{
    struct Sink {
        static void Write(void* aUser, int, int, const char*, int, const char* aText)
        {
            static_cast<std::vector<std::string>*>(aUser)->push_back(aText);
        }
    };
    std::vector<std::string> lines;
    // Level and sink are global to the log, so both are put back before the first ASSERT, which
    // leaves the test on failure. A sink left in place would point to a destroyed vector.
    int theLevel = zoLog_GetLevel();
    zoLog_SetLevel(5);
    zoLog_SetSink(&Sink::Write, &lines);
    zoCache cache(100, 100);
    Entry* a = Make("blockA");
    a->Fill(12);
    cache.Attach(a);
    cache.Attach(Make("blockB"));
    cache.Dump();
    zoLog_SetSink(nullptr, nullptr);
    zoLog_SetLevel(theLevel);
    // One heading line comes before the two entries. The rc=2 in the first entry is the fixture's
    // reference plus the cache's.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].find("'blockA' available locks=0 size=12 rc=2"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("'blockB' unavailable"), std::string::npos) << lines[2];
}

} // namespace
