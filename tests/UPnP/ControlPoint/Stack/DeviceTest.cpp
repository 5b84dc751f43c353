/*
 * Checks the answers a control point's device object gives about itself: name, kind, address, age
 * since last seen, capabilities and group type, and what a command takes over from its device. The
 * devices are built directly, without network traffic, either from single texts or from a filled
 * record. The address of a plain int serves as engine handle, so handles matter here as distinct
 * pointers. Tests that depend on time use a derived fixture that replaces the clock.
 */
#include "UPnP/ControlPoint/Stack/Device.h"

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include "support/StackTestSupport.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zo/zoTime.h"

namespace {

class DeviceTest : public ::testing::Test {
protected:
    // Comes before the stack so that the folder exists while the stack is built and until it is
    // destroyed.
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
    // Kinds 1 to 5 have names. The values on either side, 0 and 6, print as Unknown, yet
    // getDeviceType still returns the number that was given.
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
    // The clock is fixed before the test body creates a device, so the device's first sighting
    // falls on 1000000. The base fixture, with its stack, is already built by then.
    DeviceClockTest() { zoTime_SetTestClock(1000000); }
    // Gives the real clock back, otherwise later tests in the same process would run on the frozen
    // one.
    ~DeviceClockTest() override { zoTime_ClearTestClock(); }
};

TEST_F(DeviceClockTest, DelaySinceLastSeenSaturatesWhenItDoesNotFitOrTheClockWentBack)
{
    TestDevice device(&mStack, kUPnPDevice_Renderer, &mHandle, "udn");
    // Creating the device counts as a sighting, so the delay starts at 0.
    EXPECT_EQ(0ul, device.GetDelaySinceLastSeen());
    zoTime_AdvanceTestClock(1234);
    EXPECT_EQ(1234ul, mStack.getDelaySinceDeviceWasLastSeen(&device));
    device.UpdateLastSeenSSDPAlive();
    EXPECT_EQ(0ul, device.GetDelaySinceLastSeen());
    // 50 days are 4320000000 ms, more than the 4294967295 that 32 bits hold. A wrapped result
    // would look like a recent sighting, so the largest value is returned instead.
    zoTime_AdvanceTestClock(50ull * 24 * 3600 * 1000); // past 2^32 ms
    EXPECT_EQ(0xFFFFFFFFul, device.GetDelaySinceLastSeen());
    // The last sighting was at 1001234, so the difference would be negative. It is answered with
    // the same largest value.
    zoTime_SetTestClock(10); // before the last sighting
    EXPECT_EQ(0xFFFFFFFFul, device.GetDelaySinceLastSeen());
}

TEST_F(DeviceTest, CommandOnADeviceTakesItsStackHandleAndRemovalMark)
{
    TestDevice device(&mStack, kUPnPDevice_Renderer, &mHandle, "udn");
    // An id of 0 asks for a new nonzero id, while a given id such as 42 is kept, which lets a
    // follow-up command share the id of an earlier one.
    UPnPCommand fresh(&device, kTestCommandID, 0);
    UPnPCommand followUp(&device, kTestCommandID, 42);
    EXPECT_EQ(&mStack, fresh.getStack());
    EXPECT_EQ(&mHandle, fresh.mDeviceHandle);
    EXPECT_NE(0u, fresh.mUniqueID);
    EXPECT_NE(42u, fresh.mUniqueID);
    EXPECT_EQ(42u, followUp.mUniqueID);
    EXPECT_EQ(0u, fresh.mfRemoveInProgress);
    device.setRemoveInProgress();
    // Built after the device was marked, so this command carries the mark that the first one did
    // not have.
    UPnPCommand late(&device, kTestCommandID, 0);
    EXPECT_EQ(1u, late.mfRemoveInProgress);
}

TEST_F(DeviceTest, IsFromDeviceComparesEngineHandles)
{
    int otherHandle = 0;
    TestDevice device(&mStack, kUPnPDevice_Renderer, &mHandle, "udn");
    TestDevice other(&mStack, kUPnPDevice_Renderer, &otherHandle, "udn-other");
    // Its null handle equals the null handle of the stack command below. A bare pointer comparison
    // would call that a match, so a missing handle has to count as no match.
    TestDevice detached(&mStack, kUPnPDevice_Renderer, nullptr, "udn-detached");
    UPnPCommand onDevice(&device, kTestCommandID, 0);
    UPnPCommand onStack(&mStack, nullptr, kTestCommandID);
    EXPECT_TRUE(onDevice.isFromDevice(&device));
    EXPECT_FALSE(onDevice.isFromDevice(&other));
    EXPECT_FALSE(onDevice.isFromDevice(nullptr));
    EXPECT_FALSE(onStack.isFromDevice(&detached)); // no handle on either side
}

TEST_F(DeviceTest, GroupTypesAreThoseWhoseNameEndsWithGroup)
{
    struct Case {
        const char* type;
        bool group;
    } cases[] = {
        {"urn:schemas-upnp-org:device:MediaRenderer:1", false},
        {"urn:schemas-zolt-com:device:MediaRenderer-group:1", true},
        {"urn:schemas-zolt-com:device:-group:1", true},
        {"urn:schemas-zolt-com:device:MediaRenderer-group", false}, // the name part is the version's place
        {"MediaRenderer-group:1", false},
        {"urn:x:device:group:1", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // The name is the field before the version, and it must end in "-group" with the hyphen,
        // so plain "group" fails. Without a version the name moves into the last field, and
        // without the leading urn fields the type is not recognized.
        TestDevice device(&mStack, kUPnPDevice_Renderer, &mHandle, "udn");
        device.mDeviceType = c.type;
        EXPECT_EQ(c.group, device.IsInGroup()) << c.type;
    }
}

TEST_F(DeviceTest, CapabilityAndInteropListsAreCommaSeparated)
{
    TestDevice device(&mStack, kUPnPDevice_ContentServer, &mHandle, "udn");
    device.mDLNACapabilities = "av-upload,image-upload,audio-upload";
    device.mDLNADocuments = "DMS-1.50,M-DMS-1.50";
    EXPECT_TRUE(device.supportCapability("image-upload"));
    EXPECT_TRUE(device.supportCapability("av-upload"));
    // Entries are compared whole: "image" is merely the start of "image-upload" and does not
    // count.
    EXPECT_FALSE(device.supportCapability("image"));
    EXPECT_FALSE(device.supportCapability("create-child-container"));
    EXPECT_TRUE(device.supportDeviceInterop("M-DMS-1.50"));
    EXPECT_FALSE(device.supportDeviceInterop("DMR-1.50"));
}

TEST_F(DeviceTest, WithoutEngineRecordOrIconsTheQueriesSayNo)
{
    TestDevice device(&mStack, kUPnPDevice_ContentServer, nullptr, "udn");
    EXPECT_FALSE(device.supportService("urn:schemas-upnp-org:service:ContentDirectory:1"));
    EXPECT_FALSE(device.supportAction("urn:schemas-upnp-org:service:ContentDirectory:1", "Browse"));
    EXPECT_FALSE(device.supportStateVariable("urn:schemas-upnp-org:service:ContentDirectory:1", "A"));
    // Preset to 7 so that the zero sum below proves the call writes both sizes even when it finds
    // no icon.
    unsigned long width = 7, height = 7;
    EXPECT_TRUE(device.GetDeviceIconURL(1, &width, &height).IsEmpty());
    EXPECT_EQ(0ul, width + height);
    EXPECT_EQ(nullptr, device.GetGroupCapabilities());
    EXPECT_EQ(nullptr, device.GetGroupInfo());
    // No matching rules are loaded in this fixture, so the name is empty.
    EXPECT_STREQ("", device.GetMatchingID().c_str());
}

TEST_F(DeviceTest, TextsComeFromTheAddedCommand)
{
    std::unique_ptr<TestDeviceRecord> record =
        TestDeviceRecord::Make(&mStack, &mHandle, "udn-r", "Kitchen", "http://10.1.2.3:80/d.xml");
    record->mManufacturer = "Zolt";
    record->mModelName = "Model";
    record->mServer = "Linux UPnP/1.0";
    record->mPresentationURL = "/ui";
    record->mDeviceType = "urn:schemas-upnp-org:device:MediaServer:1";
    zoPackedData_t* icons = zoPackedData_New();
    TestDevice device(&mStack, kUPnPDevice_ContentServer, &mHandle, record.get(), icons);
    EXPECT_STREQ("Kitchen", device.toString().c_str());
    EXPECT_STREQ("Zolt", device.mManufacturer.c_str());
    EXPECT_STREQ("Model", device.mModelName.c_str());
    EXPECT_STREQ("Linux UPnP/1.0", device.mServer.c_str());
    // The device keeps the text as the record has it and does not resolve it against the location.
    EXPECT_STREQ("/ui", device.mPresentationURL.c_str());
    EXPECT_EQ(htonl(0x0A010203), device.GetIPAddress());
    // The former handle stays once the stack clears the handle.
    device.clearEngineHandle();
    EXPECT_EQ(&mHandle, device.getFormerEngineHandle());
}

} // namespace
