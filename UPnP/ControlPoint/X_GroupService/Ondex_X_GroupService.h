#ifndef UPNP_CONTROLPOINT_X_GROUPSERVICE_ONDEX_X_GROUPSERVICE_H
#define UPNP_CONTROLPOINT_X_GROUPSERVICE_ONDEX_X_GROUPSERVICE_H

// The procedural layer of the renderer-group service.
// - The probe run on every new renderer (event-loop thread): it reads the
//   group capabilities and, for an active capability, that group's
//   information, and leaves both records on the engine's device record for
//   the renderer-added command.
// - The action wrappers of the group-service module's commands (the thread
//   that performs the command) and their result callbacks (event-loop thread,
//   or at once with -4 when the renderer lacks the service or the action),
//   which complete the commands; a command gone when its answer comes is not
//   touched.

#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/GenericCP_DeviceInfo.h"
#include "platform/zoLog/zoExport.h"

class CmdXGroupServiceGetGroupInfo;
class CmdXGroupServiceGetGroupCapabilities;
class CmdXGroupServiceSetGroupInfo;
class CmdXGroupServiceSetGroupInfoCommit;

// The probe record (name "X_GroupService"); no data of its own.
struct UPnPX_GroupServiceInfo {
    UPnPServiceInfo mHead;
};

UPnPServiceInfo* UPnPX_GroupServiceInfo_New();
void UPnPX_GroupServiceInfo_Free(UPnPServiceInfo* anInfo);
void UPnPX_GroupServiceInfo_Start(UPnPDevice* aDevice);

void Ondex_X_GroupService_DiscoverGroupCapabilities(UPnPDevice* aDevice, UPnPService* aService);
void Ondex_X_GroupService_DiscoverGroupInfo(UPnPDevice* aDevice, UPnPService* aService,
                                                      const char* aGroupID);
void Ondex_X_GroupService_CB_DiscoveryGroupCapabilities(UPnPService* aService, int aError, void* aUser,
                                                                   const char* aCapabilities);
void Ondex_X_GroupService_CB_DiscoveryGroupInfo(UPnPService* aService, int aError, void* aUser,
                                                           const char* aGroupInfo);

void Ondex_X_GroupService_GetGroupInfo(UPnPDevice* aDevice, CmdXGroupServiceGetGroupInfo* aCommand);
void Ondex_X_GroupService_GetGroupCapabilities(UPnPDevice* aDevice,
                                                         CmdXGroupServiceGetGroupCapabilities* aCommand);
void Ondex_X_GroupService_SetGroupInfo(UPnPDevice* aDevice, CmdXGroupServiceSetGroupInfo* aCommand);
// SetGroupInfo with the member's capability name and group document.
void Ondex_X_GroupService_SetGroupInfoCommit(UPnPDevice* aDevice,
                                                       CmdXGroupServiceSetGroupInfoCommit* aCommand);

// aData is the UPnPServiceCallbackData of the call, destroyed here.
void Ondex_X_GroupService_CB_GetGroupInfo(UPnPService* aService, int aError, void* aData,
                                                     const char* aGroupInfo);
void Ondex_X_GroupService_CB_GetGroupCapabilities(UPnPService* aService, int aError, void* aData,
                                                             const char* aCapabilities);
void Ondex_X_GroupService_CB_SetGroupInfo(UPnPService* aService, int aError, void* aData);

#endif
