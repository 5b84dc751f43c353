/*
 * Tests the timers of ILibLifeTime on a chain that ChainRunner runs, mostly against a clock the
 * test moves by hand. Timers are keyed by pointers into one table, and their callbacks append to a
 * shared journal that the tests compare. Since callbacks and tests may run on different threads,
 * the journal is guarded by a mutex. The timer object has to be created on the chain before the
 * runner starts.
 */
#include "platform/ILib/ILibLifeTime.h"

#include "platform/zo/zoTime.h"

#include "support/ChainRunner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Keys are entries of one table; callbacks record "fire <n>" / "destroy <n>".
std::mutex gMutex;
// Callbacks receive nothing but the key, so the journal of the running test is reached through
// this global. It must be set before a timer can fire and stay set until the runner has stopped.
std::vector<std::string>* gJournal = nullptr;
int gKeys[8];

// Turns the address back into its index: &gKeys[3] gives 3. Valid only for pointers into gKeys.
int sIndex(void* key)
{
    return (int)(static_cast<int*>(key) - gKeys);
}
void sFire(void* key)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gJournal->push_back("fire " + std::to_string(sIndex(key)));
}
void sDestroy(void* key)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gJournal->push_back("destroy " + std::to_string(sIndex(key)));
}

// The journal lives in the fixture and the global only points at it. The fixture does not release
// the timer object itself; stopping the chain ends the timers that are left.
class ILibLifeTimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gJournal = &mJournal;
        mLifeTime = ILibCreateLifeTime(mRunner.Chain());
        mRunner.Start();
    }
    void TearDown() override
    {
        // Stop comes first, because it runs the destroy callbacks of leftover timers and these
        // still write through gJournal.
        mRunner.Stop();
        gJournal = nullptr;
    }
    // Returns a copy made under the lock, so it can be compared while callbacks go on.
    std::vector<std::string> Journal()
    {
        std::lock_guard<std::mutex> lock(gMutex);
        return mJournal;
    }
    std::vector<std::string> mJournal;
    ChainRunner mRunner;
    ILibLifeTime_t* mLifeTime = nullptr;
};

} // namespace

TEST_F(ILibLifeTimeTest, TimersFireInExpiryOrderThenAddingOrderOnlyWhenTheClockReachesThem)
{
    mRunner.Run([&] {
        ILibLifeTime_AddEx(mLifeTime, &gKeys[0], 300, sFire, sDestroy);
        ILibLifeTime_AddEx(mLifeTime, &gKeys[1], 100, sFire, sDestroy);
        ILibLifeTime_AddEx(mLifeTime, &gKeys[2], 300, sFire, sDestroy);
        ILibLifeTime_AddEx(mLifeTime, &gKeys[3], -5, sFire, sDestroy); // negative: at once
    });
    mRunner.Advance(0);
    EXPECT_EQ((std::vector<std::string>{"fire 3"}), Journal());
    // At 99 ms the timer set to 100 must still wait; the next millisecond fires it.
    mRunner.Advance(99);
    EXPECT_EQ(1u, Journal().size());
    mRunner.Advance(1);
    mRunner.Advance(200);
    // Timers 0 and 2 share the expiry 300 and so fire in the order they were added. There is no
    // "destroy" entry: a timer that fired does not get its destroy callback as well.
    EXPECT_EQ((std::vector<std::string>{"fire 3", "fire 1", "fire 0", "fire 2"}), Journal());
    EXPECT_EQ(0, ILibLifeTime_Count(mLifeTime));
}

TEST_F(ILibLifeTimeTest, RemoveEndsEveryTimerOfTheKeyThroughItsDestroyCallback)
{
    ILibLifeTime_AddEx(mLifeTime, &gKeys[0], 100, sFire, sDestroy); // from the test thread
    // A second timer on the same key is added beside the first, not in its place, so Remove
    // reports 2 and destroy runs twice.
    ILibLifeTime_AddEx(mLifeTime, &gKeys[0], 200, sFire, sDestroy);
    ILibLifeTime_AddEx(mLifeTime, &gKeys[1], 100, sFire, nullptr);
    EXPECT_TRUE(ILibLifeTime_Has(mLifeTime, &gKeys[0]));
    EXPECT_EQ(2, ILibLifeTime_Remove(mLifeTime, &gKeys[0]));
    EXPECT_FALSE(ILibLifeTime_Has(mLifeTime, &gKeys[0]));
    EXPECT_TRUE(ILibLifeTime_Has(mLifeTime, &gKeys[1]));
    EXPECT_EQ(0, ILibLifeTime_Remove(mLifeTime, &gKeys[5]));
    // Goes past the expiry of both removed timers to show that they do not fire later.
    mRunner.Advance(500);
    EXPECT_EQ((std::vector<std::string>{"destroy 0", "destroy 0", "fire 1"}), Journal());
}

TEST_F(ILibLifeTimeTest, HugeDelaysAreClampedNotWrapped)
{
    // The flag picks the call: Add takes seconds, AddEx milliseconds.
    struct Case {
        int key;
        bool seconds;
        int64_t value;
    };
    const Case cases[] = {
        {0, true, std::numeric_limits<int64_t>::max()},   // max-age x 1000 would overflow
        {1, true, (int64_t)UINT32_MAX * 1000},            // a 32-bit max-age in seconds
        {2, false, std::numeric_limits<int64_t>::max()},
        {3, true, (int64_t)4294968},                       // x 1000 wraps a 32-bit value to 704 ms
    };
    for (const Case& c : cases) {
        if (c.seconds)
            ILibLifeTime_Add(mLifeTime, &gKeys[c.key], c.value, sFire, sDestroy);
        else
            ILibLifeTime_AddEx(mLifeTime, &gKeys[c.key], c.value, sFire, sDestroy);
    }
    // Ten days are 864,000,000 ms, while the shortest delay above is 4,294,968,000 ms, so none is
    // due. A product wrapped to 32 bits would have fired the last one after 704 ms.
    mRunner.Advance(10 * 24 * 3600 * 1000ull); // ten days
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(4, ILibLifeTime_Count(mLifeTime));
}

TEST_F(ILibLifeTimeTest, ACallbackMayRearmItsOwnKeyWithoutSpinning)
{
    struct Rearm {
        ILibLifeTime_t* lt;
        int count;
    };
    // Static so that the lambda can use it without a capture; only a lambda without captures
    // converts to a plain function pointer.
    static Rearm rearm;
    rearm = Rearm{mLifeTime, 0};
    auto cb = [](void* key) {
        ++rearm.count;
        EXPECT_FALSE(ILibLifeTime_Has(rearm.lt, key)); // the firing timer is gone already
        // The new timer has delay 0 and no callback, so the count stays at 1 and the timer simply
        // expires.
        ILibLifeTime_AddEx(rearm.lt, key, 0, nullptr, nullptr);
    };
    ILibLifeTime_AddEx(mLifeTime, &gKeys[0], 10, cb, nullptr);
    mRunner.Advance(10);
    EXPECT_EQ(1, rearm.count);
    // Waits instead of checking at once, as the new timer may expire in a later pass of the loop.
    EXPECT_TRUE(mRunner.WaitFor([&] { return ILibLifeTime_Count(mLifeTime) == 0; }));
}

TEST_F(ILibLifeTimeTest, TimersLeftWhenTheChainEndsAreDestroyed)
{
    ILibLifeTime_AddEx(mLifeTime, &gKeys[4], 1000, sFire, sDestroy);
    // Stopping ends the pending timer through destroy, not fire. TearDown stops the runner once
    // more.
    mRunner.Stop();
    EXPECT_EQ((std::vector<std::string>{"destroy 4"}), Journal());
}

TEST_F(ILibLifeTimeTest, AddFromAnotherThreadWakesTheLoop)
{
    // The join makes sure the timer is added before the wait begins. The clock is not advanced, so
    // the adding itself has to get the loop going.
    std::thread([&] { ILibLifeTime_AddEx(mLifeTime, &gKeys[6], 0, sFire, sDestroy); }).join();
    EXPECT_TRUE(mRunner.WaitFor([&] { return Journal().size() == 1; }));
    EXPECT_EQ("fire 6", Journal()[0]);
}

TEST(ILibLifeTimeZoTimeTest, TheProcessTestClockDrivesTimersOfAChainWithoutAClockOfItsOwn)
{
    // This clock is shared by the whole process and is set before the runner exists. The timer is
    // then due at 5000 + 2000 = 7000: at 6999 the journal is still empty, one more millisecond
    // fires it.
    zoTime_SetTestClock(5000);
    std::vector<std::string> journal;
    gJournal = &journal;
    {
        // Given false, the runner brings no clock of its own. The inner scope ends it before the
        // journal pointer and the test clock are cleared.
        ChainRunner runner(false);
        ILibLifeTime_t* lt = ILibCreateLifeTime(runner.Chain());
        runner.Start();
        ILibLifeTime_AddEx(lt, &gKeys[7], 2000, sFire, sDestroy);
        runner.Advance(0);
        zoTime_AdvanceTestClock(1999);
        runner.Advance(0);
        {
            std::lock_guard<std::mutex> lock(gMutex);
            EXPECT_TRUE(journal.empty());
        }
        zoTime_AdvanceTestClock(1); // the listener wakes the loop
        EXPECT_TRUE(runner.WaitFor([&] {
            std::lock_guard<std::mutex> lock(gMutex);
            return journal.size() == 1;
        }));
        runner.Stop();
    }
    gJournal = nullptr;
    // Left set, the test clock would carry over into later tests of the same process.
    zoTime_ClearTestClock();
    EXPECT_EQ((std::vector<std::string>{"fire 7"}), journal);
}
