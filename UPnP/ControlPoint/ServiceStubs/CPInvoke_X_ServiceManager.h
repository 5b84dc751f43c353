#ifndef UPNP_CONTROLPOINT_SERVICESTUBS_CPINVOKE_X_SERVICEMANAGER_H
#define UPNP_CONTROLPOINT_SERVICESTUBS_CPINVOKE_X_SERVICEMANAGER_H

// SOAP invokers of X_ServiceManager, the vendor service manager of media servers: actions and properties of the
// services it manages. Service type "urn:schemas-zolt-com:service:X_ServiceManager:1" (version 1 or higher), queue
// class 0. Callbacks, threads and errors: see CPInvoke.h.

#include "UPnP/ControlPoint/ServiceStubs/CPInvoke.h"

#include <cstdint>

// The device's X_ServiceManager service, or null.
UPnPService* CP_GetService_X_ServiceManager(UPnPDevice* aDevice);
// "urn:schemas-zolt-com:service:X_ServiceManager", the name under which subscriptions keep the service.
const char* CP_GetServiceName_X_ServiceManager();
// A control point for this service type alone.
GenericCP_CP* X_ServiceManager_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* aInit);

// GetProperty. In: ServiceID (text), Property (text), Parameters (text). Out: Value (text).
typedef void (*CPInvoke_X_ServiceManager_GetProperty_Callback)(UPnPService* aService, int aError, void* aUser,
                                                               const char* aValue);
void CPInvoke_X_ServiceManager_GetProperty(UPnPService* aService,
                                                     CPInvoke_X_ServiceManager_GetProperty_Callback aCallback,
                                                     void* aUser, const char* aServiceID, const char* aProperty,
                                                     const char* aParameters);

// PerformAction. In: ServiceID (text), ActionID (text), Parameter (text). Out: none.
typedef void (*CPInvoke_X_ServiceManager_PerformAction_Callback)(UPnPService* aService, int aError, void* aUser);
void CPInvoke_X_ServiceManager_PerformAction(UPnPService* aService,
                                                       CPInvoke_X_ServiceManager_PerformAction_Callback aCallback,
                                                       void* aUser, const char* aServiceID, const char* aActionID,
                                                       const char* aParameter);
CPInvokeSink CPInvoke_X_ServiceManager_PerformAction_Sink;

// SetProperty. In: ServiceID (text), PropertyID (text), Parameter (text), PropertyValue (text). Out: none.
typedef void (*CPInvoke_X_ServiceManager_SetProperty_Callback)(UPnPService* aService, int aError, void* aUser);
void CPInvoke_X_ServiceManager_SetProperty(UPnPService* aService,
                                                     CPInvoke_X_ServiceManager_SetProperty_Callback aCallback,
                                                     void* aUser, const char* aServiceID, const char* aPropertyID,
                                                     const char* aParameter, const char* aPropertyValue);
CPInvokeSink CPInvoke_X_ServiceManager_SetProperty_Sink;

#endif
