/*
 * Checks a recursive lock, the scope object that holds it, and its knowledge of which thread is
 * the holder. Since a holder can always lock again, exclusion is tested from a second thread.
 * Misuse ends the process, so those cases run as death tests.
 */
#include "platform/zo/zoMutex.h"
#include "platform/zo/zoMutexLocker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(zoMutex, IsRecursiveAndExcludesOtherThreadsUntilFullyReleased)
{
    zoMutex mutex;
    mutex.Lock();
    mutex.Lock(); // the holder takes it again without blocking
    std::atomic<bool> otherHasIt{false};
    std::atomic<bool> tried{false};
    std::thread other([&] {
        EXPECT_FALSE(mutex.TryLock());
        tried = true;
        mutex.Lock();
        otherHasIt = true;
        mutex.Unlock();
    });
    // Without this wait both unlocks could happen before the other thread tries, and its TryLock
    // would then succeed.
    while (!tried.load())
        std::this_thread::yield();
    mutex.Unlock();
    // Gives the other thread, blocked in Lock, time to get through if a single unlock wrongly
    // released the mutex.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(otherHasIt.load()) << "one unlock of two must keep the lock";
    mutex.Unlock();
    other.join();
    EXPECT_TRUE(otherHasIt.load());
}

TEST(zoMutex, LockerHoldsForItsScopeAndAcceptsNull)
{
    zoMutex mutex;
    {
        zoMutexLocker outer(mutex);
        // The second locker takes the same mutex again on the same thread, which works only
        // because the lock is recursive. The null one does nothing.
        zoMutexLocker inner(&mutex);
        zoMutexLocker none(static_cast<zoMutex*>(nullptr));
        std::thread probe([&] { EXPECT_FALSE(mutex.TryLock()); });
        probe.join();
    }
    std::thread probe([&] {
        EXPECT_TRUE(mutex.TryLock());
        mutex.Unlock();
    });
    probe.join();
}

TEST(zoMutex, GuardsACounterAcrossThreads)
{
    zoMutex mutex;
    long counter = 0;
    std::thread threads[4];
    for (auto& t : threads)
        t = std::thread([&] {
            for (int i = 0; i < 10000; ++i) {
                zoMutexLocker lock(mutex);
                // An increment is a read followed by a write, so without the lock threads could
                // lose updates. Four threads of 10000 rounds must give 40000.
                ++counter;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 40000);
}

TEST(zoMutex, AssertLockedFollowsTheHolderAndTheDepth)
{
    zoMutex mutex;
    EXPECT_FALSE(mutex.IsLockedByMe());
    mutex.Lock();
    mutex.Lock();
    mutex.AssertLocked();
    bool otherHolds = true;
    // The flag starts as true, so false can only come from the other thread. The join makes it
    // readable afterwards.
    std::thread([&] { otherHolds = mutex.IsLockedByMe(); }).join();
    EXPECT_FALSE(otherHolds);
    mutex.Unlock();
    EXPECT_TRUE(mutex.IsLockedByMe()); // one level left
    mutex.Unlock();
    EXPECT_FALSE(mutex.IsLockedByMe());
    ASSERT_TRUE(mutex.TryLock());
    mutex.AssertLocked();
    mutex.Unlock();
}

TEST(zoMutexDeathTest, AssertLockedStopsWhenAnotherThreadHolds)
{
    EXPECT_DEATH(
        {
            zoMutex mutex;
            mutex.AssertLocked();
        },
        "AssertLocked");
    // The thread ends while still holding the lock. The mutex is therefore locked, but not by the
    // thread that asserts it.
    EXPECT_DEATH(
        {
            zoMutex mutex;
            std::thread([&] { mutex.Lock(); }).join();
            mutex.AssertLocked();
        },
        "AssertLocked");
}

TEST(zoMutexDeathTest, UnlockWithoutHoldingStops)
{
    // The block runs in a child process, so stopping there does not end the test run. The text
    // must appear in its error output.
    EXPECT_DEATH(
        {
            zoMutex mutex;
            mutex.Unlock();
        },
        "does not hold the lock");
}

} // namespace
