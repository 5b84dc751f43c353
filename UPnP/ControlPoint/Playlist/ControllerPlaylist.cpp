/*
 * Turns a track list into a play order, keeps a selection flag for each track, and follows a
 * renderer's reports to move on to the next selected track. A track number indexes the list, while
 * a position indexes the play order; they differ only under shuffle, and the current place is
 * stored as a position. Choosing a track sets that position and creates a CmdPlaylistInfo, which
 * GetTrackInfo fills or completes. ReportSetURI records what was sent to the renderer, and
 * ReportStateChange compares later reports with it. The selection flags must be created before
 * they are set or read, and both they and the shuffle order must be brought up to date after the
 * list changes.
 */
#include "UPnP/ControlPoint/Playlist/ControllerPlaylist.h"

#include "UPnP/ControlPoint/Playlist/ControllerPlaylistModule.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "platform/zo/zoTimeVal.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoRand.h"

namespace {

enum { kLogModule = 100 };

// Handed to the asserts in place of __FILE__, without the extension.
const char* const kSourcePath = "UPnP/ControlPoint/Playlist/ControllerPlaylist";

// Field numbers of the content records.
enum { kEntryField_ObjectID = 9, kResourceField_URI = 0 };

// Travels in CmdPlaylistInfo::mReason. Info and SetTrack both send 0, so the reason alone does not
// tell whether the current position was moved.
enum { kReason_SetTrack = 0, kReason_AutoPlay = 1, kReason_GetTrackInfo = 2 };

} // namespace

// ---- UPnPControllerPlaylist_Track ----

UPnPControllerPlaylist_Track::UPnPControllerPlaylist_Track(const zoCString& aText)
    : mText(aText), mEntryInfo(nullptr), mResourceInfo(nullptr), mKey(aText)
{
}

// Makes a track from a content record. The track holds its own clones, so the caller's records may
// go away afterwards. The entry is required because the key is its object ID; the resource may be
// null.
UPnPControllerPlaylist_Track::UPnPControllerPlaylist_Track(const CDSEntryInfo* anEntryInfo,
                                                           const CDSResourceInfo* aResourceInfo)
    : mEntryInfo(nullptr), mResourceInfo(nullptr)
{
    zoAssertText(anEntryInfo != nullptr, "aEntryInfo != NULL", kSourcePath, __LINE__);
    mEntryInfo = anEntryInfo->Clone();
    if (aResourceInfo != nullptr)
        mResourceInfo = aResourceInfo->Clone();
    mKey = mEntryInfo->GetInfoAsCString(kEntryField_ObjectID);
}

// Deletes the clones and nulls the pointers, so a second call does nothing. mKey is a separate
// string and stays usable.
void UPnPControllerPlaylist_Track::FreeCopies()
{
    delete mEntryInfo;
    mEntryInfo = nullptr;
    delete mResourceInfo;
    mResourceInfo = nullptr;
}

// ---- Construction ----

UPnPControllerPlaylist::UPnPControllerPlaylist(UPnPStack* aStack, unsigned long aValue)
    : mStack(aStack),
      mCurrentPosition(0),
      mPlayOrder(nullptr),
      mValue((uint32_t)aValue),
      mfShuffle(false),
      mfRepeat(false),
      mUPnPControllerPlaylistModule(nullptr),
      mfDefaultSelection(true),
      mSelectedTracks(nullptr),
      mSelectedTrackCount(0),
      mfAutoPlay(false),
      mAutoPlayMode(0),
      mReportedTrack(kUPnPControllerPlaylist_None),
      mReportedResourceInfo(nullptr),
      mReportedEntryInfo(nullptr),
      mPlayState(Unknown)
{
    zoAssert(aStack != nullptr);
    // The stack offers no typed look-up; the name is the playlist module's.
    mUPnPControllerPlaylistModule =
        static_cast<UPnPControllerPlaylistModule*>(aStack->GetModule(kUPnPControllerPlaylistModuleName));
    zoTime_GetTimeOfDay(&mLastStateChange);
}

// Releases everything the playlist allocated itself. The count goes to 0 together with the flags,
// so IsSelectedAtPosition answers false afterwards instead of reading freed memory.
void UPnPControllerPlaylist::FreeOwned()
{
    delete mReportedResourceInfo;
    mReportedResourceInfo = nullptr;
    delete mReportedEntryInfo;
    mReportedEntryInfo = nullptr;
    delete[] mPlayOrder;
    mPlayOrder = nullptr;
    delete[] mSelectedTracks;
    mSelectedTracks = nullptr;
    mSelectedTrackCount = 0;
}

// ---- Conversions ----

bool UPnPControllerPlaylist::IsValidTrackOrPosition(long aN) const
{
    // Serves tracks and positions alike, since both run from 0 to count - 1. With an empty list no
    // number is valid.
    return aN >= 0 && (UPnPControllerPlaylistTrackCount)aN < GetTrackCount();
}

// Without shuffle the two numbers are equal. With shuffle and the order {2, 0, 1}, position 0
// gives track 2. An empty list gives None before the range assert is reached.
long UPnPControllerPlaylist::PositionToTrack(long aPosition) const
{
    if (aPosition == kUPnPControllerPlaylist_None || GetTrackCount() == 0)
        return kUPnPControllerPlaylist_None;
    zoAssertText(IsValidTrackOrPosition(aPosition), "IsValidTrackOrPosition(aPosition)", kSourcePath, __LINE__);
    if (!mfShuffle)
        return aPosition;
    zoAssertText(mPlayOrder != nullptr, "mPlayOrder != NULL", kSourcePath, __LINE__);
    return mPlayOrder[aPosition];
}

// Inverse of PositionToTrack. Under shuffle it searches the order, so the cost grows with the
// list: with {2, 0, 1}, track 1 is found at position 2.
long UPnPControllerPlaylist::TrackToPosition(long aTrack) const
{
    if (aTrack == kUPnPControllerPlaylist_None)
        return kUPnPControllerPlaylist_None;
    zoAssertText(IsValidTrackOrPosition(aTrack), "IsValidTrackOrPosition(aTrack)", kSourcePath, __LINE__);
    if (!mfShuffle)
        return aTrack;
    zoAssertText(mPlayOrder != nullptr, "mPlayOrder != NULL", kSourcePath, __LINE__);
    UPnPControllerPlaylistTrackCount count = GetTrackCount();
    for (UPnPControllerPlaylistTrackCount p = 0; p < count; ++p) {
        if (mPlayOrder[p] == aTrack)
            return (long)p;
    }
    zoAssertText(false, "Invalid Track !", kSourcePath, __LINE__);
}

// Moves the current position only and sends no command. For None it returns false and leaves the
// position as it was.
bool UPnPControllerPlaylist::SetCurrentTrack(long aTrack)
{
    long position = TrackToPosition(aTrack);
    if (position == kUPnPControllerPlaylist_None)
        return false;
    mCurrentPosition = (int32_t)position;
    return true;
}

// Plain step in play order that pays no heed to the selection; Walk adds that. With 3 tracks,
// position 2 leads to 0 when repeat is on and to None when it is off.
long UPnPControllerPlaylist::GetNextPosition(long aPosition) const
{
    UPnPControllerPlaylistTrackCount count = GetTrackCount();
    if (aPosition == kUPnPControllerPlaylist_None || count == 0)
        return kUPnPControllerPlaylist_None;
    if ((UPnPControllerPlaylistTrackCount)(aPosition + 1) < count)
        return aPosition + 1;
    return mfRepeat ? 0 : kUPnPControllerPlaylist_None;
}

long UPnPControllerPlaylist::GetPreviousPosition(long aPosition) const
{
    UPnPControllerPlaylistTrackCount count = GetTrackCount();
    if (aPosition == kUPnPControllerPlaylist_None || count == 0)
        return kUPnPControllerPlaylist_None;
    if (aPosition - 1 >= 0)
        return aPosition - 1;
    // With repeat on, stepping back from position 0 wraps to the last one, for example 2 in a list
    // of 3.
    return mfRepeat ? (long)count - 1 : kUPnPControllerPlaylist_None;
}

// ---- Selection ----

void UPnPControllerPlaylist::CreateSelectedTrack()
{
    delete[] mSelectedTracks;
    mSelectedTrackCount = GetTrackCount();
    // At least one element is allocated, so the pointer is non-null for an empty list too and the
    // asserts in SelectAll hold.
    mSelectedTracks = new bool[mSelectedTrackCount > 0 ? mSelectedTrackCount : 1];
    for (UPnPControllerPlaylistTrackCount i = 0; i < mSelectedTrackCount; ++i)
        mSelectedTracks[i] = mfDefaultSelection;
}

// Call this after the list has changed, since it compares the new track count with the old flag
// count. When the list grows, old flags keep their index and the added ones at the end take the
// default; aTrack matters only when it shrinks.
void UPnPControllerPlaylist::UpdateSelectedTrack(long aTrack)
{
    UPnPControllerPlaylistTrackCount count = GetTrackCount();
    zoAssertText(count != mSelectedTrackCount,
                 "UPnPControllerPlaylist::UpdateSelectedTrack: Nothing change, we are not supposed to call this "
                 "function in this case, BUG !?",
                 kSourcePath, __LINE__);
    bool* flags = new bool[count > 0 ? count : 1];
    if (count > mSelectedTrackCount) {
        for (UPnPControllerPlaylistTrackCount i = 0; i < count; ++i)
            flags[i] = (i < mSelectedTrackCount && mSelectedTracks != nullptr) ? mSelectedTracks[i] : mfDefaultSelection;
    } else {
        // Treats the removed tracks as one block that starts at aTrack. With 5 flags, aTrack 1 and
        // 3 tracks left, dropped is 2: index 0 keeps flag 0, while 1 and 2 take the old flags 3
        // and 4.
        UPnPControllerPlaylistTrackCount dropped = mSelectedTrackCount - count;
        for (UPnPControllerPlaylistTrackCount i = 0; i < count; ++i) {
            UPnPControllerPlaylistTrackCount from = ((long)i < aTrack) ? i : i + dropped;
            flags[i] = mSelectedTracks != nullptr ? mSelectedTracks[from] : mfDefaultSelection;
        }
    }
    delete[] mSelectedTracks;
    mSelectedTracks = flags;
    mSelectedTrackCount = count;
}

void UPnPControllerPlaylist::SelectOne(long aTrackID, bool aSelected)
{
    zoAssertText(mSelectedTracks != nullptr, "mSelectedTracks != NULL", kSourcePath, __LINE__);
    zoAssertText(aTrackID >= 0, "aTrackID >= 0", kSourcePath, __LINE__);
    zoAssertText(((UPnPControllerPlaylistTrackCount)aTrackID) < mSelectedTrackCount,
                 "((UPnPControllerPlaylistTrackCount)aTrackID) < mSelectedTrackCount", kSourcePath, __LINE__);
    mSelectedTracks[aTrackID] = aSelected;
}

bool UPnPControllerPlaylist::IsSelected(long aTrackID) const
{
    zoAssertText(mSelectedTracks != nullptr, "mSelectedTracks != NULL", kSourcePath, __LINE__);
    zoAssertText(aTrackID >= 0, "aTrackID >= 0", kSourcePath, __LINE__);
    zoAssertText(((UPnPControllerPlaylistTrackCount)aTrackID) < mSelectedTrackCount,
                 "((UPnPControllerPlaylistTrackCount)aTrackID) < mSelectedTrackCount", kSourcePath, __LINE__);
    return mSelectedTracks[aTrackID];
}

void UPnPControllerPlaylist::SelectAll(bool aSelected)
{
    zoAssertText(mSelectedTracks != nullptr, "mSelectedTracks != NULL", kSourcePath, __LINE__);
    for (UPnPControllerPlaylistTrackCount i = 0; i < mSelectedTrackCount; ++i)
        mSelectedTracks[i] = aSelected;
    // Tracks added later follow the last SelectAll, because UpdateSelectedTrack and
    // CreateSelectedTrack fill new flags from this default.
    mfDefaultSelection = aSelected;
}

// The flag of the track at the position: the same indexing as SelectOne and
// IsSelected, also under shuffle.
bool UPnPControllerPlaylist::IsSelectedAtPosition(long aPosition) const
{
    long track = PositionToTrack(aPosition);
    if (track < 0 || mSelectedTracks == nullptr || (UPnPControllerPlaylistTrackCount)track >= mSelectedTrackCount)
        return false;
    return mSelectedTracks[track];
}

// ---- Walks ----

long UPnPControllerPlaylist::GetCurrentTrack() const
{
    if (!IsValidTrackOrPosition(mCurrentPosition))
        return kUPnPControllerPlaylist_None;
    return PositionToTrack(mCurrentPosition);
}

// Returns the selected track that lies aN selected positions beyond the nearest one, or None. The
// current position is where the walk starts and is not counted at the start. With 4 unshuffled
// tracks, 0 and 2 selected, current 0 and repeat off, aN 0 gives track 2 and aN 1 gives None; with
// repeat on, aN 1 wraps round to track 0.
long UPnPControllerPlaylist::Walk(unsigned long aN, bool aForward) const
{
    UPnPControllerPlaylistTrackCount count = GetTrackCount();
    long position = mCurrentPosition;
    unsigned long found = 0;
    // Steps since the last selected position: a whole cycle of unselected
    // positions (repeat on) ends the walk.
    UPnPControllerPlaylistTrackCount idle = 0;
    for (;;) {
        position = aForward ? GetNextPosition(position) : GetPreviousPosition(position);
        if (position == kUPnPControllerPlaylist_None)
            return kUPnPControllerPlaylist_None;
        if (!IsSelectedAtPosition(position)) {
            // If at least one track is selected, no more than count - 1 unselected positions can
            // follow each other, so reaching count means nothing is selected. Without this exit,
            // repeat would keep the loop going forever.
            if (++idle >= count)
                return kUPnPControllerPlaylist_None;
            continue;
        }
        idle = 0;
        if (++found > aN)
            return PositionToTrack(position);
    }
}

long UPnPControllerPlaylist::GetNextTrack(unsigned long aN) const
{
    return Walk(aN, true);
}

long UPnPControllerPlaylist::GetPreviousTrack(unsigned long aN) const
{
    return Walk(aN, false);
}

// ---- Shuffle ----

void UPnPControllerPlaylist::Shuffle()
{
    UPnPControllerPlaylistTrackCount count = GetTrackCount();
    if (count == 0)
        return;
    delete[] mPlayOrder;
    mPlayOrder = new int32_t[count];
    for (UPnPControllerPlaylistTrackCount i = 0; i < count; ++i)
        mPlayOrder[i] = (int32_t)i;
    // Starts from 0, 1, 2 and so on and only swaps entries, so each track stays in the order
    // exactly once. TrackToPosition relies on that to find every track.
    for (UPnPControllerPlaylistTrackCount i = 0; i < count; ++i) {
        UPnPControllerPlaylistTrackCount r = zoRand_UInt32() % count;
        int32_t kept = mPlayOrder[i];
        mPlayOrder[i] = mPlayOrder[r];
        mPlayOrder[r] = kept;
    }
}

void UPnPControllerPlaylist::SetShuffle(bool aShuffle)
{
    // Must be read before mfShuffle changes, because the same position then names another track.
    // With the order {2, 0, 1} at position 0, track 2 is current; after shuffle is switched off,
    // SetCurrentTrack moves the position to 2 and the track stays the same.
    long track = GetCurrentTrack();
    mfShuffle = aShuffle;
    if (aShuffle)
        Shuffle();
    if (track != kUPnPControllerPlaylist_None)
        SetCurrentTrack(track);
}

// Brings the position and the shuffle order in line with the new track count. A position of 4 in a
// list cut to 3 becomes 2; an empty list gives 0, which GetCurrentTrack reports as None.
void UPnPControllerPlaylist::TrackListChanged()
{
    UPnPControllerPlaylistTrackCount count = GetTrackCount();
    if (mCurrentPosition < 0 || (UPnPControllerPlaylistTrackCount)mCurrentPosition >= count)
        mCurrentPosition = count > 0 ? (int32_t)(count - 1) : 0;
    // The order array has the length of the old list. PositionToTrack would read past its end
    // after the list has grown, so it is rebuilt here.
    if (mfShuffle)
        Shuffle();
}

// ---- Choosing a track ----

CmdPlaylistInfo* UPnPControllerPlaylist::InfoWithReason(long aPosition, long aReason)
{
    // The current position must be valid too, even when information on another position is asked
    // for.
    if (!IsValidTrackOrPosition(mCurrentPosition) || !IsValidTrackOrPosition(aPosition))
        return nullptr;
    CmdPlaylistInfo* info = new CmdPlaylistInfo(mStack, mName);
    info->mTrackID = (int32_t)PositionToTrack(aPosition);
    info->mReason = (int32_t)aReason;
    // The kind may complete the command before this returns; it stays in
    // the stack's list until the host's thread handles it, which is this
    // thread.
    GetTrackInfo(info);
    // The neighbours in play order are requested ahead of time, whether selected or not. Repeat
    // wraps here as well, so in a list of one track both neighbours are that track itself.
    long next = GetNextPosition(aPosition);
    if (next != kUPnPControllerPlaylist_None)
        GetTrackInAdvance(PositionToTrack(next));
    long previous = GetPreviousPosition(aPosition);
    if (previous != kUPnPControllerPlaylist_None)
        GetTrackInAdvance(PositionToTrack(previous));
    return info;
}

// Asks about a position without making it current, unlike SetTrack.
CmdPlaylistInfo* UPnPControllerPlaylist::Info(long aPosition)
{
    return InfoWithReason(aPosition, kReason_SetTrack);
}

// Makes the track current and requests its information. Null means that the track was None or out
// of range and the position has not moved; AutoPlaySetNext takes it as the end of the list.
CmdPlaylistInfo* UPnPControllerPlaylist::SetTrackWithReason(long aTrack, long aReason)
{
    if (aTrack == kUPnPControllerPlaylist_None || !IsValidTrackOrPosition(aTrack))
        return nullptr;
    // The track is turned into a position and back again, so the flag tested is the one at index
    // aTrack, under shuffle as well, although the assert text reads otherwise.
    zoAssertText(IsSelectedAtPosition(TrackToPosition(aTrack)), "mSelectedTracks[TrackToPosition(aTrack)] == true",
                 kSourcePath, __LINE__);
    if (!SetCurrentTrack(aTrack))
        return nullptr;
    return InfoWithReason(mCurrentPosition, aReason);
}

CmdPlaylistInfo* UPnPControllerPlaylist::SetTrack(long aTrack)
{
    return SetTrackWithReason(aTrack, kReason_SetTrack);
}

CmdPlaylistInfo* UPnPControllerPlaylist::GetTrackInfo(long aTrack)
{
    if (aTrack == kUPnPControllerPlaylist_None || !IsValidTrackOrPosition(aTrack))
        return nullptr;
    return InfoWithReason(TrackToPosition(aTrack), kReason_GetTrackInfo);
}

// Hands a finished command back through the context while the stack runs. Otherwise it goes
// through commandFailed whatever aError holds, so callers need not check the stack's state first.
void UPnPControllerPlaylist::CommandCompleted(UPnPCommand* aCommand, int aError)
{
    if (mStack->isRunning())
        mStack->GetOndexContext()->SetCommandCompletedNoDevice(aCommand, aError, false);
    else
        mStack->commandFailed(aCommand, aError);
}

// ---- Play state ----

const char* UPnPControllerPlaylist::PlaylistPlayStateStr(PlaylistPlayState aState)
{
    switch (aState) {
    case Unknown:
        return "Unknown";
    case PlayAsked:
        return "PlayAsked";
    case PlayReported:
        return "PlayReported";
    case PlayConfirmed:
        return "PlayConfirmed";
    case StopAsked:
        return "StopAsked";
    case StopReported:
        return "StopReported";
    case StopConfirmed:
        return "StopConfirmed";
    }
    zoAssertText(false, "UPnPControllerPlaylist::PlaylistPlayStateStr Unknown state", kSourcePath, __LINE__);
}

// Call this when a track is sent to the renderer; IsTrackPlaying and the URI comparison use what
// is stored here. The arguments must not be the stored copies themselves, since those are deleted
// before the cloning.
void UPnPControllerPlaylist::ReportSetURI(const CDSEntryInfo* anEntryInfo, const CDSResourceInfo* aResourceInfo,
                                          long aTrack)
{
    SetState(PlayAsked);
    delete mReportedEntryInfo;
    mReportedEntryInfo = nullptr;
    delete mReportedResourceInfo;
    mReportedResourceInfo = nullptr;
    mReportedTrack = (int32_t)aTrack;
    if (anEntryInfo != nullptr)
        mReportedEntryInfo = anEntryInfo->Clone();
    if (aResourceInfo != nullptr)
        mReportedResourceInfo = aResourceInfo->Clone();
}

// One matching resource is enough, as an entry can offer the same content under several URIs. With
// no resource record stored the answer is false.
bool UPnPControllerPlaylist::IsResourcesReportedMatchWithRendererURI() const
{
    if (mReportedResourceInfo == nullptr) {
        zoLog(kzoLog_Warning, kLogModule, "IsResourcesReportedMatchWithRendererURI mReportedResourceInfo=NULL\n");
        return false;
    }
    unsigned long count = mReportedResourceInfo->GetResourceCount();
    for (unsigned long i = 0; i < count; ++i) {
        zoCString uri = mReportedResourceInfo->GetInfoAsCString(i, kResourceField_URI);
        zoLog(kzoLog_Debug, kLogModule, "IsResourcesReportedMatchWithRendererURI i=%d [%s == %s] (%s)\n", (int)i,
              mRendererURI.c_str(), uri.c_str(), mName.c_str());
        if (uri == mRendererURI) {
            zoLog(kzoLog_Info, kLogModule, "IsResourcesReportedMatchWithRendererURI URI match\n");
            return true;
        }
    }
    zoLog(kzoLog_Warning, kLogModule, "IsResourcesReportedMatchWithRendererURI No URI match\n");
    return false;
}

void UPnPControllerPlaylist::SetState(PlaylistPlayState aState)
{
    // A repeated report of the same state keeps the old time stamp, so it does not prolong the
    // confirmation delay.
    if (aState == mPlayState)
        return;
    mPlayState = aState;
    zoTime_GetTimeOfDay(&mLastStateChange);
    zoLog(kzoLog_Debug, kLogModule, "UPnPControllerPlaylist State changed: %s (%s)\n", PlaylistPlayStateStr(aState),
          mName.c_str());
}

// Promotes a reported state to a confirmed one, and does so only when asked: no timer runs, so a
// plain read of mPlayState can lag behind.
UPnPControllerPlaylist::PlaylistPlayState UPnPControllerPlaylist::GetState()
{
    if (mPlayState != PlayReported && mPlayState != StopReported)
        return mPlayState;
    zotimeval now;
    zoTime_GetTimeOfDay(&now);
    zotimeval deadline = mLastStateChange;
    zoTimeVal_AddMS(&deadline, kConfirmationDelayMS);
    // The state must have lasted longer than kConfirmationDelayMS; at exactly the deadline it
    // still counts as reported.
    if (zoTimeVal_Compare(&now, &deadline) <= 0)
        return mPlayState;
    // Time alone does not confirm. While the renderer's URI matches none of the reported
    // resources, the state stays reported and the test is repeated on the next call.
    if (!IsResourcesReportedMatchWithRendererURI())
        return mPlayState;
    SetState(mPlayState == PlayReported ? PlayConfirmed : StopConfirmed);
    return mPlayState;
}

// True from the moment the play was asked for, provided the renderer already names one of the
// track's URIs. Calling it may advance the state through GetState.
bool UPnPControllerPlaylist::IsTrackPlaying(long aTrack)
{
    if (aTrack != mReportedTrack || !IsResourcesReportedMatchWithRendererURI())
        return false;
    PlaylistPlayState state = GetState();
    return state == PlayAsked || state == PlayReported || state == PlayConfirmed;
}

// Takes in the renderer's reports. Only a stop that follows a confirmed play moves the playlist
// on; a second Stopped finds StopReported or StopConfirmed and is merely logged, so one ended
// track does not skip two.
void UPnPControllerPlaylist::ReportStateChange(UPnPPlayState aState, const zoCString& aURI)
{
    if (!(aURI == mRendererURI)) {
        zoLog(kzoLog_Debug, kLogModule, "RendererStateChange: New URI reported %s (%s)\n", aURI.c_str(),
              mName.c_str());
        // Stored before the state is handled, because GetState and the match test below compare
        // against this URI.
        mRendererURI = aURI;
    }
    if (aState == kUPnPPlayState_Stopped) {
        // Asked through GetState so that a play reported long enough ago is confirmed at this
        // point. If the delay has not yet passed, the state is still PlayReported and the stop
        // does not start the next track.
        PlaylistPlayState state = GetState();
        if (state == PlayConfirmed) {
            zoLog(kzoLog_Debug, kLogModule,
                  "RendererStateChange: State changed from PlayConfirmed to StopReported (%s)\n", mName.c_str());
            if (IsResourcesReportedMatchWithRendererURI()) {
                AutoPlaySetNext();
            } else {
                zoLog(kzoLog_Debug, kLogModule,
                      "RendererStateChange: URI renderer doesn't match with resource info reported (%s)\n",
                      mName.c_str());
                // On a URI mismatch the playlist stays where it is unless this mode bit is set.
                if ((mAutoPlayMode & kAutoPlayMode_IgnoreURIMismatch) != 0)
                    AutoPlaySetNext();
            }
        } else {
            zoLog(kzoLog_Warning, kLogModule,
                  "RendererStateChange: State changed to StopReported but last change was not PlayConfirmed (%s) "
                  "(%s)\n",
                  PlaylistPlayStateStr(state), mName.c_str());
        }
        SetState(StopReported);
    } else if (aState == kUPnPPlayState_Playing) {
        SetState(PlayReported);
    }
}

// Moves to the nearest selected track in play order. When there is none, GetNextTrack gives None,
// SetTrackWithReason returns null, and the host receives a CmdPlaylistAutoplayEnded with status OK
// instead of track information.
void UPnPControllerPlaylist::AutoPlaySetNext()
{
    zoLog(kzoLog_Debug, kLogModule, "UPnPControllerPlaylist::AutoPlay: Set next track (%s)\n", mName.c_str());
    CmdPlaylistInfo* info = SetTrackWithReason(GetNextTrack(0), kReason_AutoPlay);
    if (info != nullptr)
        return;
    zoLog(kzoLog_Debug, kLogModule, "UPnPControllerPlaylist::AutoPlay ended (%s)\n", mName.c_str());
    CmdPlaylistAutoplayEnded* ended = new CmdPlaylistAutoplayEnded(mStack, mName);
    CommandCompleted(ended, kOndexStatus_OK);
}
