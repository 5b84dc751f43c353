#ifndef UPNP_CONTROLPOINT_STACK_STACKCONTROLPOINTMODULE_H
#define UPNP_CONTROLPOINT_STACK_STACKCONTROLPOINTMODULE_H

#include "platform/zoLog/zoExport.h"

#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"

// The stack's own module "Stack", first in every stack's module list; serves
// the stack command range. Built by the stack's construction.
class ONDEX_API UPnPStackControlPointModule : public UPnPControlPointModule, public UPnPCommandCompletedActionHandler {
public:
    UPnPStackControlPointModule(UPnPStack* aStack, const zoCString& aConfigFile);
    ~UPnPStackControlPointModule() override;

    UPnPCommand* NewCommand(UPnPStack* aStack, unsigned long aCommandID, void* aData, bool* aHandled) override;
    bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) override;
    const char* GetCommandName(UPnPCommand* aCommand) override;
    int HandleCompletedUPnPCommand(UPnPCommand* aCommand, UPnPCommandCompletedAction* aAction) override;
};

#endif
