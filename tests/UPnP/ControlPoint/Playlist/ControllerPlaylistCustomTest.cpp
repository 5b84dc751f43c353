// The custom kind: a list the host fills.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "UPnP/ControlPoint/Playlist/ControllerPlaylistCustom.h"
#include "UPnP/ControlPoint/Playlist/ControllerPlaylistModule.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "support/PlaylistHost.h"

namespace {

// Checks a list that the test fills itself through AddTrack, mostly on a host built without
// starting it, since adding, removing and selecting need no command to complete. Tracks are passed
// as raw pointers that the tests never delete, and are then found by key or by index. The last
// test needs a started host: its playlist is registered with the module, and the track arrives
// through the completion callback.
std::string Key(const UPnPControllerPlaylist_Custom& aPlaylist, long aTrack)
{
    return aPlaylist.GetTrack(aTrack)->GetKey().c_str();
}

TEST(ControllerPlaylistCustom, AddRemoveAndHasByKey)
{
    PlaylistHost host(false);
    UPnPControllerPlaylist_Custom playlist(&host.Stack(), "My list", 42);
    EXPECT_EQ(std::string("My list"), playlist.GetContainer().c_str());
    EXPECT_EQ(42ul, playlist.GetValue());
    EXPECT_EQ(0u, playlist.GetTrackCount());

    EXPECT_EQ(std::string("A"), playlist.AddTrack(new UPnPControllerPlaylist_Track(zoCString("A"))).c_str());
    playlist.AddTrack(new UPnPControllerPlaylist_Track(zoCString("B")));
    // A metadata track is keyed by its object ID and keeps its own copies.
    std::unique_ptr<CDSEntryInfo> entry(MakeEntry("obj-7", "Seven"));
    std::unique_ptr<CDSResourceInfo> resource(MakeResource("http://127.0.0.1:9/7.wav"));
    UPnPControllerPlaylist_Track* metadata = new UPnPControllerPlaylist_Track(entry.get(), resource.get());
    // Both sources are destroyed before the track is read, so the title and URI checks below
    // depend on the copies alone.
    entry.reset();
    resource.reset();
    EXPECT_EQ(std::string("obj-7"), playlist.AddTrack(metadata).c_str());
    ASSERT_EQ(3u, playlist.GetTrackCount());
    EXPECT_EQ(std::string("Seven"), playlist.GetTrack(2)->GetEntryInfo()->GetInfoAsCString(0).c_str());
    EXPECT_EQ(std::string("http://127.0.0.1:9/7.wav"),
              playlist.GetTrack(2)->GetResourceInfo()->GetInfoAsCString(0, 0).c_str());
    EXPECT_TRUE(playlist.GetTrack(2)->GetText().IsEmpty());

    EXPECT_TRUE(playlist.HasTrack("B"));
    EXPECT_TRUE(playlist.RemoveTrack("B"));
    EXPECT_FALSE(playlist.RemoveTrack("B"));
    EXPECT_FALSE(playlist.HasTrack("B"));
    EXPECT_FALSE(playlist.RemoveTrack("b"));   // exact comparison
    ASSERT_EQ(2u, playlist.GetTrackCount());
    EXPECT_EQ("A", Key(playlist, 0));
    // "obj-7" moves from index 2 to 1 once "B" is gone. Index 2 is then past the end and gives a
    // null reference.
    EXPECT_EQ("obj-7", Key(playlist, 1));
    EXPECT_TRUE(playlist.GetTrack(2).IsNull());
}

TEST(ControllerPlaylistCustom, DuplicateKeysRemoveOnlyTheFirst)
{
    PlaylistHost host(false);
    UPnPControllerPlaylist_Custom playlist(&host.Stack(), "dups", 0);
    playlist.AddTrack(new UPnPControllerPlaylist_Track(zoCString("X")));
    playlist.AddTrack(new UPnPControllerPlaylist_Track(zoCString("Y")));
    UPnPControllerPlaylist_Track* second = new UPnPControllerPlaylist_Track(zoCString("X"));
    playlist.AddTrack(second);
    // Turns the selection off for index 2 only. When index 0 is removed the flag has to move with
    // its track, so it is index 1 that ends up unselected.
    playlist.SelectOne(2, false);
    EXPECT_TRUE(playlist.RemoveTrack("X"));
    EXPECT_TRUE(playlist.HasTrack("X"));
    ASSERT_EQ(2u, playlist.GetTrackCount());
    EXPECT_EQ("Y", Key(playlist, 0));
    // Both keys were "X", so only the address can tell which of the two tracks was kept.
    EXPECT_EQ(second, playlist.GetTrack(1).Get());
    EXPECT_TRUE(playlist.IsSelected(0));
    EXPECT_FALSE(playlist.IsSelected(1));
}

TEST(ControllerPlaylistCustom, InformationSharesTheListsTrack)
{
    PlaylistHost host;
    ASSERT_TRUE(host.Started());
    // Allocated on the heap because DeletePlaylist destroys it at the end of the test.
    UPnPControllerPlaylist_Custom* playlist = new UPnPControllerPlaylist_Custom(&host.Stack(), "shared", 0);
    host.Module().AddPlaylist(nullptr, playlist);
    playlist->AddTrack(new UPnPControllerPlaylist_Track(zoCString("only")));
    zoRef<UPnPControllerPlaylist_Track> held;
    host.mOnCompletion = [&](UPnPCommand* aCommand) {
        // The ID check has to come before the cast, because static_cast does not verify the
        // command's type.
        if (aCommand->mCommandID == kCmdPlaylistInfo_ID)
            held = static_cast<CmdPlaylistInfo*>(aCommand)->mTrack;
    };
    ASSERT_NE(nullptr, playlist->SetTrack(0));
    ASSERT_TRUE(host.Pump([&] { return !held.IsNull(); }));
    EXPECT_EQ(playlist->GetTrack(0).Get(), held.Get());
    // The host's reference outlives the list's.
    EXPECT_TRUE(playlist->RemoveTrack("only"));
    EXPECT_EQ(std::string("only"), held->GetKey().c_str());
    host.Module().DeletePlaylist(playlist);
}

} // namespace
