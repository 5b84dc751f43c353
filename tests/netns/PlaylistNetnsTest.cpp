// A media-server playlist on the real road: Debian's minidlna on lo serving
// three generated 3-second WAV tracks, and Debian's gmediarender on a veth
// pair playing them in real time, inside the network namespace that
// run-in-netns.sh makes. Autoplay chooses tracks 1 and 2 by itself and then
// ends.

#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/MediaRenderer/RendererControlPointModule.h"
#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/MediaServer/ContentServerCommands.h"
#include "UPnP/ControlPoint/Playlist/ControllerPlaylistDMS.h"
#include "UPnP/ControlPoint/Playlist/ControllerPlaylistModule.h"
#include "UPnP/ControlPoint/MediaServer/CmdBrowseSearch.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "netns/NetnsPeers.h"
#include "support/MiniDlna.h"
#include "support/ServerStack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The bare UUID, without "uuid:". It is handed to gmediarender, searched for in its description,
// used to add and look up the device, and compared with the renderer named when autoplay ends.
const char kRendererUUID[] = "0de0c0de-5e4e-4e4e-8e4e-000000000024";
// The address and port have to agree with the address put on v0 and the -p argument in
// Gmediarender's constructor.
const char kRendererLocation[] = "http://127.10.0.1:49424/description.xml";
// minidlna's "Browse Folders" container.
const char kFolders[] = "64";
// The checks at the end of the test use a plain 3 for the number of tracks, so they have to change
// together with this value.
const int kTracks = 3;

// aSeconds of 8 kHz mono 16-bit PCM, its samples varied by aSeed.
std::string Wav(int aSeed, uint32_t aSeconds)
{
    // For 3 seconds this is 24000 samples, or 48000 bytes of data. The RIFF size is then 48036 and
    // the file is 48044 bytes long.
    const uint32_t rate = 8000, samples = rate * aSeconds;
    std::string data;
    for (uint32_t i = 0; i < samples; ++i) {
        // The wave flips every 10 samples for seed 0, 11 for seed 1 and 12 for seed 2, so the
        // three tracks differ in pitch: 400, about 364 and about 333 Hz.
        int16_t v = ((i / (10 + aSeed % 7)) % 2) ? 6000 : -6000;
        data.append(reinterpret_cast<const char*>(&v), 2);
    }
    auto u32 = [](uint32_t x) { return std::string(reinterpret_cast<const char*>(&x), 4); };
    auto u16 = [](uint16_t x) { return std::string(reinterpret_cast<const char*>(&x), 2); };
    return "RIFF" + u32(36 + (uint32_t)data.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) +
           u32(rate * 2) + u16(2) + u16(16) + "data" + u32((uint32_t)data.size()) + data;
}

// Returns whatever curl printed within its 2-second limit and ignores its exit status. A refused
// connection gives an empty string, so callers look for text they expect in the result.
std::string Fetch(const std::string& anUrl)
{
    std::string out;
    FILE* f = popen(("curl -s -m 2 '" + anUrl + "'").c_str(), "r");
    if (f == nullptr)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    pclose(f);
    return out;
}

// gmediarender on v0 of a new veth pair, playing in real time.
class Gmediarender {
public:
    // Does not report failure by itself: it leaves the reason in mSkip, which the test reads
    // through Skip(). An early return leaves mLinked false and mDir empty, so the destructor knows
    // which parts there are to remove.
    Gmediarender()
    {
        if (!netns::Installed("/usr/bin/gmediarender")) {
            mSkip = "gmediarender is not installed";
            return;
        }
        // The steps are joined by &&, so the first one that fails ends the chain with a non-zero
        // result. The kernel normally refuses 127.x.x.x addresses on an interface other than
        // loopback; route_localnet lifts that for v0.
        if (netns::Shell("ip link add v0 type veth peer name v1 && ip addr add 127.10.0.1/24 dev v0 && "
                         "ip link set v0 up && ip link set v1 up && ip link set v0 multicast on && "
                         "sysctl -qw net.ipv4.conf.all.route_localnet=1 net.ipv4.conf.v0.route_localnet=1") != 0) {
            mSkip = "cannot make the veth pair";
            return;
        }
        mLinked = true;
        mDir = netns::TempDir();
        mProcess.Start({"/usr/bin/gmediarender", "-I", "v0", "-p", "49424", "-u", kRendererUUID, "-f",
                        "Ondex playlist renderer", "--gstout-audiopipe", "fakesink sync=true",
                        "--gstout-videopipe", "fakesink sync=true"},
                       mDir + "/gmediarender.log");
        bool up = false;
        // Polls the description up to 30 times, since the process exists before its HTTP server
        // answers. Running() ends the loop early when gmediarender has already exited.
        for (int i = 0; i < 30 && !up && mProcess.Running(); ++i) {
            // The UUID has to appear in the answer, so that a reply from anything else on that
            // port does not count as this renderer.
            up = Fetch(kRendererLocation).find(kRendererUUID) != std::string::npos;
            if (!up)
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        if (!up) {
            std::string log = mProcess.Log();
            // Keeps the last 300 characters of the log: with 1000 characters the cut starts at
            // 700, and a shorter log is taken whole.
            mSkip = "gmediarender does not start here: " + log.substr(log.size() > 300 ? log.size() - 300 : 0);
        }
    }
    // The process goes first, as it uses the interface and writes its log in the directory.
    // Deleting v0 also removes its peer v1.
    ~Gmediarender()
    {
        mProcess.Stop(SIGKILL);
        if (mLinked)
            netns::Shell("ip link del v0");
        if (!mDir.empty())
            netns::Shell("rm -rf '" + mDir + "'");
    }
    const std::string& Skip() const { return mSkip; }
    std::string Log() { return mProcess.Log(); }

private:
    std::string mSkip;
    bool mLinked = false;
    std::string mDir;
    netns::Process mProcess;
};

// A CmdPlaylistInfo as the host received it.
struct InfoSeen {
    int mError;
    int mTrackID;
    int mReason;
    zoRef<UPnPControllerPlaylist_Track> mTrack;
};

} // namespace

TEST(PlaylistNetnsTest, MediaServerPlaylistAutoplaysOnGmediarenderUntilItEnds)
{
    if (!netns::InOwnNamespace())
        GTEST_SKIP() << "SKIPPED: not in a network namespace of its own (run through run-in-netns.sh)";
    // Made before the server, which listens on the v0 that this constructor creates. Locals are
    // destroyed in reverse order, so the host and the server are gone before the interface is
    // deleted.
    Gmediarender renderer;
    if (!renderer.Skip().empty())
        GTEST_SKIP() << "SKIPPED: " << renderer.Skip();
    MiniDlna server;
    MiniDlna::Options options;
    options.notifyInterval = 30;
    // Beside the renderer on the veth pair, so that the stack reaches both
    // on one interface.
    options.listeningIp = "127.10.0.1";
    options.networkInterface = "v0";
    for (int i = 0; i < kTracks; ++i)
        options.mediaFiles.emplace_back("music/track" + std::to_string(i) + ".wav", Wav(i, 3));
    if (!server.Start(options))
        GTEST_SKIP() << "SKIPPED: " << server.Error();

    // Both devices are reached on the veth pair, by address.
    ServerStack host("[upnp]\nallip=1\nInterfaces=v0\n[ControlPoint]\nDisableSSDP=1\n");
    new UPnPRendererControlPointModule(&host.Stack(), host.Stack().getConfigFile());
    UPnPControllerPlaylistModule* module = new UPnPControllerPlaylistModule(&host.Stack(), "Stack.ini");
    std::vector<InfoSeen> infos;
    std::vector<std::string> ended;
    std::vector<unsigned long> setURIs;
    // Only collects what arrives and sends nothing; the commands that follow from a chosen track
    // are made in the pump loop below.
    host.mOnCompletion = [&](UPnPCommand* aCommand) {
        if (aCommand->mCommandID == kCmdPlaylistInfo_ID) {
            CmdPlaylistInfo* info = static_cast<CmdPlaylistInfo*>(aCommand);
            infos.push_back({info->mError, info->mTrackID, info->mReason, info->mTrack});
        } else if (aCommand->mCommandID == kCmdPlaylistAutoplayEnded_ID) {
            ended.push_back(static_cast<CmdPlaylistAutoplayEnded*>(aCommand)->mRendererUDN.c_str());
        } else if (aCommand->mCommandID == kCmdSetURI2_ID && aCommand->mError == 0) {
            setURIs.push_back(aCommand->mUniqueID);
        }
    };
    ASSERT_TRUE(host.Stack().start());
    host.Stack().addDevice(kRendererUUID, kRendererLocation, "urn:schemas-upnp-org:device:MediaRenderer:1");
    std::string description = Fetch(server.DescriptionUrl());
    size_t udn = description.find("<UDN>uuid:");
    ASSERT_NE(std::string::npos, udn) << description;
    // Skips the 10 characters of "<UDN>uuid:", so "<UDN>uuid:abc</UDN>" gives "abc", the same bare
    // form as kRendererUUID.
    udn += 10;
    std::string serverUDN = description.substr(udn, description.find("</UDN>", udn) - udn);
    host.Stack().addDevice(serverUDN.c_str(), server.DescriptionUrl().c_str(), "urn:schemas-upnp-org:device:MediaServer:1");
    UPnPContentServer* media = nullptr;
    UPnPRenderer* sink = nullptr;
    // The device is not there as soon as addDevice() returns, so the predicate repeats the lookup
    // for up to 15 seconds and leaves the pointer in media as it goes.
    host.Pump([&] {
        media = static_cast<UPnPContentServer*>(
            host.Stack().getDeviceByUDN(serverUDN.c_str(), kUPnPDevice_ContentServer, false));
        return media != nullptr;
    }, 15000);
    ASSERT_NE(nullptr, media) << "minidlna was not found";
    ASSERT_TRUE(host.Pump([&] {
        sink = static_cast<UPnPRenderer*>(host.Stack().getDeviceByUDN(kRendererUUID, kUPnPDevice_Renderer, false));
        return sink != nullptr;
    }, 15000)) << "gmediarender was not found";
    // The subscription is complete before any track is set, so that the renderer's state events
    // are already arriving when playback begins.
    unsigned long subscribe = sink->SubscribeToEvents()->mUniqueID;
    ASSERT_TRUE(host.Pump([&] { return host.ByUniqueID(subscribe) != nullptr; }, 10000));
    ASSERT_EQ(0, host.ByUniqueID(subscribe)->mError);

    // The folder of the generated tracks, once minidlna has indexed them
    // (its own media folder holds a WAV of its own beside it).
    std::string folder;
    uint32_t children = 0;
    // Works in two stages: it looks for the folder until its ID is known, then browses that folder
    // until it lists all three tracks. Each pass that falls short waits 250 ms, and the ID is kept
    // from pass to pass.
    for (int i = 0; i < 40 && children < (uint32_t)kTracks; ++i) {
        if (folder.empty()) {
            unsigned long id = (new CmdBrowse2(media, kFolders, 0, 20, "*", ""))->mUniqueID;
            host.Pump([&] { return host.ByUniqueID(id) != nullptr; }, 5000);
            const ServerSeen* s = host.ByUniqueID(id);
            ASSERT_NE(nullptr, s);
            // If "music" is not listed yet, folder stays empty and the next pass browses the
            // parent again.
            for (size_t c = 0; c < s->mTitles.size(); ++c)
                if (s->mTitles[c] == "music")
                    folder = s->mIDs[c];
        }
        if (!folder.empty()) {
            unsigned long id = (new CmdBrowse2(media, folder.c_str(), 0, 20, "*", "+dc:title"))->mUniqueID;
            host.Pump([&] { return host.ByUniqueID(id) != nullptr; }, 5000);
            const ServerSeen* s = host.ByUniqueID(id);
            ASSERT_NE(nullptr, s);
            // An error counts as no children, so the loop tries again instead of failing.
            children = s->mError == 0 ? s->mNumberReturned : 0;
        }
        if (children < (uint32_t)kTracks)
            host.Pump([] { return false; }, 250);
    }
    ASSERT_EQ((uint32_t)kTracks, children) << "folder '" << folder << "'";

    // The playlist covers the three tracks of the folder, with track IDs 0 to 2. It is attached to
    // the renderer, and its autoplay mode is set, before SetTrack(0) chooses the first track.
    UPnPControllerPlaylist_DMS* playlist = new UPnPControllerPlaylist_DMS(&host.Stack(), media, folder.c_str(), kTracks);
    module->AddPlaylist(sink, playlist);
    playlist->SetAutoPlay(true);
    // gmediarender clears AVTransportURI when a track ends, so the STOPPED
    // event never matches the reported resources: the track is confirmed by
    // GetState() while it plays, and autoplay moves on through mode bit 2.
    playlist->SetAutoPlayMode(UPnPControllerPlaylist::kAutoPlayMode_IgnoreURIMismatch);
    ASSERT_NE(nullptr, playlist->SetTrack(0));

    std::vector<std::string> uris;
    size_t served = 0;
    // The predicate does the work of the host on every pass: it serves newly chosen tracks, polls
    // the playlist and checks for the end. The 60 seconds have to cover 9 seconds of real-time
    // audio and the changes between tracks.
    bool done = host.Pump([&] {
        // The host sets each chosen track on the renderer and reports it.
        for (; served < infos.size(); ++served) {
            const InfoSeen& info = infos[served];
            // An entry with an error or without resources sets nothing on the renderer, but it
            // stays in infos and still counts in the checks below.
            if (info.mError != 0 || info.mTrack.IsNull() || info.mTrack->GetResourceInfo() == nullptr)
                continue;
            const CDSResourceInfo* resources = info.mTrack->GetResourceInfo();
            zoCString uri = resources->GetInfoAsCString(0, 0);
            uris.push_back(uri.c_str());
            // The URI alone: the renderer needs no metadata to play it.
            new CmdSetURI2(sink, uri, nullptr, nullptr, true);
            // Tells the playlist which track the renderer was given. The entry, the resources and
            // the track ID all come from the same info, so the report describes one track.
            playlist->ReportSetURI(info.mTrack->GetEntryInfo(), resources, info.mTrackID);
        }
        // Called for its effect, not its result: this is the call that confirms the track while it
        // plays. It has to run on each pass, since a track gives only about 3 seconds for it.
        playlist->GetState();
        return !ended.empty();
    }, 60000);
    ASSERT_TRUE(done) << "autoplay did not end: " << infos.size() << " tracks chosen, first URI '"
                  << (uris.empty() ? "" : uris[0]) << "', play state "
                  << UPnPControllerPlaylist::PlaylistPlayStateStr(playlist->GetState()) << "\n" << renderer.Log();
    // Half a second more of pumping, so that a surplus track or a second end command would be seen
    // by the exact counts below.
    host.Pump([] { return false; }, 500);

    // One info comes from SetTrack(0), with reason 0, and two come from autoplay, with reason 1.
    // After track 2 the end command arrives in place of a fourth info.
    ASSERT_EQ(3u, infos.size());
    EXPECT_EQ(0, infos[0].mReason);
    EXPECT_EQ(0, infos[0].mTrackID);
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(0, infos[i].mError);
        EXPECT_EQ(1, infos[i].mReason);
        // The tracks come in order without gaps or repeats: infos[1] holds track 1 and infos[2]
        // holds track 2.
        EXPECT_EQ(i, infos[i].mTrackID);
        EXPECT_FALSE(infos[i].mTrack.IsNull());
    }
    ASSERT_EQ(1u, ended.size());
    EXPECT_EQ(kRendererUUID, ended[0]);
    // Stops the stack while both devices are still running, before the locals are destroyed.
    host.Stack().stop();
}
