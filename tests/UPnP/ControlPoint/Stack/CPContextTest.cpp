/*
 * Tests OndexContext and the command list it searches by calling them directly. The fixture holds
 * a list of heap-allocated commands and gives the context a pointer to it plus two static
 * callbacks, so whatever a test adds is what the look-ups see. A look-up or GetNewCommand that
 * succeeds returns with the list's lock held, and the test gives it back with an unlock call or a
 * completion told to unlock; GetLockDepth shows whether the two balance. Two later tests run the
 * context's own loop thread, which needs Start before StartStack and EndStack before End.
 */
#include "UPnP/ControlPoint/Stack/CPContext.h"

#include <algorithm>
#include <atomic>
#include <pthread.h>
#include <thread>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "support/StackTestSupport.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/ILib/ILibChain.h"

namespace {

// A context over its own list, as the stack builds it, with counting
// callbacks; commands are made on a stack that stays stopped.
class CPContextTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so mList exists before mContext stores its address
    // and outlives it on the way down. The pointer to the fixture comes back as aUser in both
    // callbacks.
    CPContextTest() : mContext(&mList, sCompletion, sNewCommand, this) {}
    // The list holds plain pointers, so commands still in it are deleted here. This body runs
    // before the members are destroyed, so mStack is still there for commands that were made on
    // it.
    ~CPContextTest() override
    {
        while (!mList.empty()) {
            UPnPCommand* command = mList.front();
            mList.pop_front();
            delete command;
        }
    }

    // Only notes the pointer; the command stays in mList, so a test can still read its mError
    // after the completion.
    static void sCompletion(void* aUser, void* aCommand)
    {
        CPContextTest* self = static_cast<CPContextTest*>(aUser);
        self->mCompletions.push_back(static_cast<UPnPCommand*>(aCommand));
        // The completion callback runs without the lock the caller held.
        self->mDepthInCallback = self->mContext.GetLockDepth();
    }
    // Returning 0 tells the context that no command was made, and GetNewCommand then answers null.
    // Otherwise the command must already be in the list, because only its ID goes back and the
    // context has to find it from that.
    static unsigned long sNewCommand(void* aUser, long aCommandID, void*)
    {
        CPContextTest* self = static_cast<CPContextTest*>(aUser);
        if (aCommandID != kTestCommandID)
            return 0;
        TestCommand* command = new TestCommand(&self->mStack, (unsigned long)aCommandID, nullptr, TestCommand::kNone);
        self->mList.push_back(command);
        return command->mUniqueID;
    }

    // Left at 0, the ID comes out different for each command, which the list test relies on; a
    // given ID lets several commands share one. The list keeps the pointer for the destructor, so
    // a test that removes a command must delete it itself.
    TestCommand* Add(unsigned long aUniqueID = 0, unsigned long aCommandID = kTestCommandID)
    {
        TestCommand* command = new TestCommand(&mStack, aCommandID, nullptr, TestCommand::kNone, nullptr, aUniqueID);
        mList.push_back(command);
        return command;
    }

    UPnPStack mStack{"Stack.ini"};
    UPnPCommandList mList;
    OndexContext mContext;
    std::vector<UPnPCommand*> mCompletions;
    // Starts at a depth that no balanced lock can have, so an expected 0 also proves that the
    // callback ran.
    int mDepthInCallback = -1;
};

TEST_F(CPContextTest, LookUpMissGivesTheLockBackAndLogs)
{
    LogCapture log;
    // One command is in the list, so the search has to pass over a real entry and not just an
    // empty list.
    Add();
    EXPECT_EQ(nullptr, mContext.GetEntryByUniqueID(999));
    EXPECT_EQ(0, mContext.GetLockDepth());
    EXPECT_TRUE(log.Has("Cannot find available entry for command with unique ID: 999 (an event will be lost)\n"));
    // Checks the level of the matching records. With no match the loop would pass without testing
    // anything, so it relies on the check above it.
    for (const LogCapture::Record& r : log.Records()) {
        if (r.text.find("Cannot find") != std::string::npos) {
            EXPECT_EQ(1, r.level);
        }
    }
}

TEST_F(CPContextTest, LookUpFindsTheNewestCommandOfAUniqueIDWithTheLockHeld)
{
    TestCommand* first = Add(42);
    TestCommand* followUp = Add(42);
    EXPECT_EQ(followUp, mContext.GetEntryByUniqueID(42));
    EXPECT_EQ(1, mContext.GetLockDepth());
    // The static form takes the context as an argument and gives back the one lock the look-up
    // kept.
    OndexContext::UnlockCommandList(&mContext);
    EXPECT_EQ(0, mContext.GetLockDepth());
    (void)first;
}

TEST_F(CPContextTest, LookUpWithACommandIDSkipsCommandsOfAnotherKind)
{
    // The older of two commands with ID 42. Without the command ID the look-up would stop at the
    // newer 0x7003.
    TestCommand* browse = Add(42, 0x7001);
    Add(42, 0x7003);
    EXPECT_EQ(browse, mContext.GetEntryByUniqueID(42, 0x7001));
    // Only the hit kept the lock; the miss that follows gives its own back, so it needs no unlock.
    mContext.Unlock();
    EXPECT_EQ(nullptr, mContext.GetEntryByUniqueID(42, 0x7005));
    EXPECT_EQ(0, mContext.GetLockDepth());
}

// The list's order and its index through growth of the index and removals at
// the front, in the middle and at the back.
TEST_F(CPContextTest, ListKeepsOrderAndTheNewestOfEachIDThroughGrowthAndRemoval)
{
    const int kCount = 300; // grows the index several times
    std::vector<TestCommand*> added;
    for (int i = 0; i < kCount; ++i)
        added.push_back(Add());
    // Follow-ups sharing an ID, of two kinds, interleaved with the rest.
    TestCommand* firstOf7 = Add(added[7]->mUniqueID, 0x7002);
    TestCommand* secondOf7 = Add(added[7]->mUniqueID, 0x7003);
    for (int i = 0; i < kCount; ++i)
        added.push_back(Add());
    // A command ID of 0 matches commands of all kinds, so the latest follow-up wins; a given kind
    // narrows the search to the newest of that kind.
    EXPECT_EQ(secondOf7, mList.FindNewest(added[7]->mUniqueID, 0));
    EXPECT_EQ(firstOf7, mList.FindNewest(added[7]->mUniqueID, 0x7002));
    EXPECT_EQ(added[7], mList.FindNewest(added[7]->mUniqueID, kTestCommandID));

    // The rows run in order and build on each other. Three commands share the ID of added[7]:
    // taking out secondOf7 makes firstOf7 the newest, and taking out added[7], the oldest, must
    // leave that answer alone.
    struct Removal {
        const char* where;
        UPnPCommand* command;
        UPnPCommand* newestOfItsIDAfter;
    } removals[] = {
        {"front", added[0], nullptr},
        {"middle, newest of a shared ID", secondOf7, firstOf7},
        {"middle, oldest of a shared ID", added[7], firstOf7},
        {"back", added.back(), nullptr},
    };
    std::vector<UPnPCommand*> expected;
    for (UPnPCommand* command : mList)
        expected.push_back(command);
    for (const Removal& r : removals) {
        SCOPED_TRACE(r.where);
        // Read before the command is deleted, since the look-up below still needs it.
        uint32_t id = r.command->mUniqueID;
        if (r.command == mList.front()) {
            mList.pop_front();
        } else {
            UPnPCommandList::iterator it = mList.begin();
            while (*it != r.command)
                ++it;
            // The returned iterator must stand on the follower of the removed command, or at the
            // end for the row that removes the back.
            UPnPCommandList::iterator next = mList.erase(it);
            UPnPCommandList::iterator after = mList.begin();
            while (after != mList.end() && *after != r.command)
                ++after;
            EXPECT_TRUE(after == mList.end());
            std::vector<UPnPCommand*>::iterator e = std::find(expected.begin(), expected.end(), r.command);
            EXPECT_TRUE(e + 1 == expected.end() ? next == mList.end() : *next == *(e + 1));
        }
        expected.erase(std::find(expected.begin(), expected.end(), r.command));
        // Removing from the list does not free the command, and the fixture's destructor no longer
        // sees it.
        delete r.command;
        EXPECT_EQ(r.newestOfItsIDAfter, mList.FindNewest(id, 0));
        std::vector<UPnPCommand*> listed;
        for (UPnPCommand* command : mList)
            listed.push_back(command);
        EXPECT_EQ(expected, listed);
    }
    // Of the 600 commands in added, index 0 and 599 are gone, and the ID of index 7 now answers
    // with firstOf7, so those three are left out.
    for (size_t i = 1; i + 1 < added.size(); ++i) {
        if (i != 7) {
            EXPECT_EQ(added[i], mList.FindNewest(added[i]->mUniqueID, 0)) << i;
        }
    }
    EXPECT_EQ(nullptr, mList.FindNewest(0xFFFFFFF0u, 0));
}

TEST_F(CPContextTest, NewCommandReturnsTheMadeCommandLockedOrNothingUnlocked)
{
    UPnPCommand* made = mContext.GetNewCommand(kTestCommandID, nullptr);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(1, mContext.GetLockDepth());
    // The final true makes the completion give back the lock that GetNewCommand kept.
    mContext.SetCommandCompletedNoDevice(made, 0, true);
    EXPECT_EQ(0, mContext.GetLockDepth());
    EXPECT_EQ(nullptr, mContext.GetNewCommand(0x7777, nullptr));
    EXPECT_EQ(0, mContext.GetLockDepth());

    // Shares the list but has no callback to make a command, so the call must answer null and not
    // jump through a null pointer.
    OndexContext noCallback(&mList, nullptr, nullptr, nullptr);
    EXPECT_EQ(nullptr, noCallback.GetNewCommand(kTestCommandID, nullptr));
}

TEST_F(CPContextTest, CompletionSignalsAfterGivingTheLockBack)
{
    TestCommand* command = Add();
    // The look-up is here for its lock, which the completion below is told to release.
    ASSERT_EQ(command, mContext.GetEntryByUniqueID(command->mUniqueID));
    mContext.SetCommandCompletedNoDevice(command, 402, true);
    EXPECT_EQ(1, command->mfCompleted);
    EXPECT_EQ(402, command->mError);
    ASSERT_EQ(1u, mCompletions.size());
    EXPECT_EQ(command, mCompletions[0]);
    EXPECT_EQ(0, mDepthInCallback);

    TestCommand* unlocked = Add();
    // With false the caller holds no lock and none may be released; the depth stays at 0 and the
    // callback still runs.
    mContext.SetCommandCompletedNoDevice(unlocked, 0, false);
    EXPECT_EQ(2u, mCompletions.size());
    EXPECT_EQ(0, mContext.GetLockDepth());
}

TEST_F(CPContextTest, DeviceCompletionBecomesMinus7WhenTheDeviceIsRemovedOrMissing)
{
    FakeEngineDevice device(&mContext);
    // The given error 402 survives only while the device is alive. A device being removed, or none
    // at all, turns it into -7, except for the command ID of the last row, which ends with 0.
    struct Case {
        const char* name;
        bool withDevice;
        bool removing;
        unsigned long commandID;
        int expected;
    } cases[] = {
        {"device alive", true, false, kTestCommandID, 402},
        {"device being removed", true, true, kTestCommandID, -7},
        {"no device", false, false, kTestCommandID, -7},
        {"being removed, no-error flag", true, true, 0x90004007, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.SetRemoving(c.removing);
        TestCommand* command = Add(0, c.commandID);
        // Without a device the command's stack's context answers.
        OndexContext* context = c.withDevice ? &mContext : mStack.GetOndexContext();
        // Both branches leave one lock for the completion to release: the look-up through the
        // device takes it on mContext, while the other branch locks the stack's own context by
        // hand and yields the command through the comma.
        ASSERT_EQ(command, c.withDevice ? OndexContext::GetEntryByUniqueID(device.Get(), command->mUniqueID)
                                        : (context->Lock(), command));
        OndexContext::SetCommandCompleted(c.withDevice ? device.Get() : nullptr, command, 402, true);
        EXPECT_EQ(c.expected, command->mError);
        EXPECT_EQ(0, context->GetLockDepth());
    }
}

TEST_F(CPContextTest, EndStackOnANeverStartedContextAnswers0Silently)
{
    LogCapture log;
    EXPECT_EQ(0, mContext.EndStack());
    EXPECT_EQ(0u, log.Count("control point"));
    EXPECT_EQ(0u, log.Count("Control point"));
}

TEST_F(CPContextTest, StartRunsTheLoopThreadAndEndStackReportsSignalledCompletions)
{
    LogCapture log;
    // The second round proves that a context can start again after End.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(mContext.Start());
        ASSERT_NE(nullptr, mContext.GetBaseChain());
        ASSERT_TRUE(mContext.StartStack());
        EXPECT_EQ(1, mContext.GetState());
        // Only the first round signals a completion, so EndStack answers 1 and then 0; a count
        // carried over from the first round would show here.
        if (round == 0) {
            TestCommand* command = Add();
            mContext.SetCommandCompletedNoDevice(command, 0, false);
        }
        EXPECT_EQ(round == 0 ? 1 : 0, mContext.EndStack());
        EXPECT_EQ(0, mContext.GetState());
        mContext.End();
        EXPECT_EQ(nullptr, mContext.GetBaseChain());
    }
    EXPECT_TRUE(log.Has("Control point started\n"));
    EXPECT_TRUE(log.Has("More command to handle\n"));
    EXPECT_TRUE(log.Has("Control point stopped and ready to restart, command to handle = 1\n"));
    EXPECT_TRUE(log.Has("Control point stopped and ready to restart, command to handle = 0\n"));
}

// Shared by the loop thread and the test. The name is written before done is stored and read only
// after done is seen true, so the atomic also orders the plain array.
struct ThreadNameProbe {
    char name[32] = {};
    std::atomic<bool> done{false};
};

TEST_F(CPContextTest, LoopThreadIsNamedOndexStack)
{
    ASSERT_TRUE(mContext.Start());
    ASSERT_TRUE(mContext.StartStack());
    ThreadNameProbe probe;
    // The callback runs on the chain's thread, so pthread_self there is the loop thread and not
    // the test's.
    ILibChain_RunOnChain(
        mContext.GetBaseChain(),
        [](void* aUser, int) {
            ThreadNameProbe* p = static_cast<ThreadNameProbe*>(aUser);
            pthread_getname_np(pthread_self(), p->name, sizeof p->name);
            p->done.store(true);
        },
        &probe);
    // The probe lives on this stack frame, so the test must wait for the callback before it ends
    // the loop or returns.
    while (!probe.done.load())
        std::this_thread::yield();
    mContext.EndStack();
    mContext.End();
    EXPECT_STREQ("OndexStack", probe.name);
}

using CPContextDeathTest = CPContextTest;

// EXPECT_DEATH runs the call in a child process and matches its error output. GoogleTest runs
// suites whose names end in DeathTest first, before other tests have started threads.
TEST_F(CPContextDeathTest, UnbalancedUnlockStops)
{
    EXPECT_DEATH(mContext.Unlock(), "mInMutex > 0");
}

} // namespace
