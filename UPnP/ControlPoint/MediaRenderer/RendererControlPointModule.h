#ifndef UPNP_CONTROLPOINT_MEDIARENDERER_RENDERERCONTROLPOINTMODULE_H
#define UPNP_CONTROLPOINT_MEDIARENDERER_RENDERERCONTROLPOINTMODULE_H

// The module of media renderers ("Renderer", or "RendererGroup" for the
// vendor's renderer-group devices), range 0x2000 to 0x2FFF. It starts the
// renderer control point, makes the event commands the AV access layer asks
// for, performs every renderer command through that layer and serves the
// four stack commands on its control point.

#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

struct Ondex_DMR_ChainObject;
struct GenericCP_CP;

class ONDEX_API UPnPRendererControlPointModule : public UPnPControlPointModule {
public:
    // Adds itself to the stack (a second module of the same name is deleted
    // by the stack).
    UPnPRendererControlPointModule(UPnPStack* aStack, const zoCString& aConfigFile, bool aGroup = false);
    ~UPnPRendererControlPointModule() override;

    UPnPCommand* NewCommand(UPnPStack* aStack, unsigned long aCommandID, void* aDevice, bool* aHandled) override;
    bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) override;
    void Start(UPnPStack* aStack, ILibBaseChain_t* aChain) override;
    void Stop(UPnPStack* aStack) override;
    const char* GetCommandName(UPnPCommand* aCommand) override;

    // The name of a renderer command ID, null for an unnamed one.
    static const char* GetCommandNameOfID(unsigned long aCommandID);

    // The engine control point; null before Start and after Stop.
    GenericCP_CP* GetControlPoint() const;
    bool IsGroup() const { return mfGroup; }

private:
    Ondex_DMR_ChainObject* mChainObject;
    bool mfGroup;
};

#endif
