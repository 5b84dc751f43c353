// Life-cycle commands on a stack of test modules (no engine): the error and
// orphan paths.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "UPnP/ControlPoint/Stack/Device.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "support/LogCapture.h"
#include "support/StackTestSupport.h"

namespace {

const unsigned long kAddedID = 0x7020;
const unsigned long kRemovedID = 0x90007021;
const unsigned long kReleaseID = 0x50007022; // performed by the test module's range

class Added : public CmdDeviceAdded {
public:
    Added(UPnPStack* aStack, void* aHandle) : CmdDeviceAdded(aStack, aHandle, kAddedID) {}
    UPnPDeviceBase* NewDevice(zoPackedData_t* anIconData) override
    {
        ++sMade;
        return new TestDevice(mStack, kUPnPDevice_Renderer, mDeviceHandle, this, anIconData);
    }
    static int sMade;
};
int Added::sMade = 0;

class DeviceCommandsTest : public ::testing::Test {
protected:
    DeviceCommandsTest() : mStack(&HostRecorder::WakeUp, &HostRecorder::Completion, &mHost, "Stack.ini")
    {
        Added::sMade = 0;
        mModule = new TestModule(&mStack);
    }

    TestConfigFolder mConfig;
    HostRecorder mHost;
    UPnPStack mStack;
    TestModule* mModule;
};

TEST_F(DeviceCommandsTest, AddedWithErrorMakesNoDeviceAndItsRemovalStillReleasesTheEngineReferenceOnce)
{
    FakeEngineDevice engine(mStack.GetOndexContext());
    LogCapture log;
    Added* added = new Added(&mStack, engine.Get());
    added->SetIconData(zoPackedData_S_TakeEmptyData());
    mStack.GetOndexContext()->SetCommandCompletedNoDevice(added, kOndexStatus_DeviceRemoved, false);
    mStack.handleEvent();
    EXPECT_EQ(0, Added::sMade);
    EXPECT_EQ(0u, mStack.getDeviceCount());
    EXPECT_EQ(1u, log.Count("CmdDeviceAdded error"));

    CmdDeviceRemoved* removed = new CmdDeviceRemoved(&mStack, engine.Get(), kRemovedID, kUPnPDevice_Renderer,
                                                     kReleaseID);
    removed->mfRunning = 1;
    mStack.GetOndexContext()->SetCommandCompletedNoDevice(removed, 0, false);
    mStack.handleEvent();
    // No device object: logged, not stopped; the release went to the module
    // framework, which dropped the reference.
    EXPECT_EQ(1u, log.Count("removed without device object"));
    EXPECT_EQ(1, engine.ReferenceCount());
    mStack.handleEvent();
    ASSERT_EQ(3u, mHost.Count());
    EXPECT_EQ(kReleaseID, mHost.commandIDs[2]);
    EXPECT_EQ(0, mHost.errors[2]);
    EXPECT_EQ(0, mModule->mPerformed.load());
}

TEST_F(DeviceCommandsTest, AddedWith0ListsOneDeviceThatTookTheIconData)
{
    int handle = 0;
    Added* added = new Added(&mStack, &handle);
    added->mUDN = "udn-icons";
    added->mFriendlyName = "Hall";
    added->SetIconData(zoPackedData_S_TakeEmptyData());
    UPnPGroupCapabilities* capabilities = UPnPGroupCapabilities_New("<GroupCapabilities/>");
    added->mGroupCapabilities = capabilities;
    mStack.GetOndexContext()->SetCommandCompletedNoDevice(added, 0, false);
    mStack.handleEvent();
    EXPECT_EQ(1, Added::sMade);
    ASSERT_EQ(1u, mStack.getDeviceCount());
    UPnPDeviceBase* device = mStack.getDeviceByUDN("udn-icons", kUPnPDevice_Renderer, false);
    ASSERT_NE(nullptr, device);
    EXPECT_STREQ("Hall", device->toString().c_str());
    EXPECT_EQ(capabilities, device->GetGroupCapabilities());

    // Removed while the stack is stopped and not forced: the release records
    // 0 without being performed and still deletes the device object.
    CmdDeviceRemoved* removed = new CmdDeviceRemoved(&mStack, &handle, kRemovedID, kUPnPDevice_Renderer, kReleaseID);
    mStack.GetOndexContext()->SetCommandCompletedNoDevice(removed, 0, false);
    mStack.handleEvent();
    mStack.handleEvent();
    EXPECT_EQ(0u, mStack.getDeviceCount());
    EXPECT_EQ(0, mModule->mPerformed.load());
}

TEST_F(DeviceCommandsTest, SubscribeFlagsOnAStoppedStack)
{
    int handle = 0;
    TestDevice* device = new TestDevice(&mStack, kUPnPDevice_Renderer, &handle, "udn-s");
    mStack.addDevice(device);
    // Performed (the stack refuses it with -3): the flag it set is cleared.
    CmdDeviceSubscribe* subscribe = new CmdDeviceSubscribe(device, kTestCommandID, kUPnPDevice_Renderer);
    EXPECT_EQ(1, subscribe->mfStarted);
    EXPECT_EQ(1, device->mfSubscribing);
    mStack.handleEvent();
    EXPECT_EQ(kOndexStatus_StackNotRunning, mHost.errors.back());
    EXPECT_EQ(0, device->mfSubscribing + device->mfSubscribed);
    // Not subscribed: nothing to undo.
    new CmdDeviceUnSubscribe(device, kTestCommandID, kUPnPDevice_Renderer);
    mStack.handleEvent();
    EXPECT_EQ(0, mHost.errors.back());
    EXPECT_EQ(0, device->mfUnsubscribing);
}

TEST_F(DeviceCommandsTest, RefusedSubscriptionsAndUnsubscriptionsWakeTheHost)
{
    int handle = 0;
    TestDevice* device = new TestDevice(&mStack, kUPnPDevice_Renderer, &handle, "udn-r");
    mStack.addDevice(device);
    const struct {
        const char* mName;
        uint8_t mfSubscribed, mfSubscribing, mfUnsubscribing;
        bool mfSubscribe;
        int mError;
    } cases[] = {
        {"subscribe while subscribing", 0, 1, 0, true, kOndexStatus_AlreadyRunning},
        {"subscribe while unsubscribing", 1, 0, 1, true, kOndexStatus_UnsubscribeRunning},
        {"subscribe when subscribed", 1, 0, 0, true, kOndexStatus_OK},
        {"unsubscribe while unsubscribing", 1, 0, 1, false, kOndexStatus_AlreadyRunning},
        {"unsubscribe while subscribing", 0, 1, 0, false, kOndexStatus_SubscribeRunning},
        {"unsubscribe when not subscribed", 0, 0, 0, false, kOndexStatus_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        device->mfSubscribed = c.mfSubscribed;
        device->mfSubscribing = c.mfSubscribing;
        device->mfUnsubscribing = c.mfUnsubscribing;
        int wakeUps = mHost.wakeUps.load();
        size_t seen = mHost.Count();
        if (c.mfSubscribe)
            new CmdDeviceSubscribe(device, kTestCommandID, kUPnPDevice_Renderer);
        else
            new CmdDeviceUnSubscribe(device, kTestCommandID, kUPnPDevice_Renderer);
        // Woken by the constructor itself: a host blocked in its wait
        // receives the refusal.
        EXPECT_EQ(wakeUps + 1, mHost.wakeUps.load());
        mStack.handleEvent();
        ASSERT_EQ(seen + 1, mHost.Count());
        EXPECT_EQ(c.mError, mHost.errors.back());
        // The flags of the request under way are left alone.
        EXPECT_EQ(c.mfSubscribed, device->mfSubscribed);
        EXPECT_EQ(c.mfSubscribing, device->mfSubscribing);
        EXPECT_EQ(c.mfUnsubscribing, device->mfUnsubscribing);
    }
}

TEST_F(DeviceCommandsTest, CommandsTheStackRefusesWakeTheHost)
{
    int handle = 0;
    TestDevice* device = new TestDevice(&mStack, kUPnPDevice_Renderer, &handle, "udn-x");
    mStack.addDevice(device);
    const struct {
        const char* mName;
        bool mfRemoving;
        int mError;
    } cases[] = {
        {"stack not running", false, kOndexStatus_StackNotRunning},
        {"device being removed", true, kOndexStatus_DeviceRemoved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        if (c.mfRemoving)
            device->setRemoveInProgress();
        int wakeUps = mHost.wakeUps.load();
        size_t seen = mHost.Count();
        new CmdDeviceSubscribe(device, kTestCommandID, kUPnPDevice_Renderer);
        EXPECT_EQ(wakeUps + 1, mHost.wakeUps.load());
        mStack.handleEvent();
        ASSERT_EQ(seen + 1, mHost.Count());
        EXPECT_EQ(c.mError, mHost.errors.back());
    }
}

TEST(DeviceRefusalWaitTest, HostBlockedInWaitCommandReceivesARefusedSubscription)
{
    TestConfigFolder config;
    UPnPStack stack("Stack.ini");
    new TestModule(&stack);
    ASSERT_TRUE(stack.start());
    int handle = 0;
    TestDevice* device = new TestDevice(&stack, kUPnPDevice_Renderer, &handle, "udn-w");
    stack.addDevice(device);
    device->mfSubscribing = 1;
    std::atomic<bool> woken{false};
    std::thread host([&] {
        if (stack.waitCommand())
            woken.store(true);
    });
    // Made on another thread while the host waits (or just before: the
    // condition keeps the signal).
    new CmdDeviceSubscribe(device, kTestCommandID, kUPnPDevice_Renderer);
    for (int i = 0; i < 2000 && !woken.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(woken.load());
    // Ends a wait that nothing woke.
    stack.stop();
    host.join();
}

} // namespace
