// Browse, search, shortcut lists and the browse cache against Debian's
// minidlna on loopback, inside a network namespace made by run-in-netns.sh,
// with a folder of 25 generated WAV files; and the ALLIP filter with two
// host addresses on different networks.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UPnP/ControlPoint/MediaServer/BrowseCacheModule.h"
#include "UPnP/ControlPoint/MediaServer/BrowseResult.h"
#include "UPnP/ControlPoint/MediaServer/BrowseSearchCommands.h"
#include "UPnP/ControlPoint/MediaServer/CmdBrowseSearch.h"
#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/MediaServer/ContentServerCommands.h"
#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "netns/NetnsPeers.h"
#include "support/LogCapture.h"
#include "support/MiniDlna.h"
#include "support/ServerStack.h"

namespace {

const int kSongs = 25;

std::string Wav(int aSeed)
{
    const uint32_t rate = 8000, samples = 4000;
    std::string data;
    for (uint32_t i = 0; i < samples; ++i) {
        int16_t v = ((i / (10 + aSeed % 7)) % 2) ? 8000 : -8000;
        data.append(reinterpret_cast<const char*>(&v), 2);
    }
    auto u32 = [](uint32_t x) { return std::string(reinterpret_cast<const char*>(&x), 4); };
    auto u16 = [](uint16_t x) { return std::string(reinterpret_cast<const char*>(&x), 2); };
    return "RIFF" + u32(36 + (uint32_t)data.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) +
           u32(rate * 2) + u16(2) + u16(16) + "data" + u32((uint32_t)data.size()) + data;
}

// Counts the Browse commands that complete, whoever made them.
class BrowseCounter : public UPnPControlPointModule {
public:
    explicit BrowseCounter(UPnPStack* aStack)
        : UPnPControlPointModule(aStack, 0xF000, 0xF0FF, "BrowseCounter", "Stack.ini")
    {
        AddModuleToStack(aStack);
    }
    bool Perform(UPnPStack*, UPnPCommand*) override { return false; }
    const char* GetCommandName(UPnPCommand*) override { return nullptr; }
    void CommandCompleted(UPnPCommand* aCommand) override
    {
        if (aCommand->mCommandID == kCmdBrowse2_ID)
            ++mBrowses;
    }
    int mBrowses = 0;
};

class BrowseCacheNetnsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!netns::InOwnNamespace())
            GTEST_SKIP() << "SKIPPED: not in a network namespace of its own (run through run-in-netns.sh)";
    }
    void TearDown() override
    {
        if (mHost)
            mHost->Stack().stop();
    }

    // Starts minidlna with the songs and a stack that finds it over SSDP.
    void StartAll()
    {
        MiniDlna::Options options;
        options.notifyInterval = 30;
        for (int i = 0; i < kSongs; ++i) {
            char name[32];
            snprintf(name, sizeof(name), "music/song%02d.wav", i);
            options.mediaFiles.emplace_back(name, Wav(i));
        }
        if (!mServer.Start(options))
            GTEST_SKIP() << "SKIPPED: " << mServer.Error();
        mHost.reset(new ServerStack("[upnp]\nallip=1\nInterfaces=lo\n"));
        mCounter = new BrowseCounter(&mHost->Stack());
        mCache = new UPnPBrowseCacheModule(&mHost->Stack(), 0x100000, 5, "ControlPoint.ini", "NetnsBrowseCache");
        mHost->mOnCompletion = [&](UPnPCommand* aCommand) {
            if (aCommand->mCommandID == kCmdContentServerAdded_ID)
                mAdded = static_cast<CmdContentServerAdded*>(aCommand)->mContentServer;
            if (aCommand->mCommandID == kCmdBrowseCached_ID) {
                CmdBrowseCached* c = static_cast<CmdBrowseCached*>(aCommand);
                mCachedErrors.push_back(c->mError);
                mCachedBlocks.push_back(c->mLockedResult != nullptr ? c->mLockedResult->mCount : 0);
            }
        };
        ASSERT_TRUE(mHost->Stack().start());
        for (int i = 0; i < 10 && mAdded == nullptr; ++i) {
            mHost->Stack().searchDevices();
            mHost->Pump([&] { return mAdded != nullptr; }, 1000);
        }
        ASSERT_NE(nullptr, mAdded);
        ASSERT_TRUE(mServer.WaitForScan());
        // The scan goes on after its first item: wait for every song.
        const char* audio = "upnp:class derivedfrom \"object.item.audioItem\"";
        for (int i = 0; i < 40; ++i) {
            const ServerSeen* s = Wait((new CmdSearch(mAdded, "0", audio, 0, 0, "*", ""))->mUniqueID);
            ASSERT_NE(nullptr, s);
            if (s->mError == kOndexStatus_OK && s->mNumberReturned >= (uint32_t)kSongs + 1)
                break;
            mHost->Pump([] { return false; }, 250);
        }
        mMusic = FindChild(FindChild("0", "Browse Folders"), "music");
        ASSERT_FALSE(mMusic.empty());
    }

    const ServerSeen* Wait(unsigned long aUniqueID, int aTimeoutMs = 5000)
    {
        mHost->Pump([&] { return mHost->ByUniqueID(aUniqueID) != nullptr; }, aTimeoutMs);
        return mHost->ByUniqueID(aUniqueID);
    }

    std::string FindChild(const std::string& aContainer, const std::string& aTitle)
    {
        const ServerSeen* s = Wait((new CmdBrowse2(mAdded, aContainer.c_str(), 0, 50, "*", ""))->mUniqueID);
        if (s == nullptr)
            return "";
        for (size_t i = 0; i < s->mTitles.size(); ++i)
            if (s->mTitles[i] == aTitle)
                return s->mIDs[i];
        return "";
    }

    MiniDlna mServer;
    std::unique_ptr<ServerStack> mHost;
    UPnPContentServer* mAdded = nullptr;
    BrowseCounter* mCounter = nullptr;
    UPnPBrowseCacheModule* mCache = nullptr;
    std::string mMusic;
    std::vector<int> mCachedErrors;
    std::vector<unsigned long> mCachedBlocks;
};

TEST_F(BrowseCacheNetnsTest, BrowseSearchAndShortcutsOnMiniDlna)
{
    StartAll();
    if (HasFatalFailure() || IsSkipped())
        return;
    LogCapture log;
    // Ten from 0 in one answer: no continuation.
    int before = mCounter->mBrowses;
    const ServerSeen* s = Wait((new CmdBrowse2(mAdded, mMusic.c_str(), 0, 10, "*", "+dc:title"))->mUniqueID);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(kOndexStatus_OK, s->mError);
    EXPECT_EQ(10u, s->mNumberReturned);
    EXPECT_EQ((uint32_t)kSongs, s->mTotalMatches);
    EXPECT_EQ("song00", s->mTitles.at(0));
    EXPECT_EQ(1, mCounter->mBrowses - before);
    EXPECT_EQ(0u, log.Count("Created a browse/search sub command"));

    // A missing ID: 701; a shortcut list goes on to the next candidate.
    s = Wait((new CmdBrowse2(mAdded, "no-such-id", 0, 10, "*", ""))->mUniqueID);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(kOndexStatus_UPnPNoSuchObject, s->mError);
    std::string list = "no-such-id," + mMusic;
    s = Wait((new CmdBrowseShortcutList(mAdded, list.c_str(), 0, 100, "*", ""))->mUniqueID);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(kOndexStatus_OK, s->mError);
    EXPECT_EQ((uint32_t)kSongs, s->mNumberReturned);

    // Every song of the folder from one search with RequestedCount 0.
    s = Wait((new CmdSearch(mAdded, mMusic.c_str(), "upnp:class derivedfrom \"object.item.audioItem\"", 0, 0, "*",
                            ""))
                 ->mUniqueID);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(kOndexStatus_OK, s->mError);
    EXPECT_EQ((uint32_t)kSongs, s->mNumberReturned);
    EXPECT_EQ((uint32_t)kSongs, s->mTotalMatches);
}

TEST_F(BrowseCacheNetnsTest, BlocksOfFiveReadTwice)
{
    StartAll();
    if (HasFatalFailure() || IsSkipped())
        return;
    int before = mCounter->mBrowses;
    for (int pass = 0; pass < 2; ++pass) {
        for (unsigned long i = 0; i < (unsigned long)kSongs; ++i) {
            size_t seen = mCachedErrors.size();
            mCache->Browse(mAdded, i + 1, mMusic.c_str(), i, "*", false);
            ASSERT_TRUE(mHost->Pump([&] { return mCachedErrors.size() > seen; }));
            EXPECT_EQ(kOndexStatus_OK, mCachedErrors.back()) << i;
            EXPECT_EQ(5u, mCachedBlocks.back()) << i;
        }
        EXPECT_EQ(5, mCounter->mBrowses - before) << "pass " << pass;
    }
}

// Two addresses on lo, on two networks: an empty filter and one that names
// properties gain ALLIP for a DMS-1.50 server; "*" and a filter that names
// ALLIP go as given, and "*" brings every song with its resource.
TEST_F(BrowseCacheNetnsTest, AllIPWithTwoNetworks)
{
    ASSERT_EQ(0, netns::Shell("ip addr add 10.77.0.1/24 dev lo"));
    netns::ShellAtEnd undo("ip addr del 10.77.0.1/24 dev lo");
    StartAll();
    if (HasFatalFailure() || IsSkipped())
        return;
    CmdBrowse2* a = new CmdBrowse2(mAdded, mMusic.c_str(), 0, 3, "", "");
    EXPECT_STREQ("ALLIP", a->mFilter.c_str());
    CmdBrowse2* b = new CmdBrowse2(mAdded, mMusic.c_str(), 0, 3, "dc:title", "");
    EXPECT_STREQ("dc:title,ALLIP", b->mFilter.c_str());
    const ServerSeen* s = Wait(b->mUniqueID);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(kOndexStatus_OK, s->mError);
    CmdBrowse2* named = new CmdBrowse2(mAdded, mMusic.c_str(), 0, 3, "res,ALLIP", "");
    EXPECT_STREQ("res,ALLIP", named->mFilter.c_str());
    ASSERT_NE(nullptr, Wait(named->mUniqueID));

    CmdBrowse2* star = new CmdBrowse2(mAdded, mMusic.c_str(), 0, 50, "*", "");
    EXPECT_STREQ("*", star->mFilter.c_str());
    s = Wait(star->mUniqueID);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(kOndexStatus_OK, s->mError);
    ASSERT_EQ((uint32_t)kSongs, s->mNumberReturned);
    ASSERT_EQ((size_t)kSongs, s->mResURI.size());
    for (size_t i = 0; i < s->mResURI.size(); ++i) {
        EXPECT_EQ(0u, s->mResURI[i].find("http://")) << s->mTitles[i];
        EXPECT_NE(std::string::npos, s->mResProtocolInfo[i].find("audio/")) << s->mTitles[i];
    }
}

} // namespace
