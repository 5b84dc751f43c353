/*
 * Turns requests for a track number into browses of a media-server container and the browse
 * results back into tracks. GetTrackInfo starts a browse and files the request in mWaiting under
 * the browse's unique ID; when the browse completes, HandleCompletedUPnPCommand takes out the
 * requests filed there and CompleteInfo finishes each one. Commands are remembered by ID and
 * looked up again, since they may be gone by then. A counted Handler sits between browses and
 * playlist, so the playlist can be deleted while browses are pending.
 */
#include "UPnP/ControlPoint/Playlist/ControllerPlaylistDMS.h"

#include "UPnP/ControlPoint/MediaServer/BrowseCacheModule.h"
#include "UPnP/ControlPoint/MediaServer/BrowseResult.h"
#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/Playlist/ControllerPlaylistModule.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"

namespace {

enum { kLogModule = 100 };

const char* const kSourcePath = "UPnP/ControlPoint/Playlist/ControllerPlaylistDMS";

// Numbers the cache keeps in its commands: requests with the same number
// for the same block share one command.
enum { kBrowse_Prefetch = 1, kBrowse_Info = 2 };

// The completed actions of the playlist's browses: each holds a count on
// the handler, so a handler outlives every browse still pending.
class CountedAction : public UPnPCommandCompletedAction {
public:
    CountedAction(UPnPControllerPlaylist_DMS::Handler* aHandler);

private:
    // The base is given only a plain pointer; this reference is what keeps the handler alive as
    // long as the action.
    zoRef<UPnPControllerPlaylist_DMS::Handler> mHandler;
};

} // namespace

// Stands between the browses and the playlist: its back-pointer is cleared
// when the playlist goes.
class UPnPControllerPlaylist_DMS::Handler : public zoRefCounted, public UPnPCommandCompletedActionHandler {
public:
    explicit Handler(UPnPControllerPlaylist_DMS* aPlaylist) : mPlaylist(aPlaylist) {}
    int HandleCompletedUPnPCommand(UPnPCommand* aCommand, UPnPCommandCompletedAction* anAction) override
    {
        if (mPlaylist != nullptr)
            return mPlaylist->HandleCompletedUPnPCommand(aCommand, anAction);
        // A browse of a deleted playlist: only the cache wanted it.
        return aCommand->mCommandID == kCmdBrowseCached_ID ? kUPnPCompletion_Consumed : kUPnPCompletion_Passed;
    }

    // Not counted; the playlist's destructor sets it to null, and from then on completions stop
    // here.
    UPnPControllerPlaylist_DMS* mPlaylist;
};

namespace {

CountedAction::CountedAction(UPnPControllerPlaylist_DMS::Handler* aHandler)
    : UPnPCommandCompletedAction(aHandler, 0), mHandler(aHandler)
{
}

} // namespace

// Only the server's UDN is kept, not the pointer, so the server may disappear and return during
// the playlist's life.
UPnPControllerPlaylist_DMS::UPnPControllerPlaylist_DMS(UPnPStack* aStack, UPnPContentServer* aServer,
                                                       const zoCString& aContainerID, unsigned long aTrackCount)
    : UPnPControllerPlaylist(aStack, 0),
      mHandler(new Handler(this)),
      mServerUDN(aServer != nullptr ? aServer->mUDN : zoCString("")),
      mContainerID(aContainerID),
      mTrackCount((uint32_t)aTrackCount)
{
    CreateSelectedTrack();
}

UPnPControllerPlaylist_DMS::~UPnPControllerPlaylist_DMS()
{
    // Cut first, so that no browse completion can enter the playlist while it is being torn down.
    mHandler->mPlaylist = nullptr;
    std::map<uint32_t, std::vector<Waiting>> waiting;
    // The requests are completed from a local map, so mWaiting is already empty and cannot change
    // under the loop.
    waiting.swap(mWaiting);
    for (auto& entry : waiting)
        for (const Waiting& w : entry.second)
            CompleteInfo(w.mInfoID, nullptr, kOndexStatus_StackNotRunning);
}

UPnPContentServer* UPnPControllerPlaylist_DMS::FindServer() const
{
    return static_cast<UPnPContentServer*>(mStack->getDeviceByUDN(mServerUDN, kUPnPDevice_ContentServer, false));
}

UPnPCommandCompletedAction* UPnPControllerPlaylist_DMS::NewAction()
{
    return new CountedAction(mHandler.Get());
}

size_t UPnPControllerPlaylist_DMS::GetPendingInfoCount() const
{
    // Counts requests, not browses: one browse with two requests and another with one give 3.
    size_t count = 0;
    for (const auto& entry : mWaiting)
        count += entry.second.size();
    return count;
}

void UPnPControllerPlaylist_DMS::GetTrackInAdvance(long aTrack)
{
    zoAssertText(mUPnPControllerPlaylistModule != nullptr, "mUPnPControllerPlaylistModule != NULL", kSourcePath,
                 __LINE__);
    UPnPContentServer* server = FindServer();
    // A prefetch is optional, so an absent server or a negative number such as -2 for no neighbour
    // just ends it. Nothing is filed in mWaiting, and no command waits for the result.
    if (server == nullptr || aTrack < 0)
        return;
    mUPnPControllerPlaylistModule->GetBrowseCache()->Browse(server, kBrowse_Prefetch, mContainerID,
                                                            (unsigned long)aTrack, "*", false, NewAction());
}

void UPnPControllerPlaylist_DMS::GetTrackInfo(CmdPlaylistInfo* anInfo)
{
    zoAssertText(mUPnPControllerPlaylistModule != nullptr, "mUPnPControllerPlaylistModule != NULL", kSourcePath,
                 __LINE__);
    UPnPContentServer* server = FindServer();
    if (server == nullptr) {
        zoLog(kzoLog_Warning, kLogModule, "GetTrackInfo: server %s is absent (%s)\n", mServerUDN.c_str(),
              mName.c_str());
        CommandCompleted(anInfo, kOndexStatus_DeviceRemoved);
        return;
    }
    // A cached block completes the browse inside the call, but its actions
    // run only when the host handles it, on this thread: the association is
    // in place by then.
    CmdBrowseCached* browse = mUPnPControllerPlaylistModule->GetBrowseCache()->Browse(
        server, kBrowse_Info, mContainerID, (unsigned long)anInfo->mTrackID, "*", false, NewAction());
    // A list per browse, because a second request for the same block can get the same browse
    // command back; both are then served by its one completion.
    mWaiting[browse->mUniqueID].push_back(Waiting{anInfo->mUniqueID, anInfo->mTrackID});
}

void UPnPControllerPlaylist_DMS::CompleteInfo(uint32_t anInfoID, UPnPControllerPlaylist_Track* aTrack, int aError)
{
    // Takes a reference before the early returns, so a newly made track is released even when its
    // command no longer exists.
    zoRef<UPnPControllerPlaylist_Track> track(aTrack);
    OndexContext* context = mStack->GetOndexContext();
    if (context == nullptr)
        return;   // the stack is being destroyed: its commands are gone
    UPnPCommand* command = context->GetEntryByUniqueID(anInfoID, kCmdPlaylistInfo_ID);
    if (command == nullptr)
        return;   // handled already (a stop cancelled it)
    // Set before the completion, because the host reads the track when it meets the completed
    // command.
    static_cast<CmdPlaylistInfo*>(command)->mTrack = track;
    if (mStack->isRunning()) {
        context->SetCommandCompletedNoDevice(command, aError, true);
    } else {
        // With the stack stopped the error is only recorded on the command, and this branch has to
        // unlock the context itself.
        command->SetCompletionError(aError);
        context->Unlock();
    }
}

// Consumes every cached browse that reaches it, so the host does not see the playlist's internal
// commands; other commands are passed on.
int UPnPControllerPlaylist_DMS::HandleCompletedUPnPCommand(UPnPCommand* aCommand, UPnPCommandCompletedAction*)
{
    if (aCommand->mCommandID != kCmdBrowseCached_ID)
        return kUPnPCompletion_Passed;
    CmdBrowseCached* browse = static_cast<CmdBrowseCached*>(aCommand);
    // A prefetch has no request filed under it, so there is nothing to complete.
    if (browse->mActionID != kBrowse_Info)
        return kUPnPCompletion_Consumed;
    auto found = mWaiting.find(browse->mUniqueID);
    if (found == mWaiting.end())
        return kUPnPCompletion_Consumed;   // a shared browse whose requests were served already
    std::vector<Waiting> waiting;
    // The list is taken out and its entry erased before anything completes, so each request is
    // served once and the loop runs over a list nothing else can reach.
    waiting.swap(found->second);
    mWaiting.erase(found);
    UPnPBrowseResult* block = browse->mError == kOndexStatus_OK ? browse->mLockedResult : nullptr;
    for (const Waiting& w : waiting) {
        // A failed browse fails all its requests with the same error.
        if (browse->mError != kOndexStatus_OK) {
            CompleteInfo(w.mInfoID, nullptr, browse->mError);
            continue;
        }
        // Only an object the block really holds makes a track.
        UPnPControllerPlaylist_Track* track = nullptr;
        // Both tests come before the unsigned subtraction, which would wrap otherwise. For a block
        // starting at 5 with 5 objects, track 7 gives index 2, track 4 is refused here, and track
        // 12 gives index 7 and fails the count test below.
        if (block != nullptr && w.mTrackID >= 0 && (unsigned long)w.mTrackID >= block->mStartIndex) {
            unsigned long index = (unsigned long)w.mTrackID - block->mStartIndex;
            if (index < block->mCount && block->GetEntryInfo((unsigned int)index) != nullptr)
                track = new UPnPControllerPlaylist_Track(block->GetEntryInfo((unsigned int)index),
                                                         block->GetResourceInfo((unsigned int)index));
        }
        if (track == nullptr)
            zoLog(kzoLog_Warning, kLogModule, "GetTrackInfo: no object for track %ld in %s (%s)\n",
                  (long)w.mTrackID, mContainerID.c_str(), mName.c_str());
        // CompleteInfo takes over the new track; the pointer must not be used after this call.
        CompleteInfo(w.mInfoID, track, track != nullptr ? kOndexStatus_OK : kOndexStatus_MissingArgument);
    }
    return kUPnPCompletion_Consumed;
}
