// The file-system kind over a scratch directory.

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "UPnP/ControlPoint/Playlist/ControllerPlaylistFileSystem.h"
#include "UPnP/ControlPoint/Playlist/ControllerPlaylistModule.h"
#include "support/PlaylistHost.h"
#include "support/ScratchDir.h"

namespace {

// Points a playlist at a scratch directory and checks how its files become tracks. The directory
// is read on construction and again on Refresh, so changes on disk show up only after that call.
// Each track's text and key are the file's full path. Only the first test requests a track and
// waits for its completion, which is why it uses a started host.
std::string Text(const UPnPControllerPlaylist_FileSystem& aPlaylist, long aTrack)
{
    return aPlaylist.GetTrack(aTrack)->GetText().c_str();
}

TEST(ControllerPlaylistFileSystem, MissingDirectoryThenCreatedThenFiltered)
{
    PlaylistHost host;
    ScratchDir scratch;
    std::string dir = scratch.File("music");
    UPnPControllerPlaylist_FileSystem* playlist = new UPnPControllerPlaylist_FileSystem(&host.Stack(), dir.c_str(), "");
    host.Module().AddPlaylist(nullptr, playlist);
    EXPECT_EQ(1ul, playlist->GetValue());
    EXPECT_EQ(0u, playlist->GetTrackCount());
    EXPECT_FALSE(playlist->Refresh());
    // With no tracks even index 0 is out of range, and SetTrack returns null instead of a command
    // that would fail later.
    EXPECT_EQ(nullptr, playlist->SetTrack(0));
    EXPECT_EQ(dir, std::string(playlist->GetContainer().c_str()));

    ASSERT_EQ(0, mkdir(dir.c_str(), 0755));
    // The files are written out of name order so that the indexes below prove the sorting. The
    // subdirectory must not become a track: four entries give three tracks.
    scratch.Write("music/b.wav", "b");
    scratch.Write("music/a.wav", "a");
    scratch.Write("music/c.mp3", "c");
    ASSERT_EQ(0, mkdir(scratch.File("music/sub").c_str(), 0755));
    EXPECT_TRUE(playlist->Refresh());
    ASSERT_EQ(3u, playlist->GetTrackCount());
    EXPECT_EQ(dir + "/a.wav", Text(*playlist, 0));
    EXPECT_EQ(dir + "/b.wav", Text(*playlist, 1));
    EXPECT_EQ(dir + "/c.mp3", Text(*playlist, 2));
    EXPECT_EQ(dir + "/b.wav", std::string(playlist->GetTrack(1)->GetKey().c_str()));
    EXPECT_TRUE(playlist->IsSelected(2));

    CmdPlaylistInfo* info = playlist->SetTrack(1);
    ASSERT_NE(nullptr, info);
    unsigned long id = info->mUniqueID;
    ASSERT_TRUE(host.Pump([&] { return host.Find(id) != nullptr; }));
    EXPECT_EQ(0, host.Find(id)->mError);
    EXPECT_EQ(dir + "/b.wav", host.Find(id)->mText);

    // The trailing slash must not be doubled in the track paths. The pattern leaves two of the
    // three files, and the list is filled without a Refresh.
    UPnPControllerPlaylist_FileSystem wav(&host.Stack(), (dir + "/").c_str(), "*.wav");
    ASSERT_EQ(2u, wav.GetTrackCount());
    EXPECT_EQ(dir + "/a.wav", Text(wav, 0));
    EXPECT_EQ(dir + "/b.wav", Text(wav, 1));
    host.Module().DeletePlaylist(playlist);
}

TEST(ControllerPlaylistFileSystem, RefreshKeepsTheCurrentPositionInsideTheList)
{
    PlaylistHost host(false);
    ScratchDir scratch;
    for (const char* name : {"1.wav", "2.wav", "3.wav"})
        scratch.Write(name, "x");
    UPnPControllerPlaylist_FileSystem playlist(&host.Stack(), scratch.Path().c_str(), "");
    ASSERT_NE(nullptr, playlist.SetTrack(2));
    unlink(scratch.File("3.wav").c_str());
    unlink(scratch.File("2.wav").c_str());
    // The current position was 2 and one file is left, so it has to come back to 0, the only valid
    // index.
    EXPECT_TRUE(playlist.Refresh());
    EXPECT_EQ(1u, playlist.GetTrackCount());
    EXPECT_EQ(0, playlist.GetCurrentTrack());
}

} // namespace
