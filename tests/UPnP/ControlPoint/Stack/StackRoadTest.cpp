/*
 * Follows commands along their whole path: performed by a module, completed on the loop or
 * refused, announced by a wake-up, then handled by handleEvent or by a stop. Handling runs the
 * command's hooks and completed actions, reports to the host if the notify flag is still set, and
 * deletes the command, so tests copy IDs beforehand. Further tests cover forced commands,
 * follow-ups, both ways of stopping, restarts, and modules with their dependencies. The fixture
 * supplies the stack, a module, an engine device, a host recorder and a journal.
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
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"
#include "support/StackRoadFixture.h"

namespace {

// The argument of Perform becomes the error of the completion. It travels unchanged to the host,
// be it 0, positive or negative.
TEST_F(StackRoadTest, CompletionsFromTheLoopReachTheHostInListOrder)
{
    ASSERT_TRUE(mStack.start());
    EXPECT_TRUE(mStack.isRunning());
    TestCommand* a = Perform(0);
    TestCommand* b = Perform(402);
    TestCommand* c = Perform(-1);
    // Taken now, because handleEvent deletes the three commands.
    std::vector<unsigned long> ids = {a->mUniqueID, b->mUniqueID, c->mUniqueID};
    ASSERT_TRUE(WaitForWakeUps(3));
    mStack.handleEvent();
    EXPECT_EQ(ids, mHost.uniqueIDs);
    EXPECT_EQ((std::vector<int>{0, 402, -1}), mHost.errors);
    // A second call finds nothing to deliver, so no completion is reported twice.
    mStack.handleEvent();
    EXPECT_EQ(3u, mHost.Count());
}

TEST_F(StackRoadTest, OneNotifiedCommandMeetsItsHooksInOrder)
{
    ASSERT_TRUE(mStack.start());
    // Drops the entries written when the module started, so the comparison covers this command
    // alone.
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

// The host is skipped when the command withdraws its own notice in completed(), but the handled
// hook and the deletion still take place.
TEST_F(StackRoadTest, NotifyFlagClearedInCompletedDeletesTheCommandWithoutTheHost)
{
    ASSERT_TRUE(mStack.start());
    mModule->mError.store(0);
    std::atomic<bool> deleted{false};
    // kNone leaves performing to the test, so the members can be set before the command is on its
    // way.
    TestCommand* command = new TestCommand(&mStack, kTestCommandID, &mJournal, TestCommand::kNone);
    command->mClearNotifyOnCompleted = true;
    command->mDeleted = &deleted;
    std::string id = std::to_string(command->mUniqueID);
    command->performCommand();
    ASSERT_TRUE(WaitForWakeUps(1));
    mStack.handleEvent();
    // The flag lives outside the command, which no longer exists here.
    EXPECT_TRUE(deleted.load());
    EXPECT_EQ(0u, mHost.Count());
    EXPECT_EQ("handled " + id, mJournal.back());
}

class ConsumingHandler : public UPnPCommandCompletedActionHandler {
public:
    // A result other than zero consumes the completion and keeps it from the host; zero lets it
    // pass on.
    int HandleCompletedUPnPCommand(UPnPCommand* aCommand, UPnPCommandCompletedAction*) override
    {
        seen.push_back(aCommand->mUniqueID);
        return consume ? 1 : 0;
    }
    std::vector<unsigned long> seen;
    bool consume = true;
};

// The action is asked before the host. Even a consumed command is deleted by the stack.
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
    // Follow-ups pass on the unique ID they were given, so to the host the whole series looks like
    // a single request.
    ContinuingCommand(UPnPStack* aStack, std::vector<std::string>* aJournal, unsigned long aUniqueID, int aRounds)
        : TestCommand(aStack, kTestCommandID, aJournal, TestCommand::kNone, nullptr, aUniqueID),
          mRounds(aRounds)
    {
    }
    void completed() override
    {
        TestCommand::completed();
        if (mRounds > 0) {
            ContinuingCommand* next = new ContinuingCommand(mStack, mJournal, mUniqueID, mRounds - 1);
            // The actions move to the follow-up before it is performed, so they are in place
            // whenever it completes, and this command has none left to run.
            next->TakeOverCompletedActions(this);
            next->performCommand();
            // Clears the notice for this intermediate command; the last one, with mRounds at 0,
            // skips this block and reports to the host.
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
    // Two rounds give three commands, with mRounds at 2, 1 and 0, which is the number of performed
    // commands expected below.
    ContinuingCommand* first = new ContinuingCommand(&mStack, &mJournal, 0, 2);
    first->AddCommandCompletedAction(new UPnPCommandCompletedAction(&handler, 1));
    unsigned long id = first->mUniqueID;
    first->performCommand();
    // Each follow-up is created inside handleEvent and completes later on the loop, so handleEvent
    // has to be called repeatedly until the last one reports.
    ASSERT_TRUE(WaitFor([&] {
        mStack.handleEvent();
        return mHost.Count() == 1;
    }));
    EXPECT_EQ((std::vector<unsigned long>{id}), mHost.uniqueIDs);
    EXPECT_EQ((std::vector<unsigned long>{id}), handler.seen); // run once, for the last command
    EXPECT_EQ(3, mModule->mPerformed.load());
}

// A stopped stack still answers: an ordinary command completes at once with -3 and without the
// module, while a forced one is performed.
TEST_F(StackRoadTest, StoppedStackRefusesWithMinus3WithAWakeUpAndForcedCommandsGoThrough)
{
    TestCommand* refused = Perform(0);
    EXPECT_EQ(1, refused->mfCompleted);
    EXPECT_EQ(-3, refused->mError);
    // A host blocked in waitCommand wakes for the refusal.
    EXPECT_EQ(1, mHost.wakeUps.load());
    EXPECT_EQ(0, mModule->mPerformed.load());

    TestCommand* forced = new TestCommand(&mStack, kTestPendingCommandID, nullptr, TestCommand::kNone);
    forced->mfForce = 1;
    forced->performCommand();
    EXPECT_EQ(1, mModule->mPerformed.load());
    EXPECT_EQ(0, forced->mfCompleted);
    // The pending command does not complete on its own and the loop is not running, so the test
    // completes it with error 0.
    mStack.GetOndexContext()->SetCommandCompletedNoDevice(forced, 0, false);

    mStack.handleEvent();
    EXPECT_EQ((std::vector<int>{-3, 0}), mHost.errors);
}

// The flag is set on the command itself, not on a device, so this covers the state a command took
// over when it was built.
TEST_F(StackRoadTest, CommandBuiltWhileItsDeviceIsBeingRemovedIsRefusedWithMinus7UnlessForced)
{
    ASSERT_TRUE(mStack.start());
    struct Case {
        bool force;
        int performed;
    } cases[] = {{false, 0}, {true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.force);
        // The module's counter runs on across both cases, so each case compares the difference.
        int before = mModule->mPerformed.load();
        TestCommand* command = new TestCommand(&mStack, kTestPendingCommandID, nullptr, TestCommand::kNone);
        command->mfRemoveInProgress = 1;
        command->mfForce = c.force ? 1 : 0;
        command->performCommand();
        EXPECT_EQ(c.performed, mModule->mPerformed.load() - before);
        if (!c.force) {
            EXPECT_EQ(-7, command->mError);
            // The refusal wakes the host just like a normal completion, so a waiting host does not
            // miss it.
            EXPECT_EQ(1, mHost.wakeUps.load());
        }
    }
}

// A release must get through in the worst case, with the stack stopped and the device being
// removed, or the reference would stay held.
TEST_F(StackRoadTest, ForcedReleaseGoesThroughOnAStoppedStackForADeviceBeingRemoved)
{
    mDevice->SetRemoving(true);
    // The bit 0x40000000 on the ID turns the command into a release: the device's reference is
    // dropped and the module is not asked to perform anything.
    TestCommand* release =
        new TestCommand(&mStack, 0x40000000 | kTestCommandID, nullptr, TestCommand::kNone, mDevice->Get());
    release->mfRemoveInProgress = 1;
    release->mfForce = 1;
    release->performCommand();
    EXPECT_EQ(1, mDevice->ReferenceCount()); // the engine's reference is dropped
    EXPECT_EQ(0, mModule->mPerformed.load());
    mStack.handleEvent();
    EXPECT_EQ((std::vector<int>{0}), mHost.errors);
}

// executeCommand performs without listing. Both commands are local variables, so the stack must
// not come to own and delete them.
TEST_F(StackRoadTest, ExecutedCommandStaysOutOfTheList)
{
    TestCommand stopped(&mStack, kTestPendingCommandID, nullptr, TestCommand::kNone);
    stopped.executeCommand();
    EXPECT_EQ(-3, stopped.mError);
    ASSERT_TRUE(mStack.start());
    TestCommand running(&mStack, kTestPendingCommandID, nullptr, TestCommand::kNone);
    running.executeCommand();
    EXPECT_EQ(1, mModule->mPerformed.load());
    // Null means not listed; in that case no lock is held and there is nothing to unlock.
    EXPECT_EQ(nullptr, mStack.GetOndexContext()->GetEntryByUniqueID(running.mUniqueID));
}

// The first two commands have completed and keep their own errors. The stop cancels the other two,
// which come after them in the host's order.
TEST_F(StackRoadTest, StopHandlesCompletedCommandsThenCancelsPendingOnesWithMinus7)
{
    ASSERT_TRUE(mStack.start());
    TestCommand* a = Perform(0);
    TestCommand* b = Perform(5);
    TestCommand* pending = Perform(0, kTestPendingCommandID);
    // The bit 0x10000000 changes how the cancellation ends: this command completes with 0 where
    // the plain pending one gets -7.
    TestCommand* flagged = Perform(0, 0x10000000 | kTestPendingCommandID);
    std::vector<unsigned long> ids = {a->mUniqueID, b->mUniqueID, pending->mUniqueID, flagged->mUniqueID};
    std::string pendingID = std::to_string(pending->mUniqueID);
    // Without the wait the stop could overtake the loop and cancel the first two commands instead
    // of delivering 0 and 5.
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

// Handling a cancelled command can produce new commands, so the final handling has to go on until
// the list is empty.
TEST_F(StackRoadTest, FollowUpsMadeDuringTheFinalHandlingStillReachTheHost)
{
    ASSERT_TRUE(mStack.start());
    Perform(0, kTestPendingCommandID);
    // Pends a follow-up of itself each time it is handled.
    struct Respawner : public TestCommand {
        Respawner(UPnPStack* aStack, int aLeft)
            : TestCommand(aStack, kTestPendingCommandID, nullptr, TestCommand::kNone),
              left(aLeft)
        {
        }
        void handled() override
        {
            // pushCommand lists the follow-up without performing it. With left at 2 the chain is
            // 2, 1, 0, three commands in all.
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

// The caller drives the stop: one command per call, first the completed ones, then the cancelled
// ones, and null when nothing is left.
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
        // The stack counts as stopped from the first call on, though commands remain to be
        // handled.
        EXPECT_FALSE(mStack.isRunning());
        EXPECT_EQ(ids[i], command->mUniqueID);
        EXPECT_EQ(errors[i], command->mError);
        // Required after each returned command; it finishes and releases the command, and the next
        // request depends on it.
        mStack.handledCommand(command);
    }
    EXPECT_EQ(nullptr, mStack.getCommandToHandleOnStop());
    // Asking again after the end is allowed and keeps giving null.
    EXPECT_EQ(nullptr, mStack.getCommandToHandleOnStop());
    EXPECT_EQ(0u, mHost.Count()); // the host handled them itself
}

// Handled without notice, each pends a follow-up until the last, which is
// notified.
struct QuietRespawner : public TestCommand {
    QuietRespawner(UPnPStack* aStack, int aLeft)
        : TestCommand(aStack, kTestPendingCommandID, nullptr, TestCommand::kNone),
          left(aLeft)
    {
        // The commands with follow-ups still to make stay unannounced; the one with aLeft at 0 is
        // reported.
        mfNotify = aLeft > 0 ? 0 : 1;
    }
    void handled() override
    {
        // The follow-up is listed before this command's handling ends, so the stop still finds
        // something to do.
        if (left > 0)
            (new QuietRespawner(mStack, left - 1))->pushCommand();
        TestCommand::handled();
    }
    int left;
};

// Commands without notice are not returned to the caller. The stop handles those with left at 3, 2
// and 1 itself and must keep looking until it meets the notified one.
TEST_F(StackRoadTest, StepWiseStopStillReturnsAFollowUpOfQuietFollowUps)
{
    ASSERT_TRUE(mStack.start());
    (new QuietRespawner(&mStack, 3))->pushCommand();
    UPnPCommand* command = mStack.getCommandToHandleOnStop();
    ASSERT_NE(nullptr, command);
    EXPECT_EQ(-7, command->mError);
    // The cast holds because the respawners are the only commands in this test.
    EXPECT_EQ(0, static_cast<QuietRespawner*>(command)->left);
    mStack.handledCommand(command);
    EXPECT_EQ(nullptr, mStack.getCommandToHandleOnStop());
}

using StackRoadDeathTest = StackRoadTest;

// The suite name ends in DeathTest so that GoogleTest runs it ahead of the other suites, before
// they have started threads.
TEST_F(StackRoadDeathTest, StepWiseStopWithoutHandledCommandStops)
{
    ASSERT_TRUE(mStack.start());
    Perform(0, kTestPendingCommandID);
    // The second request comes while the first command is still being handled, which trips an
    // assertion. This happens in a child process, so the fixture's own stack is unharmed and stops
    // normally.
    EXPECT_DEATH(
        {
            mStack.getCommandToHandleOnStop();
            mStack.getCommandToHandleOnStop();
        },
        "!mfHandlingEvents");
}

// Everything tied to the loop is made anew by start and gone after stop, while the stack, its
// modules and its host remain. A second start while running returns true and does not start the
// modules again.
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
        // The wake-up counter is not reset between rounds, so the second round waits for two.
        ASSERT_TRUE(WaitForWakeUps(round));
        mStack.stop();
        EXPECT_EQ((size_t)round, mHost.Count());
        // Pointers from before the stop must not be kept: the chain and the web client now read as
        // null.
        mStack.getStackInternal(&chain, &lifetime, &client);
        EXPECT_EQ(nullptr, chain);
        EXPECT_EQ(nullptr, client);
    }
}

// Adds another module when asked for its dependencies.
class DependentModule : public TestModule {
public:
    DependentModule(UPnPStack* aStack, const char* aName, const char* aDependency, std::vector<std::string>* aJournal)
        : TestModule(aStack, aName, 0x8000, 0x81FF),
          mDependency(aDependency)
    {
        // Set in the body because the base constructor call leaves the journal out.
        mJournal = aJournal;
    }
    void AddDependenciesModules(UPnPStack* aStack) override
    {
        // The HasModule check keeps a module from being added twice. The first letter ends the
        // chain: the module named B asks for C, and C asks for nothing.
        if (mDependency != nullptr && !aStack->HasModule(mDependency))
            new DependentModule(aStack, mDependency, mDependency[0] == 'B' ? "C" : nullptr, mJournal);
    }
    const char* mDependency;
};

// Start has to ask modules that were added during the start for their dependencies too: A brings
// in B, and B brings in C.
TEST_F(StackRoadTest, DependenciesAreAddedDuringStartAndStartedAfterTheOthers)
{
    new DependentModule(&mStack, "A", "B", &mJournal);
    // Gets no journal, so its start does not show up in the expected list.
    new TestModule(&mStack, "Z");
    mJournal.clear();
    ASSERT_TRUE(mStack.start());
    EXPECT_EQ((std::vector<std::string>{"start TestModule", "start A", "start B", "start C"}), mJournal);
    EXPECT_NE(nullptr, mStack.GetModule("C"));
}

// An unclaimed event ID yields null and an error record that names the ID.
TEST_F(StackRoadTest, EventCommandThatNoModuleMakesIsDroppedWithAnErrorRecord)
{
    ASSERT_TRUE(mStack.start());
    LogCapture log;
    EXPECT_EQ(nullptr, OndexContext::GetNewCommand(mDevice->Get(), 0x90007777));
    // Depth 0 shows that the list lock was released on this failing path as well.
    EXPECT_EQ(0, mStack.GetOndexContext()->GetLockDepth());
    bool logged = false;
    for (const LogCapture::Record& r : log.Records())
        logged = logged || (r.level == 1 && r.text.find("0x90007777") != std::string::npos);
    EXPECT_TRUE(logged);
}

// The fixture has a wake-up callback, so waitCommand does not block, although no command is on its
// way.
TEST_F(StackRoadTest, WaitCommandWithAWakeUpCallbackAnswersFalseAtOnce)
{
    ASSERT_TRUE(mStack.start());
    EXPECT_FALSE(mStack.waitCommand());
}

// When the chain aborts the callback, the stack is left alone.
void sStopOnLoop(void* aStack, int aAborted)
{
    if (!aAborted)
        static_cast<UPnPStack*>(aStack)->stop();
}

// A stop has to end the loop, so it cannot be carried out from one of the loop's own callbacks. It
// is refused, and the stack goes on running.
TEST_F(StackRoadTest, StopOnTheEventLoopThreadIsRefusedWithALevelOneRecord)
{
    ASSERT_TRUE(mStack.start());
    LogCapture log;
    ILibBaseChain_t* chain = nullptr;
    mStack.getStackInternal(&chain, nullptr, nullptr);
    ILibChain_RunOnChain(chain, sStopOnLoop, &mStack);
    // The request runs on the loop thread, so its log line is the sign that it has been refused.
    ASSERT_TRUE(WaitFor([&] { return log.Count("stop cannot be called on the event-loop thread") > 0; }));
    for (const LogCapture::Record& r : log.Records()) {
        if (r.text == "stop cannot be called on the event-loop thread\n") {
            EXPECT_EQ(r.level, kzoLog_Error);
        }
    }
    EXPECT_TRUE(mStack.isRunning());
    // The road still works.
    Perform(0);
    ASSERT_TRUE(WaitForWakeUps(1));
}

// The module list is fixed once the stack runs. The late module is not registered or started, but
// the stack still takes ownership of it.
TEST_F(StackRoadTest, AModuleAddedAfterStartIsRefusedWithALevelOneRecord)
{
    ASSERT_TRUE(mStack.start());
    LogCapture log;
    TestModule* late = new TestModule(&mStack, "LateModule", 0xB000, 0xB0FF); // deleted with the stack
    // The object can still be read here, because its deletion is put off until the stack goes.
    EXPECT_FALSE(late->mAddedToStack);
    EXPECT_EQ(nullptr, mStack.GetModule("LateModule"));
    bool reported = false;
    for (const LogCapture::Record& r : log.Records())
        reported = reported || (r.level == kzoLog_Error &&
                                r.text == "Module LateModule added while the stack runs (deleting it)\n");
    EXPECT_TRUE(reported);
    EXPECT_EQ(0, late->mStarted.load());
}

// Makes event commands; while it does, another thread asks for the
// device-list lock.
class LockProbingModule : public TestModule {
public:
    explicit LockProbingModule(UPnPStack* aStack) : TestModule(aStack, "LockProbe", 0xC000, 0xC0FF) {}
    UPnPCommand* NewCommand(UPnPStack* aStack, unsigned long aCommandID, void*, bool* aHandled) override
    {
        *aHandled = aCommandID == 0xC001;
        if (!*aHandled)
            return nullptr;
        OndexContext* context = aStack->GetOndexContext();
        // A second thread is needed, as the calling one already holds the lock. It must not be
        // joined inside NewCommand: it waits for the lock that the caller releases only after the
        // return.
        mProbe = std::thread([this, context] {
            OndexContext::LockCommandList(context);
            mOtherGotTheLock.store(true);
            OndexContext::UnlockCommandList(context);
        });
        // Gives the other thread ample time to take the lock if it were free.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        mLockedMeanwhile = mOtherGotTheLock.load();
        return nullptr;
    }
    std::thread mProbe;
    std::atomic<bool> mOtherGotTheLock{false};
    // Starts as true, so the later check for false also proves that NewCommand ran.
    bool mLockedMeanwhile = true;
};

TEST_F(StackRoadTest, ModulesMakeEventCommandsUnderTheDeviceListLock)
{
    LockProbingModule* probe = new LockProbingModule(&mStack);
    ASSERT_TRUE(mStack.start());
    EXPECT_EQ(nullptr, mStack.GetOndexContext()->GetNewCommand(0xC001, nullptr));
    // By now GetNewCommand has returned and released the lock, so the thread can finish. That it
    // did get the lock shows that it was held up before, and not merely broken.
    probe->mProbe.join();
    EXPECT_FALSE(probe->mLockedMeanwhile);
    EXPECT_TRUE(probe->mOtherGotTheLock.load());
}

} // namespace
