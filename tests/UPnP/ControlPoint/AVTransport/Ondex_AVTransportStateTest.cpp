// AVTransport discovery probe and LastChange events on the fake renderer:
// what the five probe answers leave in the first connection, which answers
// drop the renderer, and the state-change commands events post.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UPnP/ControlPoint/AVTransport/Ondex_AVTransport.h"
#include "UPnP/ControlPoint/ConnectionManager/Ondex_ConnectionManager_Renderer.h"
#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_AVTransport.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zo/zoCustomHashTable.h"
#include "support/GenericCPTestSupport.h"
#include "support/LogCapture.h"
#include "support/RendererStack.h"
#include "support/RendererState.h"

namespace {

// The cases edit this service description with SetAllowedValues or RemoveAction before the fake
// renderer serves it, so one fixture yields every variant.
std::string Transport()
{
    return ReadDeviceFixture("gmediarender/transport.xml");
}

std::string Control()
{
    return ReadDeviceFixture("gmediarender/control.xml");
}

// Log text of a renderer given up during its probe. Probed waits for it as the second possible
// outcome, so a case that drops its renderer ends its wait as soon as the line is logged.
const char kDropped[] = "Removing renderer before end of discovery";

// One renderer taken through discovery, with the log and the state changes seen along the way.
// After construction exactly one outcome is expected: Announced(), or one kDropped line in mLog.
// Device() and Event() are meant for the announced case.
struct Probed {
    RendererStack mStack;
    LogCapture mLog;
    std::vector<StateSeen> mStates;
    explicit Probed(const std::string& anAVT, const std::string& aTransport = Transport())
        : mStack(StateRendererSpec(aTransport, Control(), anAVT, ""))
    {
        // Watching starts before Add(), so a state change posted as early as discovery would be
        // recorded too.
        WatchStateChanges(mStack, &mStates);
        // A constructor cannot hold a fatal gtest assertion, so it just stops here; each test
        // asserts mStack.Ok() itself as its first step.
        if (!mStack.Ok())
            return;
        mStack.Add();
        mStack.Pump([&] { return mStack.Count(kCmdRendererAdded_ID) == 1 || mLog.Count(kDropped) == 1; });
    }
    bool Announced() const { return mStack.Count(kCmdRendererAdded_ID) == 1; }
    UPnPDevice* Device() { return mStack.EngineDevice(); }
    // Hands a LastChange value to the handler on the loop.
    void Event(const std::string& aValue)
    {
        // The lambda refers to this local and to aValue, so it has to run before Event returns.
        UPnPDevice* device = Device();
        mStack.OnLoop([&] { Ondex_EventCB_AVTransport_LastChange(CP_GetService_AVTransport(device), aValue.c_str()); });
        // The predicate never holds, so only the limit of 30 ends this pump. That gives posted
        // commands time to reach mStates, and lets the quiet cases show that none came.
        mStack.Pump([] { return false; }, 30);
    }
};

// Builds one member of the renderer's answer table, the action name with a list of one answer.
// Callers join members with ", " and usually end with kOthers.
std::string Answer(const std::string& anAction, const std::string& anAnswer)
{
    return "\"" + anAction + "\": [" + anAnswer + "]";
}

std::string Capabilities(const std::string& aPlayMedia)
{
    return Answer("GetDeviceCapabilities",
                  Response({{"PlayMedia", aPlayMedia}, {"RecMedia", "NOT_IMPLEMENTED"}, {"RecQualityModes", ""}}));
}

// aText is the list as the renderer sends it: in the C++ literals "\\," is one backslash and a
// comma, which keeps the comma inside an entry instead of ending it.
std::string Actions(const std::string& aText)
{
    return Answer("GetCurrentTransportActions", Response({{"Actions", aText}}));
}

// The "*" key stands for the actions a case does not name; they get a response without arguments.
const char kOthers[] = "\"*\": [{\"response\": {}}]";

} // namespace

TEST(AVTransportProbe, AnswersFillTheFirstConnection)
{
    // With NETWORK as the only allowed medium, the HDD in the capabilities below is out of range
    // and must come back as __INVALID__.
    std::string transport = SetAllowedValues(Transport(), "PlaybackStorageMedium", {"NETWORK"});
    std::string answers =
        Capabilities("NETWORK,HDD") + ", " +
        Answer("GetMediaInfo", Response({{"NrTracks", "3"}, {"MediaDuration", ""}, {"CurrentURI", "http://h/a.wav"},
                                         {"CurrentURIMetaData", ""}, {"NextURI", ""}, {"NextURIMetaData", ""},
                                         {"PlayMedium", ""}, {"RecordMedium", ""}, {"WriteStatus", ""}})) +
        ", " +
        Answer("GetPositionInfo", Response({{"Track", "2"}, {"TrackDuration", "0:01:05"}, {"TrackMetaData", ""},
                                            {"TrackURI", "http://h/t.wav"}, {"RelTime", ""}, {"AbsTime", ""},
                                            {"RelCount", "0"}, {"AbsCount", "0"}})) +
        ", " + Answer("GetTransportSettings", Response({{"PlayMode", "repeat_all"}, {"RecQualityMode", ""}})) + ", " +
        Actions("Play, Stop ,Seek,X_DLNA_PS=-2\\,-1\\, 1\\,2,,x_dlna_ps=2,X_DLNA_PS");
    // All five probe actions have an answer of their own here, so kOthers is not added.
    Probed p(answers, transport);
    ASSERT_TRUE(p.mStack.Ok()) << p.mStack.Error();
    ASSERT_TRUE(p.Announced());
    ConnectionState c = ReadConnection(p.Device());
    EXPECT_EQ(c.mPlayMedia, std::vector<std::string>({"NETWORK", "__INVALID__"}));
    EXPECT_EQ(c.mRecMedia, std::vector<std::string>({"NOT_IMPLEMENTED"}));
    EXPECT_EQ(c.mURI, "http://h/a.wav");
    EXPECT_EQ(c.mTracks, 3u);
    EXPECT_EQ(c.mTrack, 2u);
    EXPECT_EQ(c.mTrackURI, "http://h/t.wav");
    // "0:01:05" is 1 * 60 + 5 = 65 seconds.
    EXPECT_EQ(c.mTrackDuration, 65);
    // The renderer answered "repeat_all"; the connection holds the upper-case spelling, and the
    // enum value below agrees with it.
    EXPECT_EQ(c.mPlayModeText, "REPEAT_ALL");
    EXPECT_EQ(c.mPlayMode, (int)kUPnPPlayMode_RepeatAll);
    // Names are trimmed and put in upper case, and the empty entry between two commas leaves no
    // key. The lower-case "x_dlna_ps=2" is not split at "=", so the whole entry becomes a key with
    // an empty value.
    std::map<std::string, std::string> expected = {{"PLAY", ""},      {"STOP", ""},        {"SEEK", ""},
                                                   {"X_DLNA_PS", ""}, {"X_DLNA_PS=2", ""}};
    // The play-speed entry with "=" comes first; the bare one (no "=") later
    // replaces it with an empty value.
    EXPECT_EQ(c.mActions, expected);
    // None of the five answers carries a transport status, so this is the value a connection
    // starts with.
    EXPECT_EQ(c.mStatus, "OK");
}

TEST(AVTransportProbe, TransportActionsTable)
{
    struct Case {
        const char* mText;
        std::map<std::string, std::string> mTable;
    };
    // Only an upper-case X_DLNA_PS is split at "=", and its value loses backslashes and blanks: "
    // X_DLNA_PS = 1 \\, 2 " gives the key X_DLNA_PS with "1,2". Texts of nothing but blanks and
    // commas give an empty table.
    const Case cases[] = {
        {"Play,Stop,Seek,X_DLNA_PS=-2\\,-1\\,1\\,2",
         {{"PLAY", ""}, {"STOP", ""}, {"SEEK", ""}, {"X_DLNA_PS", "-2,-1,1,2"}}},
        {"x_dlna_ps=2", {{"X_DLNA_PS=2", ""}}},
        {" X_DLNA_PS = 1 \\, 2 ", {{"X_DLNA_PS", "1,2"}}},
        {"X_DLNA_PS", {{"X_DLNA_PS", ""}}},
        {"", {}},
        {" , ,", {}},
    };
    // One connection serves all the cases, so each parse must also clear what the previous one
    // left; a stale key would fail the comparison. It is freed at the end of the test.
    MediaRendererConnection* connection = Ondex_ConnectionManager_NewConnection(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mText);
        Ondex_AVTransport_ParseTransportActions(connection, c.mText);
        // Copied into a std::map, so the comparison does not depend on the order of the hash
        // table. A value must not be null here, since it is assigned to a std::string; an entry
        // without a value holds "".
        std::map<std::string, std::string> table;
        for (uint32_t i = 0; i < zoCustomHashTable_GetTupleCount(connection->mTransportActions); ++i)
            table[zoCustomHashTable_GetKeyAtIndex(connection->mTransportActions, i)] =
                static_cast<const char*>(zoCustomHashTable_GetValueAtIndex(connection->mTransportActions, i));
        EXPECT_EQ(table, c.mTable);
    }
    // A null text counts as an empty list.
    Ondex_AVTransport_ParseTransportActions(connection, nullptr);
    EXPECT_EQ(zoCustomHashTable_GetTupleCount(connection->mTransportActions), 0u);
    Ondex_ConnectionManager_FreeConnection(connection);
}

TEST(AVTransportProbe, TransportStateValues)
{
    // The position in this array is the expected value, so the order matters: PLAYING is 0 and
    // NO_MEDIA_PRESENT is 6.
    const char* names[] = {"PLAYING",   "STOPPED",       "PAUSED_PLAYBACK", "PAUSED_RECORDING",
                           "RECORDING", "TRANSITIONING", "NO_MEDIA_PRESENT"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Ondex_AVTransport_GetTransportStateValue(names[i]), i) << names[i];
    // Names are compared with their case. Whatever matches none of the seven, null included, gives
    // 7, the value an event with an unknown state shows as well.
    EXPECT_EQ(Ondex_AVTransport_GetTransportStateValue("playing"), 7);
    EXPECT_EQ(Ondex_AVTransport_GetTransportStateValue("CUSTOM"), 7);
    EXPECT_EQ(Ondex_AVTransport_GetTransportStateValue(nullptr), 7);
}

TEST(AVTransportProbe, OutcomesOfTheSteps)
{
    // mAnnounced and mSettingsRequests are checked for every case; the connection values after
    // them only where the renderer is announced, because a dropped one ends its case early.
    struct Case {
        const char* mName;
        std::string mAnswers;
        std::string mTransport;
        bool mAnnounced;
        int32_t mTrackDuration;
        std::vector<std::string> mPlayMedia;
        std::string mPlayMode;
        size_t mSettingsRequests;
    };
    // Two changed service descriptions: one lacks the last probe action, the other keeps the play
    // mode variable but lists no values for it.
    std::string noActions = RemoveAction(Transport(), "GetCurrentTransportActions");
    std::string noModes = SetAllowedValues(Transport(), "CurrentPlayMode", {});
    std::string settings = Answer("GetTransportSettings", Response({{"PlayMode", "REPEAT_ALL"}, {"RecQualityMode", ""}}));
    // The request counts show the order of the probe. A reset at GetPositionInfo leaves 0
    // GetTransportSettings requests, and a reset at GetCurrentTransportActions leaves 1, so the
    // settings are asked between the two. A reset connection (-1) drops the renderer, while a
    // fault such as 501 or an empty answer (-2) lets the probe go on. The same REPEAT_ALL answer
    // is stored with the stock values and leaves NORMAL when the list of values is empty.
    const Case cases[] = {
        {"empty answers of gmediarender (-2) go on", kOthers, Transport(), true, -1, {}, "(null)", 1},
        {"GetPositionInfo 501 goes on", Answer("GetPositionInfo", Fault(501)) + ", " + kOthers, Transport(), true, -1,
         {}, "(null)", 1},
        {"GetPositionInfo -1 drops", Answer("GetPositionInfo", Reset()) + ", " + kOthers, Transport(), false, -1, {},
         "(null)", 0},
        {"GetDeviceCapabilities -1 drops", Answer("GetDeviceCapabilities", Reset()) + ", " + kOthers, Transport(),
         false, 0, {}, "(null)", 0},
        {"PlayMedia with a blank after the comma", Capabilities("NETWORK, HDD") + ", " + kOthers,
         SetAllowedValues(Transport(), "PlaybackStorageMedium", {"NETWORK"}), true, -1,
         {"NETWORK", "__INVALID__"}, "(null)", 1},
        {"no CurrentPlayMode values keeps NORMAL", settings + ", " + kOthers, noModes, true, -1, {}, "NORMAL", 1},
        {"no GetCurrentTransportActions ends with 0", settings + ", " + kOthers, noActions, true, -1, {},
         "REPEAT_ALL", 1},
        {"GetCurrentTransportActions -1 drops", Answer("GetCurrentTransportActions", Reset()) + ", " + kOthers,
         Transport(), false, -1, {}, "(null)", 1},
        {"GetTransportSettings 402 keeps the mode", Answer("GetTransportSettings", Fault(402)) + ", " + kOthers,
         Transport(), true, -1, {}, "(null)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // A new renderer for each case, so neither connection values nor request counts carry
        // over.
        Probed p(c.mAnswers, c.mTransport);
        ASSERT_TRUE(p.mStack.Ok()) << p.mStack.Error();
        EXPECT_EQ(p.Announced(), c.mAnnounced);
        EXPECT_EQ(p.mStack.Requests("GetTransportSettings").size(), c.mSettingsRequests);
        // A dropped renderer leaves no connection to read, so its log line is the last check.
        if (!c.mAnnounced) {
            EXPECT_EQ(p.mLog.Count(kDropped), 1u);
            continue;
        }
        ConnectionState s = ReadConnection(p.Device());
        EXPECT_EQ(s.mTrackDuration, c.mTrackDuration);
        EXPECT_EQ(s.mPlayMedia, c.mPlayMedia);
        EXPECT_EQ(s.mPlayModeText, c.mPlayMode);
        // No announced case gives GetCurrentTransportActions or GetMediaInfo an answer with
        // content, so the actions, the URI and the track count must stay unset.
        EXPECT_TRUE(s.mActions.empty());
        EXPECT_EQ(s.mURI, "(null)");
        EXPECT_EQ(s.mTracks, 0u);
    }
}

// All steps use one renderer and each event starts from the state the earlier ones left, so their
// order matters. mStates only grows, and its size after each step tells how many commands that
// step posted.
TEST(AVTransportEvents, StateChangesFromLastChange)
{
    Probed p(Actions("Play") + ", " + kOthers);
    ASSERT_TRUE(p.mStack.Ok()) << p.mStack.Error();
    ASSERT_TRUE(p.Announced());

    // A first event: state, status, speed, URIs, durations, play mode.
    p.Event(LastChange("<TransportState val=\"PLAYING\"/><TransportStatus val=\"OK\"/>"
                       "<TransportPlaySpeed val=\"2\"/><AVTransportURI val=\"http://h/a.wav\"/>"
                       "<NextAVTransportURI val=\"http://h/b.wav\"/><CurrentTrackURI val=\"http://h/t.wav\"/>"
                       "<CurrentTrack val=\"4\"/><NumberOfTracks val=\"9\"/><CurrentPlayMode val=\"REPEAT_ONE\"/>"
                       "<CurrentTrackDuration val=\"0:00:30\"/><CurrentMediaDuration val=\"1:00:00\"/>"));
    // Eleven changed variables in one InstanceID post a single command, not one for each.
    ASSERT_EQ(p.mStates.size(), 1u);
    // A copy, because later events append to mStates and may move its elements.
    StateSeen s = p.mStates[0];
    EXPECT_EQ(s.mError, 0);
    EXPECT_EQ(s.mState, (int)kUPnPPlayState_Playing);
    EXPECT_EQ(s.mfError, 0u);
    EXPECT_EQ(s.mStatus, "OK");
    EXPECT_EQ(s.mSpeed, "2");
    EXPECT_EQ(s.mURI, "http://h/a.wav");
    EXPECT_EQ(s.mNextURI, "http://h/b.wav");
    EXPECT_EQ(s.mTrackURI, "http://h/t.wav");
    EXPECT_EQ(s.mTrack, 4u);
    EXPECT_EQ(s.mTracks, 9u);
    EXPECT_EQ(s.mPlayMode, (int)kUPnPPlayMode_RepeatOne);
    EXPECT_EQ(s.mPlayModeText, "REPEAT_ONE");
    EXPECT_EQ(s.mTrackDuration, 30);
    EXPECT_EQ(s.mMediaDuration, 3600);
    EXPECT_EQ(s.mVolume, 100u);   // the channel's discovery default (GetVolume answered nothing)
    // The event carried no metadata, hence 0; further down NOT_IMPLEMENTED gives 1.
    EXPECT_EQ(s.mTrackRecords, 0);
    EXPECT_TRUE(s.mHasActions);
    // The list comes from the probe, as this event does not mention the actions.
    EXPECT_EQ(s.mActions, (std::map<std::string, std::string>{{"PLAY", ""}}));

    struct Case {
        const char* mName;
        std::string mValue;
        bool mPosts;
    };
    // The connection is now PLAYING with status OK. The cases with InstanceID "3" and "x" send
    // STOPPED, which would be a change, so only the InstanceID can be what keeps them quiet.
    const Case quiet[] = {
        {"InstanceID 3 names no connection", LastChange("<TransportState val=\"STOPPED\"/>", "3"), false},
        {"an unchanged TransportState", LastChange("<TransportState val=\"PLAYING\"/>"), false},
        {"a TransportStatus outside the allowed values", LastChange("<TransportStatus val=\"BAD\"/>"), false},
        {"other element names only", LastChange("<Foo val=\"1\"/><Volume channel=\"Master\" val=\"3\"/>"), false},
        {"an InstanceID without a numeric val", LastChange("<TransportState val=\"STOPPED\"/>", "x"), false},
        {"a metadata value that is no DIDL-Lite", LastChange("<CurrentTrackMetaData val=\"&lt;a&gt;\"/>"), false},
    };
    for (const Case& c : quiet) {
        SCOPED_TRACE(c.mName);
        size_t before = p.mStates.size();
        p.Event(c.mValue);
        EXPECT_EQ(p.mStates.size(), before);
    }

    // The probe already left this same list, so it is not a changed value that makes the command.
    p.Event(LastChange("<CurrentTransportActions val=\"Play\"/>"));
    ASSERT_EQ(p.mStates.size(), 2u) << "CurrentTransportActions always posts";

    // NOT_IMPLEMENTED is accepted as metadata without content and posts, unlike the quiet case
    // above whose text is some other XML.
    p.Event(LastChange("<CurrentTrackMetaData val=\"NOT_IMPLEMENTED\"/>"));
    ASSERT_EQ(p.mStates.size(), 3u);
    EXPECT_EQ(p.mStates.back().mTrackRecords, 1) << "empty records, not none";
    EXPECT_EQ(p.mStates.back().mURIRecords, 0);

    // An unknown state is still a change and is reported as 7. ERROR_OCCURRED is an allowed
    // status, so it is stored and sets the error flag, where "BAD" was ignored.
    p.Event(LastChange("<TransportState val=\"WEIRD\"/><TransportStatus val=\"ERROR_OCCURRED\"/>"));
    ASSERT_EQ(p.mStates.size(), 4u);
    EXPECT_EQ(p.mStates.back().mState, 7);
    EXPECT_EQ(p.mStates.back().mfError, 1u);
    EXPECT_EQ(p.mStates.back().mStatus, "ERROR_OCCURRED");

    // Metadata escaped inside the val attribute parses into records.
    std::string didl = "&lt;DIDL-Lite xmlns=&quot;urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/&quot; "
                       "xmlns:dc=&quot;http://purl.org/dc/elements/1.1/&quot; "
                       "xmlns:upnp=&quot;urn:schemas-upnp-org:metadata-1-0/upnp/&quot;&gt;"
                       "&lt;item id=&quot;1&quot; parentID=&quot;0&quot; restricted=&quot;1&quot;&gt;"
                       "&lt;dc:title&gt;Tone&lt;/dc:title&gt;&lt;upnp:class&gt;object.item.audioItem&lt;/upnp:class&gt;"
                       "&lt;res protocolInfo=&quot;http-get:*:audio/wav:*&quot;&gt;http://h/a.wav&lt;/res&gt;"
                       "&lt;/item&gt;&lt;/DIDL-Lite&gt;";
    p.Event(LastChange("<AVTransportURIMetaData val=\"" + didl + "\"/><CurrentTrackMetaData val=\"" + didl + "\"/>"));
    ASSERT_EQ(p.mStates.size(), 5u);
    // The document holds one item, so 2 is not a count of items: the field read 0 without metadata
    // and 1 for empty records.
    EXPECT_EQ(p.mStates.back().mURIRecords, 2);
    EXPECT_EQ(p.mStates.back().mURITitle, "Tone");
    EXPECT_EQ(p.mStates.back().mTrackTitle, "Tone");

    // Two InstanceID elements in one document: each is handled in order.
    p.Event("<Event><InstanceID val=\"0\"><TransportState val=\"STOPPED\"/></InstanceID>"
            "<InstanceID val=\"0\"><TransportState val=\"PLAYING\"/></InstanceID></Event>");
    // Five commands so far plus one for each InstanceID. The two are not merged into their final
    // state.
    ASSERT_EQ(p.mStates.size(), 7u);
    EXPECT_EQ(p.mStates[5].mState, (int)kUPnPPlayState_Stopped);
    EXPECT_EQ(p.mStates[6].mState, (int)kUPnPPlayState_Playing);
}

TEST(AVTransportEvents, TheTransportStatusStartsOKAndAnSCPDWithoutValuesTakesAny)
{
    // Without allowed values for TransportStatus the check that refused "BAD" above has no list to
    // compare with.
    Probed p(kOthers, SetAllowedValues(Transport(), "TransportStatus", {}));
    ASSERT_TRUE(p.mStack.Ok()) << p.mStack.Error();
    ASSERT_TRUE(p.Announced());
    // Only the state is sent, so the status, speed and play mode checked below are the values a
    // connection has without any event or useful probe answer.
    p.Event(LastChange("<TransportState val=\"STOPPED\"/>"));
    ASSERT_EQ(p.mStates.size(), 1u);
    EXPECT_EQ(p.mStates[0].mfError, 0u);
    EXPECT_EQ(p.mStates[0].mStatus, "OK");
    EXPECT_EQ(p.mStates[0].mSpeed, "1");
    EXPECT_EQ(p.mStates[0].mPlayModeText, "NORMAL");
    // A vendor's own status is stored as it came, and like ERROR_OCCURRED it sets the error flag.
    p.Event(LastChange("<TransportStatus val=\"VENDOR_X\"/>"));
    ASSERT_EQ(p.mStates.size(), 2u);
    EXPECT_EQ(p.mStates[1].mfError, 1u);
    EXPECT_EQ(p.mStates[1].mStatus, "VENDOR_X");
}

TEST(AVTransportEvents, BadDocumentsAreLoggedOrBounded)
{
    Probed p(kOthers);
    ASSERT_TRUE(p.mStack.Ok()) << p.mStack.Error();
    ASSERT_TRUE(p.Announced());
    // Empty, plain text, unclosed, wrongly nested, and 1 << 20 = 1048576 opening brackets, which
    // checks that the parser gives up on long input as well.
    const std::string invalid[] = {"", "not xml", "<Event><InstanceID val=\"0\">", "<Event>", "<a></b>",
                                   std::string(1 << 20, '<')};
    for (const std::string& value : invalid) {
        // A new capture for each value, so the expected count is 1 every time.
        LogCapture log;
        p.Event(value);
        EXPECT_EQ(log.Count("Cannot process AVTransport event: invalid XML"), 1u) << value.substr(0, 40);
    }
    // Thousands of InstanceID elements for no connection: bounded work, nothing posted.
    std::string many = "<Event>";
    // The IDs run from 1 to 5000 and leave out 0, the one the connection answers to in the tests
    // above.
    for (int i = 0; i < 5000; ++i)
        many += "<InstanceID val=\"" + std::to_string(i + 1) + "\"><TransportState val=\"PLAYING\"/></InstanceID>";
    many += "</Event>";
    p.Event(many);
    // Nothing cleared the list since the start, so this covers the invalid documents too.
    EXPECT_TRUE(p.mStates.empty());
    // A null value from the engine.
    UPnPDevice* device = p.Device();
    // Called directly because Event takes a std::string, which cannot carry null. The handler only
    // has to return.
    p.mStack.OnLoop([&] { Ondex_EventCB_AVTransport_LastChange(CP_GetService_AVTransport(device), nullptr); });
}
