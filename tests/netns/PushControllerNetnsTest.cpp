// A push controller serving Debian's gmediarender, inside a network namespace
// made by run-in-netns.sh: the renderer is found over SSDP on a veth pair, a
// generated WAV is published for it, the renderer's own GET is answered
// while it plays, and a seek in the pushed file moves its position.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "UPnP/ControlPoint/MediaRenderer/PushControllerModule.h"
#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/MediaRenderer/RendererCommands.h"
#include "UPnP/ControlPoint/MediaRenderer/RendererControlPointModule.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "netns/NetnsPeers.h"
#include "support/StackTestSupport.h"

namespace {

// Plays a generated file from a push controller to a real gmediarender process in the same
// namespace. The fixture's callbacks record completions in mHost and mPositions, and WaitFor pumps
// the stack until a command's unique ID turns up there. UseCount reads the module's table, which
// tells the test whether the renderer is reading the published file. The order is fixed: link,
// renderer process, stack, discovery, publishing, then the transport commands.
const char* const kUUID = "0de0c0de-5e4e-4e4e-8e4e-000000000030";
const char* const kAddress = "127.20.0.1";
const int kPort = 49530;

// aSeconds of 96 kHz stereo 16-bit PCM: far more than the sockets and the
// renderer's buffers, so the transfer lasts while the renderer plays in real
// time.
std::string Wav(int aSeconds)
{
    // 20 s make 1,920,000 frames of 4 bytes, so 7,680,000 bytes of samples. The sizes are 32 bits
    // wide, which holds for up to about 11,184 s.
    const uint32_t rate = 96000, frames = rate * (uint32_t)aSeconds;
    std::string data;
    data.reserve(frames * 4);
    for (uint32_t i = 0; i < frames; ++i) {
        // The sign flips every 55 frames, so one period takes 110 frames and the tone is a square
        // wave of about 873 Hz. The same value is written twice, once for each channel.
        int16_t v = ((i / 55) % 2) ? 6000 : -6000;
        data.append(reinterpret_cast<const char*>(&v), 2);
        data.append(reinterpret_cast<const char*>(&v), 2);
    }
    // RIFF numbers are little-endian. These copy a value's bytes as they lie in memory, which
    // gives that order on a little-endian host, as it does for the samples above.
    auto u32 = [](uint32_t x) { return std::string(reinterpret_cast<const char*>(&x), 4); };
    auto u16 = [](uint16_t x) { return std::string(reinterpret_cast<const char*>(&x), 2); };
    // The RIFF size leaves out its own first 8 bytes: 36 bytes of header follow, then the data.
    // The format chunk says 16 bytes, PCM, two channels, the rate, 384,000 bytes a second, 4 bytes
    // a frame and 16 bits a sample.
    return "RIFF" + u32(36 + (uint32_t)data.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(2) + u32(rate) +
           u32(rate * 4) + u16(4) + u16(16) + "data" + u32((uint32_t)data.size()) + data;
}

class PushControllerNetnsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so without a namespace of its own the
        // test never gets to its ip and sysctl commands.
        if (!netns::InOwnNamespace())
            GTEST_SKIP() << "SKIPPED: not in a network namespace of its own (run through run-in-netns.sh)";
        if (!netns::Installed("/usr/bin/gmediarender"))
            GTEST_SKIP() << "SKIPPED: gmediarender is not installed";
    }

    // Finds the entry and reads its count under one table lock, so the index still fits when it is
    // used. -1 means that the table has no such URI, which is not the same as 0, a published file
    // that is not in use.
    int UseCount(PushControllerModule& aModule, const std::string& aURI)
    {
        aModule.LockTable();
        unsigned long index;
        int count = aModule.GetInfoForURIPath(aURI.c_str(), &index) ? aModule.GetEntryAt(index)->mUseCount : -1;
        aModule.UnlockTable();
        return count;
    }
    // The last read after the deadline catches a count that changed during the final sleep.
    // Waiting for 0 succeeds only while the entry is still in the table, since a missing one gives
    // -1.
    bool WaitUseCount(PushControllerModule& aModule, const std::string& aURI, int aCount, int aSeconds,
                      UPnPStack* aStack)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(aSeconds);
        while (std::chrono::steady_clock::now() < end) {
            aStack->handleEvent();
            if (UseCount(aModule, aURI) == aCount)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return UseCount(aModule, aURI) == aCount;
    }
    // Pumps until the command of that unique ID completed; its error, or 1 on time-out.
    int WaitFor(UPnPStack& aStack, unsigned long aUniqueID, int aSeconds = 10)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(aSeconds);
        while (std::chrono::steady_clock::now() < end) {
            aStack.handleEvent();
            {
                // Held for the search only and not across handleEvent: sCompletion takes the same
                // mutex, so a completion delivered from within the pump would block on it.
                std::lock_guard<std::mutex> lock(mHost.mutex);
                // uniqueIDs and errors run in parallel, so the index of the ID is also that of its
                // error.
                for (size_t i = 0; i < mHost.uniqueIDs.size(); ++i)
                    if (mHost.uniqueIDs[i] == aUniqueID)
                        return mHost.errors[i];
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 1;
    }
    // Completions go to mHost; positions are kept by unique ID.
    static void sCompletion(UPnPCommand* aCommand, void* aUser)
    {
        PushControllerNetnsTest* self = static_cast<PushControllerNetnsTest*>(aUser);
        // The position is stored before the recorder hears of the command. Once WaitFor has found
        // the ID, the entry in mPositions is therefore there. The lock ends with the inner block,
        // before the recorder is called with the same mHost.
        if (aCommand->mCommandID == kCmdGetPosition_ID) {
            CmdGetPosition* position = static_cast<CmdGetPosition*>(aCommand);
            std::lock_guard<std::mutex> lock(self->mHost.mutex);
            self->mPositions[aCommand->mUniqueID] = {position->mRelativeTime, position->mTrackDuration};
        }
        HostRecorder::Completion(aCommand, &self->mHost);
    }
    static void sWakeUp(UPnPCommand* aCommand, void* aUser)
    {
        HostRecorder::WakeUp(aCommand, &static_cast<PushControllerNetnsTest*>(aUser)->mHost);
    }

    HostRecorder mHost;
    // Guarded by mHost.mutex, as sCompletion writes it and the test reads it.
    std::map<unsigned long, std::pair<uint32_t, uint32_t>> mPositions; // relative time, track duration (s)
};

TEST_F(PushControllerNetnsTest, GmediarenderPlaysAndSeeksAPublishedWav)
{
    // The && chain stops at the first command that fails, so 0 means that all of it is in place.
    // Linux does not route 127.x addresses over an ordinary interface unless route_localnet is
    // set, and the multicast route sends SSDP through pc0.
    ASSERT_EQ(0, netns::Shell("ip link add pc0 type veth peer name pc1 && ip addr add " + std::string(kAddress) +
                              "/24 dev pc0 && ip link set pc0 up && ip link set pc1 up && "
                              "ip link set pc0 multicast on && "
                              "sysctl -qw net.ipv4.conf.all.route_localnet=1 net.ipv4.conf.pc0.route_localnet=1 && "
                              "ip route replace 239.0.0.0/8 dev pc0"));
    // Locals are destroyed in reverse order, so this guard goes last, after the stack, the
    // renderer process and the directory's guard.
    netns::ShellAtEnd undoLink("ip link del pc0; ip route replace 239.0.0.0/8 dev lo");
    std::string dir = netns::TempDir();
    ASSERT_FALSE(dir.empty());
    netns::ShellAtEnd removeDir("rm -rf '" + dir + "'");

    netns::Process renderer;
    // fakesink throws the samples away, so no sound device is needed, and sync=true makes it take
    // them at the speed of the clock. The position and the length of the transfer depend on that.
    ASSERT_TRUE(renderer.Start({"/usr/bin/gmediarender", "-I", "pc0", "-p", std::to_string(kPort), "-u", kUUID, "-f",
                                "Ondex push renderer", "--gstout-audiopipe", "fakesink sync=true",
                                "--gstout-videosink", "fakesink", "--gstout-buffer-duration", "0",
                                "--logfile=stdout"},
                               dir + "/gmediarender.log"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    if (!renderer.Running())
        GTEST_SKIP() << "SKIPPED: gmediarender does not start here: " << renderer.Log();

    TestConfigFolder config("[upnp]\nallip=1\n");
    UPnPStack stack(sWakeUp, sCompletion, this, "Stack.ini");
    PushControllerModule* push = new PushControllerModule(&stack, nullptr, nullptr, "Stack.ini", 8, "PushController");
    new UPnPRendererControlPointModule(&stack, "Stack.ini");
    ASSERT_TRUE(stack.start());
    ASSERT_NE(0, push->GetPort());

    UPnPRenderer* found = nullptr;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    int searches = 0;
    while (found == nullptr && std::chrono::steady_clock::now() < end) {
        // One search at once and then one every 100 rounds of 20 ms, about every two seconds, so a
        // lost datagram costs one interval and not the whole wait.
        if (searches++ % 100 == 0)
            stack.searchDevices();
        stack.handleEvent();
        found = static_cast<UPnPRenderer*>(stack.getDeviceByUDN(kUUID, kUPnPDevice_Renderer, false));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(nullptr, found) << renderer.Log();
    // Both sides live in one namespace and share the address of pc0, so the interface towards the
    // renderer is kAddress itself. The published URI must name the same host for the renderer to
    // reach it.
    EXPECT_EQ(std::string(kAddress), found->mLocalInterface.c_str());

    std::string wav = dir + "/tone.wav";
    {
        std::string bytes = Wav(20);
        FILE* f = fopen(wav.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    zoPackedData_t* entry = nullptr;
    zoPackedData_t* resources = nullptr;
    int code = -1;
    zoCString uri = push->GetURI(found, wav.c_str(), &entry, &resources, &code);
    ASSERT_FALSE(uri.IsEmpty());
    EXPECT_EQ(0u, std::string(uri.c_str()).find("http://" + std::string(kAddress) + ":"));
    EXPECT_NE(0, code);
    // SetAVTransportURI and Play through the renderer commands, then Stop.
    CmdSetURI2* setURI = new CmdSetURI2(found, uri, entry, resources, false);
    // WaitFor gets the number and not the command, so the command object is not read once it may
    // have completed.
    unsigned long setID = setURI->mUniqueID;
    zoPackedData_Free(entry);
    zoPackedData_Free(resources);
    ASSERT_EQ(0, WaitFor(stack, setID)) << renderer.Log();
    CmdPlayMedia* play = new CmdPlayMedia(found, 1);
    ASSERT_EQ(0, WaitFor(stack, play->mUniqueID)) << renderer.Log();
    // Play's completion only tells that the action was answered. The use count shows that the
    // renderer has come for the file.
    EXPECT_TRUE(WaitUseCount(*push, uri.c_str(), 1, 10, &stack)) << renderer.Log();
    // Still one reader a second later: the renderer reads as it plays.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(1, UseCount(*push, uri.c_str()));

    // A seek to 10 s moves the position there: the renderer knows the
    // file's length, so it can place the seek.
    CmdSeek* seek = new CmdSeek(found, 10L);
    EXPECT_EQ(0, WaitFor(stack, seek->mUniqueID)) << renderer.Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    CmdGetPosition* position = new CmdGetPosition(found, true);
    unsigned long positionID = position->mUniqueID;
    ASSERT_EQ(0, WaitFor(stack, positionID)) << renderer.Log();
    uint32_t at, duration;
    {
        std::lock_guard<std::mutex> lock(mHost.mutex);
        at = mPositions[positionID].first;
        duration = mPositions[positionID].second;
    }
    printf("gmediarender after the seek: position %u s, track duration %u s\n", (unsigned)at, (unsigned)duration);
    EXPECT_GE(at, 10u) << renderer.Log();
    // Playback goes on from 10 s during the sleep of 1.5 s, so about 11 is expected. The bound
    // leaves room for a slow run but stays clear of the file's end at 20 s.
    EXPECT_LE(at, 16u) << renderer.Log();
    // A duration of 0 is taken as not reported. Otherwise it must lie within a second of the 20 s
    // that Wav made.
    if (duration != 0) {
        EXPECT_GE(duration, 19u);
        EXPECT_LE(duration, 21u);
    }

    CmdStopMedia* stopMedia = new CmdStopMedia(found);
    EXPECT_EQ(0, WaitFor(stack, stopMedia->mUniqueID)) << renderer.Log();
    // Stop must end the transfer while the file stays published: the count has to come back to 0,
    // and not to the -1 of a missing entry.
    EXPECT_TRUE(WaitUseCount(*push, uri.c_str(), 0, 5, &stack)) << renderer.Log();

    stack.stop();
    EXPECT_EQ(0u, push->GetAgentCount());
    renderer.Stop(SIGTERM);
}

} // namespace
