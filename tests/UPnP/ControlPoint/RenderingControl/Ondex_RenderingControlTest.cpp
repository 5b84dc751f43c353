// RenderingControl layer on the fake renderer: the channel table and the
// volume and mute walk at discovery, SetVolume and SetMute on the command
// channel, the volume mapping, and LastChange state changes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UPnP/ControlPoint/AVTransport/Ondex_AVTransport.h"
#include "UPnP/ControlPoint/ConnectionManager/Ondex_ConnectionManager_Renderer.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_AVTransport.h"
#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ConnectionManager.h"
#include "UPnP/ControlPoint/RenderingControl/Ondex_RenderingControl.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_RenderingControl.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "support/GenericCPTestSupport.h"
#include "support/LogCapture.h"
#include "support/RendererStack.h"
#include "support/RendererState.h"

namespace {

// The unmodified RenderingControl service description. Tests hand a copy to SetRange,
// SetAllowedValues or RemoveStateVariable to get a variant, so one edited description never leaks
// into another case.
std::string Control()
{
    return ReadDeviceFixture("gmediarender/control.xml");
}

// This must stay equal to the text the engine logs when it gives a renderer up. Probed counts it
// to end its wait; if the wording drifts, a dropped renderer is noticed only when the pump gives
// up.
const char kDropped[] = "Removing renderer before end of discovery";
// A wildcard entry that gives an action without a list of its own a response with no arguments.
// Tests append it after their specific answers, so SetVolume and SetMute succeed while a Get
// action without a list finds its argument missing.
const char kOthers[] = "\"*\": [{\"response\": {}}]";

// Runs one complete discovery in its constructor and then serves as the test's handle on the
// renderer. A constructor cannot stop the test on failure, so each test first asserts mStack.Ok()
// and then checks Announced() before it uses Device().
struct Probed {
    RendererStack mStack;
    LogCapture mLog;
    std::vector<StateSeen> mStates;
    explicit Probed(const std::string& anRC, const std::string& aControl = Control(), const std::string& aCM = "",
                    const std::string& aRendererSection = "")
        : mStack(StateRendererSpec(ReadDeviceFixture("gmediarender/transport.xml"), aControl, kOthers, anRC, aCM),
                 aRendererSection)
    {
        // The watcher goes in before the renderer is added, so mStates holds the state changes
        // from the very start and tests can compare exact counts.
        WatchStateChanges(mStack, &mStates);
        if (!mStack.Ok())
            return;
        mStack.Add();
        // Either outcome ends the wait: the added command reached the host, or the log says the
        // renderer was dropped. Without the second condition the cases that expect a drop would
        // have to sit out the time limit.
        mStack.Pump([&] { return mStack.Count(kCmdRendererAdded_ID) == 1 || mLog.Count(kDropped) == 1; });
    }
    bool Announced() const { return mStack.Count(kCmdRendererAdded_ID) == 1; }
    UPnPDevice* Device() { return mStack.EngineDevice(); }
    void Event(const std::string& aValue)
    {
        UPnPDevice* device = Device();
        // Calls the engine's event handler directly on the engine loop, without a subscription or
        // an HTTP notification. The lambda holds device and aValue by reference, so it has to run
        // before this method returns.
        mStack.OnLoop(
            [&] { Ondex_EventCB_RenderingControl_LastChange(CP_GetService_RenderingControl(device), aValue.c_str()); });
        // The condition is never true, so the pump uses its whole limit of 30. That gives a state
        // change time to reach mStates, and it is also what lets a test claim that an event caused
        // no change.
        mStack.Pump([] { return false; }, 30);
    }
    // Unlike Event, this does not pump afterwards. A removed connection is gone when the call
    // returns, so tests compare the list at once; an added one shows up later, so those tests pump
    // until Connections() has grown.
    void ConnectionIDs(const std::string& aValue)
    {
        UPnPDevice* device = Device();
        mStack.OnLoop([&] {
            Ondex_EventCB_ConnectionManager_CurrentConnectionIDs_Renderer(CP_GetService_ConnectionManager(device),
                                                                          aValue.c_str());
        });
    }
    void TransportEvent(const std::string& aValue)
    {
        UPnPDevice* device = Device();
        mStack.OnLoop(
            [&] { Ondex_EventCB_AVTransport_LastChange(CP_GetService_AVTransport(device), aValue.c_str()); });
        mStack.Pump([] { return false; }, 30);
    }
    // The connections' IDs and RenderingControl instances, in list order.
    std::vector<std::string> Connections()
    {
        std::vector<std::string> list;
        UPnPDevice* device = Device();
        // The engine can change this list on its own thread, so the lock is held for the whole
        // walk and the values are copied into strings. An entry such as 7/3:3 means connection 7,
        // RenderingControl instance 3, three channels.
        Ondex_ConnectionManager_Lock(device);
        for (MediaRendererConnection* c = Ondex_ConnectionManager_GetRendererInfo(device)->mFirstConnection;
             c != nullptr; c = c->mNext)
            list.push_back(std::to_string(c->mConnectionID) + "/" + std::to_string(c->mRcsID) + ":" +
                           std::to_string(c->mChannelCount));
        Ondex_ConnectionManager_Unlock(device);
        return list;
    }
    // The InstanceID, the Channel and the Desired value of each request of the action.
    std::vector<std::string> SentTo(const std::string& anAction, const std::string& aValue)
    {
        // Including the InstanceID shows which connection a command went to: "7 Master=50" is
        // volume 50 on channel Master of instance 7. Requests keep the order in which they were
        // sent, so a whole sequence can be compared.
        std::vector<std::string> sent;
        for (const std::string& r : mStack.Requests(anAction))
            sent.push_back(Between(r, "InstanceID") + " " + Between(r, "Channel") + "=" + Between(r, aValue));
        return sent;
    }
    // The Channel and the Desired value of each request of the action.
    std::vector<std::string> Sent(const std::string& anAction, const std::string& aValue)
    {
        std::vector<std::string> sent;
        // An empty aValue leaves out the "=" part. The Get actions carry no desired value, so for
        // them the list is just the channel names in the order they were asked.
        for (const std::string& r : mStack.Requests(anAction))
            sent.push_back(Between(r, "Channel") + (aValue.empty() ? "" : "=" + Between(r, aValue)));
        return sent;
    }
    // Finds the first element whose tags match exactly, without attributes or a prefix. For
    // Channel around LF the opening tag is at 0, the text starts at 0 + 7 + 2 = 9 and the closing
    // tag is at 11, which gives the two characters LF. A missing tag gives "?", so an absent
    // argument shows up in the comparison instead of passing as an empty one.
    static std::string Between(const std::string& aText, const std::string& aTag)
    {
        size_t start = aText.find("<" + aTag + ">");
        size_t end = aText.find("</" + aTag + ">");
        if (start == std::string::npos || end == std::string::npos)
            return "?";
        start += aTag.size() + 2;
        return aText.substr(start, end - start);
    }
};

// Builds one member of the fake device's answer table. The answers are used up in request order
// and the last one repeats: three answers for GetVolume go to Master, LF and RF in turn, while a
// single Volume(40) serves all three channels.
std::string Answers(const std::string& anAction, const std::vector<std::string>& aList)
{
    std::string list;
    for (const std::string& a : aList)
        list += (list.empty() ? "" : ", ") + a;
    return "\"" + anAction + "\": [" + list + "]";
}

// The value is in the device's own units, not in percent. With a range of 0..31, Volume(15) is
// stored by the control point as 48.
std::string Volume(int aValue)
{
    return Response({{"CurrentVolume", std::to_string(aValue)}});
}

std::string Mute(const char* aValue)
{
    return Response({{"CurrentMute", aValue}});
}

const size_t kSome = 1000;
// Passed to LastChange for RenderingControl events. The transport events leave the argument out
// and use that helper's default.
const char kRCNamespace[] = "urn:schemas-upnp-org:metadata-1-0/RCS/";

} // namespace

TEST(RenderingControlMapping, BothDirections)
{
    // One input is used in both directions: mIn is first taken as a 0..100 volume to send, then as
    // a raw device value that was received. The two results are therefore independent and not a
    // round trip.
    struct Case {
        uint16_t mMin, mMax, mIn, mToDevice, mFromDevice;
    };
    // Both directions clamp and then round down. For 0..31, 50 becomes 50 * 31 / 100 = 15 and a
    // received 15 becomes 15 * 100 / 31 = 48. For 10..20 the minimum is an offset: 15 becomes 10 +
    // 1 = 11, and a received 5 lies below the range and gives 0. Equal or reversed limits pass the
    // value through, which also avoids a division by zero. The 0..65535 row needs a product of
    // 6553500, more than 16 bits hold.
    const Case cases[] = {
        {0, 100, 29, 29, 29},   {0, 100, 100, 100, 100}, {0, 100, 150, 100, 100}, {0, 31, 50, 15, 100},
        {0, 31, 15, 4, 48},     {0, 31, 0, 0, 0},        {0, 31, 100, 31, 100},   {10, 20, 50, 15, 100},
        {10, 20, 5, 10, 0},     {10, 20, 15, 11, 50},    {7, 7, 40, 40, 40},      {9, 3, 40, 40, 40},
        {0, 65535, 100, 65535, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mMin) + ".." + std::to_string(c.mMax) + " " + std::to_string(c.mIn));
        EXPECT_EQ(Ondex_RenderingControl_MapToDevice(c.mMin, c.mMax, c.mIn), c.mToDevice);
        EXPECT_EQ(Ondex_RenderingControl_MapFromDevice(c.mMin, c.mMax, c.mIn), c.mFromDevice);
    }
    // No service: the 0..100 defaults.
    EXPECT_EQ(Ondex_RenderingControl_GetMaxVolume(nullptr), 100);
    EXPECT_EQ(Ondex_RenderingControl_GetMinVolume(nullptr), 0);
    EXPECT_EQ(Ondex_RenderingControl_ToDeviceVolume(nullptr, 55), 55);
}

TEST(RenderingControlProbe, ChannelsVolumesAndMutesInDescriptionOrder)
{
    // The second answer of each list is a fault, so it falls on LF. This shows that one failing
    // channel neither ends the walk nor shifts the values of the channels after it.
    Probed p(Answers("GetVolume", {Volume(10), Fault(401), Volume(30)}) + ", " +
             Answers("GetMute", {Mute("1"), Fault(501), Mute("false")}));
    ASSERT_TRUE(p.mStack.Ok()) << p.mStack.Error();
    ASSERT_TRUE(p.Announced());
    ConnectionState c = ReadConnection(p.Device());
    EXPECT_EQ(c.mChannels, std::vector<std::string>({"Master", "LF", "RF"}));
    EXPECT_EQ(c.mVolumes, std::vector<uint16_t>({10, 100, 30}));   // the fault assumes the maximum
    // A failed GetMute counts as not muted, and the text "false" is read as 0 just as "0" would
    // be.
    EXPECT_EQ(c.mMutes, std::vector<uint32_t>({1, 0, 0}));
    EXPECT_EQ(p.Sent("GetVolume", ""), std::vector<std::string>({"Master", "LF", "RF"}));
    EXPECT_EQ(p.Sent("GetMute", ""), std::vector<std::string>({"Master", "LF", "RF"}));
}

TEST(RenderingControlProbe, Outcomes)
{
    struct Case {
        const char* mName;
        std::string mAnswers;
        std::string mControl;
        bool mAnnounced;
        size_t mVolumes, mMutes;
    };
    std::string muteOnly = RemoveStateVariable(Control(), "Volume");
    // The expected counts follow from the order of the walk: GetVolume for all channels, then
    // GetMute for all channels. A reset on GetVolume therefore leaves GetMute unasked, while a
    // reset on GetMute comes after three finished GetVolume requests. Only the missing answer
    // drops the renderer; an answer without the expected argument does not.
    const Case cases[] = {
        {"GetVolume -1 drops", Answers("GetVolume", {Reset()}) + ", " + kOthers, Control(), false, kSome, 0},
        {"GetMute -1 drops", Answers("GetMute", {Reset()}) + ", " + kOthers, Control(), false, 3, kSome},
        {"empty answers (-2) go on", kOthers, Control(), true, 3, 3},
        {"a Mute-only service asks GetMute only", kOthers, muteOnly, true, 0, 3},
        {"no channel values asks nothing", kOthers, SetAllowedValues(Control(), "A_ARG_TYPE_Channel", {}), true, 0, 0},
        {"no Volume and no Mute asks nothing", kOthers, RemoveStateVariable(muteOnly, "Mute"), true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Probed p(c.mAnswers, c.mControl);
        ASSERT_TRUE(p.mStack.Ok()) << p.mStack.Error();
        EXPECT_EQ(p.Announced(), c.mAnnounced);
        // A reset request may be sent again by the HTTP client: kSome is one or more.
        size_t volumes = p.mStack.Requests("GetVolume").size();
        size_t mutes = p.mStack.Requests("GetMute").size();
        // With kSome the count only has to be above zero; with another value it must match
        // exactly. The comparison yields a bool, so the real count is streamed for the failure
        // message.
        EXPECT_EQ(c.mVolumes == kSome ? volumes > 0 : volumes == c.mVolumes, true) << volumes;
        EXPECT_EQ(c.mMutes == kSome ? mutes > 0 : mutes == c.mMutes, true) << mutes;
    }
}

TEST(RenderingControlCommands, SetVolumeAndSetMuteUseTheCommandChannel)
{
    struct Case {
        const char* mName;
        std::string mControl;
        std::string mVolume;   // what SetVolume 50 sends
        std::string mMute;     // what the first SetMute sends
    };
    std::string noMaster = SetAllowedValues(Control(), "A_ARG_TYPE_Channel", {"LF", "RF"});
    // The command channel is Master if the table has it, otherwise the first channel listed. With
    // an empty table the commands still go out and name Master. In the 0..31 case the requested 50
    // is scaled to 50 * 31 / 100 = 15 before it is sent, while mute is not scaled.
    const Case cases[] = {
        {"Master of Master, LF, RF", Control(), "Master=50", "Master=1"},
        {"the first channel without Master", noMaster, "LF=50", "LF=1"},
        {"range 0..31", SetRange(Control(), "Volume", 0, 31), "Master=15", "Master=1"},
        {"no channels", SetAllowedValues(Control(), "A_ARG_TYPE_Channel", {}), "Master=50", "Master=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // Starting from a known mute of 0 makes the toggle predictable: the first SetMute has to
        // send 1.
        Probed p(Answers("GetMute", {Mute("0")}) + ", " + kOthers, c.mControl);
        ASSERT_TRUE(p.mStack.Ok()) << p.mStack.Error();
        ASSERT_TRUE(p.Announced());
        // The ID is taken at once and the pointer is not kept, because the host deletes a command
        // after handling its completion. WaitFor then works from the ID alone.
        unsigned long volume = (new CmdSetVolume(p.mStack.Renderer(), kCmdSetVolume_Absolute, 50))->mUniqueID;
        EXPECT_EQ(p.mStack.WaitFor(volume), 0);
        EXPECT_EQ(p.Sent("SetVolume", "DesiredVolume"), std::vector<std::string>({c.mVolume}));
        UPnPCommand* mute = new CmdSetMute(p.mStack.Renderer());
        EXPECT_EQ(p.mStack.WaitFor(mute->mUniqueID), 0);
        EXPECT_EQ(p.Sent("SetMute", "DesiredMute"), std::vector<std::string>({c.mMute}));
    }
}

TEST(RenderingControlCommands, VolumeStepsClampAndMuteTogglesOnlyAfterTheEvent)
{
    Probed p(Answers("GetMute", {Mute("0")}) + ", " + kOthers);
    ASSERT_TRUE(p.mStack.Ok()) << p.mStack.Error();
    ASSERT_TRUE(p.Announced());
    UPnPRenderer* renderer = p.mStack.Renderer();
    // Read before the host thread handles (and deletes) the completions.
    EXPECT_EQ((new CmdSetVolume(renderer, kCmdSetVolume_Absolute, 130))->mVolume, 100);
    EXPECT_EQ((new CmdSetVolume(renderer, kCmdSetVolume_Absolute, -3))->mVolume, 0);
    // Steps start from the state's volume, which each command sets at once.
    EXPECT_EQ((new CmdSetVolume(renderer, kCmdSetVolume_Relative, -30))->mVolume, 0);
    // The constructor works out the target from the volume left by the command before it, not from
    // the device's reply. The four commands give 130 to 100, -3 to 0, 0 - 30 to 0, and 0 + 30 to
    // 30, although none of them needs to have completed yet.
    EXPECT_EQ((new CmdSetVolume(renderer, kCmdSetVolume_Relative, 30))->mVolume, 30);
    // All four completions must be in before the requests are compared, otherwise the list could
    // still be short.
    EXPECT_TRUE(p.mStack.Pump([&] { return p.mStack.HandledCount(kCmdSetVolume_ID) == 4; }));
    EXPECT_EQ(p.Sent("SetVolume", "DesiredVolume"),
              std::vector<std::string>({"Master=100", "Master=0", "Master=0", "Master=30"}));

    // A toggle sends the opposite of the stored mute, and only a LastChange event updates that
    // stored value. Two toggles in a row therefore both send 1 instead of cancelling each other.
    unsigned long first = (new CmdSetMute(renderer))->mUniqueID;
    unsigned long second = (new CmdSetMute(renderer))->mUniqueID;
    EXPECT_EQ(p.mStack.WaitFor(first), 0);
    EXPECT_EQ(p.mStack.WaitFor(second), 0);
    // Neither changes the stored mute: both send 1.
    EXPECT_EQ(p.Sent("SetMute", "DesiredMute"), std::vector<std::string>({"Master=1", "Master=1"}));
    // The event stores mute 1, so from here on the next toggle sends 0.
    p.Event(LastChange("<Mute channel=\"Master\" val=\"1\"/>", "0", kRCNamespace));
    ASSERT_EQ(p.mStates.size(), 1u);
    EXPECT_EQ(p.mStates[0].mMute, 1);
    UPnPCommand* third = new CmdSetMute(renderer);
    EXPECT_EQ(p.mStack.WaitFor(third->mUniqueID), 0);
    EXPECT_EQ(p.Sent("SetMute", "DesiredMute").back(), "Master=0");
}

TEST(RenderingControlCommands, WithoutAConnectionMinus4AndNothingSent)
{
    Probed p(kOthers);
    ASSERT_TRUE(p.mStack.Ok()) << p.mStack.Error();
    ASSERT_TRUE(p.Announced());
    UPnPDevice* device = p.Device();
    // The default connection has ID 0 and is the only one, so removing it empties the list while
    // the renderer itself stays announced. The removal runs on the engine loop, like the other
    // changes to the connection list here.
    p.mStack.OnLoop([&] { Ondex_ConnectionManager_RemoveConnection(device, 0); });
    ASSERT_EQ(Ondex_ConnectionManager_GetFirstConnection(device), nullptr);
    // The total is taken after discovery, so an unchanged count proves that the -4 was decided
    // locally and no action reached the device.
    size_t before = p.mStack.Device().Requests().size();
    unsigned long volume = (new CmdSetVolume(p.mStack.Renderer(), kCmdSetVolume_Absolute, 20))->mUniqueID;
    unsigned long mute = (new CmdSetMute(p.mStack.Renderer()))->mUniqueID;
    EXPECT_EQ(p.mStack.WaitFor(volume), -4);
    EXPECT_EQ(p.mStack.WaitFor(mute), -4);
    EXPECT_EQ(p.mStack.Device().Requests().size(), before);
}

TEST(RenderingControlEvents, StateChangesFromLastChange)
{
    // One scripted answer of 15 serves all three channels, and with the range 0..31 each is stored
    // as 15 * 100 / 31 = 48. Volumes in events below are device values too, so 31 means 100.
    Probed p(Answers("GetVolume", {Volume(15)}) + ", " + kOthers, SetRange(Control(), "Volume", 0, 31));
    ASSERT_TRUE(p.mStack.Ok()) << p.mStack.Error();
    ASSERT_TRUE(p.Announced());
    EXPECT_EQ(ReadConnection(p.Device()).mVolumes, std::vector<uint16_t>({48, 48, 48}));

    // The attribute name compares without case, its value exactly.
    p.Event(LastChange("<Volume channel=\"Master\" val=\"31\"/>", "0", kRCNamespace));
    ASSERT_EQ(p.mStates.size(), 1u);
    EXPECT_EQ(p.mStates[0].mVolume, 100u);
    EXPECT_EQ(p.mStates[0].mfError, 0u) << "no AVTransport event yet: the status is still OK";
    EXPECT_EQ(p.mStates[0].mTrackRecords, 0);
    EXPECT_EQ(p.mStates[0].mError, 0);

    // A change on LF still reports a state, but the reported volume is that of the command
    // channel. The table shows the real effect: Master keeps 100, LF drops to 0 and RF stays at
    // the probed 48.
    p.Event(LastChange("<Volume Channel=\"LF\" val=\"0\"/>", "0", kRCNamespace));
    ASSERT_EQ(p.mStates.size(), 2u);
    EXPECT_EQ(p.mStates[1].mVolume, 100u) << "the command channel is Master";
    EXPECT_EQ(ReadConnection(p.Device()).mVolumes, std::vector<uint16_t>({100, 0, 48}));

    struct Case {
        const char* mName;
        std::string mValue;
    };
    // Each of these is ignored without an error. Channel names are compared with case, so "master"
    // does not find Master; a negative volume is refused rather than clamped to 0; and InstanceID
    // 1 belongs to no connection, as the only one uses instance 0.
    const Case quiet[] = {
        {"other element names", LastChange("<Loudness channel=\"Master\" val=\"1\"/>", "0", kRCNamespace)},
        {"a channel the table lacks", LastChange("<Volume channel=\"master\" val=\"3\"/>", "0", kRCNamespace)},
        {"no Channel attribute", LastChange("<Volume val=\"3\"/>", "0", kRCNamespace)},
        {"a volume that is no number", LastChange("<Volume channel=\"Master\" val=\"-3\"/>", "0", kRCNamespace)},
        {"another InstanceID", LastChange("<Volume channel=\"Master\" val=\"3\"/>", "1", kRCNamespace)},
        {"an empty InstanceID", "<Event><InstanceID val=\"0\"/></Event>"},
    };
    for (const Case& c : quiet) {
        SCOPED_TRACE(c.mName);
        p.Event(c.mValue);
        // The count is cumulative: two changes came from the events above, so an entry that
        // wrongly reports a state also fails the entries after it.
        EXPECT_EQ(p.mStates.size(), 2u);
    }

    // This element carries no channel, and its value reaches the state as one unsplit string.
    p.Event(LastChange("<X-ActiveKeys val=\"PLAY,STOP\"/>", "0", kRCNamespace));
    ASSERT_EQ(p.mStates.size(), 3u);
    EXPECT_EQ(p.mStates[2].mKeys, "PLAY,STOP");

    p.Event(LastChange("<Mute channel=\"Master\" val=\"true\"/>", "0", kRCNamespace));
    ASSERT_EQ(p.mStates.size(), 4u);
    EXPECT_EQ(p.mStates[3].mMute, 1);
}

TEST(RenderingControlEvents, BadDocumentsAreLoggedOrBounded)
{
    Probed p(kOthers);
    ASSERT_TRUE(p.mStack.Ok()) << p.mStack.Error();
    ASSERT_TRUE(p.Announced());
    // Four ways to be unparsable: nothing at all, stray brackets, a closing tag that does not
    // match, and 1048576 characters (1 << 20) without any element.
    const std::string invalid[] = {"", "<<<", "<Event><InstanceID val=\"0\"></Event>", std::string(1 << 20, 'x')};
    for (const std::string& value : invalid) {
        // A new capture for each value makes the expected count exactly one per document instead
        // of a running total.
        LogCapture log;
        p.Event(value);
        EXPECT_EQ(log.Count("Cannot process RenderingControl event: invalid XML"), 1u) << value.substr(0, 40);
    }
    // This document is well formed but repeats an instance that no connection uses 5000 times. It
    // has to be worked through without reporting a single state.
    std::string many = "<Event>";
    for (int i = 0; i < 5000; ++i)
        many += "<InstanceID val=\"7\"><Volume channel=\"Master\" val=\"1\"/></InstanceID>";
    many += "</Event>";
    p.Event(many);
    EXPECT_TRUE(p.mStates.empty());
}

TEST(RenderingControlConnections, AConnectionAnEventAddsLeavesCommandsAndEventsOnTheFirst)
{
    Probed p(Answers("GetVolume", {Volume(40)}) + ", " + Answers("GetMute", {Mute("0")}) + ", " + kOthers);
    ASSERT_TRUE(p.mStack.Ok()) << p.mStack.Error();
    ASSERT_TRUE(p.Announced());
    // Connection 0 is already known, so only 7 is new. It joins at the end of the list, which
    // keeps 0 as the first connection and so as the target of commands.
    p.ConnectionIDs("0,7");
    ASSERT_TRUE(p.mStack.Pump([&] { return p.Connections().size() == 2; }));
    // Appended, with the channel table and the volumes of its instance (0).
    EXPECT_EQ(p.Connections(), std::vector<std::string>({"0/0:3", "7/0:3"}));

    // A transport event also reports a full state, and its volume and mute come from the first
    // connection: 40 and 0 as probed. Adding connection 7 did not disturb them.
    p.TransportEvent(LastChange("<TransportState val=\"STOPPED\"/>"));
    ASSERT_EQ(p.mStates.size(), 1u);
    EXPECT_EQ(p.mStates[0].mVolume, 40u);
    EXPECT_EQ(p.mStates[0].mMute, 0);
    p.Event(LastChange("<Volume channel=\"Master\" val=\"30\"/>", "0", kRCNamespace));
    ASSERT_EQ(p.mStates.size(), 2u);
    EXPECT_EQ(p.mStates[1].mVolume, 30u);

    UPnPCommand* mute = new CmdSetMute(p.mStack.Renderer());
    EXPECT_EQ(p.mStack.WaitFor(mute->mUniqueID), 0);
    p.Event(LastChange("<Mute channel=\"Master\" val=\"1\"/>", "0", kRCNamespace));
    ASSERT_EQ(p.mStates.size(), 3u);
    EXPECT_EQ(p.mStates[2].mMute, 1);
    UPnPCommand* unmute = new CmdSetMute(p.mStack.Renderer());
    EXPECT_EQ(p.mStack.WaitFor(unmute->mUniqueID), 0);
    // The event between the two toggles turned the stored mute to 1, hence 1 and then 0, both
    // addressed to instance 0.
    EXPECT_EQ(p.SentTo("SetMute", "DesiredMute"), std::vector<std::string>({"0 Master=1", "0 Master=0"}));
    // Both connections of instance 0 follow its events.
    UPnPDevice* device = p.Device();
    Ondex_ConnectionManager_Lock(device);
    MediaRendererConnection* added = Ondex_ConnectionManager_GetRendererInfo(device)->mFirstConnection->mNext;
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->mVolumes[0], 30u);
    EXPECT_EQ(added->mMutes[0], 1u);
    Ondex_ConnectionManager_Unlock(device);
}

TEST(RenderingControlConnections, WhenTheFirstConnectionGoesTheOldestRemainingOneTakesItsRole)
{
    // The info answers are used up in request order. Discovery asks about connection 3 twice, once
    // as the last ID and once in the walk from the head, and the third answer is left for
    // connection 7 when the event adds it. One answer fewer for 3 would give it the instance meant
    // for 7.
    std::string cm = "\"GetProtocolInfo\": [{\"response\": {\"Source\": \"\", \"Sink\": \"\"}}], "
                     "\"GetCurrentConnectionIDs\": [{\"response\": {\"ConnectionIDs\": \"3\"}}], "
                     "\"GetCurrentConnectionInfo\": [" +
                     ConnectionInfoAnswer(3, 3) + ", " + ConnectionInfoAnswer(3, 3) + ", " + ConnectionInfoAnswer(7, 7) +
                     "]";
    Probed p(Answers("GetVolume", {Volume(40)}) + ", " + Answers("GetMute", {Mute("0")}) + ", " + kOthers, Control(),
             cm, "MultipleConnections=1\n");
    ASSERT_TRUE(p.mStack.Ok()) << p.mStack.Error();
    ASSERT_TRUE(p.Announced());
    EXPECT_EQ(p.Connections(), std::vector<std::string>({"3/3:3"}));
    p.ConnectionIDs("3,7");
    ASSERT_TRUE(p.mStack.Pump([&] { return p.Connections().size() == 2; }));
    EXPECT_EQ(p.Connections(), std::vector<std::string>({"3/3:3", "7/7:3"}));
    unsigned long volume = (new CmdSetVolume(p.mStack.Renderer(), kCmdSetVolume_Absolute, 20))->mUniqueID;
    EXPECT_EQ(p.mStack.WaitFor(volume), 0);

    // Leaving 3 out of the list removes it, and 7 moves to the head with its own instance and
    // channel table. The next commands must therefore carry InstanceID 7.
    p.ConnectionIDs("7");
    EXPECT_EQ(p.Connections(), std::vector<std::string>({"7/7:3"}));
    volume = (new CmdSetVolume(p.mStack.Renderer(), kCmdSetVolume_Absolute, 50))->mUniqueID;
    EXPECT_EQ(p.mStack.WaitFor(volume), 0);
    UPnPCommand* mute = new CmdSetMute(p.mStack.Renderer());
    EXPECT_EQ(p.mStack.WaitFor(mute->mUniqueID), 0);
    // The list covers the whole test so far: volume 20 went out while connection 3 was first,
    // volume 50 after it had gone.
    EXPECT_EQ(p.SentTo("SetVolume", "DesiredVolume"), std::vector<std::string>({"3 Master=20", "7 Master=50"}));
    EXPECT_EQ(p.SentTo("SetMute", "DesiredMute"), std::vector<std::string>({"7 Master=1"}));
    p.Event(LastChange("<Volume channel=\"Master\" val=\"25\"/>", "7", kRCNamespace));
    // This is the first state of the test, so neither the two SetVolume commands nor the changes
    // to the connection list reported one.
    ASSERT_EQ(p.mStates.size(), 1u);
    EXPECT_EQ(p.mStates[0].mVolume, 25u);

    // None left: both commands complete with -4 and send nothing.
    p.ConnectionIDs("");
    EXPECT_TRUE(p.Connections().empty());
    size_t before = p.mStack.Device().Requests().size();
    volume = (new CmdSetVolume(p.mStack.Renderer(), kCmdSetVolume_Absolute, 60))->mUniqueID;
    unsigned long unmute = (new CmdSetMute(p.mStack.Renderer()))->mUniqueID;
    EXPECT_EQ(p.mStack.WaitFor(volume), -4);
    EXPECT_EQ(p.mStack.WaitFor(unmute), -4);
    EXPECT_EQ(p.mStack.Device().Requests().size(), before);
}

TEST(RenderingControlConnections, EveryConnectionFoundAtDiscoveryHasTheChannelTable)
{
    // Discovery asks the last ID first, then walks from the head: 9, 3, 7, 9.
    std::string cm = "\"GetProtocolInfo\": [{\"response\": {\"Source\": \"\", \"Sink\": \"\"}}], "
                     "\"GetCurrentConnectionIDs\": [{\"response\": {\"ConnectionIDs\": \"3,7,9\"}}], "
                     "\"GetCurrentConnectionInfo\": [" +
                     ConnectionInfoAnswer(9, 9) + ", " + ConnectionInfoAnswer(3, 3) + ", " +
                     ConnectionInfoAnswer(3, 3) + ", " + ConnectionInfoAnswer(9, 9) + "]";
    // The third info answer is the one for connection 7 and names instance 3, so connections 3 and
    // 7 share an instance while 9 has its own.
    Probed p(Answers("GetVolume", {Volume(40)}) + ", " + Answers("GetMute", {Mute("1")}) + ", " + kOthers, Control(),
             cm, "MultipleConnections=1\n");
    ASSERT_TRUE(p.mStack.Ok()) << p.mStack.Error();
    ASSERT_TRUE(p.Announced());
    EXPECT_EQ(p.Connections(), std::vector<std::string>({"3/3:3", "7/3:3", "9/9:3"}));

    // The first goes: connection 7 (instance 3) keeps the values read for its instance.
    p.ConnectionIDs("7,9");
    EXPECT_EQ(p.Connections(), std::vector<std::string>({"7/3:3", "9/9:3"}));
    // Connection 3 is gone, yet an event for instance 3 still finds its way, because connection 7
    // uses the same instance and now heads the list.
    p.TransportEvent(LastChange("<TransportState val=\"STOPPED\"/>", "3"));
    ASSERT_EQ(p.mStates.size(), 1u);
    EXPECT_EQ(p.mStates[0].mVolume, 40u);
    EXPECT_EQ(p.mStates[0].mMute, 1);
    UPnPCommand* unmute = new CmdSetMute(p.mStack.Renderer());
    EXPECT_EQ(p.mStack.WaitFor(unmute->mUniqueID), 0);

    // Then 9 alone, an instance of its own: its events reach it and SetMute follows them.
    p.ConnectionIDs("9");
    EXPECT_EQ(p.Connections(), std::vector<std::string>({"9/9:3"}));
    // Connection 9 keeps its own stored mute, so the toggle sent for instance 3 does not affect
    // it. The event sets 1 and the toggle sends 0; the next event sets 0 and the toggle sends 1.
    p.Event(LastChange("<Mute channel=\"Master\" val=\"1\"/>", "9", kRCNamespace));
    UPnPCommand* unmute9 = new CmdSetMute(p.mStack.Renderer());
    EXPECT_EQ(p.mStack.WaitFor(unmute9->mUniqueID), 0);
    p.Event(LastChange("<Mute channel=\"Master\" val=\"0\"/>", "9", kRCNamespace));
    UPnPCommand* mute9 = new CmdSetMute(p.mStack.Renderer());
    EXPECT_EQ(p.mStack.WaitFor(mute9->mUniqueID), 0);
    EXPECT_EQ(p.SentTo("SetMute", "DesiredMute"), std::vector<std::string>({"3 Master=0", "9 Master=0", "9 Master=1"}));
}
