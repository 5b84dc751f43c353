/*
 * Ties playlists to renderers and feeds them what autoplay needs to know. Renderer playlists are
 * held in a map by UDN, and a null renderer stands for the single local playlist. AddPlaylist
 * hands a playlist over to the module, and the DeletePlaylist calls unregister it before
 * destroying it. CommandCompleted turns completed state-change, play and stop commands of a
 * renderer into state calls on its playlist. The module also creates the browse cache from which
 * media-server playlists read their objects.
 */
#include "UPnP/ControlPoint/Playlist/ControllerPlaylistModule.h"

#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/MediaServer/BrowseCacheModule.h"
#include "UPnP/ControlPoint/Playlist/ControllerPlaylist.h"
#include "UPnP/ControlPoint/Stack/Device.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"

namespace {

enum { kLogModule = 100 };

const char* const kSourcePath = "UPnP/ControlPoint/Playlist/ControllerPlaylistModule";

// The playlists' browse cache: bytes of cached blocks, objects per block.
enum : unsigned int { kBrowseCacheSize = 0x20000, kBrowseBlockSize = 5 };

} // namespace

const char* const kUPnPControllerPlaylistModuleName = "PlaylistModule";

// ---- Commands ----

CmdPlaylistInfo::CmdPlaylistInfo(UPnPStack* aStack, zoCString aRendererUDN)
    : UPnPCommand(aStack, nullptr, kCmdPlaylistInfo_ID), mTrackID(-1), mReason(kReason_SetTrack),
      mRendererUDN(aRendererUDN)
{
    // Runs inside the constructor, while the track number is still -1; the creator has to set
    // mTrackID before a playlist kind reads it.
    performCommand();
}

UPnPRenderer* CmdPlaylistInfo::GetRenderer()
{
    // The command carries a UDN instead of a device, so the renderer is looked up at each call and
    // may be absent. The cast relies on the lookup being limited to renderers.
    return static_cast<UPnPRenderer*>(mStack->getDeviceByUDN(mRendererUDN, kUPnPDevice_Renderer, false));
}

CmdPlaylistAutoplayEnded::CmdPlaylistAutoplayEnded(UPnPStack* aStack, zoCString aRendererUDN)
    : UPnPCommand(aStack, nullptr, kCmdPlaylistAutoplayEnded_ID), mRendererUDN(aRendererUDN)
{
    performCommand();
}

UPnPRenderer* CmdPlaylistAutoplayEnded::GetRenderer()
{
    return static_cast<UPnPRenderer*>(mStack->getDeviceByUDN(mRendererUDN, kUPnPDevice_Renderer, false));
}

// ---- Module ----

UPnPControllerPlaylistModule::UPnPControllerPlaylistModule(UPnPStack* aStack, const zoCString& aConfigFile)
    : UPnPControlPointModule(aStack, kUPnPPlaylistFirstCommandID, kUPnPPlaylistLastCommandID,
                             zoCString(kUPnPControllerPlaylistModuleName), aConfigFile),
      mStack(aStack),
      mLocalPlaylist(nullptr),
      mBrowseCache(nullptr)
{
    // Must come before the cache is created, so that the cache follows this module in the stack.
    AddModuleToStack(aStack);
    // Adds itself to the stack right after this module; the stack owns it.
    mBrowseCache = new UPnPBrowseCacheModule(aStack, kBrowseCacheSize, kBrowseBlockSize, zoCString("ControlPoint.ini"),
                                             zoCString("PlaylistCacheModule"));
}

UPnPControllerPlaylistModule::~UPnPControllerPlaylistModule()
{
    // Entries stay in the map during the loop, so the indexes do not shift; the stale pointers are
    // dropped afterwards. The cache is not deleted here, as the stack owns it.
    for (uint32_t i = 0; i < mPlaylists.GetCount(); ++i)
        delete mPlaylists[mPlaylists.GetKeyAtIndex(i)];
    mPlaylists.Clear();
}

void UPnPControllerPlaylistModule::AddPlaylist(UPnPRenderer* aRenderer, UPnPControllerPlaylist* aPlaylist)
{
    zoAssertText(aPlaylist != nullptr, "aPlaylist != NULL", kSourcePath, __LINE__);
    // A playlist may be registered for one renderer only, since the search by playlist answers a
    // single UDN.
    zoAssertText(GetRendererUDN(aPlaylist) == nullptr, "GetRendererUDN(aPlaylist) == NULL", kSourcePath, __LINE__);
    if (GetPlaylist(aRenderer) != nullptr)
        zoLog(kzoLog_Warning, kLogModule,
              "AddPlaylist: Possible memory leak (You have to call DeletePlaylist before AddPlaylist)\n");
    if (aRenderer != nullptr) {
        zoLog(kzoLog_Debug, kLogModule, "AddPlaylist: Renderer %s\n", aRenderer->mUDN.c_str());
        // From here on the playlist's GetName() answers the renderer's UDN. A local playlist is
        // given no name.
        aPlaylist->SetName(aRenderer->mUDN);
        mPlaylists.Add(aRenderer->mUDN.c_str(), aPlaylist);
    } else {
        zoLog(kzoLog_Debug, kLogModule, "AddPlaylist: Local renderer\n");
        mLocalPlaylist = aPlaylist;
    }
}

void UPnPControllerPlaylistModule::DeletePlaylist(UPnPRenderer* aRenderer)
{
    if (aRenderer == nullptr) {
        zoLog(kzoLog_Debug, kLogModule, "DeletePlaylist: Local renderer\n");
        UPnPControllerPlaylist* local = mLocalPlaylist;
        // Cleared before the delete, because a playlist's destructor may complete commands and the
        // module must not hand out a half-destroyed playlist meanwhile.
        mLocalPlaylist = nullptr;
        delete local;
        return;
    }
    zoLog(kzoLog_Debug, kLogModule, "DeletePlaylist: Renderer %s\n", aRenderer->mUDN.c_str());
    UPnPControllerPlaylist* playlist = mPlaylists[aRenderer->mUDN.c_str()];
    if (playlist == nullptr)
        return;
    // Unregistered before the delete for the same reason as the local playlist.
    mPlaylists.Remove(aRenderer->mUDN.c_str());
    delete playlist;
}

// Also accepts a playlist that was never added, which is just deleted, and null, for which the
// delete does nothing.
void UPnPControllerPlaylistModule::DeletePlaylist(UPnPControllerPlaylist* aPlaylist)
{
    if (aPlaylist != nullptr && aPlaylist == mLocalPlaylist) {
        mLocalPlaylist = nullptr;
    } else {
        const char* udn = GetRendererUDN(aPlaylist);
        if (udn != nullptr) {
            // The UDN points at the map's own key, so a copy is made before the entry holding it
            // is removed.
            zoCString key(udn);
            mPlaylists.Remove(key.c_str());
        }
    }
    delete aPlaylist;
}

UPnPControllerPlaylist* UPnPControllerPlaylistModule::GetPlaylist(UPnPRenderer* aRenderer) const
{
    if (aRenderer == nullptr)
        return mLocalPlaylist;
    return mPlaylists[aRenderer->mUDN.c_str()];
}

// Searches the map from value to key. The local playlist has no entry and gives null; the returned
// text belongs to the map and lasts only as long as its entry.
const char* UPnPControllerPlaylistModule::GetRendererUDN(UPnPControllerPlaylist* aPlaylist) const
{
    for (uint32_t i = 0; i < mPlaylists.GetCount(); ++i) {
        const char* key = mPlaylists.GetKeyAtIndex(i);
        if (key != nullptr && mPlaylists[key] == aPlaylist)
            return key;
    }
    return nullptr;
}

bool UPnPControllerPlaylistModule::Perform(UPnPStack*, UPnPCommand*)
{
    // The playlist commands wait in the list until their playlist completes
    // them.
    return false;
}

const char* UPnPControllerPlaylistModule::GetCommandName(UPnPCommand* aCommand)
{
    if (aCommand->mCommandID == kCmdPlaylistInfo_ID)
        return "PlaylistInfo";
    return nullptr;
}

void UPnPControllerPlaylistModule::CommandCompleted(UPnPCommand* aCommand)
{
    UPnPDeviceBase* device = aCommand->getDevice(kUPnPDevice_Renderer);
    if (device == nullptr)
        return;
    // Found by the device's UDN, so the local playlist is never driven from here.
    UPnPControllerPlaylist* playlist = mPlaylists[device->mUDN.c_str()];
    if (playlist == nullptr || !playlist->GetAutoPlay())
        return;
    switch (aCommand->mCommandID) {
    case kCmdStateChange_ID: {
        CmdStateChange* change = static_cast<CmdStateChange*>(aCommand);
        // The URI goes along with the state so that the playlist can compare it with the resources
        // the host reported.
        playlist->ReportStateChange((UPnPPlayState)change->mTransportState, change->mAVTransportURI);
        break;
    }
    case kCmdPlayMedia_ID: {
        // The renderer may report PLAYING before the play's answer arrives:
        // a play already reported stays reported, else the track could never
        // be confirmed.
        UPnPControllerPlaylist::PlaylistPlayState state = playlist->GetState();
        // Both states count, because GetState() applies the confirmation rule and may already
        // answer PlayConfirmed for a play reported more than 2000 ms ago.
        bool reported = state == UPnPControllerPlaylist::PlayReported || state == UPnPControllerPlaylist::PlayConfirmed;
        // The renderer must also still be playing. If PLAYING came first and still holds, the late
        // answer changes nothing; if the renderer has since stopped, the answer sets PlayAsked as
        // usual.
        if (reported && static_cast<UPnPRenderer*>(device)->mState.mTransportState == kUPnPPlayState_Playing) {
            zoLog(kzoLog_Debug, kLogModule, "CommandCompleted: Play answered after PLAYING was reported (%s)\n",
                  device->mUDN.c_str());
            break;
        }
        playlist->SetState(UPnPControllerPlaylist::PlayAsked);
        break;
    }
    case kCmdStopMedia_ID:
        // Records that the stop was commanded, a state kept apart from a stop that the renderer
        // reports.
        playlist->SetState(UPnPControllerPlaylist::StopAsked);
        break;
    default:
        break;
    }
}
