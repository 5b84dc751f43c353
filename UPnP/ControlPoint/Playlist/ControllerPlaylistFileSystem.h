#ifndef UPNP_CONTROLPOINT_PLAYLIST_CONTROLLERPLAYLISTFILESYSTEM_H
#define UPNP_CONTROLPOINT_PLAYLIST_CONTROLLERPLAYLISTFILESYSTEM_H

// A playlist of the regular files of a local directory whose names match a
// shell wildcard ("" for all), sorted by name; each track's text and key is
// the file's full path.

#include "UPnP/ControlPoint/Playlist/ControllerPlaylist.h"
#include "platform/zo/zoPathName.h"
#include "zo/zo/Array.h"

class ONDEX_API UPnPControllerPlaylist_FileSystem : public UPnPControllerPlaylist {
public:
    // Lists the directory at once (Refresh).
    UPnPControllerPlaylist_FileSystem(UPnPStack* aStack, const zoCString& aDirectory, const zoCString& aFilter);
    ~UPnPControllerPlaylist_FileSystem() override;

    using UPnPControllerPlaylist::GetTrackInfo;

    UPnPControllerPlaylistTrackCount GetTrackCount() const override { return mTracks.GetCount(); }
    zoCString GetContainer() const override { return mDirectory.GetFullPath(); }
    void GetTrackInfo(CmdPlaylistInfo* anInfo) override;
    void GetTrackInAdvance(long) override {}

    // Rebuilds the list; false, changing nothing, when the directory is not
    // usable.
    bool Refresh();
    zoRef<UPnPControllerPlaylist_Track> GetTrack(long aTrack) const;

private:
    zoPathName mDirectory;
    zoCString mFilter;
    zoTArray<zoRef<UPnPControllerPlaylist_Track> > mTracks;
};

#endif
