#include "UPnP/ControlPoint/X_GroupService/Ondex_X_GroupService.h"

#include "UPnP/ControlPoint/ConnectionManager/Ondex_ProbeStep.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_X_GroupService.h"
#include "platform/UPnPUtil/UPnPGroup.h"
#include "platform/zoLog/zoMemory.h"

namespace {

const char kServiceInfoName[] = "X_GroupService";

void SetCapabilities(UPnPDevice* aDevice, UPnPGroupCapabilities* aCapabilities)
{
    UPnPGroupCapabilities_Delete(static_cast<UPnPGroupCapabilities*>(aDevice->mGroupCapabilities));
    aDevice->mGroupCapabilities = aCapabilities;
}

void SetInfo(UPnPDevice* aDevice, UPnPGroupInfo* anInfo)
{
    UPnPGroupInfo_Delete(static_cast<UPnPGroupInfo*>(aDevice->mGroupInfo));
    aDevice->mGroupInfo = anInfo;
}

} // namespace

UPnPServiceInfo* UPnPX_GroupServiceInfo_New()
{
    UPnPX_GroupServiceInfo* info =
        static_cast<UPnPX_GroupServiceInfo*>(zoMallocZeroed(sizeof(UPnPX_GroupServiceInfo)));
    info->mHead.mName = kServiceInfoName;
    info->mHead.mFree = &UPnPX_GroupServiceInfo_Free;
    info->mHead.mStart = &UPnPX_GroupServiceInfo_Start;
    return &info->mHead;
}

void UPnPX_GroupServiceInfo_Free(UPnPServiceInfo* anInfo)
{
    zoFree(anInfo);
}

void UPnPX_GroupServiceInfo_Start(UPnPDevice* aDevice)
{
    UPnPService* service = CP_GetService_X_GroupService(aDevice);
    if (service == nullptr) {
        UPnPDeviceInfo_EndOfDiscovery(aDevice, kOndexStatus_OK);
        return;
    }
    Ondex_X_GroupService_DiscoverGroupCapabilities(aDevice, service);
}

void Ondex_X_GroupService_DiscoverGroupCapabilities(UPnPDevice* aDevice, UPnPService* aService)
{
    CPInvoke_X_GroupService_GetGroupCapabilities(aService, &Ondex_X_GroupService_CB_DiscoveryGroupCapabilities,
                                                 aDevice, "");
}

void Ondex_X_GroupService_DiscoverGroupInfo(UPnPDevice* aDevice, UPnPService* aService, const char* aGroupID)
{
    CPInvoke_X_GroupService_GetGroupInfo(aService, &Ondex_X_GroupService_CB_DiscoveryGroupInfo, aDevice, aGroupID);
}

void Ondex_X_GroupService_CB_DiscoveryGroupCapabilities(UPnPService* aService, int aError, void* aUser,
                                                        const char* aCapabilities)
{
    UPnPDevice* device = static_cast<UPnPDevice*>(aUser);
    if (aError == kOndexStatus_OK) {
        UPnPGroupCapabilities* capabilities = UPnPGroupCapabilities_New(aCapabilities);
        SetCapabilities(device, capabilities);
        const UPnPGroupCapability* active = UPnPGroupCapabilities_GetActive(capabilities);
        if (active != nullptr && active->mName != nullptr) {
            Ondex_X_GroupService_DiscoverGroupInfo(device, aService, active->mName);
            return;
        }
    }
    UPnPDeviceInfo_EndOfDiscovery(device, Ondex_ProbeStep_Error(aError));
}

void Ondex_X_GroupService_CB_DiscoveryGroupInfo(UPnPService*, int aError, void* aUser, const char* aGroupInfo)
{
    UPnPDevice* device = static_cast<UPnPDevice*>(aUser);
    if (aError == kOndexStatus_OK) {
        const UPnPGroupCapability* active =
            UPnPGroupCapabilities_GetActive(static_cast<UPnPGroupCapabilities*>(device->mGroupCapabilities));
        SetInfo(device, UPnPGroupInfo_New(active != nullptr ? active->mName : nullptr, aGroupInfo));
    }
    UPnPDeviceInfo_EndOfDiscovery(device, Ondex_ProbeStep_Error(aError));
}
