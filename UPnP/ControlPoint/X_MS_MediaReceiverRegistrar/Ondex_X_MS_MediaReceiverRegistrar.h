#ifndef UPNP_CONTROLPOINT_X_MS_MEDIARECEIVERREGISTRAR_ONDEX_X_MS_MEDIARECEIVERREGISTRAR_H
#define UPNP_CONTROLPOINT_X_MS_MEDIARECEIVERREGISTRAR_ONDEX_X_MS_MEDIARECEIVERREGISTRAR_H

// The media-receiver registrar of media servers: IsAuthorized and
// IsValidated for the content-server commands, and the handlers of its four
// evented update IDs, each of which posts one MediaReceiverRegistrarUpdate
// command carrying only its own ID.

#include <cstdint>

#include "platform/zoLog/zoExport.h"

struct UPnPDevice;
struct UPnPService;
class CmdIsAuthorized;
class CmdIsValidated;

void Ondex_X_MS_MediaReceiverRegistrar_IsAuthorized(UPnPDevice* aDevice, CmdIsAuthorized* aCommand);
void Ondex_X_MS_MediaReceiverRegistrar_IsValidated(UPnPDevice* aDevice, CmdIsValidated* aCommand);

void Ondex_CB_X_MS_MediaReceiverRegistrar_IsAuthorized(UPnPService* aService, int aError, void* aData,
                                                       int32_t aResult);
void Ondex_CB_X_MS_MediaReceiverRegistrar_IsValidated(UPnPService* aService, int aError, void* aData,
                                                      int32_t aResult);

void Ondex_EventCB_X_MS_MediaReceiverRegistrar_AuthorizationGrantedUpdateID(UPnPService* aService,
                                                                                     const char* aValue);
void Ondex_EventCB_X_MS_MediaReceiverRegistrar_AuthorizationDeniedUpdateID(UPnPService* aService,
                                                                                    const char* aValue);
void Ondex_EventCB_X_MS_MediaReceiverRegistrar_ValidationSucceededUpdateID(UPnPService* aService,
                                                                                    const char* aValue);
void Ondex_EventCB_X_MS_MediaReceiverRegistrar_ValidationRevokedUpdateID(UPnPService* aService,
                                                                                  const char* aValue);

// Posts the update command with the given IDs (null: not carried).
void Ondex_X_MS_MediaReceiverRegistrar_ProcessEvent(UPnPService* aService, const uint32_t* aGranted,
                                                              const uint32_t* aDenied, const uint32_t* aSucceeded,
                                                              const uint32_t* aRevoked);

#endif
