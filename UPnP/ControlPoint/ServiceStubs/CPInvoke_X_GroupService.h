#ifndef UPNP_CONTROLPOINT_SERVICESTUBS_CPINVOKE_X_GROUPSERVICE_H
#define UPNP_CONTROLPOINT_SERVICESTUBS_CPINVOKE_X_GROUPSERVICE_H

// SOAP invokers of X_GroupService, the vendor renderer-group service.
// Service type "urn:schemas-zolt-com:service:X_GroupService:1" (version 1 or higher), queue class 0.
// Callbacks, threads and errors: see CPInvoke.h.

#include "UPnP/ControlPoint/ServiceStubs/CPInvoke.h"

#include <cstdint>

// The device's X_GroupService service, or null.
UPnPService* CP_GetService_X_GroupService(UPnPDevice* aDevice);
// "urn:schemas-zolt-com:service:X_GroupService", the name under which subscriptions keep the service.
const char* CP_GetServiceName_X_GroupService();
// A control point for this service type alone.
GenericCP_CP* X_GroupService_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* aInit);

// GetGroupCapabilities. In: GroupID (text). Out: Capabilities (text).
typedef void (*CPInvoke_X_GroupService_GetGroupCapabilities_Callback)(UPnPService* aService, int aError, void* aUser,
                                                                      const char* aCapabilities);
void CPInvoke_X_GroupService_GetGroupCapabilities(
    UPnPService* aService, CPInvoke_X_GroupService_GetGroupCapabilities_Callback aCallback, void* aUser,
    const char* aGroupID);
CPInvokeSink CPInvoke_X_GroupService_GetGroupCapabilities_Sink;

// GetGroupInfo. In: GroupID (text). Out: GroupInfo (text).
typedef void (*CPInvoke_X_GroupService_GetGroupInfo_Callback)(UPnPService* aService, int aError, void* aUser,
                                                              const char* aGroupInfo);
void CPInvoke_X_GroupService_GetGroupInfo(UPnPService* aService,
                                                    CPInvoke_X_GroupService_GetGroupInfo_Callback aCallback,
                                                    void* aUser, const char* aGroupID);
CPInvokeSink CPInvoke_X_GroupService_GetGroupInfo_Sink;

// SetGroupInfo. In: GroupID (text), GroupInfo (text). Out: none.
typedef void (*CPInvoke_X_GroupService_SetGroupInfo_Callback)(UPnPService* aService, int aError, void* aUser);
void CPInvoke_X_GroupService_SetGroupInfo(UPnPService* aService,
                                                    CPInvoke_X_GroupService_SetGroupInfo_Callback aCallback,
                                                    void* aUser, const char* aGroupID, const char* aGroupInfo);
CPInvokeSink CPInvoke_X_GroupService_SetGroupInfo_Sink;

#endif
