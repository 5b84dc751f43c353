#ifndef UPNP_CONTROLPOINT_STACK_COMMAND_H
#define UPNP_CONTROLPOINT_STACK_COMMAND_H

#include "platform/zoLog/zoExport.h"

#include <cstdint>

#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "platform/zo/zoRefCounted.h"
#include "zo/zo/Ref.h"

class UPnPStack;
class UPnPCommandCompletedAction;
class UPnPDeviceBase;

// Base of the counted data a host attaches to a command.
class ONDEX_API zoUserData : public zoRefCounted {};

// One request of the host, a module or the engine glue. A command hands
// itself to its stack at the end of its derived constructor; from then on the
// stack owns it until it has been handled, and deletes it.
//
// Completion codes (mError; UPnPStack::GetErrorStr gives their texts). Any
// command completes with -3 when it was made while the stack was stopped, and
// with -7 when its device is being removed or it is still pending when the
// stack stops. A command sent as a SOAP action completes with 0; -4 when the
// device lacks the service or its SCPD the action (nothing is sent); -1 when
// no answer came (for an action with out-arguments the transport's code,
// -1001 and below, when it gave one); -2 when the answer lacks an
// out-argument; the SOAP fault's UPnP errorCode (500 when not a number); or
// another non-2xx answer's HTTP status. Each command header names the codes
// of its own.
//
// The virtual operations are defined here, inline, so that code built with
// RTTI (hosts, tests) can derive from a library built without it.
class ONDEX_API UPnPCommand {
public:
    // A command of the stack for an engine device record (NULL for none); a
    // fresh unique ID.
    UPnPCommand(UPnPStack* aStack, void* aDeviceHandle, unsigned long aCommandID);
    // The same with a given unique ID (0 takes a fresh one): a follow-up
    // command continues the request of the command whose ID it reuses.
    UPnPCommand(UPnPStack* aStack, void* aDeviceHandle, unsigned long aCommandID, unsigned long aUniqueID);
    // A command on a device object: its stack and engine handle, its
    // remove-in-progress mark at this moment; aUniqueID 0 takes a fresh one.
    UPnPCommand(UPnPDeviceBase* aDevice, unsigned long aCommandID, unsigned long aUniqueID);
    // Deletes the completed actions in chain order.
    virtual ~UPnPCommand() { DeleteCompletedActions(); }

    UPnPCommand(const UPnPCommand&) = delete;
    UPnPCommand& operator=(const UPnPCommand&) = delete;

    // Host's thread, when the stack takes the completed command, before the
    // modules' CommandCompleted.
    virtual void completed() {}
    // Host's thread, just before the stack deletes the command. Logs.
    virtual void handled() { LogHandled(); }
    // Before the command enters the command list or is performed.
    virtual void beforeExecution() {}

    // Records the completion (once, unless multiple completion is allowed;
    // 0 when the ID carries the no-error flag). Wakes nobody. The stack and
    // the context call it under the command-list lock once the command is
    // handed over.
    void SetCompletionError(int aError);

    // Hand the command to the stack (see UPnPStack).
    void performCommand();
    void pushCommand();
    void executeCommand();

    // The name given by the first module that knows the command, else
    // "Unknown".
    const char* GetName();
    UPnPStack* getStack() const { return mStack; }
    // The stack's device object with this command's engine handle and (aKind
    // not 0) that kind; NULL when none.
    UPnPDeviceBase* getDevice(int aKind);
    // aDevice is not NULL, the command has a device handle and it is
    // aDevice's.
    bool isFromDevice(UPnPDeviceBase* aDevice);
    void addDevice(UPnPDeviceBase* aDevice);
    void deviceRemoved(UPnPDeviceBase* aDevice);

    // Replaces the attached data (the previous reference is dropped). Never
    // moved to a follow-up command.
    void SetUserDataEx(const zoRef<zoUserData>& aData) { mUserData = aData; }

    // Appends an unchained action at the end of the chain; the command owns
    // it from then on.
    void AddCommandCompletedAction(UPnPCommandCompletedAction* aAction);
    // Moves aPrevious's completed actions to the end of this command's chain
    // (a follow-up command continuing aPrevious's request); aPrevious keeps
    // none. User data is not moved.
    void TakeOverCompletedActions(UPnPCommand* aPrevious);
    // Runs every action of the chain in order; true when at least one
    // consumed the completion (answered non-zero).
    bool ExecuteCommandCompletedActionHandlers();

    // Ordered to pack: a waiting command is small.
    uint32_t mUniqueID;
    uint32_t mCommandID;
    int32_t mError;
    uint32_t mfRemoveInProgress;
    void* mDeviceHandle;
    UPnPStack* mStack;
    UPnPCommandCompletedAction* mCompletedActions;
    zoRef<zoUserData> mUserData;
    uint8_t mfNotify;
    uint8_t mfAllowMultipleCompletion;
    uint8_t mfCompleted;
    uint8_t mfForce;

private:
    friend class UPnPCommandList;

    void DeleteCompletedActions();
    void LogHandled();

    // The command list's links, kept in the command: listing it allocates
    // nothing.
    UPnPCommand* mListPrevious = nullptr;
    UPnPCommand* mListNext = nullptr;
    UPnPCommand* mIndexNext = nullptr;  // next in its unique-ID bucket, newer first
};

#endif
