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

} // namespace
