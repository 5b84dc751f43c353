/*
 * Checks the millisecond clock, its replaceable test clock, the clock listeners, the date text and
 * the timeval arithmetic. The test clock is shared by the whole process, so most tests that set it
 * do so through a guard object that clears it at the end of its scope. Tests of the real clock
 * clear it first. Time-outs are computed from the same clock, so they can be stepped through
 * without waiting.
 */
#include "platform/zo/zoTime.h"
#include "platform/zo/zoTimeVal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <thread>

namespace {

// Sets the test clock for the length of a scope, so an early return from a failed ASSERT cannot
// leave it set for later tests.
struct TestClock {
    explicit TestClock(uint64_t aStart) { zoTime_SetTestClock(aStart); }
    ~TestClock() { zoTime_ClearTestClock(); }
};

TEST(zoTime, TestClockStandsStillUntilAdvanced)
{
    TestClock clock(1000000);
    EXPECT_TRUE(zoTime_IsTestClock());
    EXPECT_EQ(zoTime_GetLocalTimeMS(), 1000000u);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(zoTime_GetLocalTimeMS(), 1000000u);
    zoTime_AdvanceTestClock(7000);
    EXPECT_EQ(zoTime_GetLocalTimeMS(), 1007000u);
    zotimeval now;
    zoTime_GetTimeOfDay(&now);
    // 1000000 ms plus 7000 ms is 1007000 ms, that is 1007 seconds and no microseconds.
    EXPECT_EQ(now.tv_sec, 1007);
    EXPECT_EQ(now.tv_usec, 0);
}

TEST(zoTime, SystemClockIsMonotonicAndAgreesWithItsTimeval)
{
    zoTime_ClearTestClock();
    uint64_t first = zoTime_GetLocalTimeMS();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    uint64_t second = zoTime_GetLocalTimeMS();
    EXPECT_GE(second - first, 5u);
    zotimeval now;
    zoTime_GetTimeOfDay(&now);
    uint64_t asMs = zoTimeVal_ToMS(&now);
    // The timeval is read after second, so it can't be smaller; the margin of 1000 ms allows for a
    // pause between the two readings.
    EXPECT_GE(asMs, second);
    EXPECT_LT(asMs - second, 1000u);
    EXPECT_GE(now.tv_usec, 0);
    EXPECT_LT(now.tv_usec, 1000000);
    // The system's monotonic clock, not the settable wall clock.
    timespec monotonic = {};
    clock_gettime(CLOCK_MONOTONIC, &monotonic);
    uint64_t monotonicMs = static_cast<uint64_t>(monotonic.tv_sec) * 1000 + monotonic.tv_nsec / 1000000;
    uint64_t ours = zoTime_GetLocalTimeMS();
    EXPECT_LE(ours, monotonicMs + 1000);
    EXPECT_GE(ours + 1000, monotonicMs);
}

TEST(zoTime, ListenersHearEveryClockChangeUntilRemoved)
{
    // Static variables can be used in the lambda without a capture, and only a lambda without
    // captures converts to a plain function pointer.
    static std::atomic<int> calls;
    static std::atomic<uint64_t> seen;
    calls = 0;
    auto listener = [](void* aUser) {
        EXPECT_EQ(aUser, &calls);
        seen = zoTime_GetLocalTimeMS();
        calls++;
    };
    zoTime_AddClockListener(listener, &calls);
    {
        TestClock clock(50);
        EXPECT_EQ(calls.load(), 1);
        zoTime_AdvanceTestClock(25);
        EXPECT_EQ(calls.load(), 2);
        // The clock is changed before the listeners are called: 50 + 25 reads as 75 inside the
        // callback.
        EXPECT_EQ(seen.load(), 75u) << "the listener sees the new time";
    }
    EXPECT_EQ(calls.load(), 3) << "clearing the test clock is a change too";
    zoTime_RemoveClockListener(listener, &calls);
    TestClock again(1);
    zoTime_AdvanceTestClock(1);
    EXPECT_EQ(calls.load(), 3);
}

TEST(zoTimeDeathTest, AdvancingWithoutTestClockStops)
{
    zoTime_ClearTestClock();
    // The statement runs in a child process, so the expected abort does not end the test program.
    EXPECT_DEATH(zoTime_AdvanceTestClock(1), "no test clock");
}

TEST(zoTime, RFC1123DateOfTheWallClock)
{
    char small[10];
    // Ten bytes cannot hold the date, and the answer is null, not a shortened text.
    EXPECT_EQ(zoTime_GetRFC1123Date(small, sizeof small), nullptr);
    TestClock clock(5); // the calendar date ignores the test clock
    char buffer[kzoTime_RFC1123DateSize];
    // The two readings enclose the call, so the parsed date must lie between them, even when a
    // second passes meanwhile.
    time_t before = time(nullptr);
    ASSERT_EQ(zoTime_GetRFC1123Date(buffer, sizeof buffer), buffer);
    time_t after = time(nullptr);
    ASSERT_EQ(strlen(buffer), 29u) << buffer;
    struct tm parsed = {};
    const char* end = strptime(buffer, "%a, %d %b %Y %H:%M:%S GMT", &parsed);
    ASSERT_NE(end, nullptr) << buffer;
    EXPECT_EQ(*end, '\0');
    time_t stamped = timegm(&parsed);
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, after);
}

TEST(zoTimeVal, Arithmetic)
{
    zotimeval a = {10, 900000};
    zotimeval delta = {0, 200000};
    // 900000 + 200000 microseconds is 1100000, so one second is carried and 100000 remain.
    zoTimeVal_Add(&a, &delta);
    EXPECT_EQ(a.tv_sec, 11);
    EXPECT_EQ(a.tv_usec, 100000);
    zoTimeVal_AddMS(&a, 2000);
    EXPECT_EQ(a.tv_sec, 13);
    EXPECT_EQ(a.tv_usec, 100000);

    struct {
        zotimeval a, b;
        int compare;
    } cases[] = {
        {{1, 0}, {1, 0}, 0}, {{1, 1}, {1, 0}, 1}, {{0, 999999}, {1, 0}, -1}, {{2, 0}, {1, 999999}, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(zoTimeVal_Compare(&c.a, &c.b), c.compare);

    zotimeval later = {5, 100};
    zotimeval earlier = {3, 200};
    // Filled with nines so that the zeros expected after a negative difference must have been
    // written.
    zotimeval result = {9, 9};
    EXPECT_EQ(zoTimeVal_Substract(&result, &later, &earlier), 0);
    EXPECT_EQ(result.tv_sec, 1);
    // 5.000100 minus 3.000200 seconds is 1.999900: a second is borrowed to keep the microseconds
    // from going negative.
    EXPECT_EQ(result.tv_usec, 999900);
    EXPECT_NE(zoTimeVal_Substract(&result, &earlier, &later), 0);
    EXPECT_EQ(result.tv_sec, 0);
    EXPECT_EQ(result.tv_usec, 0);
    EXPECT_EQ(zoTimeVal_Substract(&result, &later, &later), 0) << "zero is not negative";
}

TEST(zoTimeVal, TimeOutsFollowTheClock)
{
    TestClock clock(10000);
    zotimeval deadline;
    zoTimeVal_TimeOfTimeOut(&deadline, 1500);
    // The deadline is 10000 + 1500 = 11500. At 11499 one millisecond is left; at 11500 and far
    // beyond it the answer stays 0 and does not wrap round.
    EXPECT_EQ(zoTimeVal_RemainingTimeOut(&deadline), 1500u);
    zoTime_AdvanceTestClock(1499);
    EXPECT_EQ(zoTimeVal_RemainingTimeOut(&deadline), 1u);
    zoTime_AdvanceTestClock(1);
    EXPECT_EQ(zoTimeVal_RemainingTimeOut(&deadline), 0u);
    zoTime_AdvanceTestClock(100000);
    EXPECT_EQ(zoTimeVal_RemainingTimeOut(&deadline), 0u);
}

} // namespace
