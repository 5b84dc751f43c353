/*
 * Keeps the host's tracks in an array of counted references and answers information requests from
 * it within the call. Each change runs in a fixed order: first the array, then the selection
 * flags, then the base's position and play order, because the later steps work from the changed
 * list.
 */
#include "UPnP/ControlPoint/Playlist/ControllerPlaylistCustom.h"

#include "UPnP/ControlPoint/Playlist/ControllerPlaylistModule.h"
#include "platform/zoLog/zoAssert.h"

namespace {

const char* const kSourcePath = "UPnP/ControlPoint/Playlist/ControllerPlaylistCustom";

} // namespace

UPnPControllerPlaylist_Custom::UPnPControllerPlaylist_Custom(UPnPStack* aStack, const zoCString& aName,
                                                             unsigned long aValue)
    : UPnPControllerPlaylist(aStack, aValue), mName(aName)
{
    // Needs this class's GetTrackCount(), which is still pure virtual while the base constructor
    // runs, so the flags are created here.
    CreateSelectedTrack();
}

UPnPControllerPlaylist_Custom::~UPnPControllerPlaylist_Custom()
{
    mTracks.SetCount(0);
}

void UPnPControllerPlaylist_Custom::GetTrackInfo(CmdPlaylistInfo* anInfo)
{
    zoAssertText(IsValidTrackOrPosition(anInfo->mTrackID), "IsValidTrackOrPosition(anInfo->mTrackID)", kSourcePath,
                 __LINE__);
    anInfo->mTrack = mTracks.GetObjectAtIndex((uint32_t)anInfo->mTrackID);
    CommandCompleted(anInfo, kOndexStatus_OK);
}

zoCString UPnPControllerPlaylist_Custom::AddTrack(UPnPControllerPlaylist_Track* aTrack)
{
    if (aTrack == nullptr)
        return zoCString();
    // Holds the track for the whole call, so its key can still be read at the end.
    zoRef<UPnPControllerPlaylist_Track> track(aTrack);
    mTracks.AppendObject(track);
    UpdateSelectedTrack((long)mTracks.GetCount() - 1);
    TrackListChanged();
    return track->GetKey();
}

long UPnPControllerPlaylist_Custom::FindTrack(const zoCString& aKey) const
{
    // Keys may repeat and the lowest index wins: with keys A, B, A, removing A takes track 0 and
    // leaves B, A as tracks 0 and 1.
    for (uint32_t i = 0; i < mTracks.GetCount(); ++i) {
        if (mTracks.GetObjectAtIndex(i)->GetKey() == aKey)
            return (long)i;
    }
    return kUPnPControllerPlaylist_None;
}

bool UPnPControllerPlaylist_Custom::RemoveTrack(const zoCString& aKey)
{
    long index = FindTrack(aKey);
    if (index == kUPnPControllerPlaylist_None)
        return false;
    mTracks.RemoveObjectAtIndex((uint32_t)index);
    UpdateSelectedTrack(index);
    TrackListChanged();
    return true;
}

bool UPnPControllerPlaylist_Custom::HasTrack(const zoCString& aKey) const
{
    return FindTrack(aKey) != kUPnPControllerPlaylist_None;
}

zoRef<UPnPControllerPlaylist_Track> UPnPControllerPlaylist_Custom::GetTrack(long aTrack) const
{
    if (!IsValidTrackOrPosition(aTrack))
        return zoRef<UPnPControllerPlaylist_Track>();
    return mTracks.GetObjectAtIndex((uint32_t)aTrack);
}
