/*
 * Checks what the code that embeds the stack can rely on when starting, stopping and handling
 * events goes other than usual. It covers a loop thread that cannot be created, a running stack
 * that is destroyed, a completion callback that calls handleEvent again, and a stop during a
 * handleEvent on another thread. Commands that cannot run still reach the host callback, with -3
 * on a stopped stack and -7 when a stop cancels them.
 */
#include "UPnP/ControlPoint/Stack/Stack.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>
#include <cstdio>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "support/StackTestSupport.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "UPnP/ControlPoint/Stack/Device.h"
#include "platform/ILib/ILibChain.h"
#include "UPnP/Utilities/UPnPHook.h"
#include "platform/zoOS/zoSocket.h"
#include "platform/zoLog/zoMemory.h"
#include "support/StackRoadFixture.h"

namespace {

// Virtual memory of this process, in bytes.
size_t VirtualMemorySize()
{
    unsigned long pages = 0;
    FILE* file = fopen("/proc/self/statm", "r");
    if (file != nullptr) {
        if (fscanf(file, "%lu", &pages) != 1)
            pages = 0;
        fclose(file);
    }
    return (size_t)pages * (size_t)sysconf(_SC_PAGESIZE);
}

// A failed start has to undo itself: the module was started once and is stopped once, a new
// command is refused with -3, and a later start works.
TEST(StackStartDeathTest, ALoopThreadThatCannotStartLeavesTheStackStoppedAndRefusing)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators do not live under an address-space limit";
#endif
    TestConfigFolder config;
    // The body runs in a child process, so the lowered limit cannot touch other tests. The limit
    // is the current size plus 1 MiB and is restored right after the start. Exit codes 1 to 4 name
    // the step that failed, and 0 with the expected message on stderr is a pass.
    EXPECT_EXIT(
        {
            HostRecorder host;
            UPnPStack stack(nullptr, HostRecorder::Completion, &host, "Stack.ini");
            TestModule* module = new TestModule(&stack);
            struct rlimit saved;
            getrlimit(RLIMIT_AS, &saved);
            // Room for small allocations, none for a thread's stack.
            struct rlimit tight = saved;
            tight.rlim_cur = VirtualMemorySize() + (1u << 20);
            setrlimit(RLIMIT_AS, &tight);
            bool started = stack.start();
            setrlimit(RLIMIT_AS, &saved);
            if (started || stack.isRunning())
                _exit(1);
            if (module->mStarted.load() != 1 || module->mStopped.load() != 1)
                _exit(2);
            new TestCommand(&stack, kTestCommandID);
            stack.handleEvent();
            if (host.errors != std::vector<int>{-3})
                _exit(3);
            // A later start succeeds.
            if (!stack.start())
                _exit(4);
            stack.stop();
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "Cannot start the stack thread");
}

// The inner block ends the stack's life before the check, while the host lives on to receive the
// last completion.
TEST(StackHostTest, DestroyingARunningStackStopsItFirst)
{
    TestConfigFolder config;
    HostRecorder host;
    {
        UPnPStack stack(HostRecorder::WakeUp, HostRecorder::Completion, &host, "Stack.ini");
        new TestModule(&stack);
        ASSERT_TRUE(stack.start());
        // This command does not complete by itself, so the -7 must come from the stop inside the
        // destructor.
        new TestCommand(&stack, kTestPendingCommandID, nullptr);
    }
    EXPECT_EQ((std::vector<int>{-7}), host.errors);
}

// A host whose completion callback re-enters handleEvent, or blocks.
struct ReentrantHost {
    UPnPStack* stack = nullptr;
    std::vector<unsigned long> ids;
    // While set, Completion does not return, which keeps handleEvent busy on its thread.
    std::atomic<bool> block{false};
    // Tells the test that a completion has got past its nested handleEvent and is in, or about to
    // enter, the wait.
    std::atomic<bool> inside{false};
    static void Completion(UPnPCommand* aCommand, void* aUser)
    {
        ReentrantHost* self = static_cast<ReentrantHost*>(aUser);
        self->ids.push_back(aCommand->mUniqueID);
        self->stack->handleEvent(); // returns at once
        self->inside.store(true);
        while (self->block.load())
            std::this_thread::yield();
        self->inside.store(false);
    }
};

TEST(StackHostTest, HandleEventFromInsideACompletionReturnsAtOnce)
{
    TestConfigFolder config;
    ReentrantHost host;
    UPnPStack stack(nullptr, ReentrantHost::Completion, &host, "Stack.ini");
    host.stack = &stack;
    TestCommand* a = new TestCommand(&stack, kTestCommandID, nullptr);
    TestCommand* b = new TestCommand(&stack, kTestCommandID, nullptr);
    // Copied before handleEvent, because handling a command deletes it.
    std::vector<unsigned long> ids = {a->mUniqueID, b->mUniqueID};
    stack.handleEvent(); // both refused with -3 while stopped
    EXPECT_EQ(ids, host.ids);
}

TEST(StackHostTest, StopWaitsForAHandleEventRunningOnAnotherThread)
{
    TestConfigFolder config;
    ReentrantHost host;
    UPnPStack stack(nullptr, ReentrantHost::Completion, &host, "Stack.ini");
    host.stack = &stack;
    TestModule* module = new TestModule(&stack);
    FakeEngineDevice device(stack.GetOndexContext());
    module->mDevice = device.Get();
    ASSERT_TRUE(stack.start());
    TestCommand* first = new TestCommand(&stack, kTestPendingCommandID, nullptr);
    new TestCommand(&stack, kTestPendingCommandID, nullptr); // cancelled by the stop
    // Completes the first command by hand, so that handleEvent has exactly one completion to
    // deliver and block in.
    stack.GetOndexContext()->SetCommandCompletedNoDevice(first, 0, false);
    host.block.store(true);
    std::thread hostThread([&] { stack.handleEvent(); });
    ASSERT_TRUE(WaitFor([&] { return host.inside.load(); }));
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        stack.stop();
        stopped.store(true);
    });
    // The stop goes as far as the draining, then waits for the host.
    ASSERT_TRUE(WaitFor([&] { return !stack.isRunning(); }));
    // Gives a stop that did not wait the time to finish. A stop that waits passes however the
    // threads are scheduled.
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(stopped.load());
    // Must come before the joins, since both threads depend on the callback returning. The
    // cancelled second command then passes through the same callback without blocking.
    host.block.store(false);
    hostThread.join();
    stopper.join();
    EXPECT_TRUE(stopped.load());
    // One completion came from handleEvent and one from the stop.
    EXPECT_EQ(2u, host.ids.size());
}

} // namespace
