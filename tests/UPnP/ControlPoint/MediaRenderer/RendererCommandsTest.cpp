// Renderer commands on the scripted fake renderer: the set-URI road with its
// retry after a locked transport, the poller restarted by play and seek, the
// next-value question, and the bodies of play, seek, play mode and volume.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "UPnP/ControlPoint/MediaRenderer/GetPositionTask.h"
#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/MediaRenderer/RendererCommands.h"
#include "UPnP/ControlPoint/MediaRenderer/RendererControlPointModule.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "support/GenericCPTestSupport.h"
#include "support/LogCapture.h"
#include "support/RendererStack.h"
#include "support/RendererState.h"
#include "support/StackTestSupport.h"

namespace {

// A scripted success without output arguments. Spec() uses it for actions a test does not script,
// and tests append it to an answer list so that a later attempt succeeds.
const char kOK[] = "{\"response\": {}}";

// gmediarender's transport with SetPlayMode and CurrentPlayMode (NORMAL,
// SHUFFLE) added, a CurrentTrack range 0..10 and four play speeds.
std::string Transport()
{
    // The fixture is edited as plain text: each addition goes in just before the closing tag of
    // its list. If a closing tag were missing, find() would give npos and insert() would throw
    // instead of leaving the description unchanged.
    std::string scpd = ReadDeviceFixture("gmediarender/transport.xml");
    const std::string action =
        "<action><name>SetPlayMode</name><argumentList>"
        "<argument><name>InstanceID</name><direction>in</direction>"
        "<relatedStateVariable>A_ARG_TYPE_InstanceID</relatedStateVariable></argument>"
        "<argument><name>NewPlayMode</name><direction>in</direction>"
        "<relatedStateVariable>CurrentPlayMode</relatedStateVariable></argument>"
        "</argumentList></action>";
    const std::string variable = "<stateVariable sendEvents=\"no\"><name>CurrentPlayMode</name>"
                                 "<dataType>string</dataType><allowedValueList><allowedValue>NORMAL</allowedValue>"
                                 "<allowedValue>SHUFFLE</allowedValue></allowedValueList></stateVariable>";
    scpd.insert(scpd.find("</actionList>"), action);
    scpd.insert(scpd.find("</serviceStateTable>"), variable);
    scpd = SetRange(scpd, "CurrentTrack", 0, 10);
    // The speeds are not in numeric order, and NextValueSteps relies on that. Going up from 2, the
    // neighbour in this list is -2, but the expected answer is 8, so the step goes by value and
    // not by position.
    return SetAllowedValues(scpd, "TransportPlaySpeed", {"1", "2", "-2", "8"});
}

// AVTransport answers by action (JSON members without braces); any other
// action succeeds.
std::string Spec(const std::string& anAnswers)
{
    // The separator is added just when there is something to separate: "\"Stop\": [x]" becomes
    // "\"Stop\": [x], " ahead of the wildcard, while empty answers leave the wildcard alone with
    // no leading comma.
    std::string avt = anAnswers.empty() ? std::string() : anAnswers + ", ";
    // Volume gets the range 0..31 here, and the expected bodies of the volume test are computed
    // from it.
    return StateRendererSpec(Transport(), SetRange(ReadDeviceFixture("gmediarender/control.xml"), "Volume", 0, 31),
                             avt + "\"*\": [" + kOK + "]", std::string("\"*\": [") + kOK + "]");
}

struct Host {
    // A constructor cannot use ASSERT, so a stack that failed to start or a renderer that did not
    // appear is left for the test to notice through mStack.Ok() and R(). Tests must check R() for
    // null before building a command on it.
    explicit Host(const std::string& anAnswers, const std::string& aRendererSection = "UpdatePositionDelay=100\n")
        : mStack(Spec(anAnswers), aRendererSection)
    {
        if (!mStack.Ok())
            return;
        mStack.Add();
        mStack.Pump([&] { return mStack.Renderer() != nullptr; });
    }
    UPnPRenderer* R() { return mStack.Renderer(); }
    // The host's completions of set-URI, stop and play, in order.
    std::vector<std::pair<unsigned long, int>> Road(std::vector<unsigned long>* anIDs = nullptr)
    {
        // Completions of other commands are dropped so that the result can be compared exactly
        // with a table row. When anIDs is given, it receives the unique IDs in the same order, so
        // index i in both vectors means the same completion.
        std::vector<std::pair<unsigned long, int>> road;
        for (const RendererSeen& s : mStack.mSeen) {
            if (s.mCommandID != kCmdSetURI2_ID && s.mCommandID != kCmdStopMedia_ID && s.mCommandID != kCmdPlayMedia_ID)
                continue;
            road.push_back({s.mCommandID, s.mError});
            if (anIDs != nullptr)
                anIDs->push_back(s.mUniqueID);
        }
        return road;
    }
    // The set-URI, stop and play requests the device received, in order.
    std::vector<std::string> Actions()
    {
        // Position queries and other transport actions are left out, as they could fall between
        // the requests a test compares.
        std::vector<std::string> actions;
        for (const std::string& r : mStack.Device().Requests()) {
            size_t hash = r.find("AVTransport:1#");
            if (hash == std::string::npos)
                continue;
            size_t end = r.find('"', hash);
            // The marker "AVTransport:1#" is 14 characters long, so the action name starts at hash
            // + 14 and runs to the closing quote. For AVTransport:1#Stop" the length is end - hash
            // - 14 = 4, which gives "Stop".
            std::string action = r.substr(hash + 14, end - hash - 14);
            if (action == "SetAVTransportURI" || action == "Stop" || action == "Play")
                actions.push_back(action);
        }
        return actions;
    }
    std::string LastBody(const std::string& anAction)
    {
        // Gives the text after the blank line that ends the HTTP headers of the newest request;
        // the 4 skips "\r\n\r\n". Without a request or a blank line the result is empty, so a
        // search in it fails the expectation instead of reading past the end.
        std::vector<std::string> requests = mStack.Requests(anAction);
        if (requests.empty())
            return "";
        size_t at = requests.back().find("\r\n\r\n");
        return at == std::string::npos ? "" : requests.back().substr(at + 4);
    }
    RendererStack mStack;
};

using Road = std::vector<std::pair<unsigned long, int>>;

} // namespace

// Error 705 on the first attempt makes the command stop the transport and set the URI once more.
// That first 705 is not reported: the command completes once, with the outcome of the second
// attempt, or with the 705 if the stop fails. Play follows as a command of its own, and only after
// the URI was accepted.
TEST(RendererCommands, SetURIRoad)
{
    const unsigned long U = kCmdSetURI2_ID, S = kCmdStopMedia_ID, P = kCmdPlayMedia_ID;
    // mRoad holds completions and mActions holds requests, and the two differ in length when there
    // is a retry. In "705 twice" the device gets three requests, but the host sees two
    // completions, {S, 0} and {U, 705}. The script lists the fault once, and it answers both
    // attempts.
    const struct {
        const char* mName;
        std::string mAnswers;
        bool mfPlay;
        Road mRoad;                         // U's own entry is the one of ID kCmdSetURI2_ID
        std::vector<std::string> mActions;
        bool mfLatest;                      // the latest URI is the new one
    } cases[] = {
        {"success with play", "", true, {{U, 0}, {P, 0}}, {"SetAVTransportURI", "Play"}, true},
        {"success without play", "", false, {{U, 0}}, {"SetAVTransportURI"}, true},
        {"705 once", "\"SetAVTransportURI\": [" + Fault(705) + ", " + kOK + "]", true, {{S, 0}, {U, 0}, {P, 0}},
         {"SetAVTransportURI", "Stop", "SetAVTransportURI", "Play"}, true},
        {"705 twice", "\"SetAVTransportURI\": [" + Fault(705) + "]", true, {{S, 0}, {U, 705}},
         {"SetAVTransportURI", "Stop", "SetAVTransportURI"}, false},
        {"705 then a failing stop", "\"SetAVTransportURI\": [" + Fault(705) + "], \"Stop\": [" + Fault(501) + "]", true,
         {{S, 501}, {U, 705}}, {"SetAVTransportURI", "Stop"}, false},
        {"another error", "\"SetAVTransportURI\": [" + Fault(714) + "]", true, {{U, 714}}, {"SetAVTransportURI"},
         false},
        {"a failing play", "\"Play\": [" + Fault(701) + "]", true, {{U, 0}, {P, 701}}, {"SetAVTransportURI", "Play"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        Host host(c.mAnswers);
        ASSERT_TRUE(host.mStack.Ok()) << host.mStack.Error();
        ASSERT_NE(host.R(), nullptr);
        // Seeds a known old value, so that a failed attempt can be shown to leave the latest URI
        // untouched.
        host.R()->setLatestURI(zoCString("http://10.0.0.1/old.wav"));
        // The object the host made is the one completing under U, once, and
        // is still whole when it does.
        CmdSetURI2* command = nullptr;
        std::vector<UPnPCommand*> completedU;
        // The callback captures command by reference, because it is installed before the object
        // exists. It reads the fields during the completion, the last moment at which this test
        // dereferences the pointer.
        host.mStack.mOnCompletion = [&](UPnPCommand* aCommand) {
            if (aCommand->mCommandID != kCmdSetURI2_ID)
                return;
            completedU.push_back(aCommand);
            EXPECT_STREQ(command->mURI.c_str(), "http://10.0.0.1/new.wav");
            EXPECT_EQ(command->mfPlay, c.mfPlay);
        };
        command = new CmdSetURI2(host.R(), zoCString("http://10.0.0.1/new.wav"), nullptr, nullptr, c.mfPlay);
        // The ID is copied now, since the checks after the completion need it when the object may
        // be gone. From then on the pointer is compared but no longer followed.
        unsigned long unique = command->mUniqueID;
        // Waiting for the expected number of completions ends the pump early on success. The
        // second pump has a condition that is never true, so it runs its full time and would catch
        // a surplus completion or request.
        ASSERT_TRUE(host.mStack.Pump([&] { return host.Road().size() >= c.mRoad.size(); }));
        // Nothing further arrives.
        host.mStack.Pump([] { return false; }, 300);
        std::vector<unsigned long> ids;
        EXPECT_EQ(host.Road(&ids), c.mRoad);
        EXPECT_EQ(host.Actions(), c.mActions);
        EXPECT_EQ(completedU, std::vector<UPnPCommand*>{command});
        // Both sizes bound the loop because a failed EXPECT_EQ above does not end the test. The
        // set-URI completion must carry the ID of the command the test made, while stop and play
        // must show IDs of their own.
        for (size_t i = 0; i < ids.size() && i < c.mRoad.size(); ++i) {
            if (c.mRoad[i].first == U)
                EXPECT_EQ(ids[i], unique) << i;
            else
                EXPECT_NE(ids[i], unique) << i;
        }
        EXPECT_STREQ(host.R()->mLatestURI.c_str(), c.mfLatest ? "http://10.0.0.1/new.wav" : "http://10.0.0.1/old.wav");
        // This also covers the failing play: its request was sent with speed 1 even though the
        // renderer refused it.
        if (c.mfPlay && c.mActions.back() == "Play") {
            EXPECT_NE(host.LastBody("Play").find("<Speed>1</Speed>"), std::string::npos);
        }
        // Both attempts carry the URI and its metadata.
        for (const std::string& r : host.mStack.Requests("SetAVTransportURI"))
            EXPECT_NE(r.find("<CurrentURI>http://10.0.0.1/new.wav</CurrentURI>"), std::string::npos);
    }
}

// The command is caught between its two attempts, while it waits for the stop that the 705 caused.
// Losing the renderer there must end it with the removal error, not with the earlier 705, and
// without a second set-URI request.
TEST(RendererCommands, ARetryWhoseRendererGoesEndsWithOneCompletion)
{
    // The stop's answer comes late; the renderer is removed meanwhile.
    Host host("\"SetAVTransportURI\": [" + Fault(705) + "], \"Stop\": [{\"response\": {}, \"delay_ms\": 1500}]");
    ASSERT_TRUE(host.mStack.Ok()) << host.mStack.Error();
    ASSERT_NE(host.R(), nullptr);
    CmdSetURI2* command = nullptr;
    std::vector<UPnPCommand*> completedU;
    bool afterStop = false;
    host.mStack.mOnCompletion = [&](UPnPCommand* aCommand) {
        if (aCommand->mCommandID != kCmdSetURI2_ID)
            return;
        completedU.push_back(aCommand);
        // Evaluated inside the completion, because afterwards the count could no longer tell which
        // of the two commands finished first.
        afterStop = host.mStack.Count(kCmdStopMedia_ID) == 1;
        EXPECT_STREQ(command->mURI.c_str(), "http://10.0.0.1/a.wav");
    };
    command = new CmdSetURI2(host.R(), zoCString("http://10.0.0.1/a.wav"), nullptr, nullptr, true);
    unsigned long unique = command->mUniqueID;
    // The Stop request at the device proves that the first attempt has failed and the retry is
    // pending. Removing the renderer any earlier would exercise an ordinary first attempt instead.
    ASSERT_TRUE(host.mStack.Pump([&] { return host.mStack.Requests("Stop").size() == 1; }));
    host.mStack.Stack().removeDevice(kPlainRendererUDN, "");
    ASSERT_TRUE(host.mStack.Pump([&] { return host.mStack.Find(unique) != nullptr; }));
    host.mStack.Pump([] { return false; }, 300);
    // Find() hands back a single entry, so a duplicate completion under the same ID shows up only
    // by counting through mSeen.
    size_t completions = 0;
    for (const RendererSeen& s : host.mStack.mSeen)
        completions += s.mUniqueID == unique ? 1 : 0;
    EXPECT_EQ(completions, 1u);
    EXPECT_EQ(completedU, std::vector<UPnPCommand*>{command});
    EXPECT_TRUE(afterStop) << "completes after the stop's own completion";
    EXPECT_EQ(host.mStack.Find(unique)->mError, kOndexStatus_DeviceRemoved);
    EXPECT_EQ(host.mStack.Requests("SetAVTransportURI").size(), 1u);
    EXPECT_EQ(host.mStack.Count(kCmdStopMedia_ID), 1u);
}

TEST(RendererCommands, ARetryPendingWhenTheStackStopsCompletesOnceWithMinus7)
{
    Host host("\"SetAVTransportURI\": [" + Fault(705) + "], \"Stop\": [{\"response\": {}, \"delay_ms\": 3000}]");
    ASSERT_TRUE(host.mStack.Ok()) << host.mStack.Error();
    ASSERT_NE(host.R(), nullptr);
    CmdSetURI2* command = nullptr;
    std::vector<std::pair<UPnPCommand*, int>> completedU;
    host.mStack.mOnCompletion = [&](UPnPCommand* aCommand) {
        if (aCommand->mCommandID != kCmdSetURI2_ID)
            return;
        // The error is copied during the completion, so the check after stop() does not have to
        // read the command object.
        completedU.push_back({aCommand, aCommand->mError});
        EXPECT_STREQ(command->mURI.c_str(), "http://10.0.0.1/b.wav");
    };
    command = new CmdSetURI2(host.R(), zoCString("http://10.0.0.1/b.wav"), nullptr, nullptr, false);
    ASSERT_TRUE(host.mStack.Pump([&] { return host.mStack.Requests("Stop").size() == 1; }));
    // There is no pump between stop() and the expectation: the pending command has to reach the
    // host before stop() returns.
    host.mStack.Stack().stop();
    EXPECT_EQ(completedU, (std::vector<std::pair<UPnPCommand*, int>>{{command, kOndexStatus_DeviceRemoved}}));
    EXPECT_EQ(host.mStack.Requests("SetAVTransportURI").size(), 1u);
}

TEST(RendererCommands, PlayAndSeekRestartThePoller)
{
    // The polls that a start makes at once are answered in full: a failed
    // poll would stop the poller again, racing the checks below.
    const std::string position = "{\"response\": [[\"Track\", \"1\"], [\"TrackDuration\", \"0:01:00\"], "
                                 "[\"TrackMetaData\", \"\"], [\"TrackURI\", \"\"], [\"RelTime\", \"0:00:10\"], "
                                 "[\"AbsTime\", \"NOT_IMPLEMENTED\"], [\"RelCount\", \"1\"], [\"AbsCount\", \"2\"]]}";
    // The first seek is refused with 710 and the second accepted, which gives the two rounds of
    // the loop below.
    Host host("\"Seek\": [" + Fault(710) + ", " + kOK + "], \"GetPositionInfo\": [" + position + "]");
    ASSERT_TRUE(host.mStack.Ok()) << host.mStack.Error();
    UPnPRenderer* r = host.R();
    ASSERT_NE(r, nullptr);
    GetPositionTask* poller = r->GetPoller();
    EXPECT_FALSE(poller->IsStarted());
    EXPECT_EQ(host.mStack.WaitFor((new CmdPlayMedia(r, 1L))->mUniqueID), 0);
    EXPECT_TRUE(poller->IsStarted());
    // Building the seek stops the poller and sets mLastUpdate to -1 before anything is pumped. Its
    // completion starts the poller again with either result, so the second round begins from a
    // running poller just like the first.
    for (int expected : {710, 0}) {
        SCOPED_TRACE(expected);
        unsigned long seek = (new CmdSeek(r, 30L))->mUniqueID;
        EXPECT_FALSE(poller->IsStarted()) << "stopped at once";
        EXPECT_EQ(r->mPosition.mLastUpdate, -1) << "frozen";
        EXPECT_EQ(host.mStack.WaitFor(seek), expected);
        EXPECT_TRUE(poller->IsStarted()) << "restarted, failed or not";
    }
    // A failing play leaves a stopped poller alone.
    poller->Stop();
    // A second host supplies a poller that has not been started yet. If it is still stopped after
    // the refused play, the failure did not start it.
    Host failing("\"Play\": [" + Fault(701) + "]");
    ASSERT_NE(failing.R(), nullptr);
    EXPECT_EQ(failing.mStack.WaitFor((new CmdPlayMedia(failing.R(), 1L))->mUniqueID), 701);
    EXPECT_FALSE(failing.R()->GetPoller()->IsStarted());
}

// The obsolete three-argument form ignores its mode: mode 1 still gives mfByteSeek 0 and the unit
// REL_TIME. The negative time -20 is raised to 0 and goes out as 00:00:00.
TEST(RendererCommands, ObsoleteSeekIsATimeSeek)
{
    LogCapture log;
    Host host("");
    ASSERT_NE(host.R(), nullptr);
    CmdSeek* seek = new CmdSeek(host.R(), 1L, -20L);
    EXPECT_EQ(seek->mfByteSeek, 0);
    EXPECT_EQ(seek->mSeconds, 0);
    EXPECT_EQ(host.mStack.WaitFor(seek->mUniqueID), 0);
    EXPECT_EQ(log.Count("CmdSeek(UPnPRenderer *aRenderer, int32 aMode, int32 aSeconds) is obsolete"), 1u);
    EXPECT_NE(host.LastBody("Seek").find("<Unit>REL_TIME</Unit><Target>00:00:00</Target>"), std::string::npos);
}

TEST(RendererCommands, WireForms)
{
    Host host("");
    ASSERT_TRUE(host.mStack.Ok()) << host.mStack.Error();
    UPnPRenderer* r = host.R();
    ASSERT_NE(r, nullptr);
    // The list comes from the allowed values that Transport() added. The play-mode cases below
    // depend on it, because a mode outside the list is sent as NORMAL.
    EXPECT_STREQ(r->mPlayModes.c_str(), "NORMAL,SHUFFLE");
    // Times are written as hours, minutes and seconds: 3725 = 1 * 3600 + 2 * 60 + 5 gives
    // 01:02:05. Negative times become 0, and large ones are capped at 2147483647 s = 596523 * 3600
    // + 14 * 60 + 7. Listed mode texts match without regard to case and go out in the device's
    // spelling. The commands are wrapped in functions because building one is what sends it.
    const struct {
        const char* mName;
        std::function<UPnPCommand*()> mMake;
        const char* mAction;
        std::vector<std::string> mFragments;   // any one of them
    } cases[] = {
        {"play 2", [&] { return new CmdPlayMedia(r, 2L); }, "Play", {"<Speed>2</Speed>"}},
        {"play 1/2", [&] { return new CmdPlayMedia(r, zoCString("1/2")); }, "Play", {"<Speed>1/2</Speed>"}},
        {"play 0: the empty text", [&] { return new CmdPlayMedia(r, 0L); }, "Play", {"<Speed></Speed>", "<Speed/>"}},
        {"play text escaped", [&] { return new CmdPlayMedia(r, zoCString("<1&2>")); }, "Play",
         {"<Speed>&lt;1&amp;2&gt;</Speed>"}},
        {"seek bytes", [&] { return new CmdSeek(r, zouint64((unsigned long long)123456789012ull)); }, "Seek",
         {"<Unit>X_DLNA_REL_BYTE</Unit><Target>123456789012</Target>"}},
        {"seek 3725 s", [&] { return new CmdSeek(r, 3725L); }, "Seek", {"<Unit>REL_TIME</Unit><Target>01:02:05</Target>"}},
        {"seek -5 s", [&] { return new CmdSeek(r, -5L); }, "Seek", {"<Target>00:00:00</Target>"}},
        // Beyond 32 bits: the longest time a seek can name.
        {"seek LONG_MAX s", [&] { return new CmdSeek(r, LONG_MAX); }, "Seek", {"<Target>596523:14:07</Target>"}},
        {"seek LONG_MIN s", [&] { return new CmdSeek(r, LONG_MIN); }, "Seek", {"<Target>00:00:00</Target>"}},
        {"play mode text listed", [&] { return new CmdSetPlayMode(r, "shuffle"); }, "SetPlayMode",
         {"<NewPlayMode>SHUFFLE</NewPlayMode>"}},
        {"play mode text not listed", [&] { return new CmdSetPlayMode(r, "repeat_all"); }, "SetPlayMode",
         {"<NewPlayMode>NORMAL</NewPlayMode>"}},
        {"play mode value listed", [&] { return new CmdSetPlayMode(r, kUPnPPlayMode_Shuffle); }, "SetPlayMode",
         {"<NewPlayMode>SHUFFLE</NewPlayMode>"}},
        {"play mode value not listed", [&] { return new CmdSetPlayMode(r, kUPnPPlayMode_RepeatOne); }, "SetPlayMode",
         {"<NewPlayMode>NORMAL</NewPlayMode>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        size_t before = host.mStack.Requests(c.mAction).size();
        EXPECT_EQ(host.mStack.WaitFor(c.mMake()->mUniqueID), 0);
        // Exactly one more request of this action must have arrived; otherwise LastBody() could
        // return the body of an earlier case. Counting by action keeps other traffic out of the
        // comparison.
        ASSERT_EQ(host.mStack.Requests(c.mAction).size(), before + 1);
        std::string body = host.LastBody(c.mAction);
        bool found = false;
        for (const std::string& f : c.mFragments)
            found = found || body.find(f) != std::string::npos;
        EXPECT_TRUE(found) << body;
    }
    // The play-mode field follows the text that is sent.
    CmdSetPlayMode* listed = new CmdSetPlayMode(r, kUPnPPlayMode_Shuffle);
    EXPECT_EQ(listed->mPlayMode, kUPnPPlayMode_Shuffle);
    CmdSetPlayMode* other = new CmdSetPlayMode(r, kUPnPPlayMode_RepeatOne);
    EXPECT_EQ(other->mPlayMode, kUPnPPlayMode_Normal);
    EXPECT_STREQ(other->mPlayModeText.c_str(), "NORMAL");
    host.mStack.WaitFor(other->mUniqueID);
}

TEST(RendererCommands, VolumeShowsInTheStateAtOnceAndIsMappedIntoTheDeviceRange)
{
    Host host("");
    ASSERT_NE(host.R(), nullptr);
    UPnPRenderer* r = host.R();
    // The rows run in sequence, and each relative step starts from the state the row before left
    // behind. 20 - 30 is raised to 0, 150 is cut to 100, 100 - 50 gives 50, and the last row falls
    // to 0 again. The state runs 0..100 and is scaled for the device: 50 * 31 / 100 = 15.5 is sent
    // as 15.
    r->mState.mVolume = 20;
    const struct {
        long mMode;
        long mValue;
        int32_t mState;
        const char* mSent;   // in the device's range 0..31
    } cases[] = {{kCmdSetVolume_Relative, -30, 0, "<DesiredVolume>0</DesiredVolume>"},
                 {kCmdSetVolume_Absolute, 150, 100, "<DesiredVolume>31</DesiredVolume>"},
                 {kCmdSetVolume_Relative, -50, 50, "<DesiredVolume>15</DesiredVolume>"},
                 {kCmdSetVolume_Absolute, -2147483647L, 0, "<DesiredVolume>0</DesiredVolume>"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mValue);
        CmdSetVolume* volume = new CmdSetVolume(r, c.mMode, c.mValue);
        // The state changes in the constructor, so these checks must come before WaitFor(), which
        // lets the renderer answer.
        EXPECT_EQ(r->mState.mVolume, c.mState) << "before the renderer answers";
        EXPECT_EQ(volume->mVolume, c.mState);
        EXPECT_EQ(volume->mfNotify, 0);
        unsigned long unique = volume->mUniqueID;
        // WaitFor() still reports the result although mfNotify is 0; what stays absent is the
        // entry that Find() looks for among the host's notifications.
        EXPECT_EQ(host.mStack.WaitFor(unique), 0);
        EXPECT_EQ(host.mStack.Find(unique), nullptr) << "never notified";
        EXPECT_NE(host.LastBody("SetVolume").find(c.mSent), std::string::npos) << host.LastBody("SetVolume");
    }
    CmdSetMute* mute = new CmdSetMute(r);
    EXPECT_EQ(mute->mfNotify, 0);
    unsigned long unique = mute->mUniqueID;
    EXPECT_EQ(host.mStack.WaitFor(unique), 0);
    EXPECT_EQ(host.mStack.Find(unique), nullptr);
}

TEST(RendererCommandsDeathTest, SetVolumeWithAnotherModeIsACallersError)
{
    // In this style the child process runs the test binary afresh instead of continuing from a
    // fork, which matters when threads may be running. The flag has to be set before EXPECT_DEATH.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The host is built inside the statement, so it exists in the dying process alone. If no
    // renderer appears, the statement ends normally and the test fails, so a broken setup cannot
    // pass as the expected death.
    EXPECT_DEATH(
        {
            Host host("");
            if (host.R() != nullptr)
                new CmdSetVolume(host.R(), 3L, 10L);
        },
        "CmdSetVolume");
}

TEST(RendererCommands, NextValueSteps)
{
    Host host("");
    ASSERT_NE(host.R(), nullptr);
    // The two ends of the range behave differently: up from 10 finds nothing, while down from 0 is
    // found and stays at 0. An unknown variable gives "not found" with mError 0, not an error.
    const struct {
        const char* mName;
        long mCurrent;
        bool mfUp;
        bool mfFound;
        int32_t mNext;
    } cases[] = {{"CurrentTrack", 3, true, true, 4},         {"CurrentTrack", 3, false, true, 2},
                 {"CurrentTrack", 10, true, false, 0},       {"CurrentTrack", 0, false, true, 0},
                 {"TransportPlaySpeed", 1, true, true, 2},   {"TransportPlaySpeed", 2, true, true, 8},
                 {"TransportPlaySpeed", 8, true, false, 0},  {"TransportPlaySpeed", 1, false, true, -2},
                 {"NoSuchVariable", 1, true, false, 0}};
    // The answer comes from the service description, so the request count must not move. A play or
    // seek in this test would start the poller and upset that count.
    size_t before = host.mStack.Device().Requests().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mName) + " " + std::to_string(c.mCurrent) + (c.mfUp ? " up" : " down"));
        // The result is complete when the constructor returns, so nothing is pumped, and the test
        // deletes the command itself.
        CmdGetParameterNextValue* next = new CmdGetParameterNextValue(host.R(), c.mName, c.mCurrent, c.mfUp);
        EXPECT_EQ(next->mError, 0);
        EXPECT_EQ(next->mfFound != 0, c.mfFound) << next->mNextValue;
        if (c.mfFound) {
            EXPECT_EQ(next->mNextValue, c.mNext);
        }
        delete next;
    }
    EXPECT_EQ(host.mStack.Device().Requests().size(), before);
}

TEST(RendererCommands, NextValueOnAStoppedStackOrARendererBeingRemoved)
{
    LogCapture log;
    TestConfigFolder folder;
    UPnPStack stack("Stack.ini");
    new UPnPRendererControlPointModule(&stack, stack.getConfigFile());
    FakeEngineDevice engine(stack.GetOndexContext());
    CmdRendererAdded* added = new CmdRendererAdded(&stack, engine.Get());
    // The renderer is made by hand on a stack that was not started, and the test deletes it before
    // stopping the stack.
    UPnPRenderer* renderer = static_cast<UPnPRenderer*>(added->NewDevice(nullptr));
    CmdGetParameterNextValue* next = new CmdGetParameterNextValue(renderer, "CurrentTrack", 1, true);
    EXPECT_EQ(next->mError, kOndexStatus_StackNotRunning);
    EXPECT_EQ(next->mfFound, 0);
    EXPECT_EQ(log.Count("Sending command"), 0u);
    delete next;
    // Nothing asked, no assertion: the removal is reported instead.
    renderer->setRemoveInProgress();
    // The stack is still not running, yet the error changes from StackNotRunning to DeviceRemoved:
    // a removal in progress takes precedence.
    next = new CmdGetParameterNextValue(renderer, "CurrentTrack", 1, true);
    EXPECT_EQ(next->mError, kOndexStatus_DeviceRemoved);
    EXPECT_EQ(next->mfFound, 0);
    EXPECT_EQ(next->mNextValue, 0);
    delete next;
    delete renderer;
    stack.stop();
}

TEST(RendererCommands, NextValueOnARunningRendererBeingRemoved)
{
    LogCapture log;
    Host host("");
    ASSERT_NE(host.R(), nullptr);
    UPnPRenderer* r = host.R();
    // Sets the removal mark alone, so the renderer object stays valid while the command sees it as
    // going away. The log check then shows that the question was refused before it was sent.
    r->setRemoveInProgress();
    CmdGetParameterNextValue* next = new CmdGetParameterNextValue(r, "CurrentTrack", 1, true);
    EXPECT_EQ(next->mError, kOndexStatus_DeviceRemoved);
    EXPECT_EQ(next->mfFound, 0);
    EXPECT_EQ(log.Count("Sending command 'GetParamNextValue'"), 0u);
    delete next;
}

// Requests the renderer has not answered, or that were not sent yet, when the
// stack stops: the ending loop cuts them off, and each command reaches the
// host with -7.
TEST(RendererCommands, CommandsPendingAtStopCompleteMinus7)
{
    // The discovery probe's GetPositionInfo is answered; the host's is not.
    const std::string late = "{\"delay_ms\": 10000, \"response\": {}}";
    // Answers in a list are used in order, so the first GetPositionInfo succeeds and the next one
    // hangs. The 10000 ms delay keeps the requests open well past the call to stop().
    Host h("\"Pause\": [" + late + "], \"GetPositionInfo\": [" + kOK + ", " + late + "], \"Stop\": [" + late + "]",
           "UpdatePositionDelay=-1\n");
    ASSERT_TRUE(h.mStack.Ok()) << h.mStack.Error();
    ASSERT_NE(nullptr, h.R());
    // Pause must be created first, because it is the request that blocks the transport while the
    // other two wait behind it. This gives one command cut off in flight and two that were never
    // sent.
    const unsigned long pause = (new CmdPauseMedia(h.R()))->mUniqueID;
    const unsigned long position = (new CmdGetPosition(h.R(), true))->mUniqueID;
    const unsigned long stop = (new CmdStopMedia(h.R()))->mUniqueID;
    // The transport's requests go one at a time: the other two wait in the
    // HTTP client behind the unanswered pause.
    ASSERT_TRUE(h.mStack.Pump([&] { return !h.mStack.Requests("Pause").empty(); }));
    // Makes sure that all three are still open, so that the completions found afterwards can only
    // come from the stop.
    for (unsigned long id : {pause, position, stop})
        ASSERT_EQ(nullptr, h.mStack.Find(id)) << "completed before the stop: " << id;
    h.mStack.Stack().stop();
    for (unsigned long id : {pause, position, stop}) {
        const RendererSeen* seen = h.mStack.Find(id);
        ASSERT_NE(nullptr, seen) << id;
        EXPECT_EQ(kOndexStatus_DeviceRemoved, seen->mError) << id;
    }
}
