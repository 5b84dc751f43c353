#ifndef UPNP_CONTROLPOINT_PLAYLIST_CONTROLLERPLAYLIST_H
#define UPNP_CONTROLPOINT_PLAYLIST_CONTROLLERPLAYLIST_H

// The playlists that follow one renderer: an ordered set of tracks supplied
// by a kind (media-server container, host list, local directory), a play
// order (track order or shuffled), a selection flag per track and a repeat
// flag. With autoplay on, the playlist module feeds it the renderer's
// transport state; when a track that really played ends, the playlist
// chooses the next selected track and hands it to the host in a
// CmdPlaylistInfo. It never sends a renderer command itself.
//
// Track numbers index the kind's list; positions index the play order; -2
// (kUPnPControllerPlaylist_None) stands for no track or position. Host's
// thread only; no locks.

#include "UPnP/ControlPoint/AVTransport/UPnPPlayState.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoRefCounted.h"
#include "platform/zo/zoTime.h"
#include "platform/zoLog/zoExport.h"
#include "zo/zo/Ref.h"

#include <cstdint>

class CDSEntryInfo;
class CDSResourceInfo;
class CmdPlaylistInfo;
class UPnPCommand;
class UPnPControllerPlaylistModule;
class UPnPStack;

typedef uint32_t UPnPControllerPlaylistTrackCount;

const long kUPnPControllerPlaylist_None = -2;

// One track as the kinds hand it out: a text (a file's full path) or owned
// copies of an object's metadata and resources, and the key by which the
// custom kind finds it.
class ONDEX_API UPnPControllerPlaylist_Track : public zoRefCounted {
public:
    // A text track: the text is also the key.
    explicit UPnPControllerPlaylist_Track(const zoCString& aText);
    // A metadata track: copies of both records (the resource may be null);
    // the key is the entry's object ID.
    UPnPControllerPlaylist_Track(const CDSEntryInfo* anEntryInfo, const CDSResourceInfo* aResourceInfo);
    ~UPnPControllerPlaylist_Track() override { FreeCopies(); }

    const zoCString& GetText() const { return mText; }
    const CDSEntryInfo* GetEntryInfo() const { return mEntryInfo; }
    const CDSResourceInfo* GetResourceInfo() const { return mResourceInfo; }
    const zoCString& GetKey() const { return mKey; }

    zoCString mText;
    CDSEntryInfo* mEntryInfo;
    CDSResourceInfo* mResourceInfo;
    zoCString mKey;

private:
    void FreeCopies();
};

class ONDEX_API UPnPControllerPlaylist {
public:
    enum PlaylistPlayState {
        Unknown = 0,
        PlayAsked = 1,
        PlayReported = 2,
        PlayConfirmed = 3,
        StopAsked = 4,
        StopReported = 5,
        StopConfirmed = 6
    };
    // Bits of the autoplay mode word.
    typedef uint32_t AutoPlayMode;
    enum : uint32_t {
        // Autoplay moves on also when the renderer's URI no longer matches
        // the reported resources.
        kAutoPlayMode_IgnoreURIMismatch = 2
    };
    // PlayConfirmed / StopConfirmed need the state unchanged for longer.
    enum : uint32_t { kConfirmationDelayMS = 2000 };

    virtual UPnPControllerPlaylistTrackCount GetTrackCount() const = 0;
    // Names the source of the tracks.
    virtual zoCString GetContainer() const = 0;
    // Fills the command's track for its mTrackID and completes it, at once
    // or later.
    virtual void GetTrackInfo(CmdPlaylistInfo* anInfo) = 0;
    // Lets the kind fetch a track's metadata ahead of need.
    virtual void GetTrackInAdvance(long aTrack) = 0;
    virtual ~UPnPControllerPlaylist() { FreeOwned(); }

    UPnPControllerPlaylist(const UPnPControllerPlaylist&) = delete;
    UPnPControllerPlaylist& operator=(const UPnPControllerPlaylist&) = delete;

    // ---- Host operations ----
    // Switching shuffle on draws a new order (also when it was on); either
    // way the current track stays current.
    void SetShuffle(bool aShuffle);
    bool GetShuffle() const { return mfShuffle; }
    void SetRepeat(bool aRepeat) { mfRepeat = aRepeat; }
    bool GetRepeat() const { return mfRepeat; }
    void SetAutoPlay(bool anAutoPlay) { mfAutoPlay = anAutoPlay; }
    bool GetAutoPlay() const { return mfAutoPlay; }
    void SetAutoPlayMode(AutoPlayMode aMode) { mAutoPlayMode = aMode; }
    AutoPlayMode GetAutoPlayMode() const { return mAutoPlayMode; }

    // Flags are indexed by track number; the track must lie in the array.
    void SelectOne(long aTrackID, bool aSelected);
    bool IsSelected(long aTrackID) const;
    // Every flag and the default selection of later tracks.
    void SelectAll(bool aSelected);

    // The track at the current position, -2 for none.
    long GetCurrentTrack() const;
    long GetCurrentPosition() const { return mCurrentPosition; }
    // The track of the (n+1)-th selected position after (before) the current
    // one, -2 when there is none. A walk that meets no selected position in
    // a whole cycle ends with -2.
    long GetNextTrack(unsigned long aN) const;
    long GetPreviousTrack(unsigned long aN) const;
    bool IsLast() const { return GetNextTrack(0) == kUPnPControllerPlaylist_None; }
    bool IsFirst() const { return GetPreviousTrack(0) == kUPnPControllerPlaylist_None; }

    // Makes the (selected) track current and returns a new CmdPlaylistInfo
    // for it (reason 0); none for -2 or a track outside the list. The
    // command belongs to the stack: the host meets it in its completion.
    CmdPlaylistInfo* SetTrack(long aTrack);
    // A new CmdPlaylistInfo for the track (reason 2) without moving the
    // current position; none for -2 or a track outside the list.
    CmdPlaylistInfo* GetTrackInfo(long aTrack);

    // The host set this track on the renderer with these records (either
    // may be null); the playlist keeps copies. The state becomes PlayAsked.
    void ReportSetURI(const CDSEntryInfo* anEntryInfo, const CDSResourceInfo* aResourceInfo, long aTrack);
    long GetReportedTrack() const { return mReportedTrack; }
    // The play state after the confirmation rule.
    PlaylistPlayState GetState();
    bool IsTrackPlaying(long aTrack);
    static const char* PlaylistPlayStateStr(PlaylistPlayState aState);

    // The renderer's UDN once registered for a renderer; empty otherwise.
    const zoCString& GetName() const { return mName; }
    const zoCString& GetRendererURI() const { return mRendererURI; }
    unsigned long GetValue() const { return mValue; }

    // ---- For the playlist module ----
    void ReportStateChange(UPnPPlayState aState, const zoCString& aURI);
    void SetState(PlaylistPlayState aState);
    void SetName(const zoCString& aName) { mName = aName; }

    // ---- Conversions (also for the kinds) ----
    bool IsValidTrackOrPosition(long aN) const;
    long TrackToPosition(long aTrack) const;
    long PositionToTrack(long aPosition) const;
    long GetNextPosition(long aPosition) const;
    long GetPreviousPosition(long aPosition) const;

protected:
    UPnPControllerPlaylist(UPnPStack* aStack, unsigned long aValue);

    // A new selection array of GetTrackCount() default flags.
    void CreateSelectedTrack();
    // After the list grew or shrank by aTrack.
    void UpdateSelectedTrack(long aTrack);
    void Shuffle();
    // After every change of a kind's list: a current position beyond the
    // list becomes the last one (0 for an empty list), and the order is
    // drawn again when shuffle is on.
    void TrackListChanged();
    // Completes a command of the playlist or a kind through the context
    // while the stack runs, else records the error on it.
    void CommandCompleted(UPnPCommand* aCommand, int aError);
    bool SetCurrentTrack(long aTrack);
    // A new CmdPlaylistInfo for the track at the position, handed to the
    // kind, then the neighbours are prefetched; none while the current
    // position is not valid.
    CmdPlaylistInfo* Info(long aPosition);

    bool IsResourcesReportedMatchWithRendererURI() const;

    UPnPStack* mStack;
    zoCString mName;
    int32_t mCurrentPosition;
    int32_t* mPlayOrder;
    uint32_t mValue;
    bool mfShuffle;
    bool mfRepeat;
    UPnPControllerPlaylistModule* mUPnPControllerPlaylistModule;
    bool mfDefaultSelection;
    bool* mSelectedTracks;
    UPnPControllerPlaylistTrackCount mSelectedTrackCount;
    bool mfAutoPlay;
    AutoPlayMode mAutoPlayMode;
    int32_t mReportedTrack;
    CDSResourceInfo* mReportedResourceInfo;
    CDSEntryInfo* mReportedEntryInfo;
    zoCString mRendererURI;
    PlaylistPlayState mPlayState;
    zotimeval mLastStateChange;

private:
    CmdPlaylistInfo* InfoWithReason(long aPosition, long aReason);
    CmdPlaylistInfo* SetTrackWithReason(long aTrack, long aReason);
    bool IsSelectedAtPosition(long aPosition) const;
    long Walk(unsigned long aN, bool aForward) const;
    void AutoPlaySetNext();
    void FreeOwned();
};

#endif
