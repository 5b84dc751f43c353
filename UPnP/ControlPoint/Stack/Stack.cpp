/*
 * Runs the control-point side of the UPnP stack: it keeps the command list, the device list and
 * the modules, and starts and ends the event loop with the layers on it. A command is listed,
 * offered to the modules, completed later with an error code, then handled on a host thread and
 * deleted. The context's lock guards both lists, while two atomic flags keep handling to one
 * thread at a time. Stopping ends the loop first, then completes and handles what is left before
 * the remaining devices and commands are deleted.
 */
#include "UPnP/ControlPoint/Stack/Stack.h"

#include <algorithm>
#include <cstring>

#include "UPnP/ControlPoint/Stack/CmdManuallyAddDevice.h"
#include "UPnP/ControlPoint/Stack/CmdManuallyRemoveDevice.h"
#include "UPnP/ControlPoint/Stack/CmdSearchDevices.h"
#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "UPnP/ControlPoint/Stack/Device.h"
#include "UPnP/ControlPoint/Stack/EvtIPAddressChanged.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/StackControlPointModule.h"
#include "UPnP/Utilities/UPnPHook.h"
#include "platform/ILib/ILibChain.h"
#include "platform/ILib/ILibError.h"
#include "platform/ILib/ILibLifeTime.h"
#include "platform/ILib/ILibWebClient.h"
#include "platform/UPnPUtil/UPnPConfig.h"
#include "platform/zoLog/zoConfigConfig.h"
#include "platform/UPnPUtil/UPnPIPAddressMonitor.h"
#include "platform/zo/zoCondition.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoConfigFile.h"
#include "platform/zoLog/zoMemory.h"
#include "platform/zoLog/zoDebug.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoOS/zoSocket.h"
#include "platform/zoOS/zoThread.h"

enum { kLogModule = 5 };
// Rounds of cancel-and-handle at the end of a stop: follow-ups made while the
// final commands are handled are cancelled and handled in the next round.
enum { kMaxFinalHandlingRounds = 16 };

UPnPStack::UPnPStack(WakeUpCallback aWakeUp, CompletionCallback aCompletion, void* aUser, const zoCString& aConfigFile)
{
    init(aWakeUp, aCompletion, aUser, aConfigFile);
}

UPnPStack::UPnPStack(const zoCString& aConfigFile)
{
    init(nullptr, nullptr, nullptr, aConfigFile);
}

// Shared by both constructors. It makes the socket policy, the hook, the stack's own module and
// the context; the loop, the timers and the HTTP client are made by start().
void UPnPStack::init(WakeUpCallback aWakeUp, CompletionCallback aCompletion, void* aUser, const zoCString& aConfigFile)
{
    mUniqueID.store(0);
    mfRunning.store(0);
    mfHandlingEvents.store(false);
    mfInHandleEvent.store(false);
    mHandleEventThread.store(std::thread::id());
    mfGlobal.store(1);
    mStopState = 0;
    mfSocketLayer = 0;
    mfDevicesDetached = 0;
    mWakeUp = aWakeUp;
    mCompletion = aCompletion;
    mUser = aUser;
    mConfigFile = aConfigFile;
    mContext = nullptr;
    mStackModule = nullptr;
    mLifeTime = nullptr;
    mWebClient = nullptr;
    mSocketPolicy = nullptr;
    mHook = nullptr;
    mCondition = nullptr;
    mIPAddressMonitor = nullptr;

    zoDebug_LogLibraryInfo();
    // Without a "ConfigPath.ini" the stack runs on defaults, and says so.
    zoConfigConfig::GetConfigPaths(mConfigReadOnlyPath, mConfigReadWritePath, "ConfigPath.ini");
    zoConfigFile_t* config = zoConfigFile_Open(mConfigReadOnlyPath.c_str(), mConfigReadWritePath.c_str(),
                                               mConfigFile.c_str());

    // The stack is the policy's user data: the two static callbacks below get it back with
    // zoSocketPolicy_GetUserData.
    mSocketPolicy = zoSocketPolicy_New(0, this);
    zoSocketPolicy_Configure(mSocketPolicy, config, "upnp");
    zoSocketPolicy_SetFunc(mSocketPolicy, acceptConnectionCallback, getLocalIPAddressListFunc,
                           zoSocketPolicy_Default_MapLocalIPAddressToLoopBack);

    mHook = UPnPHook_New();
    UPnPHook_SetSupportFeature(mHook, 10, (int)zoConfigFile_GetUInt32(config, "upnp", "allip", 1));
    zoConfigFile_Close(config);

    // A host without a wake-up callback waits in waitCommand, which needs this condition. With a
    // callback it stays null and waitCommand returns false at once.
    if (mWakeUp == nullptr)
        mCondition = new zoCondition;
    mStackModule = new UPnPStackControlPointModule(this, mConfigFile);
    // The context works on this object's own command list and calls back with the stack as user
    // data, so it must not outlive the stack.
    mContext = new OndexContext(&mCommands, stackCallback, newCommandCallback, this);
}

UPnPStack::~UPnPStack()
{
    // The loop thread must not outlive the objects it uses.
    if (mfRunning.load()) {
        zoLog(kzoLog_Warning, kLogModule, "Stack destroyed while running: stopping it\n");
        stop();
    }
    // Devices and commands of a stack that never ran are released here.
    removeRemainingDevices();
    deleteRemainingCommands();
    // Goes after the devices and commands, whose removal takes the context's lock.
    delete mContext;
    mContext = nullptr;
    for (size_t i = 0; i < mModules.size(); ++i)
        delete mModules[i];
    mModules.clear();
    for (size_t i = 0; i < mRefusedModules.size(); ++i)
        delete mRefusedModules[i];
    mRefusedModules.clear();
    mStackModule = nullptr;
    delete mCondition;
    zoSocketPolicy_Delete(mSocketPolicy);
    UPnPHook_Delete(mHook);
}

// Each output may be null when it is not wanted. The timers and the client are null before a start
// and again after the layers have ended.
void UPnPStack::getStackInternal(ILibBaseChain_t** aChain, ILibLifeTime_t** aLifeTime, ILibWebClient_Module** aClient)
{
    if (aChain != nullptr)
        *aChain = mContext != nullptr ? mContext->GetBaseChain() : nullptr;
    if (aLifeTime != nullptr)
        *aLifeTime = mLifeTime;
    if (aClient != nullptr)
        *aClient = mWebClient;
}

// Zero is never handed out, which lets newCommandCallback use it for "no command". The counter
// holds the next ID: from 0 the first call returns 1 and stores 2. After 0xFFFFFFFF it wraps to 0,
// and the following call returns 1 again.
unsigned long UPnPStack::GetNextUniqueID()
{
    uint32_t current = mUniqueID.load();
    uint32_t id;
    // A failed exchange reloads current, so the ID is worked out anew from what another thread
    // stored.
    do {
        id = current != 0 ? current : 1;
    } while (!mUniqueID.compare_exchange_weak(current, id + 1));
    return id;
}

const char* UPnPStack::GetErrorStr(int aCode)
{
    return ILibError_GetErrorStr(aCode);
}

// Takes effect without a restart: the policy callbacks ask for the mode on each call.
void UPnPStack::setUPnPGlobal(bool aGlobal)
{
    mfGlobal.store(aGlobal ? 1 : 0);
    zoLog(kzoLog_Info, kLogModule, "UPnP stack mode set to %s\n", aGlobal ? "GLOBAL" : "LOCAL");
}

int UPnPStack::getLocalIPAddressListFunc(zoSocketPolicy_t* aPolicy, uint32_t** aAddresses, int aArg)
{
    UPnPStack* stack = static_cast<UPnPStack*>(zoSocketPolicy_GetUserData(aPolicy));
    if (stack != nullptr && !stack->isGlobal())
        return zoSocketGetLocalHostIPAddressList(aPolicy, aAddresses);
    return zoSocketPolicy_Default_GetIPAddressList(aPolicy, aAddresses, aArg);
}

// In LOCAL mode the first address is passed in both places, so the second one has no say in the
// decision.
int UPnPStack::acceptConnectionCallback(zoSocketPolicy_t* aPolicy, uint32_t aFirst, uint32_t aSecond)
{
    UPnPStack* stack = static_cast<UPnPStack*>(zoSocketPolicy_GetUserData(aPolicy));
    if (stack != nullptr && !stack->isGlobal())
        return zoSocketPolicy_Default_AcceptConnection(aPolicy, aFirst, aFirst);
    return zoSocketPolicy_Default_AcceptConnection(aPolicy, aFirst, aSecond);
}

// ---- Modules ----

bool UPnPStack::AddControlPointModule(UPnPControlPointModule* aModule)
{
    if (mfRunning.load()) {
        // The modules are started once, with the stack.
        zoLog(kzoLog_Error, kLogModule, "Module %s added while the stack runs (deleting it)\n",
              aModule->GetName().c_str());
        // A refused module still belongs to the stack and lives until the destructor; the caller
        // must not delete it after a false.
        mRefusedModules.push_back(aModule);
        return false;
    }
    if (GetModule(aModule->GetName().c_str()) != nullptr) {
        zoLog(kzoLog_Info, kLogModule, "Module %s already in the stack (deleting it)\n", aModule->GetName().c_str());
        // Deleted with the stack: the module's constructor is still running.
        mRefusedModules.push_back(aModule);
        return false;
    }
    mModules.push_back(aModule);
    zoLog(kzoLog_Info, kLogModule, "Added module %s to the stack\n", aModule->GetName().c_str());
    return true;
}

// Names are compared exactly, with case. A null or unknown name gives null, which
// AddControlPointModule takes as "not added yet".
UPnPControlPointModule* UPnPStack::GetModule(const char* aName)
{
    if (aName == nullptr)
        return nullptr;
    for (size_t i = 0; i < mModules.size(); ++i) {
        if (strcmp(mModules[i]->GetName().c_str(), aName) == 0)
            return mModules[i];
    }
    return nullptr;
}

// The first module that knows the command names it; the fallback text means the result is never
// null.
const char* UPnPStack::GetCommandName(UPnPCommand* aCommand)
{
    for (size_t i = 0; i < mModules.size(); ++i) {
        const char* name = mModules[i]->GetCommandName(aCommand);
        if (name != nullptr)
            return name;
    }
    return "Unknown";
}

void UPnPStack::CommandCompleted(UPnPCommand* aCommand)
{
    // The command's own completed() comes before the modules are told, because it may take the
    // completion back. getCommandToHandle has released the lock by now.
    aCommand->completed();
    // A command that took its completion back is not completed for the
    // modules either.
    mContext->Lock();
    bool pending = !aCommand->mfCompleted;
    mContext->Unlock();
    if (pending)
        return;
    for (size_t i = 0; i < mModules.size(); ++i)
        mModules[i]->CommandCompleted(aCommand);
}

void UPnPStack::AddDependenciesModules()
{
    // Modules added during the walk are appended and asked in their turn.
    for (size_t i = 0; i < mModules.size(); ++i)
        mModules[i]->AddDependenciesModules(this);
}

void UPnPStack::StartControlPointModules(ILibBaseChain_t* aChain)
{
    // Comes first so that modules added as dependencies are started by the loop below as well.
    // mfRunning is still 0 here, otherwise AddControlPointModule would refuse them.
    AddDependenciesModules();
    for (size_t i = 0; i < mModules.size(); ++i)
        mModules[i]->Start(this, aChain);
}

void UPnPStack::StopControlPointModules()
{
    for (size_t i = 0; i < mModules.size(); ++i)
        mModules[i]->Stop(this);
}

// ---- Start and stop ----

bool UPnPStack::start()
{
    // A second start is no error: it reports success and changes nothing.
    if (mfRunning.load())
        return true;
    zoConfigFile_t* config = zoConfigFile_Open(mConfigReadOnlyPath.c_str(), mConfigReadWritePath.c_str(),
                                               mConfigFile.c_str());
    bool started = startWithConfig(config);
    zoConfigFile_Close(config);
    return started;
}

// The order matters: the timers, the client, the modules and the address monitor are all made on
// the context's chain, so the chain comes first and the stack thread last. A failure takes down
// what was made so far and leaves mfRunning at 0.
bool UPnPStack::startWithConfig(zoConfigFile_t* aConfig)
{
    zoSocket_Init();
    // Remembers that the socket layer was initialised, so that whichever path ends the stack
    // undoes it exactly once.
    mfSocketLayer = 1;
    zoLog(kzoLog_Info, kLogModule, "UPnP stack mode at start is %s\n", isGlobal() ? "GLOBAL" : "LOCAL");

    if (!mContext->Start()) {
        zoLog(kzoLog_Error, kLogModule, "Cannot create the event loop\n");
        unwindStart();
        return false;
    }
    ILibBaseChain_t* chain = mContext->GetBaseChain();
    mLifeTime = ILibCreateLifeTime(chain);
    if (mLifeTime == nullptr) {
        zoLog(kzoLog_Error, kLogModule, "Cannot create the lifetime timers\n");
        unwindStart();
        return false;
    }
    ILibWebClient_Config webClientConfig;
    UPnPConfig_FetchWebClientConfig(&webClientConfig, aConfig, "WebClient", mSocketPolicy);
    mWebClient = ILibCreateWebClient(chain, &webClientConfig);
    if (mWebClient == nullptr) {
        zoLog(kzoLog_Error, kLogModule, "Cannot create the HTTP client\n");
        unwindStart();
        return false;
    }
    StartControlPointModules(chain);
    mIPAddressMonitor = UPnPIPAddressMonitor_Create(chain, sUPnPStackIPAddressChanged, this, mSocketPolicy);
    if (mIPAddressMonitor == nullptr) {
        zoLog(kzoLog_Error, kLogModule, "Cannot create the IP address monitor\n");
        // The modules have been started by this point, so from here on a failure has to stop them
        // before the chain is taken down.
        StopControlPointModules();
        unwindStart();
        return false;
    }
    if (!mContext->StartStack()) {
        zoLog(kzoLog_Error, kLogModule, "Cannot start the stack thread\n");
        StopControlPointModules();
        unwindStart();
        return false;
    }
    mStopState = 0;
    // Raised last: until then performListedCommand refuses commands that are not forced with
    // kOndexStatus_StackNotRunning.
    mfRunning.store(1);
    return true;
}

void UPnPStack::unwindStart()
{
    ILibBaseChain_t* chain = mContext->GetBaseChain();
    if (chain != nullptr) {
        // A loop that never ran: stopping it first makes the run return at
        // once after freeing its objects.
        ILibStopChain(chain);
        ILibStartChain(chain);
        mContext->End();
    }
    // These objects lived on the chain and went with it; the pointers are cleared, not deleted.
    mLifeTime = nullptr;
    mWebClient = nullptr;
    mIPAddressMonitor = nullptr;
    if (mfSocketLayer) {
        zoSocket_UnInit();
        mfSocketLayer = 0;
    }
}

// Claims the right to handle completions for the calling thread. With aWait it polls until the
// present holder is done, except when the caller is that holder: waiting for itself would never
// end, so it gets false.
bool UPnPStack::acquireHandling(bool aWait)
{
    std::thread::id self = std::this_thread::get_id();
    bool expected = false;
    while (!mfInHandleEvent.compare_exchange_strong(expected, true)) {
        if (!aWait || mHandleEventThread.load() == self)
            return false;
        // A failed exchange has written true into expected. Without the reset the next try would
        // match the holder's true and claim the flag while it is still in use.
        expected = false;
        zoThread_Sleep(1);
    }
    mHandleEventThread.store(self);
    return true;
}

void UPnPStack::releaseHandling()
{
    // The owner is cleared before the flag. The other way round, a thread claiming in between
    // could have its own ID wiped.
    mHandleEventThread.store(std::thread::id());
    mfInHandleEvent.store(false);
}

bool UPnPStack::commandListIsEmpty()
{
    mContext->Lock();
    bool empty = mCommands.empty();
    mContext->Unlock();
    return empty;
}

// Commands already completed keep their result. Nobody is signalled: both stop paths go on to
// handle the list themselves.
void UPnPStack::cancelRemainingCommands()
{
    mContext->Lock();
    for (UPnPCommandList::iterator it = mCommands.begin(); it != mCommands.end(); ++it) {
        UPnPCommand* command = *it;
        if (command->mfCompleted)
            continue;
        zoLog(kzoLog_Debug, kLogModule, "Cancelling command '%s' (uniqueID = %lu) (stopping stack)\n",
              command->GetName(), (unsigned long)command->mUniqueID);
        command->SetCompletionError(kOndexStatus_DeviceRemoved);
    }
    mContext->Unlock();
}

// The unique IDs of the commands not completed yet, in list order.
std::vector<unsigned long> UPnPStack::pendingCommandIDs()
{
    // IDs are collected, not pointers, because a command may be deleted before the list is used.
    std::vector<unsigned long> ids;
    mContext->Lock();
    for (UPnPCommand* command : mCommands)
        if (!command->mfCompleted)
            ids.push_back(command->mUniqueID);
    mContext->Unlock();
    return ids;
}

// Commands pending when the stop began complete with -7, also those that the
// ending layers completed meanwhile with an error of their own (a request cut
// off by the loop's end).
void UPnPStack::cancelCommandsPendingAtStop(const std::vector<unsigned long>& aUniqueIDs)
{
    mContext->Lock();
    for (UPnPCommand* command : mCommands) {
        // A command that was complete before the stop is not among the IDs and keeps its own
        // result.
        if (std::find(aUniqueIDs.begin(), aUniqueIDs.end(), command->mUniqueID) == aUniqueIDs.end())
            continue;
        zoLog(kzoLog_Debug, kLogModule, "Cancelling command '%s' (uniqueID = %lu) (stopping stack)\n",
              command->GetName(), (unsigned long)command->mUniqueID);
        // Reopens a command that an ending layer has completed, so that -7 replaces the layer's
        // error.
        command->mfCompleted = 0;
        command->SetCompletionError(kOndexStatus_DeviceRemoved);
    }
    mContext->Unlock();
}

// The last resort for commands that were never handled: they are deleted without a completion, a
// notice or a call of handled().
void UPnPStack::deleteRemainingCommands()
{
    if (mContext == nullptr)
        return;
    mContext->Lock();
    while (!mCommands.empty()) {
        UPnPCommand* command = mCommands.front();
        mCommands.pop_front();
        delete command;
    }
    mContext->Unlock();
}

// Blocks until the stack has ended, and runs the host's completion callback on the calling thread
// for what is left. It returns without stopping when called from inside such a completion or on
// the loop thread, since either would wait for itself.
void UPnPStack::stop()
{
    if (!mfRunning.load())
        return;
    if (mfInHandleEvent.load() && mHandleEventThread.load() == std::this_thread::get_id()) {
        zoLog(kzoLog_Error, kLogModule, "stop cannot be called while a completion is being handled\n");
        return;
    }
    if (mContext->IsOnLoopThread()) {
        // The loop thread cannot wait for its own end.
        zoLog(kzoLog_Error, kLogModule, "stop cannot be called on the event-loop thread\n");
        return;
    }
    // Taken while the stack still runs: once the layers end, they may complete commands with
    // errors of their own, and the pending ones could no longer be told apart.
    std::vector<unsigned long> pending = pendingCommandIDs();
    // From here on new commands are refused unless forced.
    mfRunning.store(0);
    // Wakes a host thread blocked in waitCommand so that it can notice the stop.
    if (mCondition != nullptr)
        mCondition->Signal();
    endLayers();

    // A host thread inside handleEvent finishes first.
    acquireHandling(true);
    cancelCommandsPendingAtStop(pending);
    // Handled while the devices are still listed, so completion handlers run before their devices
    // are deleted below.
    handleCompletedCommands();
    zoLog(kzoLog_Info, kLogModule, "Removing remaining devices:\n");
    removeRemainingDevices();
    zoLog(kzoLog_Info, kLogModule, "Cancelling remaining commands\n");
    // Catches the commands made by the handlers above or during the device removal.
    cancelRemainingCommands();
    zoLog(kzoLog_Info, kLogModule, "Starting handling final commands\n");
    handleCompletedCommands();
    // Counting starts at 1 because the pass above was the first round, which makes 16 in all. The
    // bound keeps a handler that answers each completion with a new command from holding up the
    // stop forever; what is left is deleted unhandled.
    for (int round = 1; round < kMaxFinalHandlingRounds; ++round) {
        if (commandListIsEmpty())
            break;
        cancelRemainingCommands();
        handleCompletedCommands();
    }
    zoLog(kzoLog_Info, kLogModule, "Done handling final commands\n");
    // Devices the host added while the final commands were handled.
    removeRemainingDevices();
    deleteRemainingCommands();
    // Given back only after the lists are empty, so a handleEvent on another thread cannot work on
    // them during the teardown.
    releaseHandling();

    // Lets devices added after a later start keep their engine handles.
    mfDevicesDetached = 0;
    if (mfSocketLayer) {
        zoSocket_UnInit();
        mfSocketLayer = 0;
    }
    zoLog(kzoLog_Info, kLogModule, "Stack ended\n");
}

// Ends the stack context, detaches devices, stops the modules and drops the layers.
void UPnPStack::endLayers()
{
    zoLog(kzoLog_Info, kLogModule, "Ending stack\n");
    // The devices lose their engine handles before the modules stop and the chain goes, so no
    // listed device still points at an engine record that is ending.
    mContext->EndStack();
    detachDevices();
    StopControlPointModules();
    mContext->End();
    mLifeTime = nullptr;
    mWebClient = nullptr;
    mIPAddressMonitor = nullptr;
}

// The stop for a host that fetches commands itself: call it until it returns null. Each returned
// command must go through handledCommand before the next call, because getCommandToHandle gives
// null while one is out and the state would move on too early. State 1 handles what the stop
// cancelled, 2 removes devices and cancels the rest, 3 handles those, 4 cleans up and 5 is the
// end.
UPnPCommand* UPnPStack::getCommandToHandleOnStop()
{
    zoAssertText(!mfHandlingEvents.load(), "!mfHandlingEvents", __FILE__, __LINE__);
    if (mfRunning.load()) {
        // The state is entered only from a running stack. After a finished stop the function falls
        // through every state and returns null.
        mStopState = 1;
        std::vector<unsigned long> pending = pendingCommandIDs();
        mfRunning.store(0);
        endLayers();
        cancelCommandsPendingAtStop(pending);
    }
    if (mStopState == 1) {
        UPnPCommand* command = getCommandToHandle();
        if (command != nullptr)
            return command;
        mStopState = 2;
    }
    if (mStopState == 2) {
        zoLog(kzoLog_Info, kLogModule, "Removing remaining devices\n");
        removeRemainingDevices();
        zoLog(kzoLog_Info, kLogModule, "Cancelling remaining commands\n");
        cancelRemainingCommands();
        zoLog(kzoLog_Info, kLogModule, "Starting handling final commands\n");
        mStopState = 3;
    }
    if (mStopState == 3) {
        UPnPCommand* command = getCommandToHandle();
        if (command != nullptr)
            return command;
        // Follow-ups made while the final commands were handled.
        for (int round = 1; round < kMaxFinalHandlingRounds; ++round) {
            if (commandListIsEmpty())
                break;
            cancelRemainingCommands();
            // Null here does not mean an empty list: commands without a notice are handled inside
            // the call and may have made new ones, hence another round.
            command = getCommandToHandle();
            if (command != nullptr)
                return command;
        }
        mStopState = 4;
    }
    if (mStopState == 4) {
        zoLog(kzoLog_Info, kLogModule, "Done handling final commands\n");
        removeRemainingDevices();
        deleteRemainingCommands();
        if (mCondition != nullptr)
            mCondition->Signal();
        // Set after the clean-up, so further calls do nothing until the stack has been started
        // again.
        mStopState = 5;
        mfDevicesDetached = 0;
        if (mfSocketLayer) {
            zoSocket_UnInit();
            mfSocketLayer = 0;
        }
        zoLog(kzoLog_Info, kLogModule, "Stack ended\n");
    }
    return nullptr;
}

// ---- Devices ----

void UPnPStack::addDevice(UPnPDeviceBase* aDevice)
{
    if (aDevice == nullptr)
        return;
    mContext->Lock();
    // A device that arrives after detachDevices is treated like those already listed; otherwise it
    // would keep a handle to an engine record that ends with the loop.
    if (mfDevicesDetached) {
        aDevice->clearEngineHandle();
        aDevice->setRemoveInProgress();
    }
    mDevices.push_back(aDevice);
    mContext->Unlock();
}

// Finds the device of an engine record; an aKind of 0 accepts every kind.
UPnPDeviceBase* UPnPStack::getDevice(void* aHandle, int aKind)
{
    UPnPDeviceBase* found = nullptr;
    // No handle names no engine record (detached devices have none).
    if (aHandle == nullptr)
        return nullptr;
    mContext->Lock();
    for (size_t i = 0; i < mDevices.size(); ++i) {
        UPnPDeviceBase* device = mDevices[i];
        if (device->getEngineHandle() == aHandle && (aKind == 0 || device->getDeviceType() == aKind)) {
            found = device;
            break;
        }
    }
    mContext->Unlock();
    return found;
}

UPnPDeviceBase* UPnPStack::getDetachedDevice(void* aFormerHandle, int aKind)
{
    UPnPDeviceBase* found = nullptr;
    if (aFormerHandle == nullptr)
        return nullptr;
    mContext->Lock();
    for (size_t i = 0; i < mDevices.size(); ++i) {
        UPnPDeviceBase* device = mDevices[i];
        // Only a device that has lost its handle can match. A live device is left to getDevice,
        // even if it once had this handle as its former one.
        if (device->getEngineHandle() == nullptr && device->getFormerEngineHandle() == aFormerHandle &&
            (aKind == 0 || device->getDeviceType() == aKind)) {
            found = device;
            break;
        }
    }
    mContext->Unlock();
    return found;
}

// If the first device with the UDN has another kind, or is being removed while aEvenIfRemoving is
// false, the result is null; later entries are not tried.
UPnPDeviceBase* UPnPStack::getDeviceByUDN(const zoCString& aUDN, int aKind, bool aEvenIfRemoving)
{
    UPnPDeviceBase* found = nullptr;
    mContext->Lock();
    for (size_t i = 0; i < mDevices.size(); ++i) {
        UPnPDeviceBase* device = mDevices[i];
        if (!(device->mUDN == aUDN))
            continue;
        // The first device of the UDN decides.
        if ((aKind == 0 || device->getDeviceType() == aKind) && (aEvenIfRemoving || !device->IsRemoveInProgress()))
            found = device;
        break;
    }
    mContext->Unlock();
    return found;
}

// Picks one device of each kind, preferring the local host. Among local devices the last listed
// wins, among remote ones the first: remote A, remote B, local C gives C, and without C it gives
// A. The outputs are written even when the result is false, so one of them may be set. With two
// equal kinds the second stays null.
bool UPnPStack::getDevicePair(int aKind1, int aKind2, UPnPDeviceBase** aOut1, UPnPDeviceBase** aOut2,
                              bool aLocalOnly)
{
    UPnPDeviceBase* first = nullptr;
    UPnPDeviceBase* second = nullptr;
    mContext->Lock();
    for (size_t i = 0; i < mDevices.size(); ++i) {
        UPnPDeviceBase* device = mDevices[i];
        if (device->IsRemoveInProgress())
            continue;
        int kind = device->getDeviceType();
        if (kind != aKind1 && kind != aKind2)
            continue;
        bool local = device->isOnLocalHost();
        if (aLocalOnly && !local)
            continue;
        if (kind == aKind1) {
            if (local || first == nullptr)
                first = device;
        } else if (local || second == nullptr) {
            second = device;
        }
    }
    mContext->Unlock();
    if (aOut1 != nullptr)
        *aOut1 = first;
    if (aOut2 != nullptr)
        *aOut2 = second;
    return first != nullptr && second != nullptr;
}

unsigned long UPnPStack::getDelaySinceDeviceWasLastSeen(UPnPDeviceBase* aDevice)
{
    // No device counts as not seen for the longest time a 32-bit value can hold.
    if (aDevice == nullptr)
        return 0xFFFFFFFFul;
    mContext->Lock();
    unsigned long delay = aDevice->GetDelaySinceLastSeen();
    mContext->Unlock();
    return delay;
}

void UPnPStack::deviceRemoved(UPnPDeviceBase* aDevice)
{
    if (aDevice == nullptr)
        return;
    mContext->Lock();
    // Compares addresses without touching the object, so even a pointer to a device already
    // deleted can be checked.
    bool listed = std::find(mDevices.begin(), mDevices.end(), aDevice) != mDevices.end();
    mContext->Unlock();
    if (!listed) {
        // Never deleted twice, nor when it is not the stack's.
        zoLog(kzoLog_Error, kLogModule, "Device to remove is not in the stack (ID=%p)\n", (void*)aDevice);
        return;
    }
    zoLog(kzoLog_Info, kLogModule, "Device removed: %s, (ID=%p)\n", aDevice->toString().c_str(), (void*)aDevice);
    mContext->Lock();
    // From here getDevice no longer finds the device by its handle, while look-ups by UDN still
    // can until it is erased.
    aDevice->clearEngineHandle();
    mContext->Unlock();
    // Called without the lock and with the device still listed.
    aDevice->removed();
    mContext->Lock();
    // Searched again because the list may have changed while the lock was released for removed().
    mDevices.erase(std::find(mDevices.begin(), mDevices.end(), aDevice));
    mContext->Unlock();
    // Other threads use a device only under the lock: none can hold it now.
    delete aDevice;
}

size_t UPnPStack::getDeviceCount()
{
    mContext->Lock();
    size_t count = mDevices.size();
    mContext->Unlock();
    return count;
}

void UPnPStack::detachDevices()
{
    // The engine records go with the event loop.
    mContext->Lock();
    // The flag makes addDevice treat latecomers in the same way.
    mfDevicesDetached = 1;
    for (size_t i = 0; i < mDevices.size(); ++i) {
        mDevices[i]->clearEngineHandle();
        mDevices[i]->setRemoveInProgress();
    }
    mContext->Unlock();
}

void UPnPStack::removeRemainingDevices()
{
    for (;;) {
        // The front is read anew each time, since removed() runs without the lock and the list may
        // change meanwhile. The loop ends because deviceRemoved erases the device it is given.
        mContext->Lock();
        UPnPDeviceBase* device = mDevices.empty() ? nullptr : mDevices.front();
        mContext->Unlock();
        if (device == nullptr)
            break;
        deviceRemoved(device);
    }
}

void UPnPStack::searchDevices()
{
    if (!isRunning()) {
        zoLog(kzoLog_Error, kLogModule, "searchDevices cannot be called while the stack is not running\n");
        return;
    }
    // The pointer is not kept here: listed commands are deleted by the stack once they have been
    // handled.
    new CmdSearchDevices(this);
}

void UPnPStack::addDevice(const char* aFirst, const char* aSecond, const char* aThird)
{
    new CmdManuallyAddDevice(this, aFirst, aSecond, aThird);
}

void UPnPStack::removeDevice(const char* aFirst, const char* aSecond)
{
    new CmdManuallyRemoveDevice(this, aFirst, aSecond);
}

void UPnPStack::HandleSSDPAlive(const char* aUDN, const char* /*aDeviceType*/)
{
    // The live object of the UDN: an older one still being removed may come
    // first in the list.
    zoCString udn(aUDN != nullptr ? aUDN : "");
    mContext->Lock();
    for (size_t i = 0; i < mDevices.size(); ++i) {
        UPnPDeviceBase* device = mDevices[i];
        // At most one device is refreshed. The time is written under the same lock under which
        // getDelaySinceDeviceWasLastSeen reads it.
        if (device->mUDN == udn && !device->IsRemoveInProgress()) {
            device->UpdateLastSeenSSDPAlive();
            break;
        }
    }
    mContext->Unlock();
}

// Called by the address monitor with the stack it was created with; the change then travels as a
// command like any other.
void sUPnPStackIPAddressChanged(void* aUser)
{
    new EvtIPAddressChanged(static_cast<UPnPStack*>(aUser));
}


// ---- Performing ----

void UPnPStack::pushCommand(UPnPCommand* aCommand)
{
    // Runs before the command is listed, so the handling thread cannot meet it unprepared.
    aCommand->beforeExecution();
    mContext->Lock();
    mCommands.push_back(aCommand);
    mContext->Unlock();
}

void UPnPStack::performCommand(UPnPCommand* aCommand)
{
    // Listed before it is performed: a module may complete the command at once, and handling finds
    // completed commands only in the list.
    pushCommand(aCommand);
    performListedCommand(aCommand);
}

// A forced command reaches the modules even when the stack is stopped or its device is being
// removed. Any other is completed with an error in those cases, and the removal takes precedence
// over the stopped stack.
void UPnPStack::performListedCommand(UPnPCommand* aCommand)
{
    if (mfRunning.load() && !aCommand->mfRemoveInProgress) {
        doPerformCommand(aCommand, false);
    } else if (!aCommand->mfForce) {
        commandFailed(aCommand,
                      aCommand->mfRemoveInProgress ? kOndexStatus_DeviceRemoved : kOndexStatus_StackNotRunning);
    } else {
        doPerformCommand(aCommand, false);
    }
}

// Performs a command without listing it, so the handling below neither reports nor deletes it.
// mfForce has no effect here: a stopped stack always refuses.
void UPnPStack::executeCommand(UPnPCommand* aCommand)
{
    zoAssertText(!aCommand->mfRemoveInProgress, "!aCommand->mfRemoveInProgress", __FILE__, __LINE__);
    aCommand->beforeExecution();
    if (mfRunning.load())
        doPerformCommand(aCommand, false);
    else
        commandFailed(aCommand, kOndexStatus_StackNotRunning);
}

void UPnPStack::commandFailed(UPnPCommand* aCommand, int aError)
{
    // The lock is given back in one of two ways: by the signalling call, which takes it over, or
    // by Unlock when the host is not to be told.
    mContext->Lock();
    aCommand->SetCompletionError(aError);
    // A refusal the host will be told of wakes it like any completion.
    if (aCommand->mfNotify)
        mContext->SignalCommandCompleted(aCommand, true);
    else
        mContext->Unlock();
}

// Without aToOthers the modules are asked in list order until one takes the command, and the
// result is true. With aToOthers every module except the stack's own is asked, whatever the others
// answered, and the result is false.
bool UPnPStack::doPerformCommand(UPnPCommand* aCommand, bool aToOthers)
{
    zoLog(kzoLog_Debug, kLogModule, "Executing command '%s' (uniqueID = %lu)\n", aCommand->GetName(),
          (unsigned long)aCommand->mUniqueID);
    for (size_t i = 0; i < mModules.size(); ++i) {
        UPnPControlPointModule* module = mModules[i];
        if (aToOthers && module == mStackModule)
            continue;
        // A module that takes the command may complete it: it is not touched
        // afterwards.
        if (module->DoPerform(this, aCommand) && !aToOthers)
            return true;
    }
    return false;
}

void UPnPStack::deviceRemoveCommands(UPnPDeviceBase* aDevice)
{
    UPnPCommand* cancelled = nullptr;
    mContext->Lock();
    for (UPnPCommandList::iterator it = mCommands.begin(); it != mCommands.end(); ++it) {
        UPnPCommand* command = *it;
        if (command->mfCompleted || !command->isFromDevice(aDevice))
            continue;
        zoLog(kzoLog_Debug, kLogModule, "Cancelling command '%s' (uniqueID = %lu) (device removal)\n",
              command->GetName(), (unsigned long)command->mUniqueID);
        command->SetCompletionError(kOndexStatus_DeviceRemoved);
        cancelled = command;
    }
    // One signal serves all the cancelled commands: the host wakes once, and handling walks the
    // whole list. The signal also gives the lock back, as in commandFailed.
    if (cancelled != nullptr)
        mContext->SignalCommandCompleted(cancelled, true);
    else
        mContext->Unlock();
}

// ---- Completion ----

void UPnPStack::stackCallback(void* aUser, void* aCommand)
{
    UPnPStack* stack = static_cast<UPnPStack*>(aUser);
    // A host callback takes the place of the condition; only one of the two is used.
    if (stack->mWakeUp != nullptr)
        stack->mWakeUp(static_cast<UPnPCommand*>(aCommand), stack->mUser);
    else if (stack->mCondition != nullptr)
        stack->mCondition->Signal();
}

// Offers an engine event to the modules until one says it handled it, and returns the new
// command's unique ID. A module may handle an event without making a command, which ends the
// search and gives 0.
unsigned long UPnPStack::newCommandCallback(void* aUser, long aCommandID, void* aDevice)
{
    UPnPStack* stack = static_cast<UPnPStack*>(aUser);
    // Modules read the device list while they make the command.
    stack->mContext->Lock();
    for (size_t i = 0; i < stack->mModules.size(); ++i) {
        bool handled = false;
        UPnPCommand* command = stack->mModules[i]->NewCommand(stack, (unsigned long)aCommandID, aDevice, &handled);
        if (handled) {
            unsigned long uniqueID = command != nullptr ? command->mUniqueID : 0;
            stack->mContext->Unlock();
            return uniqueID;
        }
    }
    stack->mContext->Unlock();
    // An event of a service whose module the host did not add.
    zoLog(kzoLog_Error, kLogModule, "No module makes command 0x%lX: event dropped\n", (unsigned long)aCommandID);
    return 0;
}

// True tells the host to call handleEvent; false tells it to leave its loop, because the stack is
// not running, the wait failed or there is no condition.
bool UPnPStack::waitCommand()
{
    if (mCondition == nullptr)
        return false;
    // The condition remembers a signal sent before the wait; a stack that is
    // not running has nothing to wait for.
    if (!isRunning())
        return false;
    if (!mCondition->Wait(zoCondition::kInfinite))
        return false;
    return isRunning();
}

void UPnPStack::handleEvent()
{
    // A completion callback that calls back in here while its command is being handled returns at
    // once.
    if (mfHandlingEvents.load())
        return;
    // Does not wait: while another thread is handling, this call leaves the work to it.
    if (!acquireHandling(false))
        return;
    handleCompletedCommands();
    releaseHandling();
}

void UPnPStack::handleCompletedCommands()
{
    UPnPCommand* command = getCommandToHandle();
    while (command != nullptr) {
        // The command's own action handlers go first; the host's completion callback is called
        // only when they did not consume the completion.
        bool consumed = command->ExecuteCommandCompletedActionHandlers();
        if (!consumed && mCompletion != nullptr)
            mCompletion(command, mUser);
        // Deletes the command and lowers mfHandlingEvents, without which the next
        // getCommandToHandle would return null and end the loop.
        handledCommand(command);
        command = getCommandToHandle();
    }
}

// Returns the next completed command the host must be told of, or null. Completed commands that
// need no notice are finished and deleted during the walk, and pending ones are passed over. A
// returned command stays listed and mfHandlingEvents stays raised until handledCommand is called
// with it.
UPnPCommand* UPnPStack::getCommandToHandle()
{
    bool expected = false;
    // Fails while an earlier command has not been given back or another thread is walking the
    // list, so two callers never hold completed commands at once.
    if (!mfHandlingEvents.compare_exchange_strong(expected, true))
        return nullptr;
    mContext->Lock();
    UPnPCommandList::iterator it = mCommands.begin();
    while (it != mCommands.end()) {
        UPnPCommand* command = *it;
        if (!command->mfCompleted) {
            ++it;
            continue;
        }
        zoLog(kzoLog_Debug, kLogModule, "Completed command '%s' (uniqueID = %lu)\n", command->GetName(),
              (unsigned long)command->mUniqueID);
        // The lock is released because CommandCompleted runs the command's and the modules' code
        // and takes the lock itself.
        mContext->Unlock();
        CommandCompleted(command);
        mContext->Lock();
        if (!command->mfCompleted) {
            // Its completed() took the completion back: it stays listed,
            // pending, for a later completion.
            ++it;
            continue;
        }
        if (command->mfNotify) {
            zoLog(kzoLog_Debug, kLogModule, "Notifying command '%s' (uniqueID = %lu) (error = %d)\n",
                  command->GetName(), (unsigned long)command->mUniqueID, (int)command->mError);
            mContext->Unlock();
            return command;
        }
        zoLog(kzoLog_Debug, kLogModule, "Not notifying command '%s' (uniqueID = %lu) (error = %d)\n",
              command->GetName(), (unsigned long)command->mUniqueID, (int)command->mError);
        mContext->Unlock();
        // Called outside the lock and before the command leaves the list, in the same order as in
        // handledCommand.
        command->handled();
        mContext->Lock();
        // Only this thread removes elements; pushes leave the iterator valid.
        it = mCommands.erase(it);
        delete command;
    }
    mContext->Unlock();
    // Reached only when the walk found nothing to report; handling is then open to the next
    // caller.
    mfHandlingEvents.store(false);
    return nullptr;
}

// The counterpart of getCommandToHandle: it finishes the returned command and opens handling
// again. The command must not be used afterwards.
void UPnPStack::handledCommand(UPnPCommand* aCommand)
{
    zoAssertText(mfHandlingEvents.load(), "mfHandlingEvents", __FILE__, __LINE__);
    bool thefOK = false;
    mContext->Lock();
    for (UPnPCommandList::iterator it = mCommands.begin(); it != mCommands.end(); ++it) {
        if (*it != aCommand)
            continue;
        thefOK = true;
        // The iterator outlives the unlocked call because erasing is left to the holder of
        // mfHandlingEvents, which is this caller.
        mContext->Unlock();
        aCommand->handled();
        mContext->Lock();
        mCommands.erase(it);
        delete aCommand;
        break;
    }
    mContext->Unlock();
    mfHandlingEvents.store(false);
    zoAssertText(thefOK, "thefOK", __FILE__, __LINE__);
}
