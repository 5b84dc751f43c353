#ifndef TESTS_SUPPORT_SERVERSTACK_H
#define TESTS_SUPPORT_SERVERSTACK_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/StackTestSupport.h"

class UPnPStack;
class UPnPCommand;
class UPnPContentServer;
class UPnPContentServerControlPointModule;

// Stack configuration for loopback-only media-server tests: no SSDP, lo.
std::string ServerStackConfig(const std::string& aMore = "");

// One completion as the host saw it, with the values the media-server
// commands carry copied out before the command is deleted.
struct ServerSeen {
    unsigned long mCommandID = 0;
    unsigned long mUniqueID = 0;
    int mError = 0;
    // added
    std::string mSearchCaps, mSortCaps, mUploadProfiles, mFeatureList, mSink, mSource, mSRSSortCaps;
    uint32_t mSystemUpdateID = 0;
    bool mfSRS = false;
    uint32_t mSRSStateUpdateID = 0, mSRSSortLevelCap = 0;
    // removed
    uint8_t mfRunning = 0;
    uint32_t mReason = 0;
    // browse and search
    uint32_t mStartIndex = 0, mNumberReturned = 0, mTotalMatches = 0, mUpdateID = 0;
    std::vector<std::string> mTitles, mClasses, mIDs;
    std::vector<bool> mContainers;
    std::vector<std::string> mResURI, mResProtocolInfo, mResSize, mResDuration;
    // events and others
    bool mfHasSystemUpdateID = false, mfChanged = false;
    std::string mText;      // ContainerUpdateIDs, query result, profiles, GetProperty value
    uint32_t mValue = 0;    // updating, IsAuthorized / IsValidated result
    uint32_t mIDs4[4] = {0, 0, 0, 0};
    bool mChanged4[4] = {false, false, false, false};
};

// A host with a stack holding the content-server module.
class ServerStack {
public:
    // aFirst (may be empty) adds modules before the content-server module.
    explicit ServerStack(const std::string& aConfig = ServerStackConfig(),
                         const std::function<void(UPnPStack*)>& aFirst = std::function<void(UPnPStack*)>());
    ~ServerStack();

    UPnPStack& Stack() { return *mStack; }
    UPnPContentServerControlPointModule& Module() { return *mModule; }

    // Handles completions until aDone holds (bounded).
    bool Pump(const std::function<bool()>& aDone, int aTimeoutMs = 5000);
    // Adds a server by hand; true when its added or removed outcome came:
    // the server object is then Server(aUDN) (null when it was dropped).
    void Add(const std::string& aUDN, const std::string& aLocation);
    UPnPContentServer* Server(const std::string& aUDN);

    size_t Count(unsigned long aCommandID) const;
    const ServerSeen* Last(unsigned long aCommandID) const;
    const ServerSeen* ByUniqueID(unsigned long aUniqueID) const;

    std::vector<ServerSeen> mSeen;
    std::function<void(UPnPCommand*)> mOnCompletion;
    // Whether the stack woke the host for that command (compared by address
    // only: a wake-up never reads its command).
    bool WokenFor(const UPnPCommand* aCommand) const;

private:
    static void sWakeUp(UPnPCommand*, void* aUser);
    static void sCompletion(UPnPCommand* aCommand, void* aUser);

    TestConfigFolder mConfig;
    std::unique_ptr<UPnPStack> mStack;
    UPnPContentServerControlPointModule* mModule = nullptr;
    mutable std::mutex mWokenLock;
    std::vector<const UPnPCommand*> mWoken;
};

#endif
