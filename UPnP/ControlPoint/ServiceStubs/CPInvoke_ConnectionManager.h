#ifndef UPNP_CONTROLPOINT_SERVICESTUBS_CPINVOKE_CONNECTIONMANAGER_H
#define UPNP_CONTROLPOINT_SERVICESTUBS_CPINVOKE_CONNECTIONMANAGER_H

// SOAP invokers of ConnectionManager, the protocol information and connections of a renderer or a media server.
// Service type "urn:schemas-upnp-org:service:ConnectionManager:1" (version 1 or higher), queue class 0.
// Callbacks, threads and errors: see CPInvoke.h.

#include "UPnP/ControlPoint/ServiceStubs/CPInvoke.h"

#include <cstdint>

// The device's ConnectionManager service, or null.
UPnPService* CP_GetService_ConnectionManager(UPnPDevice* aDevice);
// "urn:schemas-upnp-org:service:ConnectionManager", the name under which subscriptions keep the service.
const char* CP_GetServiceName_ConnectionManager();
// A control point for this service type alone.
GenericCP_CP* ConnectionManager_CreateControlPoint(ILibBaseChain_t* aChain,
                                                             const GenericCP_InitRecord* aInit);

// GetCurrentConnectionIDs. In: none. Out: ConnectionIDs (text).
typedef void (*CPInvoke_ConnectionManager_GetCurrentConnectionIDs_Callback)(UPnPService* aService, int aError,
                                                                            void* aUser, const char* aConnectionIDs);
void CPInvoke_ConnectionManager_GetCurrentConnectionIDs(
    UPnPService* aService, CPInvoke_ConnectionManager_GetCurrentConnectionIDs_Callback aCallback, void* aUser);

// GetCurrentConnectionInfo. In: ConnectionID (i32). Out: RcsID (i32), AVTransportID (i32), ProtocolInfo (text),
// PeerConnectionManager (text), PeerConnectionID (i32), Direction (text), Status (text).
typedef void (*CPInvoke_ConnectionManager_GetCurrentConnectionInfo_Callback)(
    UPnPService* aService, int aError, void* aUser, int32_t aRcsID, int32_t aAVTransportID, const char* aProtocolInfo,
    const char* aPeerConnectionManager, int32_t aPeerConnectionID, const char* aDirection, const char* aStatus);
void CPInvoke_ConnectionManager_GetCurrentConnectionInfo(
    UPnPService* aService, CPInvoke_ConnectionManager_GetCurrentConnectionInfo_Callback aCallback, void* aUser,
    int32_t aConnectionID);

// GetProtocolInfo. In: none. Out: Source (text), Sink (text).
typedef void (*CPInvoke_ConnectionManager_GetProtocolInfo_Callback)(UPnPService* aService, int aError, void* aUser,
                                                                    const char* aSource, const char* aSink);
void CPInvoke_ConnectionManager_GetProtocolInfo(UPnPService* aService,
                                                          CPInvoke_ConnectionManager_GetProtocolInfo_Callback aCallback,
                                                          void* aUser);

#endif
