#ifndef UPNP_CONTROLPOINT_REMOTEUISERVERDEVICE_RUISERVERCONTROLPOINTMODULE_H
#define UPNP_CONTROLPOINT_REMOTEUISERVERDEVICE_RUISERVERCONTROLPOINTMODULE_H

// The remote-UI module "RUIServer" (commands 0x6000 to 0x61FF): starts the
// remote-UI control point, carries the remote-UI commands to it and makes
// the event commands the remote-UI layer asks for.

#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "platform/zoLog/zoExport.h"

struct Ondex_RUIS_Context;

class ONDEX_API UPnPRUIServerControlPointModule : public UPnPControlPointModule {
public:
    // Adds itself to the stack.
    UPnPRUIServerControlPointModule(UPnPStack* aStack, const zoCString& aConfigFile);

    void AddDependenciesModules(UPnPStack*) override {}
    // Event-loop thread: added, removed and listing-update commands; no
    // listing-update command for a server the host does not hold.
    UPnPCommand* NewCommand(UPnPStack* aStack, unsigned long aCommandID, void* aDeviceHandle,
                            bool* aHandled) override;
    bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) override;
    void Start(UPnPStack* aStack, ILibBaseChain_t* aChain) override;
    // The event loop has freed the remote-UI context with its control point.
    void Stop(UPnPStack*) override { mRUISContext = nullptr; }
    const char* GetCommandName(UPnPCommand* aCommand) override;

    Ondex_RUIS_Context* GetRUISContext() const { return mRUISContext; }

private:
    Ondex_RUIS_Context* mRUISContext;
};

#endif
