#ifndef UPNP_CONTROLPOINT_PLAYLIST_CONTROLLERPLAYLISTCUSTOM_H
#define UPNP_CONTROLPOINT_PLAYLIST_CONTROLLERPLAYLISTCUSTOM_H

// A playlist whose tracks the host adds and removes one by one; the track
// number is the index in the order of addition.

#include "UPnP/ControlPoint/Playlist/ControllerPlaylist.h"
#include "zo/zo/Array.h"

class ONDEX_API UPnPControllerPlaylist_Custom : public UPnPControllerPlaylist {
public:
    UPnPControllerPlaylist_Custom(UPnPStack* aStack, const zoCString& aName, unsigned long aValue);
    ~UPnPControllerPlaylist_Custom() override;

    using UPnPControllerPlaylist::GetTrackInfo;

    UPnPControllerPlaylistTrackCount GetTrackCount() const override { return mTracks.GetCount(); }
    zoCString GetContainer() const override { return mName; }
    void GetTrackInfo(CmdPlaylistInfo* anInfo) override;
    void GetTrackInAdvance(long) override {}

    // Appends the track (a counted reference is kept); its flag takes the
    // default selection. Answers a copy of the track's key.
    zoCString AddTrack(UPnPControllerPlaylist_Track* aTrack);
    // Removes the first track with exactly this key; whether one went.
    bool RemoveTrack(const zoCString& aKey);
    bool HasTrack(const zoCString& aKey) const;
    // The track of that number, empty outside the list.
    zoRef<UPnPControllerPlaylist_Track> GetTrack(long aTrack) const;

private:
    long FindTrack(const zoCString& aKey) const;

    zoCString mName;
    zoTArray<zoRef<UPnPControllerPlaylist_Track> > mTracks;
};

#endif
