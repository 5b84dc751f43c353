#ifndef UPNP_CONTROLPOINT_MEDIARENDERER_ONDEX_RENDERER_H
#define UPNP_CONTROLPOINT_MEDIARENDERER_ONDEX_RENDERER_H

// The media-renderer control point: the engine control point of renderers
// with their configuration and event table, the service probes run on every
// renderer found, its added and removed commands, the subscription set of
// its services and the next-valid-value question. Callbacks run on the
// event-loop thread.

#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "platform/ILib/ILibChain.h"
#include "platform/zoLog/zoExport.h"

#include <cstdint>

class OndexContext;
class UPnPCommand;
class CmdGetParameterNextValue;
struct UPnPHook;
struct zoConfigFile;
struct zoSocketPolicy;

// What the renderer module hands to Ondex_DMR_Init; read during the call.
struct Ondex_DMR_Info {
    zoConfigFile* mConfigFile;
    zoSocketPolicy* mSocketPolicy;
    UPnPHook* mHook;
    OndexContext* mContext;
    const char* mDeviceType;   // MediaRenderer:1 or the vendor's MediaRenderer-group:1
};

enum {
    kOndex_DMR_DefaultUpdatePositionDelay = 5
};

extern const char* const kOndex_DMR_DeviceType;        // "urn:schemas-upnp-org:device:MediaRenderer:1"
extern const char* const kOndex_DMR_GroupDeviceType;   // "urn:schemas-zolt-com:device:MediaRenderer-group:1"

// The control point's object on the event loop (its upper-layer object).
struct Ondex_DMR_ChainObject {
    ILibChain_Link mChainLink;        // every hook empty
    GenericCP_CP* mControlPoint;
    int32_t mMultipleConnections;     // 1 when "MultipleConnections" is not 0
    int32_t mUpdatePositionDelay;     // seconds; negative turns polling off
    int32_t mInterpolatePosition;     // 0 or 1
};

// The renderer event table.
extern const GenericCP_EventTableEntry Ondex_DMR_Event[];

// Creates the control point on the loop (called once when the stack starts)
// and adds the chain object to the loop, which owns it from then on.
Ondex_DMR_ChainObject* Ondex_DMR_Init(ILibBaseChain_t* aChain, const Ondex_DMR_Info* anInfo);
GenericCP_CP* MediaRenderer_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* anInit);

// The chain object of a renderer's control point, or null.
Ondex_DMR_ChainObject* Ondex_DMR_GetChainObject(UPnPDevice* aDevice);

// End callback of a renderer's probe set.
void Ondex_DMR_EndOfDiscovery(UPnPDevice* aDevice, int aError);

// Subscription sets of AVTransport, RenderingControl and ConnectionManager;
// the status of the set.
int Ondex_DMR_Subscribe(UPnPDevice* aDevice, UPnPCommand* aCommand);
int Ondex_DMR_UnSubscribe(UPnPDevice* aDevice, UPnPCommand* aCommand);

// Answers the command at once from the AVTransport SCPD.
void Ondex_Renderer_GetParameterNextValue(UPnPDevice* aDevice, CmdGetParameterNextValue* aCommand);

#endif
