#include "platform/zo/zoCondition.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(zoCondition, SignalBeforeWaitIsRemembered)
{
    zoCondition condition;
    std::thread signaller([&] { condition.Signal(); });
    signaller.join();
    // Signalled before anyone waited: even an endless wait returns at once.
    EXPECT_TRUE(condition.Wait());
    // The signal was used up.
    EXPECT_FALSE(condition.Wait(0));
}

TEST(zoCondition, SeveralSignalsCountAsOne)
{
    zoCondition condition;
    condition.Signal();
    condition.Signal();
    EXPECT_TRUE(condition.Wait(0));
    EXPECT_FALSE(condition.Wait(0));
}

TEST(zoCondition, WaitTimesOutWithoutSignal)
{
    zoCondition condition;
    auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(condition.Wait(20));
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(20));
}

TEST(zoCondition, WakesAWaiterOnAnotherThread)
{
    // The start hand-shake of an event-loop thread: the starter waits forever
    // until the new thread signals, whichever of the two comes first.
    for (int round = 0; round < 20; ++round) {
        zoCondition condition;
        std::atomic<int> state{0};
        std::thread worker([&] {
            if (round % 2 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            state = 1;
            condition.Signal();
        });
        if (round % 2 == 1)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        EXPECT_TRUE(condition.Wait(5000));
        EXPECT_EQ(state.load(), 1);
        worker.join();
    }
}

TEST(zoCondition, ResetForgetsTheSignal)
{
    zoCondition condition;
    condition.Signal();
    condition.Reset();
    EXPECT_FALSE(condition.Wait(0));
}

} // namespace

namespace {

// The host's pattern: woken by a completion from another thread, it may stop
// and destroy the condition at once, while the signaller is still returning
// from Signal (under AddressSanitizer a touch after the delete shows).
TEST(zoCondition, AWaiterMayDestroyTheConditionOnceWoken)
{
    for (int i = 0; i < 2000; ++i) {
        zoCondition* condition = new zoCondition;
        std::thread signaller([condition] { condition->Signal(); });
        ASSERT_TRUE(condition->Wait(10000));
        delete condition;
        signaller.join();
    }
}

} // namespace
