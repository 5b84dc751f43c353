#ifndef UPNP_CONTROLPOINT_X_SERVICEMANAGER_X_SERVICEMANAGERCONTROLPOINTMODULE_H
#define UPNP_CONTROLPOINT_X_SERVICEMANAGER_X_SERVICEMANAGERCONTROLPOINTMODULE_H

#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "platform/zoLog/zoExport.h"

// The module of the vendor service-manager commands (0x3000 to 0x30FF) on
// media servers; the content-server module adds it when the stack starts.
class ONDEX_API X_ServiceManagerControlPointModule : public UPnPControlPointModule {
public:
    explicit X_ServiceManagerControlPointModule(UPnPStack* aStack);

    bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) override;
    const char* GetCommandName(UPnPCommand* aCommand) override;
};

#endif
