#ifndef UPNP_CONTROLPOINT_STACK_STACKCONTROLPOINTMODULE_H
#define UPNP_CONTROLPOINT_STACK_STACKCONTROLPOINTMODULE_H

#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "platform/zo/zoCString.h"

class UPnPDeviceBase;
class CmdPostURL;
class CmdRetrieveURL;
typedef struct zoCustomHashTable zoCustomHashTable_t;

// The stack's own module "Stack", first in every stack's module list; serves
// the stack command range. Built by the stack's construction.
//
// It performs the stack's commands (manual device addition and removal,
// device search, address-change events, user-specific commands, URL
// retrieval and upload), makes the notification commands the engine glue asks
// for (device found, lost, alive, searcher information), names every stack
// command and, at each start, loads the device-matching rules of section
// "DeviceMatchingRules" of the stack's configuration file.
class ONDEX_API UPnPStackControlPointModule : public UPnPControlPointModule,
                                              public UPnPCommandCompletedActionHandler {
public:
    UPnPStackControlPointModule(UPnPStack* aStack, const zoCString& aConfigFile);
    ~UPnPStackControlPointModule() override;

    void AddDependenciesModules(UPnPStack* aStack) override;
    UPnPCommand* NewCommand(UPnPStack* aStack, unsigned long aCommandID, void* aData, bool* aHandled) override;
    bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) override;
    // Loads the device-matching rules; the event loop is not used.
    void Start(UPnPStack* aStack, ILibBaseChain_t* aChain) override;
    const char* GetCommandName(UPnPCommand* aCommand) override;
    // Resumes a URL retrieval or an upload once its host name is resolved;
    // consumes the resolution's completion.
    int HandleCompletedUPnPCommand(UPnPCommand* aCommand, UPnPCommandCompletedAction* anAction) override;

    // Starts a retrieval (0x1002, 0x1009), through the name resolver when the
    // URL names its host by name.
    void RetrieveURL(UPnPStack* aStack, CmdRetrieveURL* aCommand);
    // Starts an upload (0x1004), the same way.
    void PostURL(UPnPStack* aStack, CmdPostURL* aCommand);

    // Empties the rule table and fills it again from the configuration; rules
    // that do not parse are logged and left out.
    void LoadDeviceMatchingRules(UPnPStack* aStack);
    // The name of the first rule (in file order) the device satisfies; empty
    // when none holds.
    zoCString GetDeviceMatchingRuleName(const UPnPDeviceBase* aDevice);
    uint32_t GetDeviceMatchingRuleCount() const;

private:
    // Manual addition and removal, search and address change: offered to
    // every other module, then completed with 0 (-8 on a stopped stack).
    void PerformOfferedCommand(UPnPStack* aStack, UPnPCommand* aCommand, const char* aName);
    // True when a resolution of the URL's host was started for aCommand.
    bool StartNameResolution(UPnPStack* aStack, UPnPCommand* aCommand, const char* aURL);

    zoCustomHashTable_t* mRules;
};

#endif
