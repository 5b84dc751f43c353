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
#include "support/LogCapture.h"
#include "support/StackTestSupport.h"
#include "support/TestDeviceKind.h"

namespace {

const char* const kUDN = "4d696e69-444c-164e-9d41-b827eb000001";
const char* const kServerType = "urn:schemas-upnp-org:device:MediaServer:1";
const char* const kBaseConfig = "[upnp]\nallip=1\nInterfaces=lo\n[ControlPoint]\nDisableSSDP=1\n";

// One completion as the host saw it.
struct Seen {
    unsigned long mCommandID;
    int mError;
    uint32_t mReason;   // removed commands
    uint8_t mfRunning;  // removed commands
};

class Host {
public:
    static void WakeUp(UPnPCommand*, void*) {}
    static void Completion(UPnPCommand* aCommand, void* aUser)
    {
        Host* host = static_cast<Host*>(aUser);
        Seen seen = {aCommand->mCommandID, aCommand->mError, 0, 0};
        if (aCommand->mCommandID == kTestKindRemovedID) {
            CmdDeviceRemoved* removed = static_cast<CmdDeviceRemoved*>(aCommand);
            seen.mReason = removed->mRemovalReason;
            seen.mfRunning = removed->mfRunning;
        }
        host->mSeen.push_back(seen);
        if (host->mOnCompletion)
            host->mOnCompletion(aCommand);
    }

    size_t Count(unsigned long aCommandID) const
    {
        size_t count = 0;
        for (const Seen& s : mSeen)
            count += s.mCommandID == aCommandID ? 1 : 0;
        return count;
    }
    const Seen* Last(unsigned long aCommandID) const
    {
        for (auto it = mSeen.rbegin(); it != mSeen.rend(); ++it)
            if (it->mCommandID == aCommandID)
                return &*it;
        return nullptr;
    }

    std::vector<Seen> mSeen;
    std::function<void(UPnPCommand*)> mOnCompletion;
};

std::string ServerSpec()
{
    return FakeDeviceSpec({{"/rootDesc.xml", "minidlna/rootDesc.xml"},
                           {"/ContentDir.xml", "minidlna/ContentDir.xml"},
                           {"/ConnectionMgr.xml", "minidlna/ConnectionMgr.xml"},
                           {"/X_MS_MediaReceiverRegistrar.xml", "minidlna/X_MS_MediaReceiverRegistrar.xml"}});
}

class DeviceLifeCycleTest : public ::testing::Test {
protected:
    explicit DeviceLifeCycleTest(const std::string& aConfig = kBaseConfig) : mConfig(aConfig)
    {
        TestKindDevice::sRemoved.store(0);
        TestKindDevice::sDeleted.store(0);
    }

    void SetUp() override
    {
        ASSERT_TRUE(mDevice.Start(ServerSpec())) << mDevice.Error();
        mStack.reset(new UPnPStack(&Host::WakeUp, &Host::Completion, &mHost, "Stack.ini"));
        mModule = new TestKindModule(mStack.get());
    }

    void TearDown() override
    {
        if (mStack)
            mStack->stop();
        mStack.reset();
    }

    // Handles completions until aDone holds (bounded).
    bool Pump(const std::function<bool()>& aDone, int aTimeoutMs = 5000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            mStack->handleEvent();
            if (aDone())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        mStack->handleEvent();
        return aDone();
    }

    std::string Location() { return mDevice.Url("/rootDesc.xml"); }

    bool Discover()
    {
        mStack->addDevice(kUDN, Location().c_str(), kServerType);
        return Pump([&] { return mHost.Count(kTestKindAddedID) == 1; });
    }

    UPnPDeviceBase* Device() { return mStack->getDeviceByUDN(kUDN, 0, true); }

    TestConfigFolder mConfig;
    FakeDevice mDevice;
    Host mHost;
    std::unique_ptr<UPnPStack> mStack;
    TestKindModule* mModule = nullptr;
};

TEST_F(DeviceLifeCycleTest, AddedRemovedAndReleasedOnceWithTheCommandsTexts)
{
    ASSERT_TRUE(mStack->start());
    ASSERT_TRUE(Discover());
    ASSERT_EQ(1u, mStack->getDeviceCount());
    UPnPDeviceBase* device = Device();
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(kOndexStatus_OK, mHost.Last(kTestKindAddedID)->mError);
    EXPECT_STREQ("Ondex Test Server", device->mFriendlyName.c_str());
    EXPECT_STREQ("Justin Maggard", device->mManufacturer.c_str());
    EXPECT_STREQ("1.3.0", device->mModelNumber.c_str());
    EXPECT_STREQ("00000000", device->mSerialNumber.c_str());
    EXPECT_STREQ("DMS-1.50", device->mDLNADocuments.c_str());
    EXPECT_STREQ(Location().c_str(), device->mLocationURL.c_str());
    EXPECT_STREQ(kServerType, device->mDeviceType.c_str());
    EXPECT_TRUE(device->supportService("urn:schemas-upnp-org:service:ContentDirectory:1"));
    EXPECT_FALSE(device->supportService("urn:schemas-upnp-org:service:AVTransport:1"));
    EXPECT_TRUE(device->supportAction("urn:schemas-upnp-org:service:ContentDirectory:1", "Browse"));
    EXPECT_FALSE(device->supportAction("urn:schemas-upnp-org:service:ContentDirectory:1", "Frobnicate"));
    EXPECT_TRUE(device->supportStateVariable("urn:schemas-upnp-org:service:ContentDirectory:1", "SystemUpdateID"));
    EXPECT_TRUE(device->supportDeviceInterop("DMS-1.50"));
    // Icons: the command's icon records went to the device object.
    unsigned long width = 0, height = 0;
    EXPECT_EQ(mDevice.Url("/icons/sm.png"), device->GetDeviceIconURL(1 | 4, &width, &height).c_str());
    EXPECT_EQ(48ul, width);
    EXPECT_EQ(mDevice.Url("/icons/lrg.jpg"), device->GetDeviceIconURL(2 | 8, &width, &height).c_str());
    EXPECT_EQ(120ul, height);

    // A command on the device after its removed command is refused with -7;
    // the release is still performed.
    int lateError = 1;
    mHost.mOnCompletion = [&](UPnPCommand* aCommand) {
        if (aCommand->mCommandID == kTestKindRemovedID) {
            UPnPDeviceBase* d = mStack->getDeviceByUDN(kUDN, 0, true);
            ASSERT_NE(nullptr, d);
            EXPECT_TRUE(d->IsRemoveInProgress());
            new CmdTestKindProbe(d);
        } else if (aCommand->mCommandID == kTestKindProbeID) {
            lateError = aCommand->mError;
        }
    };
    mStack->removeDevice(kUDN, "");
    ASSERT_TRUE(Pump([&] { return mHost.Count(kTestKindReleaseID) == 1 && lateError != 1; }));
    EXPECT_EQ(kOndexStatus_DeviceRemoved, lateError);
    EXPECT_EQ(1u, mHost.Count(kTestKindRemovedID));
    EXPECT_EQ(1, mHost.Last(kTestKindRemovedID)->mfRunning);
    EXPECT_EQ(2u, mHost.Last(kTestKindRemovedID)->mReason); // a bye-bye
    EXPECT_EQ(kOndexStatus_OK, mHost.Last(kTestKindReleaseID)->mError);
    EXPECT_EQ(0u, mStack->getDeviceCount());
    EXPECT_EQ(1, TestKindDevice::sRemoved.load());
    EXPECT_EQ(1, TestKindDevice::sDeleted.load());
    // The engine dropped its record: the reference of the device object went
    // with the release.
    UPnPDevice* engine = GenericCP_GetDeviceAtUDN(mModule->CP(), kUDN);
    EXPECT_EQ(nullptr, engine);
}

TEST_F(DeviceLifeCycleTest, CommandOnALiveDeviceCompletesOnTheLoop)
{
    ASSERT_TRUE(mStack->start());
    ASSERT_TRUE(Discover());
    new CmdTestKindProbe(Device());
    ASSERT_TRUE(Pump([&] { return mHost.Count(kTestKindProbeID) == 1; }));
    EXPECT_EQ(kOndexStatus_OK, mHost.Last(kTestKindProbeID)->mError);
}

TEST_F(DeviceLifeCycleTest, StopWithADiscoveredDeviceRemovesAndReleasesItOnceWithoutErrorRecords)
{
    ASSERT_TRUE(mStack->start());
    ASSERT_TRUE(Discover());
    LogCapture log;
    mStack->stop();
    // The engine's stop hook posted the removal while the loop was going.
    EXPECT_EQ(1u, mHost.Count(kTestKindRemovedID));
    EXPECT_EQ(0, mHost.Last(kTestKindRemovedID)->mfRunning);
    EXPECT_EQ(5u, mHost.Last(kTestKindRemovedID)->mReason);
    EXPECT_EQ(1u, mHost.Count(kTestKindReleaseID));
    EXPECT_EQ(0, mHost.Last(kTestKindReleaseID)->mError);
    EXPECT_EQ(1, TestKindDevice::sRemoved.load());
    EXPECT_EQ(1, TestKindDevice::sDeleted.load());
    EXPECT_EQ(0u, mStack->getDeviceCount());
    for (const LogCapture::Record& r : log.Records())
        EXPECT_NE(1, r.level) << r.text;
}

TEST_F(DeviceLifeCycleTest, RestartAfterStopFindsTheDeviceAgain)
{
    ASSERT_TRUE(mStack->start());
    ASSERT_TRUE(Discover());
    mStack->stop();
    ASSERT_TRUE(mStack->start());
    mStack->addDevice(kUDN, Location().c_str(), kServerType);
    ASSERT_TRUE(Pump([&] { return mHost.Count(kTestKindAddedID) == 2; }));
    EXPECT_EQ(1u, mStack->getDeviceCount());
}

TEST_F(DeviceLifeCycleTest, GroupRecordsReachTheDeviceObjectAndDieWithIt)
{
    mModule->mGroupCapabilities = "<GroupCapabilities><Capability name=\"idle\"/>"
                                  "<Capability name=\"party\" active=\"1\"><UDN>uuid:a</UDN><UDN>uuid:b</UDN>"
                                  "</Capability></GroupCapabilities>";
    mModule->mGroupInfo = "<GroupInfo capability=\"party\"><GroupUDN>uuid:g</GroupUDN>"
                          "<FriendlyName>Party</FriendlyName><Master udn=\"uuid:a\" name=\"A\"/>"
                          "<Slave udn=\"uuid:b\" name=\"B\"/></GroupInfo>";
    ASSERT_TRUE(mStack->start());
    ASSERT_TRUE(Discover());
    UPnPDeviceBase* device = Device();
    ASSERT_NE(nullptr, device);
    const UPnPGroupCapability* active = UPnPGroupCapabilities_GetActive(device->GetGroupCapabilities());
    ASSERT_NE(nullptr, active);
    EXPECT_STREQ("party", active->mName);
    EXPECT_EQ(2u, active->mUDNCount);
    ASSERT_NE(nullptr, device->GetGroupInfo());
    EXPECT_STREQ("Party", device->GetGroupInfo()->mFriendlyName);
    EXPECT_EQ(1u, device->GetGroupInfo()->mSlaveCount);
    // The engine record gave them up.
    UPnPDevice* engine = GenericCP_GetDeviceAtUDN(mModule->CP(), kUDN);
    ASSERT_NE(nullptr, engine);
    EXPECT_EQ(nullptr, engine->mGroupCapabilities);
    EXPECT_EQ(nullptr, engine->mGroupInfo);
    GenericCP_Release(engine);
    // Deleting the device object frees them (the sanitizer build checks).
    mStack->removeDevice(kUDN, "");
    ASSERT_TRUE(Pump([&] { return TestKindDevice::sDeleted.load() == 1; }));
}

TEST_F(DeviceLifeCycleTest, ManualCommandsReachTheKindAndNeverTheHost)
{
    ASSERT_TRUE(mStack->start());
    mStack->addDevice(kUDN, Location().c_str(), kServerType);
    EXPECT_EQ(1, mModule->mStackCommands.load());
    EXPECT_EQ(kOndexStatus_OK, mModule->mManualStatus.load());
    mStack->searchDevices();
    EXPECT_EQ(2, mModule->mStackCommands.load());
    EXPECT_TRUE(Pump([&] { return true; }));
    EXPECT_EQ(0u, mHost.Count(kCmdManuallyAddDevice_ID));
    EXPECT_EQ(0u, mHost.Count(kCmdSearchDevices_ID));
    mStack->stop();
    // A stopped stack refuses them before any module sees them.
    mStack->addDevice(kUDN, Location().c_str(), kServerType);
    mStack->removeDevice(kUDN, "");
    EXPECT_EQ(2, mModule->mStackCommands.load());
}

class NoManualDiscoveryTest : public DeviceLifeCycleTest {
protected:
    NoManualDiscoveryTest() : DeviceLifeCycleTest(std::string(kBaseConfig) + "DisableManualDiscovery=1\n") {}
};

TEST_F(NoManualDiscoveryTest, RefusedManualAdditionIsLoggedAndStillCompletesWith0)
{
    ASSERT_TRUE(mStack->start());
    LogCapture log;
    mStack->addDevice(kUDN, Location().c_str(), kServerType);
    mStack->removeDevice(kUDN, "");
    EXPECT_EQ(kOndexStatus_ManualDiscoveryUnavailable, mModule->mManualStatus.load());
    EXPECT_EQ(1u, log.Count("Cannot add device"));
    EXPECT_EQ(1u, log.Count("Cannot remove device"));
    for (const LogCapture::Record& r : log.Records()) {
        if (r.text.find("Cannot") == 0) {
            EXPECT_EQ(kzoLog_Warning, r.level);
        }
    }
    ASSERT_TRUE(Pump([&] { return mModule->mLastStackCommandError.load() != 1; }));
    EXPECT_EQ(kOndexStatus_OK, mModule->mLastStackCommandError.load());
    EXPECT_EQ(0u, mHost.mSeen.size());
}

class DeviceAliveTest : public DeviceLifeCycleTest {
protected:
    DeviceAliveTest() : DeviceLifeCycleTest(std::string(kBaseConfig) + "[NOSSDP]\nMaxAge=10\n")
    {
        zoTime_SetTestClock(1000000);
    }
    ~DeviceAliveTest() override
    {
        if (mStack)
            mStack->stop();
        mStack.reset();
        zoTime_ClearTestClock();
    }
};

TEST_F(DeviceAliveTest, AliveReportRefreshesTheLastSeenTime)
{
    ASSERT_TRUE(mStack->start());
    ASSERT_TRUE(Discover());
    UPnPDeviceBase* device = Device();
    ASSERT_NE(nullptr, device);
    zoTime_AdvanceTestClock(4000);
    EXPECT_EQ(4000ul, mStack->getDelaySinceDeviceWasLastSeen(device));
    // The manual client reports the device again after half its max-age: the
    // engine calls it alive at its known location.
    zoTime_AdvanceTestClock(1500);
    ASSERT_TRUE(Pump([&] { return mHost.Count(kCmdDeviceAlive_ID) >= 1; }));
    EXPECT_EQ(kOndexStatus_OK, mHost.Last(kCmdDeviceAlive_ID)->mError);
    EXPECT_LT(mStack->getDelaySinceDeviceWasLastSeen(device), 1500ul);
}

class StackOwnsDiscoveryTest : public DeviceLifeCycleTest {
protected:
    StackOwnsDiscoveryTest() : DeviceLifeCycleTest(std::string(kBaseConfig) + "StackOwnsDiscovery=1\n") {}
};

TEST_F(StackOwnsDiscoveryTest, FoundCommandKeepsItsOwnIconCopyAndLostFollows)
{
    ASSERT_TRUE(mStack->start());
    std::string udn, friendlyName, server;
    const void* engineIcons = nullptr;
    const void* commandIcons = nullptr;
    mHost.mOnCompletion = [&](UPnPCommand* aCommand) {
        if (aCommand->mCommandID != kCmdDeviceFound_ID)
            return;
        CmdDeviceFound* found = static_cast<CmdDeviceFound*>(aCommand);
        udn = found->mUDN.c_str();
        friendlyName = found->mFriendlyName.c_str();
        server = found->mServer.c_str();
        commandIcons = found->mIconDataInternal;
        engineIcons = static_cast<UPnPDevice*>(found->mDeviceHandle)->mIconData;
    };
    mStack->addDevice(kUDN, Location().c_str(), kServerType);
    ASSERT_TRUE(Pump([&] { return mHost.Count(kCmdDeviceFound_ID) == 1; }));
    EXPECT_EQ(kOndexStatus_OK, mHost.Last(kCmdDeviceFound_ID)->mError);
    EXPECT_EQ(kUDN, udn);
    EXPECT_EQ("Ondex Test Server", friendlyName);
    ASSERT_NE(nullptr, commandIcons);
    EXPECT_NE(commandIcons, engineIcons);
    // No device object, no added command.
    EXPECT_EQ(0u, mStack->getDeviceCount());
    EXPECT_EQ(0u, mHost.Count(kTestKindAddedID));
    // The command is deleted; the engine's icon data is intact.
    UPnPDevice* engine = GenericCP_GetDeviceAtUDN(mModule->CP(), kUDN);
    ASSERT_NE(nullptr, engine);
    EXPECT_GT(zoPackedData_S_GetFlatLength(static_cast<const char*>(engine->mIconData)), 0u);
    GenericCP_Release(engine);

    mStack->removeDevice(kUDN, "");
    ASSERT_TRUE(Pump([&] { return mHost.Count(kCmdDeviceLost_ID) == 1; }));
    EXPECT_EQ(kOndexStatus_OK, mHost.Last(kCmdDeviceLost_ID)->mError);
}

} // namespace
