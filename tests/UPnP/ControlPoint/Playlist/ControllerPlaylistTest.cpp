/*
 * Checks the controller playlist from its position arithmetic up to autoplay. The first tests call
 * the playlist directly on a host whose stack is not started, since walks, shuffle and selection
 * give their answers at once. Commands such as CmdPlaylistInfo travel through the stack to
 * PlaylistHost, which records what it saw, so those tests pump or drain the host before they count
 * or look anything up. The play state tests replace the clock with a test clock and feed renderer
 * reports by hand, because a play or stop counts as confirmed only after a delay. A track number
 * names an entry of the list and a position names a place in the play order; the two agree only
 * while shuffle is off.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "UPnP/ControlPoint/Playlist/ControllerPlaylist.h"
#include "UPnP/ControlPoint/Playlist/ControllerPlaylistCustom.h"
#include "UPnP/ControlPoint/Playlist/ControllerPlaylistModule.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "platform/zo/zoTime.h"
#include "platform/zoLog/zoRand.h"
#include "support/LogCapture.h"
#include "support/PlaylistHost.h"

namespace {

typedef UPnPControllerPlaylist PL;
// Typed long because the braced list of bad tracks further down mixes it with long literals, and
// all elements of such a list must have one type.
const long kNone = kUPnPControllerPlaylist_None;

// A custom playlist of text tracks "t0".."t<n-1>" whose current position a
// test may place anywhere.
class TestPlaylist : public UPnPControllerPlaylist_Custom {
public:
    // Without shuffle, track i is at position i and has the key "t<i>", which later tests rely on
    // when they remove tracks by key.
    TestPlaylist(UPnPStack* aStack, int aCount) : UPnPControllerPlaylist_Custom(aStack, "test", 7)
    {
        for (int i = 0; i < aCount; ++i)
            AddTrack(new UPnPControllerPlaylist_Track(zoCString(("t" + std::to_string(i)).c_str())));
    }
    // Writes the member directly, so no command is made and neither range nor selection is
    // checked, unlike SetTrack. The argument is a position, which under shuffle is not the track
    // number.
    void SetPosition(long aPosition) { mCurrentPosition = (int32_t)aPosition; }
    // Every position's track, in play order.
    std::vector<long> Order() const
    {
        // Built only from PositionToTrack, so it shows the mapping the walks use: 0, 1, 2 and so
        // on without shuffle, and an empty vector for an empty list.
        std::vector<long> order;
        for (long p = 0; p < (long)GetTrackCount(); ++p)
            order.push_back(PositionToTrack(p));
        return order;
    }
};

// ---- Walks ----

struct WalkCase {
    const char* mName;
    int mCount;
    // Track numbers whose flag is switched off before the walk.
    std::vector<long> mUnselected;
    long mPosition;
    bool mRepeat;
    bool mForward;
    // How many selected tracks to pass over before answering: 0 asks for the nearest one, 1 for
    // the one after it.
    unsigned long mN;
    // A track number, or kNone when the walk finds nothing.
    long mExpected;
};

TEST(ControllerPlaylistWalk, NextAndPreviousSelectedTrackFromTheCurrentPosition)
{
    // With repeat, three tracks, position 0 and mN 2, the walk passes 1 and 2, wraps and answers
    // 0. The starting position belongs to the cycle too: with only track 1 selected and the walk
    // starting there, each round meets track 1 once, so mN 2 answers 1 on the third round.
    const WalkCase cases[] = {
        {"first of three", 3, {}, 0, false, true, 0, 1},
        {"second of three", 3, {}, 0, false, true, 1, 2},
        {"past the end", 3, {}, 0, false, true, 2, kNone},
        {"past the end with repeat", 3, {}, 0, true, true, 2, 0},
        {"skips an unselected track", 5, {2}, 1, false, true, 0, 3},
        {"last without repeat", 5, {}, 4, false, true, 0, kNone},
        {"last with repeat", 5, {}, 4, true, true, 0, 0},
        {"previous skips an unselected track", 5, {2}, 3, false, false, 0, 1},
        {"previous of the first", 5, {}, 0, false, false, 0, kNone},
        {"previous of the first with repeat", 5, {}, 0, true, false, 0, 4},
        {"empty playlist", 0, {}, 0, true, true, 0, kNone},
        {"empty playlist backwards", 0, {}, 0, true, false, 0, kNone},
        // A whole cycle without a selected position ends the walk.
        {"repeat with nothing selected", 3, {0, 1, 2}, 1, true, true, 0, kNone},
        {"repeat with nothing selected backwards", 3, {0, 1, 2}, 1, true, false, 0, kNone},
        {"repeat with one selected track comes back to it", 3, {0, 2}, 1, true, true, 0, 1},
        {"repeat with one selected track, third time round", 3, {0, 2}, 1, true, true, 2, 1},
        {"nothing selected without repeat", 3, {0, 1, 2}, 0, false, true, 0, kNone},
    };
    // The argument false leaves the stack stopped; the walk only reads the playlist's own data and
    // needs no running loop.
    PlaylistHost host(false);
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TestPlaylist playlist(&host.Stack(), c.mCount);
        // Shuffle is off here, so the track numbers in the table can also be read as positions.
        for (long t : c.mUnselected)
            playlist.SelectOne(t, false);
        playlist.SetRepeat(c.mRepeat);
        playlist.SetPosition(c.mPosition);
        EXPECT_EQ(c.mExpected, c.mForward ? playlist.GetNextTrack(c.mN) : playlist.GetPreviousTrack(c.mN));
    }
}

TEST(ControllerPlaylistWalk, IsFirstAndIsLastFollowTheWalk)
{
    PlaylistHost host(false);
    TestPlaylist playlist(&host.Stack(), 5);
    // Position 4 is the end of five tracks. Repeat gives it a successor, track 0, so it stops
    // being the last one. With nothing selected there is no next or previous track at all, and the
    // same position is then both first and last, even with repeat on.
    playlist.SetPosition(4);
    EXPECT_TRUE(playlist.IsLast());
    EXPECT_FALSE(playlist.IsFirst());
    playlist.SetRepeat(true);
    EXPECT_FALSE(playlist.IsLast());
    playlist.SelectAll(false);
    EXPECT_TRUE(playlist.IsLast());
    EXPECT_TRUE(playlist.IsFirst());
}

TEST(ControllerPlaylistWalk, PositionStepsAtTheEnds)
{
    PlaylistHost host(false);
    TestPlaylist playlist(&host.Stack(), 4);
    // These two take the starting position as an argument. Repeat is off until it is set, so the
    // ends answer kNone, and a start of kNone answers kNone again, which lets a caller feed a
    // result back in.
    EXPECT_EQ(kNone, playlist.GetPreviousPosition(0));
    EXPECT_EQ(kNone, playlist.GetNextPosition(3));
    EXPECT_EQ(kNone, playlist.GetNextPosition(kNone));
    playlist.SetRepeat(true);
    // With four tracks the ends join: before 0 comes 3, and after 3 comes 0.
    EXPECT_EQ(3, playlist.GetPreviousPosition(0));
    EXPECT_EQ(0, playlist.GetNextPosition(3));
    TestPlaylist empty(&host.Stack(), 0);
    // Repeat must not wrap in an empty list, because there is no position to wrap to.
    empty.SetRepeat(true);
    EXPECT_EQ(kNone, empty.GetNextPosition(0));
    EXPECT_EQ(kNone, empty.GetPreviousPosition(0));
    EXPECT_EQ(kNone, empty.GetCurrentTrack());
}

TEST(ControllerPlaylistWalk, ShuffledWalkFollowsThePlayOrderAndReadsEachTracksOwnFlag)
{
    PlaylistHost host(false);
    // A fixed seed gives the same play order on each run.
    zoRand_Seed(1234);
    TestPlaylist playlist(&host.Stack(), 6);
    playlist.SetShuffle(true);
    // Read after the shuffle, because the expectations below are written as places in this order.
    std::vector<long> order = playlist.Order();
    // The track at position 2 is unselected: the walk from position 1 skips
    // exactly that position.
    long skipped = order[2];
    // The flag is addressed by track number while the walk moves by position. Code that mixed the
    // two up would skip the wrong entry whenever order[2] is not 2.
    playlist.SelectOne(skipped, false);
    playlist.SetPosition(1);
    // Asking does not move the current position: both calls start from position 1, pass the
    // unselected position 2, and reach 3 and then 4.
    EXPECT_EQ(order[3], playlist.GetNextTrack(0));
    EXPECT_EQ(order[4], playlist.GetNextTrack(1));
    // Backwards from 3 the walk again passes position 2 and lands on 1.
    playlist.SetPosition(3);
    EXPECT_EQ(order[1], playlist.GetPreviousTrack(0));
    // Every selected track can be set; the unselected one is never chosen.
    for (long t = 0; t < 6; ++t) {
        // SetTrack on an unselected track stops the process, as the death test below shows, so
        // this one has to be left out.
        if (t == skipped)
            continue;
        CmdPlaylistInfo* info = playlist.SetTrack(t);
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(t, playlist.GetCurrentTrack());
        // Repeat is off, so the track at the last position answers kNone here, which also differs
        // from the skipped track.
        EXPECT_NE(skipped, playlist.GetNextTrack(0));
    }
}

// ---- Shuffle ----

TEST(ControllerPlaylistShuffle, SwitchingKeepsTheCurrentTrack)
{
    PlaylistHost host(false);
    zoRand_Seed(7);
    TestPlaylist playlist(&host.Stack(), 8);
    // Chosen before the shuffle, while track 5 is still at position 5; the shuffle then has to
    // find its new position.
    ASSERT_NE(nullptr, playlist.SetTrack(5));
    playlist.SetShuffle(true);
    EXPECT_TRUE(playlist.GetShuffle());
    EXPECT_EQ(5, playlist.GetCurrentTrack());
    std::vector<long> first = playlist.Order();
    std::vector<long> sorted = first;
    // Sorting a copy shows that the shuffled order is a permutation: no track is lost and none
    // appears twice.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ((std::vector<long>{0, 1, 2, 3, 4, 5, 6, 7}), sorted);
    // The track is what stays; the current position is moved to wherever track 5 landed.
    EXPECT_EQ(playlist.TrackToPosition(5), playlist.GetCurrentPosition());

    playlist.SetShuffle(true);   // draws again
    // Depends on the fixed seed, since a new draw could by chance repeat the old order.
    EXPECT_NE(first, playlist.Order());
    EXPECT_EQ(5, playlist.GetCurrentTrack());

    // Switching off restores the list order, so the position goes back to 5 together with the
    // track.
    playlist.SetShuffle(false);
    EXPECT_EQ(5, playlist.GetCurrentTrack());
    EXPECT_EQ(5, playlist.GetCurrentPosition());
    EXPECT_EQ((std::vector<long>{0, 1, 2, 3, 4, 5, 6, 7}), playlist.Order());
}

TEST(ControllerPlaylistShuffle, OneSwapPerPositionWithTheGeneratorsNumbers)
{
    PlaylistHost host(false);
    TestPlaylist playlist(&host.Stack(), 5);
    // The expected order is worked out with the same generator and seed, so the test fixes the
    // algorithm as well as the result: one draw for each position, in rising order, taken modulo
    // the full count. If the first draw were 7, 7 % 5 is 2 and the order would become 2, 1, 0, 3,
    // 4 before the next draw.
    zoRand_Seed(99);
    std::vector<long> expected = {0, 1, 2, 3, 4};
    for (size_t i = 0; i < expected.size(); ++i)
        std::swap(expected[i], expected[zoRand_UInt32() % expected.size()]);
    // The loop above used up five numbers, so the generator has to start over before the playlist
    // draws. Any other draw in between would shift the sequence.
    zoRand_Seed(99);
    playlist.SetShuffle(true);
    EXPECT_EQ(expected, playlist.Order());

    TestPlaylist single(&host.Stack(), 1);
    // With one track the only possible swap is with itself.
    single.SetShuffle(true);
    EXPECT_EQ((std::vector<long>{0}), single.Order());
}

TEST(ControllerPlaylistShuffle, AddingATrackRedrawsTheOrderAndKeepsThePositionNumber)
{
    PlaylistHost host(false);
    zoRand_Seed(5);
    TestPlaylist playlist(&host.Stack(), 6);
    playlist.SetShuffle(true);
    // Set after the shuffle, which would otherwise move the position along with its track.
    playlist.SetPosition(3);
    std::vector<long> before = playlist.Order();
    playlist.AddTrack(new UPnPControllerPlaylist_Track(zoCString("t6")));
    std::vector<long> after = playlist.Order();
    EXPECT_EQ(7u, after.size());
    EXPECT_NE(after.end(), std::find(after.begin(), after.end(), 6));
    // Adding keeps the number 3 and lets the track there change, the opposite of SetShuffle, which
    // keeps the track and changes the number.
    EXPECT_EQ(3, playlist.GetCurrentPosition());
    EXPECT_EQ(after[3], playlist.GetCurrentTrack());
}

// ---- Selection ----

TEST(ControllerPlaylistSelection, FlagsMoveWithTheirTracks)
{
    PlaylistHost host(false);
    UPnPControllerPlaylist_Custom playlist(&host.Stack(), "list", 0);
    playlist.AddTrack(new UPnPControllerPlaylist_Track(zoCString("A")));
    playlist.AddTrack(new UPnPControllerPlaylist_Track(zoCString("B")));
    playlist.SelectOne(0, false);   // A off, B on
    playlist.SelectAll(true);
    playlist.SelectOne(0, false);
    // Clears the flags of the tracks present and also sets the flag that later additions start
    // with, which is why C arrives unselected.
    playlist.SelectAll(false);      // default off from now on
    playlist.SelectOne(1, true);    // A off, B on
    playlist.AddTrack(new UPnPControllerPlaylist_Track(zoCString("C")));   // default: off
    playlist.AddTrack(new UPnPControllerPlaylist_Track(zoCString("D")));
    playlist.SelectOne(3, true);    // A off, B on, C off, D on
    EXPECT_FALSE(playlist.IsSelected(0));
    EXPECT_TRUE(playlist.IsSelected(1));
    EXPECT_FALSE(playlist.IsSelected(2));
    EXPECT_TRUE(playlist.IsSelected(3));

    // Removal is by key and the tracks behind it move down one place. The flags off, on, off, on
    // must become off, off, on; if they stayed in place, C would inherit B's flag and D would
    // inherit C's.
    EXPECT_TRUE(playlist.RemoveTrack("B"));
    ASSERT_EQ(3u, playlist.GetTrackCount());
    // The keys are turned into std::string so that the comparison is of text, not of pointers.
    EXPECT_EQ("A", std::string(playlist.GetTrack(0)->GetKey().c_str()));
    EXPECT_FALSE(playlist.IsSelected(0));
    EXPECT_EQ("C", std::string(playlist.GetTrack(1)->GetKey().c_str()));
    EXPECT_FALSE(playlist.IsSelected(1));
    EXPECT_EQ("D", std::string(playlist.GetTrack(2)->GetKey().c_str()));
    EXPECT_TRUE(playlist.IsSelected(2));
}

TEST(ControllerPlaylistSelection, ShorteningTheListMovesABeyondPositionToTheLastOne)
{
    PlaylistHost host(false);
    TestPlaylist playlist(&host.Stack(), 3);
    // Puts the current position on the last track, so that removing that track leaves the position
    // one past the end of the shorter list.
    ASSERT_NE(nullptr, playlist.SetTrack(2));
    EXPECT_TRUE(playlist.RemoveTrack("t2"));
    EXPECT_EQ(1, playlist.GetCurrentPosition());
    EXPECT_EQ(1, playlist.GetCurrentTrack());
    // Shuffling looks up the track at the current position in order to keep it, so a position left
    // at 2 in a list of two would have nothing to look up.
    playlist.SetShuffle(true);   // meets a valid position
    EXPECT_EQ(1, playlist.GetCurrentTrack());
    EXPECT_TRUE(playlist.RemoveTrack("t1"));
    EXPECT_TRUE(playlist.RemoveTrack("t0"));
    // An empty list rests at position 0, although no track is there; callers have to go by
    // GetCurrentTrack, which answers kNone.
    EXPECT_EQ(0, playlist.GetCurrentPosition());
    EXPECT_EQ(kNone, playlist.GetCurrentTrack());
    EXPECT_EQ(nullptr, playlist.SetTrack(0));
    EXPECT_EQ(nullptr, playlist.GetTrackInfo(0L));
}

using ControllerPlaylistDeathTest = ::testing::Test;

TEST(ControllerPlaylistDeathTest, BrokenPreconditionsStopTheProcess)
{
    // In this style each death statement runs in a freshly started copy of the test program, which
    // repeats the test up to that statement. The playlist in the parent process is not changed by
    // them.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PlaylistHost host(false);
    TestPlaylist playlist(&host.Stack(), 3);
    playlist.SelectOne(1, false);
    // The expected text is a regular expression, so the brackets of the asserted condition need
    // escaping.
    EXPECT_DEATH(playlist.SetTrack(1), "mSelectedTracks\\[TrackToPosition\\(aTrack\\)\\] == true");
    // Three tracks make 0 to 2 valid. IsSelected and SelectOne stop the process on a number
    // outside the list, whereas SetTrack answers such a number with nullptr.
    EXPECT_DEATH(playlist.IsSelected(3), "< mSelectedTrackCount");
    EXPECT_DEATH(playlist.SelectOne(-1, true), "aTrackID >= 0");
    EXPECT_DEATH(PL::PlaylistPlayStateStr((PL::PlaylistPlayState)9), "PlaylistPlayStateStr Unknown state");
}

// ---- Choosing a track ----

TEST(ControllerPlaylistChoice, SetTrackAndGetTrackInfoGiveCommandsOnlyForTracksOfTheList)
{
    // A started stack this time, because the test follows the commands to the host and reads their
    // contents.
    PlaylistHost host;
    ASSERT_TRUE(host.Started());
    TestPlaylist playlist(&host.Stack(), 3);
    // 3 is the first number past the end of a list of three, so the bound is tested exactly.
    for (long bad : {kNone, 3L, -1L, 100L}) {
        EXPECT_EQ(nullptr, playlist.SetTrack(bad));
        EXPECT_EQ(nullptr, playlist.GetTrackInfo(bad));
    }
    // Refused calls leave the current position where it was.
    EXPECT_EQ(0, playlist.GetCurrentPosition());

    CmdPlaylistInfo* set = playlist.SetTrack(2);
    ASSERT_NE(nullptr, set);
    // The ID is copied now so that the pointer is not used once the pump has handed the command
    // over. The records are then found by ID, and the order in which the two commands arrive does
    // not matter.
    unsigned long setID = set->mUniqueID;
    CmdPlaylistInfo* info = playlist.GetTrackInfo(0L);
    ASSERT_NE(nullptr, info);
    unsigned long infoID = info->mUniqueID;
    // GetTrackInfo asked about track 0 without moving the current track away from 2.
    EXPECT_EQ(2, playlist.GetCurrentTrack());
    ASSERT_TRUE(host.Pump([&] { return host.Count(kCmdPlaylistInfo_ID) == 2; }));
    const PlaylistSeen* s = host.Find(setID);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(0, s->mError);
    EXPECT_EQ(2, s->mTrackID);
    // The reason tells the host where a command came from: 0 for SetTrack, 1 for autoplay moving
    // on, and 2 for GetTrackInfo.
    EXPECT_EQ(0, s->mReason);
    EXPECT_EQ("t2", s->mKey);
    const PlaylistSeen* i = host.Find(infoID);
    ASSERT_NE(nullptr, i);
    EXPECT_EQ(0, i->mTrackID);
    EXPECT_EQ(2, i->mReason);
    EXPECT_EQ("t0", i->mText);
}

TEST(ControllerPlaylistChoice, CommandsMadeWhileTheStackIsStoppedMeetTheHostWithMinus3)
{
    PlaylistHost host(false);
    TestPlaylist playlist(&host.Stack(), 3);
    // A stopped stack does not keep the command from being made; the failure arrives later as the
    // error of the command. This call must also come before SelectAll(false), because SetTrack
    // requires a selected track.
    ASSERT_NE(nullptr, playlist.SetTrack(1));
    playlist.SetAutoPlay(true);
    playlist.SetAutoPlayMode(PL::kAutoPlayMode_IgnoreURIMismatch);
    // A report may come without entry and resource. It puts the playlist into PlayAsked, so the
    // state wanted for the test has to be set after it.
    playlist.ReportSetURI(nullptr, nullptr, 1);
    playlist.SelectAll(false);
    // Confirmed and stopped: autoplay finds nothing and ends.
    playlist.SetState(PL::PlayConfirmed);
    playlist.ReportStateChange(kUPnPPlayState_Stopped, "");
    host.Drain(3);
    // This one command is from SetTrack. Autoplay found no selected track, so it made the ended
    // command and no second info command.
    ASSERT_EQ(1u, host.Count(kCmdPlaylistInfo_ID));
    EXPECT_EQ(kOndexStatus_StackNotRunning, host.Last(kCmdPlaylistInfo_ID)->mError);
    ASSERT_EQ(1u, host.Count(kCmdPlaylistAutoplayEnded_ID));
    EXPECT_EQ(kOndexStatus_StackNotRunning, host.Last(kCmdPlaylistAutoplayEnded_ID)->mError);
}

// ---- Play state on the test clock ----

class ControllerPlaylistState : public ::testing::Test {
protected:
    ControllerPlaylistState()
    {
        // Set before the playlist is created, so that the times it notes and the later advances
        // are on the same clock.
        zoTime_SetTestClock(5000000);
        mPlaylist.reset(new TestPlaylist(&mHost.Stack(), 3));
        mPlaylist->SetName("uuid-renderer-1");
        mPlaylist->SetAutoPlay(true);
    }
    ~ControllerPlaylistState() override
    {
        // The playlist goes first, while the stack it was given still exists. The drain then
        // delivers what is still queued, and the real clock returns last.
        mPlaylist.reset();
        mHost.Drain(2);
        zoTime_ClearTestClock();
    }

    // The host sets track aTrack whose resource is aURI (none when empty).
    void Report(long aTrack, const std::string& aURI)
    {
        // Entry and resource are destroyed when this helper returns, although later state reports
        // are still compared with the reported URI.
        std::unique_ptr<CDSEntryInfo> entry(MakeEntry("id" + std::to_string(aTrack), "title"));
        std::unique_ptr<CDSResourceInfo> resource(aURI.empty() ? nullptr : MakeResource(aURI));
        mPlaylist->ReportSetURI(entry.get(), resource.get(), aTrack);
    }
    // Moves time without sleeping, which makes limits such as 2000 against 2001 ms exact.
    void Advance(uint64_t aMS) { zoTime_AdvanceTestClock(aMS); }
    size_t Infos()
    {
        // Drained before counting, because commands reach the host through its queue. The count
        // covers everything since the fixture was made, not only the last step.
        mHost.Drain(3);
        return mHost.Count(kCmdPlaylistInfo_ID);
    }
    size_t Ended()
    {
        mHost.Drain(3);
        return mHost.Count(kCmdPlaylistAutoplayEnded_ID);
    }

    // Declared before the playlist, so it is constructed first and destroyed last; the playlist is
    // built on this host's stack.
    PlaylistHost mHost;
    std::unique_ptr<TestPlaylist> mPlaylist;
};

const char* const kURI = "http://127.0.0.1:9/track0.wav";

// The first trigger is a report from the host, the next four are reports from the renderer, and
// kGetState only asks. Asking is enough to bring a due confirmation into effect.
enum Trigger { kReportSetURI, kPlaying, kStopped, kPaused, kTransitioning, kGetState };

struct TransitionCase {
    const char* mName;
    PL::PlaylistPlayState mFrom;
    Trigger mTrigger;
    bool mMatch;        // the event's (or the renderer's) URI is the reported one
    // Bits for SetAutoPlayMode; the rows show that the value 2 lets autoplay move on although the
    // URI no longer matches.
    uint32_t mMode;
    uint64_t mWaitMS;   // between entering mFrom and the trigger
    PL::PlaylistPlayState mTo;
    bool mNext;         // a CmdPlaylistInfo with reason 1 followed
};

TEST_F(ControllerPlaylistState, TransitionTable)
{
    // The delay must be exceeded, not just reached: 2000 ms keeps PlayReported and 2001 ms
    // confirms. In the row for the end of a confirmed track nobody asks for the state in between,
    // so the stop itself has to notice that the delay has passed before it moves on. Mode 5 is 4 +
    // 1 and lacks the bit 2, so it behaves like 0 there. A stop after PlayAsked or StopAsked does
    // not move on, however long the wait.
    const TransitionCase cases[] = {
        {"report from any state", PL::StopConfirmed, kReportSetURI, true, 0, 0, PL::PlayAsked, false},
        {"playing from unknown", PL::Unknown, kPlaying, true, 0, 0, PL::PlayReported, false},
        {"playing after confirmation", PL::PlayConfirmed, kPlaying, true, 0, 0, PL::PlayReported, false},
        {"confirmation not yet at 2000 ms", PL::PlayReported, kGetState, true, 0, 2000, PL::PlayReported, false},
        {"confirmation at 2001 ms", PL::PlayReported, kGetState, true, 0, 2001, PL::PlayConfirmed, false},
        {"no confirmation without match", PL::PlayReported, kGetState, false, 0, 5000, PL::PlayReported, false},
        {"stop confirmation", PL::StopReported, kGetState, true, 0, 2001, PL::StopConfirmed, false},
        {"stop confirmation not yet", PL::StopReported, kGetState, true, 0, 2000, PL::StopReported, false},
        {"end of a confirmed track", PL::PlayReported, kStopped, true, 0, 2001, PL::StopReported, true},
        {"stopped within 2000 ms", PL::PlayReported, kStopped, true, 0, 2000, PL::StopReported, false},
        {"confirmed, URI gone, no bit 2", PL::PlayConfirmed, kStopped, false, 0, 0, PL::StopReported, false},
        {"confirmed, URI gone, bit 2", PL::PlayConfirmed, kStopped, false, 2, 0, PL::StopReported, true},
        {"confirmed, URI gone, other bits", PL::PlayConfirmed, kStopped, false, 5, 0, PL::StopReported, false},
        {"stopped after play asked", PL::PlayAsked, kStopped, true, 2, 5000, PL::StopReported, false},
        {"stopped after stop asked", PL::StopAsked, kStopped, true, 2, 5000, PL::StopReported, false},
        {"paused leaves the state", PL::PlayReported, kPaused, true, 0, 0, PL::PlayReported, false},
        {"transitioning leaves the state", PL::PlayConfirmed, kTransitioning, true, 0, 0, PL::PlayConfirmed, false},
    };
    const char* const other = "http://127.0.0.1:9/other.wav";
    for (const TransitionCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // A new playlist for each row keeps state and position from leaking into the next. The
        // host is shared, so its counts go on growing.
        mPlaylist.reset(new TestPlaylist(&mHost.Stack(), 3));
        mPlaylist->SetAutoPlay(true);
        mPlaylist->SetAutoPlayMode(c.mMode);
        ASSERT_NE(nullptr, mPlaylist->SetTrack(0));
        Report(0, kURI);
        // The renderer's URI, without a change of state.
        mPlaylist->ReportStateChange(kUPnPPlayState_Transitioning, c.mMatch || c.mTrigger == kGetState
                                                                       ? (c.mMatch ? kURI : other)
                                                                       : kURI);
        // Comes after the report and the URI, since Report would put the state back to PlayAsked.
        // The wait below counts from here.
        mPlaylist->SetState(c.mFrom);
        Advance(c.mWaitMS);
        // Takes in the command made by SetTrack above, so that only commands caused by the trigger
        // count as a difference.
        size_t before = Infos();
        const char* uri = c.mMatch ? kURI : other;
        switch (c.mTrigger) {
        case kReportSetURI:
            Report(0, kURI);
            break;
        case kPlaying:
            mPlaylist->ReportStateChange(kUPnPPlayState_Playing, uri);
            break;
        case kStopped:
            mPlaylist->ReportStateChange(kUPnPPlayState_Stopped, uri);
            break;
        case kPaused:
            mPlaylist->ReportStateChange(kUPnPPlayState_PausedPlayback, uri);
            break;
        case kTransitioning:
            mPlaylist->ReportStateChange(kUPnPPlayState_Transitioning, uri);
            break;
        case kGetState:
            mPlaylist->GetState();
            break;
        }
        // Comparing the names makes a failure readable. GetState may itself confirm a state, but
        // the clock has not moved since the trigger, so a state just entered stays as it is.
        EXPECT_EQ(PL::PlaylistPlayStateStr(c.mTo), std::string(PL::PlaylistPlayStateStr(mPlaylist->GetState())));
        size_t after = Infos();
        EXPECT_EQ(c.mNext ? before + 1 : before, after);
        if (c.mNext) {
            EXPECT_EQ(1, mHost.Last(kCmdPlaylistInfo_ID)->mReason);
            EXPECT_EQ(1, mHost.Last(kCmdPlaylistInfo_ID)->mTrackID);
            // Autoplay moved the playlist itself from track 0 to 1, besides telling the host.
            EXPECT_EQ(1, mPlaylist->GetCurrentTrack());
        }
    }
}

TEST_F(ControllerPlaylistState, SameStateAgainDoesNotRestartTheDelay)
{
    Report(0, kURI);
    mPlaylist->ReportStateChange(kUPnPPlayState_Playing, kURI);
    // 1500 + 501 is 2001 ms from the first report, just over the limit. Had the second report
    // restarted the delay, only 501 ms would have passed and the state would still be
    // PlayReported.
    Advance(1500);
    mPlaylist->ReportStateChange(kUPnPPlayState_Playing, kURI);
    Advance(501);
    EXPECT_EQ(PL::PlayConfirmed, mPlaylist->GetState());
    EXPECT_TRUE(mPlaylist->IsTrackPlaying(0));
    EXPECT_FALSE(mPlaylist->IsTrackPlaying(1));
}

TEST_F(ControllerPlaylistState, AReportWithoutResourceNeverConfirms)
{
    LogCapture log;
    // The empty URI makes the helper pass no resource, so there is nothing the renderer's URI
    // could match, even after 10000 ms.
    Report(0, "");
    mPlaylist->ReportStateChange(kUPnPPlayState_Playing, kURI);
    Advance(10000);
    EXPECT_EQ(PL::PlayReported, mPlaylist->GetState());
    EXPECT_TRUE(log.Has("IsResourcesReportedMatchWithRendererURI mReportedResourceInfo=NULL\n"));
    mPlaylist->ReportStateChange(kUPnPPlayState_Stopped, kURI);
    EXPECT_EQ(0u, Infos());
    EXPECT_FALSE(mPlaylist->IsTrackPlaying(0));
}

TEST_F(ControllerPlaylistState, ANewURIWithPlayingStartsOverSoTheStopDoesNotMoveOn)
{
    // Mismatches are ignored here, so the URI cannot be what holds autoplay back at the stop; only
    // the restarted delay can.
    mPlaylist->SetAutoPlayMode(PL::kAutoPlayMode_IgnoreURIMismatch);
    Report(0, kURI);
    mPlaylist->ReportStateChange(kUPnPPlayState_Playing, kURI);
    Advance(2001);
    EXPECT_EQ(PL::PlayConfirmed, mPlaylist->GetState());
    // Already confirmed, but playing with another URI goes back to PlayReported and a new delay.
    // The stop follows with no time passed, so the track does not count as played.
    mPlaylist->ReportStateChange(kUPnPPlayState_Playing, "http://127.0.0.1:9/elsewhere.wav");
    EXPECT_EQ(PL::PlayReported, mPlaylist->GetState());
    mPlaylist->ReportStateChange(kUPnPPlayState_Stopped, "");
    EXPECT_EQ(0u, Infos());
    EXPECT_EQ(PL::StopReported, mPlaylist->GetState());
}

TEST_F(ControllerPlaylistState, AutoplayWalksToTheEndThenEndsWithTheRenderersUDN)
{
    LogCapture log;
    // Each round plays one track past the delay and stops it. The stops of tracks 0 and 1 ask for
    // 1 and 2; the stop of track 2 finds no next track and ends autoplay. That gives two info
    // commands and one ended command.
    for (long track = 0; track < 3; ++track) {
        Report(track, kURI);
        mPlaylist->ReportStateChange(kUPnPPlayState_Playing, kURI);
        Advance(2001);
        mPlaylist->ReportStateChange(kUPnPPlayState_Stopped, kURI);
    }
    EXPECT_EQ(2u, Infos());
    EXPECT_EQ(2, mHost.Last(kCmdPlaylistInfo_ID)->mTrackID);
    EXPECT_EQ("uuid-renderer-1", mHost.Last(kCmdPlaylistInfo_ID)->mRendererUDN);
    ASSERT_EQ(1u, Ended());
    EXPECT_EQ(0, mHost.Last(kCmdPlaylistAutoplayEnded_ID)->mError);
    EXPECT_EQ("uuid-renderer-1", mHost.Last(kCmdPlaylistAutoplayEnded_ID)->mRendererUDN);
    EXPECT_TRUE(log.Has("UPnPControllerPlaylist::AutoPlay ended (uuid-renderer-1)\n"));
    // Reaching the end does not switch autoplay off, which is what lets the playlist go on below.
    EXPECT_TRUE(mPlaylist->GetAutoPlay());

    // Still followed: a track the host sets again moves on again.
    ASSERT_NE(nullptr, mPlaylist->SetTrack(0));
    Report(0, kURI);
    mPlaylist->ReportStateChange(kUPnPPlayState_Playing, kURI);
    Advance(2001);
    mPlaylist->ReportStateChange(kUPnPPlayState_Stopped, kURI);
    EXPECT_EQ(4u, Infos());   // the host's SetTrack and autoplay's next
    EXPECT_EQ(1, mHost.Last(kCmdPlaylistInfo_ID)->mTrackID);
    EXPECT_EQ(1, mHost.Last(kCmdPlaylistInfo_ID)->mReason);
}

TEST_F(ControllerPlaylistState, RepeatWithNothingSelectedEndsAutoplay)
{
    mPlaylist->SetRepeat(true);
    Report(0, kURI);
    // Comes after the report, so the playlist is following a track when its selection disappears.
    // Repeat must not send the search round forever: one cycle without a hit ends autoplay.
    mPlaylist->SelectAll(false);
    mPlaylist->ReportStateChange(kUPnPPlayState_Playing, kURI);
    Advance(2001);
    mPlaylist->ReportStateChange(kUPnPPlayState_Stopped, kURI);
    EXPECT_EQ(0u, Infos());
    EXPECT_EQ(1u, Ended());
}

TEST_F(ControllerPlaylistState, StoppedWithinTheDelayOnlyLogs)
{
    LogCapture log;
    Report(0, kURI);
    mPlaylist->ReportStateChange(kUPnPPlayState_Playing, kURI);
    // Well under the 2000 ms limit, so the stop is taken as an interruption and not as the end of
    // the track. The state changes, but no next track is requested.
    Advance(1000);
    mPlaylist->ReportStateChange(kUPnPPlayState_Stopped, kURI);
    EXPECT_TRUE(log.Has("RendererStateChange: State changed to StopReported but last change was not PlayConfirmed "
                        "(PlayReported) (uuid-renderer-1)\n"));
    EXPECT_EQ(0u, Infos());
}

} // namespace
