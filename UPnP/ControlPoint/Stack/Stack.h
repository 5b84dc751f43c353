#ifndef UPNP_CONTROLPOINT_STACK_STACK_H
#define UPNP_CONTROLPOINT_STACK_STACK_H

#include "platform/zoLog/zoExport.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoSocketPolicy.h"

typedef struct ILibLifeTime ILibLifeTime_t;
struct ILibWebClient_Module;
struct UPnPHook;
class UPnPCommand;
class UPnPControlPointModule;
class UPnPDeviceBase;
class UPnPStackControlPointModule;
class zoCondition;
typedef struct zoConfigFile zoConfigFile_t;

// The object a host drives: configuration, modules, the event-loop context
// with its command list, start and stop, and the road of every command from
// the performing thread to the host's completion handling.
//
// Threads: construction, modules, start, stop, performing and handleEvent
// belong to the host's thread; completions come from the event-loop thread
// ("OndexStack") or wherever a module completes.
class ONDEX_API UPnPStack {
public:
    // Called on the completing thread when a completed command waits. It is a
    // signal only: the host must not dereference the command outside
    // handleEvent (it may be handled and deleted by then).
    typedef void (*WakeUpCallback)(UPnPCommand* aCommand, void* aUser);
    // Called on the host's thread, inside handleEvent, for each notified
    // command; the command is deleted after the call.
    typedef void (*CompletionCallback)(UPnPCommand* aCommand, void* aUser);

    UPnPStack(WakeUpCallback aWakeUp, CompletionCallback aCompletion, void* aUser, const zoCString& aConfigFile);
    // No callbacks: the host waits with waitCommand.
    explicit UPnPStack(const zoCString& aConfigFile);
    // The host stops the stack first; a stack still running is stopped here.
    // Deletes the modules and any command still listed.
    ~UPnPStack();

    UPnPStack(const UPnPStack&) = delete;
    UPnPStack& operator=(const UPnPStack&) = delete;

    OndexContext* GetOndexContext() { return mContext; }
    bool isRunning() const { return mfRunning.load() != 0; }
    bool isGlobal() const { return mfGlobal.load() != 0; }
    zoCString getConfigReadOnlyPath() const { return mConfigReadOnlyPath; }
    zoCString getConfigReadWritePath() const { return mConfigReadWritePath; }
    const zoCString& getConfigFile() const { return mConfigFile; }
    zoSocketPolicy_t* getSocketPolicy() { return mSocketPolicy; }
    UPnPHook* getUPnPHook() { return mHook; }
    // Fills each non-NULL out-pointer: the event loop (NULL without one), the
    // lifetime timers and the shared HTTP client.
    void getStackInternal(ILibBaseChain_t** aChain, ILibLifeTime_t** aLifeTime, ILibWebClient_Module** aClient);

    // Thread-safe; 1 first, never 0 (also after wrapping).
    unsigned long GetNextUniqueID();
    // Sets the value the counter gives out next (tests of the wrap).
    void setNextUniqueID(unsigned long aNext) { mUniqueID.store((uint32_t)aNext); }
    // The text of a completion code (ILibError_GetErrorStr's table: the
    // library's codes, transport codes, HTTP statuses, UPnP and AV action
    // codes); static, never null.
    const char* GetErrorStr(int aCode);

    // GLOBAL (true, the default) or LOCAL socket mode.
    void setUPnPGlobal(bool aGlobal);
    // The socket policy's functions (the stack is the policy's user data).
    // LOCAL: only the local host's addresses are offered.
    static int getLocalIPAddressListFunc(zoSocketPolicy_t* aPolicy, uint32_t** aAddresses, int aArg);
    static int acceptConnectionCallback(zoSocketPolicy_t* aPolicy, uint32_t aFirst, uint32_t aSecond);

    // Modules, in insertion order, the stack module first.
    // False when the name is taken: the module is kept aside and deleted when
    // the stack is destroyed.
    bool AddControlPointModule(UPnPControlPointModule* aModule);
    UPnPControlPointModule* GetModule(const char* aName);
    bool HasModule(const char* aName) { return GetModule(aName) != nullptr; }
    UPnPStackControlPointModule* GetStackModule() { return mStackModule; }
    const char* GetCommandName(UPnPCommand* aCommand);
    // The command's completed(), then every module's CommandCompleted (unless
    // completed() took the completion back: the command stays pending).
    void CommandCompleted(UPnPCommand* aCommand);
    void AddDependenciesModules();
    void StartControlPointModules(ILibBaseChain_t* aChain);
    void StopControlPointModules();

    // Start-up; true when running afterwards. On failure everything made is
    // unwound and the stack stays stopped.
    bool start();
    // Blocking stop: every command reaches the host or is cancelled, then the
    // lists are emptied. Waits for a handleEvent running on another thread.
    void stop();
    // One step of the step-wise stop: a completed command for the host, to be
    // passed to handledCommand; NULL when the stop is complete.
    UPnPCommand* getCommandToHandleOnStop();

    // Handing over (through UPnPCommand::performCommand and friends).
    void pushCommand(UPnPCommand* aCommand);
    void performCommand(UPnPCommand* aCommand);
    // Performs again a command that is still listed and pending (completed()
    // took its completion back), with the refusals of performCommand.
    void performListedCommand(UPnPCommand* aCommand);
    void executeCommand(UPnPCommand* aCommand);
    // Records the error under the command-list lock and wakes the host when
    // the command is one it is told of.
    void commandFailed(UPnPCommand* aCommand, int aError);
    bool doPerformCommand(UPnPCommand* aCommand, bool aToOthers);

    // Host side. waitCommand: false at once without a condition (a wake-up
    // callback was given); otherwise waits until a completion is pending or
    // the stack is not running, and answers whether it runs.
    bool waitCommand();
    void handleEvent();
    UPnPCommand* getCommandToHandle();
    void handledCommand(UPnPCommand* aCommand);
    // Cancels (-7) every uncompleted command built on the device
    // (UPnPCommand::isFromDevice) and signals once when one was cancelled.
    void deviceRemoveCommands(UPnPDeviceBase* aDevice);

    // Devices, in the order they were added. The list is changed on the
    // host's thread only; the look-ups may run on any thread and walk it
    // under the command-list lock. A device found on another thread stays
    // valid while that thread holds the command-list lock.
    // Appends; the stack owns the device from here on. Added during a stop,
    // the device is detached from the engine (no handle, being removed).
    void addDevice(UPnPDeviceBase* aDevice);
    // The first device with this engine handle and (aKind not 0) this kind;
    // NULL for a NULL handle.
    UPnPDeviceBase* getDevice(void* aHandle, int aKind);
    // The first device whose engine handle the stack cleared and whose former
    // handle is this one (and, aKind not 0, of this kind); NULL for a NULL
    // handle. The removed and release commands of a stop find their devices
    // this way.
    UPnPDeviceBase* getDetachedDevice(void* aFormerHandle, int aKind);
    // From the event loop's end in a stop to the stop's end: the engine's
    // control points are gone, device objects no longer have engine handles.
    bool areDevicesDetached() const { return mfDevicesDetached != 0; }
    // The first device with this UDN; NULL when its kind differs from a
    // non-zero aKind, or when its removal is in progress and not
    // aEvenIfRemoving.
    UPnPDeviceBase* getDeviceByUDN(const zoCString& aUDN, int aKind, bool aEvenIfRemoving);
    // A device of each kind, skipping devices being removed (and, aLocalOnly,
    // those not on this host). A local device wins over a remote one; among
    // local devices the last, among remote ones the first. True when both
    // were found.
    bool getDevicePair(int aKind1, int aKind2, UPnPDeviceBase** aOut1, UPnPDeviceBase** aOut2, bool aLocalOnly);
    unsigned long getDelaySinceDeviceWasLastSeen(UPnPDeviceBase* aDevice);
    // Logs, clears the engine handle, calls removed(), takes the device off
    // the list and deletes it. Nothing for NULL.
    void deviceRemoved(UPnPDeviceBase* aDevice);
    size_t getDeviceCount();

    // Running: performs a device search (offered to every module). Stopped:
    // logs and does nothing.
    void searchDevices();
    // Manual discovery: a CmdManuallyAddDevice (UDN, description URL, device
    // type) or CmdManuallyRemoveDevice (UDN, description URL) for every device
    // kind's manual client. A stopped stack's performing refuses them.
    void addDevice(const char* aFirst, const char* aSecond, const char* aThird);
    void removeDevice(const char* aFirst, const char* aSecond);
    // A device re-announced itself: refreshes the last-seen time of the device
    // object of that UDN (any kind; objects being removed are skipped).
    // Host's thread.
    void HandleSSDPAlive(const char* aUDN, const char* aDeviceType);

    // Context callbacks (aUser is the stack).
    static void stackCallback(void* aUser, void* aCommand);
    static unsigned long newCommandCallback(void* aUser, long aCommandID, void* aDevice);

private:
    void init(WakeUpCallback aWakeUp, CompletionCallback aCompletion, void* aUser, const zoCString& aConfigFile);
    bool startWithConfig(zoConfigFile_t* aConfig);
    void unwindStart();
    void handleCompletedCommands();
    bool acquireHandling(bool aWait);
    void releaseHandling();
    void cancelRemainingCommands();
    std::vector<unsigned long> pendingCommandIDs();
    void cancelCommandsPendingAtStop(const std::vector<unsigned long>& aUniqueIDs);
    bool commandListIsEmpty(); // under the command-list lock
    void deleteRemainingCommands();
    void endLayers();
    void detachDevices();
    void removeRemainingDevices();

    std::atomic<uint32_t> mUniqueID;
    OndexContext* mContext;
    CompletionCallback mCompletion;
    WakeUpCallback mWakeUp;
    void* mUser;
    ILibLifeTime_t* mLifeTime;
    ILibWebClient_Module* mWebClient;
    UPnPCommandList mCommands;
    std::vector<UPnPDeviceBase*> mDevices;
    std::vector<UPnPControlPointModule*> mModules;
    std::vector<UPnPControlPointModule*> mRefusedModules;
    UPnPStackControlPointModule* mStackModule;
    std::atomic<uint8_t> mfRunning;
    std::atomic<bool> mfHandlingEvents;
    // Held by handleEvent and by the stop for their whole run.
    std::atomic<bool> mfInHandleEvent;
    std::atomic<std::thread::id> mHandleEventThread;
    zoCondition* mCondition;
    zoCString mConfigReadOnlyPath;
    zoCString mConfigReadWritePath;
    zoCString mConfigFile;
    zoSocketPolicy_t* mSocketPolicy;
    UPnPHook* mHook;
    void* mIPAddressMonitor;
    std::atomic<uint8_t> mfGlobal;
    int32_t mStopState;
    uint8_t mfSocketLayer;
    // From the loop's end in a stop to the stop's end: devices added then get
    // no engine handle (the engine records went with the loop).
    uint8_t mfDevicesDetached;
};

// The IP-address monitor's callback (aUser is the stack): performs an
// address-change event.
ONDEX_API void sUPnPStackIPAddressChanged(void* aUser);

#endif
