#ifndef UPNP_CONTROLPOINT_STACK_STACKCONTROLPOINTMODULE_H
#define UPNP_CONTROLPOINT_STACK_STACKCONTROLPOINTMODULE_H

#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"

// The stack's own module "Stack", first in every stack's module list; serves
// the stack command range. Built by the stack's construction.
class CmdPostURL;
class CmdRetrieveURL;

class UPnPStackControlPointModule : public UPnPControlPointModule, public UPnPCommandCompletedActionHandler {
public:
    UPnPStackControlPointModule(UPnPStack* aStack, const zoCString& aConfigFile);
    ~UPnPStackControlPointModule() override;

    void AddDependenciesModules(UPnPStack* aStack) override;
    UPnPCommand* NewCommand(UPnPStack* aStack, unsigned long aCommandID, void* aData, bool* aHandled) override;
    bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) override;
    const char* GetCommandName(UPnPCommand* aCommand) override;
    // Resumes a URL retrieval or an upload once its host name is resolved.
    int HandleCompletedUPnPCommand(UPnPCommand* aCommand, UPnPCommandCompletedAction* aAction) override;

    // Starts a retrieval (0x1002, 0x1009), through the name resolver when the
    // URL names its host by name.
    void RetrieveURL(UPnPStack* aStack, CmdRetrieveURL* aCommand);
    // Starts an upload (0x1004), the same way.
    void PostURL(UPnPStack* aStack, CmdPostURL* aCommand);

private:
    // True when a resolution of the URL's host was started for aCommand.
    bool StartNameResolution(UPnPStack* aStack, UPnPCommand* aCommand, const char* aURL);
};

#endif
