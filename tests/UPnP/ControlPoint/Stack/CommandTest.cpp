#include "UPnP/ControlPoint/Stack/Command.h"

#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "support/StackTestSupport.h"
#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "UPnP/ControlPoint/Stack/Stack.h"

namespace {

class CommandTest : public ::testing::Test {
protected:
    UPnPStack mStack{"Stack.ini"};
};

struct CompletionCase {
    const char* name;
    unsigned long commandID;
    bool allowMultiple;
    int first;
    int second;
    int expected;
};

TEST_F(CommandTest, CompletionErrorRules)
{
    const CompletionCase cases[] = {
        {"first error stays", 0x7001, false, 402, 501, 402},
        {"multiple completion replaces", 0x7001, true, 402, 501, 501},
        {"no-error flag records 0", 0x30001000, false, -7, -7, 0},
        {"release records 0", 0x5000200E, false, -3, -3, 0},
    };
    for (const CompletionCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestCommand command(&mStack, c.commandID, nullptr, TestCommand::kNone);
        command.mfAllowMultipleCompletion = c.allowMultiple ? 1 : 0;
        command.SetCompletionError(c.first);
        EXPECT_EQ(1, command.mfCompleted);
        command.SetCompletionError(c.second);
        EXPECT_EQ(c.expected, command.mError);
    }
}

TEST_F(CommandTest, CompletionLogsOnlyNonZeroErrors)
{
    LogCapture log;
    TestCommand flagged(&mStack, 0x90002014, nullptr, TestCommand::kNone);
    flagged.SetCompletionError(-7);
    EXPECT_EQ(0u, log.Count("Returning error"));
    TestCommand plain(&mStack, 0x7001, nullptr, TestCommand::kNone);
    plain.SetCompletionError(-7);
    EXPECT_TRUE(log.Has("Returning error -7 for command 'Unknown'\n"));
}

TEST_F(CommandTest, ConstructionDefaults)
{
    TestCommand command(&mStack, 0x7001, nullptr, TestCommand::kNone);
    EXPECT_NE(0u, command.mUniqueID);
    EXPECT_EQ(0x7001u, command.mCommandID);
    EXPECT_EQ(0, command.mError);
    EXPECT_EQ(1, command.mfNotify);
    EXPECT_EQ(0, command.mfAllowMultipleCompletion);
    EXPECT_EQ(0, command.mfCompleted);
    EXPECT_EQ(0u, command.mfRemoveInProgress);
    EXPECT_EQ(0, command.mfForce);
    EXPECT_EQ(nullptr, command.mCompletedActions);
    EXPECT_EQ(&mStack, command.getStack());
}

TEST_F(CommandTest, GivenUniqueIDIsKeptAndZeroTakesAFreshOne)
{
    TestCommand kept(&mStack, 0x7001, nullptr, TestCommand::kNone, nullptr, 42);
    EXPECT_EQ(42u, kept.mUniqueID);
    TestCommand fresh(&mStack, 0x7001, nullptr, TestCommand::kNone, nullptr, 0);
    TestCommand next(&mStack, 0x7001, nullptr, TestCommand::kNone, nullptr, 0);
    EXPECT_NE(0u, fresh.mUniqueID);
    EXPECT_EQ(fresh.mUniqueID + 1, next.mUniqueID);
}

// Records the order of calls and answers a fixed value.
class RecordingHandler : public UPnPCommandCompletedActionHandler {
public:
    int HandleCompletedUPnPCommand(UPnPCommand* aCommand, UPnPCommandCompletedAction* aAction) override
    {
        EXPECT_NE(nullptr, aCommand);
        calls.push_back(aAction->GetID());
        return aAction->GetID() == consumingID ? 1 : 0;
    }
    std::vector<unsigned long> calls;
    unsigned long consumingID = 0;
};

class CountedAction : public UPnPCommandCompletedAction {
public:
    CountedAction(UPnPCommandCompletedActionHandler* aHandler, unsigned long aID, int* aDeleted)
        : UPnPCommandCompletedAction(aHandler, aID), mDeleted(aDeleted)
    {
    }
    ~CountedAction() override { ++*mDeleted; }
    int* mDeleted;
};

TEST_F(CommandTest, ChainRunsEveryActionInOrderAndReportsConsumption)
{
    RecordingHandler handler;
    handler.consumingID = 2;
    int deleted = 0;
    {
        TestCommand command(&mStack, 0x7001, nullptr, TestCommand::kNone);
        EXPECT_FALSE(command.ExecuteCommandCompletedActionHandlers());
        for (unsigned long id = 1; id <= 3; ++id)
            command.AddCommandCompletedAction(new CountedAction(&handler, id, &deleted));
        EXPECT_TRUE(command.ExecuteCommandCompletedActionHandlers());
        EXPECT_EQ((std::vector<unsigned long>{1, 2, 3}), handler.calls);
        handler.calls.clear();
        handler.consumingID = 0;
        EXPECT_FALSE(command.ExecuteCommandCompletedActionHandlers());
        EXPECT_EQ(0, deleted);
    }
    EXPECT_EQ(3, deleted);
}

TEST_F(CommandTest, FollowUpTakesOverTheChainAppendedToItsOwn)
{
    RecordingHandler handler;
    int deleted = 0;
    TestCommand first(&mStack, 0x7001, nullptr, TestCommand::kNone);
    first.AddCommandCompletedAction(new CountedAction(&handler, 1, &deleted));
    first.AddCommandCompletedAction(new CountedAction(&handler, 2, &deleted));
    {
        TestCommand followUp(&mStack, 0x7001, nullptr, TestCommand::kNone, nullptr, first.mUniqueID);
        followUp.AddCommandCompletedAction(new CountedAction(&handler, 3, &deleted));
        followUp.TakeOverCompletedActions(&first);
        EXPECT_EQ(nullptr, first.mCompletedActions);
        EXPECT_EQ(first.mUniqueID, followUp.mUniqueID);
        followUp.ExecuteCommandCompletedActionHandlers();
        EXPECT_EQ((std::vector<unsigned long>{3, 1, 2}), handler.calls);
    }
    EXPECT_EQ(3, deleted);
    EXPECT_FALSE(first.ExecuteCommandCompletedActionHandlers());
}

class CountedUserData : public zoUserData {
public:
    explicit CountedUserData(int* aDeleted) : mDeleted(aDeleted) {}
    ~CountedUserData() override { ++*mDeleted; }
    int* mDeleted;
};

TEST_F(CommandTest, UserDataStaysWithItsCommandAndGoesWithIt)
{
    int deleted = 0;
    TestCommand* first = new TestCommand(&mStack, 0x7001, nullptr, TestCommand::kNone);
    first->SetUserDataEx(zoRef<zoUserData>(new CountedUserData(&deleted)));
    TestCommand followUp(&mStack, 0x7001, nullptr, TestCommand::kNone, nullptr, first->mUniqueID);
    followUp.TakeOverCompletedActions(first);
    EXPECT_TRUE(followUp.mUserData.IsNull());
    first->SetUserDataEx(zoRef<zoUserData>(new CountedUserData(&deleted)));
    EXPECT_EQ(1, deleted); // the replaced one
    delete first;
    EXPECT_EQ(2, deleted);
}

using CommandDeathTest = CommandTest;

TEST_F(CommandDeathTest, AddingAChainedActionStops)
{
    RecordingHandler handler;
    TestCommand command(&mStack, 0x7001, nullptr, TestCommand::kNone);
    UPnPCommandCompletedAction* a = new UPnPCommandCompletedAction(&handler, 1);
    UPnPCommandCompletedAction* b = new UPnPCommandCompletedAction(&handler, 2);
    a->mNextAction = b;
    command.AddCommandCompletedAction(b);
    EXPECT_DEATH(command.AddCommandCompletedAction(a), "aCommandCompletedAction->mNextAction == NULL");
    a->mNextAction = nullptr;
    delete a;
}

TEST_F(CommandTest, UniqueIDsSkipZeroWhenTheCounterWraps)
{
    mStack.setNextUniqueID(0xFFFFFFFEul);
    EXPECT_EQ(0xFFFFFFFEul, mStack.GetNextUniqueID());
    EXPECT_EQ(0xFFFFFFFFul, mStack.GetNextUniqueID());
    EXPECT_EQ(1ul, mStack.GetNextUniqueID());
    EXPECT_EQ(2ul, mStack.GetNextUniqueID());
}

TEST_F(CommandTest, UniqueIDsAreDistinctAcrossThreads)
{
    const int kPerThread = 20000;
    std::vector<unsigned long> a, b;
    mStack.setNextUniqueID(0xFFFFFFFFul - kPerThread);
    std::thread other([&] {
        for (int i = 0; i < kPerThread; ++i)
            b.push_back(mStack.GetNextUniqueID());
    });
    for (int i = 0; i < kPerThread; ++i)
        a.push_back(mStack.GetNextUniqueID());
    other.join();
    std::vector<unsigned long> all(a);
    all.insert(all.end(), b.begin(), b.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all.end(), std::adjacent_find(all.begin(), all.end()));
    EXPECT_NE(0ul, all.front());
}

} // namespace
