// The scheduled-recording commands on the scripted recording server: each
// command's wire form and out-fields, failures, dispatch and names.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "UPnP/ControlPoint/ScheduledRecording/Ondex_ScheduledRecording.h"
#include "UPnP/ControlPoint/Stack/Device.h"
#include "support/LogCapture.h"
#include "RecordingServer.h"

namespace {

typedef std::map<std::string, std::string> Fields;

// The command's fields as text, read before the command is deleted.
#define SRS_READ_I(t, f, a) SRS_READ_##t(f)
#define SRS_READ_O(t, f) SRS_READ_##t(f)
#define SRS_READ_S(f) out[#f] = c->f.c_str();
#define SRS_READ_U(f) out[#f] = std::to_string(c->f);
Fields Read(UPnPCommand* aCommand)
{
    Fields out;
    switch (aCommand->mCommandID) {
#define SRS_READ_COMMAND(A, name, factory)                    \
    case kCmdSRS##A##_ID: {                                   \
        CmdSRS##A* c = static_cast<CmdSRS##A*>(aCommand);     \
        (void)c;                                              \
        ONDEX_SRS_FIELDS_##A(SRS_READ_I, SRS_READ_O) break;   \
    }
        ONDEX_SRS_ACTIONS(SRS_READ_COMMAND)
    default:
        break;
    }
    return out;
}

struct CommandCase {
    const char* mAction;
    std::function<UPnPCommand*(UPnPScheduledRecordingControlPointModule*, UPnPContentServer*)> mMake;
    std::string mArguments;                                  // the action element's content
    std::vector<std::pair<std::string, std::string>> mAnswer;  // response members
    Fields mOut;                                             // out-fields after success
};

const std::string kEsc = "a&<\"b";
const std::string kEscSent = "a&amp;&lt;&quot;b";

std::vector<CommandCase> Cases()
{
    typedef UPnPScheduledRecordingControlPointModule M;
    typedef UPnPContentServer S;
    return {
        {"CreateRecordSchedule", [](M* m, S* s) { return m->CreateRecordSchedule(s, ("<srs>" + kEsc).c_str()); },
         "<Elements>&lt;srs&gt;" + kEscSent + "</Elements>",
         {{"RecordScheduleID", "s1"}, {"Result", "&lt;srs/&gt;"}, {"UpdateID", "3"}},
         {{"mRecordScheduleID", "s1"}, {"mResult", "<srs/>"}, {"mUpdateID", "3"}}},
        {"GetRecordSchedule", [](M* m, S* s) { return m->GetRecordSchedule(s, kEsc.c_str(), "*"); },
         "<RecordScheduleID>" + kEscSent + "</RecordScheduleID><Filter>*</Filter>",
         {{"Result", "r"}, {"UpdateID", "4"}}, {{"mResult", "r"}, {"mUpdateID", "4"}}},
        {"DeleteRecordSchedule", [](M* m, S* s) { return m->DeleteRecordSchedule(s, "s1"); },
         "<RecordScheduleID>s1</RecordScheduleID>", {}, {}},
        {"EnableRecordSchedule", [](M* m, S* s) { return m->EnableRecordSchedule(s, "s2"); },
         "<RecordScheduleID>s2</RecordScheduleID>", {}, {}},
        {"DisableRecordSchedule", [](M* m, S* s) { return m->DisableRecordSchedule(s, "s3"); },
         "<RecordScheduleID>s3</RecordScheduleID>", {}, {}},
        {"GetRecordTask", [](M* m, S* s) { return m->GetRecordTask(s, "t1", "f"); },
         "<RecordTaskID>t1</RecordTaskID><Filter>f</Filter>", {{"Result", "x"}, {"UpdateID", "5"}},
         {{"mResult", "x"}, {"mUpdateID", "5"}}},
        {"DeleteRecordTask", [](M* m, S* s) { return m->DeleteRecordTask(s, "t2"); },
         "<RecordTaskID>t2</RecordTaskID>", {}, {}},
        {"ResetRecordTask", [](M* m, S* s) { return m->ResetRecordTask(s, "t3"); },
         "<RecordTaskID>t3</RecordTaskID>", {}, {}},
        {"EnableRecordTask", [](M* m, S* s) { return m->EnableRecordTask(s, "t4"); },
         "<RecordTaskID>t4</RecordTaskID>", {}, {}},
        {"DisableRecordTask", [](M* m, S* s) { return m->DisableRecordTask(s, kEsc.c_str()); },
         "<RecordTaskID>" + kEscSent + "</RecordTaskID>", {}, {}},
        {"GetRecordTaskConflicts", [](M* m, S* s) { return m->GetRecordTaskConflicts(s, "t5"); },
         "<RecordTaskID>t5</RecordTaskID>", {{"RecordTaskConflictIDList", "t6,t7"}, {"UpdateID", "6"}},
         {{"mRecordTaskConflictIDList", "t6,t7"}, {"mUpdateID", "6"}}},
        {"GetRecordScheduleConflicts", [](M* m, S* s) { return m->GetRecordScheduleConflicts(s, "s4"); },
         "<RecordScheduleID>s4</RecordScheduleID>", {{"RecordScheduleConflictIDList", "s5"}, {"UpdateID", "7"}},
         {{"mRecordScheduleConflictIDList", "s5"}, {"mUpdateID", "7"}}},
        {"BrowseRecordTasks",
         [](M* m, S* s) { return m->BrowseRecordTasks(s, kEsc.c_str(), "<f>", 0, 4294967295ul, "+dc:title"); },
         "<RecordScheduleID>" + kEscSent +
             "</RecordScheduleID><Filter>&lt;f&gt;</Filter><StartingIndex>0</StartingIndex><RequestedCount>4294967295"
             "</RequestedCount><SortCriteria>+dc:title</SortCriteria>",
         {{"Result", "&lt;a&gt;"}, {"NumberReturned", "1"}, {"TotalMatches", "2"}, {"UpdateID", "8"}},
         {{"mResult", "<a>"}, {"mNumberReturned", "1"}, {"mTotalMatches", "2"}, {"mUpdateID", "8"},
          {"mFirstIndex", "0"}, {"mRequestedCount", "4294967295"}}},
        {"BrowseRecordSchedules", [](M* m, S* s) { return m->BrowseRecordSchedules(s, "*", 5, 0, ""); },
         "<Filter>*</Filter><StartingIndex>5</StartingIndex><RequestedCount>0</RequestedCount><SortCriteria>"
         "</SortCriteria>",
         {{"Result", "b"}, {"NumberReturned", "0"}, {"TotalMatches", "0"}, {"UpdateID", "9"}},
         {{"mResult", "b"}, {"mNumberReturned", "0"}, {"mTotalMatches", "0"}, {"mUpdateID", "9"}}},
        {"GetSortCapabilities", [](M* m, S* s) { return m->GetSortCapabilities(s); }, "",
         {{"SortCaps", "srs:title"}, {"SortLevelCap", "2"}}, {{"mSortCaps", "srs:title"}, {"mSortLevelCap", "2"}}},
        {"GetStateUpdateID", [](M*, S* s) { return new CmdSRSGetStateUpdateID(s); }, "", {{"Id", "12"}},
         {{"mStateUpdateID", "12"}}},
        {"GetAllowedValues", [](M* m, S* s) { return m->GetAllowedValues(s, "A_ARG_TYPE_RecordSchedule", "*"); },
         "<DataTypeID>A_ARG_TYPE_RecordSchedule</DataTypeID><Filter>*</Filter>", {{"PropertyInfo", "p"}},
         {{"mPropertyInfo", "p"}}},
        {"GetPropertyList", [](M* m, S* s) { return m->GetPropertyList(s, "d"); }, "<DataTypeID>d</DataTypeID>",
         {{"PropertyList", "l"}}, {{"mPropertyList", "l"}}},
    };
}

class ScheduledRecordingCommandTest : public RecordingServerTest {
protected:
    void SetUp() override
    {
        mHost.mOnCompletion = [this](UPnPCommand* aCommand) {
            unsigned long range = aCommand->mCommandID & kUPnPCommandIDMask;
            if (range >= kUPnPScheduledRecordingFirstCommandID && range <= kUPnPScheduledRecordingLastCommandID)
                mFields[aCommand->mUniqueID] = Read(aCommand);
        };
    }

    const ServerSeen* Wait(unsigned long aUniqueID)
    {
        mHost.Pump([&] { return mHost.ByUniqueID(aUniqueID) != nullptr; });
        return mHost.ByUniqueID(aUniqueID);
    }

    std::map<unsigned long, Fields> mFields;
};

TEST_F(ScheduledRecordingCommandTest, EachCommandSendsItsInFieldsAndFillsItsOutFields)
{
    UseFullService();
    for (const CommandCase& c : Cases())
        mScript.mAnswers[std::string("/ctl/ScheduledRecording#") + c.mAction] = Response(c.mAnswer);
    ASSERT_TRUE(Announce()) << mDevice.Error();
    for (const CommandCase& c : Cases()) {
        UPnPCommand* command = c.mMake(mModule, mServer);
        unsigned long id = command->mUniqueID;
        const ServerSeen* seen = Wait(id);
        ASSERT_NE(nullptr, seen) << c.mAction;
        EXPECT_EQ(kOndexStatus_OK, seen->mError) << c.mAction;
        if (std::string(c.mAction) != "GetSortCapabilities" && std::string(c.mAction) != "GetStateUpdateID") {
            EXPECT_EQ(c.mArguments, Arguments(c.mAction)) << c.mAction;
        }
        for (const auto& f : c.mOut)
            EXPECT_EQ(f.second, mFields[id][f.first]) << c.mAction << " " << f.first;
    }
    // The discovery's own requests of these two carry empty elements too.
    EXPECT_EQ("", Arguments("GetSortCapabilities"));
    EXPECT_EQ("", Arguments("GetStateUpdateID"));
}

TEST_F(ScheduledRecordingCommandTest, WithAnErrorOutFieldsAreEmptyAndZero)
{
    UseFullService();
    mScript.mAnswers["/ctl/ScheduledRecording#*"] = Fault(704);
    mScript.mAnswers["/ctl/ScheduledRecording#BrowseRecordTasks"] =
        Response({{"Result", "r"}, {"NumberReturned", "1"}, {"UpdateID", "3"}});
    ASSERT_TRUE(Announce()) << mDevice.Error();
    for (const CommandCase& c : Cases()) {
        if (std::string(c.mAction) == "GetSortCapabilities" || std::string(c.mAction) == "GetStateUpdateID")
            continue;  // answered by the discovery's script
        unsigned long id = c.mMake(mModule, mServer)->mUniqueID;
        const ServerSeen* seen = Wait(id);
        ASSERT_NE(nullptr, seen) << c.mAction;
        int expected = std::string(c.mAction) == "BrowseRecordTasks" ? kOndexStatus_MissingArgument : 704;
        EXPECT_EQ(expected, seen->mError) << c.mAction;
        for (const auto& f : c.mOut) {
            if (f.first == "mFirstIndex" || f.first == "mRequestedCount")
                continue;
            bool number = f.first.find("ID") == f.first.size() - 2 || f.first.find("Number") != std::string::npos ||
                          f.first.find("Total") != std::string::npos || f.first.find("Level") != std::string::npos;
            if (f.first == "mRecordScheduleID")
                number = false;
            EXPECT_EQ(number ? "0" : "", mFields[id][f.first]) << c.mAction << " " << f.first;
        }
    }
}

TEST_F(ScheduledRecordingCommandTest, WithoutTheServiceMinus4AndNothingSent)
{
    mScript.mRoot = "minidlna/rootDesc.xml";
    ASSERT_TRUE(Announce()) << mDevice.Error();
    size_t before = mDevice.Requests().size();
    for (const CommandCase& c : Cases()) {
        const ServerSeen* seen = Wait(c.mMake(mModule, mServer)->mUniqueID);
        ASSERT_NE(nullptr, seen) << c.mAction;
        EXPECT_EQ(kOndexStatus_NoSuchService, seen->mError) << c.mAction;
    }
    EXPECT_EQ(before, mDevice.Requests().size());
    EXPECT_EQ(0ul, mModule->GetStateUpdateID(mServer));
}

TEST_F(ScheduledRecordingCommandTest, ActionMissingFromTheDescriptionGivesMinus4)
{
    ASSERT_TRUE(Announce()) << mDevice.Error();  // the two-action description
    const ServerSeen* seen = Wait(mModule->GetRecordTaskConflicts(mServer, "t")->mUniqueID);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(kOndexStatus_NoSuchService, seen->mError);
    EXPECT_EQ(0u, Requests("GetRecordTaskConflicts"));
}

TEST_F(ScheduledRecordingCommandTest, CommandDeletedBeforeItsAnswer)
{
    UseFullService();
    mScript.mAnswers["/ctl/ScheduledRecording#DeleteRecordTask"] = "{\"delay_ms\": 300, \"response\": []}";
    ASSERT_TRUE(Announce()) << mDevice.Error();
    CmdSRSDeleteRecordTask* command = mModule->DeleteRecordTask(mServer, "t");
    unsigned long id = command->mUniqueID;
    // Completed (and then deleted by the stack) before the late answer.
    mHost.Stack().GetOndexContext()->SetCommandCompletedNoDevice(command, kOndexStatus_DeviceRemoved, false);
    mHost.Pump([&] { return false; }, 700);
    EXPECT_EQ(1u, Requests("DeleteRecordTask"));
    size_t completions = 0;
    for (const ServerSeen& s : mHost.mSeen)
        completions += s.mUniqueID == id ? 1 : 0;
    EXPECT_EQ(1u, completions) << "the late answer completes nothing";
    EXPECT_EQ(kOndexStatus_DeviceRemoved, mHost.ByUniqueID(id)->mError);
}

class RangeCommand : public UPnPCommand {
public:
    RangeCommand(UPnPDeviceBase* aDevice, unsigned long anID) : UPnPCommand(aDevice, anID, 0) { performCommand(); }
};

// Never performed: only its ID is read.
class NamedOnly : public UPnPCommand {
public:
    explicit NamedOnly(UPnPDeviceBase* aDevice) : UPnPCommand(aDevice, 0, 0) {}
    explicit NamedOnly(UPnPStack* aStack) : UPnPCommand(aStack, nullptr, 0, 0) {}
};

TEST_F(ScheduledRecordingCommandTest, StateChangeIDOrUnknownIDThroughPerformGivesMinus4)
{
    ASSERT_TRUE(Announce()) << mDevice.Error();
    LogCapture log;
    for (unsigned long id : {(unsigned long)kCmdSRSStateChange_ID, 0xB1FFul}) {
        const ServerSeen* seen = Wait((new RangeCommand(mServer, id))->mUniqueID);
        ASSERT_NE(nullptr, seen);
        EXPECT_EQ(kOndexStatus_NoSuchService, seen->mError);
    }
    EXPECT_EQ(2u, log.Count("Unable to perform SRS command"));
}

TEST_F(ScheduledRecordingCommandTest, NamesAndEventCommands)
{
    ASSERT_TRUE(Announce()) << mDevice.Error();
    NamedOnly probe(mServer);
    for (const auto& n : std::vector<std::pair<unsigned long, const char*>>{
             {kCmdSRSEnableRecordTask_ID, "EnableTask"},
             {kCmdSRSDisableRecordTask_ID, "DisableTask"},
             {kCmdSRSBrowseRecordTasks_ID, "BrowseRecordTasks"},
             {kCmdSRSGetPropertyList_ID, "GetPropertyList"}}) {
        probe.mCommandID = (uint32_t)n.first;
        EXPECT_STREQ(n.second, mModule->GetCommandName(&probe));
    }
    probe.mCommandID = kCmdSRSStateChange_ID;
    EXPECT_EQ(nullptr, mModule->GetCommandName(&probe));

    bool handled = false;
    EXPECT_EQ(nullptr, mModule->NewCommand(&mHost.Stack(), kCmdSRSGetRecordTask_ID, mServer->getEngineHandle(), &handled));
    EXPECT_FALSE(handled);
    handled = false;
    int unknown = 0;
    EXPECT_EQ(nullptr, mModule->NewCommand(&mHost.Stack(), kCmdSRSStateChange_ID, &unknown, &handled))
        << "a server the host does not hold";
    EXPECT_TRUE(handled);
}

TEST_F(ScheduledRecordingCommandTest, StateChangeRaisesTheStoredStateUpdateID)
{
    ASSERT_TRUE(Announce()) << mDevice.Error();
    LogCapture log;
    for (unsigned long value : {5ul, 4294967295ul, 4ul}) {
        CmdSRSStateChange* change = new CmdSRSStateChange(mServer);
        change->mUpdateID = value;
        unsigned long id = change->mUniqueID;
        mHost.Stack().GetOndexContext()->SetCommandCompletedNoDevice(change, kOndexStatus_OK, false);
        ASSERT_NE(nullptr, Wait(id));
    }
    EXPECT_EQ(4294967295ul, mModule->GetStateUpdateID(mServer));
    NamedOnly change(mServer);
    change.mCommandID = kCmdSRSStateChange_ID;
    EXPECT_STREQ("Unknown", mHost.Stack().GetCommandName(&change));
    change.mCommandID = kCmdSRSDisableRecordTask_ID;
    EXPECT_STREQ("DisableTask", mHost.Stack().GetCommandName(&change));
}

TEST_F(ScheduledRecordingCommandTest, ManualAddAndRemoveCompleteWithZero)
{
    ASSERT_TRUE(Announce()) << mDevice.Error();
    EXPECT_EQ(kOndexStatus_OK, mHost.Last(kCmdContentServerAdded_ID)->mError);
    mHost.Stack().removeDevice(kServerUDN, mDevice.Url("/rootDesc.xml").c_str());
    EXPECT_TRUE(mHost.Pump([&] { return mHost.Count(kCmdContentServerRemoved_ID) > 0; }));
    // The stack commands every module is offered: accepted, neither performed nor completed.
    for (unsigned long id : {(unsigned long)kCmdManuallyAddDevice_ID, (unsigned long)kCmdManuallyRemoveDevice_ID,
                             (unsigned long)kCmdSearchDevices_ID}) {
        NamedOnly command(&mHost.Stack());
        command.mCommandID = (uint32_t)id;
        command.mError = 12345;
        EXPECT_TRUE(mModule->Perform(&mHost.Stack(), &command));
        EXPECT_EQ(12345, command.mError);
    }
}

} // namespace
