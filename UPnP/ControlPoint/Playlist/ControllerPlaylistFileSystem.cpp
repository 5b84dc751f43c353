/*
 * Lists the matching files of one directory as text tracks and answers information requests from
 * that list within the call. The list changes only in Refresh, which replaces it as a whole.
 */
#include "UPnP/ControlPoint/Playlist/ControllerPlaylistFileSystem.h"

#include "UPnP/ControlPoint/Playlist/ControllerPlaylistModule.h"
#include "platform/zo/zoDir.h"
#include "platform/zoLog/zoAssert.h"

namespace {

const char* const kSourcePath = "UPnP/ControlPoint/Playlist/ControllerPlaylistFileSystem";

} // namespace

UPnPControllerPlaylist_FileSystem::UPnPControllerPlaylist_FileSystem(UPnPStack* aStack, const zoCString& aDirectory,
                                                                     const zoCString& aFilter)
    : UPnPControllerPlaylist(aStack, 1), mFilter(aFilter)
{
    mDirectory.MakeDirPath(aDirectory.c_str());
    // The result is not needed: with an unusable directory the playlist simply starts with no
    // tracks.
    Refresh();
}

UPnPControllerPlaylist_FileSystem::~UPnPControllerPlaylist_FileSystem()
{
    mTracks.SetCount(0);
}

void UPnPControllerPlaylist_FileSystem::GetTrackInfo(CmdPlaylistInfo* anInfo)
{
    zoAssertText(IsValidTrackOrPosition(anInfo->mTrackID), "IsValidTrackOrPosition(anInfo->mTrackID)", kSourcePath,
                 __LINE__);
    anInfo->mTrack = mTracks.GetObjectAtIndex((uint32_t)anInfo->mTrackID);
    CommandCompleted(anInfo, kOndexStatus_OK);
}

bool UPnPControllerPlaylist_FileSystem::Refresh()
{
    // Checked before the list is emptied, so a failed refresh keeps the old tracks and flags.
    if (!mDirectory.IsValid() || !mDirectory.IsDirPath() || !zoDir::Exists(mDirectory.c_str()))
        return false;
    mTracks.SetCount(0);
    zoDir dir(mDirectory.c_str());
    zoPathName path;
    for (bool more = dir.GetFirst(path, mFilter.c_str(), zoDir::kListFiles); more; more = dir.GetNext(path))
        mTracks.AppendObject(zoRef<UPnPControllerPlaylist_Track>(new UPnPControllerPlaylist_Track(path.GetFullPath())));
    // Track numbers may now mean other files, so all flags return to the default selection. This
    // must follow the loop, as the array is sized by the new count.
    CreateSelectedTrack();
    // A current position of 7 becomes 3 when only four files are left.
    TrackListChanged();
    return true;
}

zoRef<UPnPControllerPlaylist_Track> UPnPControllerPlaylist_FileSystem::GetTrack(long aTrack) const
{
    if (!IsValidTrackOrPosition(aTrack))
        return zoRef<UPnPControllerPlaylist_Track>();
    return mTracks.GetObjectAtIndex((uint32_t)aTrack);
}
