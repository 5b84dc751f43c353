#include "UPnP/ControlPoint/Stack/Device.h"

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include "support/StackTestSupport.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zo/zoTime.h"

namespace {

class DeviceTest : public ::testing::Test {
protected:
    TestConfigFolder mConfig;
    UPnPStack mStack{"Stack.ini"};
    int mHandle = 0; // stands for an engine record
};

TEST_F(DeviceTest, PrintsAsItsFriendlyNameOrElseItsUDN)
{
    TestDevice named(&mStack, kUPnPDevice_Renderer, &mHandle, "udn-1", "Living room");
    TestDevice unnamed(&mStack, kUPnPDevice_Renderer, &mHandle, "udn-2", "");
    EXPECT_STREQ("Living room", named.toString().c_str());
    EXPECT_STREQ("udn-2", unnamed.toString().c_str());
}

TEST_F(DeviceTest, KindNames)
{
    struct Case {
        int kind;
        const char* name;
    } cases[] = {{1, "Renderer"}, {2, "ContentServer"}, {3, "IGD"}, {4, "RUIServer"},
                 {5, "Printer"},  {0, "Unknown"},       {6, "Unknown"}};
    for (const Case& c : cases) {
        TestDevice device(&mStack, c.kind, &mHandle, "udn");
        EXPECT_STREQ(c.name, device.GetDeviceTypeName()) << c.kind;
        EXPECT_EQ(c.kind, device.getDeviceType());
    }
}

TEST_F(DeviceTest, AddressAndLocalityComeFromTheLocationURL)
{
    struct Case {
        const char* location;
        uint32_t address;
        bool local;
    } cases[] = {
        {"http://192.168.1.20:8080/description.xml", htonl(0xC0A80114), false},
        {"http://127.0.0.1:4004/description.xml", htonl(0x7F000001), true},
        {"http://media.example/description.xml", 0xFFFFFFFFu, false},
        {"", 0xFFFFFFFFu, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        TestDevice device(&mStack, kUPnPDevice_ContentServer, &mHandle, "udn", "", c.location);
        EXPECT_EQ(c.address, device.GetIPAddress());
        EXPECT_EQ(c.local, device.isOnLocalHost());
    }
}

TEST_F(DeviceTest, FreshDeviceHasNoFlagsAndItsHandle)
{
    TestDevice device(&mStack, kUPnPDevice_Printer, &mHandle, "udn");
    EXPECT_EQ(&mStack, device.getStack());
    EXPECT_EQ(&mHandle, device.getEngineHandle());
    EXPECT_FALSE(device.IsRemoveInProgress());
    EXPECT_EQ(0, device.mfSubscribed + device.mfSubscribing + device.mfUnsubscribing);
    device.setRemoveInProgress();
    device.clearEngineHandle();
    EXPECT_TRUE(device.IsRemoveInProgress());
    EXPECT_EQ(nullptr, device.getEngineHandle());
}

class DeviceClockTest : public DeviceTest {
protected:
    DeviceClockTest() { zoTime_SetTestClock(1000000); }
    ~DeviceClockTest() override { zoTime_ClearTestClock(); }
};

TEST_F(DeviceClockTest, DelaySinceLastSeenSaturatesWhenItDoesNotFitOrTheClockWentBack)
{
    TestDevice device(&mStack, kUPnPDevice_Renderer, &mHandle, "udn");
    EXPECT_EQ(0ul, device.GetDelaySinceLastSeen());
    zoTime_AdvanceTestClock(1234);
    EXPECT_EQ(1234ul, mStack.getDelaySinceDeviceWasLastSeen(&device));
    device.UpdateLastSeenSSDPAlive();
    EXPECT_EQ(0ul, device.GetDelaySinceLastSeen());
    zoTime_AdvanceTestClock(50ull * 24 * 3600 * 1000); // past 2^32 ms
    EXPECT_EQ(0xFFFFFFFFul, device.GetDelaySinceLastSeen());
    zoTime_SetTestClock(10); // before the last sighting
    EXPECT_EQ(0xFFFFFFFFul, device.GetDelaySinceLastSeen());
}

TEST_F(DeviceTest, CommandOnADeviceTakesItsStackHandleAndRemovalMark)
{
    TestDevice device(&mStack, kUPnPDevice_Renderer, &mHandle, "udn");
    UPnPCommand fresh(&device, kTestCommandID, 0);
    UPnPCommand followUp(&device, kTestCommandID, 42);
    EXPECT_EQ(&mStack, fresh.getStack());
    EXPECT_EQ(&mHandle, fresh.mDeviceHandle);
    EXPECT_NE(0u, fresh.mUniqueID);
    EXPECT_NE(42u, fresh.mUniqueID);
    EXPECT_EQ(42u, followUp.mUniqueID);
    EXPECT_EQ(0u, fresh.mfRemoveInProgress);
    device.setRemoveInProgress();
    UPnPCommand late(&device, kTestCommandID, 0);
    EXPECT_EQ(1u, late.mfRemoveInProgress);
}

TEST_F(DeviceTest, IsFromDeviceComparesEngineHandles)
{
    int otherHandle = 0;
    TestDevice device(&mStack, kUPnPDevice_Renderer, &mHandle, "udn");
    TestDevice other(&mStack, kUPnPDevice_Renderer, &otherHandle, "udn-other");
    TestDevice detached(&mStack, kUPnPDevice_Renderer, nullptr, "udn-detached");
    UPnPCommand onDevice(&device, kTestCommandID, 0);
    UPnPCommand onStack(&mStack, nullptr, kTestCommandID);
    EXPECT_TRUE(onDevice.isFromDevice(&device));
    EXPECT_FALSE(onDevice.isFromDevice(&other));
    EXPECT_FALSE(onDevice.isFromDevice(nullptr));
    EXPECT_FALSE(onStack.isFromDevice(&detached)); // no handle on either side
}

} // namespace
