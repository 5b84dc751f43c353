// A small host of the library.
//
//   ondex_example_host [configuration folder] [command [arguments]]
//
// Commands (servers and renderers are named by friendly name or UDN; the
// first match is used):
//   list [seconds]                          renderers and servers as they come and go
//   browse <server> [<container ID>]        the children of a container ("0" by default)
//   play <server> <item ID> <renderer>      plays the item; state, position and volume each second
//   push <file> <renderer>                  publishes a local file for the renderer and plays it
//   volume <renderer> <0-100>               sets the renderer's volume
// Without a command it runs a self-check: a module of its own answers three
// commands of its own and a device search, all on the host's thread.
//
// An unknown name or a bad argument gives a one-line message and exit code 2;
// a renderer that goes away while playing, exit code 1. Ctrl-C stops the
// playback and the stack. Without a folder argument the configuration folder
// is "config" beside the executable (the build copies examples/config there).
// Records of levels 1 and 2 are shown unless ONDEX_LOG_LEVEL says otherwise;
// ONDEX_EXAMPLE_WAIT gives the seconds a name is searched for (5).

#include <signal.h>
#include <sys/stat.h>
#include <limits.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "UPnP/ControlPoint/AVTransport/Ondex_AVTransport.h"
#include "UPnP/ControlPoint/MediaRenderer/PushControllerModule.h"
#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/MediaRenderer/RendererCommands.h"
#include "UPnP/ControlPoint/MediaRenderer/RendererControlPointModule.h"
#include "UPnP/ControlPoint/MediaServer/CmdBrowseSearch.h"
#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/MediaServer/ContentServerControlPointModule.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "platform/ILib/ILibLifeTime.h"
#include "platform/UPnPUtil/UPnPDIDL.h"
#include "platform/zo/zoPtrList.h"
#include "platform/zoLog/zoLog.h"

namespace {

const char* const kConfigFile = "ExampleHost.ini";

enum { kExit_OK = 0, kExit_Failed = 1, kExit_Usage = 2 };

volatile sig_atomic_t gInterrupted = 0;

void sOnSignal(int)
{
    gInterrupted = 1;
}

// ---- The self-check: a module of the host's own ----

enum { kEchoFirstID = 0xF000, kEchoLastID = 0xF0FF, kEchoCommandID = 0xF001, kSearchDevicesID = 0x30001000 };

// Asks the module to answer with a text after a delay.
class CmdEcho : public UPnPCommand {
public:
    CmdEcho(UPnPStack* aStack, const char* aText, int aDelayMs)
        : UPnPCommand(aStack, nullptr, kEchoCommandID), mText(aText), mDelayMs(aDelayMs)
    {
        performCommand(); // the stack owns the command from here on
    }
    std::string mText;
    int mDelayMs;
    std::string mReply; // written on the event-loop thread before completion
};

// What a timer keeps: the stack's context and the command's unique ID, never
// the command itself (it may be gone when the timer fires).
struct PendingEcho {
    OndexContext* context;
    unsigned long uniqueID;
};

// A host module serving CmdEcho: answers from the event loop.
class EchoModule : public UPnPControlPointModule {
public:
    explicit EchoModule(UPnPStack* aStack)
        : UPnPControlPointModule(aStack, kEchoFirstID, kEchoLastID, "Echo", kConfigFile)
    {
        AddModuleToStack(aStack);
    }
    void Start(UPnPStack* aStack, ILibBaseChain_t*) override { aStack->getStackInternal(nullptr, &mTimers, nullptr); }
    void Stop(UPnPStack*) override { mTimers = nullptr; }
    const char* GetCommandName(UPnPCommand* aCommand) override
    {
        return aCommand->mCommandID == kEchoCommandID ? "Echo" : nullptr;
    }
    bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) override
    {
        if (aCommand->mCommandID == kSearchDevicesID) {
            // Offered by the stack module; a device module would search again.
            ++mSearches;
            return true;
        }
        if (aCommand->mCommandID != kEchoCommandID)
            return false;
        CmdEcho* echo = static_cast<CmdEcho*>(aCommand);
        PendingEcho* pending = new PendingEcho{aStack->GetOndexContext(), echo->mUniqueID};
        ILibLifeTime_AddEx(mTimers, pending, echo->mDelayMs, sAnswer, sForget);
        return true;
    }

private:
    // Event-loop thread.
    static void sAnswer(void* aKey)
    {
        PendingEcho* pending = static_cast<PendingEcho*>(aKey);
        UPnPCommand* command = pending->context->GetEntryByUniqueID(pending->uniqueID, kEchoCommandID);
        if (command != nullptr) { // found: the command-list lock is held
            CmdEcho* echo = static_cast<CmdEcho*>(command);
            echo->mReply = "echo: " + echo->mText;
            pending->context->SetCommandCompletedNoDevice(command, 0, true);
        }
        delete pending;
    }
    static void sForget(void* aKey) { delete static_cast<PendingEcho*>(aKey); }

    ILibLifeTime_t* mTimers = nullptr;

public:
    int mSearches = 0; // host's thread
};

// ---- The host ----

struct Seen {
    unsigned long uniqueID;
    int error;
};

class Host {
public:
    explicit Host(bool aDevices)
        : mStack(sWakeUp, sCompletion, this, kConfigFile)
    {
        mEcho = new EchoModule(&mStack); // the stack owns its modules
        if (aDevices) {
            new UPnPRendererControlPointModule(&mStack, kConfigFile);
            new UPnPContentServerControlPointModule(&mStack, kConfigFile);
            mPush = new PushControllerModule(&mStack, nullptr, nullptr, kConfigFile, 8, "PushController");
        }
    }

    UPnPStack& Stack() { return mStack; }
    EchoModule* Echo() { return mEcho; }
    PushControllerModule* Push() { return mPush; }

    // Handles completions for at most aMs milliseconds, or until aDone holds
    // (checked after each round) or Ctrl-C.
    bool Pump(const std::function<bool()>& aDone, int aMs)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(aMs);
        for (;;) {
            mStack.handleEvent();
            if (aDone && aDone())
                return true;
            auto now = std::chrono::steady_clock::now();
            if (now >= end || gInterrupted)
                return false;
            std::unique_lock<std::mutex> lock(mMutex);
            auto wake = std::min(end, now + std::chrono::milliseconds(200));
            mWake.wait_until(lock, wake, [this] { return mPending; });
            mPending = false;
        }
    }
    // The error of a command once completed; kOndexStatus_NoAnswer when it did not
    // complete within aMs.
    int Wait(UPnPCommand* aCommand, int aMs = 10000)
    {
        unsigned long id = aCommand->mUniqueID;
        int error = kOndexStatus_NoAnswer;
        Pump([&] { return Completed(id, &error); }, aMs);
        return error;
    }
    bool Completed(unsigned long aUniqueID, int* anError)
    {
        for (const Seen& s : mSeen)
            if (s.uniqueID == aUniqueID) {
                *anError = s.error;
                return true;
            }
        return false;
    }

    // The first renderer or server named so (friendly name or UDN) that is
    // listed, searching for at most the wait time.
    UPnPDeviceBase* Find(int aKind, const std::string& aName)
    {
        UPnPDeviceBase* found = nullptr;
        int waitMs = 1000 * WaitSeconds();
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (found == nullptr && std::chrono::steady_clock::now() < end && !gInterrupted) {
            mStack.searchDevices();
            Pump([&] { return (found = Lookup(aKind, aName)) != nullptr; }, 1000);
        }
        return found;
    }
    UPnPDeviceBase* Lookup(int aKind, const std::string& aName)
    {
        for (UPnPDeviceBase* d : mDevices)
            if (d->getDeviceType() == aKind &&
                (aName == d->mFriendlyName.c_str() || aName == d->mUDN.c_str() ||
                 aName == std::string("uuid:") + d->mUDN.c_str()))
                return d;
        return nullptr;
    }
    static int WaitSeconds()
    {
        const char* text = getenv("ONDEX_EXAMPLE_WAIT");
        int seconds = text != nullptr ? atoi(text) : 0;
        return seconds > 0 ? seconds : 5;
    }

    std::function<void(UPnPCommand*)> mOnCompletion; // the running sub-command's own view
    std::function<void(const char* aSign, UPnPDeviceBase*)> mOnDevice;
    std::vector<UPnPDeviceBase*> mDevices;
    std::vector<Seen> mSeen;
    int mEchoes = 0;

private:
    // Completing thread: a signal only.
    static void sWakeUp(UPnPCommand*, void* aUser)
    {
        Host* host = static_cast<Host*>(aUser);
        std::lock_guard<std::mutex> lock(host->mMutex);
        host->mPending = true;
        host->mWake.notify_one();
    }
    // Host's thread, inside handleEvent.
    static void sCompletion(UPnPCommand* aCommand, void* aUser)
    {
        static_cast<Host*>(aUser)->OnCompletion(aCommand);
    }
    void OnCompletion(UPnPCommand* aCommand)
    {
        UPnPDeviceBase* added = nullptr;
        UPnPDeviceBase* removed = nullptr;
        switch (aCommand->mCommandID) {
        case kCmdRendererAdded_ID:
            added = static_cast<CmdRendererAdded*>(aCommand)->mRenderer;
            break;
        case kCmdContentServerAdded_ID:
            added = static_cast<CmdContentServerAdded*>(aCommand)->mContentServer;
            break;
        case kCmdRendererRemoved_ID:
        case kCmdContentServerRemoved_ID:
            removed = static_cast<CmdDeviceRemoved*>(aCommand)->mDevice;
            break;
        case kEchoCommandID:
            ++mEchoes;
            printf("command %lu: error %d, %s\n", (unsigned long)aCommand->mUniqueID, (int)aCommand->mError,
                   static_cast<CmdEcho*>(aCommand)->mReply.c_str());
            break;
        default:
            break;
        }
        if (added != nullptr && aCommand->mError == kOndexStatus_OK) {
            mDevices.push_back(added);
            if (mOnDevice)
                mOnDevice("+", added);
        }
        if (removed != nullptr) {
            for (size_t i = 0; i < mDevices.size(); ++i)
                if (mDevices[i] == removed) {
                    if (mOnDevice)
                        mOnDevice("-", removed);
                    mDevices.erase(mDevices.begin() + (long)i);
                    break;
                }
        }
        if (mOnCompletion)
            mOnCompletion(aCommand);
        mSeen.push_back(Seen{aCommand->mUniqueID, (int)aCommand->mError});
    }

    UPnPStack mStack;
    EchoModule* mEcho = nullptr;
    PushControllerModule* mPush = nullptr;
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mPending = false;
};

const char* KindName(UPnPDeviceBase* aDevice)
{
    return aDevice->getDeviceType() == kUPnPDevice_Renderer ? "renderer" : "server";
}

void PrintDevice(const char* aSign, UPnPDeviceBase* aDevice)
{
    printf("%s %-8s  %-30s  %s  %s\n", aSign, KindName(aDevice), aDevice->mFriendlyName.c_str(),
           aDevice->mUDN.c_str(), aDevice->mLocationURL.c_str());
    fflush(stdout);
}

int Usage(const char* aMessage)
{
    fprintf(stderr, "%s (commands: list [seconds] | browse <server> [<container ID>] | "
                    "play <server> <item ID> <renderer> | push <file> <renderer> | volume <renderer> <0-100>)\n",
            aMessage);
    return kExit_Usage;
}

// A whole decimal number in [aMin, aMax].
bool ParseNumber(const char* aText, long aMin, long aMax, long* aValue)
{
    char* end = nullptr;
    long value = strtol(aText, &end, 10);
    if (end == aText || *end != '\0' || value < aMin || value > aMax)
        return false;
    *aValue = value;
    return true;
}

const char* StateName(int aState)
{
    static const char* const kNames[] = {"PLAYING",   "STOPPED",       "PAUSED_PLAYBACK", "PAUSED_RECORDING",
                                         "RECORDING", "TRANSITIONING", "NO_MEDIA_PRESENT"};
    return aState >= 0 && aState < (int)(sizeof kNames / sizeof kNames[0]) ? kNames[aState] : "UNKNOWN";
}

std::string Clock(uint32_t aSeconds)
{
    if (aSeconds == 0xFFFFFFFFu)
        return "--:--:--";
    char text[32];
    snprintf(text, sizeof text, "%u:%02u:%02u", aSeconds / 3600, aSeconds / 60 % 60, aSeconds % 60);
    return text;
}

// ---- Sub-commands ----

int List(Host& aHost, int aSeconds)
{
    aHost.mOnDevice = PrintDevice;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(aSeconds);
    while (std::chrono::steady_clock::now() < end && !gInterrupted) {
        aHost.Stack().searchDevices();
        aHost.Pump(nullptr, 2000);
    }
    return kExit_OK;
}

// One object of a browse answer, copied out before the command goes.
struct Object {
    std::string id, title, upnpClass, protocolInfo;
    bool container = false;
    zoPackedData_t* entry = nullptr;
    zoPackedData_t* resources = nullptr;
};

struct Objects {
    std::vector<Object> list;
    ~Objects()
    {
        for (Object& o : list) {
            zoPackedData_Free(o.entry);
            zoPackedData_Free(o.resources);
        }
    }
};

// The properties asked for by name rather than "*": a server that reads the
// filter as a list (minidlna) drops the resources from "*,ALLIP", which the
// library sends on a host with addresses on several networks.
const char* const kBrowseFilter = "dc:creator,upnp:artist,upnp:album,res,res@size,res@duration,res@bitrate,"
                                  "res@protocolInfo,res@resolution";

// Browses anObjectID (its children, or its metadata with aMetadata); the error.
int Browse(Host& aHost, UPnPContentServer* aServer, const std::string& anObjectID, bool aMetadata, Objects* anOut)
{
    CmdBrowse2* browse = new CmdBrowse2(aServer, anObjectID.c_str(), 0, aMetadata ? 0 : 1000, kBrowseFilter, "");
    unsigned long id = browse->mUniqueID;
    aHost.mOnCompletion = [&](UPnPCommand* aCommand) {
        if (aCommand->mUniqueID != id)
            return;
        CmdBrowseSearch* result = static_cast<CmdBrowseSearch*>(aCommand);
        uint32_t count = result->mData != nullptr ? zoPtrList_GetCount(result->mData) : 0;
        for (uint32_t i = 0; i < count; ++i) {
            Object o;
            CDSEntryInfo* entry = result->NewEntryInfo(i);
            CDSResourceInfo* resources = result->NewResourceInfo(i);
            o.id = entry->GetInfoAsCString(kUPnPDIDL_Entry_ID).c_str();
            o.title = entry->GetInfoAsCString(kUPnPDIDL_Entry_Title).c_str();
            o.upnpClass = entry->GetInfoAsCString(kUPnPDIDL_Entry_Class).c_str();
            o.container = entry->IsContainer();
            if (resources->GetResourceCount() > 0)
                o.protocolInfo = resources->GetInfoAsCString(0, kUPnPDIDL_Res_ProtocolInfo).c_str();
            o.entry = zoPackedData_Duplicate(entry->GetPackedData());
            o.resources = zoPackedData_Duplicate(resources->GetPackedData());
            delete entry;
            delete resources;
            anOut->list.push_back(o);
        }
    };
    int error = aHost.Wait(browse, 15000);
    aHost.mOnCompletion = nullptr;
    return error;
}

int BrowseCommand(Host& aHost, const std::string& aServer, const std::string& aContainer)
{
    UPnPContentServer* server = static_cast<UPnPContentServer*>(aHost.Find(kUPnPDevice_ContentServer, aServer));
    if (server == nullptr)
        return Usage(("no media server named '" + aServer + "' found").c_str());
    Objects objects;
    int error = Browse(aHost, server, aContainer, false, &objects);
    if (error != kOndexStatus_OK) {
        fprintf(stderr, "browse of '%s' on '%s' failed with error %d\n", aContainer.c_str(),
                server->mFriendlyName.c_str(), error);
        return error > 0 ? kExit_Usage : kExit_Failed; // a UPnP error (701: no such object) or ours
    }
    for (const Object& o : objects.list)
        printf("%s\t%s\t%s\t%s\n", o.id.c_str(), o.title.c_str(), o.upnpClass.c_str(),
               o.container ? "(container)" : o.protocolInfo.c_str());
    printf("%zu object(s) in '%s'\n", objects.list.size(), aContainer.c_str());
    return kExit_OK;
}

// Sets aURI with its records on the renderer, plays it and prints the state,
// position and volume each second until it ends, the renderer goes or Ctrl-C.
int PlayOn(Host& aHost, UPnPRenderer* aRenderer, const zoCString& aURI, zoPackedData_t* anEntry,
           zoPackedData_t* aResources)
{
    std::string udn = aRenderer->mUDN.c_str();
    auto gone = [&] {
        return aHost.Stack().getDeviceByUDN(udn.c_str(), kUPnPDevice_Renderer, false) == nullptr;
    };
    bool subscribed = aHost.Wait(aRenderer->SubscribeToEvents()) == kOndexStatus_OK;
    if (!subscribed)
        fprintf(stderr, "no events from '%s': the state shown is the polled one\n", aRenderer->mFriendlyName.c_str());
    printf("playing %s on '%s'\n", aURI.c_str(), aRenderer->mFriendlyName.c_str());
    int error = aHost.Wait(new CmdSetURI2(aRenderer, aURI, anEntry, aResources, false));
    if (error == kOndexStatus_OK && !gone())
        error = aHost.Wait(new CmdPlayMedia(aRenderer, 1L));
    if (gone()) {
        fprintf(stderr, "renderer '%s' went away\n", udn.c_str());
        return kExit_Failed;
    }
    if (error != kOndexStatus_OK) {
        fprintf(stderr, "the renderer refused to play: error %d\n", error);
        return kExit_Failed;
    }
    bool started = false;
    int idle = 0;
    uint32_t elapsed = 0xFFFFFFFFu, duration = 0;
    aHost.mOnCompletion = [&](UPnPCommand* aCommand) {
        if (aCommand->mCommandID == kCmdGetPosition_ID && aCommand->mError == kOndexStatus_OK) {
            elapsed = static_cast<CmdGetPosition*>(aCommand)->mRelativeTime;
            duration = static_cast<CmdGetPosition*>(aCommand)->mTrackDuration;
        }
    };
    while (!gInterrupted) {
        aHost.Pump(gone, 1000);
        if (gone()) {
            aHost.mOnCompletion = nullptr;
            fprintf(stderr, "renderer '%s' went away while playing\n", udn.c_str());
            return kExit_Failed;
        }
        new CmdGetPosition(aRenderer, true); // its answer shows in the next line
        int state = aRenderer->mState.mTransportState;
        if (duration == 0)
            duration = aRenderer->mState.mTrackDuration;
        printf("%-16s %s / %s  volume %d%s\n", StateName(state), Clock(elapsed).c_str(),
               Clock(duration != 0 ? duration : 0xFFFFFFFFu).c_str(),
               (int)aRenderer->mState.mVolume, aRenderer->mState.mfMute ? " (muted)" : "");
        fflush(stdout);
        if (state == kUPnPPlayState_Playing || state == kUPnPPlayState_PausedPlayback)
            started = true;
        else if (started && (state == kUPnPPlayState_Stopped || state == kUPnPPlayState_NoMediaPresent))
            break; // the end of the item
        else if (!started && ++idle > 15) {
            fprintf(stderr, "the renderer did not start playing\n");
            return kExit_Failed;
        }
    }
    aHost.mOnCompletion = nullptr;
    if (gInterrupted)
        printf("interrupted\n");
    if (!gone()) {
        gInterrupted = 0; // the stop still runs after Ctrl-C
        aHost.Wait(new CmdStopMedia(aRenderer), 5000);
        if (subscribed && !gone())
            aHost.Wait(aRenderer->UnSubscribeToEvents(), 5000);
    }
    printf("stopped\n");
    return kExit_OK;
}

int PlayCommand(Host& aHost, const std::string& aServer, const std::string& anItem, const std::string& aRenderer)
{
    UPnPContentServer* server = static_cast<UPnPContentServer*>(aHost.Find(kUPnPDevice_ContentServer, aServer));
    if (server == nullptr)
        return Usage(("no media server named '" + aServer + "' found").c_str());
    UPnPRenderer* renderer = static_cast<UPnPRenderer*>(aHost.Find(kUPnPDevice_Renderer, aRenderer));
    if (renderer == nullptr)
        return Usage(("no renderer named '" + aRenderer + "' found").c_str());
    Objects objects;
    int error = Browse(aHost, server, anItem, true, &objects);
    if (error != kOndexStatus_OK || objects.list.empty() || objects.list[0].container) {
        fprintf(stderr, "no item '%s' on '%s'%s\n", anItem.c_str(), server->mFriendlyName.c_str(),
                error != kOndexStatus_OK ? (" (error " + std::to_string(error) + ")").c_str() : "");
        return kExit_Usage;
    }
    Object& item = objects.list[0];
    bool firstPass = false;
    int index = renderer->GetBestResourceIndex(item.resources, &firstPass, "");
    if (index < 0) {
        fprintf(stderr, "renderer '%s' plays none of the resources of '%s'\n", renderer->mFriendlyName.c_str(),
                item.title.c_str());
        return kExit_Failed;
    }
    CDSResourceInfo resources(zoPackedData_Duplicate(item.resources), nullptr);
    zoCString uri = resources.GetInfoAsCString((unsigned long)index, kUPnPDIDL_Res_URI);
    printf("'%s': resource %d, %s\n", item.title.c_str(), index,
           resources.GetInfoAsCString((unsigned long)index, kUPnPDIDL_Res_ProtocolInfo).c_str());
    return PlayOn(aHost, renderer, uri, item.entry, item.resources);
}

int PushCommand(Host& aHost, const std::string& aFile, const std::string& aRenderer)
{
    struct stat info;
    if (stat(aFile.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(aFile.c_str(), R_OK) != 0)
        return Usage(("no readable file '" + aFile + "'").c_str());
    UPnPRenderer* renderer = static_cast<UPnPRenderer*>(aHost.Find(kUPnPDevice_Renderer, aRenderer));
    if (renderer == nullptr)
        return Usage(("no renderer named '" + aRenderer + "' found").c_str());
    char path[PATH_MAX];
    std::string absolute = realpath(aFile.c_str(), path) != nullptr ? path : aFile;
    zoPackedData_t* entry = nullptr;
    zoPackedData_t* resources = nullptr;
    int code = 0;
    zoCString uri = aHost.Push()->GetURI(renderer, absolute.c_str(), &entry, &resources, &code);
    if (uri.IsEmpty()) {
        fprintf(stderr, "'%s' cannot be published for '%s'\n", aFile.c_str(), renderer->mFriendlyName.c_str());
        zoPackedData_Free(entry);
        zoPackedData_Free(resources);
        return kExit_Failed;
    }
    int result = PlayOn(aHost, renderer, uri, entry, resources);
    zoPackedData_Free(entry);
    zoPackedData_Free(resources);
    return result;
}

int VolumeCommand(Host& aHost, const std::string& aRenderer, long aVolume)
{
    UPnPRenderer* renderer = static_cast<UPnPRenderer*>(aHost.Find(kUPnPDevice_Renderer, aRenderer));
    if (renderer == nullptr)
        return Usage(("no renderer named '" + aRenderer + "' found").c_str());
    // SetVolume is not notified: the renderer's event tells that it went.
    bool subscribed = aHost.Wait(renderer->SubscribeToEvents()) == kOndexStatus_OK;
    bool seen = false;
    aHost.mOnCompletion = [&](UPnPCommand* aCommand) {
        if (aCommand->mCommandID == kCmdStateChange_ID && aCommand->mError == kOndexStatus_OK &&
            static_cast<CmdStateChange*>(aCommand)->mVolume == aVolume)
            seen = true;
    };
    new CmdSetVolume(renderer, kCmdSetVolume_Absolute, aVolume);
    std::string udn = renderer->mUDN.c_str();
    aHost.Pump([&] { return seen || aHost.Stack().getDeviceByUDN(udn.c_str(), kUPnPDevice_Renderer, false) == nullptr; },
               subscribed ? 5000 : 1000);
    aHost.mOnCompletion = nullptr;
    if (aHost.Stack().getDeviceByUDN(udn.c_str(), kUPnPDevice_Renderer, false) == nullptr) {
        fprintf(stderr, "renderer '%s' went away\n", udn.c_str());
        return kExit_Failed;
    }
    if (subscribed)
        aHost.Wait(renderer->UnSubscribeToEvents(), 5000);
    if (subscribed && !seen) {
        fprintf(stderr, "renderer '%s' did not report volume %ld\n", renderer->mFriendlyName.c_str(), aVolume);
        return kExit_Failed;
    }
    printf("volume of '%s': %d\n", renderer->mFriendlyName.c_str(), (int)renderer->mState.mVolume);
    return kExit_OK;
}

int SelfCheck(Host& aHost)
{
    aHost.Stack().searchDevices(); // never reaches the host: completed inside the stack
    new CmdEcho(&aHost.Stack(), "first", 30);
    new CmdEcho(&aHost.Stack(), "second", 10);
    new CmdEcho(&aHost.Stack(), "third", 20);
    aHost.Pump([&] { return aHost.mEchoes >= 3; }, 10000);
    printf("%d completions received, device search offered %d time(s)\n", aHost.mEchoes, aHost.Echo()->mSearches);
    return aHost.mEchoes == 3 && aHost.Echo()->mSearches == 1 ? kExit_OK : kExit_Failed;
}

// "config" in the folder of the running executable.
std::string DefaultConfigFolder()
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "config";
    std::string executable(path, (size_t)length);
    size_t slash = executable.rfind('/');
    return (slash == std::string::npos ? std::string(".") : executable.substr(0, slash)) + "/config";
}

bool IsDirectory(const char* aPath)
{
    struct stat info;
    return stat(aPath, &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string folder = DefaultConfigFolder();
    if (!args.empty() && IsDirectory(args[0].c_str())) {
        folder = args[0];
        args.erase(args.begin());
    }
    // Arguments first: a bad one is reported before anything starts.
    std::string command = args.empty() ? "" : args[0];
    long number = 0;
    if (command == "list") {
        if (args.size() > 2 || (args.size() == 2 && !ParseNumber(args[1].c_str(), 1, 3600, &number)))
            return Usage("list takes a number of seconds (1-3600)");
    } else if (command == "browse") {
        if (args.size() < 2 || args.size() > 3)
            return Usage("browse takes a server and an optional container ID");
    } else if (command == "play") {
        if (args.size() != 4)
            return Usage("play takes a server, an item ID and a renderer");
    } else if (command == "push") {
        if (args.size() != 3)
            return Usage("push takes a file and a renderer");
    } else if (command == "volume") {
        if (args.size() != 3 || !ParseNumber(args[2].c_str(), 0, 100, &number))
            return Usage("volume takes a renderer and a volume of 0 to 100");
    } else if (!command.empty()) {
        return Usage(("unknown command '" + command + "'").c_str());
    }

    if (getenv("ONDEX_LOG_LEVEL") == nullptr)
        zoLog_SetLevel(command.empty() ? kzoLog_Info : kzoLog_Warning);
    if (access((folder + "/ConfigPath.ini").c_str(), R_OK) != 0)
        zoLog(kzoLog_Warning, 0, "Configuration folder '%s' holds no readable ConfigPath.ini: running on defaults\n",
              folder.c_str());
    setenv("ONDEX_CONFIG_PATH", folder.c_str(), 1);

    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = sOnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    Host host(!command.empty());
    if (!host.Stack().start()) {
        fprintf(stderr, "the stack did not start\n");
        return kExit_Failed;
    }
    int result;
    if (command == "list")
        result = List(host, number > 0 ? (int)number : 5);
    else if (command == "browse")
        result = BrowseCommand(host, args[1], args.size() > 2 ? args[2] : "0");
    else if (command == "play")
        result = PlayCommand(host, args[1], args[2], args[3]);
    else if (command == "push")
        result = PushCommand(host, args[1], args[2]);
    else if (command == "volume")
        result = VolumeCommand(host, args[1], number);
    else
        result = SelfCheck(host);
    host.mOnCompletion = nullptr;
    host.mOnDevice = nullptr;
    host.Stack().stop(); // pending commands reach the host with -7
    return result;
}
