#include "UPnP/ControlPoint/Stack/StackControlPointModule.h"

#include <gtest/gtest.h>

#include "UPnP/ControlPoint/Stack/CmdDeviceAlive.h"
#include "UPnP/ControlPoint/Stack/CmdManuallyAddDevice.h"
#include "UPnP/ControlPoint/Stack/CmdManuallyRemoveDevice.h"
#include "UPnP/ControlPoint/Stack/CmdSearcherInfo.h"
#include "UPnP/ControlPoint/Stack/CmdUserSpecific.h"
#include "UPnP/ControlPoint/Stack/Device.h"
#include "UPnP/ControlPoint/Stack/Ondex_Stack.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zo/zoTime.h"
#include "support/LogCapture.h"
#include "support/StackTestSupport.h"

namespace {

// A host command that answers a fixed code and counts its runs.
class CountingUserCommand : public CmdUserSpecific {
public:
    CountingUserCommand(UPnPStack* aStack, int aAnswer, int* aRuns)
        : CmdUserSpecific(aStack, "count"), mAnswer(aAnswer), mRuns(aRuns)
    {
    }
    int Execute() override
    {
        ++*mRuns;
        return mAnswer;
    }
    int mAnswer;
    int* mRuns;
};

class StackModuleTest : public ::testing::Test {
protected:
    StackModuleTest() : mStack(&HostRecorder::WakeUp, &HostRecorder::Completion, &mHost, "Stack.ini") {}

    UPnPStackControlPointModule* Module() { return mStack.GetStackModule(); }

    TestConfigFolder mConfig;
    HostRecorder mHost;
    UPnPStack mStack;
};

TEST_F(StackModuleTest, NamesExactlyTheTwelveStackCommands)
{
    struct Case {
        unsigned long id;
        const char* name;
    } cases[] = {{0x1002, "RetrieveURL"},
                 {0x1004, "PostURL"},
                 {0x1005, "AddDevice"},
                 {0x1006, "RemoveDevice"},
                 {0x1009, "RetrieveURLInBuffer"},
                 {0x100B, "DeviceFound"},
                 {0x100C, "DeviceLost"},
                 {0x2000100A, "UserSpecific"},
                 {0x30001000, "SearchDevices"},
                 {0x30001001, "IPAddressChanged_Event"},
                 {0x30001007, "SearcherInfo"},
                 {0x30001008, "DeviceAlive"},
                 {0x100A, nullptr},
                 {0x1007, nullptr},
                 {0x1008, nullptr},
                 {0x1000, nullptr},
                 {0x10001005, nullptr}};
    for (const Case& c : cases) {
        UPnPCommand command(&mStack, nullptr, c.id);
        const char* name = Module()->GetCommandName(&command);
        if (c.name == nullptr)
            EXPECT_EQ(nullptr, name) << std::hex << c.id;
        else
            EXPECT_STREQ(c.name, name) << std::hex << c.id;
    }
    UPnPCommand unknown(&mStack, nullptr, 0x100A);
    EXPECT_STREQ("Unknown", unknown.GetName());
}

TEST_F(StackModuleTest, NewCommandMakesTheFourNotificationsAndNothingElse)
{
    FakeEngineDevice engine(mStack.GetOndexContext());
    struct Case {
        unsigned long id;
        bool made;
    } cases[] = {{0x100C, true}, {0x100B, true}, {0x30001007, true}, {0x30001008, true},
                 {0x1005, false}, {0x1007, false}, {0x2013, false}};
    for (const Case& c : cases) {
        bool handled = !c.made;
        UPnPCommand* command = Module()->NewCommand(&mStack, c.id, engine.Get(), &handled);
        EXPECT_EQ(c.made, handled) << std::hex << c.id;
        EXPECT_EQ(c.made, command != nullptr) << std::hex << c.id;
        if (command != nullptr) {
            EXPECT_EQ(c.id, (unsigned long)command->mCommandID);
            EXPECT_EQ(0, command->mfCompleted);
        }
    }
    // The found and lost commands are built on the engine record; the others
    // on none. All are in the list (pushed, not performed).
    mStack.stop();
}

TEST_F(StackModuleTest, PerformOnAStoppedStack)
{
    LogCapture log;
    struct Case {
        unsigned long id;
        int error;
        const char* log;
    } cases[] = {
        {0x1005, kOndexStatus_StackEventNotRunning, "because the stack is not running"},
        {0x1006, kOndexStatus_StackEventNotRunning, "because the stack is not running"},
        // Bit 28: 0 is recorded all the same.
        {0x30001000, kOndexStatus_OK, "because the stack is not running"},
        {0x30001001, kOndexStatus_OK, "because the stack is not running"},
        // Notifications performed instead of pushed, and unknown IDs.
        {0x100B, kOndexStatus_NoSuchService, "Unknown stack command to perform"},
        {0x100C, kOndexStatus_NoSuchService, "Unknown stack command to perform"},
        {0x1003, kOndexStatus_NoSuchService, "Unknown stack command to perform"},
    };
    for (const Case& c : cases) {
        log.Clear();
        UPnPCommand command(&mStack, nullptr, c.id);
        EXPECT_TRUE(Module()->Perform(&mStack, &command)) << std::hex << c.id;
        EXPECT_EQ(1, command.mfCompleted);
        EXPECT_EQ(c.error, command.mError) << std::hex << c.id;
        EXPECT_EQ(1u, log.Count(c.log)) << std::hex << c.id;
    }
    // Outside the stack range: not the module's.
    UPnPCommand other(&mStack, nullptr, 0x2003);
    EXPECT_FALSE(Module()->Perform(&mStack, &other));
}

TEST_F(StackModuleTest, UserSpecificCommandCompletesWithExecutesAnswerEvenOnAStoppedStack)
{
    int runs = 0;
    CountingUserCommand* command = new CountingUserCommand(&mStack, 5, &runs);
    EXPECT_EQ(0, runs); // not performed by its constructor
    EXPECT_EQ(1, command->mfForce);
    command->performCommand();
    EXPECT_EQ(1, runs);
    mStack.handleEvent();
    ASSERT_EQ(1u, mHost.Count());
    EXPECT_EQ(5, mHost.errors[0]);
    EXPECT_EQ(kCmdUserSpecific_ID, mHost.commandIDs[0]);

    CmdUserSpecific* plain = new CmdUserSpecific(&mStack, "plain");
    EXPECT_STREQ("plain", plain->mText.c_str());
    plain->performCommand();
    mStack.handleEvent();
    ASSERT_EQ(2u, mHost.Count());
    EXPECT_EQ(0, mHost.errors[1]);
}

TEST_F(StackModuleTest, ManualCommandsOfAStoppedStackAreRefusedBeforeAnyModuleAndNeverNotified)
{
    mStack.addDevice("uuid:x", "http://127.0.0.1:1/d.xml", "urn:schemas-upnp-org:device:MediaServer:1");
    mStack.removeDevice("uuid:x", "");
    // Refused with -3, not signalled; their notify flag is clear.
    mStack.handleEvent();
    EXPECT_EQ(0u, mHost.Count());
    EXPECT_EQ(0, mHost.wakeUps.load());
}

TEST_F(StackModuleTest, SearcherInfoReachesTheHostWithItsTwoTexts)
{
    Ondex_Stack_SearcherInfoSink(mStack.GetOndexContext(), "192.0.2.9:1900", "ssdp:all");
    struct Grab {
        static void Completion(UPnPCommand* aCommand, void* aUser)
        {
            CmdSearcherInfo* info = static_cast<CmdSearcherInfo*>(aCommand);
            *static_cast<std::string*>(aUser) = std::string(info->mFirst.c_str()) + "|" + info->mSecond.c_str();
        }
    };
    std::string seen;
    // A second stack whose host reads the texts.
    UPnPStack grabbing(nullptr, &Grab::Completion, &seen, "Stack.ini");
    Ondex_Stack_SearcherInfoSink(grabbing.GetOndexContext(), "192.0.2.9:1900", "ssdp:all");
    grabbing.handleEvent();
    EXPECT_EQ("192.0.2.9:1900|ssdp:all", seen);
    mStack.handleEvent();
    ASSERT_EQ(1u, mHost.Count());
    EXPECT_EQ(kCmdSearcherInfo_ID, mHost.commandIDs[0]);
    EXPECT_EQ(0, mHost.errors[0]);
}

class StackModuleClockTest : public StackModuleTest {
protected:
    StackModuleClockTest() { zoTime_SetTestClock(5000000); }
    ~StackModuleClockTest() override { zoTime_ClearTestClock(); }
};

TEST_F(StackModuleClockTest, AliveRefreshesOnlyALiveDeviceOfItsUDNAndAlwaysReachesTheHost)
{
    int live = 0, going = 0;
    TestDevice* device = new TestDevice(&mStack, kUPnPDevice_Renderer, &live, "udn-live");
    TestDevice* removing = new TestDevice(&mStack, kUPnPDevice_ContentServer, &going, "udn-going");
    removing->setRemoveInProgress();
    mStack.addDevice(device);
    mStack.addDevice(removing);
    zoTime_AdvanceTestClock(3000);
    struct Case {
        const char* udn;
        unsigned long liveDelay;
        unsigned long goingDelay;
    } cases[] = {{"udn-unknown", 3000, 3000}, {"udn-going", 3000, 3000}, {"udn-live", 0, 3000}};
    size_t delivered = 0;
    for (const Case& c : cases) {
        Ondex_Stack_DeviceAliveSink(mStack.GetOndexContext(), c.udn, "urn:schemas-upnp-org:device:MediaRenderer:1");
        mStack.handleEvent();
        ++delivered;
        ASSERT_EQ(delivered, mHost.Count()) << c.udn;
        EXPECT_EQ(kCmdDeviceAlive_ID, mHost.commandIDs.back());
        EXPECT_EQ(c.liveDelay, device->GetDelaySinceLastSeen()) << c.udn;
        EXPECT_EQ(c.goingDelay, removing->GetDelaySinceLastSeen()) << c.udn;
    }
    mStack.stop();
}

TEST_F(StackModuleTest, DeviceSeenOfADeviceBeingRemovedCompletesWithMinus7)
{
    FakeEngineDevice engine(mStack.GetOndexContext());
    Ondex_Stack_DeviceSeen(engine.Get());
    engine.SetRemoving(true);
    Ondex_Stack_DeviceSeen(engine.Get());
    // Lost makes no device test.
    Ondex_Stack_DeviceLost(engine.Get());
    mStack.handleEvent();
    ASSERT_EQ(3u, mHost.Count());
    EXPECT_EQ(kCmdDeviceFound_ID, mHost.commandIDs[0]);
    EXPECT_EQ(0, mHost.errors[0]);
    EXPECT_EQ(kOndexStatus_DeviceRemoved, mHost.errors[1]);
    EXPECT_EQ(kCmdDeviceLost_ID, mHost.commandIDs[2]);
    EXPECT_EQ(0, mHost.errors[2]);
}

TEST_F(StackModuleTest, DeviceRemoveCommandsCancelsOnlyTheDevicesUncompletedCommandsAndSignalsOnce)
{
    int handle = 0, otherHandle = 0;
    TestDevice* device = new TestDevice(&mStack, kUPnPDevice_Renderer, &handle, "udn-a");
    TestDevice* other = new TestDevice(&mStack, kUPnPDevice_Renderer, &otherHandle, "udn-b");
    mStack.addDevice(device);
    mStack.addDevice(other);
    new TestCommand(&mStack, kTestCommandID, nullptr, TestCommand::kPush, &handle);
    new TestCommand(&mStack, kTestCommandID, nullptr, TestCommand::kPush, &handle);
    new TestCommand(&mStack, kTestCommandID, nullptr, TestCommand::kPush, &otherHandle);
    new TestCommand(&mStack, kTestCommandID, nullptr, TestCommand::kPush, nullptr);
    mStack.deviceRemoveCommands(device);
    EXPECT_EQ(1, mHost.wakeUps.load());
    mStack.handleEvent();
    ASSERT_EQ(2u, mHost.Count());
    EXPECT_EQ(kOndexStatus_DeviceRemoved, mHost.errors[0]);
    EXPECT_EQ(kOndexStatus_DeviceRemoved, mHost.errors[1]);
    // Nothing of its own left: no signal.
    mStack.deviceRemoveCommands(device);
    EXPECT_EQ(1, mHost.wakeUps.load());
    mStack.stop();
}

} // namespace
