// The content-server module against Debian's minidlna on loopback, inside a
// network namespace made by run-in-netns.sh: discovery over SSDP, the probes,
// browse and search results as content records, the registrar, the
// subscription set and the removal when the server stops.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "UPnP/ControlPoint/MediaServer/CmdBrowseSearch.h"
#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/MediaServer/ContentServerCommands.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "netns/NetnsPeers.h"
#include "support/MiniDlna.h"
#include "support/ServerStack.h"

namespace {

// SetUp makes this many songs. The test expects 31 audio items from the search and 30 from the
// music folder, which it browses with a limit of 100, so a value above 100 would no longer fit in
// that one answer.
const int kSongs = 30;

// A second of 8 kHz mono 16-bit PCM, its samples varied by aSeed.
std::string Wav(int aSeed)
{
    const uint32_t rate = 8000, samples = 8000;
    std::string data;
    for (uint32_t i = 0; i < samples; ++i) {
        // A square wave that flips every 10 to 16 samples. Seed 0 gives -8000 for samples 0 to 9
        // and 8000 for 10 to 19, which is 400 Hz. Seeds that are 7 apart, such as 0 and 7, give
        // the same bytes.
        int16_t v = ((i / (10 + aSeed % 7)) % 2) ? 8000 : -8000;
        data.append(reinterpret_cast<const char*>(&v), 2);
    }
    // Both helpers copy the integer's bytes in host order, which matches WAV's little-endian
    // fields on a little-endian machine.
    auto u32 = [](uint32_t x) { return std::string(reinterpret_cast<const char*>(&x), 4); };
    auto u16 = [](uint16_t x) { return std::string(reinterpret_cast<const char*>(&x), 2); };
    // The RIFF size leaves out its own 8 bytes: 36 is "WAVE" (4), the fmt chunk (8 + 16) and the
    // data chunk's header (8). With 16000 bytes of samples the field holds 16036 and the whole
    // file is 16044 bytes, the size that the browse result is compared with.
    return "RIFF" + u32(36 + (uint32_t)data.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) +
           u32(rate * 2) + u16(2) + u16(16) + "data" + u32((uint32_t)data.size()) + data;
}

// A file that cannot be opened gives an empty string and no error; SetUp uses that to leave the
// photo out.
std::string FileText(const std::string& aPath)
{
    std::ifstream f(aPath, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class MediaServerNetnsTest : public ::testing::Test {
protected:
    // A skip here keeps the test body from running, but googletest still calls TearDown, so mHost
    // can be null there. The stack is only built here, not started: the test has to install its
    // completion callback first.
    void SetUp() override
    {
        if (!netns::InOwnNamespace())
            GTEST_SKIP() << "SKIPPED: not in a network namespace of its own (run through run-in-netns.sh)";
        MiniDlna::Options options;
        options.notifyInterval = 30;
        for (int i = 0; i < kSongs; ++i)
            options.mediaFiles.emplace_back("music/song" + std::to_string(i) + ".wav", Wav(i));
        std::string photo = FileText(std::string(ONDEX_SOURCE_DIR) + "/tests/fixtures/media/photo.jpg");
        if (!photo.empty())
            options.mediaFiles.emplace_back("pictures/photo.jpg", photo);
        // A server that cannot be launched skips the test with its error text; it does not count
        // as a failure.
        if (!mServer.Start(options))
            GTEST_SKIP() << "SKIPPED: " << mServer.Error();
        mHost.reset(new ServerStack("[upnp]\nallip=1\nInterfaces=lo\n"));
    }

    void TearDown() override
    {
        if (mHost)
            mHost->Stack().stop();
    }

    // Pumps the host until a record with this command ID exists, then looks it up again. The
    // result is null when the time runs out, so callers assert on it before they read a field.
    const ServerSeen* Wait(unsigned long aUniqueID, int aTimeoutMs = 5000)
    {
        mHost->Pump([&] { return mHost->ByUniqueID(aUniqueID) != nullptr; }, aTimeoutMs);
        return mHost->ByUniqueID(aUniqueID);
    }

    MiniDlna mServer;
    // Declared after mServer, so it is destroyed first and the stack is gone before the server
    // object is.
    std::unique_ptr<ServerStack> mHost;
    // Set by the completion callback when the added command arrives and null until then. The
    // fixture does not delete it.
    UPnPContentServer* mAdded = nullptr;
};

TEST_F(MediaServerNetnsTest, MiniDlnaAnnouncedBrowsedSearchedSubscribedAndRemoved)
{
    // Installed before start(), so that the added command cannot complete unnoticed and leave
    // mAdded null.
    mHost->mOnCompletion = [&](UPnPCommand* aCommand) {
        if (aCommand->mCommandID == kCmdContentServerAdded_ID)
            mAdded = static_cast<CmdContentServerAdded*>(aCommand)->mContentServer;
    };
    ASSERT_TRUE(mHost->Stack().start());
    bool added = false;
    // SSDP runs over UDP and a search or its answer can be lost, so the search is repeated up to
    // ten times with a wait of up to one second after each. The loop ends with the first added
    // command.
    for (int i = 0; i < 10 && !added; ++i) {
        mHost->Stack().searchDevices();
        added = mHost->Pump([&] { return mHost->Count(kCmdContentServerAdded_ID) >= 1; }, 1000);
    }
    ASSERT_TRUE(added);
    // The predicate is never true, so this pumps for the full 300 ms. Several searches may have
    // been answered by now, and a second added command for the same device would show up in the
    // exact count below.
    mHost->Pump([&] { return false; }, 300);
    EXPECT_EQ(1u, mHost->Count(kCmdContentServerAdded_ID));
    const ServerSeen* seen = mHost->Last(kCmdContentServerAdded_ID);
    EXPECT_EQ(kOndexStatus_OK, seen->mError);
    EXPECT_NE(std::string::npos, seen->mSearchCaps.find("upnp:class"));
    EXPECT_FALSE(seen->mSortCaps.empty());
    // minidlna raises its update ID once when its first scan of the media folder ends, which
    // may come before or after the probe reads it.
    EXPECT_LE(seen->mSystemUpdateID, 1u);
    EXPECT_NE(std::string::npos, seen->mSource.find("http-get:*:audio/"));
    EXPECT_EQ("", seen->mUploadProfiles);
    EXPECT_EQ("", seen->mFeatureList);
    EXPECT_FALSE(seen->mfSRS);
    ASSERT_EQ(1u, mHost->Stack().getDeviceCount());
    ASSERT_NE(nullptr, mAdded);
    UPnPContentServer* server = mAdded;
    // The scan has to be over before the searches and browses below can expect the full set of
    // files.
    ASSERT_TRUE(mServer.WaitForScan());
    ASSERT_NE(nullptr, server);
    EXPECT_TRUE(server->GetSearchCaps().Contains("upnp:class"));
    EXPECT_EQ(std::string(seen->mSortCaps), server->GetSortCaps().c_str());
    EXPECT_EQ(seen->mSystemUpdateID, (uint32_t)server->GetSystemUpdateID());
    EXPECT_FALSE(server->SupportContainerUpdateIDs());
    EXPECT_EQ(0u, server->GetFeatureCount());

    // minidlna lists neither FreeFormQuery nor X_GetDLNAUploadProfiles: both
    // complete while they are made, before anything is sent.
    CmdFreeFormQuery* query = new CmdFreeFormQuery(server, "0", "q", 0);
    EXPECT_EQ(1, query->mfCompleted);
    EXPECT_EQ(kOndexStatus_ActionNotInSCPD, query->mError);
    CmdGetSupportedDLNAUploadProfiles* profiles = new CmdGetSupportedDLNAUploadProfiles(server);
    EXPECT_EQ(1, profiles->mfCompleted);
    EXPECT_EQ(kOndexStatus_ActionNotInSCPD, profiles->mError);

    // Every song indexed: a search with RequestedCount 0 gives every audio item.
    const char* audio = "upnp:class derivedfrom \"object.item.audioItem\"";
    uint32_t found = 0;
    // Sends a fresh search on each pass until all 31 items are there, with 250 ms between passes.
    // A short count only means another try, while a missing answer or an error ends the test at
    // once. If 40 passes are not enough, the check after the loop fails with the last count.
    for (int i = 0; i < 40 && found < (uint32_t)kSongs + 1; ++i) {
        // The ID is taken before anything is pumped; from then on the answer is found by that ID
        // and the command object is not touched again.
        unsigned long id = (new CmdSearch(server, "0", audio, 0, 0, "*", ""))->mUniqueID;
        const ServerSeen* s = Wait(id);
        ASSERT_NE(nullptr, s);
        ASSERT_EQ(kOndexStatus_OK, s->mError);
        found = s->mNumberReturned;
        if (found < (uint32_t)kSongs + 1)
            mHost->Pump([&] { return false; }, 250);
    }
    EXPECT_EQ((uint32_t)kSongs + 1, found);  // the songs and the module's own tone.wav

    // Browse of "0" in metadata mode: one container, total 1.
    unsigned long id = (new CmdBrowse2(server, "0", 0, 0, "*", ""))->mUniqueID;
    seen = Wait(id);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(kOndexStatus_OK, seen->mError);
    EXPECT_EQ(1u, seen->mNumberReturned);
    EXPECT_EQ(1u, seen->mTotalMatches);
    ASSERT_EQ(1u, seen->mContainers.size());
    EXPECT_TRUE(seen->mContainers[0]);

    // Its children: four containers in one answer.
    id = (new CmdBrowse2(server, "0", 0, 10, "*", ""))->mUniqueID;
    seen = Wait(id);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(kOndexStatus_OK, seen->mError);
    EXPECT_EQ(4u, seen->mNumberReturned);
    EXPECT_EQ(4u, seen->mContainers.size());
    std::string folders;
    // mTitles and mIDs run in parallel, so the index of the title gives the object ID. Without a
    // match the string stays empty, and the assertion below stops the test before an empty ID is
    // browsed.
    for (size_t i = 0; i < seen->mTitles.size(); ++i) {
        if (seen->mTitles[i] == "Browse Folders")
            folders = seen->mIDs[i];
    }
    ASSERT_FALSE(folders.empty());

    // The folder of songs, through the folder view.
    id = (new CmdBrowse2(server, folders.c_str(), 0, 50, "*", ""))->mUniqueID;
    seen = Wait(id);
    ASSERT_NE(nullptr, seen);
    std::string music;
    for (size_t i = 0; i < seen->mTitles.size(); ++i) {
        if (seen->mTitles[i] == "music")
            music = seen->mIDs[i];
    }
    ASSERT_FALSE(music.empty());
    // The limit of 100 is above the 30 songs, so one answer holds the whole folder and the
    // returned count equals the total.
    id = (new CmdBrowse2(server, music.c_str(), 0, 100, "*", "+dc:title"))->mUniqueID;
    seen = Wait(id);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(kOndexStatus_OK, seen->mError);
    ASSERT_EQ((uint32_t)kSongs, seen->mNumberReturned);
    EXPECT_EQ((uint32_t)kSongs, seen->mTotalMatches);
    // The count asserted above keeps i inside the result arrays.
    for (int i = 0; i < kSongs; ++i) {
        EXPECT_FALSE(seen->mContainers[i]);
        EXPECT_NE(std::string::npos, seen->mResProtocolInfo[i].find("http-get:*:audio/"));
        // Here i is a position in the answer, not a song number, since a sort by title need not
        // follow the numbers. The check still holds because Wav() gives 16044 bytes for every
        // seed.
        EXPECT_EQ(std::to_string(Wav(i).size()), seen->mResSize[i]);
        // 8000 samples at 8000 per second make one second.
        EXPECT_EQ("1", seen->mResDuration[i]);
        // Position 0 means that the URI begins with the server's base URL.
        EXPECT_EQ(0u, seen->mResURI[i].find(mServer.BaseUrl()));
    }

    // An unknown object: 701.
    id = (new CmdBrowse2(server, "no-such-object", 0, 10, "*", ""))->mUniqueID;
    seen = Wait(id);
    ASSERT_NE(nullptr, seen);
    // 701 is ContentDirectory's own code for "no such object", so the error of the device arrives
    // in mError as it was sent.
    EXPECT_EQ(701, seen->mError);

    // The registrar answers 1 to both questions.
    unsigned long a = (new CmdIsAuthorized(server, "any"))->mUniqueID;
    unsigned long v = (new CmdIsValidated(server, "any"))->mUniqueID;
    ASSERT_NE(nullptr, Wait(a));
    ASSERT_NE(nullptr, Wait(v));
    EXPECT_EQ(kOndexStatus_OK, mHost->ByUniqueID(a)->mError);
    EXPECT_EQ(1u, mHost->ByUniqueID(a)->mValue);
    EXPECT_EQ(1u, mHost->ByUniqueID(v)->mValue);

    // The subscription set: ContentDirectory, ConnectionManager and the registrar.
    server->SubscribeToEvents();
    // mfSubscribed is read only after the subscribe command has been recorded, and the unsubscribe
    // starts only then, so the two steps cannot overlap.
    ASSERT_TRUE(mHost->Pump([&] { return mHost->Count(kCmdContentServerSubscribe_ID) > 0; }));
    EXPECT_EQ(kOndexStatus_OK, mHost->Last(kCmdContentServerSubscribe_ID)->mError);
    EXPECT_EQ(1, server->mfSubscribed);
    server->UnSubscribeToEvents();
    ASSERT_TRUE(mHost->Pump([&] { return mHost->Count(kCmdContentServerUnSubscribe_ID) > 0; }));
    EXPECT_EQ(kOndexStatus_OK, mHost->Last(kCmdContentServerUnSubscribe_ID)->mError);
    EXPECT_EQ(0, server->mfSubscribed);

    // SIGTERM: its bye-bye removes it with one removed and one release command.
    mServer.Stop();
    // Waits for the release command, then 300 ms more, so that a repeated removal would break the
    // exact counts of one. The server pointer is not used from here on.
    ASSERT_TRUE(mHost->Pump([&] { return mHost->Count(kCmdContentServerRelease_ID) > 0; }, 10000));
    mHost->Pump([&] { return false; }, 300);
    EXPECT_EQ(1u, mHost->Count(kCmdContentServerRemoved_ID));
    EXPECT_EQ(1u, mHost->Count(kCmdContentServerRelease_ID));
    EXPECT_EQ(0u, mHost->Stack().getDeviceCount());
}

} // namespace
