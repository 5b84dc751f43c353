// Device objects on a real stack: a test device kind whose control point (the
// real engine) finds the scripted fake device after a manual addition.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "UPnP/ControlPoint/Stack/CmdDeviceAlive.h"
#include "UPnP/ControlPoint/Stack/Device.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/UPnPUtil/UPnPGroup.h"
#include "platform/zo/zoTime.h"
#include "platform/zoLog/zoLog.h"
#include "support/FakeDevice.h"
#include "support/GenericCPTestSupport.h"
#include "support/KindStack.h"
#include "support/LogCapture.h"
#include "support/StackTestSupport.h"
#include "support/TestDeviceKind.h"

namespace {

const char* const kUDN = kKindServerUDN;
const char* const kServerType = kKindServerType;

class DeviceLifeCycleTest : public ::testing::Test {
protected:
    explicit DeviceLifeCycleTest(const std::string& aConfig = KindStackConfig()) : mKind(aConfig) {}

    void SetUp() override { ASSERT_TRUE(mKind.Ok()) << mKind.Error(); }

    KindStack mKind;
};

TEST_F(DeviceLifeCycleTest, AddedRemovedAndReleasedOnceWithTheCommandsTexts)
{
    ASSERT_TRUE(mKind.Stack().start());
    ASSERT_TRUE(mKind.Discover());
    ASSERT_EQ(1u, mKind.Stack().getDeviceCount());
    UPnPDeviceBase* device = mKind.Device();
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(kOndexStatus_OK, mKind.Last(kTestKindAddedID)->mError);
    EXPECT_STREQ("Ondex Test Server", device->mFriendlyName.c_str());
    EXPECT_STREQ("Justin Maggard", device->mManufacturer.c_str());
    EXPECT_STREQ("1.3.0", device->mModelNumber.c_str());
    EXPECT_STREQ("00000000", device->mSerialNumber.c_str());
    EXPECT_STREQ("DMS-1.50", device->mDLNADocuments.c_str());
    EXPECT_STREQ(mKind.Location().c_str(), device->mLocationURL.c_str());
    EXPECT_STREQ(kServerType, device->mDeviceType.c_str());
    EXPECT_TRUE(device->supportService("urn:schemas-upnp-org:service:ContentDirectory:1"));
    EXPECT_FALSE(device->supportService("urn:schemas-upnp-org:service:AVTransport:1"));
    EXPECT_TRUE(device->supportAction("urn:schemas-upnp-org:service:ContentDirectory:1", "Browse"));
    EXPECT_FALSE(device->supportAction("urn:schemas-upnp-org:service:ContentDirectory:1", "Frobnicate"));
    EXPECT_TRUE(device->supportStateVariable("urn:schemas-upnp-org:service:ContentDirectory:1", "SystemUpdateID"));
    EXPECT_TRUE(device->supportDeviceInterop("DMS-1.50"));
    // Icons: the command's icon records went to the device object.
    unsigned long width = 0, height = 0;
    EXPECT_EQ(mKind.Server().Url("/icons/sm.png"), device->GetDeviceIconURL(1 | 4, &width, &height).c_str());
    EXPECT_EQ(48ul, width);
    EXPECT_EQ(mKind.Server().Url("/icons/lrg.jpg"), device->GetDeviceIconURL(2 | 8, &width, &height).c_str());
    EXPECT_EQ(120ul, height);

    // A command on the device after its removed command is refused with -7;
    // the release is still performed.
    int lateError = 1;
    mKind.mOnCompletion = [&](UPnPCommand* aCommand) {
        if (aCommand->mCommandID == kTestKindRemovedID) {
            UPnPDeviceBase* d = mKind.Stack().getDeviceByUDN(kUDN, 0, true);
            ASSERT_NE(nullptr, d);
            EXPECT_TRUE(d->IsRemoveInProgress());
            new CmdTestKindProbe(d);
        } else if (aCommand->mCommandID == kTestKindProbeID) {
            lateError = aCommand->mError;
        }
    };
    mKind.Stack().removeDevice(kUDN, "");
    ASSERT_TRUE(mKind.Pump([&] { return mKind.Count(kTestKindReleaseID) == 1 && lateError != 1; }));
    EXPECT_EQ(kOndexStatus_DeviceRemoved, lateError);
    EXPECT_EQ(1u, mKind.Count(kTestKindRemovedID));
    EXPECT_EQ(1, mKind.Last(kTestKindRemovedID)->mfRunning);
    EXPECT_EQ(2u, mKind.Last(kTestKindRemovedID)->mReason); // a bye-bye
    EXPECT_EQ(kOndexStatus_OK, mKind.Last(kTestKindReleaseID)->mError);
    EXPECT_EQ(0u, mKind.Stack().getDeviceCount());
    EXPECT_EQ(1, TestKindDevice::sRemoved.load());
    EXPECT_EQ(1, TestKindDevice::sDeleted.load());
    // The engine dropped its record: the reference of the device object went
    // with the release.
    UPnPDevice* engine = GenericCP_GetDeviceAtUDN(mKind.Module().CP(), kUDN);
    EXPECT_EQ(nullptr, engine);
}

TEST_F(DeviceLifeCycleTest, ReleasedDeviceNoLongerReachesTheEngineRecord)
{
    // The engine frees its record when the release is performed; a
    // completion handled in the same pass, before the release's own, still
    // finds the device object listed. The sanitizer build (and
    // MALLOC_PERTURB_) catches any read of the freed record.
    const zoCString cds("urn:schemas-upnp-org:service:ContentDirectory:1");
    ASSERT_TRUE(mKind.Stack().start());
    ASSERT_TRUE(mKind.Discover());
    UPnPDeviceBase* device = mKind.Device();
    ASSERT_NE(nullptr, device);
    ASSERT_NE(nullptr, device->getEngineHandle());
    int probes = 0;
    int lateError = 1;
    void* lateHandle = &lateError;
    mKind.mOnCompletion = [&](UPnPCommand* aCommand) {
        if (aCommand->mCommandID == kTestKindRemovedID) {
            // Refused at once: listed before the release that handling the
            // removed command performs.
            new CmdTestKindProbe(device);
            return;
        }
        if (aCommand->mCommandID != kTestKindProbeID)
            return;
        if (++probes == 1) {
            EXPECT_EQ(0u, mKind.Count(kTestKindReleaseID)) << "same pass as the release";
            EXPECT_EQ(device, mKind.Stack().getDeviceByUDN(kUDN, 0, true));
            EXPECT_EQ(nullptr, device->getEngineHandle());
            EXPECT_FALSE(device->supportService(cds));
            EXPECT_FALSE(device->supportAction(cds, "Browse"));
            EXPECT_FALSE(device->supportStateVariable(cds, "SystemUpdateID"));
            lateHandle = (new CmdTestKindProbe(device))->mDeviceHandle;
        } else {
            lateError = aCommand->mError;
        }
    };
    mKind.Stack().removeDevice(kUDN, "");
    ASSERT_TRUE(mKind.Pump([&] { return mKind.Count(kTestKindReleaseID) == 1 && lateError != 1; }));
    EXPECT_EQ(2, probes);
    EXPECT_EQ(nullptr, lateHandle);
    EXPECT_EQ(kOndexStatus_DeviceRemoved, lateError);
    EXPECT_EQ(kOndexStatus_OK, mKind.Last(kTestKindReleaseID)->mError);
    EXPECT_EQ(1, TestKindDevice::sDeleted.load());
}

TEST_F(DeviceLifeCycleTest, CommandOnALiveDeviceCompletesOnTheLoop)
{
    ASSERT_TRUE(mKind.Stack().start());
    ASSERT_TRUE(mKind.Discover());
    new CmdTestKindProbe(mKind.Device());
    ASSERT_TRUE(mKind.Pump([&] { return mKind.Count(kTestKindProbeID) == 1; }));
    EXPECT_EQ(kOndexStatus_OK, mKind.Last(kTestKindProbeID)->mError);
}

TEST_F(DeviceLifeCycleTest, StopWithADiscoveredDeviceRemovesAndReleasesItOnceWithoutErrorRecords)
{
    ASSERT_TRUE(mKind.Stack().start());
    ASSERT_TRUE(mKind.Discover());
    LogCapture log;
    mKind.Stack().stop();
    // The engine's stop hook posted the removal while the loop was going.
    EXPECT_EQ(1u, mKind.Count(kTestKindRemovedID));
    EXPECT_EQ(0, mKind.Last(kTestKindRemovedID)->mfRunning);
    EXPECT_EQ(5u, mKind.Last(kTestKindRemovedID)->mReason);
    EXPECT_EQ(1u, mKind.Count(kTestKindReleaseID));
    EXPECT_EQ(0, mKind.Last(kTestKindReleaseID)->mError);
    EXPECT_EQ(1, TestKindDevice::sRemoved.load());
    EXPECT_EQ(1, TestKindDevice::sDeleted.load());
    EXPECT_EQ(0u, mKind.Stack().getDeviceCount());
    for (const LogCapture::Record& r : log.Records())
        EXPECT_NE(1, r.level) << r.text;
}

TEST_F(DeviceLifeCycleTest, RestartAfterStopFindsTheDeviceAgain)
{
    ASSERT_TRUE(mKind.Stack().start());
    ASSERT_TRUE(mKind.Discover());
    mKind.Stack().stop();
    ASSERT_TRUE(mKind.Stack().start());
    mKind.Stack().addDevice(kUDN, mKind.Location().c_str(), kServerType);
    ASSERT_TRUE(mKind.Pump([&] { return mKind.Count(kTestKindAddedID) == 2; }));
    EXPECT_EQ(1u, mKind.Stack().getDeviceCount());
}

TEST_F(DeviceLifeCycleTest, GroupRecordsReachTheDeviceObjectAndDieWithIt)
{
    mKind.Module().mGroupCapabilities = "<GroupCapabilities><Capability name=\"idle\"/>"
                                  "<Capability name=\"party\" active=\"1\"><UDN>uuid:a</UDN><UDN>uuid:b</UDN>"
                                  "</Capability></GroupCapabilities>";
    mKind.Module().mGroupInfo = "<GroupInfo capability=\"party\"><GroupUDN>uuid:g</GroupUDN>"
                          "<FriendlyName>Party</FriendlyName><Master udn=\"uuid:a\" name=\"A\"/>"
                          "<Slave udn=\"uuid:b\" name=\"B\"/></GroupInfo>";
    ASSERT_TRUE(mKind.Stack().start());
    ASSERT_TRUE(mKind.Discover());
    UPnPDeviceBase* device = mKind.Device();
    ASSERT_NE(nullptr, device);
    const UPnPGroupCapability* active = UPnPGroupCapabilities_GetActive(device->GetGroupCapabilities());
    ASSERT_NE(nullptr, active);
    EXPECT_STREQ("party", active->mName);
    EXPECT_STREQ("uuid:a", active->mUDN);
    ASSERT_NE(nullptr, device->GetGroupInfo());
    EXPECT_STREQ("Party", device->GetGroupInfo()->mFriendlyName);
    EXPECT_EQ(1u, device->GetGroupInfo()->mSlaveCount);
    // The engine record gave them up.
    UPnPDevice* engine = GenericCP_GetDeviceAtUDN(mKind.Module().CP(), kUDN);
    ASSERT_NE(nullptr, engine);
    EXPECT_EQ(nullptr, engine->mGroupCapabilities);
    EXPECT_EQ(nullptr, engine->mGroupInfo);
    GenericCP_Release(engine);
    // Deleting the device object frees them (the sanitizer build checks).
    mKind.Stack().removeDevice(kUDN, "");
    ASSERT_TRUE(mKind.Pump([&] { return TestKindDevice::sDeleted.load() == 1; }));
}

TEST_F(DeviceLifeCycleTest, ManualCommandsReachTheKindAndNeverTheHost)
{
    ASSERT_TRUE(mKind.Stack().start());
    mKind.Stack().addDevice(kUDN, mKind.Location().c_str(), kServerType);
    EXPECT_EQ(1, mKind.Module().mStackCommands.load());
    EXPECT_EQ(kOndexStatus_OK, mKind.Module().mManualStatus.load());
    mKind.Stack().searchDevices();
    EXPECT_EQ(2, mKind.Module().mStackCommands.load());
    EXPECT_TRUE(mKind.Pump([&] { return true; }));
    EXPECT_EQ(0u, mKind.Count(kCmdManuallyAddDevice_ID));
    EXPECT_EQ(0u, mKind.Count(kCmdSearchDevices_ID));
    mKind.Stack().stop();
    // A stopped stack refuses them before any module sees them.
    mKind.Stack().addDevice(kUDN, mKind.Location().c_str(), kServerType);
    mKind.Stack().removeDevice(kUDN, "");
    EXPECT_EQ(2, mKind.Module().mStackCommands.load());
}

class NoManualDiscoveryTest : public DeviceLifeCycleTest {
protected:
    NoManualDiscoveryTest() : DeviceLifeCycleTest(KindStackConfig("DisableManualDiscovery=1\n")) {}
};

TEST_F(NoManualDiscoveryTest, RefusedManualAdditionIsLoggedAndStillCompletesWith0)
{
    ASSERT_TRUE(mKind.Stack().start());
    LogCapture log;
    mKind.Stack().addDevice(kUDN, mKind.Location().c_str(), kServerType);
    mKind.Stack().removeDevice(kUDN, "");
    EXPECT_EQ(kOndexStatus_ManualDiscoveryUnavailable, mKind.Module().mManualStatus.load());
    EXPECT_EQ(1u, log.Count("Cannot add device"));
    EXPECT_EQ(1u, log.Count("Cannot remove device"));
    for (const LogCapture::Record& r : log.Records()) {
        if (r.text.find("Cannot") == 0) {
            EXPECT_EQ(kzoLog_Warning, r.level);
        }
    }
    ASSERT_TRUE(mKind.Pump([&] { return mKind.Module().mLastStackCommandError.load() != 1; }));
    EXPECT_EQ(kOndexStatus_OK, mKind.Module().mLastStackCommandError.load());
    EXPECT_EQ(0u, mKind.mSeen.size());
}

class DeviceAliveTest : public DeviceLifeCycleTest {
protected:
    DeviceAliveTest() : DeviceLifeCycleTest(KindStackConfig("[NOSSDP]\nMaxAge=10\n"))
    {
        zoTime_SetTestClock(1000000);
    }
    ~DeviceAliveTest() override
    {
        mKind.Stack().stop();
        zoTime_ClearTestClock();
    }
};

TEST_F(DeviceAliveTest, AliveReportRefreshesTheLastSeenTime)
{
    ASSERT_TRUE(mKind.Stack().start());
    ASSERT_TRUE(mKind.Discover());
    UPnPDeviceBase* device = mKind.Device();
    ASSERT_NE(nullptr, device);
    zoTime_AdvanceTestClock(4000);
    EXPECT_EQ(4000ul, mKind.Stack().getDelaySinceDeviceWasLastSeen(device));
    // The manual client reports the device again after half its max-age: the
    // engine calls it alive at its known location.
    zoTime_AdvanceTestClock(1500);
    ASSERT_TRUE(mKind.Pump([&] { return mKind.Count(kCmdDeviceAlive_ID) >= 1; }));
    EXPECT_EQ(kOndexStatus_OK, mKind.Last(kCmdDeviceAlive_ID)->mError);
    EXPECT_LT(mKind.Stack().getDelaySinceDeviceWasLastSeen(device), 1500ul);
}

class StackOwnsDiscoveryTest : public DeviceLifeCycleTest {
protected:
    StackOwnsDiscoveryTest() : DeviceLifeCycleTest(KindStackConfig("StackOwnsDiscovery=1\n")) {}
};

TEST_F(StackOwnsDiscoveryTest, FoundCommandKeepsItsOwnIconCopyAndLostFollows)
{
    ASSERT_TRUE(mKind.Stack().start());
    std::string udn, friendlyName, server;
    const void* engineIcons = nullptr;
    const void* commandIcons = nullptr;
    mKind.mOnCompletion = [&](UPnPCommand* aCommand) {
        if (aCommand->mCommandID != kCmdDeviceFound_ID)
            return;
        CmdDeviceFound* found = static_cast<CmdDeviceFound*>(aCommand);
        udn = found->mUDN.c_str();
        friendlyName = found->mFriendlyName.c_str();
        server = found->mServer.c_str();
        commandIcons = found->mIconDataInternal;
        engineIcons = static_cast<UPnPDevice*>(found->mDeviceHandle)->mIconData;
    };
    mKind.Stack().addDevice(kUDN, mKind.Location().c_str(), kServerType);
    ASSERT_TRUE(mKind.Pump([&] { return mKind.Count(kCmdDeviceFound_ID) == 1; }));
    EXPECT_EQ(kOndexStatus_OK, mKind.Last(kCmdDeviceFound_ID)->mError);
    EXPECT_EQ(kUDN, udn);
    EXPECT_EQ("Ondex Test Server", friendlyName);
    ASSERT_NE(nullptr, commandIcons);
    EXPECT_NE(commandIcons, engineIcons);
    // No device object, no added command.
    EXPECT_EQ(0u, mKind.Stack().getDeviceCount());
    EXPECT_EQ(0u, mKind.Count(kTestKindAddedID));
    // The command is deleted; the engine's icon data is intact.
    UPnPDevice* engine = GenericCP_GetDeviceAtUDN(mKind.Module().CP(), kUDN);
    ASSERT_NE(nullptr, engine);
    EXPECT_GT(zoPackedData_S_GetFlatLength(static_cast<const char*>(engine->mIconData)), 0u);
    GenericCP_Release(engine);

    mKind.Stack().removeDevice(kUDN, "");
    ASSERT_TRUE(mKind.Pump([&] { return mKind.Count(kCmdDeviceLost_ID) == 1; }));
    EXPECT_EQ(kOndexStatus_OK, mKind.Last(kCmdDeviceLost_ID)->mError);
}

} // namespace

namespace {

TEST_F(DeviceLifeCycleTest, RemovalNotYetHandledWhenTheStackStopsIsReleasedOnce)
{
    ASSERT_TRUE(mKind.Stack().start());
    ASSERT_TRUE(mKind.Discover());
    // The bye-bye's removed command (running 1) waits for the host while the
    // stack stops.
    int wakeUps = mKind.mWakeUps.load();
    mKind.Stack().removeDevice(kKindServerUDN, "");
    // One wake-up for the manual command, one for the removed command.
    for (int i = 0; i < 500 && mKind.mWakeUps.load() < wakeUps + 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    mKind.Stack().stop();
    EXPECT_EQ(1u, mKind.Count(kTestKindRemovedID));
    EXPECT_EQ(1, mKind.Last(kTestKindRemovedID)->mfRunning);
    EXPECT_EQ(1u, mKind.Count(kTestKindReleaseID));
    EXPECT_EQ(1, TestKindDevice::sRemoved.load());
    EXPECT_EQ(1, TestKindDevice::sDeleted.load());
}

} // namespace
