/*
 * Hosts a control-point stack for playlist tests and keeps a plain copy of each completion it
 * delivers. The constructor registers sCompletion with the host as user pointer; each callback
 * appends to mSeen, which Count, Last and Find search. Completions arrive while the stack's events
 * are handled, so tests alternate between an action and Pump or Drain. AddRenderer and StateChange
 * feed in finished commands by hand, as if an engine had produced them.
 */
#include "support/PlaylistHost.h"
#include "support/HostPump.h"

#include <chrono>
#include <thread>

#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/Playlist/ControllerPlaylist.h"
#include "UPnP/ControlPoint/Playlist/ControllerPlaylistModule.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/Utilities/CDSInfoBuilder.h"
#include "UPnP/Utilities/CDSResourceInfo.h"

PlaylistHost::PlaylistHost(bool aStart, const std::function<void(UPnPStack*)>& aModules)
{
    mStack.reset(new UPnPStack(sWakeUp, sCompletion, this, "Stack.ini"));
    if (aModules)
        aModules(mStack.get());
    mModule = new UPnPControllerPlaylistModule(mStack.get(), "Stack.ini");
    if (aStart)
        mStarted = mStack->start();
}

PlaylistHost::~PlaylistHost()
{
    // The stack goes first, while mSeen, mOnCompletion and mEngines still exist: a completion
    // during stop writes to the host. Left to the implicit order, mEngines, declared last, would
    // be destroyed before the stack.
    mStack->stop();
    mStack.reset();
}

// Copies the fields into std::string members, so the record does not depend on the command or
// track after the callback. Fields that a command lacks keep their defaults, such as -1 for
// mTrackID.
void PlaylistHost::sCompletion(UPnPCommand* aCommand, void* aUser)
{
    PlaylistHost* host = static_cast<PlaylistHost*>(aUser);
    PlaylistSeen seen;
    seen.mCommandID = aCommand->mCommandID;
    seen.mUniqueID = aCommand->mUniqueID;
    seen.mError = aCommand->mError;
    if (aCommand->mCommandID == kCmdPlaylistInfo_ID) {
        CmdPlaylistInfo* info = static_cast<CmdPlaylistInfo*>(aCommand);
        seen.mTrackID = info->mTrackID;
        seen.mReason = info->mReason;
        seen.mRendererUDN = info->mRendererUDN.c_str();
        UPnPControllerPlaylist_Track* track = info->mTrack.Get();
        seen.mHasTrack = track != nullptr;
        if (track != nullptr) {
            seen.mKey = track->GetKey().c_str();
            seen.mText = track->GetText().c_str();
            // A track may come without entry or resource information; the text then stays empty.
            if (track->GetEntryInfo() != nullptr)
                seen.mTitle = track->GetEntryInfo()->GetInfoAsCString(0).c_str();
            if (track->GetResourceInfo() != nullptr && track->GetResourceInfo()->GetResourceCount() > 0)
                seen.mURI = track->GetResourceInfo()->GetInfoAsCString(0, 0).c_str();
        }
    } else if (aCommand->mCommandID == kCmdPlaylistAutoplayEnded_ID) {
        seen.mRendererUDN = static_cast<CmdPlaylistAutoplayEnded*>(aCommand)->mRendererUDN.c_str();
    }
    // Recorded before the hook runs, so the hook finds this completion as mSeen.back().
    host->mSeen.push_back(seen);
    if (host->mOnCompletion)
        host->mOnCompletion(aCommand);
}

bool PlaylistHost::Pump(const std::function<bool()>& aDone, int aTimeoutMs)
{
    return PumpStack(*mStack, aDone, aTimeoutMs);
}

// Has no condition to wait for: it handles events for a fixed number of rounds, with at least 1 ms
// between them. Use Pump when a particular result is needed.
void PlaylistHost::Drain(int aRounds)
{
    for (int i = 0; i < aRounds; ++i) {
        mStack->handleEvent();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

size_t PlaylistHost::Count(unsigned long aCommandID) const
{
    size_t count = 0;
    for (const PlaylistSeen& seen : mSeen)
        count += seen.mCommandID == aCommandID ? 1 : 0;
    return count;
}

// The pointer leads into mSeen and is valid only until the next completion is appended, so copy
// what is needed before pumping again. Find has the same limit.
const PlaylistSeen* PlaylistHost::Last(unsigned long aCommandID) const
{
    // Testing before decrementing suits the unsigned index: size 3 visits 2, 1, 0, and an empty
    // vector visits nothing.
    for (size_t i = mSeen.size(); i-- > 0;)
        if (mSeen[i].mCommandID == aCommandID)
            return &mSeen[i];
    return nullptr;
}

// Returns the oldest match, where Last searches from the newest.
const PlaylistSeen* PlaylistHost::Find(unsigned long aUniqueID) const
{
    for (const PlaylistSeen& seen : mSeen)
        if (seen.mUniqueID == aUniqueID)
            return &seen;
    return nullptr;
}

// Returns null when the stack has not listed the renderer within Pump's default 5 seconds. The
// engine record stays in mEngines either way, so RendererHandle's index follows the order of these
// calls.
UPnPRenderer* PlaylistHost::AddRenderer(const std::string& aUDN)
{
    mEngines.emplace_back(new FakeEngineDevice(mStack->GetOndexContext()));
    UPnPDevice* engine = mEngines.back()->Get();
    CmdRendererAdded* added = new CmdRendererAdded(mStack.get(), engine);
    added->mUDN = aUDN.c_str();
    added->mFriendlyName = "Renderer";
    added->mLocationURL = "http://127.0.0.1:4004/description.xml";
    added->mLocalInterface = "127.0.0.1";
    added->mfNotify = 0;
    // No position polling: there is no renderer behind the record.
    added->mUpdatePositionDelay = -1;
    // Hands the command over as completed with error 0; the stack creates the renderer later,
    // while Pump handles events.
    OndexContext::SetCommandCompleted(engine, added, 0, false);
    UPnPRenderer* renderer = nullptr;
    Pump([&] {
        renderer = static_cast<UPnPRenderer*>(mStack->getDeviceByUDN(aUDN.c_str(), kUPnPDevice_Renderer, true));
        return renderer != nullptr;
    });
    return renderer;
}

void PlaylistHost::StateChange(UPnPRenderer* aRenderer, int aState, const std::string& aURI)
{
    UPnPDevice* engine = static_cast<UPnPDevice*>(aRenderer->getEngineHandle());
    CmdStateChange* change = new CmdStateChange(mStack.get(), engine);
    change->mTransportState = aState;
    change->mAVTransportURI = aURI.c_str();
    change->mfNotify = 0;
    OndexContext::SetCommandCompleted(engine, change, 0, false);
    // Five rounds give the event time to pass through the stack before the caller looks at the
    // result.
    Drain(5);
}

CDSEntryInfo* MakeEntry(const std::string& anID, const std::string& aTitle)
{
    CDSInfoBuilder builder;
    builder.SetItemID(anID.c_str());
    builder.SetTitle(aTitle.c_str());
    builder.SetItemClassName("object.item.audioItem.musicTrack");
    CDSEntryInfo* entry = builder.GetCDSEntryInfo();
    // The builder is local to this function, so the caller gets a clone that can outlive it, or
    // null when the builder yields nothing.
    return entry != nullptr ? entry->Clone() : nullptr;
}

CDSResourceInfo* MakeResource(const std::string& aURI)
{
    // An empty URI gives a valid object with no resources, which differs from the null that a
    // failed build returns.
    if (aURI.empty())
        return new CDSResourceInfo();
    CDSInfoBuilder builder;
    builder.SetItemID("res");
    builder.SetTitle("res");
    builder.SetItemClassName("object.item");
    CDSResourceInfoBuilder* resource = builder.AddCDSResourceInfo();
    resource->SetURI(aURI.c_str());
    resource->SetProtocolInfo("http-get:*:audio/wav:*");
    CDSResourceInfo* info = builder.GetCDSResourceInfo();
    return info != nullptr ? info->Clone() : nullptr;
}
