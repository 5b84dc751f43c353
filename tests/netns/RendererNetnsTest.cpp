// The renderer module against gmediarender on a veth pair, inside the
// network namespace that run-in-netns.sh makes: discovery by SSDP and by
// manual address, the subscription set, a WAV served by the HTTP test peer
// set, played, sought, paused and stopped, and the renderer's removal.

#include "UPnP/ControlPoint/AVTransport/Ondex_AVTransport.h"
#include "UPnP/ControlPoint/ConnectionManager/Ondex_ConnectionManager_Renderer.h"
#include "UPnP/ControlPoint/MediaRenderer/GetPositionTask.h"
#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/MediaRenderer/RendererControlPointModule.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "netns/NetnsPeers.h"
#include "platform/zo/zoDLNAProtocolInfoList.h"
#include "platform/zoLog/zoMemory.h"
#include "support/HttpPeer.h"
#include "support/LogCapture.h"
#include "support/RendererState.h"
#include "support/StackTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs the control point against a gmediarender process that Renderer starts on its own veth pair
// and tears down again. Host wraps a stack with the renderer module, and its sCompletion copies
// what the commands bring into plain members that the tests read. These members have no lock: they
// count on completions arriving on the thread that pumps, so tests wait through Pump or Wait. Each
// test makes Renderer first and checks Skip() before it makes Host, so Host is also destroyed
// first, while the link still exists.
const char kUUID[] = "0de0c0de-5e4e-4e4e-8e4e-000000000017";
const char kLocation[] = "http://127.10.0.1:49494/description.xml";

// Lets curl fetch the URL within two seconds and returns the body. A failed popen, a refused
// connection and an empty answer all give an empty string, which the caller takes as "not up yet".
// The URL stands between single quotes in a shell command, so it must not contain one.
std::string Fetch(const std::string& aUrl)
{
    std::string out;
    FILE* f = popen(("curl -s -m 2 '" + aUrl + "'").c_str(), "r");
    if (f == nullptr)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    pclose(f);
    return out;
}

// A mono 8-bit 8 kHz WAV of aSeconds, a slow triangle wave or silence.
bool WriteWav(const std::string& aPath, uint32_t aSeconds, bool aSilence = false)
{
    FILE* f = fopen(aPath.c_str(), "wb");
    if (f == nullptr)
        return false;
    // The RIFF size counts what follows its first 8 bytes. For 180 s the data is 1,440,000 bytes
    // and the size 1,440,036. With one byte a frame, the byte rate equals the sample rate.
    uint32_t rate = 8000, data = rate * aSeconds, riff = 36 + data, fmtSize = 16, byteRate = rate;
    uint16_t pcm = 1, channels = 1, align = 1, bits = 8;
    // Each field is written on its own, so no struct padding can get into the header. The bytes go
    // out as they lie in memory, which is RIFF's order on a little-endian host.
    fwrite("RIFF", 1, 4, f);
    fwrite(&riff, 4, 1, f);
    fwrite("WAVEfmt ", 1, 8, f);
    fwrite(&fmtSize, 4, 1, f);
    fwrite(&pcm, 2, 1, f);
    fwrite(&channels, 2, 1, f);
    fwrite(&rate, 4, 1, f);
    fwrite(&byteRate, 4, 1, f);
    fwrite(&align, 2, 1, f);
    fwrite(&bits, 2, 1, f);
    fwrite("data", 1, 4, f);
    fwrite(&data, 4, 1, f);
    std::vector<unsigned char> samples(data);
    // 8-bit WAV samples are unsigned with their middle at 128, hence the value for silence.
    // Otherwise the samples climb from 96 to 159 and start again every 64 samples, 125 times a
    // second.
    for (uint32_t i = 0; i < data; ++i)
        samples[i] = aSilence ? (unsigned char)128 : (unsigned char)(96 + (i % 64));
    fwrite(samples.data(), 1, samples.size(), f);
    // Closing flushes what is still buffered, so its result also shows a write that failed late,
    // for instance on a full disk.
    return fclose(f) == 0;
}

// What the tests need of a completed command, copied so that no pointer to the command is kept.
// Host::mSeen holds these in the order of completion.
struct Seen {
    unsigned long mCommandID;
    int mError;
    unsigned long mUniqueID;
};

// A host with the renderer module.
class Host {
public:
    explicit Host(const std::string& aConfig) : mConfig(aConfig)
    {
        // All members are initialised before this body runs, so a callback that gets this as its
        // user data finds them ready, even during start().
        mStack.reset(new UPnPStack(&sWakeUp, &sCompletion, this, "Stack.ini"));
        new UPnPRendererControlPointModule(mStack.get(), mStack->getConfigFile());
        mStack->start();
    }
    // The stack is stopped and deleted here and not left to the member destructors. mSeen, mStates
    // and the others are declared after mStack and would be destroyed before it, while a
    // completion during shutdown may still write to them.
    ~Host()
    {
        mStack->stop();
        mStack.reset();
    }
    // aDone is asked after each handleEvent and once more after the deadline, so even a time-out
    // of 0 tests it once. With a condition that is never true this becomes a timed pause during
    // which events are still handled; the tests use it that way.
    bool Pump(const std::function<bool()>& aDone, int aTimeoutMs)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            mStack->handleEvent();
            if (aDone())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return aDone();
    }
    size_t Count(unsigned long anID) const
    {
        size_t n = 0;
        for (const Seen& s : mSeen)
            n += s.mCommandID == anID ? 1 : 0;
        return n;
    }
    // Waits for the command; its error, or 99999 on time-out.
    int Wait(UPnPCommand* aCommand, int aTimeoutMs = 10000)
    {
        // Read before the pumping starts; from then on only the number is compared, so aCommand is
        // not touched once it may have completed. The search begins at the front of mSeen, so a
        // completion recorded earlier counts too.
        unsigned long id = aCommand->mUniqueID;
        int error = 99999;
        Pump([&] {
            for (const Seen& s : mSeen) {
                if (s.mUniqueID == id) {
                    error = s.mError;
                    return true;
                }
            }
            return false;
        },
             aTimeoutMs);
        return error;
    }
    // Looks the device up anew on each call. Null means "not there yet" before discovery and
    // "gone" after removal, and the tests wait for both. A pointer kept from an earlier call says
    // nothing about either.
    UPnPRenderer* Renderer()
    {
        return static_cast<UPnPRenderer*>(mStack->getDeviceByUDN(kUUID, kUPnPDevice_Renderer, false));
    }

    // Declared before mStack, so the configuration folder exists when the stack is made and
    // outlives it.
    TestConfigFolder mConfig;
    std::unique_ptr<UPnPStack> mStack;
    std::vector<Seen> mSeen;
    std::vector<StateSeen> mStates;
    // "-" here and -2 below mark values that no command has filled yet. That is how an empty
    // source list that was really reported differs from one that never came.
    std::string mSink = "-", mSource = "-", mPlaySpeeds, mPlayModes;
    int32_t mRelativeTime = -2, mDuration = -2;
    StateRecordsSeen mRecords;

private:
    static void sWakeUp(UPnPCommand*, void*) {}
    static void sCompletion(UPnPCommand* aCommand, void* aUser)
    {
        Host* self = static_cast<Host*>(aUser);
        // Every completion is recorded, whatever its kind, because Wait and Count work from this
        // list alone. The branches below only add the details of three commands.
        self->mSeen.push_back({aCommand->mCommandID, aCommand->mError, aCommand->mUniqueID});
        if (aCommand->mCommandID == kCmdRendererAdded_ID) {
            CmdRendererAdded* added = static_cast<CmdRendererAdded*>(aCommand);
            self->mSink = added->mSinkProtocolInfo.c_str();
            self->mSource = added->mSourceProtocolInfo.c_str();
            self->mPlaySpeeds = added->mTransportPlaySpeeds.c_str();
            self->mPlayModes = added->mCurrentPlayModes.c_str();
            // The announcement may be handled when the lookup finds no device, so the records are
            // noted only if it does.
            if (self->Renderer() != nullptr)
                self->mRecords.Note(self->Renderer());
        } else if (aCommand->mCommandID == kCmdStateChange_ID) {
            self->mStates.push_back(
                SeeStateChange(static_cast<CmdStateChange*>(aCommand), self->Renderer(), &self->mRecords));
        } else if (aCommand->mCommandID == kCmdGetPosition_ID) {
            CmdGetPosition* p = static_cast<CmdGetPosition*>(aCommand);
            self->mRelativeTime = p->mRelativeTime;
            self->mDuration = p->mTrackDuration;
        }
    }
};

// gmediarender on v0 of a new veth pair; Skip() tells why it cannot run.
class Renderer {
public:
    // Each early return leaves its reason in mSkip and the later members as they were. The
    // destructor goes by that: it removes the link only if mLinked is set and the directory only
    // if mDir has a name.
    Renderer()
    {
        if (!netns::InOwnNamespace()) {
            mSkip = "not in a network namespace of its own (run through run-in-netns.sh)";
            return;
        }
        if (!netns::Installed("/usr/bin/gmediarender")) {
            mSkip = "gmediarender is not installed";
            return;
        }
        // The link carries a 127.x address, which Linux does not route over an ordinary interface
        // unless route_localnet is set. The multicast route makes SSDP use v0.
        if (netns::Shell("ip link add v0 type veth peer name v1 && ip addr add 127.10.0.1/24 dev v0 && "
                         "ip link set v0 up && ip link set v1 up && ip link set v0 multicast on && "
                         "sysctl -qw net.ipv4.conf.all.route_localnet=1 net.ipv4.conf.v0.route_localnet=1 && "
                         "ip route replace 239.0.0.0/8 dev v0") != 0) {
            mSkip = "cannot make the veth pair";
            return;
        }
        mLinked = true;
        mDir = netns::TempDir();
        // With sync=true the fake sink takes samples at the speed of the clock, so positions
        // advance in real time with no sound device. The fixed port and UUID are those in
        // kLocation and kUUID.
        mProcess.Start({"/usr/bin/gmediarender", "-I", "v0", "-p", "49494", "-u", kUUID, "-f", "Ondex renderer 17",
                        "--gstout-audiopipe", "fakesink sync=true", "--gstout-videopipe", "fakesink sync=true"},
                       mDir + "/gmediarender.log");
        bool up = false;
        // A running process is not enough: the renderer counts as up once its description can be
        // fetched and holds the UUID. There are up to 30 tries with 300 ms between them, about 9 s
        // plus the time curl takes, and the loop ends early if the process exits.
        for (int i = 0; i < 30 && !up && mProcess.Running(); ++i) {
            up = Fetch(kLocation).find(kUUID) != std::string::npos;
            if (!up)
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        if (!up) {
            std::string log = mProcess.Log();
            // Keeps the last 300 characters of the log, so a log of 1000 is cut at 700. The size
            // is compared first because the unsigned subtraction would wrap for a shorter one.
            mSkip = "gmediarender does not start here: " + log.substr(log.size() > 300 ? log.size() - 300 : 0);
        }
    }
    // The process goes first, since it uses the link and writes its log in the directory. SIGKILL
    // does not wait for it to say goodbye, which Terminate() is there for.
    ~Renderer()
    {
        mProcess.Stop(SIGKILL);
        if (mLinked)
            netns::Shell("ip link del v0; ip route replace 239.0.0.0/8 dev lo");
        if (!mDir.empty())
            netns::Shell("rm -rf '" + mDir + "'");
    }
    // Empty means that the renderer is up, so a test has to look at this before it uses anything
    // else here.
    const std::string& Skip() const { return mSkip; }
    const std::string& Dir() const { return mDir; }
    // SIGTERM lets the renderer shut down in order and send its bye-bye, which the removal waits
    // in the tests depend on.
    void Terminate() { mProcess.Stop(SIGTERM); }

private:
    std::string mSkip;
    bool mLinked = false;
    std::string mDir;
    netns::Process mProcess;
};

} // namespace

TEST(RendererNetnsTest, GmediarenderAddedByAddressIsAnnouncedAndRemoved)
{
    Renderer renderer;
    if (!renderer.Skip().empty())
        GTEST_SKIP() << "SKIPPED: " << renderer.Skip();
    Host host("[upnp]\nallip=1\n[ControlPoint]\nDisableSSDP=1\n");
    // With SSDP disabled, the renderer can only come in through this call. The same UDN and
    // location take it out again below.
    host.mStack->addDevice(kUUID, kLocation, "urn:schemas-upnp-org:device:MediaRenderer:1");
    ASSERT_TRUE(host.Pump([&] { return host.Renderer() != nullptr; }, 15000));
    EXPECT_EQ(host.Count(kCmdRendererAdded_ID), 1u);
    EXPECT_NE(host.mSink.find("http-get:"), std::string::npos);
    host.mStack->removeDevice(kUUID, kLocation);
    // Both conditions stand in one wait, because the lookup may fail before the removal command
    // has completed, or the other way round.
    ASSERT_TRUE(host.Pump([&] { return host.Renderer() == nullptr && host.Count(kCmdRendererRemoved_ID) == 1; },
                          10000));
}

TEST(RendererNetnsTest, GmediarenderFoundBySSDPPlaysAWavAndGoesOnSigterm)
{
    Renderer renderer;
    if (!renderer.Skip().empty())
        GTEST_SKIP() << "SKIPPED: " << renderer.Skip();
    std::string wav = renderer.Dir() + "/tone.wav";
    // Long enough that the seek to 60 s and the pauses around it stay well inside the file;
    // reaching the end would stop the renderer by itself.
    ASSERT_TRUE(WriteWav(wav, 180));
    HttpPeer media;
    ASSERT_TRUE(media.Start("{\"routes\": {\"/tone.wav\": {\"headers\": [[\"Content-Type\", \"audio/wav\"], "
                            "[\"Accept-Ranges\", \"bytes\"]], "
                            "\"ranges\": true, \"body_path\": \"" +
                            wav + "\"}}}"))
        << media.Error();

    Host host("[upnp]\nallip=1\n");
    host.mStack->searchDevices();
    ASSERT_TRUE(host.Pump([&] { return host.Renderer() != nullptr; }, 20000));
    UPnPRenderer* r = host.Renderer();
    EXPECT_EQ(host.Count(kCmdRendererAdded_ID), 1u);
    EXPECT_NE(host.mSink.find("http-get:"), std::string::npos) << host.mSink;
    // Host starts with "-" here, so an empty string proves that the announcement came and carried
    // no source formats.
    EXPECT_EQ(host.mSource, "");
    EXPECT_NE(host.mPlaySpeeds.find("1"), std::string::npos) << host.mPlaySpeeds;
    EXPECT_NE(host.mPlayModes.find("NORMAL"), std::string::npos) << host.mPlayModes;
    UPnPDevice* device = static_cast<UPnPDevice*>(r->getEngineHandle());
    // The connection list belongs to the device and is read only between Lock and Unlock; first
    // points into it and is not used afterwards. Connection 0 on transport 0 is what UPnP AV gives
    // a device that does not manage connections itself.
    ASSERT_TRUE(Ondex_ConnectionManager_Lock(device));
    MediaRendererConnection* first = Ondex_ConnectionManager_GetRendererInfo(device)->mFirstConnection;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Ondex_ConnectionManager_CountConnections(first), 1u);
    EXPECT_EQ(first->mConnectionID, 0);
    EXPECT_EQ(first->mAVTransportID, 0);
    Ondex_ConnectionManager_Unlock(device);

    EXPECT_EQ(host.Wait(r->SubscribeToEvents()), 0);
    EXPECT_EQ(host.Wait(new CmdSetURI2(r, zoCString(media.Url("/tone.wav").c_str()), nullptr, nullptr, false)), 0);
    EXPECT_STREQ(r->mLatestURI.c_str(), media.Url("/tone.wav").c_str());
    EXPECT_EQ(host.Wait(new CmdPlayMedia(r, 1L)), 0);
    host.Pump([] { return false; }, 2000);
    EXPECT_EQ(host.Wait(new CmdGetPosition(r, true)), 0);
    // The member starts at -2, so a value of 0 or more shows that the command's completion brought
    // a position.
    EXPECT_GE(host.mRelativeTime, 0);
    EXPECT_EQ(host.Wait(new CmdSeek(r, 60L)), 0);
    host.Pump([] { return false; }, 1500);
    EXPECT_EQ(host.Wait(new CmdGetPosition(r, true)), 0);
    EXPECT_GE(host.mRelativeTime, 0);
    EXPECT_EQ(host.Wait(new CmdPauseMedia(r)), 0);
    EXPECT_EQ(host.Wait(new CmdStopMedia(r)), 0);
    host.Pump([] { return false; }, 500);
    // 501 is UPnP's "Action Failed": the request went out and the renderer turned it down, because
    // nothing is playing that could be paused. The -4 below comes from this side.
    EXPECT_EQ(host.Wait(new CmdPauseMedia(r)), 501);
    // Actions its SCPD lacks: refused before anything is sent.
    EXPECT_EQ(host.Wait(new CmdNext(r)), -4);
    EXPECT_EQ(host.Wait(new CmdPrev(r)), -4);
    EXPECT_EQ(host.Wait(new CmdSetPlayMode(r, "SHUFFLE")), -4);
    EXPECT_EQ(host.Wait(new CmdGetBytePosition(r, true)), -4);

    renderer.Terminate();
    // An advertisement it sent while going down can arrive after its bye-bye and add it once
    // more: every renderer added is removed.
    ASSERT_TRUE(host.Pump(
        [&] {
            return host.Renderer() == nullptr && host.Count(kCmdRendererRemoved_ID) >= 1 &&
                   host.Count(kCmdRendererRemoved_ID) == host.Count(kCmdRendererAdded_ID);
        },
        15000));
    // Pumps a little longer so that a late addition or removal would still show up, then compares
    // the counts again.
    host.Pump([] { return false; }, 300);
    EXPECT_EQ(host.Count(kCmdRendererRemoved_ID), host.Count(kCmdRendererAdded_ID));
    EXPECT_LE(host.Count(kCmdRendererRelease_ID), host.Count(kCmdRendererAdded_ID));
    EXPECT_EQ(host.mStack->getDeviceByUDN(kUUID, kUPnPDevice_Renderer, true), nullptr);
}

TEST(RendererNetnsTest, GmediarenderStateVolumeAndMuteFollowItsEvents)
{
    Renderer renderer;
    if (!renderer.Skip().empty())
        GTEST_SKIP() << "SKIPPED: " << renderer.Skip();
    std::string wav = renderer.Dir() + "/tone.wav";
    ASSERT_TRUE(WriteWav(wav, 120));
    HttpPeer media;
    ASSERT_TRUE(media.Start("{\"routes\": {\"/tone.wav\": {\"headers\": [[\"Content-Type\", \"audio/wav\"], "
                            "[\"Accept-Ranges\", \"bytes\"]], "
                            "\"ranges\": true, \"body_path\": \"" +
                            wav + "\"}}}"))
        << media.Error();
    Host host("[upnp]\nallip=1\n[ControlPoint]\nDisableSSDP=1\n");
    host.mStack->addDevice(kUUID, kLocation, "urn:schemas-upnp-org:device:MediaRenderer:1");
    // Announced after all four probes, its empty capability and settings answers included.
    ASSERT_TRUE(host.Pump([&] { return host.Renderer() != nullptr; }, 15000));
    UPnPRenderer* r = host.Renderer();
    ConnectionState c = ReadConnection(static_cast<UPnPDevice*>(r->getEngineHandle()));
    ASSERT_TRUE(c.mFound);
    EXPECT_EQ(c.mChannels, std::vector<std::string>({"Master", "LF", "RF"}));
    EXPECT_FALSE(c.mActions.empty());

    EXPECT_EQ(host.Wait(r->SubscribeToEvents()), 0);
    // The rendering-control event may come first: its state change tells no
    // transport state yet (7).
    auto transportKnown = [&] {
        for (const StateSeen& s : host.mStates) {
            if (s.mState != 7)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(host.Pump(transportKnown, 10000)) << "no transport state after the subscription";
    // Takes the first state change that knows the transport state, or the very first if there were
    // none. It is a copy, so it stays as it is while mStates grows.
    StateSeen first = host.mStates[0];
    for (const StateSeen& s : host.mStates) {
        if (s.mState != 7) {
            first = s;
            break;
        }
    }
    EXPECT_EQ(first.mError, 0);
    EXPECT_EQ(first.mState, 1);   // STOPPED
    EXPECT_EQ(first.mStatus, "OK");
    EXPECT_EQ(first.mfError, 0u);
    EXPECT_EQ(first.mSpeed, "1");
    EXPECT_EQ(first.mActions.count("PLAY"), 1u);

    std::string url = media.Url("/tone.wav");
    EXPECT_EQ(host.Wait(new CmdSetURI2(r, zoCString(url.c_str()), nullptr, nullptr, false)), 0);
    EXPECT_EQ(host.Wait(new CmdPlayMedia(r, 1L)), 0);
    // The result points into mStates and is good only until the next push_back, that is, until the
    // stack is pumped again. The wait therefore only tests it for null, and it is fetched anew
    // afterwards. The track URI has to match as well, so that a playing state without this track
    // does not count.
    auto playing = [&]() -> const StateSeen* {
        for (const StateSeen& s : host.mStates) {
            if (s.mState == 0 && s.mTrackURI == url)
                return &s;
        }
        return nullptr;
    };
    ASSERT_TRUE(host.Pump([&] { return playing() != nullptr; }, 10000)) << "no PLAYING state change";
    const StateSeen* p = playing();
    EXPECT_EQ(p->mError, 0);
    // The current-track metadata it sent (none from our SetURI2 DIDL-Lite) parsed into records when given.
    std::vector<StateSeen> withRecords;
    for (const StateSeen& s : host.mStates) {
        if (s.mTrackRecords != 0 || s.mURIRecords != 0)
            withRecords.push_back(s);
    }
    EXPECT_FALSE(withRecords.empty()) << "no metadata records from its events";

    // Only states from this index on are searched, so the volume must come from an event that
    // arrived after the command.
    size_t before = host.mStates.size();
    // Volume and mute are not notified: their effect shows in the events.
    new CmdSetVolume(r, kCmdSetVolume_Absolute, 30);
    ASSERT_TRUE(host.Pump(
        [&] {
            for (size_t i = before; i < host.mStates.size(); ++i) {
                if (host.mStates[i].mVolume == 30)
                    return true;
            }
            return false;
        },
        10000))
        << "no state change with volume 30";

    // The command takes no value and toggles: the first turns mute on, the second turns it off.
    // The event of the first has to be awaited before the second is sent, or the muted state could
    // be missed.
    new CmdSetMute(r);
    ASSERT_TRUE(host.Pump([&] { return !host.mStates.empty() && host.mStates.back().mMute == 1; }, 10000))
        << "not muted";
    new CmdSetMute(r);
    ASSERT_TRUE(host.Pump([&] { return host.mStates.back().mMute == 0; }, 10000)) << "not unmuted";
    EXPECT_EQ(host.Wait(new CmdStopMedia(r)), 0);
}

TEST(RendererNetnsTest, GmediarenderRendererObjectFollowsItsDescriptionAndEvents)
{
    Renderer renderer;
    if (!renderer.Skip().empty())
        GTEST_SKIP() << "SKIPPED: " << renderer.Skip();
    Host host("[upnp]\nallip=1\n");
    host.mStack->searchDevices();
    ASSERT_TRUE(host.Pump([&] { return host.Renderer() != nullptr; }, 20000));
    UPnPRenderer* r = host.Renderer();
    EXPECT_EQ(host.Count(kCmdRendererAdded_ID), 1u);
    // Its TransportPlaySpeed list holds " vendor-defined ", which is no speed.
    EXPECT_STREQ(r->mDescriptionPlaySpeeds.c_str(), "1") << host.mPlaySpeeds;
    // rfind from position 0 can only match at the start, so a result of 0 means that the list
    // begins with NORMAL.
    EXPECT_EQ(std::string(r->mPlayModes.c_str()).rfind("NORMAL", 0), 0u) << r->mPlayModes.c_str();
    // No event has come before the subscription, so the state is still Other. The wait below needs
    // this, as it takes any other value for the first event.
    EXPECT_EQ(r->mState.mTransportState, (int32_t)kUPnPPlayState_Other);

    size_t before = host.mStates.size();
    EXPECT_EQ(host.Wait(r->SubscribeToEvents()), 0);
    ASSERT_TRUE(host.Pump([&] { return r->mState.mTransportState != (int32_t)kUPnPPlayState_Other; }, 10000));
    EXPECT_GT(host.mStates.size(), before);
    EXPECT_EQ(r->mState.mTransportState, (int32_t)kUPnPPlayState_Stopped);
    EXPECT_STREQ(r->mState.mTransportStatus.c_str(), "OK");
    EXPECT_EQ(r->mState.mfTransportError, 0u);
    EXPECT_TRUE(r->SupportTransportAction("play"));
    // Its sink entries carry no DLNA profile.
    zoDLNAProtocolInfoList_t* empty = zoDLNAProtocolInfoList_New("");
    // The expected text is whatever an empty list formats to, so the check does not depend on how
    // that is written. Null counts as an empty string. The text and the list are both freed here
    // by the test.
    char* emptyText = zoDLNAProtocolInfoList_GetStr(empty);
    EXPECT_STREQ(r->GetSinkProtocolInfo("*").c_str(), emptyText != nullptr ? emptyText : "");
    zoFree(emptyText);
    zoDLNAProtocolInfoList_Delete(empty);

    renderer.Terminate();
    // An advertisement it sent while going down can arrive after its bye-bye, so the renderer
    // may be added and removed once more: every renderer added is removed.
    ASSERT_TRUE(host.Pump(
        [&] {
            return host.Count(kCmdRendererRemoved_ID) >= 1 &&
                   host.Count(kCmdRendererRemoved_ID) == host.Count(kCmdRendererAdded_ID);
        },
        15000));
    // Equal counts do not yet mean that the object is gone, so the lookup is waited for
    // separately. r may dangle from the moment the renderer is removed and is not used after
    // Terminate().
    ASSERT_TRUE(host.Pump([&] { return host.Renderer() == nullptr; }, 15000)) << "deleted once released";
    EXPECT_EQ(host.mStack->getDeviceByUDN(kUUID, kUPnPDevice_Renderer, true), nullptr);
}

TEST(RendererNetnsTest, GmediarenderDrivenByTheRendererCommands)
{
    Renderer renderer;
    if (!renderer.Skip().empty())
        GTEST_SKIP() << "SKIPPED: " << renderer.Skip();
    std::string wav = renderer.Dir() + "/silence.wav";
    ASSERT_TRUE(WriteWav(wav, 60, true));
    HttpPeer media;
    ASSERT_TRUE(media.Start("{\"routes\": {\"/silence.wav\": {\"headers\": [[\"Content-Type\", \"audio/wav\"], "
                            "[\"Accept-Ranges\", \"bytes\"]], "
                            "\"ranges\": true, \"body_path\": \"" +
                            wav + "\"}}}"))
        << media.Error();
    // Made before Host so that it sees the stack's messages from the start. The polls below are
    // counted by their log line.
    LogCapture log;
    Host host("[upnp]\nallip=1\n[ControlPoint]\nDisableSSDP=1\n[Renderer]\nUpdatePositionDelay=1\n");
    host.mStack->addDevice(kUUID, kLocation, "urn:schemas-upnp-org:device:MediaRenderer:1");
    ASSERT_TRUE(host.Pump([&] { return host.Renderer() != nullptr; }, 15000));
    UPnPRenderer* r = host.Renderer();
    EXPECT_EQ(host.Wait(r->SubscribeToEvents()), 0);
    ASSERT_TRUE(host.Pump([&] { return r->mState.mTransportState == (int32_t)kUPnPPlayState_Stopped; }, 10000));

    // Set URI with play: the set-URI's completion, then the play it made.
    std::string url = media.Url("/silence.wav");
    CmdSetURI2* set = new CmdSetURI2(r, zoCString(url.c_str()), nullptr, nullptr, true);
    unsigned long setID = set->mUniqueID;
    EXPECT_EQ(host.Wait(set), 0);
    // The set-URI command makes the play itself, so the test has no pointer to wait on. It goes by
    // the command count, then checks that the last completion carries another ID than the set-URI.
    ASSERT_TRUE(host.Pump([&] { return host.Count(kCmdPlayMedia_ID) == 1; }, 10000));
    EXPECT_EQ(host.mSeen.back().mError, 0);
    EXPECT_NE(host.mSeen.back().mUniqueID, setID);
    ASSERT_TRUE(host.Pump([&] { return r->mState.mTransportState == (int32_t)kUPnPPlayState_Playing; }, 10000));
    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(r->GetPoller()->IsStarted());

    // About one poll a second; the interpolated position follows the clock.
    size_t polls = log.Count("Sending command 'GetPosition' to renderer");
    // Each sample is the position minus the time played. Position 3 after 4.2 s gives -1.2, which
    // makes worst 1.2. lowest and highest start far outside the range, so the first sample
    // replaces both; their distance shows drift, while worst shows the offset.
    double worst = 0, lowest = 1e9, highest = -1e9;
    for (int i = 0; i < 50; ++i) {
        host.Pump([] { return false; }, 100);
        uint32_t position = r->GetPosition()->mRelativeTime;
        // The marker for an unknown time is no position and would swamp the extremes, so such a
        // round is left out.
        if (position == kRendererPosition_UnknownTime)
            continue;
        double played = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        double off = (double)position - played;
        lowest = off < lowest ? off : lowest;
        highest = off > highest ? off : highest;
        worst = off < 0 ? (-off > worst ? -off : worst) : (off > worst ? off : worst);
    }
    // 50 rounds of 100 ms take about five seconds, so around five polls are due. The bounds allow
    // two either way for timing.
    size_t made = log.Count("Sending command 'GetPosition' to renderer") - polls;
    EXPECT_GE(made, 3u);
    EXPECT_LE(made, 7u);
    // Positions are whole seconds, and the renderer reports a truncated time
    // of its own: the reading trails the clock by up to two seconds, and
    // keeps pace with it within a second.
    EXPECT_LE(highest - lowest, 1.3) << "the position strays from the time played: " << lowest << " to " << highest;
    EXPECT_GE(lowest, -2.2) << highest;
    EXPECT_LE(highest, 0.5) << lowest;
    EXPECT_LE(worst, 2.2);

    // Paused: frozen.
    EXPECT_EQ(host.Wait(new CmdPauseMedia(r)), 0);
    ASSERT_TRUE(host.Pump([&] { return r->mState.mTransportState == (int32_t)kUPnPPlayState_PausedPlayback; },
                          10000));
    uint32_t paused = r->GetPosition()->mRelativeTime;
    host.Pump([] { return false; }, 1500);
    // The reading is the same after 1.5 s, so neither a poll nor the interpolation has moved it
    // on.
    EXPECT_EQ(r->GetPosition()->mRelativeTime, paused);

    // Seek to 30 s while playing.
    EXPECT_EQ(host.Wait(new CmdPlayMedia(r, 1L)), 0);
    ASSERT_TRUE(host.Pump([&] { return r->mState.mTransportState == (int32_t)kUPnPPlayState_Playing; }, 10000));
    EXPECT_EQ(host.Wait(new CmdSeek(r, 30L)), 0);
    EXPECT_TRUE(r->GetPoller()->IsStarted());
    ASSERT_TRUE(host.Pump(
        [&] {
            uint32_t p = r->GetPosition()->mRelativeTime;
            // The unknown marker is ruled out first, so that it cannot pass for a position beyond
            // 30 s.
            return p != kRendererPosition_UnknownTime && p >= 30;
        },
        5000))
        << r->GetPosition()->mRelativeTime;
    // The wait ends at the first reading of 30 or more, so playback has had at most about a second
    // to move on. A larger value would mean that the seek landed too far ahead.
    EXPECT_LE(r->GetPosition()->mRelativeTime, 31u);

    // Volume and mute reach the state through RenderingControl events.
    new CmdSetVolume(r, kCmdSetVolume_Absolute, 40);
    // The volume is already in the state here, before any pumping, so it proves nothing about
    // events. Setting it to 0 by hand means that the 40 awaited next has to be written again, by
    // the event.
    EXPECT_EQ(r->mState.mVolume, 40);
    r->mState.mVolume = 0;
    ASSERT_TRUE(host.Pump([&] { return r->mState.mVolume == 40; }, 10000)) << "no event with volume 40";
    // Mute toggles, so the value before is kept and only a change is asked for, whichever way the
    // renderer started.
    bool muted = r->mState.mfMute;
    new CmdSetMute(r);
    ASSERT_TRUE(host.Pump([&] { return r->mState.mfMute != muted; }, 10000)) << "no event with the mute toggled";

    // Actions its SCPD lacks: -4 from the action check.
    EXPECT_EQ(host.Wait(new CmdNext(r)), -4);
    EXPECT_EQ(host.Wait(new CmdPrev(r)), -4);
    EXPECT_EQ(host.Wait(new CmdSetPlayMode(r, "SHUFFLE")), -4);

    // Stop resets the position.
    EXPECT_EQ(host.Wait(new CmdStopMedia(r)), 0);
    ASSERT_TRUE(host.Pump([&] { return r->mState.mTransportState == (int32_t)kUPnPPlayState_Stopped; }, 10000));
    EXPECT_EQ(r->GetPosition()->mRelativeTime, kRendererPosition_UnknownTime);
    // The poller was running while the renderer played and has to end with playback, or it would
    // go on asking a stopped renderer for its position.
    EXPECT_FALSE(r->GetPoller()->IsStarted());
}
