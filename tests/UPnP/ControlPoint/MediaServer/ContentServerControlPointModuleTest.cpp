// The content-server and service-manager modules on a running stack.

#include <gtest/gtest.h>

#include "UPnP/ControlPoint/MediaServer/ContentServerControlPointModule.h"
#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/ControlPoint/X_ServiceManager/X_ServiceManagerControlPointModule.h"
#include "support/LogCapture.h"
#include "support/ServerStack.h"

namespace {

// Checks how the two control-point modules treat commands and events they cannot serve, how
// commands are named and how container rules are read. A minimal command, made with any ID and no
// device, passes through the stack to the module whose ID range holds it and comes back to the
// host as a completed record. Other tests call the module directly to see whether it claims an
// item or leaves it to the next one.
class BareCommand : public UPnPCommand {
public:
    // Performs itself in the constructor, so creating one is enough to submit it.
    BareCommand(UPnPStack* aStack, unsigned long anID) : UPnPCommand(aStack, nullptr, anID) { performCommand(); }
};

TEST(ContentServerControlPointModuleTest, CommandNames)
{
    ServerStack host;
    // A null name marks an ID without one: 0x4001 and 0x4010 lie inside the module's range of
    // 0x4000 to 0x41FF but are not named. Two IDs carry high bits that belong to the ID and must
    // be matched too.
    struct {
        unsigned long mID;
        const char* mName;
    } names[] = {{0x4000, "ServerSubscribe"}, {0x4002, "UpdateID"}, {0x4004, "Updating"}, {0x4005, "Browse"},
                 {0x4006, "ContentServerAdded"}, {0x4008, "ProtocolInfo"}, {0x4009, "MediaReceiverRegistrarUpdate"},
                 {0x400A, "IsAuthorized"}, {0x400B, "IsValidated"}, {0x400C, "Search"},
                 {0x400D, "X_GetDLNAUploadProfiles"}, {0x400E, "ServerUnSubscribe"}, {0x400F, "FreeFormQuery"},
                 {0x50004003, "ServerRelease"}, {0x90004007, "ContentServerRemoved"}, {0x4001, nullptr},
                 {0x4010, nullptr}};
    for (const auto& n : names) {
        UPnPCommand command(&host.Stack(), nullptr, n.mID, 1);
        const char* name = host.Module().GetCommandName(&command);
        if (n.mName == nullptr)
            EXPECT_EQ(nullptr, name) << std::hex << n.mID;
        else
            EXPECT_STREQ(n.mName, name) << std::hex << n.mID;
    }
    EXPECT_STREQ("ContentServer", host.Module().GetName().c_str());
    EXPECT_EQ(0x4000ul, host.Module().GetFirstID());
    EXPECT_EQ(0x41FFul, host.Module().GetLastID());
}

TEST(ContentServerControlPointModuleTest, CommandsWithoutDeviceAreRefusedWithMinusFour)
{
    ServerStack host;
    ASSERT_TRUE(host.Stack().start());
    // The stack added the service-manager module at its start.
    EXPECT_TRUE(host.Stack().HasModule("X_ServiceManager"));
    LogCapture log;
    // Commands of their ranges without a device (the IDs name no command class).
    unsigned long browse = (new BareCommand(&host.Stack(), 0x4010))->mUniqueID;
    unsigned long manager = (new BareCommand(&host.Stack(), 0x3005))->mUniqueID;
    // Waits for both records, so the checks do not depend on which module finishes first.
    ASSERT_TRUE(host.Pump([&] { return host.ByUniqueID(browse) && host.ByUniqueID(manager); }));
    EXPECT_EQ(kOndexStatus_NoSuchService, host.ByUniqueID(browse)->mError);
    EXPECT_EQ(kOndexStatus_NoSuchService, host.ByUniqueID(manager)->mError);
    // Counted before Perform() is called directly below with a second command of the same ID.
    EXPECT_EQ(1u, log.Count("Unable to perform content server command (ID=0x4010) (Device=(nil))"));
    // Completed with -4 and taken: no other module is offered it.
    UPnPCommand unknown(&host.Stack(), nullptr, 0x4010);
    EXPECT_TRUE(host.Module().Perform(&host.Stack(), &unknown));
    EXPECT_EQ(1, unknown.mfCompleted);
    EXPECT_EQ(kOndexStatus_NoSuchService, unknown.mError);
    // The quotes are empty because this ID has no name.
    EXPECT_EQ(1u, log.Count("Unable to perform X_ServiceManager command ''(ID=0x3005)"));
}

TEST(ContentServerControlPointModuleTest, EventsOfAServerWithoutDeviceObjectAreTakenAndDropped)
{
    ServerStack host;
    ASSERT_TRUE(host.Stack().start());
    int record = 0;  // an engine record the host never received an added command for
    const unsigned long dropped[] = {kCmdContentServerUpdated_ID, kCmdContentServerUpdating_ID,
                                     kCmdContentServerMediaReceiverRegistrarUpdated_ID,
                                     kCmdContentServerProtocolInfo_ID};
    for (unsigned long id : dropped) {
        // Starts as false, so a true afterwards must have been set by the module.
        bool handled = false;
        EXPECT_EQ(nullptr, host.Module().NewCommand(&host.Stack(), id, &record, &handled)) << std::hex << id;
        EXPECT_TRUE(handled) << "no later module is asked: " << std::hex << id;
    }
    // Starts as true for the opposite reason: the module has to clear it for an ID it does not
    // know.
    bool handled = true;
    EXPECT_EQ(nullptr, host.Module().NewCommand(&host.Stack(), 0x4001, &record, &handled));
    EXPECT_FALSE(handled);
}

TEST(ContentServerControlPointModuleTest, ASecondModuleOfTheNameIsDeletedByTheStack)
{
    ServerStack host;
    // The constructor registers the module with the stack, so the pointer is not kept. The first
    // module of the name has to stay in place, both now and after the start.
    new UPnPContentServerControlPointModule(&host.Stack(), "Stack.ini");
    EXPECT_EQ(&host.Module(), host.Stack().GetModule("ContentServer"));
    ASSERT_TRUE(host.Stack().start());
    EXPECT_EQ(&host.Module(), host.Stack().GetModule("ContentServer"));
}

TEST(ContentServerControlPointModuleTest, ContainerRulesAreReadAtStart)
{
    // Each rule name under DeviceMatchingRules points to a section of the same name that maps a
    // kind to its list. R has one filled and one empty entry, and Empty has just a kind that is
    // not asked for.
    ServerStack host(ServerStackConfig("[DeviceMatchingRules]\nR=ModelName contains \"x\"\nEmpty=Server contains \"y\"\n"
                                       "[R]\nmusic=1,2\nvideo=\n[Empty]\nother=3\n"));
    EXPECT_TRUE(host.Module().GetShortcutList("R", "music").IsEmpty()) << "nothing before the start";
    ASSERT_TRUE(host.Stack().start());
    EXPECT_STREQ("1,2", host.Module().GetShortcutList("R", "music").c_str());
    EXPECT_TRUE(host.Module().GetShortcutList("R", "video").IsEmpty());
    // An unknown kind, an empty value and an unknown rule all give an empty string, so a caller
    // cannot tell them apart.
    EXPECT_TRUE(host.Module().GetShortcutList("R", "picture").IsEmpty());
    EXPECT_TRUE(host.Module().GetShortcutList("Empty", "music").IsEmpty());
    EXPECT_TRUE(host.Module().GetShortcutList("Missing", "music").IsEmpty());
    // A reload starts from an emptied table.
    host.Module().LoadContainerRules(&host.Stack());
    // The same value as before the reload: the entries are neither lost nor appended to the old
    // ones.
    EXPECT_STREQ("1,2", host.Module().GetShortcutList("R", "music").c_str());
}

} // namespace
