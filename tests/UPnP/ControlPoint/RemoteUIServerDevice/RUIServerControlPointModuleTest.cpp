// The remote-UI module: its command names, the stack commands it carries out,
// device commands it cannot carry out, and the life of a listing command.
#include "UPnP/ControlPoint/RemoteUIServerDevice/RUIServerControlPointModule.h"

#include "UPnP/ControlPoint/RemoteUIServerDevice/Ondex_RUIServerDevice.h"
#include "UPnP/ControlPoint/RemoteUIServerDevice/RUIServer.h"
#include "UPnP/ControlPoint/RemoteUIServerDevice/RUIServerApplicationList.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "support/LogCapture.h"
#include "support/RUIServerHost.h"
#include "support/StackTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RUIServerControlPointModule, CommandNamesOnTheWholeID)
{
    // Declared before the stack, so it is destroyed after it; the stack and the module are both
    // given the name "Stack.ini".
    TestConfigFolder config;
    UPnPStack stack("Stack.ini");
    auto* module = new UPnPRUIServerControlPointModule(&stack, "Stack.ini");
    EXPECT_STREQ("RUIServer", module->GetName().c_str());
    EXPECT_EQ(0x6000ul, module->GetFirstID());
    // The range covers 0x200, that is 512 IDs, of which only 0x6000 to 0x6007 belong to named
    // commands. An ID inside the range is therefore no guarantee of a name, as 0x6008 shows.
    EXPECT_EQ(0x61FFul, module->GetLastID());
    const struct {
        unsigned long mID;
        const char* mName;
    } kCases[] = {
        {0x6000, "RUIServerSubscribe"},
        {0x6001, "RUIServerUnSubscribe"},
        {0x6002, "RUIServerAdded"},
        {0x90006003, "RUIServerRemoved"},
        {0x50006004, "RUIServerRelease"},
        {0x6005, "RUIServerGetCompatibleUIs"},
        {0x6006, "RUIServerSetUILifetime"},
        {0x6007, "RUIServerUIListingUpdate"},
        // The removed and release IDs without (or with other) flag bits, and
        // the IDs no command has.
        {0x6003, nullptr},
        {0x6004, nullptr},
        {0x10006003, nullptr},
        {0x40006004, nullptr},
        {0x80006003, nullptr},
        {0x90006004, nullptr},
        {0x6008, nullptr},
        {0x1000, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mID);
        // The command is a local object that ends with each pass, so it is made with kNone; the
        // tests that want a command carried out use new together with kPerform.
        TestCommand command(&stack, c.mID, nullptr, TestCommand::kNone);
        const char* name = module->GetCommandName(&command);
        if (c.mName == nullptr)
            EXPECT_EQ(nullptr, name);
        else
            EXPECT_STREQ(c.mName, name);
    }
}

TEST(RUIServerControlPointModule, SearchWithSSDPOffDoesNothingAndRaisesNoError)
{
    RUIServerHost host;
    ASSERT_TRUE(host.Ok());
    ASSERT_NE(nullptr, host.Module()->GetRUISContext());
    // A precondition of the test: without an SSDP client there is nothing to search with. If one
    // existed, the missing errors below would prove nothing about this case.
    EXPECT_EQ(nullptr, host.Module()->GetRUISContext()->mControlPoint->mSSDPClient);
    LogCapture log;
    host.Stack().searchDevices();
    // The stack's module completes it (unnotified) once every module had it.
    ASSERT_TRUE(host.Pump([&] { return log.Count("'SearchDevices'") > 0; }));
    EXPECT_EQ(0u, log.Count("Returning error"));
    EXPECT_EQ(0u, log.Count("Unable to perform RUI server command"));
}

TEST(RUIServerControlPointModule, ManualAddAndRemove)
{
    RUIServerHost host;
    ASSERT_TRUE(host.Ok());
    LogCapture log;
    ASSERT_TRUE(host.Discover());
    UPnPRUIServer* server = host.Server(false);
    EXPECT_EQ(kUPnPDevice_RUIServer, server->getDeviceType());
    EXPECT_STREQ("Living-room UI server", server->mFriendlyName.c_str());
    EXPECT_STREQ(kRUIServerUDN, server->mUDN.c_str());
    EXPECT_STREQ(kRUIServerDeviceType, server->mDeviceType.c_str());
    EXPECT_STREQ("Ondex tests", server->mManufacturer.c_str());
    // The icon data went with the added command to the object.
    EXPECT_EQ(host.Server().Url("/icons/server.png"), server->GetDeviceIconURL(1, nullptr, nullptr).c_str());
    // The UDN first, the friendly name second.
    EXPECT_EQ(1u, log.Count("RUIServerAdded '" + std::string(kRUIServerUDN) + "', 'Living-room UI server' (Ptr="));
    EXPECT_EQ(1u, log.Count("RUI server added Living-room UI server (UDN=" + std::string(kRUIServerUDN) + ")"));

    host.Stack().removeDevice(kRUIServerUDN, "");
    ASSERT_TRUE(host.Pump([&] { return host.Count(kCmdRUIServerRemoved_ID) == 1; }));
    // The host still holds the object when it sees the removed command, so letting go of it is
    // waited for separately.
    ASSERT_TRUE(host.Pump([&] { return host.Server(true) == nullptr; }));
    EXPECT_EQ(0u, log.Count("Returning error"));
}

TEST(RUIServerControlPointModule, CommandsItCannotCarryOutGiveMinusFour)
{
    RUIServerHost host;
    ASSERT_TRUE(host.Ok());
    ASSERT_TRUE(host.Discover());
    LogCapture log;
    // A remote-UI command without a device record.
    const unsigned long noDevice =
        (new TestCommand(&host.Stack(), kCmdRUIServerSetUILifetime_ID, nullptr, TestCommand::kPerform))->mUniqueID;
    const RUISeen* seen = host.WaitFor(noDevice);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(-4, seen->mError);
    // "(nil)" is how glibc prints a null pointer, so this text depends on the C library.
    EXPECT_EQ(1u, log.Count("Unable to perform RUI server command (ID=0x6006) (Device=(nil))"));
    // An ID of the range that no command has, on a device.
    void* handle = host.Server(false)->getEngineHandle();
    // 0x6010 lies between 0x6000 and 0x61FF, so it belongs to this module although no command has
    // it. Passing a real device record rules out the missing device as the reason for the -4.
    const unsigned long unknown =
        (new TestCommand(&host.Stack(), 0x6010, nullptr, TestCommand::kPerform, handle))->mUniqueID;
    seen = host.WaitFor(unknown);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(-4, seen->mError);
    EXPECT_EQ(1u, log.Count("Unable to perform RUI server command (ID=0x6010)"));
}

TEST(RUIServerControlPointModule, ListingCommandOwnsItsListUntilDeleted)
{
    // Escaped by hand for two layers: the entities protect the markup inside the SOAP answer, and
    // each \\\" puts a backslash and a quote into the JSON script, which reads as a plain quote.
    const std::string listing = "&lt;uilist&gt;&lt;ui&gt;&lt;uiID&gt;1&lt;/uiID&gt;&lt;name&gt;One&lt;/name&gt;"
                                "&lt;protocol shortName=\\\"P\\\"&gt;&lt;uri&gt;http://h/1&lt;/uri&gt;"
                                "&lt;/protocol&gt;&lt;/ui&gt;&lt;/uilist&gt;";
    // The two answers are used in turn, the listing for the first call and fault 501 for the
    // second.
    RUIServerHost host("{\"GetCompatibleUIs\": [{\"response\": {\"UIListing\": \"" + listing +
                       "\"}}, {\"fault\": 501}]}");
    ASSERT_TRUE(host.Ok());
    ASSERT_TRUE(host.Discover());
    // Kept only to compare with null later. The list goes away with its command, so it must not be
    // read after WaitFor returns.
    RUIServerApplicationList* list = nullptr;
    bool failedHoldsNone = false;
    host.mOnCompletion = [&](UPnPCommand* aCommand) {
        // The hook sees other commands too, and the cast below is valid only for this ID.
        if (aCommand->mCommandID != kCmdRUIServerGetCompatibleUIs_ID)
            return;
        auto* command = static_cast<CmdRUIServerGetCompatibleUIs*>(aCommand);
        if (command->mError == 0)
            list = command->mApplicationList;
        else
            failedHoldsNone = command->mApplicationList == nullptr && command->mUIListing.IsEmpty();
    };
    const unsigned long ok = host.Server(false)->GetCompatibleUIs("", "*")->mUniqueID;
    const RUISeen* seen = host.WaitFor(ok);
    ASSERT_NE(nullptr, seen);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ((std::vector<std::string>{"1:One"}), seen->mApplications);
    // Handled and deleted by now, with its list (AddressSanitizer reports a leak otherwise).
    const unsigned long failed = host.Server(false)->GetCompatibleUIs("", "*")->mUniqueID;
    seen = host.WaitFor(failed);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(501, seen->mError);
    // The flag starts as false, so this also proves that the hook ran for the failed command.
    EXPECT_TRUE(failedHoldsNone);
}

TEST(RUIServerControlPointModule, CommandsWhileTheStackIsStopped)
{
    RUIServerHost host;
    ASSERT_TRUE(host.Ok());
    ASSERT_TRUE(host.Discover());
    host.Stack().stop();
    // Stopping deleted the device objects; a remote-UI command is refused with -3.
    EXPECT_EQ(nullptr, host.Server(true));
    const unsigned long id =
        (new TestCommand(&host.Stack(), kCmdRUIServerSetUILifetime_ID, nullptr, TestCommand::kPerform))->mUniqueID;
    // With the stack stopped, the refused command is fetched by a single direct call, and the
    // record is then looked up in mSeen by its ID instead of through WaitFor.
    host.Stack().handleEvent();
    const RUISeen* seen = nullptr;
    for (const RUISeen& s : host.mSeen)
        if (s.mUniqueID == id)
            seen = &s;
    ASSERT_NE(nullptr, seen);
    // The same command without a device gives -4 while the stack runs. Getting -3 here means that
    // the stopped state is checked before the device.
    EXPECT_EQ(-3, seen->mError);
}

} // namespace
