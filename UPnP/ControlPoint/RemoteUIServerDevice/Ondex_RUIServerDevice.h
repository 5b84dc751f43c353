#ifndef UPNP_CONTROLPOINT_REMOTEUISERVERDEVICE_ONDEX_RUISERVERDEVICE_H
#define UPNP_CONTROLPOINT_REMOTEUISERVERDEVICE_ONDEX_RUISERVERDEVICE_H

// The remote-UI control point: discovery of RemoteUIServerDevice:1 servers,
// their announcement to the stack without service probing, their removal,
// and the subscription of their RemoteUIServer service.

#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "platform/zoLog/zoConfigFile.h"
#include "platform/zoLog/zoExport.h"

class OndexContext;
class CmdRUIServerSubscribe;
class CmdRUIServerUnSubscribe;

#define kOndex_RUIS_DeviceType "urn:schemas-upnp-org:device:RemoteUIServerDevice:1"

// What the module hands to Ondex_RUIS_Init.
struct Ondex_RUIS_Info {
    zoConfigFile_t* mConfigFile;     // as zoConfig::GetConfigFile gives it
    zoSocketPolicy_t* mSocketPolicy;
    UPnPHook* mHook;
    OndexContext* mContext;
};

// The remote-UI context: an object of the event loop, which frees it when
// the loop ends; its control point's mUpperLayerObject points back to it.
struct Ondex_RUIS_Context {
    ILibChain_Link mChainLink;       // no hooks of its own
    GenericCP_CP* mControlPoint;
};

extern "C" {

// Thread that starts the stack: the control point for the remote-UI device
// type with the "ControlPoint", "WebClient", "WebServer", "SSDP" and "NOSSDP"
// sections of the configuration file.
Ondex_RUIS_Context* Ondex_RUIS_Init(ILibBaseChain_t* aChain, Ondex_RUIS_Info* anInfo);

// Event-loop thread: the control point's callbacks and the device's destroy
// hook. A new server is announced at once (CmdRUIServerAdded), holding one
// device reference for the host's object; one that goes is reported once
// (CmdRUIServerRemoved) when it was announced.
void Ondex_RUIS_DeviceAdded(UPnPDevice* aDevice);
void Ondex_RUIS_EndOfDiscovery(UPnPDevice* aDevice, int anError);
void Ondex_RUIS_DeviceRemoved(UPnPDevice* aDevice);
void Ondex_RUIS_DeviceInfoDestroyed(UPnPDevice* aDevice);

// Thread that performs the command: GENA subscription (unsubscription) of the
// RemoteUIServer service; completes the command with 0, or -12 (-14) when it
// fails or the server has no such service.
void Ondex_RUIS_Subscribe(UPnPDevice* aDevice, CmdRUIServerSubscribe* aCommand);
void Ondex_RUIS_UnSubscribe(UPnPDevice* aDevice, CmdRUIServerUnSubscribe* aCommand);

} // extern "C"

#endif
