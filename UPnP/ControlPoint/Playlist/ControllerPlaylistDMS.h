#ifndef UPNP_CONTROLPOINT_PLAYLIST_CONTROLLERPLAYLISTDMS_H
#define UPNP_CONTROLPOINT_PLAYLIST_CONTROLLERPLAYLISTDMS_H

// A playlist of the children of one media-server container, in the server's
// order, read one object at a time through the playlist module's browse
// cache (blocks of 5). The server is looked up anew for every request.

#include "UPnP/ControlPoint/Playlist/ControllerPlaylist.h"
#include "UPnP/ControlPoint/Stack/ControlPointModule.h"

#include <cstdint>
#include <map>
#include <vector>

class UPnPContentServer;

class ONDEX_API UPnPControllerPlaylist_DMS : public UPnPControllerPlaylist, public UPnPCommandCompletedActionHandler {
public:
    // aTrackCount: the container's child count as the host knows it; fixed.
    UPnPControllerPlaylist_DMS(UPnPStack* aStack, UPnPContentServer* aServer, const zoCString& aContainerID,
                               unsigned long aTrackCount);
    // Pending information requests complete with -3; browses still pending
    // no longer reach this playlist.
    ~UPnPControllerPlaylist_DMS() override;

    using UPnPControllerPlaylist::GetTrackInfo;

    UPnPControllerPlaylistTrackCount GetTrackCount() const override { return mTrackCount; }
    zoCString GetContainer() const override { return mContainerID; }
    // -7 at once when the server is absent; otherwise completes once the
    // browse of the track's block has: 0 with the track, the browse's error,
    // or -2 when the block does not hold the track.
    void GetTrackInfo(CmdPlaylistInfo* anInfo) override;
    void GetTrackInAdvance(long aTrack) override;
    int HandleCompletedUPnPCommand(UPnPCommand* aCommand, UPnPCommandCompletedAction* anAction) override;

    zoCString GetServerUDN() const { return mServerUDN; }
    // Information requests waiting on browses (tests).
    size_t GetPendingInfoCount() const;

    class Handler;

private:
    UPnPContentServer* FindServer() const;
    UPnPCommandCompletedAction* NewAction();
    void CompleteInfo(uint32_t anInfoID, UPnPControllerPlaylist_Track* aTrack, int aError);

    zoRef<Handler> mHandler;
    zoCString mServerUDN;
    zoCString mContainerID;
    uint32_t mTrackCount;
    // Browse command unique ID -> the information commands (unique IDs and
    // track numbers) waiting on it.
    struct Waiting {
        uint32_t mInfoID;
        int32_t mTrackID;
    };
    std::map<uint32_t, std::vector<Waiting>> mWaiting;
};

#endif
