#ifndef UPNP_CONTROLPOINT_STACK_CONTROLPOINTMODULE_H
#define UPNP_CONTROLPOINT_STACK_CONTROLPOINTMODULE_H

#include "platform/zoLog/zoExport.h"

#include <cstdint>

#include "platform/zo/zoCString.h"

typedef struct ILibBaseChain ILibBaseChain_t;
class UPnPStack;
class UPnPCommand;
class UPnPCommandCompletedAction;

// Answers of a completed-action handler.
enum { kUPnPCompletion_Passed = 0, kUPnPCompletion_Consumed = 1 };

// Interface of the objects that chain follow-up work to commands.
class ONDEX_API UPnPCommandCompletedActionHandler {
public:
    virtual ~UPnPCommandCompletedActionHandler() {}
    // The answer is an int, not a bool: non-zero (kUPnPCompletion_Consumed)
    // consumes the completion, which then does not reach the host; 0
    // (kUPnPCompletion_Passed) lets it through. Handlers that read as
    // returning true or false return exactly these two values.
    virtual int HandleCompletedUPnPCommand(UPnPCommand* aCommand, UPnPCommandCompletedAction* aAction) = 0;
};

// One link of a command's completed-action chain; owned by the command.
// Virtual operations are inline (see UPnPCommand).
class ONDEX_API UPnPCommandCompletedAction {
public:
    // aHandler is not owned; aID is the handler's (usually the unique ID of
    // the command whose work is resumed).
    UPnPCommandCompletedAction(UPnPCommandCompletedActionHandler* aHandler, unsigned long aID);
    virtual ~UPnPCommandCompletedAction() {}

    UPnPCommandCompletedAction(const UPnPCommandCompletedAction&) = delete;
    UPnPCommandCompletedAction& operator=(const UPnPCommandCompletedAction&) = delete;

    // Calls the handler with the command and this action; its answer.
    virtual int HandleCompleted(UPnPCommand* aCommand)
    {
        return mHandler != nullptr ? mHandler->HandleCompletedUPnPCommand(aCommand, this) : 0;
    }
    unsigned long GetID() const { return mID; }

    UPnPCommandCompletedAction* mNextAction;

private:
    UPnPCommandCompletedActionHandler* mHandler;
    uint32_t mID;
};

// Base of every feature module: a range of command IDs, a unique name and a
// configuration-file name. Derived constructors end with AddModuleToStack.
// Virtual operations are inline (see UPnPCommand).
class ONDEX_API UPnPControlPointModule {
public:
    // Both bounds are stored with their top four bits cleared.
    UPnPControlPointModule(UPnPStack* aStack, unsigned long aFirstID, unsigned long aLastID,
                           const zoCString& aName, const zoCString& aConfigFile);

    UPnPControlPointModule(const UPnPControlPointModule&) = delete;
    UPnPControlPointModule& operator=(const UPnPControlPointModule&) = delete;

    // Constructs the modules this one depends on (called by the stack's start).
    virtual void AddDependenciesModules(UPnPStack*) {}
    // Event-loop thread: makes the event command the engine glue asks for and
    // sets *aHandled when the request was this module's.
    virtual UPnPCommand* NewCommand(UPnPStack*, unsigned long, void*, bool* aHandled)
    {
        *aHandled = false;
        return nullptr;
    }
    // Performs a command; true when the module took it.
    virtual bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) = 0;
    virtual void Start(UPnPStack*, ILibBaseChain_t*) {}
    virtual void Stop(UPnPStack*) {}
    // The name of a command this module knows, NULL otherwise.
    virtual const char* GetCommandName(UPnPCommand* aCommand) = 0;
    // Host's thread: every completed command, whatever its range.
    virtual void CommandCompleted(UPnPCommand*) {}
    virtual ~UPnPControlPointModule() {}

    const zoCString& GetName() const { return mName; }
    const zoCString& GetConfigFile() const { return mConfigFile; }
    unsigned long GetFirstID() const { return mFirstID; }
    unsigned long GetLastID() const { return mLastID; }

    // Hands the module to the stack. False when a module of the same name is
    // already there: the stack keeps this one aside and deletes it when the
    // stack is destroyed; the caller must not use it as a module.
    bool AddModuleToStack(UPnPStack* aStack);
    // The command's low 28 bits lie in this module's range, or (aExact
    // false) in the stack range 0x1000..0x1FFF.
    bool IsModuleCommand(UPnPCommand* aCommand, bool aExact);
    // The stack's only way into a module: range, device being removed and
    // release commands, then Perform.
    bool DoPerform(UPnPStack* aStack, UPnPCommand* aCommand);
    // Offers the command to every module but the stack module; false.
    bool PerformStackCommand(UPnPStack* aStack, UPnPCommand* aCommand);

private:
    uint32_t mFirstID;
    uint32_t mLastID;
    zoCString mName;
    zoCString mConfigFile;
};

#endif
