/*
 * Checks that the semaphore is a plain count of units without an owner: a wait takes one unit, a
 * post from any thread gives one back, and a timed wait returns 0 when it got a unit and nonzero
 * when time ran out. Helper threads report through atomics, and each helper is joined before its
 * semaphore is deleted.
 */
#include "platform/zoOS/zoSemaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(zoSemaphore, CountOneIsNotReentrant)
{
    zoSemaphore* lock = zoSemaphore_New(1);
    std::atomic<int> step{0};
    std::thread helper([&] {
        zoSemaphore_Wait(lock);
        step = 1;
        // The same thread waiting again must block until someone posts.
        zoSemaphore_Wait(lock);
        step = 2;
        zoSemaphore_Post(lock);
    });
    // Give the helper time to reach its second wait; it must still block.
    for (int i = 0; i < 5000 && step.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // step becomes 1 before the second wait is entered, so this pause gives a wait that wrongly
    // returns the time to set 2.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(step.load(), 1) << "a second wait from the holder must block";
    zoSemaphore_Post(lock);
    helper.join();
    EXPECT_EQ(step.load(), 2);
    // The count goes 1, 0 (first wait), then the test's post feeds the second wait, and the
    // helper's own post leaves 1 to take here.
    EXPECT_EQ(zoSemaphore_TimedWait(lock, 0), 0) << "the helper gave its unit back";
    zoSemaphore_Delete(lock);
}

TEST(zoSemaphore, TimedWaitTimesOutAndCountsUnits)
{
    zoSemaphore* semaphore = zoSemaphore_New(2);
    EXPECT_EQ(zoSemaphore_TimedWait(semaphore, 0), 0);
    EXPECT_EQ(zoSemaphore_TimedWait(semaphore, 0), 0);
    auto before = std::chrono::steady_clock::now();
    EXPECT_NE(zoSemaphore_TimedWait(semaphore, 20), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(20));
    zoSemaphore_Post(semaphore);
    EXPECT_EQ(zoSemaphore_TimedWait(semaphore, 0), 0);
    zoSemaphore_Delete(semaphore);
}

TEST(zoSemaphore, PostWakesAWaiterOnAnotherThread)
{
    zoSemaphore* semaphore = zoSemaphore_New(0);
    std::atomic<bool> taken{false};
    std::thread waiter([&] {
        taken = zoSemaphore_TimedWait(semaphore, 5000) == 0;
    });
    // Makes it likely that the waiter already blocks; if the post comes first, its unit is kept
    // and the wait still succeeds.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    zoSemaphore_Post(semaphore);
    waiter.join();
    EXPECT_TRUE(taken.load());
    zoSemaphore_Delete(semaphore);
}

} // namespace
