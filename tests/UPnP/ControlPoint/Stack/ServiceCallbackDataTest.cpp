#include "UPnP/ControlPoint/Stack/ServiceCallbackData.h"

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "support/StackTestSupport.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/Stack.h"

namespace {

// Commands pushed on a stopped stack stay in its list until handled.
class ServiceCallbackDataTest : public ::testing::Test {
protected:
    ServiceCallbackDataTest() : mDevice(mStack.GetOndexContext()) {}
    OndexContext* Context() { return mStack.GetOndexContext(); }

    HostRecorder mHost;
    UPnPStack mStack{nullptr, HostRecorder::Completion, &mHost, "Stack.ini"};
    FakeEngineDevice mDevice;
};

TEST_F(ServiceCallbackDataTest, CompletesAPendingCommandOnceAndRestoresTheLockDepth)
{
    LogCapture log;
    TestCommand* command = new TestCommand(&mStack, kTestCommandID, nullptr, TestCommand::kPush);
    UPnPServiceCallbackData data(mDevice.Get(), command);
    EXPECT_EQ(command->mUniqueID, data.GetUniqueID());
    EXPECT_TRUE(data.SetCompleted(0));
    EXPECT_EQ(0, Context()->GetLockDepth());
    EXPECT_EQ(1u, log.Count("Got response for 'Unknown' (uniqueID = " + std::to_string(command->mUniqueID) +
                            ") (error = 0)\n"));
    mStack.handleEvent();
    ASSERT_EQ(1u, mHost.Count());
    EXPECT_EQ(0, mHost.errors[0]);
}

TEST_F(ServiceCallbackDataTest, CommandGoneBeforeTheAnswerIsNeverTouched)
{
    TestCommand* command = new TestCommand(&mStack, kTestCommandID, nullptr, TestCommand::kPush);
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(mDevice.Get(), command);
    Context()->SetCommandCompletedNoDevice(command, -1, false);
    mStack.handleEvent(); // the host takes and deletes the command
    ASSERT_EQ(1u, mHost.Count());
    EXPECT_FALSE(data->SetCompleted(0));
    EXPECT_EQ(0, Context()->GetLockDepth());
    delete data; // no assertion
}

TEST_F(ServiceCallbackDataTest, LookUpThenCompleteWritesOutValuesUnderOneLock)
{
    struct Case {
        bool removing;
        int expected;
    } cases[] = {{false, 402}, {true, -7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removing);
        mDevice.SetRemoving(false);
        TestCommand* command = new TestCommand(&mStack, kTestCommandID, nullptr, TestCommand::kPush);
        UPnPServiceCallbackData data(mDevice.Get(), command);
        UPnPCommand* found = data.GetCommand();
        ASSERT_EQ(command, found);
        EXPECT_EQ(1, Context()->GetLockDepth());
        mDevice.SetRemoving(c.removing);
        EXPECT_TRUE(data.SetCompleted(402));
        EXPECT_EQ(0, Context()->GetLockDepth());
        EXPECT_EQ(c.expected, command->mError);
        mStack.handleEvent();
    }
    EXPECT_EQ(2u, mHost.Count());
}

TEST_F(ServiceCallbackDataTest, AFollowUpOfAnotherKindDoesNotReceiveTheFirstCommandsAnswer)
{
    TestCommand* first = new TestCommand(&mStack, kTestCommandID, nullptr, TestCommand::kPush);
    UPnPServiceCallbackData data(mDevice.Get(), first);
    TestCommand* other =
        new TestCommand(&mStack, kTestPendingCommandID, nullptr, TestCommand::kPush, nullptr, first->mUniqueID);
    EXPECT_TRUE(data.SetCompleted(5));
    EXPECT_EQ(1, first->mfCompleted);
    EXPECT_EQ(0, other->mfCompleted);
    Context()->SetCommandCompletedNoDevice(other, 0, false);
    mStack.handleEvent();
}

using ServiceCallbackDataDeathTest = ServiceCallbackDataTest;

TEST_F(ServiceCallbackDataDeathTest, MisuseStops)
{
    TestCommand* command = new TestCommand(&mStack, kTestCommandID, nullptr, TestCommand::kPush);
    EXPECT_DEATH(
        {
            UPnPServiceCallbackData data(mDevice.Get(), command);
            data.SetCompleted(0);
            data.SetCompleted(0);
        },
        "!mfCompleted");
    EXPECT_DEATH(
        {
            UPnPServiceCallbackData data(mDevice.Get(), command);
            data.GetCommand();
            data.GetCommand();
        },
        "mCommand == NULL");
    EXPECT_DEATH(
        {
            UPnPServiceCallbackData* data = new UPnPServiceCallbackData(mDevice.Get(), command);
            data->GetCommand();
            delete data;
        },
        "mfCompleted \\|\\| \\(mCommand == NULL\\)");
}

} // namespace
