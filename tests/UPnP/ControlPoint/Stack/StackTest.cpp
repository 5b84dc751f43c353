#include "UPnP/ControlPoint/Stack/Stack.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "support/StackTestSupport.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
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

} // namespace
