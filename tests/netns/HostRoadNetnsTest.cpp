// The road of a host on real devices, inside a network namespace made by
// run-in-netns.sh: one stack with the renderer, content-server, push,
// printer, recording and remote-UI modules discovers minidlna (on lo),
// gmediarender (on a veth pair) and the scripted fakes, browses minidlna,
// plays its WAV on gmediarender with volume, mute and position, pushes a
// local WAV, talks to the fakes once each and stops.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "UPnP/ControlPoint/AVTransport/Ondex_AVTransport.h"
#include "UPnP/ControlPoint/MediaRenderer/PushControllerModule.h"
#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/MediaRenderer/RendererCommands.h"
#include "UPnP/ControlPoint/MediaRenderer/RendererControlPointModule.h"
#include "UPnP/ControlPoint/MediaServer/CmdBrowseSearch.h"
#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/MediaServer/ContentServerControlPointModule.h"
#include "UPnP/ControlPoint/Printer/Printer.h"
#include "UPnP/ControlPoint/Printer/PrinterControlPointModule.h"
#include "UPnP/ControlPoint/RemoteUIServerDevice/RUIServer.h"
#include "UPnP/ControlPoint/RemoteUIServerDevice/RUIServerControlPointModule.h"
#include "UPnP/ControlPoint/ScheduledRecording/ScheduledRecordingControlPointModule.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "netns/NetnsPeers.h"
#include "platform/UPnPUtil/UPnPDIDL.h"
#include "platform/zo/zoPtrList.h"
#include "platform/zoLog/zoLog.h"
#include "support/FakeServerScript.h"
#include "support/GenericCPTestSupport.h"
#include "support/LogCapture.h"
#include "support/MiniDlna.h"
#include "support/PrintRoad.h"
#include "support/PrinterHost.h"
#include "support/RUIServerHost.h"
#include "support/StackTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kRendererUDN = "0de0c0de-5e4e-4e4e-8e4e-000000000036";
const char* const kRendererName = "Ondex road renderer";
const char* const kServerName = "Ondex road server";
// An address of the loopback range placed on a device other than lo, which is why StartRealDevices
// turns route_localnet on: without it the kernel drops 127.x.x.x traffic there. The tests compare
// it with the renderer's local interface and with the host of the pushed URL.
const char* const kVethAddress = "127.40.0.1";
const int kRendererPort = 49536;
// Default limit, in milliseconds, of each Pump, Wait and WaitState. It bounds one wait and not a
// whole step, so the test also checks each step's total time on its own.
const int kStepMs = 10000;
// Named properties: with two networks (lo and the veth) the filter gains
// ALLIP, and minidlna still answers the resources.
const char* const kFilter = "res,res@size,res@duration,res@protocolInfo";

// aSeconds of 48 kHz stereo 16-bit PCM: far more than the sockets buffer,
// so a transfer lasts while the renderer plays in real time.
std::string Wav(int aSeconds)
{
    // The arithmetic is 32-bit: one second takes 48000 * 4 = 192000 bytes, so Wav(30) gives
    // 1,440,000 frames and 5,760,000 bytes, far below the range of the size fields.
    const uint32_t rate = 48000, frames = rate * (uint32_t)aSeconds;
    std::string data;
    data.reserve(frames * 4);
    for (uint32_t i = 0; i < frames; ++i) {
        // A square wave: the sign flips every 55 frames, so one period is 110 frames, or 48000 /
        // 110 = about 436 Hz. The same sample goes to both channels.
        int16_t v = ((i / 55) % 2) ? 6000 : -6000;
        data.append(reinterpret_cast<const char*>(&v), 2);
        data.append(reinterpret_cast<const char*>(&v), 2);
    }
    // Both helpers copy the bytes in the host's own order, which matches the little-endian fields
    // of RIFF only on a little-endian machine.
    auto u32 = [](uint32_t x) { return std::string(reinterpret_cast<const char*>(&x), 4); };
    auto u16 = [](uint16_t x) { return std::string(reinterpret_cast<const char*>(&x), 2); };
    // The RIFF size counts what follows its own field: 4 bytes of "WAVE", 24 of the fmt chunk, 8
    // of the data header, together 36, plus the samples. The fmt values are PCM (1), 2 channels,
    // the rate, rate * 4 bytes per second, 4 bytes per frame and 16 bits per sample.
    return "RIFF" + u32(36 + (uint32_t)data.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(2) + u32(rate) +
           u32(rate * 4) + u16(4) + u16(16) + "data" + u32((uint32_t)data.size()) + data;
}

bool WriteFile(const std::string& aPath, const std::string& aBytes)
{
    FILE* f = fopen(aPath.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = fwrite(aBytes.data(), 1, aBytes.size(), f) == aBytes.size();
    // fclose comes first in the condition, so the file is closed after a short write too, and an
    // error that shows up only when the buffer is flushed still makes the result false.
    return fclose(f) == 0 && ok;
}

// Builds the SSDP announcement that a fake sends by multicast. The type appears twice, as NT and
// as the tail of the USN, and the empty line at the end closes the header block. The receiver
// takes the description from aLocation.
std::string Alive(const std::string& aUDN, const std::string& aType, const std::string& aLocation)
{
    return "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nCACHE-CONTROL: max-age=1800\r\nLOCATION: " + aLocation +
           "\r\nNT: " + aType + "\r\nNTS: ssdp:alive\r\nSERVER: Linux/1.0 UPnP/1.0 Fake/1.0\r\nUSN: uuid:" + aUDN +
           "::" + aType + "\r\n\r\n";
}

// The TCP connections (local and remote address) that have aPort on either
// side, in any state but LISTEN: a finished transfer stays in TIME_WAIT.
std::set<std::string> Connections(uint16_t aPort)
{
    std::string text = netns::ReadFile("/proc/net/tcp");
    char port[8];
    // /proc/net/tcp writes ports as four upper-case hex digits after a colon, so the text to look
    // for has the same form: port 49536 becomes ":C180".
    snprintf(port, sizeof port, ":%04X", aPort);
    std::set<std::string> found;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string sl, local, remote, state;
        fields >> sl >> local >> remote >> state;
        auto onPort = [&](const std::string& anAddress) {
            // Compares the last five characters only, so the address part cannot match by chance.
            // The heading line of the table passes through here as well and is dropped because its
            // column names do not end in a port.
            return anAddress.size() > 5 && anAddress.compare(anAddress.size() - 5, 5, port) == 0;
        };
        // 0A is the listening state. The state is left out of the stored text, so a connection
        // that goes from established to TIME_WAIT keeps the same entry and does not look new. When
        // both ends live in this namespace, one connection gives two entries with the addresses
        // swapped.
        if ((onPort(local) || onPort(remote)) && state != "0A")
            found.insert(local + " " + remote);
    }
    return found;
}

// True when aNow holds a connection that aBefore did not.
bool NewConnection(const std::set<std::string>& aBefore, const std::set<std::string>& aNow)
{
    for (const std::string& c : aNow)
        if (aBefore.count(c) == 0)
            return true;
    return false;
}

// One object of a browse answer.
struct Object {
    std::string id, title, upnpClass, uri, protocolInfo;
    bool container = false;
};

// What the host saw; filled on its thread inside handleEvent.
struct Road {
    // The maps are keyed by the command's unique ID, so answers may come in any order. Only
    // pending is shared with the thread that calls sWakeUp and needs the mutex; the other fields
    // are touched by the thread that runs handleEvent and reads them between its calls.
    struct Added {
        unsigned long commandID;
        int error;
        std::string udn, name;
    };
    struct State {
        int transport;
        int volume;
        int mute;
    };
    std::vector<Added> added;
    std::vector<State> states;
    std::map<unsigned long, int> errors;   // unique ID -> error
    std::map<unsigned long, std::vector<Object>> browsed;
    // Owned here: OnCompletion stores duplicates and the destructor frees them. Code that takes
    // these pointers out of the map borrows them and must not free them.
    std::map<unsigned long, std::pair<zoPackedData_t*, zoPackedData_t*>> records; // metadata browse: entry, resources
    std::map<unsigned long, uint32_t> positions;
    std::map<unsigned long, uint32_t> stateUpdateIDs;
    std::map<unsigned long, std::string> listings;
    std::mutex mutex;
    std::condition_variable wake;
    // Remembers a wake-up that came while nobody was waiting. Without it a notify between
    // handleEvent and the wait in Pump would be lost, and the completion would sit there until the
    // 50 ms slice ran out.
    bool pending = false;

    ~Road()
    {
        for (auto& r : records) {
            zoPackedData_Free(r.second.first);
            zoPackedData_Free(r.second.second);
        }
    }
    size_t Count(unsigned long aCommandID, const std::string& aUDN) const
    {
        size_t n = 0;
        for (const Added& a : added)
            n += a.commandID == aCommandID && a.udn == aUDN ? 1 : 0;
        return n;
    }

    // Does no work on the command: it only raises the flag and wakes Pump, which then calls
    // handleEvent on the test's own thread, where the completions are delivered.
    static void sWakeUp(UPnPCommand*, void* aUser)
    {
        Road* road = static_cast<Road*>(aUser);
        std::lock_guard<std::mutex> lock(road->mutex);
        road->pending = true;
        road->wake.notify_one();
    }
    static void sCompletion(UPnPCommand* aCommand, void* aUser) { static_cast<Road*>(aUser)->OnCompletion(aCommand); }

    void OnCompletion(UPnPCommand* aCommand)
    {
        // Recorded for each completion before the switch, so Wait also works for commands that
        // have no case below, such as play or stop. Wait looks at this map only after handleEvent
        // has returned, when the results stored further down are in place too.
        errors[aCommand->mUniqueID] = (int)aCommand->mError;
        switch (aCommand->mCommandID) {
        case kCmdRendererAdded_ID:
        case kCmdContentServerAdded_ID:
        case kCmdPrinterAdded_ID:
        case kCmdRUIServerAdded_ID: {
            CmdDeviceAdded* a = static_cast<CmdDeviceAdded*>(aCommand);
            added.push_back(Added{a->mCommandID, (int)a->mError, a->mUDN.c_str(), a->mFriendlyName.c_str()});
            break;
        }
        case kCmdStateChange_ID: {
            CmdStateChange* s = static_cast<CmdStateChange*>(aCommand);
            // Appended, never replaced: WaitState works with positions in this list, so a
            // short-lived state is still found after later ones arrived.
            states.push_back(State{s->mTransportState, s->mVolume, s->mMute});
            break;
        }
        case kCmdGetPosition_ID:
            positions[aCommand->mUniqueID] = static_cast<CmdGetPosition*>(aCommand)->mRelativeTime;
            break;
        case kCmdSRSGetStateUpdateID_ID:
            stateUpdateIDs[aCommand->mUniqueID] = static_cast<CmdSRSGetStateUpdateID*>(aCommand)->mStateUpdateID;
            break;
        case kCmdRUIServerGetCompatibleUIs_ID:
            listings[aCommand->mUniqueID] = static_cast<CmdRUIServerGetCompatibleUIs*>(aCommand)->mUIListing.c_str();
            break;
        case kCmdBrowse2_ID: {
            CmdBrowseSearch* b = static_cast<CmdBrowseSearch*>(aCommand);
            // Taking the reference creates the list even when the browse failed or brought no
            // data, so a reader gets an empty list and not a missing key.
            std::vector<Object>& list = browsed[b->mUniqueID];
            uint32_t count = b->mData != nullptr ? zoPtrList_GetCount(b->mData) : 0;
            for (uint32_t i = 0; i < count; ++i) {
                CDSEntryInfo* entry = b->NewEntryInfo(i);
                CDSResourceInfo* res = b->NewResourceInfo(i);
                Object o;
                o.id = entry->GetInfoAsCString(kUPnPDIDL_Entry_ID).c_str();
                o.title = entry->GetInfoAsCString(kUPnPDIDL_Entry_Title).c_str();
                o.upnpClass = entry->GetInfoAsCString(kUPnPDIDL_Entry_Class).c_str();
                o.container = entry->IsContainer();
                // An entry without resources, such as a container, keeps uri and protocolInfo
                // empty. Of several resources only the first is noted here; the choice among them
                // is made later from the packed record.
                if (res->GetResourceCount() > 0) {
                    o.uri = res->GetInfoAsCString(0, kUPnPDIDL_Res_URI).c_str();
                    o.protocolInfo = res->GetInfoAsCString(0, kUPnPDIDL_Res_ProtocolInfo).c_str();
                }
                // A maximum of 0 marks the metadata browse of a single object, whose packed data
                // the play step needs. The data is duplicated because entry and res are deleted a
                // few lines below.
                if (b->mMaxResults == 0 && i == 0)
                    records[b->mUniqueID] = {zoPackedData_Duplicate(entry->GetPackedData()),
                                             zoPackedData_Duplicate(res->GetPackedData())};
                list.push_back(o);
                delete entry;
                delete res;
            }
            break;
        }
        default:
            break;
        }
    }
};

class HostRoadNetnsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Asked before anything else, because StartRealDevices adds a link and changes multicast
        // routes, which must not happen in the machine's own network namespace. A skip raised in
        // SetUp keeps the test body from running.
        if (!netns::InOwnNamespace())
            GTEST_SKIP() << "SKIPPED: not in a network namespace of its own (run through run-in-netns.sh)";
        if (!netns::Installed("/usr/bin/gmediarender"))
            GTEST_SKIP() << "SKIPPED: gmediarender is not installed";
        if (!MiniDlna::Installed())
            GTEST_SKIP() << "SKIPPED: minidlna is not installed";
        if (!netns::Installed("/usr/bin/ffmpeg"))
            GTEST_SKIP() << "SKIPPED: ffmpeg is not installed";
    }

    // Handles completions until aDone holds or aMs passed.
    bool Pump(const std::function<bool()>& aDone, int aMs = kStepMs)
    {
        auto end = Clock::now() + std::chrono::milliseconds(aMs);
        for (;;) {
            // Events are handled and the condition checked before the clock is looked at, so even
            // a limit of 0 gives one full pass, and a condition that becomes true at the last
            // moment still counts.
            mStack->handleEvent();
            // With an empty aDone the loop simply serves the stack for aMs and returns false;
            // callers use that to let time pass without starving the completions, and ignore the
            // result.
            if (aDone && aDone())
                return true;
            if (Clock::now() >= end)
                return false;
            std::unique_lock<std::mutex> lock(mRoad.mutex);
            // The 50 ms cap matters for conditions that change without a wake-up, such as a file
            // written by a fake, a use count or the connection table: they are looked at again at
            // least that often.
            mRoad.wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return mRoad.pending; });
            mRoad.pending = false;
        }
    }
    // The command's error once completed; 1 on time-out.
    int Wait(UPnPCommand* aCommand, int aMs = kStepMs)
    {
        // The ID is copied before pumping so that aCommand is not read again once its completion
        // may have been delivered.
        unsigned long id = aCommand->mUniqueID;
        // Kept for the end of the test, which checks that each command waited for did reach the
        // host, including one whose wait had timed out and that completed later.
        mIssued.push_back(id);
        // count() is used instead of operator[], which would add an entry with value 0 and make a
        // command that never completed look completed.
        if (!Pump([&] { return mRoad.errors.count(id) != 0; }, aMs))
            return 1;
        return mRoad.errors[id];
    }
    // Sends one browse and waits for it. aCount is the maximum number of children; 0 asks for the
    // object's own metadata and also makes OnCompletion keep its packed record under the ID given
    // back in aUniqueID. The returned reference stays valid across later browses, since inserting
    // into a std::map does not move its elements.
    const std::vector<Object>& Browse(UPnPContentServer* aServer, const std::string& anID, unsigned long aCount,
                                      unsigned long* aUniqueID = nullptr)
    {
        CmdBrowse2* browse = new CmdBrowse2(aServer, anID.c_str(), 0, aCount, kFilter, "");
        unsigned long id = browse->mUniqueID;
        if (aUniqueID != nullptr)
            *aUniqueID = id;
        EXPECT_EQ(kOndexStatus_OK, Wait(browse)) << "browse of " << anID;
        return mRoad.browsed[id];
    }
    // Takes the first exact title match. An empty string means not found, so callers must check it
    // before using it as an object ID.
    static std::string IDOf(const std::vector<Object>& aList, const std::string& aTitle)
    {
        for (const Object& o : aList)
            if (o.title == aTitle)
                return o.id;
        return "";
    }
    // Waits for a state change satisfying aPred after the aFrom-th one.
    bool WaitState(size_t aFrom, const std::function<bool(const Road::State&)>& aPred, int aMs = kStepMs)
    {
        return Pump(
            [&] {
                for (size_t i = aFrom; i < mRoad.states.size(); ++i)
                    if (aPred(mRoad.states[i]))
                        return true;
                return false;
            },
            aMs);
    }
    // The number of uses the push module notes for a published URI, or -1 when the URI is not in
    // its table, which keeps "gone" apart from "idle". The lock spans the lookup and the read, so
    // the index still means the same entry when it is used.
    int UseCount(PushControllerModule& aModule, const std::string& aURI)
    {
        aModule.LockTable();
        unsigned long index;
        int count = aModule.GetInfoForURIPath(aURI.c_str(), &index) ? aModule.GetEntryAt(index)->mUseCount : -1;
        aModule.UnlockTable();
        return count;
    }

    // Media made by ffmpeg (a WAV tone long enough to play through the
    // steps, a JPEG and a short MP4) in minidlna's folder "road", minidlna on
    // lo and gmediarender on a veth pair that also carries the multicast route.
    void StartRealDevices()
    {
        mDir = netns::TempDir();
        ASSERT_FALSE(mDir.empty());
        // Set as soon as the folder exists, so that the cleanup is in place for every later return
        // of this function.
        mRemoveDir.reset(new netns::ShellAtEnd("rm -rf '" + mDir + "'"));
        ASSERT_EQ(0, netns::Shell("ffmpeg -nostdin -loglevel error -f lavfi -i sine=frequency=440:duration=30 -ac 2 "
                                  "-ar 48000 '" + mDir + "/roadtone.wav' && "
                                  "ffmpeg -nostdin -loglevel error -f lavfi -i color=c=steelblue:s=320x240 "
                                  "-frames:v 1 '" + mDir + "/roadphoto.jpg' && "
                                  "ffmpeg -nostdin -loglevel error -f lavfi -i "
                                  "testsrc=size=160x120:rate=10:duration=1 -c:v mpeg4 -pix_fmt yuv420p '" +
                                  mDir + "/roadclip.mp4'"));
        MiniDlna::Options options;
        options.notifyInterval = 30;
        options.friendlyName = kServerName;
        // The names are given as "road/..." so that the files land in a folder of that name, which
        // the tests look up by its title in the folder view. Their own titles there come without
        // extension, as in "roadtone".
        for (const char* name : {"roadtone.wav", "roadphoto.jpg", "roadclip.mp4"})
            options.mediaFiles.emplace_back(std::string("road/") + name, netns::ReadFile(mDir + "/" + name));
        if (!mServer.Start(options))
            GTEST_SKIP() << "SKIPPED: " << mServer.Error();
        // Without the finished scan the browse steps could meet a library that does not list the
        // three files yet.
        ASSERT_TRUE(mServer.WaitForScan());

        // The steps are joined by &&, so the first failure ends the chain and the assert reports
        // it. The address must be on hr0 before the renderer is started on that interface, and the
        // last command sends multicast through hr0 instead of lo.
        ASSERT_EQ(0, netns::Shell("ip link add hr0 type veth peer name hr1 && ip addr add " +
                                  std::string(kVethAddress) +
                                  "/24 dev hr0 && ip link set hr0 up && ip link set hr1 up && "
                                  "ip link set hr0 multicast on && "
                                  "sysctl -qw net.ipv4.conf.all.route_localnet=1 net.ipv4.conf.hr0.route_localnet=1 && "
                                  "ip route replace 239.0.0.0/8 dev hr0"));
        // Deleting hr0 removes its peer hr1 as well; the multicast route then goes back to lo.
        // Being declared before mRenderer, this member is destroyed after it, so the link outlives
        // the renderer process.
        mUndoLink.reset(new netns::ShellAtEnd("ip link del hr0; ip route replace 239.0.0.0/8 dev lo"));
        // sync=true makes the fake sink consume audio at the pace of the clock. Without it the
        // 30-second tone would be swallowed at once, and there would be no playing state,
        // advancing position or lasting transfer to observe.
        ASSERT_TRUE(mRenderer.Start({"/usr/bin/gmediarender", "-I", "hr0", "-p", std::to_string(kRendererPort), "-u",
                                     kRendererUDN, "-f", kRendererName, "--gstout-audiopipe", "fakesink sync=true",
                                     "--gstout-videosink", "fakesink", "--gstout-buffer-duration", "0",
                                     "--logfile=stdout"},
                                    mDir + "/gmediarender.log"));
        // Gives a renderer that cannot run in this environment time to exit, so that the case is
        // reported as a skip and not as a failed discovery later on.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        if (!mRenderer.Running())
            GTEST_SKIP() << "SKIPPED: gmediarender does not start here: " << mRenderer.Log();
    }

    // Declared before mStack and so destroyed after it: the stack holds &mRoad as the user pointer
    // of both callbacks.
    Road mRoad;
    std::unique_ptr<UPnPStack> mStack;
    std::vector<unsigned long> mIssued;
    // Declared in the order of their start: ended in reverse.
    std::string mDir;
    std::unique_ptr<netns::ShellAtEnd> mRemoveDir;
    MiniDlna mServer;
    std::unique_ptr<netns::ShellAtEnd> mUndoLink;
    netns::Process mRenderer;
};

TEST_F(HostRoadNetnsTest, DiscoverBrowsePlayVolumePositionPushAndTheFakes)
{
    // Started before the media are made, so the 90-second limit at the end covers ffmpeg, the scan
    // and the start of the devices too.
    auto testStart = Clock::now();
    StartRealDevices();
    if (HasFatalFailure() || IsSkipped())
        return;
    MiniDlna& server = mServer;
    netns::Process& renderer = mRenderer;
    const std::string& dir = mDir;

    // The scripted fakes: a recording media server, a printer and a remote-UI server.
    FakeServerScript recordingScript;
    recordingScript.mRoot = "mediaserver/rootDescAll.xml";
    FakeDevice recording;
    ASSERT_TRUE(recording.Start(recordingScript.Spec())) << recording.Error();
    // The fake printer of PrinterHost, which fetches what it prints (its own
    // stack stays idle: this test's stack finds the printer by SSDP).
    const FakePrinterOptions printOptions = PrintRoadOptions();
    PrinterHost printerHost(printOptions);
    ASSERT_TRUE(printerHost.Ok()) << printerHost.Error();
    FakeDevice& printerDevice = printerHost.Device();
    // The markup is escaped twice over. The entities keep the list a plain string inside the SOAP
    // answer, and the backslashes leave \" in the text because the whole answer sits in a JSON
    // string. Once decoded, it holds the <name>Guide</name> looked for in step 7.
    const std::string listing = "&lt;uilist&gt;&lt;ui&gt;&lt;uiID&gt;7&lt;/uiID&gt;&lt;name&gt;Guide&lt;/name&gt;"
                                "&lt;protocol shortName=\\\"HTML5\\\"&gt;&lt;uri&gt;http://h/guide&lt;/uri&gt;"
                                "&lt;/protocol&gt;&lt;/ui&gt;&lt;/uilist&gt;";
    std::string ruiSpec = FakeDeviceSpec({{"/rootDesc.xml", "ruis/rootDesc.xml"},
                                          {"/scpd/RemoteUIServer.xml", "ruis/RemoteUIServer.xml"}},
                                         {"\"/evt/RemoteUIServer\": {\"headers\": [[\"SID\", \"" +
                                          std::string(kRUIServerSID) + "\"], [\"TIMEOUT\", \"Second-1800\"]]}"});
    // Drops the closing brace of the JSON object and appends a "soap" member; the last brace of
    // the appended text closes the object again. This works only while FakeDeviceSpec returns text
    // that ends exactly with that brace.
    ruiSpec = ruiSpec.substr(0, ruiSpec.size() - 1) +
              ", \"soap\": {\"/ctl/RemoteUIServer\": {\"GetCompatibleUIs\": [{\"response\": {\"UIListing\": \"" +
              listing + "\"}}]}}}";
    FakeDevice rui;
    ASSERT_TRUE(rui.Start(ruiSpec)) << rui.Error();

    // One stack with every module, SSDP on.
    LogCapture log(kzoLog_Warning);
    TestConfigFolder config("[upnp]\nallip=1\n");
    // The catalogue names may contain folders, so the parent of each file is made first. All of it
    // is written before the stack and the printer module are constructed.
    for (const auto& file : printOptions.mConfigFiles) { // the template catalogue
        ASSERT_EQ(0, netns::Shell("mkdir -p \"$(dirname '" + config.Path() + "/" + file.first + "')\""));
        ASSERT_TRUE(WriteFile(config.Path() + "/" + file.first, file.second));
    }
    // The modules are built on the stack before start(), and the test does not delete any of them.
    // Pointers are kept for modules that are addressed directly later, such as push and printing.
    mStack.reset(new UPnPStack(Road::sWakeUp, Road::sCompletion, &mRoad, "Stack.ini"));
    new UPnPRendererControlPointModule(mStack.get(), "Stack.ini");
    new UPnPContentServerControlPointModule(mStack.get(), "Stack.ini");
    PushControllerModule* push =
        new PushControllerModule(mStack.get(), nullptr, nullptr, "Stack.ini", 8, "PushController");
    UPnPPrinterControlPointModule* printing =
        new UPnPPrinterControlPointModule(mStack.get(), zoCString("tv"), nullptr, nullptr, zoCString("Stack.ini"));
    UPnPScheduledRecordingControlPointModule* srs =
        new UPnPScheduledRecordingControlPointModule(mStack.get(), "Stack.ini");
    new UPnPRUIServerControlPointModule(mStack.get(), "Stack.ini");
    ASSERT_TRUE(mStack->start());

    // 1. Discover: each device announced once, with its description texts.
    auto step = Clock::now();
    // minidlna's UDN is not known beforehand, so it is recognised by its friendly name; the other
    // devices have fixed UDNs. The name is needed also because the recording fake arrives through
    // the same kind of command.
    auto serverAdded = [&] {
        for (const Road::Added& a : mRoad.added)
            if (a.commandID == kCmdContentServerAdded_ID && a.name == kServerName)
                return true;
        return false;
    };
    auto allAdded = [&] {
        return serverAdded() && mRoad.Count(kCmdRendererAdded_ID, kRendererUDN) > 0 &&
               mRoad.Count(kCmdContentServerAdded_ID, kServerUDN) > 0 &&
               mRoad.Count(kCmdPrinterAdded_ID, kFakePrinterUDN) > 0 &&
               mRoad.Count(kCmdRUIServerAdded_ID, kRUIServerUDN) > 0;
    };
    // At most five rounds of 2 seconds, left as soon as all five devices are known. Each round
    // searches again and repeats the fakes' announcements, since single UDP datagrams may be lost.
    // The worst case is 10 s, and with the 500 ms below it still fits the limit of 11 s.
    for (int round = 0; round < 5 && !allAdded(); ++round) {
        mStack->searchDevices();
        recording.SendDatagram("239.255.255.250", 1900,
                               Alive(kServerUDN, "urn:schemas-upnp-org:device:MediaServer:1",
                                     recording.Url("/rootDesc.xml")));
        printerDevice.SendDatagram("239.255.255.250", 1900,
                                   Alive(kFakePrinterUDN, kFakePrinterType, printerDevice.Url("/rootDesc.xml")));
        rui.SendDatagram("239.255.255.250", 1900, Alive(kRUIServerUDN, kRUIServerDeviceType, rui.Url("/rootDesc.xml")));
        Pump(allAdded, 2000);
    }
    ASSERT_TRUE(allAdded()) << renderer.Log();
    Pump(nullptr, 500); // repeated answers would show here
    EXPECT_LE(Clock::now() - step, std::chrono::seconds(11));
    std::string minidlna;
    for (const Road::Added& a : mRoad.added) {
        EXPECT_EQ(kOndexStatus_OK, a.error) << a.name;
        if (a.commandID == kCmdContentServerAdded_ID && a.name == kServerName)
            minidlna = a.udn;
    }
    // Exactly one, although searches and announcements may have been repeated over several rounds:
    // a known device must not be announced to the host again.
    EXPECT_EQ(1u, mRoad.Count(kCmdRendererAdded_ID, kRendererUDN));
    EXPECT_EQ(1u, mRoad.Count(kCmdContentServerAdded_ID, minidlna));
    EXPECT_EQ(1u, mRoad.Count(kCmdContentServerAdded_ID, kServerUDN));
    EXPECT_EQ(1u, mRoad.Count(kCmdPrinterAdded_ID, kFakePrinterUDN));
    EXPECT_EQ(1u, mRoad.Count(kCmdRUIServerAdded_ID, kRUIServerUDN));
    // Each lookup asks for the device kind that matches the cast after it. The pointers serve all
    // later steps, hence the asserts before their first use.
    UPnPRenderer* r = static_cast<UPnPRenderer*>(mStack->getDeviceByUDN(kRendererUDN, kUPnPDevice_Renderer, false));
    UPnPContentServer* dms =
        static_cast<UPnPContentServer*>(mStack->getDeviceByUDN(minidlna.c_str(), kUPnPDevice_ContentServer, false));
    UPnPContentServer* recorder =
        static_cast<UPnPContentServer*>(mStack->getDeviceByUDN(kServerUDN, kUPnPDevice_ContentServer, false));
    UPnPPrinter* printer = static_cast<UPnPPrinter*>(mStack->getDeviceByUDN(kFakePrinterUDN, kUPnPDevice_Printer, false));
    UPnPRUIServer* uiServer =
        static_cast<UPnPRUIServer*>(mStack->getDeviceByUDN(kRUIServerUDN, kUPnPDevice_RUIServer, false));
    ASSERT_NE(nullptr, r);
    ASSERT_NE(nullptr, dms);
    ASSERT_NE(nullptr, recorder);
    ASSERT_NE(nullptr, printer);
    ASSERT_NE(nullptr, uiServer);
    EXPECT_STREQ(kRendererName, r->mFriendlyName.c_str());
    // Shows that the renderer was found through the veth pair and not through lo. Step 6 relies on
    // it, because the pushed URL must start with this address.
    EXPECT_STREQ(kVethAddress, r->mLocalInterface.c_str());
    EXPECT_STREQ(kServerName, dms->mFriendlyName.c_str());
    EXPECT_STREQ("Ondex Test Server", recorder->mFriendlyName.c_str());
    EXPECT_TRUE(recorder->HasSRS());
    EXPECT_STREQ("Desk printer", printer->mFriendlyName.c_str());
    EXPECT_STREQ("Living-room UI server", uiServer->mFriendlyName.c_str());
    EXPECT_NE(nullptr, r->GetSinkProtocolInfoList());

    // 2. Browse: the root, the folder view and the test's folder; the WAV item.
    step = Clock::now();
    // root and items are references into mRoad.browsed and stay usable while further browses add
    // their own lists.
    const std::vector<Object>& root = Browse(dms, "0", 100);
    std::string folders = IDOf(root, "Browse Folders");
    ASSERT_FALSE(folders.empty());
    std::string road = IDOf(Browse(dms, folders, 100), "road");
    ASSERT_FALSE(road.empty());
    const std::vector<Object>& items = Browse(dms, road, 100);
    EXPECT_EQ(3u, items.size());
    std::string wavID = IDOf(items, "roadtone");
    ASSERT_FALSE(wavID.empty());
    EXPECT_FALSE(IDOf(items, "roadphoto").empty());
    EXPECT_FALSE(IDOf(items, "roadclip").empty());
    unsigned long metadataID = 0;
    // The count of 0 makes this a metadata browse: one object comes back, and its packed entry and
    // resources are kept under metadataID for the play step.
    const std::vector<Object>& wav = Browse(dms, wavID, 0, &metadataID);
    ASSERT_EQ(1u, wav.size());
    EXPECT_NE(std::string::npos, wav[0].protocolInfo.find("audio/"));
    EXPECT_LE(Clock::now() - step, std::chrono::seconds(10));

    // 3. Play on gmediarender: the best resource, set URI with the DIDL-Lite, play.
    step = Clock::now();
    // The states that WaitState looks for arrive as events, so the subscription has to stand
    // before the first command whose effect is awaited.
    ASSERT_EQ(kOndexStatus_OK, Wait(r->SubscribeToEvents()));
    // Both pointers are borrowed from mRoad.records, which frees them in its destructor, so they
    // stay valid for the rest of the test.
    zoPackedData_t* entry = mRoad.records[metadataID].first;
    zoPackedData_t* resources = mRoad.records[metadataID].second;
    ASSERT_NE(nullptr, resources);
    bool firstPass = false;
    int best = r->GetBestResourceIndex(resources, &firstPass, "");
    ASSERT_GE(best, 0);
    std::string uri;
    {
        // The info object works on a duplicate, which leaves the record in mRoad intact for the
        // set-URI command below.
        CDSResourceInfo info(zoPackedData_Duplicate(resources), nullptr);
        uri = info.GetInfoAsCString((unsigned long)best, kUPnPDIDL_Res_URI).c_str();
    }
    EXPECT_EQ(0u, uri.find(server.BaseUrl()));
    size_t statesBefore = mRoad.states.size();
    // Taken before the URI is set, because the renderer may open its connection to minidlna at
    // either command, and a snapshot taken later could already contain it.
    const std::set<std::string> before = Connections(server.Port());
    bool fetched = false; // the renderer's GET to minidlna, seen while it lasts or after
    // Latches fetched and returns false every time, so it can sit inside a wait condition without
    // ending it. Once true, fetched stays true, even if the connection has left the table by then.
    auto watch = [&] {
        fetched = fetched || NewConnection(before, Connections(server.Port()));
        return false;
    };
    ASSERT_EQ(kOndexStatus_OK, Wait(new CmdSetURI2(r, uri.c_str(), entry, resources, false))) << renderer.Log();
    EXPECT_STREQ(uri.c_str(), r->mLatestURI.c_str());
    ASSERT_EQ(kOndexStatus_OK, Wait(new CmdPlayMedia(r, 1L))) << renderer.Log();
    // The connection table is sampled on every look at a new state, so that the fetch can be
    // noticed while the test is still waiting for the playing state.
    ASSERT_TRUE(WaitState(statesBefore, [&](const Road::State& s) {
        watch();
        return s.transport == kUPnPPlayState_Playing;
    })) << renderer.Log();
    // The order counts: watch() runs first for its effect and yields false, then fetched gives the
    // answer. The first pass therefore already uses a fresh sample.
    EXPECT_TRUE(Pump([&] { return watch() || fetched; }, 5000)) << "no GET to minidlna";
    EXPECT_LE(Clock::now() - step, std::chrono::seconds(10));

    // 4. Volume: 30 read back and seen as an event; mute and unmute as events.
    // The two commands are not notified: the events tell that they went.
    step = Clock::now();
    statesBefore = mRoad.states.size();
    new CmdSetVolume(r, kCmdSetVolume_Absolute, 30);
    // Checked before any event is pumped: the renderer object shows the requested volume as soon
    // as the command has been created. The second check, after the event, makes sure that the
    // renderer's own report did not replace it with another value.
    EXPECT_EQ(30, r->mState.mVolume);
    EXPECT_TRUE(WaitState(statesBefore, [](const Road::State& s) { return s.volume == 30; }));
    EXPECT_EQ(30, r->mState.mVolume);
    statesBefore = mRoad.states.size();
    new CmdSetMute(r);
    EXPECT_TRUE(WaitState(statesBefore, [](const Road::State& s) { return s.mute == 1; }));
    EXPECT_TRUE(r->mState.mfMute);
    // The command carries no value and acts as a toggle, so the same call now unmutes. The mark
    // must be moved first: the states from before the mute also have mute == 0 and would end the
    // wait at once.
    statesBefore = mRoad.states.size();
    new CmdSetMute(r);
    EXPECT_TRUE(WaitState(statesBefore, [](const Road::State& s) { return s.mute == 0; }));
    EXPECT_FALSE(r->mState.mfMute);
    EXPECT_LE(Clock::now() - step, std::chrono::seconds(10));

    // 5. Position: it advances while playing.
    step = Clock::now();
    CmdGetPosition* first = new CmdGetPosition(r, true);
    unsigned long firstID = first->mUniqueID;
    ASSERT_EQ(kOndexStatus_OK, Wait(first));
    // 2.2 seconds of playing must show as an advance of at least 1 in the reported position, which
    // leaves room for rounding and for the time the requests take. Pumping instead of sleeping
    // keeps events flowing meanwhile.
    Pump(nullptr, 2200);
    CmdGetPosition* second = new CmdGetPosition(r, true);
    unsigned long secondID = second->mUniqueID;
    ASSERT_EQ(kOndexStatus_OK, Wait(second));
    // Also protects the next comparison: the addition is unsigned 32-bit, so 0xFFFFFFFF + 1 would
    // wrap to 0 and any second position would pass.
    EXPECT_NE(0xFFFFFFFFu, mRoad.positions[firstID]);
    EXPECT_GE(mRoad.positions[secondID], mRoad.positions[firstID] + 1);
    EXPECT_LE(Clock::now() - step, std::chrono::seconds(10));

    // 6. Push: a generated WAV published for the renderer and played; stop.
    step = Clock::now();
    std::string local = dir + "/pushed.wav";
    // 30 seconds of audio outlast this step, so the transfer is still running when the stop
    // command goes out and the use count can be seen to fall because of the stop.
    ASSERT_TRUE(WriteFile(local, Wav(30)));
    zoPackedData_t* pushedEntry = nullptr;
    zoPackedData_t* pushedResources = nullptr;
    int code = -1;
    zoCString pushed = push->GetURI(r, local.c_str(), &pushedEntry, &pushedResources, &code);
    ASSERT_FALSE(pushed.IsEmpty());
    EXPECT_EQ(0u, std::string(pushed.c_str()).find("http://" + std::string(kVethAddress) + ":"));
    statesBefore = mRoad.states.size();
    // The result is kept and the two packed records handed out by GetURI are freed before it is
    // asserted, since a failing assert returns from the test at once.
    int setPushed = Wait(new CmdSetURI2(r, pushed, pushedEntry, pushedResources, false));
    zoPackedData_Free(pushedEntry);
    zoPackedData_Free(pushedResources);
    ASSERT_EQ(kOndexStatus_OK, setPushed) << renderer.Log();
    ASSERT_EQ(kOndexStatus_OK, Wait(new CmdPlayMedia(r, 1L))) << renderer.Log();
    // The renderer's fetch shows as one use of the published entry; after the stop the count must
    // return to 0 while the entry itself remains, as a missing entry would give -1.
    EXPECT_TRUE(Pump([&] { return UseCount(*push, pushed.c_str()) == 1; })) << renderer.Log();
    EXPECT_TRUE(WaitState(statesBefore, [](const Road::State& s) { return s.transport == kUPnPPlayState_Playing; }));
    EXPECT_EQ(pushed, r->mState.mAVTransportURI);
    statesBefore = mRoad.states.size();
    ASSERT_EQ(kOndexStatus_OK, Wait(new CmdStopMedia(r)));
    EXPECT_TRUE(WaitState(statesBefore, [](const Road::State& s) { return s.transport == kUPnPPlayState_Stopped; }));
    // The lambda is called on the spot to build the failure text. Streamed operands of a gtest
    // check are evaluated only when the check fails, so the connection table is not read on
    // success.
    EXPECT_TRUE(Pump([&] { return UseCount(*push, pushed.c_str()) == 0; })) << [&] {
        std::string text = "connections of the push server:";
        for (const std::string& c : Connections((uint16_t)push->GetPort()))
            text += " [" + c + "]";
        return text + "\n" + renderer.Log();
    }();
    EXPECT_LE(Clock::now() - step, std::chrono::seconds(10));

    // 7. The fakes: one JPEG printed (queued, fetched, "Printed"), one
    // recording command, one compatible-UI listing.
    step = Clock::now();
    // The job's progress reaches the stack as event notifications, so the subscription must exist
    // before printerHost.Notify can deliver any.
    ASSERT_EQ(kOndexStatus_OK, Wait(printer->SubscribeToEvents()));
    zoRef<UPnPPrinterJob> job = printer->NewJob(printing);
    ASSERT_FALSE(job->AddImage(zoCString((dir + "/roadphoto.jpg").c_str())).IsError());
    CmdPrinterCreateURIJob* queued = printing->QueueJob(job);
    // The ID is saved while the command is still ours to read; the error is then looked up in
    // mRoad under it.
    unsigned long queuedID = queued->mUniqueID;
    ASSERT_EQ(kOndexStatus_OK, Wait(queued)) << job->GetError().GetErrorStr().c_str();
    EXPECT_EQ(kOndexStatus_OK, mRoad.errors[queuedID]);
    const std::string done = printerHost.FetchDir() + "/done";
    // The fake printer works on its own, so its result file is polled. Only the exact content "ok"
    // ends the wait, and anything else found there becomes the failure text.
    EXPECT_TRUE(Pump([&] { return netns::ReadFile(done) == "ok"; })) << netns::ReadFile(done);
    EXPECT_FALSE(netns::ReadFile(printerHost.FetchDir() + "/document.xhtml").empty());
    EXPECT_FALSE(netns::ReadFile(printerHost.FetchDir() + "/image-0.bin").empty());
    const std::string jobId = std::to_string(job->GetJobState().mJobId);
    EXPECT_EQ(200, printerHost.Notify({{"JobIdList", jobId}}));
    // The value is one comma-separated text made of job ID, job name, user name, 1 and the result.
    // The ID and both names are taken from the job itself so that the event refers to this very
    // job.
    EXPECT_EQ(200, printerHost.Notify({{"JobEndState", jobId + "," + job->GetJobState().mJobName.c_str() + "," +
                                                           job->GetJobState().mUserName.c_str() + ",1,successful"}}));
    // Notify has only delivered the events. The job's state is awaited by pumping, since the stack
    // may still have to process them in handleEvent.
    EXPECT_TRUE(Pump([&] { return job->GetState() == kUPnPPrinterJob_Printed; })) << job->GetStateStr();
    EXPECT_STREQ("Printed", job->GetStateStr());
    CmdSRSGetStateUpdateID* stateID = new CmdSRSGetStateUpdateID(recorder);
    unsigned long stateIDID = stateID->mUniqueID;
    ASSERT_EQ(kOndexStatus_OK, Wait(stateID));
    EXPECT_EQ(9u, mRoad.stateUpdateIDs[stateIDID]);
    (void)srs;
    CmdRUIServerGetCompatibleUIs* uis = uiServer->GetCompatibleUIs("", "*");
    unsigned long uisID = uis->mUniqueID;
    ASSERT_EQ(kOndexStatus_OK, Wait(uis));
    EXPECT_NE(std::string::npos, mRoad.listings[uisID].find("<name>Guide</name>")) << mRoad.listings[uisID];
    EXPECT_LE(Clock::now() - step, std::chrono::seconds(10));

    // 8. Stop the stack, then the peers.
    step = Clock::now();
    // The unsubscription needs a running stack and a renderer that still answers, so it comes
    // before stop() and before any peer is ended.
    ASSERT_EQ(kOndexStatus_OK, Wait(r->UnSubscribeToEvents()));
    mStack->stop();
    EXPECT_EQ(0u, push->GetAgentCount());
    // Wait leaves no entry behind on a time-out, so an ID found here means a real completion,
    // whatever its error was.
    for (unsigned long id : mIssued)
        EXPECT_EQ(1u, mRoad.errors.count(id)) << "command " << id << " never reached the host";
    renderer.Stop(SIGTERM);
    server.Stop();
    recording.Stop();
    rui.Stop();
    EXPECT_FALSE(renderer.Running());
    EXPECT_LE(Clock::now() - step, std::chrono::seconds(10));

    // Expected at level 1: the push server's streaming agent when the
    // renderer closes its connection at the stop, before the end of the file.
    std::string errors;
    // The capture also holds warnings, which are passed over. The one tolerated error is
    // recognised by the start of its text only; the same words further inside a record do not
    // excuse it.
    for (const LogCapture::Record& record : log.Records())
        if (record.level == kzoLog_Error && record.text.find("ILibWebServerStreamingAgent: Error streaming") != 0)
            errors += record.text;
    EXPECT_EQ("", errors) << "level-1 records";
    EXPECT_LE(Clock::now() - testStart, std::chrono::seconds(90));
}

} // namespace

#ifdef ONDEX_EXAMPLE_HOST
namespace {

// One run of the example host: its exit code and output (both streams).
struct HostRun {
    int code = -1;
    std::string output;
};

// Runs the host with these (shell-quoted) arguments, its output in
// aDir/<aName>.out; the process ID goes to aDir/<aName>.pid when a name is given.
HostRun RunHost(const std::string& aDir, const std::string& anArguments, const std::string& aName = "")
{
    static int runs = 0;
    // Unnamed runs are numbered host1.out, host2.out and so on. The counter has no lock; the runs
    // started on threads have names and do not touch it.
    std::string out = aDir + "/" + (aName.empty() ? "host" + std::to_string(++runs) : aName) + ".out";
    std::string aPidFile = aName.empty() ? "" : aDir + "/" + aName + ".pid";
    // The inner shell writes its own process ID and then becomes the host through exec, so the ID
    // in the file is the host's and a signal sent to it reaches the host directly. $0 is the
    // host's path and "$@" its arguments. The pid path stands unquoted in that script, so aDir
    // must not contain spaces or quotes.
    std::string command = "ONDEX_EXAMPLE_WAIT=3 sh -c '" + (aPidFile.empty() ? "" : "echo $$ > " + aPidFile + "; ") +
                          "exec \"$0\" \"$@\"' " + ONDEX_EXAMPLE_HOST + " " + anArguments + " > '" + out +
                          "' 2>&1";
    HostRun run;
    run.code = netns::Shell(command);
    run.output = netns::ReadFile(out);
    return run;
}

// The value of the first tab-separated line whose second field is aTitle.
std::string IDOfLine(const std::string& aListing, const std::string& aTitle)
{
    std::istringstream lines(aListing);
    std::string line;
    while (std::getline(lines, line)) {
        size_t tab = line.find('\t');
        // The tab after the title is part of the comparison, so only a whole field matches:
        // looking for "road" compares five characters, "road" and the tab, and does not stop at
        // "roadtone".
        if (tab != std::string::npos && line.compare(tab + 1, aTitle.size() + 1, aTitle + "\t") == 0)
            return line.substr(0, tab);
    }
    return "";
}

// Polls until the file holds a positive number. A file that is missing or still empty reads as 0
// and is tried again; -1 means that the time ran out, and must not be handed to kill().
pid_t ReadPid(const std::string& aPath, int aTimeoutMs = 5000)
{
    auto end = Clock::now() + std::chrono::milliseconds(aTimeoutMs);
    while (Clock::now() < end) {
        pid_t pid = (pid_t)atoi(netns::ReadFile(aPath).c_str());
        if (pid > 0)
            return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

} // namespace

// The example host's sub-commands against the same devices: names that match
// nothing, an unknown item, volume, browse and play, a push ended by Ctrl-C,
// and a renderer that goes away while it plays.
TEST_F(HostRoadNetnsTest, ExampleHostSubCommands)
{
    StartRealDevices();
    if (HasFatalFailure() || IsSkipped())
        return;
    // The names contain spaces, so they carry their own shell quotes; RunHost passes its arguments
    // to the shell as they are.
    const std::string server = std::string("'") + kServerName + "'";
    const std::string renderer = std::string("'") + kRendererName + "'";

    HostRun run = RunHost(mDir, "browse 'No such server'");
    EXPECT_EQ(2, run.code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("no media server named 'No such server' found")) << run.output;
    run = RunHost(mDir, "volume 'No such renderer' 20");
    EXPECT_EQ(2, run.code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("no renderer named 'No such renderer' found")) << run.output;
    run = RunHost(mDir, "play " + server + " no-such-item " + renderer);
    EXPECT_EQ(2, run.code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("no item 'no-such-item'")) << run.output;
    run = RunHost(mDir, "browse " + server + " no-such-container");
    EXPECT_EQ(2, run.code) << run.output;

    run = RunHost(mDir, "list 3");
    EXPECT_EQ(0, run.code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(std::string("+ renderer  ") + kRendererName)) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(std::string("+ server    ") + kServerName)) << run.output;
    // Here the renderer is addressed by its UDN instead of its name, yet the answer must show the
    // friendly name.
    run = RunHost(mDir, "volume " + std::string(kRendererUDN) + " 25");
    EXPECT_EQ(0, run.code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(std::string("volume of '") + kRendererName + "': 25")) << run.output;

    // Down to the WAV through the folder view.
    run = RunHost(mDir, "browse " + server);
    ASSERT_EQ(0, run.code) << run.output;
    std::string folders = IDOfLine(run.output, "Browse Folders");
    ASSERT_FALSE(folders.empty()) << run.output;
    run = RunHost(mDir, "browse " + server + " '" + folders + "'");
    std::string road = IDOfLine(run.output, "road");
    ASSERT_FALSE(road.empty()) << run.output;
    run = RunHost(mDir, "browse " + server + " '" + road + "'");
    std::string wav = IDOfLine(run.output, "roadtone");
    ASSERT_FALSE(wav.empty()) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("http-get:*:audio/")) << run.output;

    // A push ended by Ctrl-C: stopped, exit 0.
    std::string local = mDir + "/pushed.wav";
    ASSERT_TRUE(WriteFile(local, Wav(30)));
    HostRun pushed;
    // RunHost returns only when the host ends, and the host here ends by the signal sent below.
    // pushed is written on that thread and read only after join().
    std::thread pushing([&] { pushed = RunHost(mDir, "push '" + local + "' " + renderer, "push"); });
    pid_t pid = ReadPid(mDir + "/push.pid");
    // An expectation and not an assert: returning while the thread is still joinable would destroy
    // it in that state, and std::thread then terminates the whole test program.
    EXPECT_GT(pid, 0);
    // Time for the host to find the renderer and start playing, as PLAYING must be in its output
    // before the interruption.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    // The check keeps a failed ReadPid away from kill(), where -1 would address every process the
    // test may signal.
    if (pid > 0)
        kill(pid, SIGINT);
    pushing.join();
    EXPECT_EQ(0, pushed.code) << pushed.output;
    EXPECT_NE(std::string::npos, pushed.output.find("PLAYING")) << pushed.output;
    EXPECT_NE(std::string::npos, pushed.output.find("interrupted\nstopped")) << pushed.output;

    // Playing minidlna's WAV while the renderer goes: reported, exit 1.
    HostRun played;
    std::thread playing([&] { played = RunHost(mDir, "play " + server + " '" + wav + "' " + renderer, "play"); });
    EXPECT_GT(ReadPid(mDir + "/play.pid"), 0);
    auto end = Clock::now() + std::chrono::seconds(15);
    // The output file is read while the host is still writing it. If PLAYING does not appear
    // within 15 s the loop ends anyway, and the check after the join reports it.
    while (Clock::now() < end && netns::ReadFile(mDir + "/play.out").find("PLAYING") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Comes before join() because the host is meant to end by noticing that the renderer has gone.
    // The tone lasts 30 s, so a stop soon after PLAYING falls in the middle of it. No later step
    // needs the renderer.
    mRenderer.Stop(SIGTERM);
    playing.join();
    // The exit codes tell the cases apart: 0 for a finished or interrupted run, 2 for a name or
    // item that was not found, and 1 for a device lost while playing.
    EXPECT_EQ(1, played.code) << played.output;
    EXPECT_NE(std::string::npos, played.output.find("PLAYING")) << played.output;
    EXPECT_NE(std::string::npos, played.output.find(std::string("renderer '") + kRendererUDN + "' went away"))
        << played.output;
}
#endif
