#ifndef UPNP_CONTROLPOINT_MEDIASERVER_ONDEX_SERVER_H
#define UPNP_CONTROLPOINT_MEDIASERVER_ONDEX_SERVER_H

// The media-server control point: the engine control point of media
// servers, their discovery probes (ContentDirectory, ConnectionManager,
// ScheduledRecording), the added and removed commands, the event table and
// the subscription set of a server's five evented services.

#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "platform/zoLog/zoExport.h"

class OndexContext;
class CmdContentServerSubscribe;
class CmdContentServerUnSubscribe;

// The start record the content-server module hands to Ondex_DMS_Init.
struct Ondex_DMS_Info {
    zoConfigFile_t* mConfigFile;
    zoSocketPolicy_t* mSocketPolicy;
    UPnPHook* mHook;
    OndexContext* mContext;
};

// The handle Ondex_DMS_Init returns; it belongs to the event loop.
struct Ondex_DMS_ChainObject {
    ILibChain_Link mHeader;
    GenericCP_CP* mControlPoint;
};

extern const GenericCP_EventTableEntry Ondex_DMS_Event[];

Ondex_DMS_ChainObject* Ondex_DMS_Init(ILibBaseChain_t* aChain, const Ondex_DMS_Info* anInfo);
GenericCP_CP* MediaServer_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* anInit);

// The end callback of a server's probe set.
void Ondex_DMS_EndOfDiscovery(UPnPDevice* aDevice, int anError);

int Ondex_DMS_Subscribe(UPnPDevice* aDevice, CmdContentServerSubscribe* aCommand);
int Ondex_DMS_UnSubscribe(UPnPDevice* aDevice, CmdContentServerUnSubscribe* aCommand);

#endif
