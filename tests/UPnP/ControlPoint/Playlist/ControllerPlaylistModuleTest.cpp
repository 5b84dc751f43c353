// The playlist module: registry, the watch on renderer commands, names.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/MediaRenderer/RendererControlPointModule.h"
#include "UPnP/ControlPoint/MediaServer/BrowseCacheModule.h"
#include "UPnP/ControlPoint/Playlist/ControllerPlaylistCustom.h"
#include "UPnP/ControlPoint/Playlist/ControllerPlaylistModule.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "support/LogCapture.h"
#include "support/PlaylistHost.h"

namespace {

// Covers the playlist module as a registry that ties playlists to renderers, and as a watcher that
// passes renderer activity on to them. The registry tests count destructions to show who deletes
// which playlist, with a null renderer standing for the local one. The ModuleWatch tests begin
// with a registered playlist that has autoplay on, feed in state changes or commands, and read the
// playlist's state afterwards. Commands complete asynchronously, so those tests pump or drain the
// host before checking.
typedef UPnPControllerPlaylist PL;

// A custom playlist that counts its deletion.
class CountedPlaylist : public UPnPControllerPlaylist_Custom {
public:
    CountedPlaylist(UPnPStack* aStack, std::atomic<int>* aDeleted, int aTracks = 3)
        : UPnPControllerPlaylist_Custom(aStack, "counted", 0), mDeleted(aDeleted)
    {
        for (int i = 0; i < aTracks; ++i)
            AddTrack(new UPnPControllerPlaylist_Track(zoCString(("t" + std::to_string(i)).c_str())));
    }
    // Counts through the caller's pointer, so a test can still read the total once the playlist is
    // gone.
    ~CountedPlaylist() override { ++*mDeleted; }

private:
    std::atomic<int>* mDeleted;
};

TEST(ControllerPlaylistModule, NamesRangeAndItsBrowseCache)
{
    PlaylistHost host(false);
    UPnPControllerPlaylistModule& module = host.Module();
    EXPECT_EQ(std::string("PlaylistModule"), module.GetName().c_str());
    EXPECT_EQ(0xA000ul, module.GetFirstID());
    EXPECT_EQ(0xA1FFul, module.GetLastID());
    ASSERT_NE(nullptr, module.GetBrowseCache());
    // The cache is also registered on the stack under its own name, and both ways of looking it up
    // must give the same object.
    EXPECT_EQ(module.GetBrowseCache(), host.Stack().GetModule("PlaylistCacheModule"));
    EXPECT_EQ(5ul, module.GetBrowseCache()->GetBlockSize());
    EXPECT_EQ(std::string("ControlPoint.ini"), module.GetBrowseCache()->GetConfigFile().c_str());

    CmdPlaylistInfo* info = new CmdPlaylistInfo(&host.Stack(), "uuid-x");
    EXPECT_EQ(std::string("PlaylistInfo"), module.GetCommandName(info));
    // A new command starts at -1, so an unset index cannot be mistaken for track 0.
    EXPECT_EQ(-1, info->mTrackID);
    EXPECT_EQ(nullptr, info->GetRenderer());
    CmdPlaylistAutoplayEnded* ended = new CmdPlaylistAutoplayEnded(&host.Stack(), "uuid-x");
    // Null is the answer for a command the module has no name for, so callers that print names
    // have to allow for it.
    EXPECT_EQ(nullptr, module.GetCommandName(ended));
    EXPECT_FALSE(module.Perform(&host.Stack(), info));
}

TEST(ControllerPlaylistModule, RegistryForRenderersAndTheLocalRenderer)
{
    // Made before the host, so it is already capturing when the host starts and is destroyed after
    // it.
    LogCapture log;
    PlaylistHost host;
    ASSERT_TRUE(host.Started());
    UPnPControllerPlaylistModule& module = host.Module();
    UPnPRenderer* one = host.AddRenderer("uuid-one");
    UPnPRenderer* two = host.AddRenderer("uuid-two");
    ASSERT_NE(nullptr, one);
    ASSERT_NE(nullptr, two);
    std::atomic<int> deleted{0};

    CountedPlaylist* first = new CountedPlaylist(&host.Stack(), &deleted);
    module.AddPlaylist(one, first);
    EXPECT_TRUE(log.Has("AddPlaylist: Renderer uuid-one\n"));
    EXPECT_EQ(first, module.GetPlaylist(one));
    EXPECT_EQ(std::string("uuid-one"), module.GetRendererUDN(first));
    EXPECT_EQ(std::string("uuid-one"), first->GetName().c_str());
    EXPECT_EQ(nullptr, module.GetPlaylist(two));

    // A second playlist for the same renderer: the first stays alive.
    CountedPlaylist* second = new CountedPlaylist(&host.Stack(), &deleted);
    // Replaces the registry entry without deleting the earlier playlist. From here on "first" can
    // be reached only through the test's own pointer and has to be deleted by it, which happens
    // further down.
    module.AddPlaylist(one, second);
    EXPECT_TRUE(log.Has("AddPlaylist: Possible memory leak (You have to call DeletePlaylist before AddPlaylist)\n"));
    EXPECT_EQ(second, module.GetPlaylist(one));
    EXPECT_EQ(0, deleted.load());

    CountedPlaylist* local = new CountedPlaylist(&host.Stack(), &deleted);
    // The local playlist has a place of its own beside the renderers' entries. It has no UDN, and
    // its name stays empty.
    module.AddPlaylist(nullptr, local);
    EXPECT_TRUE(log.Has("AddPlaylist: Local renderer\n"));
    EXPECT_EQ(local, module.GetPlaylist(nullptr));
    EXPECT_EQ(nullptr, module.GetRendererUDN(local));
    EXPECT_TRUE(local->GetName().IsEmpty());

    // By renderer: one without a playlist only logs.
    module.DeletePlaylist(two);
    EXPECT_TRUE(log.Has("DeletePlaylist: Renderer uuid-two\n"));
    EXPECT_EQ(0, deleted.load());
    // Destroys "second", the playlist registered now. "first" was replaced earlier and is still
    // alive, so the count is 1 and not 2.
    module.DeletePlaylist(one);
    EXPECT_EQ(1, deleted.load());
    EXPECT_EQ(nullptr, module.GetPlaylist(one));
    // The cast selects the renderer overload; a bare nullptr would fit the playlist overload
    // equally well and not compile.
    module.DeletePlaylist((UPnPRenderer*)nullptr);
    EXPECT_TRUE(log.Has("DeletePlaylist: Local renderer\n"));
    EXPECT_EQ(2, deleted.load());
    EXPECT_EQ(nullptr, module.GetPlaylist(nullptr));

    // By playlist: registered, unregistered (the leaked first) and local.
    CountedPlaylist* third = new CountedPlaylist(&host.Stack(), &deleted);
    module.AddPlaylist(two, third);
    module.DeletePlaylist(third);
    EXPECT_EQ(3, deleted.load());
    EXPECT_EQ(nullptr, module.GetPlaylist(two));
    // The playlist is no longer registered, yet deleting it by pointer still destroys it.
    module.DeletePlaylist(first);
    EXPECT_EQ(4, deleted.load());
    CountedPlaylist* local2 = new CountedPlaylist(&host.Stack(), &deleted);
    module.AddPlaylist(nullptr, local2);
    module.DeletePlaylist(local2);
    EXPECT_EQ(5, deleted.load());
    EXPECT_EQ(nullptr, module.GetPlaylist(nullptr));
}

TEST(ControllerPlaylistModule, DestroyingTheModuleDeletesTheRenderersPlaylistsNotTheLocalOne)
{
    // Declared outside the inner block because the module's destruction, at the end of that block,
    // still increments it.
    std::atomic<int> deleted{0};
    CountedPlaylist* local = nullptr;
    {
        PlaylistHost host;
        UPnPRenderer* one = host.AddRenderer("uuid-one");
        ASSERT_NE(nullptr, one);
        host.Module().AddPlaylist(one, new CountedPlaylist(&host.Stack(), &deleted));
        host.Module().AddPlaylist(host.AddRenderer("uuid-two"), new CountedPlaylist(&host.Stack(), &deleted));
        local = new CountedPlaylist(&host.Stack(), &deleted);
        host.Module().AddPlaylist(nullptr, local);
        host.Stack().stop();
    }
    // Two of the three playlists went with the module. The local one remains the caller's to
    // delete.
    EXPECT_EQ(2, deleted.load());
    // The stack is already gone at this point, so the playlist's destructor has to manage without
    // it.
    delete local;
    EXPECT_EQ(3, deleted.load());
}

// Sets up a host with a renderer module, one renderer and its playlist with autoplay on. The
// playlist's state is still Unknown when a test begins, so any other value comes from what the
// test sent.
class ModuleWatch : public ::testing::Test {
protected:
    ModuleWatch()
    {
        // ASSERT macros cannot be used in a constructor, so each test checks this pointer itself
        // before using it.
        mRenderer = mHost.AddRenderer("uuid-watch");
        mPlaylist = new CountedPlaylist(&mHost.Stack(), &mDeleted);
        mHost.Module().AddPlaylist(mRenderer, mPlaylist);
        mPlaylist->SetAutoPlay(true);
    }

    // The renderer module refuses the renderer commands at once: the fake
    // engine record offers no service.
    PlaylistHost mHost{true, [](UPnPStack* aStack) { new UPnPRendererControlPointModule(aStack, "Stack.ini"); }};
    UPnPRenderer* mRenderer = nullptr;
    CountedPlaylist* mPlaylist = nullptr;
    std::atomic<int> mDeleted{0};
};

TEST_F(ModuleWatch, StateChangesPlayAndStopReachTheRenderersPlaylist)
{
    ASSERT_NE(nullptr, mRenderer);
    mHost.StateChange(mRenderer, kUPnPPlayState_Playing, "http://127.0.0.1:9/a.wav");
    EXPECT_EQ(PL::PlayReported, mPlaylist->GetState());
    EXPECT_EQ(std::string("http://127.0.0.1:9/a.wav"), mPlaylist->GetRendererURI().c_str());

    // Renderer commands that fail still count.
    unsigned long stop = (new CmdStopMedia(mRenderer))->mUniqueID;
    // Creating the command was enough to send it. Only its ID is kept, and completion is
    // recognised by that ID.
    ASSERT_TRUE(mHost.Pump([&] { return mHost.Find(stop) != nullptr; }));
    EXPECT_NE(0, mHost.Find(stop)->mError);
    // The state follows the request and not its outcome: the stop failed, yet it replaces the
    // earlier PlayReported.
    EXPECT_EQ(PL::StopAsked, mPlaylist->GetState());
    unsigned long play = (new CmdPlayMedia(mRenderer, 1))->mUniqueID;
    ASSERT_TRUE(mHost.Pump([&] { return mHost.Find(play) != nullptr; }));
    EXPECT_NE(0, mHost.Find(play)->mError);
    EXPECT_EQ(PL::PlayAsked, mPlaylist->GetState());
    // Other renderer commands change nothing.
    unsigned long pause = (new CmdPauseMedia(mRenderer))->mUniqueID;
    ASSERT_TRUE(mHost.Pump([&] { return mHost.Find(pause) != nullptr; }));
    // The pause has completed by now, so an unchanged PlayAsked means it was ignored and not
    // merely late.
    EXPECT_EQ(PL::PlayAsked, mPlaylist->GetState());
}

TEST_F(ModuleWatch, APlayAnsweredAfterPlayingWasReportedKeepsTheReport)
{
    ASSERT_NE(nullptr, mRenderer);
    mHost.StateChange(mRenderer, kUPnPPlayState_Playing, "http://127.0.0.1:9/a.wav");
    ASSERT_EQ(PL::PlayReported, mPlaylist->GetState());
    // The renderer has already reported playing, which says more than a request does, so
    // completing this play must not take the state back to PlayAsked.
    unsigned long play = (new CmdPlayMedia(mRenderer, 1L))->mUniqueID;
    ASSERT_TRUE(mHost.Pump([&] { return mHost.Find(play) != nullptr; }));
    EXPECT_EQ(PL::PlayReported, mPlaylist->GetState());
    // Once the renderer has stopped, a play counts again.
    mHost.StateChange(mRenderer, kUPnPPlayState_Stopped, "");
    // The same command as before now has an effect, because the stopped report has ended the
    // playing state that shielded it.
    play = (new CmdPlayMedia(mRenderer, 1L))->mUniqueID;
    ASSERT_TRUE(mHost.Pump([&] { return mHost.Find(play) != nullptr; }));
    EXPECT_EQ(PL::PlayAsked, mPlaylist->GetState());
}

TEST_F(ModuleWatch, NothingReachesAPlaylistWithAutoplayOff)
{
    ASSERT_NE(nullptr, mRenderer);
    // Has to come before the state change, since the fixture turned autoplay on. Both routes are
    // then tried, a report and a command, and neither may leave a trace.
    mPlaylist->SetAutoPlay(false);
    mHost.StateChange(mRenderer, kUPnPPlayState_Playing, "http://127.0.0.1:9/a.wav");
    unsigned long stop = (new CmdStopMedia(mRenderer))->mUniqueID;
    ASSERT_TRUE(mHost.Pump([&] { return mHost.Find(stop) != nullptr; }));
    EXPECT_EQ(PL::Unknown, mPlaylist->GetState());
    EXPECT_TRUE(mPlaylist->GetRendererURI().IsEmpty());
}

TEST_F(ModuleWatch, RenderersWithoutPlaylistOtherDevicesAndDevicelessCommandsAreIgnored)
{
    ASSERT_NE(nullptr, mRenderer);
    UPnPRenderer* other = mHost.AddRenderer("uuid-other");
    ASSERT_NE(nullptr, other);
    // This renderer has no playlist, so its report must not spill over to the one registered for
    // "uuid-watch".
    mHost.StateChange(other, kUPnPPlayState_Playing, "http://127.0.0.1:9/b.wav");
    EXPECT_EQ(PL::Unknown, mPlaylist->GetState());

    // A device of another kind on the renderer's... own engine record is not a
    // renderer: a command made on a record the stack lists as a content
    // server reaches no playlist.
    FakeEngineDevice serverEngine(mHost.Stack().GetOndexContext());
    // Carries the same UDN as the watched renderer, so a lookup by UDN alone would find the
    // playlist. Only the device kind keeps them apart.
    TestDevice* server = new TestDevice(&mHost.Stack(), kUPnPDevice_ContentServer, serverEngine.Get(), "uuid-watch");
    mHost.Stack().addDevice(server);
    CmdStateChange* change = new CmdStateChange(&mHost.Stack(), serverEngine.Get());
    change->mTransportState = kUPnPPlayState_Playing;
    change->mfNotify = 0;
    OndexContext::SetCommandCompleted(serverEngine.Get(), change, 0, false);
    // No effect is expected, so there is no condition to pump for. The queue is drained instead,
    // so that the check does not pass merely because the command was still waiting.
    mHost.Drain(5);
    EXPECT_EQ(PL::Unknown, mPlaylist->GetState());

    // Commands without a device: the playlist's own.
    new CmdPlaylistAutoplayEnded(&mHost.Stack(), "uuid-watch");
    // The command names "uuid-watch" but has no device attached, and the name alone must not
    // change the playlist's state.
    mHost.Drain(5);
    EXPECT_EQ(PL::Unknown, mPlaylist->GetState());
    // The device was built on serverEngine's record, so it is taken off the stack before that
    // local object is destroyed.
    mHost.Stack().deviceRemoved(server);
}

TEST_F(ModuleWatch, TheLocalPlaylistHearsNothing)
{
    ASSERT_NE(nullptr, mRenderer);
    CountedPlaylist* local = new CountedPlaylist(&mHost.Stack(), &mDeleted);
    // With autoplay on, a state of Unknown below cannot be put down to the autoplay switch; it
    // must come from the playlist being local.
    local->SetAutoPlay(true);
    mHost.Module().AddPlaylist(nullptr, local);
    mHost.StateChange(mRenderer, kUPnPPlayState_Playing, "http://127.0.0.1:9/a.wav");
    // Shows that the report was delivered, which gives the local playlist's unchanged state its
    // meaning.
    EXPECT_EQ(PL::PlayReported, mPlaylist->GetState());
    EXPECT_EQ(PL::Unknown, local->GetState());
    // Needed because the module's destruction does not delete the local playlist.
    mHost.Module().DeletePlaylist(local);
}

} // namespace
