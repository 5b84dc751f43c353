// The recording probe of a media server's discovery and the LastChange
// events of its ScheduledRecording service, on the scripted fake server.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UPnP/ControlPoint/MediaServer/ContentServerCommands.h"
#include "UPnP/ControlPoint/ScheduledRecording/Ondex_ScheduledRecording.h"
#include "platform/zoLog/zoLog.h"
#include "support/LogCapture.h"
#include "RecordingServer.h"

namespace {

using ScheduledRecordingProbeTest = RecordingServerTest;

// A server whose description lacks the recording service is still announced with status OK. Both
// request counts are added up, so a zero sum means that neither probe action was sent.
TEST_F(ScheduledRecordingProbeTest, NoServiceSendsNothingAndTheServerIsAnnounced)
{
    mScript.mRoot = "minidlna/rootDesc.xml";
    ASSERT_TRUE(Announce()) << mDevice.Error();
    const ServerSeen* added = mHost.Last(kCmdContentServerAdded_ID);
    EXPECT_EQ(kOndexStatus_OK, added->mError);
    EXPECT_FALSE(added->mfSRS);
    EXPECT_EQ(0u, Requests("GetSortCapabilities") + Requests("GetStateUpdateID"));
    EXPECT_FALSE(mServer->HasSRS());
}

TEST_F(ScheduledRecordingProbeTest, ValuesReachTheContentServer)
{
    ASSERT_TRUE(Announce()) << mDevice.Error();
    EXPECT_TRUE(mServer->HasSRS());
    // The numbers come from the script's default answers: the update ID 9 and the sort capability
    // srs:title with level 2. They are read back through the module, which shows that the probe's
    // results were stored on the server object.
    EXPECT_EQ(9ul, mModule->GetStateUpdateID(mServer));
    unsigned long level = 0;
    EXPECT_STREQ("srs:title", mModule->GetSortCapabilities(mServer, &level).c_str());
    EXPECT_EQ(2ul, level);
    EXPECT_EQ("", Arguments("GetSortCapabilities")) << "empty action element";
}

// Failures of the probe never cost the server: present stays 1, the value
// that failed stays unset and a warning names the action and the code.
struct ProbeFailure {
    const char* mName;
    // Each pair holds a control path with the action after "#" and the answer to script for it.
    // The test writes them over the default answers, so actions not listed keep working.
    std::vector<std::pair<std::string, std::string>> mAnswers;
    std::vector<std::string> mRoutes;
    const char* mAction;
    // The code expected in the warning: either the device's own fault number, such as 401, or one
    // of the engine's status values when the failure was found locally.
    int mCode;
    // These two flags tell which value must still arrive. In each case exactly one is true, which
    // proves that a failure of one action leaves the result of the other alone.
    bool mfSortCapsSet;
    bool mfIDSet;
};

class ScheduledRecordingProbeFailureTest : public RecordingServerTest,
                                           public ::testing::WithParamInterface<ProbeFailure> {};

TEST_P(ScheduledRecordingProbeFailureTest, ServerAnnouncedWithTheValueUnset)
{
    const ProbeFailure& c = GetParam();
    for (const auto& a : c.mAnswers)
        mScript.mAnswers[a.first] = a.second;
    mScript.mExtraRoutes = c.mRoutes;
    LogCapture log;
    ASSERT_TRUE(Announce()) << mDevice.Error();
    const ServerSeen* added = mHost.Last(kCmdContentServerAdded_ID);
    EXPECT_EQ(kOndexStatus_OK, added->mError);
    EXPECT_TRUE(added->mfSRS);
    EXPECT_EQ(c.mfSortCapsSet ? "srs:title" : "", added->mSRSSortCaps);
    EXPECT_EQ(c.mfSortCapsSet ? 2u : 0u, added->mSRSSortLevelCap);
    EXPECT_EQ(c.mfIDSet ? 9u : 0u, added->mSRSStateUpdateID);
    // At least one request rather than exactly one, because the HTTP client may repeat a request
    // whose connection was reset.
    EXPECT_LE(1u, Requests("GetStateUpdateID")) << "the second action is still asked";
    // For the 401 case the text looked for ends in "(error = 401)". Without an answer the code can
    // be one of two negative numbers, so the text stops after the minus sign and matches both.
    std::string expected = std::string("ScheduledRecording ") + c.mAction + " failed on server 'Ondex Test Server' (error = " +
                           // no answer: -1 or the HTTP client's interrupt code
                           (c.mCode == kOndexStatus_NoAnswer ? std::string("-") : std::to_string(c.mCode) + ")");
    bool found = false;
    for (const LogCapture::Record& r : log.Records())
        found = found || (r.level == kzoLog_Warning && r.text.find(expected) != std::string::npos);
    EXPECT_TRUE(found) << expected;
}

// The cases cover a fault, a response without its argument, a service description that lacks the
// action, and a reset connection. The last argument turns mName into the suffix of the test name,
// so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Probe, ScheduledRecordingProbeFailureTest,
    ::testing::Values(
        ProbeFailure{"Fault401OnSortCaps", {{"/ctl/ScheduledRecording#GetSortCapabilities", Fault(401)}}, {},
                     "GetSortCapabilities", 401, false, true},
        ProbeFailure{"MissingId", {{"/ctl/ScheduledRecording#GetStateUpdateID", Response({})}}, {},
                     "GetStateUpdateID", kOndexStatus_MissingArgument, true, false},
        ProbeFailure{"NoSortCapsInSCPD", {},
                     {"\"/ScheduledRecording.xml\": {\"file\": \"mediaserver/ScheduledRecordingNoSort.xml\"}"},
                     "GetSortCapabilities", kOndexStatus_NoSuchService, false, true},
        ProbeFailure{"NoAnswer", {{"/ctl/ScheduledRecording#GetStateUpdateID", "{\"reset\": true}"}}, {},
                     "GetStateUpdateID", kOndexStatus_NoAnswer, true, false}),
    [](const ::testing::TestParamInfo<ProbeFailure>& anInfo) { return std::string(anInfo.param.mName); });

// LastChange events through the server's subscription.
struct Change {
    std::string mEventName, mObjectID;
    unsigned long mUpdateID;
    // EXPECT_EQ on two vectors of changes needs this comparison, and the stream operator below
    // makes a failure print as name(object,ID) instead of raw bytes.
    bool operator==(const Change& o) const
    {
        return mEventName == o.mEventName && mObjectID == o.mObjectID && mUpdateID == o.mUpdateID;
    }
};
std::ostream& operator<<(std::ostream& aStream, const Change& aChange)
{
    return aStream << aChange.mEventName << "(" << aChange.mObjectID << "," << aChange.mUpdateID << ")";
}

// Brings a server up to a live subscription and then plays the device's part by posting
// notifications to the engine's event port. The changes come back as completed commands, are
// collected in mChanges and are returned by Event.
class ScheduledRecordingEventTest : public RecordingServerTest {
protected:
    void SetUp() override
    {
        // Each event path gets its own subscription ID. Event sends uuid:srs, so its notifications
        // are matched to the recording service and not to one of the others.
        mScript.mExtraRoutes = {Granted("/evt/ContentDir", "uuid:cds"), Granted("/evt/ConnectionMgr", "uuid:cm"),
                                Granted("/evt/X_MS_MediaReceiverRegistrar", "uuid:mrr"),
                                Granted("/evt/X_ServiceManager", "uuid:sm"),
                                Granted("/evt/ScheduledRecording", "uuid:srs")};
        // Installed before the server is announced so that no change is missed. The fields are
        // copied into strings because the command does not outlive its completion.
        mHost.mOnCompletion = [this](UPnPCommand* aCommand) {
            if (aCommand->mCommandID == kCmdSRSStateChange_ID) {
                CmdSRSStateChange* c = static_cast<CmdSRSStateChange*>(aCommand);
                mChanges.push_back(Change{c->mEventName.c_str(), c->mObjectID.c_str(), c->mUpdateID});
            }
        };
        ASSERT_TRUE(Announce()) << mDevice.Error();
        mServer->SubscribeToEvents();
        ASSERT_TRUE(mHost.Pump([&] { return mHost.Count(kCmdContentServerSubscribe_ID) > 0; }));
        ASSERT_EQ(kOndexStatus_OK, mHost.Last(kCmdContentServerSubscribe_ID)->mError);
        // The engine chooses its event port at run time, so the test learns it from the callback
        // header of the SUBSCRIBE requests. The first one found is used, and a port of 0 marks
        // that none was found yet.
        for (const std::string& r : mDevice.Requests()) {
            if (r.find("SUBSCRIBE /evt/ScheduledRecording ") == 0)
                mfSubscribedSRS = true;
            size_t at = r.find("CALLBACK: <http://127.0.0.1:");
            if (at != std::string::npos && mGENAPort == 0) {
                // The text searched for is 28 characters long, so the port starts at at + 28 and
                // stoi stops at the slash. The path runs from that slash up to the closing
                // bracket: for 5000/evt the port is 5000 and the path /evt.
                mGENAPort = (uint16_t)std::stoi(r.substr(at + 28));
                size_t path = r.find('/', at + 28);
                mCallbackPath = r.substr(path, r.find('>', path) - path);
            }
        }
        ASSERT_NE(0, mGENAPort);
    }

    // Sends one LastChange value and returns only the changes it caused, since the list is cleared
    // first. A caller that passes aStatus judges the HTTP status itself; otherwise anything but
    // 200 fails the test.
    std::vector<Change> Event(const std::string& aLastChange, int* aStatus = nullptr)
    {
        mChanges.clear();
        int status = mDevice.Notify(mGENAPort, mCallbackPath, "uuid:srs",
                                    FakeDevice::PropertySet("LastChange", XmlEscape(aLastChange)));
        if (aStatus != nullptr)
            *aStatus = status;
        else
            EXPECT_EQ(200, status);
        // Until no further change arrives for a while.
        size_t seen = 0;
        // Each round pumps for the full 150, and the loop ends after a round that brought nothing
        // new. A long series of changes is therefore collected whole, while an event without
        // effect costs a single round.
        do {
            seen = mChanges.size();
            mHost.Pump([&] { return false; }, 150);
        } while (mChanges.size() != seen);
        return mChanges;
    }

    static std::string StateEvent(const std::string& anInner)
    {
        return "<StateEvent xmlns=\"urn:schemas-upnp-org:av:srs-event\">" + anInner + "</StateEvent>";
    }

    std::vector<Change> mChanges;
    uint16_t mGENAPort = 0;
    std::string mCallbackPath;
    bool mfSubscribedSRS = false;
};

TEST_F(ScheduledRecordingEventTest, RecordingServiceIsPartOfTheSubscriptionSet)
{
    EXPECT_TRUE(mfSubscribedSRS);
}

TEST_F(ScheduledRecordingEventTest, LastChangeCases)
{
    struct Case {
        const char* mName;
        std::string mValue;
        std::vector<Change> mExpected;
    };
    // Each StateEvent yields at most one change per kind: a later element replaces an earlier one,
    // and an empty object ID cancels it. The changes come out in the engine's fixed order of
    // kinds, which is why s1 precedes t9. A second StateEvent starts afresh, so the same kind can
    // appear twice. An object ID may have 1024 characters but not 1025, and 4294967295 is the
    // largest 32-bit update ID.
    const std::vector<Case> cases = {
        {"SecondOfAKindWins",
         StateEvent("<RecordTaskCreated objectID=\"t1\" updateID=\"3\"/><RecordTaskCreated objectID=\"t2\" "
                    "updateID=\"4\"/>"),
         {{"RecordTaskCreated", "t2", 4}}},
        {"TableOrderNotDocumentOrder",
         StateEvent("<RecordTaskDeleted objectID=\"t9\" updateID=\"6\"/><RecordScheduleCreated objectID=\"s1\" "
                    "updateID=\"5\"/>"),
         {{"RecordScheduleCreated", "s1", 5}, {"RecordTaskDeleted", "t9", 6}}},
        {"NoUpdateIDIgnored", StateEvent("<RecordScheduleModified objectID=\"s1\"/>"), {}},
        {"UpdateIDNotANumberIgnored", StateEvent("<RecordScheduleModified objectID=\"s1\" updateID=\"x\"/>"), {}},
        {"EmptyObjectIDWithdraws",
         StateEvent("<RecordScheduleDeleted objectID=\"s1\" updateID=\"2\"/><RecordScheduleDeleted objectID=\"\" "
                    "updateID=\"3\"/>"),
         {}},
        {"InvalidXML", "<StateEvent><RecordTaskCreated objectID=\"t\" updateID=\"1\">", {}},
        {"TwoStateEvents",
         StateEvent("<RecordScheduleModified objectID=\"a\" updateID=\"1\"/>") +
             StateEvent("<RecordScheduleModified objectID=\"b\" updateID=\"2\"/>"),
         {{"RecordScheduleModified", "a", 1}, {"RecordScheduleModified", "b", 2}}},
        {"UnknownAndDeeperElementsSkipped",
         StateEvent("<Other objectID=\"o\" updateID=\"1\"/><wrap><RecordTaskModified objectID=\"d\" "
                    "updateID=\"1\"/></wrap><RecordTaskModified objectID=\"m\" updateID=\"8\"/>"),
         {{"RecordTaskModified", "m", 8}}},
        {"ControlCharacterInObjectID", StateEvent("<RecordTaskCreated objectID=\"a&#9;b\" updateID=\"1\"/>"), {}},
        {"ObjectIDOver1KiB",
         StateEvent("<RecordTaskCreated objectID=\"" + std::string(1025, 'x') + "\" updateID=\"1\"/>"), {}},
        {"ObjectIDOf1KiB",
         StateEvent("<RecordTaskCreated objectID=\"" + std::string(1024, 'x') + "\" updateID=\"1\"/>"),
         {{"RecordTaskCreated", std::string(1024, 'x'), 1}}},
        {"EntitiesUnescapedOnce", StateEvent("<RecordTaskCreated objectID=\"a&amp;b\" updateID=\"4294967295\"/>"),
         {{"RecordTaskCreated", "a&b", 4294967295ul}}},
        {"DoctypeRefused",
         "<!DOCTYPE x [<!ENTITY e \"boom\">]>" + StateEvent("<RecordTaskCreated objectID=\"&e;\" updateID=\"1\"/>"),
         {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mExpected, Event(c.mValue)) << c.mName;
}

TEST_F(ScheduledRecordingEventTest, InvalidXMLLogsOnce)
{
    LogCapture log;
    EXPECT_TRUE(Event("<StateEvent><a></StateEvent>").empty());
    EXPECT_EQ(1u, log.Count("Cannot process ScheduledRecording event: invalid XML\n"));
}

TEST_F(ScheduledRecordingEventTest, AtMost64StateEventsOneWarning)
{
    LogCapture log;
    std::string value;
    for (int i = 0; i < 10000; ++i)
        value += "<StateEvent><RecordTaskCreated objectID=\"t\" updateID=\"" + std::to_string(i) + "\"/></StateEvent>";
    // Passing the status keeps Event from insisting on 200, as this body may be too large for the
    // engine to accept.
    int status = 0;
    std::vector<Change> changes = Event("<Events>" + value + "</Events>", &status);
    if (status == 413 || status == 0) {
        // Above the engine's event-body limit: refused as a whole (413, or the connection
        // closed while the rest of the body was still being sent).
        EXPECT_TRUE(changes.empty());
    } else {
        EXPECT_EQ(200, status);
        EXPECT_EQ(64u, changes.size());
        EXPECT_EQ(1u, log.Count("StateEvent elements, the rest dropped"));
    }
    // Small enough to be accepted, but six over the limit. The first 64 are kept, with IDs 0 to
    // 63, so the last change carries 63, and one warning covers the six that were dropped.
    std::string bounded;
    for (int i = 0; i < 70; ++i)
        bounded += "<StateEvent><RecordTaskCreated objectID=\"t\" updateID=\"" + std::to_string(i) + "\"/></StateEvent>";
    // The large event above may have logged the same warning, so the capture is emptied before the
    // count is checked again.
    log.Clear();
    changes = Event(bounded);
    ASSERT_EQ(64u, changes.size());
    EXPECT_EQ(63ul, changes.back().mUpdateID);
    EXPECT_EQ(1u, log.Count("StateEvent elements, the rest dropped"));
}

// The stored ID moves only upward: 9 ignores 5, rises to 4294967295 and then ignores 4. The
// comparison has to be unsigned, because as a signed 32-bit number 4294967295 would be -1 and lose
// to 9.
TEST_F(ScheduledRecordingEventTest, HandledChangesRaiseTheStateUpdateIDNeverLower)
{
    EXPECT_EQ(9ul, mServer->GetSRSStateUpdateID());
    Event(StateEvent("<RecordTaskCreated objectID=\"t\" updateID=\"5\"/>"));
    EXPECT_EQ(9ul, mServer->GetSRSStateUpdateID());
    Event(StateEvent("<RecordTaskCreated objectID=\"t\" updateID=\"4294967295\"/>"));
    EXPECT_EQ(4294967295ul, mServer->GetSRSStateUpdateID());
    Event(StateEvent("<RecordTaskCreated objectID=\"t\" updateID=\"4\"/>"));
    EXPECT_EQ(4294967295ul, mServer->GetSRSStateUpdateID());
}

} // namespace

namespace {

// A device that was never probed (the stack only watches discovery) has no
// probe set: its events are parsed and dropped, whatever their size.
TEST(ScheduledRecordingLastChangeTest, NeverProbedDeviceOrNoValueGivesNothing)
{
    // Both structs are zero-initialised, so the device has no probe set, and the link set below is
    // the only valid pointer in them. The 10000 elements go far beyond the limit of 64.
    UPnPDevice device = {};
    UPnPService service = {};
    service.mDevice = &device;
    std::string value;
    for (int i = 0; i < 10000; ++i)
        value += "<StateEvent><RecordTaskCreated objectID=\"t\" updateID=\"1\"/></StateEvent>";
    // The calls cover a large value, a null value, a null service and a null element. There is no
    // result to compare, so returning from all four without a crash is what passes the test.
    Ondex_SRS_CB_Event_LastChange(&service, value.c_str());
    Ondex_SRS_CB_Event_LastChange(&service, nullptr);
    Ondex_SRS_CB_Event_LastChange(nullptr, "<StateEvent/>");
    Ondex_SRS_ProcessStateEvent(&service, nullptr);
    SUCCEED() << "no command source is reached without a probe set";
}

} // namespace
