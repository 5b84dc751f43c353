// The renderer's position: interpolation on the test clock, the poller's
// transitions against the fake renderer (GetPositionInfo and
// X_DLNA_GetBytePositionInfo answered by action name), state changes applied
// to the renderer's state, and renderers destroyed while their timers fire.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UPnP/ControlPoint/AVTransport/Ondex_AVTransport.h"
#include "UPnP/ControlPoint/MediaRenderer/GetPositionTask.h"
#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/MediaRenderer/RendererPosition.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_AVTransport.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "platform/zo/zoTime.h"
#include "support/GenericCPTestSupport.h"
#include "support/LogCapture.h"
#include "support/RendererStack.h"
#include "support/RendererState.h"

namespace {

// Checks how a renderer's position is kept up to date, first on bare RendererPosition records and
// then through a running stack. The record tests move a test clock by hand and call autoUpdate(),
// so their results are exact. The stack tests use Polled, which brings a fake renderer through
// discovery, injects LastChange events on the loop and counts position requests from that moment
// on. An event changes the renderer's state, the state starts or stops the poller, and the poll
// answers update the record. The clock is global, so TestClock restores it in its destructor, also
// when an ASSERT leaves the test early.
struct TestClock {
    TestClock() { zoTime_SetTestClock(1000000); }
    ~TestClock() { zoTime_ClearTestClock(); }
    // The clock is advanced in milliseconds, so Advance(3) passes 3000. The ull suffix makes the
    // multiplication 64 bits wide.
    void Advance(unsigned aSeconds) { zoTime_AdvanceTestClock(aSeconds * 1000ull); }
};

// Whole seconds, the unit of mLastUpdate. The value follows the test clock, so a TestClock has to
// be alive for it to be predictable.
int32_t Now()
{
    zotimeval now;
    zoTime_GetTimeOfDay(&now);
    return now.tv_sec;
}

// A record as a poll answered while playing leaves it.
RendererPosition Playing(uint32_t aRelative, const char* aSpeed)
{
    RendererPosition p;
    p.mRelativeTime = aRelative;
    p.mfTimeReported = true;
    // autoUpdate() measures the elapsed time from here; without it the record would still hold -1,
    // the value of a record that was never updated.
    p.mLastUpdate = Now();
    p.SetPlaySpeed(aSpeed);
    return p;
}

} // namespace

TEST(RendererPosition, InterpolationOnTheTestClock)
{
    TestClock clock;
    {
        SCOPED_TRACE("speed 2 over 3 s adds 6 and clears the reported flag");
        RendererPosition p = Playing(10, "2");
        clock.Advance(3);
        p.autoUpdate();
        // 10 + 2 * 3 = 16. At a speed other than 1 the result is an estimate, so the time no
        // longer counts as reported.
        EXPECT_EQ(p.mRelativeTime, 16u);
        EXPECT_FALSE(p.mfTimeReported);
    }
    {
        SCOPED_TRACE("speed 1 over 1 s adds 1 and keeps the flag");
        RendererPosition p = Playing(10, "1");
        clock.Advance(1);
        p.autoUpdate();
        EXPECT_EQ(p.mRelativeTime, 11u);
        EXPECT_TRUE(p.mfTimeReported);
    }
    {
        SCOPED_TRACE("speed 0.5 read every second does not advance");
        RendererPosition p = Playing(10, "1/2");
        // Half a second per reading is cut to 0 and the halves are not carried over, so five
        // readings leave the time at 10.
        for (int i = 0; i < 5; ++i) {
            clock.Advance(1);
            p.autoUpdate();
        }
        EXPECT_EQ(p.mRelativeTime, 10u);
    }
    {
        SCOPED_TRACE("speed -1 stops at 0, never at unknown");
        RendererPosition p = Playing(2, "-1");
        clock.Advance(5);
        p.autoUpdate();
        // 2 - 5 would be -3. The field is unsigned, so without the clamp the value would wrap to a
        // huge time and could hit the marker for unknown; the second round checks that 0 is
        // stable.
        EXPECT_EQ(p.mRelativeTime, 0u);
        clock.Advance(5);
        p.autoUpdate();
        EXPECT_EQ(p.mRelativeTime, 0u);
    }
    {
        SCOPED_TRACE("a huge speed neither overflows nor reaches unknown");
        // The product is far beyond 32 bits. Converting such a double to an integer without a
        // range check is undefined behaviour, so the result has to be limited first; the negative
        // case must end at 0.
        RendererPosition p = Playing(2, "1e300");
        clock.Advance(1);
        p.autoUpdate();
        EXPECT_NE(p.mRelativeTime, kRendererPosition_UnknownTime);
        EXPECT_GT(p.mRelativeTime, 2u);
        RendererPosition back = Playing(2, "-1e300");
        clock.Advance(1);
        back.autoUpdate();
        EXPECT_EQ(back.mRelativeTime, 0u);
    }
    {
        SCOPED_TRACE("the track duration caps the time; a known absolute time follows it");
        RendererPosition p = Playing(10, "1");
        p.mTrackDuration = 12;
        p.mAbsoluteTime = 10;
        clock.Advance(5);
        p.autoUpdate();
        // 10 + 5 = 15 is beyond the track duration of 12 and is cut to it. The absolute time
        // started out equal and ends equal.
        EXPECT_EQ(p.mRelativeTime, 12u);
        EXPECT_EQ(p.mAbsoluteTime, 12u);
    }
    {
        SCOPED_TRACE("frozen, unknown and not interpolating");
        // Three separate records, because each is held back for a different reason: stop() was
        // called, there is no time to start from, or interpolation is switched off.
        RendererPosition frozen = Playing(10, "1");
        frozen.stop();
        clock.Advance(5);
        frozen.autoUpdate();
        EXPECT_EQ(frozen.mRelativeTime, 10u);
        RendererPosition unknown = Playing(kRendererPosition_UnknownTime, "1");
        clock.Advance(5);
        unknown.autoUpdate();
        EXPECT_EQ(unknown.mRelativeTime, kRendererPosition_UnknownTime);
        RendererPosition off = Playing(10, "1");
        off.mfInterpolate = false;
        clock.Advance(5);
        off.autoUpdate();
        EXPECT_EQ(off.mRelativeTime, 10u);
    }
}

TEST(RendererPosition, ResetDurationsSpeedAndSize)
{
    RendererPosition p;
    EXPECT_EQ(p.mRelativeTime, kRendererPosition_UnknownTime);
    // -1 stands for "no update time", which is also what a frozen record holds.
    EXPECT_EQ(p.mLastUpdate, -1);
    EXPECT_TRUE(p.mfInterpolate);
    EXPECT_TRUE(p.mRelativeBytePosition == kzouint64_Max);
    p.SetDuration(100);
    EXPECT_EQ(p.mTrackDuration, 100u);
    p.SetDuration(50);
    EXPECT_EQ(p.mDuration, 50u);
    // The first call filled the track duration as well; a shorter duration later changes mDuration
    // but does not lower the track duration.
    EXPECT_EQ(p.mTrackDuration, 100u);
    p.SetTrackSize(zouint64(1234));
    EXPECT_TRUE(p.mTrackSize == zouint64(1234));
    // The return value tells whether the speed changed. It compares numbers and not texts: "1"
    // equals the initial speed, and "2.0" equals the "2" set before it.
    EXPECT_FALSE(p.SetPlaySpeed("1"));
    EXPECT_TRUE(p.SetPlaySpeed("2"));
    EXPECT_FALSE(p.SetPlaySpeed("2.0"));
    EXPECT_TRUE(p.SetPlaySpeed("nan"));   // not a number: normal speed
    EXPECT_EQ(p.mPlaySpeed, 1.0);
    p.mfInterpolate = false;
    p.reset();
    EXPECT_FALSE(p.mfInterpolate) << "reset keeps the interpolate flag";
}

namespace {

// The poller offers byte polling only if the service description lists the action, so the fixture
// is extended for tests that need it. The text is inserted before the closing tag of the action
// list; if that tag is not found, the description is returned unchanged.
std::string Transport(bool aBytes)
{
    std::string scpd = ReadDeviceFixture("gmediarender/transport.xml");
    if (aBytes) {
        size_t at = scpd.find("</actionList>");
        if (at != std::string::npos)
            scpd.insert(at, "<action><name>X_DLNA_GetBytePositionInfo</name><argumentList><argument><name>InstanceID"
                            "</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_InstanceID"
                            "</relatedStateVariable></argument></argumentList></action>");
    }
    return scpd;
}

// The delay is added as a second member next to the response, and left out when it is 0. The
// duration "0:01:00" is read back as 60 seconds, and the absolute time is reported as not
// implemented.
std::string PositionAnswer(const char* aRel, const char* aDuration, int aDelayMs = 0)
{
    std::string delay = aDelayMs > 0 ? ", \"delay_ms\": " + std::to_string(aDelayMs) : "";
    return "{\"response\": [[\"Track\", \"1\"], [\"TrackDuration\", \"" + std::string(aDuration) +
           "\"], [\"TrackMetaData\", \"\"], [\"TrackURI\", \"\"], [\"RelTime\", \"" + aRel +
           "\"], [\"AbsTime\", \"NOT_IMPLEMENTED\"], [\"RelCount\", \"1\"], [\"AbsCount\", \"2\"]]" + delay + "}";
}

const char kByteAnswer[] = "{\"response\": [[\"TrackSize\", \"5000\"], [\"RelByte\", \"100\"], [\"AbsByte\", \"200\"]]}";

struct Polled {
    RendererStack mStack;
    LogCapture mLog;
    // The state watcher keeps a pointer to this vector, so a Polled object must stay where it was
    // constructed.
    std::vector<StateSeen> mStates;
    // The "*" entry answers the remaining actions with an empty response, so discovery can finish
    // without scripting each of them. When the stack does not start, the constructor returns early
    // and the bases stay 0, which is why tests check mStack.Ok() first.
    Polled(const std::string& aPosition, const std::string& aByte, bool aBytes, const char* aConfig)
        : mStack(StateRendererSpec(Transport(aBytes), ReadDeviceFixture("gmediarender/control.xml"),
                                   "\"GetPositionInfo\": [" + aPosition + "], \"X_DLNA_GetBytePositionInfo\": [" +
                                       aByte + "], \"*\": [{\"response\": {}}]",
                                   ""),
                 aConfig)
    {
        WatchStateChanges(mStack, &mStates);
        if (!mStack.Ok())
            return;
        mStack.Add();
        mStack.Pump([&] { return mStack.Count(kCmdRendererAdded_ID) == 1; });
        // The discovery probe asks too: count from here.
        mPositionBase = mStack.Requests("GetPositionInfo").size();
        mByteBase = mStack.Requests("X_DLNA_GetBytePositionInfo").size();
    }
    size_t mPositionBase = 0;
    size_t mByteBase = 0;
    UPnPRenderer* R() { return mStack.Renderer(); }
    // Dereferences the renderer, so tests first make sure that R() is not null.
    GetPositionTask* Poller() { return R()->GetPoller(); }
    void Event(const std::string& anInner)
    {
        UPnPDevice* device = mStack.EngineDevice();
        std::string value = LastChange(anInner);
        // The size is read before the callback runs; read afterwards, it could already include the
        // new state change and the wait would miss it. The wait ends at the first state change
        // recorded after the event, so its effects on renderer and poller can then be checked.
        size_t before = mStates.size();
        mStack.OnLoop([&] { Ondex_EventCB_AVTransport_LastChange(CP_GetService_AVTransport(device), value.c_str()); });
        mStack.Pump([&] { return mStates.size() > before; });
    }
    size_t Polls(const char* anAction)
    {
        // Only the two position actions make sense here: a name other than GetPositionInfo is
        // counted from the byte-poll base.
        size_t base = std::string(anAction) == "GetPositionInfo" ? mPositionBase : mByteBase;
        return mStack.Requests(anAction).size() - base;
    }
};

} // namespace

TEST(GetPositionTask, PollsWhilePlayingAndStopsOnOtherStates)
{
    Polled p(PositionAnswer("0:00:10", "0:01:00"), kByteAnswer, true, "UpdatePositionDelay=0\n");
    ASSERT_TRUE(p.mStack.Ok()) << p.mStack.Error();
    ASSERT_NE(p.R(), nullptr);
    EXPECT_EQ(p.Poller()->getDelay(), 0);
    EXPECT_TRUE(p.Poller()->IsBytePollingOffered());
    EXPECT_EQ(p.Poller()->GetPositionState(), PositionTaskState_Done);

    p.Event("<TransportState val=\"PLAYING\"/><TransportStatus val=\"OK\"/>");
    EXPECT_TRUE(p.Poller()->IsStarted());
    // Delay 0: each poll follows the previous one's completion at once.
    ASSERT_TRUE(p.mStack.Pump([&] { return p.Polls("GetPositionInfo") >= 3 && p.Polls("X_DLNA_GetBytePositionInfo") >= 3; }));
    EXPECT_EQ(p.R()->GetPosition()->mRelativeTime, 10u);
    EXPECT_EQ(p.R()->mPosition.mTrackDuration, 60u);
    EXPECT_TRUE(p.R()->mPosition.mRelativeBytePosition == zouint64(100));
    EXPECT_TRUE(p.R()->mPosition.mTrackSize == zouint64(5000));
    EXPECT_NE(p.R()->mPosition.mLastUpdate, -1);

    p.Event("<TransportState val=\"PAUSED_PLAYBACK\"/>");
    EXPECT_FALSE(p.Poller()->IsStarted());
    // A poll in flight when the pause arrives is still allowed to finish. Only when both kinds are
    // done is the number of polls final and can be compared after the 200 ms.
    p.mStack.Pump([&] {
        return p.Poller()->GetPositionState() == PositionTaskState_Done &&
               p.Poller()->GetBytePositionState() == PositionTaskState_Done;
    });
    EXPECT_EQ(p.Poller()->GetPositionState(), PositionTaskState_Done);
    EXPECT_EQ(p.R()->mPosition.mLastUpdate, -1) << "frozen";
    EXPECT_EQ(p.R()->mPosition.mRelativeTime, 10u) << "paused: not reset";
    size_t polls = p.Polls("GetPositionInfo");
    p.mStack.Pump([] { return false; }, 200);
    EXPECT_EQ(p.Polls("GetPositionInfo"), polls) << "no poll while paused";

    p.Event("<TransportState val=\"TRANSITIONING\"/>");
    // TRANSITIONING after a pause does not bring the poller back; of the state events here only
    // PLAYING started it.
    EXPECT_FALSE(p.Poller()->IsStarted());
    p.Event("<TransportState val=\"STOPPED\"/>");
    EXPECT_EQ(p.R()->mPosition.mRelativeTime, kRendererPosition_UnknownTime) << "stopped: reset";
    EXPECT_EQ(p.R()->mState.mTransportState, (int32_t)kUPnPPlayState_Stopped);
}

TEST(GetPositionTask, DelayChanges)
{
    Polled p(PositionAnswer("0:00:10", "0:01:00"), kByteAnswer, false, "UpdatePositionDelay=5\n");
    ASSERT_TRUE(p.mStack.Ok()) << p.mStack.Error();
    ASSERT_NE(p.R(), nullptr);
    EXPECT_FALSE(p.Poller()->IsBytePollingOffered());
    p.Event("<TransportState val=\"PLAYING\"/><TransportStatus val=\"OK\"/>");
    // WaitTrigger means that the first poll has been answered and the timer for the next one is
    // running.
    ASSERT_TRUE(p.mStack.Pump([&] { return p.Poller()->GetPositionState() == PositionTaskState_WaitTrigger; }));
    EXPECT_EQ(p.Polls("GetPositionInfo"), 1u);
    EXPECT_EQ(p.Polls("X_DLNA_GetBytePositionInfo"), 0u) << "not offered: never byte-polled";

    p.R()->SetUpdatePositionDelay(5);
    EXPECT_EQ(p.Poller()->GetPositionState(), PositionTaskState_WaitTrigger) << "same delay: nothing";
    EXPECT_EQ(p.Polls("GetPositionInfo"), 1u);

    // A delay of -1 turns polling off at once: the pending timer is dropped and the record is
    // frozen, although the renderer is still playing.
    p.R()->SetUpdatePositionDelay(-1);
    EXPECT_EQ(p.Poller()->getDelay(), -1);
    EXPECT_FALSE(p.Poller()->IsStarted());
    EXPECT_EQ(p.Poller()->GetPositionState(), PositionTaskState_Done);
    EXPECT_EQ(p.R()->mPosition.mLastUpdate, -1) << "frozen";

    // No new PLAYING event is needed. The renderer's state still says playing, so setting a delay
    // is enough to start the poller, and the count goes from 1 to 2.
    p.R()->SetUpdatePositionDelay(5);
    EXPECT_TRUE(p.Poller()->IsStarted()) << "playing: polling resumes";
    ASSERT_TRUE(p.mStack.Pump([&] { return p.Polls("GetPositionInfo") == 2; }));
}

TEST(GetPositionTask, FailingPollsAndHostPolls)
{
    {
        SCOPED_TRACE("a failing time poll stops the poller");
        Polled p("{\"fault\": 701}", kByteAnswer, true, "UpdatePositionDelay=0\n");
        ASSERT_TRUE(p.mStack.Ok()) << p.mStack.Error();
        ASSERT_NE(p.R(), nullptr);
        p.Event("<TransportState val=\"PLAYING\"/><TransportStatus val=\"OK\"/>");
        ASSERT_TRUE(p.mStack.Pump([&] { return !p.Poller()->IsStarted(); }));
        p.mStack.Pump([] { return false; }, 200);
        // With a delay of 0 a running poller would have sent many requests in 200 ms, so a single
        // one shows that the failure stopped it.
        EXPECT_EQ(p.Polls("GetPositionInfo"), 1u);
        EXPECT_EQ(p.Poller()->GetPositionState(), PositionTaskState_Done);
        EXPECT_EQ(p.R()->mPosition.mRelativeTime, kRendererPosition_UnknownTime) << "not updated";
        // The failure is not remembered: going through a pause and back to PLAYING starts a poll
        // again, which fails in the same way.
        p.Event("<TransportState val=\"PAUSED_PLAYBACK\"/>");
        p.Event("<TransportState val=\"PLAYING\"/>");
        ASSERT_TRUE(p.mStack.Pump([&] { return p.Polls("GetPositionInfo") == 2; })) << "the next PLAYING polls again";
    }
    {
        SCOPED_TRACE("a failing byte poll ends byte polling only");
        Polled p(PositionAnswer("0:00:10", "0:01:00"), "{\"fault\": 701}", true, "UpdatePositionDelay=0\n");
        ASSERT_TRUE(p.mStack.Ok()) << p.mStack.Error();
        ASSERT_NE(p.R(), nullptr);
        p.Event("<TransportState val=\"PLAYING\"/><TransportStatus val=\"OK\"/>");
        // Four time polls give the byte poll several chances to repeat; its count of 1 shows that
        // it gave up after its first failure.
        ASSERT_TRUE(p.mStack.Pump([&] { return p.Polls("GetPositionInfo") >= 4; }));
        EXPECT_EQ(p.Polls("X_DLNA_GetBytePositionInfo"), 1u);
        EXPECT_TRUE(p.Poller()->IsStarted());
        EXPECT_EQ(p.Poller()->GetBytePositionState(), PositionTaskState_Done);
    }
    {
        SCOPED_TRACE("a host poll leaves the poller's own poll and timer; never two in flight");
        // The answer takes 150 ms, which keeps the first poll in flight while the following lines
        // try to start another. The long delay keeps the poller's own timer from adding requests,
        // so the second one can come only from the host.
        Polled p(PositionAnswer("0:00:20", "0:01:00", 150), kByteAnswer, false, "UpdatePositionDelay=60\n");
        ASSERT_TRUE(p.mStack.Ok()) << p.mStack.Error();
        ASSERT_NE(p.R(), nullptr);
        p.Event("<TransportState val=\"PLAYING\"/><TransportStatus val=\"OK\"/>");
        EXPECT_EQ(p.Poller()->GetPositionState(), PositionTaskState_WaitCommand);
        // Starts while a poll is in flight make no second one.
        p.Poller()->Start();
        p.Event("<TransportState val=\"TRANSITIONING\"/>");
        p.Poller()->Start();
        ASSERT_TRUE(p.mStack.Pump([&] { return p.Poller()->GetPositionState() == PositionTaskState_WaitTrigger; }));
        EXPECT_EQ(p.Polls("GetPositionInfo"), 1u);
        UPnPCommand* host = new CmdGetPosition(p.R(), true);
        EXPECT_EQ(p.mStack.WaitFor(host->mUniqueID), 0);
        // Still waiting for the same trigger: the answer to the host's command went into the
        // record without moving the poller out of its state.
        EXPECT_EQ(p.Poller()->GetPositionState(), PositionTaskState_WaitTrigger);
        EXPECT_EQ(p.Polls("GetPositionInfo"), 2u);
        EXPECT_EQ(p.R()->mPosition.mRelativeTime, 20u) << "the host's poll updates the record";
    }
}

TEST(GetPositionTask, ASpeedChangeStartsThePollerOnlyWhilePlayingOrTransitioning)
{
    struct Case {
        const char* mName;
        const char* mBefore;   // an event sent first, the poller stopped after it (none when empty)
        const char* mEvent;
        bool mPolls;
    };
    const Case cases[] = {
        {"STOPPED at speed 2", "", "<TransportState val=\"STOPPED\"/><TransportPlaySpeed val=\"2\"/>", false},
        {"PAUSED at speed 2", "", "<TransportState val=\"PAUSED_PLAYBACK\"/><TransportPlaySpeed val=\"2\"/>", false},
        {"PLAYING at 1, then 2", "<TransportState val=\"PLAYING\"/>", "<TransportPlaySpeed val=\"2\"/>", true},
        {"TRANSITIONING at 2", "<TransportState val=\"PLAYING\"/>",
         "<TransportState val=\"TRANSITIONING\"/><TransportPlaySpeed val=\"2\"/>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Polled p(PositionAnswer("0:00:10", "0:01:00"), kByteAnswer, false, "UpdatePositionDelay=1\n");
        ASSERT_TRUE(p.mStack.Ok()) << p.mStack.Error();
        ASSERT_NE(p.R(), nullptr);
        if (c.mBefore[0] != '\0') {
            p.Event(c.mBefore);
            p.mStack.Pump([&] { return p.Poller()->GetPositionState() == PositionTaskState_WaitTrigger; });
            // The PLAYING event has started the poller, so it is stopped by hand. If it runs after
            // the next event, the speed change must have started it.
            p.Poller()->Stop();
        }
        size_t before = p.Polls("GetPositionInfo");
        p.Event(c.mEvent);
        EXPECT_EQ(p.R()->mPosition.mPlaySpeed, 2.0);
        EXPECT_EQ(p.Poller()->IsStarted(), c.mPolls);
        if (c.mPolls) {
            EXPECT_TRUE(p.mStack.Pump([&] { return p.Polls("GetPositionInfo") > before; }));
        } else {
            // Several times the configured delay of 1, so a timer started by mistake would have
            // had time to send a poll.
            p.mStack.Pump([] { return false; }, 3000);
            EXPECT_EQ(p.Polls("GetPositionInfo"), before);
        }
    }
}

TEST(GetPositionTask, PollAnswersUpdateTheRecord)
{
    const struct {
        const char* mName;
        const char* mRel;
        const char* mDuration;
        uint32_t mRelative;
        // The expected track duration after the answer: 0:02:00 is 120 s and exceeds the reported
        // 60 s, so the duration is raised to 120 and the time is not cut.
        uint32_t mTrackDuration;
    } cases[] = {
        {"a relative time of 0 stays unknown", "0:00:00", "0:01:00", kRendererPosition_UnknownTime, 60},
        {"beyond the duration raises it", "0:02:00", "0:01:00", 120, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        // A delay of -1 keeps the poller off, so the answer being checked is the one to the host's
        // command.
        Polled p(PositionAnswer(c.mRel, c.mDuration), kByteAnswer, false, "UpdatePositionDelay=-1\n");
        ASSERT_TRUE(p.mStack.Ok()) << p.mStack.Error();
        ASSERT_NE(p.R(), nullptr);
        UPnPCommand* host = new CmdGetPosition(p.R(), true);
        EXPECT_EQ(p.mStack.WaitFor(host->mUniqueID), 0);
        EXPECT_EQ(p.R()->GetPosition()->mRelativeTime, c.mRelative);
        EXPECT_EQ(p.R()->mPosition.mTrackDuration, c.mTrackDuration);
    }
}

TEST(RendererState, StateChangesStepByStep)
{
    Polled p(PositionAnswer("0:00:10", "0:01:00"), kByteAnswer, false, "UpdatePositionDelay=-1\n");
    ASSERT_TRUE(p.mStack.Ok()) << p.mStack.Error();
    UPnPRenderer* r = p.R();
    ASSERT_NE(r, nullptr);
    // The state before the first event: no known transport state, and an error status until the
    // device reports OK.
    EXPECT_EQ(r->mState.mTransportState, (int32_t)kUPnPPlayState_Other);
    EXPECT_STREQ(r->mState.mTransportStatus.c_str(), "ERROR_OCCURRED");
    EXPECT_EQ(r->mState.mfTransportError, 1u);
    EXPECT_FALSE(r->SupportTransportAction("Play"));
    EXPECT_STREQ(r->mPlayModes.c_str(), "NORMAL,INTRO,REPEAT_ALL");

    // The DIDL-Lite text is entity-escaped because it is carried inside the val attribute of
    // CurrentTrackMetaData; unescaped, its quotes and angle brackets would end the attribute.
    const char* meta = "&lt;DIDL-Lite xmlns=&quot;urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/&quot; "
                       "xmlns:dc=&quot;http://purl.org/dc/elements/1.1/&quot; "
                       "xmlns:upnp=&quot;urn:schemas-upnp-org:metadata-1-0/upnp/&quot;&gt;&lt;item id=&quot;1&quot; "
                       "parentID=&quot;0&quot; restricted=&quot;1&quot;&gt;&lt;dc:title&gt;Tone&lt;/dc:title&gt;"
                       "&lt;dc:creator&gt;Maker&lt;/dc:creator&gt;&lt;upnp:class&gt;object.item.audioItem"
                       "&lt;/upnp:class&gt;&lt;/item&gt;&lt;/DIDL-Lite&gt;";
    p.Event(std::string("<TransportState val=\"STOPPED\"/><TransportStatus val=\"OK\"/>"
                        "<CurrentTrackMetaData val=\"") + meta + "\"/>"
                        "<CurrentTransportActions val=\"Play,Stop\"/>");
    EXPECT_EQ(r->mState.mTransportState, (int32_t)kUPnPPlayState_Stopped);
    EXPECT_EQ(r->mState.mfTransportError, 0u);
    EXPECT_STREQ(r->mState.mTransportStatus.c_str(), "OK");
    EXPECT_STREQ(r->mState.mTitle.c_str(), "Tone");
    EXPECT_STREQ(r->mState.mCreator.c_str(), "Maker");
    // Action names are compared without regard to case: the device listed "Play". Before the event
    // the same question was answered with false, as no list had arrived yet.
    EXPECT_TRUE(r->SupportTransportAction("play"));
    EXPECT_FALSE(r->SupportTransportAction("Seek"));
    EXPECT_STREQ(r->mState.mPlaySpeeds.c_str(), r->mDescriptionPlaySpeeds.c_str());

    // Without metadata: the kept entry is read again.
    CDSEntryInfo* kept = r->mState.mCurrentTrackEntry;
    // The commas between the speeds are escaped with a backslash, so the speeds stay part of one
    // list item; a plain comma would start the next action.
    p.Event("<CurrentTransportActions val=\"Play,X_DLNA_PS=-2\\,2\\,1/2\"/>");
    EXPECT_EQ(r->mState.mCurrentTrackEntry, kept);
    EXPECT_STREQ(r->mState.mTitle.c_str(), "Tone");
    // The speeds are sorted by value and normal speed is added: -2, 2 and 1/2 become "-2,1/2,1,2".
    // The next and previous speeds are the neighbours in this list.
    EXPECT_STREQ(r->mState.mPlaySpeeds.c_str(), "-2,1/2,1,2");
    EXPECT_STREQ(r->GetNextPlaySpeed("1").c_str(), "2");
    EXPECT_STREQ(r->GetPreviousPlaySpeed("1").c_str(), "1/2");
    p.Event("<CurrentTransportActions val=\"Play\"/>");
    EXPECT_STREQ(r->mState.mPlaySpeeds.c_str(), r->mDescriptionPlaySpeeds.c_str()) << "without X_DLNA_PS";

    // A speed change starts the poller (given a delay).
    r->SetUpdatePositionDelay(60);
    p.Event("<TransportState val=\"PLAYING\"/>");
    EXPECT_TRUE(r->GetPoller()->IsStarted());
    r->GetPoller()->Stop();
    EXPECT_FALSE(r->GetPoller()->IsStarted());
    p.Event("<TransportPlaySpeed val=\"2\"/>");
    EXPECT_EQ(r->mPosition.mPlaySpeed, 2.0);
    EXPECT_TRUE(r->GetPoller()->IsStarted()) << "a speed change starts the poller";
}

TEST(RendererState, AnErrorOrNoRendererChangesNothing)
{
    Polled p(PositionAnswer("0:00:10", "0:01:00"), kByteAnswer, false, "UpdatePositionDelay=-1\n");
    ASSERT_TRUE(p.mStack.Ok()) << p.mStack.Error();
    UPnPRenderer* r = p.R();
    ASSERT_NE(r, nullptr);
    // Remembered because the event may not change it; 77 below is the value that must not arrive.
    int32_t volume = r->mState.mVolume;
    // An event command completed with an error.
    CmdStateChange* failed = nullptr;
    // The command is created and completed on the loop, as a real event would do it. Its fields
    // are filled in before it completes with an error, so the values are there and only the status
    // keeps them from being applied. The ASSERT inside leaves the lambda, not the test.
    p.mStack.OnLoop([&] {
        UPnPDevice* device = p.mStack.EngineDevice();
        failed = static_cast<CmdStateChange*>(OndexContext::GetNewCommand(device, kCmdStateChange_ID));
        ASSERT_NE(failed, nullptr);
        failed->mVolume = 77;
        failed->mTransportState = kUPnPPlayState_Playing;
        OndexContext::SetCommandCompleted(device, failed, kOndexStatus_NoAnswer, true);
    });
    p.mStack.Pump([] { return false; }, 100);
    EXPECT_EQ(r->mState.mVolume, volume) << "not even the volume";
    EXPECT_EQ(r->mState.mTransportState, (int32_t)kUPnPPlayState_Other);
}

TEST(GetPositionTask, RenderersDestroyedWhileTheirTimersFire)
{
    // One running stack: the renderer is removed (its object and poller
    // deleted on the host's thread) and found again, over and over, while
    // its 0 ms poll timers fire on the loop.
    Polled p(PositionAnswer("0:00:10", "0:01:00"), kByteAnswer, true, "UpdatePositionDelay=0\n");
    ASSERT_TRUE(p.mStack.Ok()) << p.mStack.Error();
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        // In the later rounds this waits for the renderer added at the end of the previous one.
        ASSERT_TRUE(p.mStack.Pump([&] { return p.R() != nullptr; }));
        // The counts run on through the rounds, and the probe of a renderer found again adds to
        // them, so each round starts from its own value.
        size_t polls = p.Polls("GetPositionInfo");
        p.Event("<TransportState val=\"PLAYING\"/><TransportStatus val=\"OK\"/>");
        ASSERT_TRUE(p.R()->GetPoller()->IsStarted());
        // The first poll follows the start and the second is scheduled after its answer, so the
        // timer has fired at least once and polling is under way when the renderer is removed.
        ASSERT_TRUE(p.mStack.Pump([&] { return p.Polls("GetPositionInfo") >= polls + 2; }));
        // Read before the removal, so the wait below asks for exactly one more release in this
        // round.
        size_t released = p.mStack.Count(kCmdRendererRelease_ID);
        p.mStack.Stack().removeDevice(kPlainRendererUDN, "");
        // Waits for the object to be gone and for its release command; adding the device again
        // before that would mix two lives of the same UDN.
        ASSERT_TRUE(p.mStack.Pump(
            [&] { return p.R() == nullptr && p.mStack.Count(kCmdRendererRelease_ID) == released + 1; }));
        p.mStack.Add();
    }
}
