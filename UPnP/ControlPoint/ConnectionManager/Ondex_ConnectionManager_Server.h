#ifndef UPNP_CONTROLPOINT_CONNECTIONMANAGER_ONDEX_CONNECTIONMANAGER_SERVER_H
#define UPNP_CONTROLPOINT_CONNECTIONMANAGER_ONDEX_CONNECTIONMANAGER_SERVER_H

// ConnectionManager layer of media servers: the discovery probe that reads
// the protocol information and the protocol-information event handlers.
// Event-loop thread only.

#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/GenericCP_DeviceInfo.h"
#include "platform/zoLog/zoExport.h"

// Media-server protocol-information event command; a
// UPnPProtocolInfoEventCommand made by the content-server module.
enum : unsigned long { kOndex_ConnectionManager_ServerProtocolInfoID = 0x4008 };

// The media server's ConnectionManager service information (name
// "ConnectionManager").
struct UPnPConnectionManagerInfo_Server {
    UPnPServiceInfo mHead;
    char* mSinkProtocolInfo;     // from GetProtocolInfo at discovery; null when not obtained
    char* mSourceProtocolInfo;
};

UPnPServiceInfo* UPnPConnectionManagerInfo_Server_New();
void UPnPConnectionManagerInfo_Server_Free(UPnPServiceInfo* anInfo);
void UPnPConnectionManagerInfo_Server_StartDiscovery(UPnPDevice* aDevice);

void Ondex_ConnectionManager_GetProtocolInfoAtDiscovery_Server(UPnPDevice* aDevice);
void Ondex_CB_ConnectionManager_Server_GetProtocolInfoAtDiscovery(UPnPService* aService, int aError,
                                                                             void* aUser, const char* aSource,
                                                                             const char* aSink);

// The media-server event table's ConnectionManager variables.
extern const GenericCP_EventVariable Ondex_ConnectionManager_DMS_Event[];

void Ondex_EventCB_ConnectionManager_SinkProtocolInfo_Server(UPnPService* aService, const char* aValue);
void Ondex_EventCB_ConnectionManager_SourceProtocolInfo_Server(UPnPService* aService, const char* aValue);
// Posts the server's protocol-information command; exactly one of aSource
// and aSink is given.
void Ondex_ConnectionManager_ProcessProtocolInfoEvent_Server(UPnPService* aService, const char* aSource,
                                                                       const char* aSink);

#endif
