#ifndef UPNP_CONTROLPOINT_PLAYLIST_CONTROLLERPLAYLISTMODULE_H
#define UPNP_CONTROLPOINT_PLAYLIST_CONTROLLERPLAYLISTMODULE_H

// The module of the controller playlists ("PlaylistModule", range 0xA000 to
// 0xA1FF): one playlist per renderer (and one for the local renderer), the
// browse cache through which media-server playlists read their containers,
// and the watch on the renderers' completed commands that feeds playlists
// with autoplay on. Its range holds the two commands by which playlists
// speak to the host; it performs neither: they wait in the stack's list
// until the playlist completes them. Host's thread only.

#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"
#include "zo/zo/Ref.h"
#include "zo/zo/StringHashMap.h"

#include <cstdint>

class UPnPBrowseCacheModule;
class UPnPControllerPlaylist;
class UPnPControllerPlaylist_Track;
class UPnPRenderer;

extern ONDEX_API const char* const kUPnPControllerPlaylistModuleName;   // "PlaylistModule"

class ONDEX_API UPnPControllerPlaylistModule : public UPnPControlPointModule {
public:
    // Adds itself to the stack and makes its browse cache (a module of its
    // own, owned by the stack). Construct it before any playlist.
    UPnPControllerPlaylistModule(UPnPStack* aStack, const zoCString& aConfigFile);
    // Deletes the renderers' playlists, not the local one.
    ~UPnPControllerPlaylistModule() override;

    // Registers the playlist (owned from here on) for the renderer, or as
    // the local playlist when aRenderer is null. An earlier playlist of the
    // same renderer is kept alive (the host may still hold it).
    void AddPlaylist(UPnPRenderer* aRenderer, UPnPControllerPlaylist* aPlaylist);
    // Removes and deletes the renderer's (or the local) playlist.
    void DeletePlaylist(UPnPRenderer* aRenderer);
    // Removes the playlist from wherever it is registered and deletes it.
    void DeletePlaylist(UPnPControllerPlaylist* aPlaylist);
    UPnPControllerPlaylist* GetPlaylist(UPnPRenderer* aRenderer) const;
    // The UDN the playlist is registered under; null when none (also for
    // the local playlist).
    const char* GetRendererUDN(UPnPControllerPlaylist* aPlaylist) const;
    UPnPBrowseCacheModule* GetBrowseCache() const { return mBrowseCache; }

    bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) override;
    const char* GetCommandName(UPnPCommand* aCommand) override;
    void CommandCompleted(UPnPCommand* aCommand) override;

private:
    UPnPStack* mStack;
    zoStringHashMap<UPnPControllerPlaylist*> mPlaylists;
    UPnPControllerPlaylist* mLocalPlaylist;
    UPnPBrowseCacheModule* mBrowseCache;
};

// A track chosen by the host (reason 0 SetTrack, 2 GetTrackInfo) or by
// autoplay (1). Completed with 0 once the kind has filled the track, else
// with the kind's error and no track.
class ONDEX_API CmdPlaylistInfo : public UPnPCommand {
public:
    enum { kReason_SetTrack = 0, kReason_AutoPlay = 1, kReason_GetTrackInfo = 2 };

    // Made by the playlists; hands itself to the stack.
    CmdPlaylistInfo(UPnPStack* aStack, zoCString aRendererUDN);
    // The renderer, null when it is gone or being removed.
    UPnPRenderer* GetRenderer();

    zoRef<UPnPControllerPlaylist_Track> mTrack;
    int32_t mTrackID;
    int32_t mReason;
    zoCString mRendererUDN;
};

// Autoplay found no next selected track; completed at once with 0.
class ONDEX_API CmdPlaylistAutoplayEnded : public UPnPCommand {
public:
    CmdPlaylistAutoplayEnded(UPnPStack* aStack, zoCString aRendererUDN);
    UPnPRenderer* GetRenderer();

    zoCString mRendererUDN;
};

#endif
