#ifndef UPNP_CONTROLPOINT_X_GROUPSERVICE_ONDEX_X_GROUPSERVICE_H
#define UPNP_CONTROLPOINT_X_GROUPSERVICE_ONDEX_X_GROUPSERVICE_H

// The renderer-group service probe run on every new renderer: it reads the
// group capabilities and, for an active capability, that group's
// information, and leaves both records on the engine's device record for the
// renderer-added command. Event-loop thread only.

#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/GenericCP_DeviceInfo.h"
#include "platform/zoLog/zoExport.h"

// The probe record (name "X_GroupService"); no data of its own.
struct UPnPX_GroupServiceInfo {
    UPnPServiceInfo mHead;
};

ONDEX_API UPnPServiceInfo* UPnPX_GroupServiceInfo_New();
ONDEX_API void UPnPX_GroupServiceInfo_Free(UPnPServiceInfo* anInfo);
ONDEX_API void UPnPX_GroupServiceInfo_Start(UPnPDevice* aDevice);

ONDEX_API void Ondex_X_GroupService_DiscoverGroupCapabilities(UPnPDevice* aDevice, UPnPService* aService);
ONDEX_API void Ondex_X_GroupService_DiscoverGroupInfo(UPnPDevice* aDevice, UPnPService* aService,
                                                      const char* aGroupID);
ONDEX_API void Ondex_X_GroupService_CB_DiscoveryGroupCapabilities(UPnPService* aService, int aError, void* aUser,
                                                                   const char* aCapabilities);
ONDEX_API void Ondex_X_GroupService_CB_DiscoveryGroupInfo(UPnPService* aService, int aError, void* aUser,
                                                           const char* aGroupInfo);

#endif
