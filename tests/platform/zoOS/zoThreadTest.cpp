/*
 * Checks the life of a thread object: it is created idle from a description, started once, waited
 * for once and then deleted. Thread functions leave their results in a probe or a flag, which the
 * tests read after a wait or a delete has ended the thread. Calls made out of turn must return
 * nonzero.
 */
#include "platform/zoOS/zoThread.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace {

struct Probe {
    std::atomic<int> runs{0};
    // Room for 15 characters and the terminating null, the Linux limit for thread names.
    char name[16] = {};
    void* argument = nullptr;
};

void Record(void* aArgument)
{
    Probe* probe = static_cast<Probe*>(aArgument);
    probe->argument = aArgument;
    pthread_getname_np(pthread_self(), probe->name, sizeof probe->name);
    probe->runs++;
}

TEST(zoThread, RunsTheFunctionWithItsArgumentAndName)
{
    Probe probe;
    zoThreadDesc desc = {};
    desc.mFunction = Record;
    desc.mArgument = &probe;
    // Twenty characters, so the last five ("rName") are cut off.
    desc.mName = "OndexStackLongerName";
    desc.mStackSize = 64 * 1024;
    zoThread* thread = zoThread_New(&desc);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(probe.runs.load(), 0) << "a new thread does not run before zoThread_Run";
    ASSERT_EQ(zoThread_Run(thread), 0);
    EXPECT_NE(zoThread_Run(thread), 0) << "a thread runs once";
    EXPECT_EQ(zoThread_Wait(thread), 0);
    EXPECT_NE(zoThread_Wait(thread), 0) << "a second wait has nothing to wait for";
    zoThread_Delete(thread);
    EXPECT_EQ(probe.runs.load(), 1);
    EXPECT_EQ(probe.argument, &probe);
    EXPECT_STREQ(probe.name, "OndexStackLonge") << "names are cut to 15 bytes";
}

TEST(zoThread, DeleteWaitsForARunningThread)
{
    // Static, so the lambda can reach it without a capture and still convert to a plain function
    // pointer. It is reset below because its value outlives a repeated run.
    static std::atomic<bool> finished;
    finished = false;
    zoThreadDesc desc = {};
    desc.mFunction = [](void*) {
        zoThread_Sleep(20);
        finished = true;
    };
    zoThread* thread = zoThread_New(&desc);
    ASSERT_EQ(zoThread_Run(thread), 0);
    // There is no zoThread_Wait before this, so the flag can be true only if the delete itself
    // waits out the 20 ms sleep.
    zoThread_Delete(thread);
    EXPECT_TRUE(finished.load());
}

TEST(zoThread, RefusesADescriptionWithoutFunction)
{
    LogCapture capture;
    zoThreadDesc desc = {};
    EXPECT_EQ(zoThread_New(&desc), nullptr);
    EXPECT_EQ(zoThread_New(nullptr), nullptr);
    EXPECT_EQ(capture.Count("no thread function"), 2u);
    // Gives null again, so the three calls below check that run and wait report failure for a null
    // thread and that delete accepts it.
    zoThread* never = zoThread_New(&desc);
    EXPECT_NE(zoThread_Run(never), 0);
    EXPECT_NE(zoThread_Wait(never), 0);
    zoThread_Delete(never);
}

TEST(zoThread, NotStartedThreadIsDeletedWithoutWaiting)
{
    zoThreadDesc desc = {};
    desc.mFunction = [](void*) { FAIL() << "must not run"; };
    zoThread* thread = zoThread_New(&desc);
    EXPECT_NE(zoThread_Wait(thread), 0);
    zoThread_Delete(thread);
}

TEST(zoThread, PidAndSleep)
{
    EXPECT_EQ(zoThread_GetPID(), static_cast<uint32_t>(getpid()));
    timespec before, after;
    clock_gettime(CLOCK_MONOTONIC, &before);
    zoThread_Sleep(15);
    clock_gettime(CLOCK_MONOTONIC, &after);
    // The nanosecond part may be negative across a second boundary and the sum still holds: 1.990
    // s to 2.005 s gives 1000 - 985 = 15.
    long elapsedMs = (after.tv_sec - before.tv_sec) * 1000 + (after.tv_nsec - before.tv_nsec) / 1000000;
    EXPECT_GE(elapsedMs, 15);
}

} // namespace
