#ifndef UPNP_CONTROLPOINT_SERVICESTUBS_CPINVOKE_X_MS_MEDIARECEIVERREGISTRAR_H
#define UPNP_CONTROLPOINT_SERVICESTUBS_CPINVOKE_X_MS_MEDIARECEIVERREGISTRAR_H

// SOAP invokers of X_MS_MediaReceiverRegistrar, the media-receiver registrar of media servers.
// Service type "urn:microsoft.com:service:X_MS_MediaReceiverRegistrar:1" (version 1 or higher), queue class 0.
// Callbacks, threads and errors: see CPInvoke.h.
// RegisterDevice sends its message as Base64 text (not escaped); the answer's
// bytes are decoded into a buffer that is freed when the callback returns.

#include "UPnP/ControlPoint/ServiceStubs/CPInvoke.h"

#include <cstdint>

// The device's X_MS_MediaReceiverRegistrar service, or null.
UPnPService* CP_GetService_X_MS_MediaReceiverRegistrar(UPnPDevice* aDevice);
// "urn:microsoft.com:service:X_MS_MediaReceiverRegistrar", the name under which subscriptions keep the service.
const char* CP_GetServiceName_X_MS_MediaReceiverRegistrar();
// A control point for this service type alone.
GenericCP_CP* X_MS_MediaReceiverRegistrar_CreateControlPoint(ILibBaseChain_t* aChain,
                                                                       const GenericCP_InitRecord* aInit);

// IsAuthorized. In: DeviceID (text). Out: Result (i32).
typedef void (*CPInvoke_X_MS_MediaReceiverRegistrar_IsAuthorized_Callback)(UPnPService* aService, int aError,
                                                                           void* aUser, int32_t aResult);
void CPInvoke_X_MS_MediaReceiverRegistrar_IsAuthorized(
    UPnPService* aService, CPInvoke_X_MS_MediaReceiverRegistrar_IsAuthorized_Callback aCallback, void* aUser,
    const char* aDeviceID);

// IsValidated. In: DeviceID (text). Out: Result (i32).
typedef void (*CPInvoke_X_MS_MediaReceiverRegistrar_IsValidated_Callback)(UPnPService* aService, int aError,
                                                                          void* aUser, int32_t aResult);
void CPInvoke_X_MS_MediaReceiverRegistrar_IsValidated(
    UPnPService* aService, CPInvoke_X_MS_MediaReceiverRegistrar_IsValidated_Callback aCallback, void* aUser,
    const char* aDeviceID);

// RegisterDevice. In: RegistrationReqMsg (Base64). Out: RegistrationRespMsg (Base64).
typedef void (*CPInvoke_X_MS_MediaReceiverRegistrar_RegisterDevice_Callback)(UPnPService* aService, int aError,
                                                                             void* aUser,
                                                                             const unsigned char* aRegistrationRespMsg,
                                                                             int aRegistrationRespMsgLength);
void CPInvoke_X_MS_MediaReceiverRegistrar_RegisterDevice(
    UPnPService* aService, CPInvoke_X_MS_MediaReceiverRegistrar_RegisterDevice_Callback aCallback, void* aUser,
    const unsigned char* aRegistrationReqMsg, int aRegistrationReqMsgLength);

#endif
