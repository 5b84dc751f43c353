// The renderer control point on the scripted fake renderer: ConnectionManager
// probe and connections, protocol-information events, the group probe, the
// added and removed commands.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "UPnP/ControlPoint/ConnectionManager/Ondex_ConnectionManager_Renderer.h"
#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ConnectionManager.h"
#include "UPnP/ControlPoint/MediaRenderer/RendererControlPointModule.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/ILib/ILibChain.h"
#include "platform/UPnPUtil/UPnPDIDL.h"
#include "support/LogCapture.h"
#include "support/RendererStack.h"

namespace {

// Drives the control-point stack against a fake device whose SOAP answers come from JSON text
// built by the helpers here. A test composes a spec, starts a RendererStack with it, calls Add()
// and pumps until a command count, a log line or a request shows that discovery has got far
// enough; after that it reads the connection list or injects events. Answers to an action are used
// up in request order and the last one serves the requests that follow, so the order of entries in
// a spec matters. Event callbacks run on the stack's loop through OnLoop, while the assertions on
// their effects stay in the test body.
const char kSink[] = "http-get:*:audio/wav:*,http-get:*:audio/mpeg:*";

// Builds one member of the ConnectionManager answer object, not a whole object: callers join
// members with ", " and CMSoap adds the braces. The texts are pasted in unescaped, so a quote or a
// backslash in them would break the JSON.
std::string ProtocolInfoAnswer(const std::string& aSource = "", const std::string& aSink = kSink)
{
    return "\"GetProtocolInfo\": [{\"response\": {\"Source\": \"" + aSource + "\", \"Sink\": \"" + aSink + "\"}}]";
}

// A GetCurrentConnectionInfo answer.
std::string Info(int aRcs, int anAVT, const std::string& aProtocolInfo = "")
{
    // The response is a list of name and value pairs rather than an object, which fixes the order
    // of the output arguments. The braces around the result are the outermost characters, and
    // tests that need a delay rely on that when they cut the first one off with substr(1).
    return "{\"response\": [[\"RcsID\", \"" + std::to_string(aRcs) + "\"], [\"AVTransportID\", \"" +
           std::to_string(anAVT) + "\"], [\"ProtocolInfo\", \"" + aProtocolInfo +
           "\"], [\"PeerConnectionManager\", \"\"], [\"PeerConnectionID\", \"-1\"], [\"Direction\", \"Input\"], "
           "[\"Status\", \"OK\"]]}";
}

// Keys the joined action members by the ConnectionManager control path, so the same action name
// under another service is not affected.
std::string CMSoap(const std::string& aActions)
{
    return "\"" + std::string(kCMControl) + "\": {" + aActions + "}";
}

// The default answers with RcsID 4 and AVTransportID 5 on purpose: connection 0 must end up with 0
// and 0, and equal values could not show the difference. aInfo may hold several answers separated
// by commas, as it is placed inside the list brackets.
std::string PlainSpec(const std::string& aInfo = Info(4, 5, "http-get:*:audio/wav:*"))
{
    return RendererSpec(CMSoap(ProtocolInfoAnswer() + ", \"GetCurrentConnectionInfo\": [" + aInfo + "]"));
}

// The ConnectionIDs each GetCurrentConnectionInfo request asked for, in order.
std::vector<std::string> QueriedIDs(RendererStack& aStack)
{
    std::vector<std::string> ids;
    for (const std::string& r : aStack.Requests("GetCurrentConnectionInfo")) {
        size_t start = r.find("<ConnectionID>");
        size_t end = r.find("</ConnectionID>");
        // The opening tag is 14 characters long, so for "<ConnectionID>5</ConnectionID>" start is
        // 0, end is 15 and substr(14, 1) gives "5". A request lacking either tag adds nothing,
        // which shows up as a shorter list.
        if (start != std::string::npos && end != std::string::npos)
            ids.push_back(r.substr(start + 14, end - start - 14));
    }
    return ids;
}

struct ConnectionView {
    int32_t mID;
    int32_t mAVT;
    int32_t mRcs;
    // Holds "(null)" when the record has no text, so tests can tell a missing ProtocolInfo from an
    // empty one.
    std::string mProtocolInfo;
};

// The renderer's connections, read on the event loop.
std::vector<ConnectionView> Connections(RendererStack& aStack, bool aGroup = false)
{
    std::vector<ConnectionView> list;
    // Without a renderer the result is empty too, so an empty list alone does not prove that the
    // renderer is still there.
    UPnPRenderer* renderer = aStack.Renderer(aGroup);
    if (renderer == nullptr)
        return list;
    UPnPDevice* device = static_cast<UPnPDevice*>(renderer->getEngineHandle());
    // The lock is held for the whole walk because connections are added and removed as events and
    // answers come in. Values are copied out as strings and numbers, so the returned list stays
    // usable after the unlock.
    Ondex_ConnectionManager_Lock(device);
    for (MediaRendererConnection* c = Ondex_ConnectionManager_GetRendererInfo(device)->mFirstConnection; c != nullptr;
         c = c->mNext)
        list.push_back({c->mConnectionID, c->mAVTransportID, c->mRcsID, c->mProtocolInfo ? c->mProtocolInfo : "(null)"});
    Ondex_ConnectionManager_Unlock(device);
    return list;
}

} // namespace

TEST(RendererDiscovery, OneConnectionWithIDsZeroAndTheProbedProtocolInformation)
{
    RendererStack stack(PlainSpec());
    ASSERT_TRUE(stack.Ok()) << stack.Error();
    stack.Add();
    // The added command is posted at the end of discovery, so once it has been seen the probe
    // requests are complete and can be counted.
    ASSERT_TRUE(stack.Pump([&] { return stack.Count(kCmdRendererAdded_ID) == 1; }));
    const RendererSeen* added = stack.Last(kCmdRendererAdded_ID);
    EXPECT_EQ(added->mError, 0);
    EXPECT_EQ(added->mSink, kSink);
    EXPECT_EQ(added->mSource, "");
    // No options are passed here, so 5 and 1 are the defaults for the position delay and for
    // interpolation.
    EXPECT_EQ(added->mUpdatePositionDelay, 5);
    EXPECT_EQ(added->mfInterpolate, 1);
    ASSERT_NE(stack.Renderer(), nullptr);
    // The instance IDs of the answer are not taken for connection 0.
    std::vector<ConnectionView> list = Connections(stack);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].mID, 0);
    EXPECT_EQ(list[0].mAVT, 0);
    EXPECT_EQ(list[0].mRcs, 0);
    EXPECT_EQ(list[0].mProtocolInfo, "http-get:*:audio/wav:*");
    // Without the MultipleConnections option, connection 0 is queried directly and the device is
    // not asked for its list of IDs.
    EXPECT_EQ(QueriedIDs(stack), std::vector<std::string>({"0"}));
    EXPECT_TRUE(stack.Requests("GetCurrentConnectionIDs").empty());
}

namespace {

// Runs aTask on the event loop and waits for it.
void OnLoop(RendererStack& aStack, const std::function<void()>& aTask)
{
    struct Job {
        std::function<void()> mTask;
        // Atomic because the loop callback stores it while the waiting Pump predicate loads it. It
        // is set after mTask returns, so what the task wrote is visible to the caller once the
        // flag reads true.
        std::atomic<bool> mDone{false};
    } job;
    job.mTask = aTask;
    // The callback captures nothing, since it is passed together with a plain user pointer; the
    // task and its flag travel through that pointer instead.
    ILibChain_RunOnChain(aStack.Stack().GetOndexContext()->GetBaseChain(),
                         [](void* aUser, int) {
                             Job* j = static_cast<Job*>(aUser);
                             j->mTask();
                             j->mDone.store(true);
                         },
                         &job);
    aStack.Pump([&] { return job.mDone.load(); });
}

UPnPDevice* EngineDevice(RendererStack& aStack, bool aGroup = false)
{
    UPnPRenderer* renderer = aStack.Renderer(aGroup);
    return renderer != nullptr ? static_cast<UPnPDevice*>(renderer->getEngineHandle()) : nullptr;
}

// Calls the event callback directly on the loop instead of sending a notification over the
// network. On return the callback has run, so removals can be checked at once, but queries it
// started for new IDs are still open and need a further Pump.
void ConnectionIDsEvent(RendererStack& aStack, const std::string& aValue)
{
    UPnPDevice* device = EngineDevice(aStack);
    OnLoop(aStack, [&] {
        Ondex_EventCB_ConnectionManager_CurrentConnectionIDs_Renderer(CP_GetService_ConnectionManager(device),
                                                                      aValue.c_str());
    });
}

// anIDs is the comma-separated text of the ConnectionIDs argument, while anInfos is a list of
// whole answers; both contain commas, but only the second is split by the JSON parser.
std::string MultiSpec(const std::string& anIDs, const std::string& anInfos)
{
    return RendererSpec(CMSoap(ProtocolInfoAnswer() + ", \"GetCurrentConnectionIDs\": [{\"response\": "
                                                      "{\"ConnectionIDs\": \"" +
                               anIDs + "\"}}], \"GetCurrentConnectionInfo\": [" + anInfos + "]"));
}

} // namespace

TEST(RendererDiscovery, MultipleConnectionsQueryFromTheLastIDThenWalkFromTheHead)
{
    // Four queries consume the four answers in order: 5 gets (1, 11, p5), 3 gets (2, 12, p3), then
    // 3 gets q3 and 5 gets q5. The 9s in the second pair are markers that must not show up in the
    // list.
    RendererStack stack(MultiSpec("3,5", Info(1, 11, "p5") + ", " + Info(2, 12, "p3") + ", " + Info(9, 9, "q3") +
                                             ", " + Info(9, 9, "q5")),
                        "MultipleConnections=2\n");
    ASSERT_TRUE(stack.Ok()) << stack.Error();
    stack.Add();
    ASSERT_TRUE(stack.Pump([&] { return stack.Count(kCmdRendererAdded_ID) == 1; }));
    EXPECT_EQ(QueriedIDs(stack), std::vector<std::string>({"5", "3", "3", "5"}));
    std::vector<ConnectionView> list = Connections(stack);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].mID, 3);
    // Instance IDs come from the first query of a connection and the protocol information from the
    // second: ID 3 keeps AVTransport 12 and RcsID 2 from its first answer, but has q3 and not p3.
    EXPECT_EQ(list[0].mAVT, 12);
    EXPECT_EQ(list[0].mRcs, 2);
    EXPECT_EQ(list[0].mProtocolInfo, "q3");
    EXPECT_EQ(list[1].mID, 5);
    EXPECT_EQ(list[1].mAVT, 11);
    EXPECT_EQ(list[1].mProtocolInfo, "q5");
}

TEST(RendererDiscovery, EmptyOrMissingConnectionIDsLeaveNoConnectionAndTheNextProbeDropsTheRenderer)
{
    // An empty text, a fault, and a response element without ConnectionIDs (-2).
    for (const char* answer : {"{\"response\": {\"ConnectionIDs\": \"\"}}", "{\"fault\": 401}", "{\"response\": {}}"}) {
        // Created anew for each answer, so the count of 1 below refers to this round only, and
        // before the stack, so that it also captures what is logged during start and outlives the
        // stack.
        LogCapture log;
        std::string spec = RendererSpec(
            CMSoap(ProtocolInfoAnswer() + ", \"GetCurrentConnectionIDs\": [" + std::string(answer) + "]"));
        RendererStack stack(spec, "MultipleConnections=1\n");
        ASSERT_TRUE(stack.Ok()) << stack.Error();
        stack.Add();
        // The AVTransport probe needs a connection: -4 drops the renderer.
        ASSERT_TRUE(stack.Pump([&] { return log.Count("Removing renderer before end of discovery (error = -4)") == 1; }))
            << answer;
        EXPECT_EQ(stack.Count(kCmdRendererAdded_ID), 0u) << answer;
        EXPECT_TRUE(stack.Requests("GetCurrentConnectionInfo").empty()) << answer;
        // The drop happens before the AVTransport probe sends anything, so it rests on the missing
        // connection and not on a failed request.
        EXPECT_TRUE(stack.Requests("GetDeviceCapabilities").empty()) << answer;
    }
}

TEST(RendererDiscovery, EventsAddAndRemoveConnections)
{
    // The first answer goes to the probe of connection 0 and the other two to the two queries of
    // ID 7. AVTransport 70 must come from the first of them and q7 from the second.
    RendererStack stack(PlainSpec("{\"response\": {}}, " + Info(7, 70, "p7") + ", " + Info(0, 0, "q7")));
    ASSERT_TRUE(stack.Ok()) << stack.Error();
    stack.Add();
    ASSERT_TRUE(stack.Pump([&] { return stack.Count(kCmdRendererAdded_ID) == 1; }));
    ASSERT_EQ(Connections(stack).size(), 1u);
    // The -2 answer counted like a fault: connection 0 keeps no ProtocolInfo.
    EXPECT_EQ(Connections(stack)[0].mProtocolInfo, "(null)");
    ConnectionIDsEvent(stack, "0,7");
    // Adding a connection takes two round trips, so the test waits for the size to change; the
    // removal further down needs no request and is checked directly.
    ASSERT_TRUE(stack.Pump([&] { return Connections(stack).size() == 2; }));
    std::vector<ConnectionView> list = Connections(stack);
    EXPECT_EQ(list[0].mID, 0);   // appended: commands stay on connection 0
    EXPECT_EQ(list[1].mID, 7);
    EXPECT_EQ(list[1].mAVT, 70);
    EXPECT_EQ(list[1].mProtocolInfo, "q7");
    EXPECT_EQ(QueriedIDs(stack), std::vector<std::string>({"0", "7", "7"}));
    ConnectionIDsEvent(stack, "0");
    list = Connections(stack);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].mID, 0);
    // An ID 0 never makes a connection; an item that is no number is skipped.
    ConnectionIDsEvent(stack, "0,abc");
    EXPECT_EQ(Connections(stack).size(), 1u);
    // Still 0, 7 and 7: neither the known ID 0 nor "abc" led to a request.
    EXPECT_EQ(QueriedIDs(stack).size(), 3u);
}

TEST(RendererDiscovery, QueriedIDsAreKeyedByTheirNumberAndForgottenOnEveryOutcome)
{
    // The first query of 7 fails (401), the next one is slow.
    std::string slow = "{\"delay_ms\": 400, " + Info(7, 70).substr(1);
    RendererStack stack(PlainSpec(Info(0, 0) + ", {\"fault\": 401}, " + slow + ", " + Info(7, 70, "q7")));
    ASSERT_TRUE(stack.Ok()) << stack.Error();
    stack.Add();
    ASSERT_TRUE(stack.Pump([&] { return stack.Count(kCmdRendererAdded_ID) == 1; }));
    ConnectionIDsEvent(stack, "0,7");
    ASSERT_TRUE(stack.Pump([&] { return QueriedIDs(stack).size() == 2; }));
    // The predicate is never true, so this simply lets 100 ms pass. The fault has to be processed
    // before the next event, or ID 7 would still count as being queried and the event would start
    // nothing.
    stack.Pump([] { return false; }, 100);
    EXPECT_EQ(Connections(stack).size(), 1u);
    // The failed ID is queried again; " 7" while it runs is the same key.
    ConnectionIDsEvent(stack, "0,7");
    ConnectionIDsEvent(stack, "0, 7");
    ASSERT_TRUE(stack.Pump([&] { return Connections(stack).size() == 2; }));
    // One request for ID 0, the failed one for 7, then the slow one and its second query. The
    // event with " 7" adds none; a fifth entry would mean that the text and not the number was
    // used as the key.
    EXPECT_EQ(QueriedIDs(stack), std::vector<std::string>({"0", "7", "7", "7"}));
}

TEST(RendererDiscovery, AFailingSecondQueryAfterDiscoveryDropsOnlyThatConnection)
{
    LogCapture log;
    // Query 1 is the probe of connection 0, query 2 the successful first query of ID 7, and query
    // 3 its second query, whose connection is reset.
    RendererStack stack(PlainSpec(Info(0, 0) + ", " + Info(7, 70) + ", {\"reset\": true}"));
    ASSERT_TRUE(stack.Ok()) << stack.Error();
    stack.Add();
    ASSERT_TRUE(stack.Pump([&] { return stack.Count(kCmdRendererAdded_ID) == 1; }));
    ConnectionIDsEvent(stack, "0,7");
    ASSERT_TRUE(stack.Pump([&] { return log.Count("Cannot query connection 7") == 1; }));
    stack.Pump([] { return false; }, 100);
    EXPECT_EQ(Connections(stack).size(), 1u);
    // The same kind of failure during discovery would concern the whole renderer; after the
    // announcement it must cost no more than connection 7.
    EXPECT_NE(stack.Renderer(), nullptr);
    EXPECT_EQ(stack.Count(kCmdRendererRemoved_ID), 0u);
}

TEST(RendererDiscovery, AnEventListingNoKnownIDLeavesNoConnectionAndCommandsFailWithMinus4)
{
    LogCapture log;
    RendererStack stack(MultiSpec("3", Info(1, 11) + ", " + Info(1, 11)), "MultipleConnections=1\n");
    ASSERT_TRUE(stack.Ok()) << stack.Error();
    stack.Add();
    ASSERT_TRUE(stack.Pump([&] { return stack.Count(kCmdRendererAdded_ID) == 1; }));
    ASSERT_EQ(Connections(stack).size(), 1u);
    // Taken before the event, so the final comparison shows that neither the event nor the stop
    // command sent a request.
    size_t before = stack.Device().Requests().size();
    ConnectionIDsEvent(stack, "");
    EXPECT_TRUE(Connections(stack).empty());
    EXPECT_EQ(log.Count("has no connection left"), 1u);
    CmdStopMedia* stop = new CmdStopMedia(stack.Renderer());
    // The command completes with -4 locally, the same code that drops a renderer without a
    // connection during discovery.
    EXPECT_EQ(stack.WaitFor(stop->mUniqueID), -4);
    EXPECT_EQ(stack.Device().Requests().size(), before);
}

namespace {

// "0,1,...,aLast".
std::string IDsUpTo(int aLast)
{
    std::string ids = "0";
    for (int i = 1; i <= aLast; ++i)
        ids += "," + std::to_string(i);
    return ids;
}

} // namespace

TEST(RendererDiscovery, AtMost64ConnectionIDsAreReadFromAnAnswerOrAnEvent)
{
    {
        SCOPED_TRACE("an event: 0 to 99, the first 64 read, 1 to 63 new");
        LogCapture log;
        // Connection 0, then every query of a new ID fails (and is forgotten).
        RendererStack stack(PlainSpec(Info(0, 0) + ", {\"fault\": 401}"));
        ASSERT_TRUE(stack.Ok()) << stack.Error();
        stack.Add();
        ASSERT_TRUE(stack.Pump([&] { return stack.Count(kCmdRendererAdded_ID) == 1; }));
        ConnectionIDsEvent(stack, IDsUpTo(99));
        // Of the 100 IDs, 0 to 63 are read and 36 are dropped. ID 0 exists already, which leaves
        // 63 new ones, and each fails on the repeated 401 answer.
        ASSERT_TRUE(stack.Pump([&] { return log.Count("Cannot query connection") == 63; }));
        stack.Pump([] { return false; }, 100);
        // The probe of ID 0 plus 63 failed queries. Failures are not retried on their own, and the
        // 100 ms before this line give a surplus request time to show up.
        EXPECT_EQ(QueriedIDs(stack).size(), 64u);
        EXPECT_EQ(QueriedIDs(stack).back(), "63");
        EXPECT_EQ(log.Count("lists more than 64 connections: 36 dropped"), 1u);
        EXPECT_EQ(log.Count(std::string(kPlainRendererUDN) + " lists more than 64"), 1u);
        ConnectionIDsEvent(stack, IDsUpTo(64));
        EXPECT_EQ(log.Count("lists more than 64 connections: 1 dropped"), 1u);
        // Exactly 64 IDs, so nothing is dropped and the count stays at 2, the messages of the two
        // events before it.
        ConnectionIDsEvent(stack, IDsUpTo(63));
        EXPECT_EQ(log.Count("lists more than 64 connections"), 2u);
    }
    {
        SCOPED_TRACE("an answer at discovery: 0 to 70");
        LogCapture log;
        RendererStack stack(MultiSpec(IDsUpTo(70), Info(1, 1)), "MultipleConnections=1\n");
        ASSERT_TRUE(stack.Ok()) << stack.Error();
        stack.Add();
        ASSERT_TRUE(stack.Pump([&] { return stack.Count(kCmdRendererAdded_ID) == 1; }));
        EXPECT_EQ(Connections(stack).size(), 64u);
        // Two passes over 64 connections. The list had 71 IDs, so 7 were dropped before the first
        // query, and the single scripted answer served all 128 requests.
        EXPECT_EQ(QueriedIDs(stack).size(), 128u);
        EXPECT_EQ(log.Count("lists more than 64 connections: 7 dropped"), 1u);
    }
}

TEST(RendererDiscovery, ProtocolInformationEventsPostCommandsWithTheirMask)
{
    RendererStack stack(PlainSpec());
    ASSERT_TRUE(stack.Ok()) << stack.Error();
    stack.Add();
    ASSERT_TRUE(stack.Pump([&] { return stack.Count(kCmdRendererAdded_ID) == 1; }));
    UPnPDevice* device = EngineDevice(stack);
    // Both callbacks run inside one task, which fixes their order: the sink command is the last
    // but one in mSeen and the source command the last.
    OnLoop(stack, [&] {
        UPnPService* service = CP_GetService_ConnectionManager(device);
        Ondex_EventCB_ConnectionManager_SinkProtocolInfo_Renderer(service, "http-get:*:video/mp4:*");
        Ondex_EventCB_ConnectionManager_SourceProtocolInfo_Renderer(service, "http-get:*:image/png:*");
    });
    ASSERT_TRUE(stack.Pump([&] { return stack.Count(kCmdRendererProtocolInfo_ID) == 2; }));
    // The mask tells which list changed: 1 for the sink, 2 for the source.
    EXPECT_EQ(stack.mSeen[stack.mSeen.size() - 2].mMask, 1u);
    EXPECT_EQ(stack.mSeen[stack.mSeen.size() - 2].mSink, "http-get:*:video/mp4:*");
    EXPECT_EQ(stack.mSeen.back().mMask, 2u);
    EXPECT_EQ(stack.mSeen.back().mSource, "http-get:*:image/png:*");
    // The event replaces the list and does not add to it: the probe had reported two sink entries
    // and one remains.
    EXPECT_EQ(zoDLNAProtocolInfoList_GetCount(stack.Renderer()->GetSinkProtocolInfoList()), 1u);
    EXPECT_EQ(zoDLNAProtocolInfoList_GetCount(stack.Renderer()->GetSourceProtocolInfoList()), 1u);
    // The probe record keeps the discovery texts.
    EXPECT_STREQ(Ondex_ConnectionManager_GetRendererInfo(device)->mSinkProtocolInfo, kSink);
}

TEST(RendererDiscovery, BestResourceForTheRendererSinkList)
{
    const std::string sink = "http-get:*:audio/wav:*,http-get:*:audio/mpeg:DLNA.ORG_PN=MP3";
    RendererStack stack(
        RendererSpec(CMSoap(ProtocolInfoAnswer("", sink) + ", \"GetCurrentConnectionInfo\": [" + Info(0, 0) + "]")));
    ASSERT_TRUE(stack.Ok()) << stack.Error();
    stack.Add();
    // Waits for the renderer object instead of the added command, since the sink list is what the
    // test needs.
    ASSERT_TRUE(stack.Pump([&] { return stack.Renderer() != nullptr; }));
    UPnPRenderer* renderer = stack.Renderer();
    // Two sink entries with the same protocol are reported as one "http-get", without duplicates.
    EXPECT_EQ(renderer->GetSupportedSinkProtocolList(), zoCString("http-get"));
    const struct {
        const char* mName;
        std::vector<std::pair<const char*, const char*>> mResources;
        // Index of the chosen resource in mResources, or -1 for none. In the first case index 0
        // has the right profile but a protocol the sink list lacks, and index 2 matches by MIME
        // type only, so index 3 wins.
        int mExpected;
        bool mFirstPass;
    } cases[] = {
        {"the DLNA profile of the sink list wins",
         {{"rtsp://10.0.0.1/a.mp3", "rtsp-rtp-udp:*:audio/mpeg:DLNA.ORG_PN=MP3"},
          {"http://10.0.0.1/b.ogg", "http-get:*:audio/ogg:*"},
          {"http://10.0.0.1/c.wav", "http-get:*:audio/wav:*"},
          {"http://10.0.0.1/d.mp3", "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3"}},
         3,
         true},
        {"a MIME type of the sink list", {{"http://10.0.0.1/b.ogg", "http-get:*:audio/ogg:*"},
                                          {"http://10.0.0.1/c.wav", "http-get:*:audio/wav:*"}}, 1, true},
        // Nothing matches the sink list: the second pass takes any resource
        // on a numeric host.
        {"no match: the second pass", {{"http://10.0.0.1/b.ogg", "http-get:*:audio/ogg:*"}}, 0, false},
        {"no resources", {}, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        zoPackedData_t* resources = zoPackedData_New();
        for (const auto& r : c.mResources) {
            uint32_t e = zoPackedData_AddNewEntry(resources);
            // The stored sizes include the terminating zero, so that the entries can be read back
            // as C strings.
            zoPackedData_SetData(resources, e, kUPnPDIDL_Res_URI, r.first, (uint32_t)strlen(r.first) + 1);
            zoPackedData_SetData(resources, e, kUPnPDIDL_Res_ProtocolInfo, r.second, (uint32_t)strlen(r.second) + 1);
        }
        // Preset to the opposite of the expected value, so the check passes only if the call
        // really wrote the flag. It is not checked when no resource was found.
        bool firstPass = !c.mFirstPass;
        EXPECT_EQ(renderer->GetBestResourceIndex(resources, &firstPass, ""), c.mExpected);
        if (c.mExpected >= 0) {
            EXPECT_EQ(firstPass, c.mFirstPass);
        }
        // Between the allocation and this line only EXPECT macros are used: a failing ASSERT would
        // return from the test and skip the release.
        zoPackedData_Free(resources);
    }
}

TEST(RendererDiscovery, RendererOptionsReachTheAddedCommand)
{
    // Interpolation is on only for a value greater than 0.
    struct Case {
        const char* mSection;
        int32_t mDelay;
        uint8_t mfInterpolate;
    };
    const Case cases[] = {
        {"UpdatePositionDelay=-1\nInterpolatePosition=0\n", -1, 0},
        {"InterpolatePosition=-1\n", 5, 0},
        {"UpdatePositionDelay=2\nInterpolatePosition=3\n", 2, 1},
        {"", 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mSection);
        RendererStack stack(PlainSpec(), c.mSection);
        ASSERT_TRUE(stack.Ok()) << stack.Error();
        stack.Add();
        // The options are read through the command and through the renderer object, which must
        // agree on the delay.
        ASSERT_TRUE(stack.Pump([&] { return stack.Count(kCmdRendererAdded_ID) == 1; }));
        EXPECT_EQ(stack.Last(kCmdRendererAdded_ID)->mUpdatePositionDelay, c.mDelay);
        EXPECT_EQ(stack.Last(kCmdRendererAdded_ID)->mfInterpolate, c.mfInterpolate);
        EXPECT_EQ(stack.Renderer()->mUpdatePositionDelay, c.mDelay);
    }
    RendererStack stack(PlainSpec());
    ASSERT_TRUE(stack.Ok()) << stack.Error();
    stack.Add();
    ASSERT_TRUE(stack.Pump([&] { return stack.Count(kCmdRendererAdded_ID) == 1; }));
    // gmediarender's allowed values, as the engine joins them.
    EXPECT_EQ(stack.Last(kCmdRendererAdded_ID)->mPlayModes, "INTRO,REPEAT_ALL,NORMAL");
    EXPECT_EQ(stack.Last(kCmdRendererAdded_ID)->mPlaySpeeds, "vendor-defined,1");
}

TEST(RendererDiscovery, AProbeWithoutAnswerExpiresTheRendererUnannounced)
{
    LogCapture log;
    RendererStack stack(RendererSpec(CMSoap("\"GetProtocolInfo\": [{\"reset\": true}]")));
    ASSERT_TRUE(stack.Ok()) << stack.Error();
    stack.Add();
    // The pattern stops after the minus sign, so it accepts whichever negative error the lost
    // connection is reported as.
    ASSERT_TRUE(stack.Pump([&] { return log.Count("Removing renderer before end of discovery (error = -") == 1; }));
    stack.Pump([] { return false; }, 200);
    EXPECT_EQ(stack.Count(kCmdRendererAdded_ID), 0u);
    EXPECT_EQ(stack.Count(kCmdRendererRemoved_ID), 0u);
}

TEST(RendererDiscovery, AProbeFailingWhileTheStackStopsIsOnlyLogged)
{
    LogCapture log;
    RendererStack stack(RendererSpec(CMSoap("\"GetProtocolInfo\": [{\"delay_ms\": 3000, \"reset\": true}]")));
    ASSERT_TRUE(stack.Ok()) << stack.Error();
    stack.Add();
    // Stopping only once the request has arrived makes sure that the probe is open. Its reset is 3
    // s away, so the stop and not the reset ends it.
    ASSERT_TRUE(stack.Pump([&] { return !stack.Requests("GetProtocolInfo").empty(); }));
    stack.Stack().stop();
    EXPECT_EQ(log.Count("Stack will remove renderer while stopping"), 1u);
    EXPECT_EQ(log.Count("Removing renderer before end of discovery"), 1u);
    EXPECT_EQ(stack.Count(kCmdRendererAdded_ID), 0u);
}

TEST(RendererDiscovery, AnnouncedThenRemovedGivesOneAddedOneRemovedOneRelease)
{
    RendererStack stack(PlainSpec());
    ASSERT_TRUE(stack.Ok()) << stack.Error();
    stack.Add();
    ASSERT_TRUE(stack.Pump([&] { return stack.Count(kCmdRendererAdded_ID) == 1; }));
    stack.Stack().removeDevice(kPlainRendererUDN, stack.Location().c_str());
    // The three conditions are awaited together because no order among them is assumed.
    ASSERT_TRUE(stack.Pump([&] {
        return stack.Renderer() == nullptr && stack.Count(kCmdRendererRemoved_ID) == 1 &&
               stack.Count(kCmdRendererRelease_ID) == 1;
    }));
    // Leaves time for a duplicate command to arrive; the exact counts below would then fail.
    stack.Pump([] { return false; }, 200);
    EXPECT_EQ(stack.Count(kCmdRendererAdded_ID), 1u);
    EXPECT_EQ(stack.Count(kCmdRendererRemoved_ID), 1u);
    EXPECT_EQ(stack.Count(kCmdRendererRelease_ID), 1u);
    EXPECT_EQ(stack.Last(kCmdRendererRelease_ID)->mError, 0);
}

TEST(RendererDiscovery, RemovalBeforeAnnouncementPostsNothing)
{
    RendererStack stack(PlainSpec("{\"delay_ms\": 500, " + Info(0, 0).substr(1)));
    ASSERT_TRUE(stack.Ok()) << stack.Error();
    stack.Add();
    ASSERT_TRUE(stack.Pump([&] { return !stack.Requests("GetCurrentConnectionInfo").empty(); }));
    stack.Stack().removeDevice(kPlainRendererUDN, stack.Location().c_str());
    // 900 ms outlasts the 500 ms delay of the answer, so the late answer falls into the wait and
    // must not announce a renderer that is already gone.
    stack.Pump([] { return false; }, 900);
    EXPECT_EQ(stack.Count(kCmdRendererAdded_ID), 0u);
    EXPECT_EQ(stack.Count(kCmdRendererRemoved_ID), 0u);
}

TEST(RendererDiscovery, WithTheStackOwningDiscoveryOnlyFoundAndLostArePosted)
{
    RendererStack stack(PlainSpec(), "", true, "StackOwnsDiscovery=1\n");
    ASSERT_TRUE(stack.Ok()) << stack.Error();
    stack.Add();
    ASSERT_TRUE(stack.Pump([&] { return stack.Count(kCmdDeviceFound_ID) == 1; }));
    stack.Stack().removeDevice(kPlainRendererUDN, stack.Location().c_str());
    ASSERT_TRUE(stack.Pump([&] { return stack.Count(kCmdDeviceLost_ID) == 1; }));
    EXPECT_EQ(stack.Count(kCmdRendererAdded_ID), 0u);
    EXPECT_EQ(stack.Count(kCmdRendererRemoved_ID), 0u);
    // The device is reported as found from its description alone; no probe request is sent in this
    // mode.
    EXPECT_TRUE(stack.Requests("GetProtocolInfo").empty());
}

namespace {

// Answers the renderer-added request first, with no command.
class NoAddedCommand : public UPnPControlPointModule {
public:
    explicit NoAddedCommand(UPnPStack* aStack)
        : UPnPControlPointModule(aStack, 0x7000, 0x70FF, "TestNoAddedCommand", aStack->getConfigFile())
    {
        AddModuleToStack(aStack);
    }
    UPnPCommand* NewCommand(UPnPStack*, unsigned long anID, void*, bool* aHandled) override
    {
        *aHandled = anID == kCmdRendererAdded_ID;
        return nullptr;
    }
    bool Perform(UPnPStack*, UPnPCommand*) override { return false; }
    const char* GetCommandName(UPnPCommand*) override { return nullptr; }
};

} // namespace

TEST(RendererDiscovery, WithoutAnAddedCommandTheRendererIsNeverReportedRemoved)
{
    LogCapture log;
    // Modules are asked in insertion order: this one before the renderer module.
    RendererStack stack(PlainSpec(), "", true, "", [](UPnPStack* aStack) { new NoAddedCommand(aStack); });
    ASSERT_TRUE(stack.Ok()) << stack.Error();
    stack.Add();
    ASSERT_TRUE(stack.Pump([&] { return log.Count("Cannot add renderer") == 1; }));
    stack.Stack().removeDevice(kPlainRendererUDN, stack.Location().c_str());
    // Its reference was given back: the record is destroyed, and no removal is posted.
    ASSERT_TRUE(stack.Pump([&] { return log.Count("Renderer removed (destroying it)") == 1; }));
    stack.Pump([] { return false; }, 200);
    EXPECT_EQ(stack.Count(kCmdRendererAdded_ID), 0u);
    EXPECT_EQ(stack.Count(kCmdRendererRemoved_ID), 0u);
}
