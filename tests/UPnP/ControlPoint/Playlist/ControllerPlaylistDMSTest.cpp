// The media-server kind against the scripted fake server: tracks read
// through the playlist module's browse cache.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UPnP/ControlPoint/MediaServer/BrowseCacheModule.h"
#include "UPnP/ControlPoint/Playlist/ControllerPlaylistDMS.h"
#include "UPnP/ControlPoint/Playlist/ControllerPlaylistModule.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "support/FakeContentServer.h"
#include "support/PlaylistHost.h"

namespace {

// Runs a media-server playlist against scripted content and checks which browses are sent and what
// each track request returns. The fixture sets the server's answers, and its completion callback
// copies each finished playlist request into mInfos. A test makes a playlist, asks for a track and
// passes the request's unique ID to Info, which pumps the host until that ID has been recorded.
// The playlists belong to mPlaylists, so a test can destroy one early through Delete.
class ControllerPlaylistDMSTest : public FakeContentServerTest {
protected:
    void SetUp() override
    {
        // Container "1" holds 12 items, "short" 3.
        BrowseAnswers(ContentAnswer({{"1", 12}, {"short", 3}}, 0));
        Start();
    }
    void OnStackMade() override
    {
        mModule = new UPnPControllerPlaylistModule(&mHost->Stack(), "Stack.ini");
        mHost->mOnCompletion = [this](UPnPCommand* aCommand) {
            // Counts only the browses whose completion gets as far as the host. Those the playlist
            // consumes never arrive here, which is why the tests expect zero.
            if (aCommand->mCommandID == kCmdBrowseCached_ID)
                ++mBrowsesSeen;
            if (aCommand->mCommandID != kCmdPlaylistInfo_ID)
                return;
            CmdPlaylistInfo* info = static_cast<CmdPlaylistInfo*>(aCommand);
            // The result is copied into plain values, so a test can examine it after the callback
            // has returned without touching the command.
            PlaylistSeen s;
            s.mUniqueID = info->mUniqueID;
            s.mError = info->mError;
            s.mTrackID = info->mTrackID;
            s.mReason = info->mReason;
            s.mHasTrack = !info->mTrack.IsNull();
            // A failed request completes without a track, so key, title and URI stay empty in that
            // case.
            if (s.mHasTrack) {
                s.mKey = info->mTrack->GetKey().c_str();
                s.mTitle = info->mTrack->GetEntryInfo()->GetInfoAsCString(0).c_str();
                if (info->mTrack->GetResourceInfo() != nullptr)
                    s.mURI = info->mTrack->GetResourceInfo()->GetInfoAsCString(0, 0).c_str();
            }
            mInfos.push_back(s);
        };
    }
    // Matching is by unique ID, so requests may complete in any order. The result is null if the
    // pump gives up first, and callers therefore assert on it before reading it.
    const PlaylistSeen* Info(unsigned long aUniqueID)
    {
        auto find = [&]() -> const PlaylistSeen* {
            for (const PlaylistSeen& s : mInfos)
                if (s.mUniqueID == aUniqueID)
                    return &s;
            return nullptr;
        };
        mHost->Pump([&] { return find() != nullptr; });
        return find();
    }
    // aCount is what the playlist is told, not what the server holds, and the two may differ:
    // "short" has 3 items but is also opened with a count of 10.
    UPnPControllerPlaylist_DMS* Make(const char* aContainer, unsigned long aCount)
    {
        return Keep(new UPnPControllerPlaylist_DMS(&mHost->Stack(), mServer, aContainer, aCount));
    }
    // Takes ownership and hands the same pointer back, so a playlist built with unusual arguments
    // can be kept in one expression.
    UPnPControllerPlaylist_DMS* Keep(UPnPControllerPlaylist_DMS* aPlaylist)
    {
        mPlaylists.emplace_back(aPlaylist);
        return aPlaylist;
    }
    // Destroys the playlist at once but leaves its empty slot in the vector, so the loop's
    // iterators stay valid.
    void Delete(UPnPControllerPlaylist_DMS* aPlaylist)
    {
        for (auto& kept : mPlaylists)
            if (kept.get() == aPlaylist)
                kept.reset();
    }

    UPnPControllerPlaylistModule* mModule = nullptr;
    std::vector<PlaylistSeen> mInfos;
    int mBrowsesSeen = 0;
    // Deleted before the host's stack.
    std::vector<std::unique_ptr<UPnPControllerPlaylist_DMS>> mPlaylists;
};

TEST_F(ControllerPlaylistDMSTest, FieldsAndAnUncachedTrackAfterItsBrowse)
{
    UPnPControllerPlaylist_DMS* playlist = Make("1", 12);
    EXPECT_EQ(std::string(kServerUDN), playlist->GetServerUDN().c_str());
    EXPECT_EQ(std::string("1"), playlist->GetContainer().c_str());
    EXPECT_EQ(12u, playlist->GetTrackCount());
    EXPECT_EQ(0ul, playlist->GetValue());
    // Nothing has been selected explicitly, so this shows that tracks start out selected, up to
    // the last index.
    EXPECT_TRUE(playlist->IsSelected(11));

    // The cache reads blocks of five, so index 6 belongs to the block starting at 5, and the
    // browse is recorded as start 5, count 5.
    CmdPlaylistInfo* info = playlist->SetTrack(6);
    ASSERT_NE(nullptr, info);
    const PlaylistSeen* s = Info(info->mUniqueID);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(kOndexStatus_OK, s->mError);
    EXPECT_EQ(6, s->mTrackID);
    EXPECT_EQ("1.6", s->mKey);
    EXPECT_EQ("T6", s->mTitle);
    EXPECT_EQ("http://127.0.0.1/1/6.wav", s->mURI);
    // The block of the track and its neighbours (5..9), fetched once.
    EXPECT_EQ((std::vector<std::string>{"5/5"}), Pages("Browse"));
    EXPECT_EQ(0, mBrowsesSeen);   // consumed by the playlist
    EXPECT_EQ(0u, playlist->GetPendingInfoCount());
}

TEST_F(ControllerPlaylistDMSTest, ACachedBlockIsAnsweredWithoutABrowse)
{
    UPnPControllerPlaylist_DMS* playlist = Make("1", 12);
    const PlaylistSeen* first = Info(playlist->GetTrackInfo(1L)->mUniqueID);
    ASSERT_NE(nullptr, first);
    ASSERT_EQ(kOndexStatus_OK, first->mError);
    // Taken after the first answer, when block 0..4 is already cached. Index 3 lies in the same
    // block as index 1, so the count must not grow.
    size_t browses = CountSent("Browse");
    const PlaylistSeen* s = Info(playlist->GetTrackInfo(3L)->mUniqueID);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(kOndexStatus_OK, s->mError);
    EXPECT_EQ("1.3", s->mKey);
    EXPECT_EQ(2, s->mReason);
    EXPECT_EQ(browses, CountSent("Browse"));
    EXPECT_EQ(0, playlist->GetCurrentTrack());   // GetTrackInfo moves nothing
}

TEST_F(ControllerPlaylistDMSTest, TwoRequestsInOneBlockEachGetTheirOwnTrack)
{
    UPnPControllerPlaylist_DMS* playlist = Make("1", 12);
    // Indexes 10 and 11 share the block starting at 10. Both requests are made before the host is
    // pumped, so the second one joins while the first is still pending.
    unsigned long a = playlist->GetTrackInfo(10L)->mUniqueID;
    unsigned long b = playlist->GetTrackInfo(11L)->mUniqueID;
    EXPECT_EQ(2u, playlist->GetPendingInfoCount());
    const PlaylistSeen* sa = Info(a);
    const PlaylistSeen* sb = Info(b);
    ASSERT_NE(nullptr, sa);
    ASSERT_NE(nullptr, sb);
    EXPECT_EQ(kOndexStatus_OK, sa->mError);
    EXPECT_EQ("1.10", sa->mKey);
    EXPECT_EQ(kOndexStatus_OK, sb->mError);
    EXPECT_EQ("1.11", sb->mKey);
    EXPECT_EQ(0u, playlist->GetPendingInfoCount());
}

TEST_F(ControllerPlaylistDMSTest, AShorterContainerGivesMinus2WithoutTrack)
{
    UPnPControllerPlaylist_DMS* playlist = Make("short", 10);
    // Index 4 is within the claimed 10 but not among the 3 real items. Its block 0..4 can be read
    // and simply has no entry at that position.
    const PlaylistSeen* s = Info(playlist->GetTrackInfo(4L)->mUniqueID);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(kOndexStatus_MissingArgument, s->mError);
    EXPECT_FALSE(s->mHasTrack);
    // Index 7 needs block 5..9, which lies wholly past the container's end. Only the fact of an
    // error is checked here, not which one.
    const PlaylistSeen* beyond = Info(playlist->GetTrackInfo(7L)->mUniqueID);
    ASSERT_NE(nullptr, beyond);
    EXPECT_NE(kOndexStatus_OK, beyond->mError);
    EXPECT_FALSE(beyond->mHasTrack);
    // The earlier misses must not spoil the block: index 2 is a real item and still resolves.
    const PlaylistSeen* there = Info(playlist->GetTrackInfo(2L)->mUniqueID);
    ASSERT_NE(nullptr, there);
    EXPECT_EQ(kOndexStatus_OK, there->mError);
    EXPECT_EQ("short.2", there->mKey);
}

TEST_F(ControllerPlaylistDMSTest, AFailedBrowseGivesItsErrorAndAnAbsentServerMinus7)
{
    // No answer is scripted for "nope", so the browse itself fails and its error ends up in the
    // track request.
    UPnPControllerPlaylist_DMS* missing = Make("nope", 4);
    const PlaylistSeen* s = Info(missing->GetTrackInfo(0L)->mUniqueID);
    ASSERT_NE(nullptr, s);
    EXPECT_NE(kOndexStatus_OK, s->mError);
    EXPECT_FALSE(s->mHasTrack);
    Delete(missing);

    // Without a server the request is still created and completes in the usual way, carrying the
    // error, and no browse is sent.
    UPnPControllerPlaylist_DMS* absent = Keep(new UPnPControllerPlaylist_DMS(&mHost->Stack(), nullptr, "1", 3));
    size_t browses = CountSent("Browse");
    const PlaylistSeen* gone = Info(absent->SetTrack(1)->mUniqueID);
    ASSERT_NE(nullptr, gone);
    EXPECT_EQ(kOndexStatus_DeviceRemoved, gone->mError);
    EXPECT_FALSE(gone->mHasTrack);
    EXPECT_EQ(browses, CountSent("Browse"));
}

TEST_F(ControllerPlaylistDMSTest, DeletingWithABrowsePendingCompletesItsRequestsWithMinus3)
{
    UPnPControllerPlaylist_DMS* playlist = Make("1", 12);
    // The host is not pumped between this request and the deletion, so the browse is still
    // outstanding when the playlist goes away.
    unsigned long id = playlist->GetTrackInfo(8L)->mUniqueID;
    ASSERT_EQ(1u, playlist->GetPendingInfoCount());
    Delete(playlist);
    const PlaylistSeen* s = Info(id);
    ASSERT_NE(nullptr, s);
    // The stack is in fact still running; this is the status a playlist gives its unanswered
    // requests when it is destroyed.
    EXPECT_EQ(kOndexStatus_StackNotRunning, s->mError);
    EXPECT_FALSE(s->mHasTrack);
    // The browse still completes; nothing points at the playlist any more.
    mHost->Pump([&] { return false; }, 300);
    // The pump above has a condition that is never true, so it uses its whole time limit and gives
    // a late browse the chance to complete.
    EXPECT_EQ(1u, CountSent("Browse"));
    EXPECT_EQ(0, mBrowsesSeen);
}

} // namespace
