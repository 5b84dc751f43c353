// AVTransport command wrappers on the fake renderer: the bytes each command
// sends on the first connection, the commands without a connection or
// action, and the position answers.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "UPnP/ControlPoint/AVTransport/Ondex_AVTransport.h"
#include "UPnP/ControlPoint/ConnectionManager/Ondex_ConnectionManager_Renderer.h"
#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ConnectionManager.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/ServiceCallbackData.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/ILib/ILibChain.h"
#include "platform/zoLog/zoMemory.h"
#include "support/RendererStack.h"

namespace {

// The arguments are written as a list of pairs, which fixes their order in the answer. Only the
// two IDs vary.
std::string Info(int aRcs, int anAVT)
{
    return "{\"response\": [[\"RcsID\", \"" + std::to_string(aRcs) + "\"], [\"AVTransportID\", \"" +
           std::to_string(anAVT) +
           "\"], [\"ProtocolInfo\", \"\"], [\"PeerConnectionManager\", \"\"], [\"PeerConnectionID\", \"-1\"], "
           "[\"Direction\", \"Input\"], [\"Status\", \"OK\"]]}";
}

// A renderer whose only connection 3 has AVTransportID 12 (aConnections
// false: no connection at all); aAVTransport are the answers of its
// AVTransport control path.
std::string Spec(const std::string& anAVTransport, bool aConnections = true)
{
    // The connection ID 3, the RcsID 2 and the AVTransportID 12 all differ, so a command that sent
    // the wrong one as its InstanceID would show in the bytes.
    std::string cm = "\"" + std::string(kCMControl) +
                     "\": {\"GetProtocolInfo\": [{\"response\": {\"Source\": \"\", \"Sink\": \"\"}}], "
                     "\"GetCurrentConnectionIDs\": [{\"response\": {\"ConnectionIDs\": \"" +
                     std::string(aConnections ? "3" : "") + "\"}}], \"GetCurrentConnectionInfo\": [" + Info(2, 12) +
                     "]}";
    return RendererSpec(cm + ", \"" + std::string(kAVTControl) + "\": {" + anAVTransport + "}");
}

// Answers an action that has no entry of its own with an empty success.
const char kAnyOK[] = "\"*\": [{\"response\": {}}]";

// A running stack with one announced renderer. The device is added by its description URL, and the
// constructor returns after the renderer was announced or the wait ran out, so tests check
// mStack.Ok() and Renderer() before they use it.
struct Host {
    explicit Host(const std::string& aSpec, const std::string& aDescription = "/description.xml")
        : mStack(aSpec, "MultipleConnections=1\n")
    {
        if (!mStack.Ok())
            return;
        // The UDN has to belong to the chosen description; it is kept in mUDN because Renderer()
        // finds the device by it.
        const char* udn = aDescription == "/roku.xml" ? "6d656469-6172-656e-6465-72000000000b" : kPlainRendererUDN;
        mUDN = udn;
        mStack.Stack().addDevice(udn, mStack.Device().Url(aDescription).c_str(), kRendererType);
        mStack.Pump([&] { return mStack.Count(kCmdRendererAdded_ID) == 1; });
    }
    UPnPRenderer* Renderer()
    {
        return static_cast<UPnPRenderer*>(mStack.Stack().getDeviceByUDN(mUDN.c_str(), kUPnPDevice_Renderer, false));
    }
    RendererStack mStack;
    std::string mUDN;
};

// Cuts at the first empty line, the end of the HTTP header; the 4 skips its "\r\n\r\n". A request
// without one gives an empty body.
std::string Body(const std::string& aRequest)
{
    size_t at = aRequest.find("\r\n\r\n");
    return at == std::string::npos ? "" : aRequest.substr(at + 4);
}

// One command and what it must put on the wire: mMake creates it for the renderer, mAction names
// the request to look for, and every text in mFragments must occur in the body.
struct WireCase {
    const char* mName;
    std::function<UPnPCommand*(UPnPRenderer*)> mMake;
    const char* mAction;
    std::vector<std::string> mFragments;
};

} // namespace

TEST(AVTransportWrappers, WireFormsOnTheFirstConnection)
{
    Host host(Spec(kAnyOK));
    ASSERT_TRUE(host.mStack.Ok()) << host.mStack.Error();
    ASSERT_NE(host.Renderer(), nullptr);
    // InstanceID is the AVTransportID 12, not the connection ID 3. Seek times are hours, minutes
    // and seconds: 3725 = 1 * 3600 + 2 * 60 + 5 gives 01:02:05, 360000 / 3600 = 100 shows that
    // hours may take three digits, and a negative time becomes 00:00:00. The byte target
    // 5000000123 does not fit in 32 bits, so a cut value would show.
    const WireCase cases[] = {
        {"play speed 2", [](UPnPRenderer* r) { return new CmdPlayMedia(r, 2L); }, "Play",
         {"<InstanceID>12</InstanceID><Speed>2</Speed>"}},
        {"play speed text 1/2", [](UPnPRenderer* r) { return new CmdPlayMedia(r, zoCString("1/2")); }, "Play",
         {"<Speed>1/2</Speed>"}},
        {"play speed -2", [](UPnPRenderer* r) { return new CmdPlayMedia(r, -2L); }, "Play", {"<Speed>-2</Speed>"}},
        {"seek 3725 s", [](UPnPRenderer* r) { return new CmdSeek(r, 3725L); }, "Seek",
         {"<InstanceID>12</InstanceID><Unit>REL_TIME</Unit><Target>01:02:05</Target>"}},
        {"seek 100 h", [](UPnPRenderer* r) { return new CmdSeek(r, 360000L); }, "Seek", {"<Target>100:00:00</Target>"}},
        {"seek -5 s", [](UPnPRenderer* r) { return new CmdSeek(r, -5L); }, "Seek", {"<Target>00:00:00</Target>"}},
        {"seek bytes above 4 GiB",
         [](UPnPRenderer* r) { return new CmdSeek(r, zouint64((unsigned long long)5000000123ull)); }, "Seek",
         {"<Unit>X_DLNA_REL_BYTE</Unit><Target>5000000123</Target>"}},
        {"pause", [](UPnPRenderer* r) { return new CmdPauseMedia(r); }, "Pause", {"<InstanceID>12</InstanceID>"}},
        {"stop", [](UPnPRenderer* r) { return new CmdStopMedia(r); }, "Stop", {"<InstanceID>12</InstanceID>"}},
        {"set URI",
         [](UPnPRenderer* r) { return new CmdSetURI2(r, zoCString("http://10.0.0.1/a b.wav"), nullptr, nullptr, false); },
         "SetAVTransportURI",
         {"<InstanceID>12</InstanceID><CurrentURI>http://10.0.0.1/a b.wav</CurrentURI><CurrentURIMetaData>&lt;DIDL-Lite",
          "http://10.0.0.1/a b.wav&lt;/res&gt;"}},
        {"set next URI",
         [](UPnPRenderer* r) { return new CmdSetNextURI2(r, zoCString("http://10.0.0.1/b.wav"), nullptr, nullptr); },
         "SetNextAVTransportURI", {"<NextURI>http://10.0.0.1/b.wav</NextURI><NextURIMetaData>&lt;DIDL-Lite"}},
    };
    for (const WireCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // Several cases send the same action to this one host, so the request is found as one more
        // than before.
        size_t before = host.mStack.Requests(c.mAction).size();
        // Creating the command is all it takes to send it. The stack deletes it once it is
        // handled, so the test does not.
        UPnPCommand* command = c.mMake(host.Renderer());
        EXPECT_EQ(host.mStack.WaitFor(command->mUniqueID), 0);
        std::vector<std::string> requests = host.mStack.Requests(c.mAction);
        // Exactly one request, which also makes back() below valid.
        ASSERT_EQ(requests.size(), before + 1);
        std::string body = Body(requests.back());
        for (const std::string& f : c.mFragments)
            EXPECT_NE(body.find(f), std::string::npos) << body;
    }
    // A successful set-URI is the renderer's latest URI.
    EXPECT_STREQ(host.Renderer()->mLatestURI.c_str(), "http://10.0.0.1/a b.wav");
}

TEST(AVTransportWrappers, ManufacturerHookSelectsTheDIDLFlag)
{
    // With records that name a DLNA profile, flag 1 writes dlna: attributes and
    // flag 0 (the hook's answer for this manufacturer) leaves them out.
    std::string bodies[2];
    const char* descriptions[2] = {"/description.xml", "/roku.xml"};
    // Both rounds send the same command, so a difference between the bodies can only come from the
    // device description.
    for (int i = 0; i < 2; ++i) {
        Host host(Spec(kAnyOK), descriptions[i]);
        ASSERT_TRUE(host.mStack.Ok()) << host.mStack.Error();
        ASSERT_NE(host.Renderer(), nullptr) << descriptions[i];
        UPnPCommand* command = new CmdSetURI2(host.Renderer(), zoCString("http://10.0.0.1/a.wav"), nullptr, nullptr, false);
        EXPECT_EQ(host.mStack.WaitFor(command->mUniqueID), 0);
        // Fatal, because the next line takes element 0.
        ASSERT_EQ(host.mStack.Requests("SetAVTransportURI").size(), 1u);
        bodies[i] = Body(host.mStack.Requests("SetAVTransportURI")[0]);
    }
    EXPECT_NE(bodies[0].find("&lt;DIDL-Lite"), std::string::npos);
    EXPECT_NE(bodies[1].find("&lt;DIDL-Lite"), std::string::npos);
    // The first check accepts any mention of "dlna", the second rules out the attribute prefix
    // "dlna:".
    EXPECT_EQ(bodies[0].find("dlna") != std::string::npos, true) << bodies[0];
    EXPECT_EQ(bodies[1].find("dlna:") != std::string::npos, false) << bodies[1];
}

TEST(AVTransportWrappers, WithoutConnectionOrActionNothingIsSentAndMinus4Completes)
{
    struct Case {
        const char* mName;
        bool mConnections;
        std::function<UPnPCommand*(UPnPRenderer*)> mMake;
    };
    // The first three cases lose their connection before the command; the others keep it but use
    // an action the service description lacks. The renderer would answer any action with success,
    // so -4 has to come from the control point itself.
    const Case cases[] = {
        {"play without connection", false, [](UPnPRenderer* r) { return new CmdPlayMedia(r, 1L); }},
        {"set URI without connection", false,
         [](UPnPRenderer* r) { return new CmdSetURI2(r, zoCString("http://x/a"), nullptr, nullptr, false); }},
        {"position without connection", false, [](UPnPRenderer* r) { return new CmdGetPosition(r, true); }},
        {"next not in the SCPD", true, [](UPnPRenderer* r) { return new CmdNext(r); }},
        {"previous not in the SCPD", true, [](UPnPRenderer* r) { return new CmdPrev(r); }},
        {"play mode not in the SCPD", true, [](UPnPRenderer* r) { return new CmdSetPlayMode(r, "shuffle"); }},
        {"byte position not in the SCPD", true, [](UPnPRenderer* r) { return new CmdGetBytePosition(r, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // A new host for each case, since some of them take the connection away for good.
        Host host(Spec(kAnyOK));
        ASSERT_TRUE(host.mStack.Ok()) << host.mStack.Error();
        ASSERT_NE(host.Renderer(), nullptr);
        if (!c.mConnections) {
            // A renderer is announced with a connection; an event then takes it away.
            UPnPDevice* device = host.mStack.EngineDevice();
            host.mStack.OnLoop([&] {
                Ondex_EventCB_ConnectionManager_CurrentConnectionIDs_Renderer(
                    CP_GetService_ConnectionManager(device), "");
            });
            // Makes sure the empty ID list really removed the connection, or the case would test
            // something else.
            ASSERT_EQ(Ondex_ConnectionManager_GetFirstConnection(device), nullptr);
        }
        // Counts requests of all kinds, and only from here on, so those of the discovery do not
        // matter.
        size_t before = host.mStack.Device().Requests().size();
        UPnPCommand* command = c.mMake(host.Renderer());
        EXPECT_EQ(host.mStack.WaitFor(command->mUniqueID), -4);
        EXPECT_EQ(host.mStack.Device().Requests().size(), before);
    }
}

TEST(AVTransportWrappers, PositionAnswers)
{
    struct Case {
        const char* mName;
        std::string mAnswer;
        int mError;
        int32_t mRel, mAbs, mDuration, mRelCount, mAbsCount;
    };
    // The counts are fixed at 7 and 9, two different numbers, so swapped fields would be noticed.
    auto answer = [](const char* aRel, const char* anAbs, const char* aDuration) {
        return std::string("{\"response\": [[\"Track\", \"1\"], [\"TrackDuration\", \"") + aDuration +
               "\"], [\"TrackMetaData\", \"\"], [\"TrackURI\", \"\"], [\"RelTime\", \"" + aRel +
               "\"], [\"AbsTime\", \"" + anAbs + "\"], [\"RelCount\", \"7\"], [\"AbsCount\", \"9\"]]}";
    };
    // 0:01:05 is 65 seconds and 1:00:00 is 3600. NOT_IMPLEMENTED and an empty text both mean an
    // unknown time, -1. After a fault the times are -1 and the counts 0.
    const Case cases[] = {
        {"fault 701", "{\"fault\": 701}", 701, -1, -1, -1, 0, 0},
        {"times", answer("0:01:05", "NOT_IMPLEMENTED", "1:00:00"), 0, 65, -1, 3600, 7, 9},
        {"absent times", answer("", "", ""), 0, -1, -1, -1, 7, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Host host(Spec("\"GetPositionInfo\": [" + c.mAnswer + "]"));
        ASSERT_TRUE(host.mStack.Ok()) << host.mStack.Error();
        ASSERT_NE(host.Renderer(), nullptr);
        // The starting values are ones no case expects, 0 for times and -5 for counts, so a field
        // that was never copied fails the test.
        struct {
            int32_t mRelativeTime = 0, mAbsoluteTime = 0, mTrackDuration = 0, mRelativeCount = -5, mAbsoluteCount = -5;
        } seen;
        // The results are copied while the command completes, because it is deleted afterwards.
        // Other commands pass through this hook too, so the ID is checked before the cast.
        host.mStack.mOnCompletion = [&](UPnPCommand* aCommand) {
            if (aCommand->mCommandID != kCmdGetPosition_ID)
                return;
            CmdGetPosition* p = static_cast<CmdGetPosition*>(aCommand);
            seen.mRelativeTime = p->mRelativeTime;
            seen.mAbsoluteTime = p->mAbsoluteTime;
            seen.mTrackDuration = p->mTrackDuration;
            seen.mRelativeCount = p->mRelativeCount;
            seen.mAbsoluteCount = p->mAbsoluteCount;
        };
        UPnPCommand* command = new CmdGetPosition(host.Renderer(), true);
        // The UPnP fault code reaches the caller unchanged: fault 701 completes with 701.
        EXPECT_EQ(host.mStack.WaitFor(command->mUniqueID), c.mError);
        EXPECT_EQ(seen.mRelativeTime, c.mRel);
        EXPECT_EQ(seen.mAbsoluteTime, c.mAbs);
        EXPECT_EQ(seen.mTrackDuration, c.mDuration);
        EXPECT_EQ(seen.mRelativeCount, c.mRelCount);
        EXPECT_EQ(seen.mAbsoluteCount, c.mAbsCount);
    }
}

// Keeps the callback data of a position command beyond the life of the command, then delivers a
// second, successful answer with it. No further completion may come of it.
TEST(AVTransportWrappers, ALateAnswerForADroppedCommandWritesNothing)
{
    Host host(Spec("\"GetPositionInfo\": [{\"fault\": 701}]"));
    ASSERT_TRUE(host.mStack.Ok()) << host.mStack.Error();
    ASSERT_NE(host.Renderer(), nullptr);
    UPnPDevice* device = static_cast<UPnPDevice*>(host.Renderer()->getEngineHandle());
    UPnPServiceCallbackData* late = nullptr;
    // The data has to be made here, during the completion, while the command still exists. The
    // null check keeps it to one object.
    host.mStack.mOnCompletion = [&](UPnPCommand* aCommand) {
        if (aCommand->mCommandID == kCmdGetPosition_ID && late == nullptr)
            late = new UPnPServiceCallbackData(device, aCommand);
    };
    UPnPCommand* command = new CmdGetPosition(host.Renderer(), true);
    EXPECT_EQ(host.mStack.WaitFor(command->mUniqueID), 701);
    host.mStack.Pump([] { return false; }, 50);   // the command is handled and deleted
    ASSERT_NE(late, nullptr);
    // Taken after the command's own completion, so any growth from here on belongs to the late
    // answer.
    size_t seen = host.mStack.mSeen.size();
    // Set from the chain's callback and polled by the test, hence atomic.
    std::atomic<bool> done{false};
    // The callback is a plain function pointer, so its lambda can capture nothing and gets what it
    // needs through this struct.
    struct Job {
        UPnPServiceCallbackData* mData;
        std::atomic<bool>* mDone;
    } job = {late, &done};
    // The answer is delivered on the chain, where the service callbacks of the stack normally run.
    ILibChain_RunOnChain(host.mStack.Stack().GetOndexContext()->GetBaseChain(),
                         [](void* aUser, int) {
                             Job* j = static_cast<Job*>(aUser);
                             // Error 0 with valid times, so nothing in the answer itself gives a
                             // reason to ignore it; only the missing command does.
                             Ondex_CB_AVTransport_GetPosition(nullptr, 0, j->mData, 1, "0:00:10", nullptr, nullptr,
                                                              "0:00:05", "0:00:05", 1, 1);
                             j->mDone->store(true);
                         },
                         &job);
    // job and done live in this function, so the test waits for the callback before it goes on.
    ASSERT_TRUE(host.mStack.Pump([&] { return done.load(); }));
    // Leaves time for a wrongly posted completion to arrive, which the count below would then
    // show.
    host.mStack.Pump([] { return false; }, 50);
    EXPECT_EQ(host.mStack.mSeen.size(), seen);
}

TEST(AVTransportWrappers, SeekTimeTexts)
{
    // Both ends of the range: 59 stays below one minute, 360000 needs three digits for its 100
    // hours, and -3 is raised to zero.
    const struct {
        long mSeconds;
        const char* mText;
    } cases[] = {{0, "00:00:00"}, {59, "00:00:59"}, {3725, "01:02:05"}, {360000, "100:00:00"}, {-3, "00:00:00"}};
    for (const auto& c : cases) {
        // The text is allocated for the caller, who releases it with zoFree.
        char* text = Ondex_AVTransport_FormatSeekTime(c.mSeconds);
        EXPECT_STREQ(text, c.mText) << c.mSeconds;
        zoFree(text);
    }
}
