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

namespace {

// Spins (without sleeping) until aDone holds or two seconds pass.
template <class Predicate>
bool WaitFor(Predicate aDone)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!aDone()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// A started stack with a test module that completes its commands on the loop
// thread; completions wake the recorder and reach it in handleEvent.
class StackRoadTest : public ::testing::Test {
protected:
    StackRoadTest()
    {
        mModule = new TestModule(&mStack);
        mModule->mJournal = &mJournal;
        mDevice.reset(new FakeEngineDevice(mStack.GetOndexContext()));
        mModule->mDevice = mDevice->Get();
    }
    ~StackRoadTest() override { mStack.stop(); }

    // Performs a command completed on the loop thread with aError.
    TestCommand* Perform(int aError, unsigned long aCommandID = kTestCommandID)
    {
        mModule->mError.store(aError);
        return new TestCommand(&mStack, aCommandID, &mJournal);
    }
    bool WaitForWakeUps(int aCount)
    {
        return WaitFor([&] { return mHost.wakeUps.load() >= aCount; });
    }

    TestConfigFolder mConfig;
    HostRecorder mHost;
    UPnPStack mStack{HostRecorder::WakeUp, HostRecorder::Completion, &mHost, "Stack.ini"};
    TestModule* mModule;
    std::unique_ptr<FakeEngineDevice> mDevice;
    std::vector<std::string> mJournal;
};

TEST_F(StackRoadTest, CompletionsFromTheLoopReachTheHostInListOrder)
{
    ASSERT_TRUE(mStack.start());
    EXPECT_TRUE(mStack.isRunning());
    TestCommand* a = Perform(0);
    TestCommand* b = Perform(402);
    TestCommand* c = Perform(-1);
    std::vector<unsigned long> ids = {a->mUniqueID, b->mUniqueID, c->mUniqueID};
    ASSERT_TRUE(WaitForWakeUps(3));
    mStack.handleEvent();
    EXPECT_EQ(ids, mHost.uniqueIDs);
    EXPECT_EQ((std::vector<int>{0, 402, -1}), mHost.errors);
    mStack.handleEvent();
    EXPECT_EQ(3u, mHost.Count());
}

TEST_F(StackRoadTest, OneNotifiedCommandMeetsItsHooksInOrder)
{
    ASSERT_TRUE(mStack.start());
    mJournal.clear();
    TestCommand* command = Perform(0);
    std::string id = std::to_string(command->mUniqueID);
    ASSERT_TRUE(WaitForWakeUps(1));
    mStack.handleEvent();
    EXPECT_EQ((std::vector<std::string>{"beforeExecution", "perform " + id, "completed " + id,
                                        "module TestModule " + id, "handled " + id}),
              mJournal);
    EXPECT_EQ(1u, mHost.Count());
}

TEST_F(StackRoadTest, NotifyFlagClearedInCompletedDeletesTheCommandWithoutTheHost)
{
    ASSERT_TRUE(mStack.start());
    mModule->mError.store(0);
    std::atomic<bool> deleted{false};
    TestCommand* command = new TestCommand(&mStack, kTestCommandID, &mJournal, TestCommand::kNone);
    command->mClearNotifyOnCompleted = true;
    command->mDeleted = &deleted;
    std::string id = std::to_string(command->mUniqueID);
    command->performCommand();
    ASSERT_TRUE(WaitForWakeUps(1));
    mStack.handleEvent();
    EXPECT_TRUE(deleted.load());
    EXPECT_EQ(0u, mHost.Count());
    EXPECT_EQ("handled " + id, mJournal.back());
}

class ConsumingHandler : public UPnPCommandCompletedActionHandler {
public:
    int HandleCompletedUPnPCommand(UPnPCommand* aCommand, UPnPCommandCompletedAction*) override
    {
        seen.push_back(aCommand->mUniqueID);
        return consume ? 1 : 0;
    }
    std::vector<unsigned long> seen;
    bool consume = true;
};

TEST_F(StackRoadTest, ConsumingCompletedActionKeepsTheCompletionFromTheHost)
{
    ASSERT_TRUE(mStack.start());
    ConsumingHandler handler;
    std::atomic<bool> deleted{false};
    TestCommand* command = new TestCommand(&mStack, kTestCommandID, &mJournal, TestCommand::kNone);
    command->mDeleted = &deleted;
    command->AddCommandCompletedAction(new UPnPCommandCompletedAction(&handler, 7));
    unsigned long id = command->mUniqueID;
    command->performCommand();
    ASSERT_TRUE(WaitForWakeUps(1));
    mStack.handleEvent();
    EXPECT_EQ((std::vector<unsigned long>{id}), handler.seen);
    EXPECT_EQ(0u, mHost.Count());
    EXPECT_TRUE(deleted.load());
}

// Continues its request once in a follow-up under the same unique ID.
class ContinuingCommand : public TestCommand {
public:
    ContinuingCommand(UPnPStack* aStack, std::vector<std::string>* aJournal, unsigned long aUniqueID, int aRounds)
        : TestCommand(aStack, kTestCommandID, aJournal, TestCommand::kNone, nullptr, aUniqueID), mRounds(aRounds)
    {
    }
    void completed() override
    {
        TestCommand::completed();
        if (mRounds > 0) {
            ContinuingCommand* next = new ContinuingCommand(mStack, mJournal, mUniqueID, mRounds - 1);
            next->TakeOverCompletedActions(this);
            next->performCommand();
            mfNotify = 0;
        }
    }
    int mRounds;
};

TEST_F(StackRoadTest, FollowUpTakesOverTheUniqueIDAndTheCompletedActions)
{
    ASSERT_TRUE(mStack.start());
    ConsumingHandler handler;
    handler.consume = false;
    mModule->mError.store(0);
    ContinuingCommand* first = new ContinuingCommand(&mStack, &mJournal, 0, 2);
    first->AddCommandCompletedAction(new UPnPCommandCompletedAction(&handler, 1));
    unsigned long id = first->mUniqueID;
    first->performCommand();
    ASSERT_TRUE(WaitFor([&] {
        mStack.handleEvent();
        return mHost.Count() == 1;
    }));
    EXPECT_EQ((std::vector<unsigned long>{id}), mHost.uniqueIDs);
    EXPECT_EQ((std::vector<unsigned long>{id}), handler.seen); // run once, for the last command
    EXPECT_EQ(3, mModule->mPerformed.load());
}

TEST_F(StackRoadTest, StoppedStackRefusesWithMinus3WithoutWakingAndForcedCommandsGoThrough)
{
    TestCommand* refused = Perform(0);
    EXPECT_EQ(1, refused->mfCompleted);
    EXPECT_EQ(-3, refused->mError);
    EXPECT_EQ(0, mHost.wakeUps.load());
    EXPECT_EQ(0, mModule->mPerformed.load());

    TestCommand* forced = new TestCommand(&mStack, kTestPendingCommandID, nullptr, TestCommand::kNone);
    forced->mfForce = 1;
    forced->performCommand();
    EXPECT_EQ(1, mModule->mPerformed.load());
    EXPECT_EQ(0, forced->mfCompleted);
    mStack.GetOndexContext()->SetCommandCompletedNoDevice(forced, 0, false);

    mStack.handleEvent();
    EXPECT_EQ((std::vector<int>{-3, 0}), mHost.errors);
}

TEST_F(StackRoadTest, CommandBuiltWhileItsDeviceIsBeingRemovedIsRefusedWithMinus7UnlessForced)
{
    ASSERT_TRUE(mStack.start());
    struct Case {
        bool force;
        int performed;
    } cases[] = {{false, 0}, {true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.force);
        int before = mModule->mPerformed.load();
        TestCommand* command = new TestCommand(&mStack, kTestPendingCommandID, nullptr, TestCommand::kNone);
        command->mfRemoveInProgress = 1;
        command->mfForce = c.force ? 1 : 0;
        command->performCommand();
        EXPECT_EQ(c.performed, mModule->mPerformed.load() - before);
        if (!c.force) {
            EXPECT_EQ(-7, command->mError);
            EXPECT_EQ(0, mHost.wakeUps.load());
        }
    }
}

TEST_F(StackRoadTest, ForcedReleaseGoesThroughOnAStoppedStackForADeviceBeingRemoved)
{
    mDevice->SetRemoving(true);
    TestCommand* release = new TestCommand(&mStack, 0x40000000 | kTestCommandID, nullptr, TestCommand::kNone,
                                           mDevice->Get());
    release->mfRemoveInProgress = 1;
    release->mfForce = 1;
    release->performCommand();
    EXPECT_EQ(1, mDevice->ReferenceCount()); // the engine's reference is dropped
    EXPECT_EQ(0, mModule->mPerformed.load());
    mStack.handleEvent();
    EXPECT_EQ((std::vector<int>{0}), mHost.errors);
}

TEST_F(StackRoadTest, ExecutedCommandStaysOutOfTheList)
{
    TestCommand stopped(&mStack, kTestPendingCommandID, nullptr, TestCommand::kNone);
    stopped.executeCommand();
    EXPECT_EQ(-3, stopped.mError);
    ASSERT_TRUE(mStack.start());
    TestCommand running(&mStack, kTestPendingCommandID, nullptr, TestCommand::kNone);
    running.executeCommand();
    EXPECT_EQ(1, mModule->mPerformed.load());
    EXPECT_EQ(nullptr, mStack.GetOndexContext()->GetEntryByUniqueID(running.mUniqueID));
}

TEST_F(StackRoadTest, StopHandlesCompletedCommandsThenCancelsPendingOnesWithMinus7)
{
    ASSERT_TRUE(mStack.start());
    TestCommand* a = Perform(0);
    TestCommand* b = Perform(5);
    TestCommand* pending = Perform(0, kTestPendingCommandID);
    TestCommand* flagged = Perform(0, 0x10000000 | kTestPendingCommandID);
    std::vector<unsigned long> ids = {a->mUniqueID, b->mUniqueID, pending->mUniqueID, flagged->mUniqueID};
    std::string pendingID = std::to_string(pending->mUniqueID);
    ASSERT_TRUE(WaitForWakeUps(2));
    LogCapture log;
    mStack.stop();
    EXPECT_FALSE(mStack.isRunning());
    EXPECT_EQ(ids, mHost.uniqueIDs);
    EXPECT_EQ((std::vector<int>{0, 5, -7, 0}), mHost.errors);
    EXPECT_EQ(1, mModule->mStopped.load());
    EXPECT_TRUE(log.Has("Ending stack\n"));
    EXPECT_TRUE(log.Has("Removing remaining devices:\n"));
    EXPECT_TRUE(log.Has("Cancelling remaining commands\n"));
    EXPECT_TRUE(log.Has("Cancelling command 'TestPending' (uniqueID = " + pendingID + ") (stopping stack)\n"));
    EXPECT_TRUE(log.Has("Starting handling final commands\n"));
    EXPECT_TRUE(log.Has("Done handling final commands\n"));
    EXPECT_TRUE(log.Has("Stack ended\n"));
    // Nothing left: a second stop does nothing.
    mStack.stop();
    EXPECT_EQ(4u, mHost.Count());
}

TEST_F(StackRoadTest, FollowUpsMadeDuringTheFinalHandlingStillReachTheHost)
{
    ASSERT_TRUE(mStack.start());
    Perform(0, kTestPendingCommandID);
    // Pends a follow-up of itself each time it is handled.
    struct Respawner : public TestCommand {
        Respawner(UPnPStack* aStack, int aLeft)
            : TestCommand(aStack, kTestPendingCommandID, nullptr, TestCommand::kNone), left(aLeft)
        {
        }
        void handled() override
        {
            if (left > 0)
                (new Respawner(mStack, left - 1))->pushCommand();
            TestCommand::handled();
        }
        int left;
    };
    (new Respawner(&mStack, 2))->pushCommand();
    mStack.stop();
    // The pending command, the respawner and its two follow-ups, all -7.
    EXPECT_EQ((std::vector<int>{-7, -7, -7, -7}), mHost.errors);
}

TEST_F(StackRoadTest, StepWiseStopReturnsCompletedThenCancelledCommands)
{
    ASSERT_TRUE(mStack.start());
    TestCommand* a = Perform(0);
    TestCommand* b = Perform(0);
    TestCommand* pending = Perform(0, kTestPendingCommandID);
    unsigned long ids[] = {a->mUniqueID, b->mUniqueID, pending->mUniqueID};
    int errors[] = {0, 0, -7};
    ASSERT_TRUE(WaitForWakeUps(2));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        UPnPCommand* command = mStack.getCommandToHandleOnStop();
        ASSERT_NE(nullptr, command);
        EXPECT_FALSE(mStack.isRunning());
        EXPECT_EQ(ids[i], command->mUniqueID);
        EXPECT_EQ(errors[i], command->mError);
        mStack.handledCommand(command);
    }
    EXPECT_EQ(nullptr, mStack.getCommandToHandleOnStop());
    EXPECT_EQ(nullptr, mStack.getCommandToHandleOnStop());
    EXPECT_EQ(0u, mHost.Count()); // the host handled them itself
}

// Handled without notice, each pends a follow-up until the last, which is
// notified.
struct QuietRespawner : public TestCommand {
    QuietRespawner(UPnPStack* aStack, int aLeft)
        : TestCommand(aStack, kTestPendingCommandID, nullptr, TestCommand::kNone), left(aLeft)
    {
        mfNotify = aLeft > 0 ? 0 : 1;
    }
    void handled() override
    {
        if (left > 0)
            (new QuietRespawner(mStack, left - 1))->pushCommand();
        TestCommand::handled();
    }
    int left;
};

TEST_F(StackRoadTest, StepWiseStopStillReturnsAFollowUpOfQuietFollowUps)
{
    ASSERT_TRUE(mStack.start());
    (new QuietRespawner(&mStack, 3))->pushCommand();
    UPnPCommand* command = mStack.getCommandToHandleOnStop();
    ASSERT_NE(nullptr, command);
    EXPECT_EQ(-7, command->mError);
    EXPECT_EQ(0, static_cast<QuietRespawner*>(command)->left);
    mStack.handledCommand(command);
    EXPECT_EQ(nullptr, mStack.getCommandToHandleOnStop());
}

using StackRoadDeathTest = StackRoadTest;

TEST_F(StackRoadDeathTest, StepWiseStopWithoutHandledCommandStops)
{
    ASSERT_TRUE(mStack.start());
    Perform(0, kTestPendingCommandID);
    EXPECT_DEATH(
        {
            mStack.getCommandToHandleOnStop();
            mStack.getCommandToHandleOnStop();
        },
        "!mfHandlingEvents");
}

TEST_F(StackRoadTest, RestartMakesANewLoopAndStartsTheModulesAgain)
{
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(mStack.start());
        EXPECT_TRUE(mStack.start()); // running: nothing more
        EXPECT_EQ(round, mModule->mStarted.load());
        ILibBaseChain_t* chain = nullptr;
        ILibLifeTime_t* lifetime = nullptr;
        ILibWebClient_Module* client = nullptr;
        mStack.getStackInternal(&chain, &lifetime, &client);
        EXPECT_NE(nullptr, chain);
        EXPECT_NE(nullptr, lifetime);
        EXPECT_NE(nullptr, client);
        Perform(0);
        ASSERT_TRUE(WaitForWakeUps(round));
        mStack.stop();
        EXPECT_EQ((size_t)round, mHost.Count());
        mStack.getStackInternal(&chain, &lifetime, &client);
        EXPECT_EQ(nullptr, chain);
        EXPECT_EQ(nullptr, client);
    }
}

// Adds another module when asked for its dependencies.
class DependentModule : public TestModule {
public:
    DependentModule(UPnPStack* aStack, const char* aName, const char* aDependency, std::vector<std::string>* aJournal)
        : TestModule(aStack, aName, 0x8000, 0x81FF), mDependency(aDependency)
    {
        mJournal = aJournal;
    }
    void AddDependenciesModules(UPnPStack* aStack) override
    {
        if (mDependency != nullptr && !aStack->HasModule(mDependency))
            new DependentModule(aStack, mDependency, mDependency[0] == 'B' ? "C" : nullptr, mJournal);
    }
    const char* mDependency;
};

TEST_F(StackRoadTest, DependenciesAreAddedDuringStartAndStartedAfterTheOthers)
{
    new DependentModule(&mStack, "A", "B", &mJournal);
    new TestModule(&mStack, "Z");
    mJournal.clear();
    ASSERT_TRUE(mStack.start());
    EXPECT_EQ((std::vector<std::string>{"start TestModule", "start A", "start B", "start C"}), mJournal);
    EXPECT_NE(nullptr, mStack.GetModule("C"));
}

TEST_F(StackRoadTest, EventCommandThatNoModuleMakesIsDroppedWithAnErrorRecord)
{
    ASSERT_TRUE(mStack.start());
    LogCapture log;
    EXPECT_EQ(nullptr, OndexContext::GetNewCommand(mDevice->Get(), 0x90007777));
    EXPECT_EQ(0, mStack.GetOndexContext()->GetLockDepth());
    bool logged = false;
    for (const LogCapture::Record& r : log.Records())
        logged = logged || (r.level == 1 && r.text.find("0x90007777") != std::string::npos);
    EXPECT_TRUE(logged);
}

TEST_F(StackRoadTest, WaitCommandWithAWakeUpCallbackAnswersFalseAtOnce)
{
    ASSERT_TRUE(mStack.start());
    EXPECT_FALSE(mStack.waitCommand());
}

// Host side of a stack without callbacks.
class StackWaitTest : public ::testing::Test {
protected:
    StackWaitTest()
    {
        mModule = new TestModule(&mStack);
        mDevice.reset(new FakeEngineDevice(mStack.GetOndexContext()));
        mModule->mDevice = mDevice->Get();
    }
    ~StackWaitTest() override { mStack.stop(); }

    TestConfigFolder mConfig;
    UPnPStack mStack{"Stack.ini"};
    TestModule* mModule;
    std::unique_ptr<FakeEngineDevice> mDevice;
};

TEST_F(StackWaitTest, ACompletionSignalledBeforeTheWaitCounts)
{
    EXPECT_FALSE(mStack.waitCommand()); // not running: nothing to wait for
    ASSERT_TRUE(mStack.start());
    TestCommand* command = new TestCommand(&mStack, kTestPendingCommandID, nullptr);
    mStack.GetOndexContext()->SetCommandCompletedNoDevice(command, 0, false);
    EXPECT_TRUE(mStack.waitCommand());
    mStack.handleEvent();
}

TEST_F(StackWaitTest, HostBlockedInWaitCommandLeavesItsLoopWhenStopBegins)
{
    ASSERT_TRUE(mStack.start());
    std::atomic<int> handled{0};
    std::thread host([&] {
        while (mStack.waitCommand()) {
            mStack.handleEvent();
            handled.fetch_add(1);
        }
    });
    new TestCommand(&mStack, kTestCommandID, nullptr);
    ASSERT_TRUE(WaitFor([&] { return handled.load() >= 1; }));
    mStack.stop();
    host.join();
    EXPECT_FALSE(mStack.waitCommand());
}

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

TEST(StackStartDeathTest, ALoopThreadThatCannotStartLeavesTheStackStoppedAndRefusing)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators do not live under an address-space limit";
#endif
    TestConfigFolder config;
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

TEST(StackHostTest, DestroyingARunningStackStopsItFirst)
{
    TestConfigFolder config;
    HostRecorder host;
    {
        UPnPStack stack(HostRecorder::WakeUp, HostRecorder::Completion, &host, "Stack.ini");
        new TestModule(&stack);
        ASSERT_TRUE(stack.start());
        new TestCommand(&stack, kTestPendingCommandID, nullptr);
    }
    EXPECT_EQ((std::vector<int>{-7}), host.errors);
}

TEST(StackConfigurationTest, ConstructionReadsTheDirectoriesAndTheHookFeature)
{
    struct Case {
        const char* contents;
        int feature;
    } cases[] = {{"[upnp]\nallip=0\n", 0}, {"[upnp]\n", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contents);
        TestConfigFolder config(c.contents);
        UPnPStack stack("Stack.ini");
        EXPECT_EQ(0u, std::string(stack.getConfigReadOnlyPath().c_str()).find(config.Path()));
        EXPECT_EQ(0u, std::string(stack.getConfigReadWritePath().c_str()).find(config.Path()));
        EXPECT_EQ(c.feature, UPnPHook_SupportFeature(stack.getUPnPHook(), 10));
        EXPECT_NE(nullptr, stack.getSocketPolicy());
        EXPECT_TRUE(stack.isGlobal());
    }
}

TEST(StackConfigurationTest, LocalModeOffersOnlyTheLocalHostAddresses)
{
    TestConfigFolder config;
    UPnPStack stack("Stack.ini");
    LogCapture log;
    stack.setUPnPGlobal(false);
    EXPECT_FALSE(stack.isGlobal());
    EXPECT_TRUE(log.Has("UPnP stack mode set to LOCAL\n"));
    uint32_t* offered = nullptr;
    uint32_t* local = nullptr;
    int offeredCount = zoSocketPolicy_GetIPAddressList(stack.getSocketPolicy(), &offered, 0);
    int localCount = zoSocketGetLocalHostIPAddressList(stack.getSocketPolicy(), &local);
    ASSERT_EQ(localCount, offeredCount);
    for (int i = 0; i < offeredCount; ++i)
        EXPECT_EQ(local[i], offered[i]);
    zoFree(offered);
    zoFree(local);
    stack.setUPnPGlobal(true);
    EXPECT_TRUE(log.Has("UPnP stack mode set to GLOBAL\n"));
}

// A host whose completion callback re-enters handleEvent, or blocks.
struct ReentrantHost {
    UPnPStack* stack = nullptr;
    std::vector<unsigned long> ids;
    std::atomic<bool> block{false};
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
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(stopped.load());
    host.block.store(false);
    hostThread.join();
    stopper.join();
    EXPECT_TRUE(stopped.load());
    EXPECT_EQ(2u, host.ids.size());
}

// ---- Devices ----

// Devices on a stack road; each records its removal into the journal.
class StackDeviceTest : public StackRoadTest {
protected:
    // Devices still listed are removed while the counters exist.
    ~StackDeviceTest() override
    {
        mStack.stop();
        LogCapture quiet; // devices already gone are only reported
        for (TestDevice* device : mAdded)
            mStack.deviceRemoved(device); // compares the pointer before using it
    }
    TestDevice* Add(int aKind, void* aHandle, const char* aUDN,
                    const char* aLocation = "http://192.0.2.7:4004/description.xml", const char* aName = "")
    {
        TestDevice* device = new TestDevice(&mStack, aKind, aHandle, aUDN, aName, aLocation);
        device->mRemovedCount = &mRemoved;
        device->mDeletedCount = &mDeleted;
        device->mJournal = &mJournal;
        mStack.addDevice(device);
        mAdded.push_back(device);
        return device;
    }
    std::vector<TestDevice*> mAdded;
    int mHandles[4] = {};
    std::atomic<int> mRemoved{0};
    std::atomic<int> mDeleted{0};
};

TEST_F(StackDeviceTest, DevicesAreFoundByHandleKindAndUDN)
{
    TestDevice* renderer = Add(kUPnPDevice_Renderer, &mHandles[0], "udn-a");
    TestDevice* server = Add(kUPnPDevice_ContentServer, &mHandles[0], "udn-b");
    TestDevice* secondA = Add(kUPnPDevice_ContentServer, &mHandles[1], "udn-a");
    TestDevice* removing = Add(kUPnPDevice_Printer, &mHandles[2], "udn-c");
    removing->setRemoveInProgress();
    Add(kUPnPDevice_Renderer, nullptr, "udn-detached");
    EXPECT_EQ(5u, mStack.getDeviceCount());

    struct HandleCase {
        void* handle;
        int kind;
        UPnPDeviceBase* found;
    } handleCases[] = {
        {&mHandles[0], 0, renderer},
        {&mHandles[0], kUPnPDevice_ContentServer, server},
        {&mHandles[1], kUPnPDevice_Renderer, nullptr},
        {&mHandles[3], 0, nullptr},
        {nullptr, 0, nullptr}, // not the detached device
        {nullptr, kUPnPDevice_Renderer, nullptr},
    };
    for (const HandleCase& c : handleCases)
        EXPECT_EQ(c.found, mStack.getDevice(c.handle, c.kind)) << (c.handle == nullptr) << " " << c.kind;

    struct UDNCase {
        const char* udn;
        int kind;
        bool evenIfRemoving;
        UPnPDeviceBase* found;
    } udnCases[] = {
        {"udn-a", 0, false, renderer},
        {"udn-a", kUPnPDevice_Renderer, false, renderer},
        // The first device of a UDN decides, even when a later one has the kind.
        {"udn-a", kUPnPDevice_ContentServer, false, nullptr},
        {"udn-c", 0, false, nullptr},
        {"udn-c", 0, true, removing},
        {"udn-c", kUPnPDevice_Printer, true, removing},
        {"udn-x", 0, true, nullptr},
    };
    for (const UDNCase& c : udnCases) {
        SCOPED_TRACE(std::string(c.udn) + " " + std::to_string(c.kind) + (c.evenIfRemoving ? " even" : ""));
        EXPECT_EQ(c.found, mStack.getDeviceByUDN(c.udn, c.kind, c.evenIfRemoving));
    }
    (void)secondA;
}

TEST_F(StackDeviceTest, DevicePairPrefersLocalDevices)
{
    const char* remote = "http://192.0.2.7:4004/description.xml";
    const char* local = "http://127.0.0.1:4004/description.xml";
    TestDevice* a = Add(kUPnPDevice_Renderer, &mHandles[0], "a", remote);
    TestDevice* b = Add(kUPnPDevice_Renderer, &mHandles[1], "b", local);
    TestDevice* c = Add(kUPnPDevice_ContentServer, &mHandles[2], "c", remote);
    UPnPDeviceBase* first = nullptr;
    UPnPDeviceBase* second = nullptr;
    EXPECT_TRUE(mStack.getDevicePair(kUPnPDevice_Renderer, kUPnPDevice_ContentServer, &first, &second, false));
    EXPECT_EQ(b, first);
    EXPECT_EQ(c, second);
    EXPECT_FALSE(mStack.getDevicePair(kUPnPDevice_Renderer, kUPnPDevice_ContentServer, &first, &second, true));
    EXPECT_EQ(b, first);
    EXPECT_EQ(nullptr, second);
    b->setRemoveInProgress();
    EXPECT_FALSE(mStack.getDevicePair(kUPnPDevice_Renderer, kUPnPDevice_Printer, &first, &second, false));
    EXPECT_EQ(a, first);
    EXPECT_EQ(nullptr, second);
}

TEST_F(StackDeviceTest, DeviceRemovedClearsTheHandleCallsRemovedAndDeletesIt)
{
    TestDevice* kept = Add(kUPnPDevice_Renderer, &mHandles[0], "udn-kept");
    TestDevice* gone = Add(kUPnPDevice_Renderer, &mHandles[1], "udn-gone", "http://192.0.2.7/", "");
    LogCapture log;
    mStack.deviceRemoved(gone);
    EXPECT_EQ((std::vector<std::string>{"removed udn-gone"}), mJournal); // handle already cleared
    EXPECT_EQ(1, mDeleted.load());
    char expected[64];
    snprintf(expected, sizeof expected, "Device removed: udn-gone, (ID=%p)\n", (void*)gone);
    EXPECT_TRUE(log.Has(expected));
    EXPECT_EQ(nullptr, mStack.getDevice(&mHandles[1], 0));
    EXPECT_EQ(kept, mStack.getDevice(&mHandles[0], 0));
    // Not (or no longer) the stack's: left alone.
    mStack.deviceRemoved(nullptr);
    TestDevice stranger(&mStack, kUPnPDevice_Renderer, &mHandles[2], "udn-stranger");
    mStack.deviceRemoved(&stranger);
    EXPECT_EQ(1, mRemoved.load());
    EXPECT_EQ(1u, mStack.getDeviceCount());
}

TEST_F(StackDeviceTest, StopRemovesTheDevicesBetweenBothHandlingsWithoutReleases)
{
    ASSERT_TRUE(mStack.start());
    Add(kUPnPDevice_Renderer, mDevice->Get(), "udn-1", "http://192.0.2.7/", "One");
    Add(kUPnPDevice_ContentServer, mDevice->Get(), "udn-2");
    Perform(0);
    Perform(0, kTestPendingCommandID);
    ASSERT_TRUE(WaitForWakeUps(1));
    int performed = mModule->mPerformed.load();
    LogCapture log;
    mStack.stop();
    EXPECT_EQ(2, mRemoved.load());
    EXPECT_EQ(2, mDeleted.load());
    EXPECT_EQ(0u, mStack.getDeviceCount());
    EXPECT_EQ(performed, mModule->mPerformed.load()); // no release performed
    EXPECT_EQ(2, mDevice->ReferenceCount());          // nor the engine's reference dropped
    EXPECT_EQ((std::vector<int>{0, -7}), mHost.errors);
    std::vector<std::string> order;
    for (const LogCapture::Record& r : log.Records()) {
        if (r.text == "Removing remaining devices:\n" || r.text == "Cancelling remaining commands\n" ||
            r.text.compare(0, 16, "Device removed: ") == 0)
            order.push_back(r.text.substr(0, 20));
    }
    EXPECT_EQ((std::vector<std::string>{"Removing remaining d", "Device removed: One,", "Device removed: udn-",
                                        "Cancelling remaining"}),
              order);
}

TEST_F(StackDeviceTest, StepWiseStopRemovesTheDevicesAfterTheCompletedCommands)
{
    ASSERT_TRUE(mStack.start());
    Add(kUPnPDevice_Renderer, mDevice->Get(), "udn-1");
    Perform(0);
    ASSERT_TRUE(WaitForWakeUps(1));
    UPnPCommand* command = mStack.getCommandToHandleOnStop();
    ASSERT_NE(nullptr, command);
    EXPECT_EQ(0, mRemoved.load());
    mStack.handledCommand(command);
    EXPECT_EQ(nullptr, mStack.getCommandToHandleOnStop());
    EXPECT_EQ(1, mDeleted.load());
}

// Records what the stop's module step and the host see of the devices.
class DeviceWatchingModule : public TestModule {
public:
    DeviceWatchingModule(UPnPStack* aStack, UPnPDeviceBase** aDevice)
        : TestModule(aStack, "Watcher", 0x8000, 0x81FF), mWatched(aDevice)
    {
    }
    void Stop(UPnPStack* aStack) override
    {
        TestModule::Stop(aStack);
        mHandleAtStop = (*mWatched)->getEngineHandle();
        mRemovingAtStop = (*mWatched)->IsRemoveInProgress();
    }
    UPnPDeviceBase** mWatched;
    void* mHandleAtStop = &mHandleAtStop;
    bool mRemovingAtStop = false;
};

// A command on a device object, handed over by the caller.
struct DeviceCommand : public UPnPCommand {
    DeviceCommand(UPnPDeviceBase* aDevice, unsigned long aCommandID) : UPnPCommand(aDevice, aCommandID, 0) {}
};

// A host that performs a command on the device for each test completion.
struct DeviceCommandingHost {
    UPnPDeviceBase* device = nullptr;
    std::vector<int> errors;
    std::vector<void*> handles;
    static void Completion(UPnPCommand* aCommand, void* aUser)
    {
        DeviceCommandingHost* self = static_cast<DeviceCommandingHost*>(aUser);
        self->errors.push_back(aCommand->mError);
        if (aCommand->mCommandID != kTestCommandID)
            return;
        DeviceCommand* command = new DeviceCommand(self->device, kTestPendingCommandID);
        self->handles.push_back(command->mDeviceHandle);
        command->performCommand();
    }
};

TEST(StackDeviceStopTest, EngineHandlesAreClearedRightAfterTheLoopStops)
{
    TestConfigFolder config;
    DeviceCommandingHost host;
    UPnPStack stack(nullptr, DeviceCommandingHost::Completion, &host, "Stack.ini");
    TestModule* module = new TestModule(&stack);
    FakeEngineDevice engine(stack.GetOndexContext());
    module->mDevice = engine.Get();
    UPnPDeviceBase* device = new TestDevice(&stack, kUPnPDevice_Renderer, engine.Get(), "udn-1");
    host.device = device;
    DeviceWatchingModule* watcher = new DeviceWatchingModule(&stack, &device);
    stack.addDevice(device);
    ASSERT_TRUE(stack.start());
    // Completed on the loop, handled by the stop.
    unsigned long id = (new TestCommand(&stack, kTestCommandID, nullptr))->mUniqueID;
    OndexContext* context = stack.GetOndexContext();
    ASSERT_TRUE(WaitFor([&] {
        UPnPCommand* command = context->GetEntryByUniqueID(id);
        bool completed = command != nullptr && command->mfCompleted;
        if (command != nullptr)
            context->Unlock();
        return completed;
    }));
    stack.stop();
    EXPECT_EQ(nullptr, watcher->mHandleAtStop);
    EXPECT_TRUE(watcher->mRemovingAtStop);
    // The host's command on the device during the stop's handling was
    // refused with -7 and reached it in the final handling.
    EXPECT_EQ((std::vector<void*>{nullptr}), host.handles);
    EXPECT_EQ((std::vector<int>{0, -7}), host.errors);
}

// A host that adds a device for each completion (as a device-added command's
// completion does).
struct DeviceAddingHost {
    FakeEngineDevice* engine = nullptr;
    std::vector<std::string> journal;
    std::vector<bool> removingWhenAdded;
    static void Completion(UPnPCommand* aCommand, void* aUser)
    {
        DeviceAddingHost* self = static_cast<DeviceAddingHost*>(aUser);
        TestDevice* device = new TestDevice(aCommand->getStack(), kUPnPDevice_Renderer, self->engine->Get(),
                                            ("udn-" + std::to_string(aCommand->mUniqueID)).c_str());
        device->mJournal = &self->journal;
        aCommand->getStack()->addDevice(device);
        self->removingWhenAdded.push_back(device->IsRemoveInProgress());
    }
};

TEST(StackDeviceStopTest, DeviceAddedDuringTheStopHasNoEngineHandleAndIsRemoved)
{
    TestConfigFolder config;
    DeviceAddingHost host;
    UPnPStack stack(nullptr, DeviceAddingHost::Completion, &host, "Stack.ini");
    TestModule* module = new TestModule(&stack);
    FakeEngineDevice engine(stack.GetOndexContext());
    host.engine = &engine;
    module->mDevice = engine.Get();
    ASSERT_TRUE(stack.start());
    unsigned long id = (new TestCommand(&stack, kTestPendingCommandID, nullptr))->mUniqueID;
    stack.stop(); // the pending command reaches the host in the final handling
    EXPECT_EQ((std::vector<bool>{true}), host.removingWhenAdded);
    EXPECT_EQ((std::vector<std::string>{"removed udn-" + std::to_string(id)}), host.journal);
    EXPECT_EQ(0u, stack.getDeviceCount());
    // After the stop, devices keep their handles again.
    TestDevice* later = new TestDevice(&stack, kUPnPDevice_Renderer, engine.Get(), "udn-later");
    stack.addDevice(later);
    EXPECT_EQ(later, stack.getDevice(engine.Get(), 0));
}

TEST_F(StackDeviceTest, CommandsOnADeviceBeingRemovedCompleteWithMinus7WithoutAModule)
{
    ASSERT_TRUE(mStack.start());
    TestDevice* device = Add(kUPnPDevice_Renderer, mDevice->Get(), "udn-1");
    device->setRemoveInProgress();
    DeviceCommand* command = new DeviceCommand(device, kTestCommandID);
    command->performCommand();
    EXPECT_EQ(1, command->mfCompleted);
    EXPECT_EQ(-7, command->mError);
    EXPECT_TRUE(command->isFromDevice(device));
    EXPECT_EQ(0, mModule->mPerformed.load());
    mStack.handleEvent();
    EXPECT_EQ((std::vector<int>{-7}), mHost.errors);
}

// ---- Stack events ----

// Records the stack events it is offered and the completions it sees.
class StackEventModule : public TestModule {
public:
    StackEventModule(UPnPStack* aStack, const char* aName, unsigned long aFirst)
        : TestModule(aStack, aName, aFirst, aFirst + 0x1FF)
    {
    }
    bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) override
    {
        if (IsModuleCommand(aCommand, true))
            return TestModule::Perform(aStack, aCommand);
        std::lock_guard<std::mutex> lock(mutex);
        offered.push_back(aCommand->mCommandID);
        offeredOnHost.push_back(std::this_thread::get_id() == host);
        return true;
    }
    void CommandCompleted(UPnPCommand* aCommand) override
    {
        completed.push_back({aCommand->mCommandID, aCommand->mError});
    }
    size_t OfferedCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return offered.size();
    }
    std::mutex mutex;
    std::thread::id host = std::this_thread::get_id();
    std::vector<unsigned long> offered;
    std::vector<bool> offeredOnHost;
    std::vector<std::pair<unsigned long, int>> completed;
};

class StackEventTest : public StackRoadTest {
protected:
    StackEventTest()
        : mA(new StackEventModule(&mStack, "A", 0x8000)), mB(new StackEventModule(&mStack, "B", 0x9000))
    {
    }
    StackEventModule* mA;
    StackEventModule* mB;
};

void sAddressChangedOnLoop(void* aStack, int aAborted)
{
    if (!aAborted)
        sUPnPStackIPAddressChanged(aStack);
}

TEST_F(StackEventTest, SearchAndAddressChangeReachEveryModuleAndCompleteWith0WithoutTheHost)
{
    ASSERT_TRUE(mStack.start());
    LogCapture log;
    mStack.searchDevices();
    ILibBaseChain_t* chain = nullptr;
    mStack.getStackInternal(&chain, nullptr, nullptr);
    ILibChain_RunOnChain(chain, sAddressChangedOnLoop, &mStack);
    ASSERT_TRUE(WaitFor([&] { return mB->OfferedCount() == 2 && mHost.wakeUps.load() >= 2; }));
    mStack.handleEvent();
    std::vector<unsigned long> both = {0x30001000, 0x30001001};
    for (StackEventModule* module : {mA, mB}) {
        SCOPED_TRACE(module->GetName().c_str());
        EXPECT_EQ(both, module->offered);
        EXPECT_EQ((std::vector<bool>{true, false}), module->offeredOnHost);
        EXPECT_EQ((std::vector<std::pair<unsigned long, int>>{{0x30001000, 0}, {0x30001001, 0}}), module->completed);
    }
    EXPECT_EQ(0u, mHost.Count());
    EXPECT_LE(1u, log.Count("Executing command 'SearchDevices' (uniqueID = "));
    EXPECT_LE(1u, log.Count("Executing command 'IPAddressChanged_Event' (uniqueID = "));
}

TEST_F(StackEventTest, WhileStoppedNoSearchIsMadeAndTheAddressChangeCompletesWith0Unperformed)
{
    LogCapture log;
    mStack.searchDevices();
    EXPECT_EQ(1u, log.Count("searchDevices cannot be called while the stack is not running\n"));
    sUPnPStackIPAddressChanged(&mStack);
    mStack.handleEvent();
    EXPECT_TRUE(mA->offered.empty());
    EXPECT_EQ((std::vector<std::pair<unsigned long, int>>{{0x30001001, 0}}), mA->completed);
    EXPECT_EQ(0u, mHost.Count());
}

TEST_F(StackEventTest, StackModuleAnswersStackCommandsItCannotPerformNow)
{
    struct Case {
        unsigned long commandID;
        int error;
        const char* log;
    } cases[] = {
        // Forced onto a stopped stack: not offered to the others, 0 recorded.
        {0x30001000, 0, "Cannot perform command 'SearchDevices' (uniqueID = "},
        {0x30001001, 0, "Cannot perform command 'IPAddressChanged_Event' (uniqueID = "},
        // Notification commands are pushed, never performed.
        {0x100B, -4, "Unknown stack command to perform: command ID = "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        LogCapture log;
        TestCommand* command = new TestCommand(&mStack, c.commandID, nullptr, TestCommand::kNone);
        command->mfForce = 1;
        command->performCommand();
        EXPECT_EQ(1, command->mfCompleted);
        EXPECT_EQ(c.error, command->mError);
        EXPECT_EQ(1u, log.Count(c.log));
    }
    EXPECT_TRUE(mA->offered.empty());
    mStack.handleEvent();
}

// ---- Device list readers on the loop thread ----

enum { kReaderCommandID = 0xA001 };

// Reads the device list from NewCommand, on the loop thread.
class DeviceReaderModule : public TestModule {
public:
    explicit DeviceReaderModule(UPnPStack* aStack) : TestModule(aStack, "Reader", 0xA000, 0xA1FF) {}
    UPnPCommand* NewCommand(UPnPStack* aStack, unsigned long aCommandID, void*, bool* aHandled) override
    {
        *aHandled = aCommandID == kReaderCommandID;
        if (!*aHandled)
            return nullptr;
        OndexContext* context = aStack->GetOndexContext();
        OndexContext::LockCommandList(context); // keeps a found device alive
        UPnPDeviceBase* device = aStack->getDeviceByUDN("udn-busy", 0, true);
        if (device != nullptr && device->toString() == "Busy" && aStack->getDevice(device->getEngineHandle(), 0))
            found.fetch_add(1);
        OndexContext::UnlockCommandList(context);
        reads.fetch_add(1);
        return nullptr;
    }
    std::atomic<int> reads{0};
    std::atomic<int> found{0};
};

struct ReaderLoop {
    UPnPStack* stack;
    std::atomic<bool>* done;
};

void sReadUntilDone(void* aUser, int aAborted)
{
    ReaderLoop* loop = static_cast<ReaderLoop*>(aUser);
    if (aAborted)
        return;
    OndexContext* context = loop->stack->GetOndexContext();
    for (int i = 0; i < 100000 && !loop->done->load(); ++i)
        context->GetNewCommand(kReaderCommandID, nullptr);
}

TEST_F(StackDeviceTest, ReadersOnTheLoopThreadWhileTheHostAddsAndRemovesDevices)
{
    DeviceReaderModule* reader = new DeviceReaderModule(&mStack);
    ASSERT_TRUE(mStack.start());
    std::atomic<bool> done{false};
    ReaderLoop loop{&mStack, &done};
    ILibBaseChain_t* chain = nullptr;
    mStack.getStackInternal(&chain, nullptr, nullptr);
    ILibChain_RunOnChain(chain, sReadUntilDone, &loop);
    ASSERT_TRUE(WaitFor([&] { return reader->reads.load() > 0; }));
    const int rounds = 300;
    for (int i = 0; i < rounds; ++i) {
        TestDevice* device = Add(kUPnPDevice_Renderer, &mHandles[i % 4], "udn-busy", "http://192.0.2.7/", "Busy");
        Add(kUPnPDevice_ContentServer, &mHandles[(i + 1) % 4], "udn-other");
        mStack.deviceRemoved(device);
        mStack.deviceRemoved(mStack.getDeviceByUDN("udn-other", 0, true));
    }
    done.store(true);
    mStack.stop();
    EXPECT_EQ(2 * rounds, mDeleted.load());
    EXPECT_GT(reader->reads.load(), 0);
    EXPECT_LE(reader->found.load(), reader->reads.load());
}

} // namespace
