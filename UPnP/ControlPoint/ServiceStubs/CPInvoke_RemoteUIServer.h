#ifndef UPNP_CONTROLPOINT_SERVICESTUBS_CPINVOKE_REMOTEUISERVER_H
#define UPNP_CONTROLPOINT_SERVICESTUBS_CPINVOKE_REMOTEUISERVER_H

// SOAP invokers of RemoteUIServer, a remote-UI server's UI listings and lifetimes.
// Service type "urn:schemas-upnp-org:service:RemoteUIServer:1" (version 1 or higher), queue class 0.
// Callbacks, threads and errors: see CPInvoke.h.

#include "UPnP/ControlPoint/ServiceStubs/CPInvoke.h"

#include <cstdint>

// The device's RemoteUIServer service, or null.
UPnPService* CP_GetService_RemoteUIServer(UPnPDevice* aDevice);
// "urn:schemas-upnp-org:service:RemoteUIServer", the name under which subscriptions keep the service.
const char* CP_GetServiceName_RemoteUIServer();
// A control point for this service type alone.
GenericCP_CP* RemoteUIServer_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* aInit);
// A control point for the remote-UI server device type.
GenericCP_CP* RemoteUIServerDevice_CreateControlPoint(ILibBaseChain_t* aChain,
                                                                const GenericCP_InitRecord* aInit);

// GetCompatibleUIs. In: InputDeviceProfile (text), UIFilter (text). Out: UIListing (text).
typedef void (*CPInvoke_RemoteUIServer_GetCompatibleUIs_Callback)(UPnPService* aService, int aError, void* aUser,
                                                                  const char* aUIListing);
void CPInvoke_RemoteUIServer_GetCompatibleUIs(UPnPService* aService,
                                                        CPInvoke_RemoteUIServer_GetCompatibleUIs_Callback aCallback,
                                                        void* aUser, const char* aInputDeviceProfile,
                                                        const char* aUIFilter);

// SetUILifetime. In: UI (text), Lifetime (i32). Out: none.
typedef void (*CPInvoke_RemoteUIServer_SetUILifetime_Callback)(UPnPService* aService, int aError, void* aUser);
void CPInvoke_RemoteUIServer_SetUILifetime(UPnPService* aService,
                                                     CPInvoke_RemoteUIServer_SetUILifetime_Callback aCallback,
                                                     void* aUser, const char* aUI, int32_t aLifetime);
CPInvokeSink CPInvoke_RemoteUIServer_SetUILifetime_Sink;

#endif
