#ifndef TESTS_SUPPORT_PLAYLISTHOST_H
#define TESTS_SUPPORT_PLAYLISTHOST_H

// A host for playlist tests: a stack (started or not) with the playlist
// module, a recorder of every completion with the playlist commands' fields,
// renderer device objects made without the engine, and content records.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/StackTestSupport.h"

class CDSEntryInfo;
class CDSResourceInfo;
class CmdPlaylistInfo;
class UPnPControllerPlaylistModule;
class UPnPRenderer;
class UPnPStack;

// One completion as the host saw it.
struct PlaylistSeen {
    unsigned long mCommandID = 0;
    unsigned long mUniqueID = 0;
    int mError = 0;
    int mTrackID = -1;
    int mReason = -1;
    std::string mRendererUDN;
    bool mHasTrack = false;
    std::string mKey;
    std::string mText;
    std::string mTitle;       // of the track's entry
    std::string mURI;         // of the track's first resource
};

class PlaylistHost {
public:
    // aModules adds modules before the playlist module (content servers, ...).
    explicit PlaylistHost(bool aStart = true, const std::function<void(UPnPStack*)>& aModules = nullptr);
    ~PlaylistHost();

    UPnPStack& Stack() { return *mStack; }
    UPnPControllerPlaylistModule& Module() { return *mModule; }
    bool Started() const { return mStarted; }

    // Runs handleEvent until aDone or the time-out; false on time-out.
    bool Pump(const std::function<bool()>& aDone, int aTimeoutMs = 5000);
    // A few rounds of handleEvent.
    void Drain(int aRounds = 20);

    size_t Count(unsigned long aCommandID) const;
    const PlaylistSeen* Last(unsigned long aCommandID) const;
    const PlaylistSeen* Find(unsigned long aUniqueID) const;

    // A renderer object of this UDN on a fake engine record, listed by the
    // stack as discovery would (running stack only).
    UPnPRenderer* AddRenderer(const std::string& aUDN);
    void* RendererHandle(size_t anIndex) { return mEngines[anIndex]->Get(); }
    // A state-change event of the renderer, completed as the AV layer would.
    void StateChange(UPnPRenderer* aRenderer, int aState, const std::string& aURI);

    std::vector<PlaylistSeen> mSeen;
    std::function<void(UPnPCommand*)> mOnCompletion;

private:
    static void sWakeUp(UPnPCommand*, void*) {}
    static void sCompletion(UPnPCommand* aCommand, void* aUser);

    TestConfigFolder mConfig;
    std::unique_ptr<UPnPStack> mStack;
    UPnPControllerPlaylistModule* mModule = nullptr;
    bool mStarted = false;
    std::vector<std::unique_ptr<FakeEngineDevice>> mEngines;
};

// Content records of one item with one resource (none when aURI is empty);
// the caller deletes them.
CDSEntryInfo* MakeEntry(const std::string& anID, const std::string& aTitle);
CDSResourceInfo* MakeResource(const std::string& aURI);

#endif
