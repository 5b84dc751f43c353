#include "UPnP/ControlPoint/ConnectionManager/Ondex_ConnectionManager_Server.h"

#include "UPnP/ControlPoint/ConnectionManager/Ondex_ProbeStep.h"
#include "UPnP/ControlPoint/ConnectionManager/ProtocolInfoEventCommand.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ConnectionManager.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "platform/zo/zoStrReplace.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

namespace {

enum { kLogModule = 5 };

const char kServiceInfoName[] = "ConnectionManager";

UPnPConnectionManagerInfo_Server* ServerInfo(UPnPDevice* aDevice)
{
    if (aDevice == nullptr || aDevice->mServiceInfo == nullptr)
        return nullptr;
    return reinterpret_cast<UPnPConnectionManagerInfo_Server*>(
        UPnPDeviceInfo_GetServiceInfo(aDevice->mServiceInfo, kServiceInfoName));
}

} // namespace

const GenericCP_EventVariable Ondex_ConnectionManager_DMS_Event[] = {
    {"SinkProtocolInfo", 16, &Ondex_EventCB_ConnectionManager_SinkProtocolInfo_Server},
    {"SourceProtocolInfo", 18, &Ondex_EventCB_ConnectionManager_SourceProtocolInfo_Server},
    {nullptr, 0, nullptr}};

UPnPServiceInfo* UPnPConnectionManagerInfo_Server_New()
{
    UPnPConnectionManagerInfo_Server* info =
        static_cast<UPnPConnectionManagerInfo_Server*>(zoMallocZeroed(sizeof(UPnPConnectionManagerInfo_Server)));
    info->mHead.mName = kServiceInfoName;
    info->mHead.mFree = &UPnPConnectionManagerInfo_Server_Free;
    info->mHead.mStart = &UPnPConnectionManagerInfo_Server_StartDiscovery;
    return &info->mHead;
}

void UPnPConnectionManagerInfo_Server_Free(UPnPServiceInfo* anInfo)
{
    if (anInfo == nullptr)
        return;
    UPnPConnectionManagerInfo_Server* info = reinterpret_cast<UPnPConnectionManagerInfo_Server*>(anInfo);
    zoFree(info->mSinkProtocolInfo);
    zoFree(info->mSourceProtocolInfo);
    zoFree(info);
}

void UPnPConnectionManagerInfo_Server_StartDiscovery(UPnPDevice* aDevice)
{
    Ondex_ConnectionManager_GetProtocolInfoAtDiscovery_Server(aDevice);
}

void Ondex_ConnectionManager_GetProtocolInfoAtDiscovery_Server(UPnPDevice* aDevice)
{
    UPnPService* service = CP_GetService_ConnectionManager(aDevice);
    if (service == nullptr) {
        UPnPDeviceInfo_EndOfDiscovery(aDevice, kOndexStatus_OK);
        return;
    }
    CPInvoke_ConnectionManager_GetProtocolInfo(service, &Ondex_CB_ConnectionManager_Server_GetProtocolInfoAtDiscovery,
                                               aDevice);
}

void Ondex_CB_ConnectionManager_Server_GetProtocolInfoAtDiscovery(UPnPService*, int aError, void* aUser,
                                                                  const char* aSource, const char* aSink)
{
    UPnPDevice* device = static_cast<UPnPDevice*>(aUser);
    if (aError == kOndexStatus_OK) {
        UPnPConnectionManagerInfo_Server* info = ServerInfo(device);
        if (info != nullptr) {
            zoStrReplace(&info->mSourceProtocolInfo, aSource);
            zoStrReplace(&info->mSinkProtocolInfo, aSink);
        }
    }
    UPnPDeviceInfo_EndOfDiscovery(device, Ondex_ProbeStep_Error(aError));
}

void Ondex_EventCB_ConnectionManager_SinkProtocolInfo_Server(UPnPService* aService, const char* aValue)
{
    Ondex_ConnectionManager_ProcessProtocolInfoEvent_Server(aService, nullptr, aValue);
}

void Ondex_EventCB_ConnectionManager_SourceProtocolInfo_Server(UPnPService* aService, const char* aValue)
{
    Ondex_ConnectionManager_ProcessProtocolInfoEvent_Server(aService, aValue, nullptr);
}

void Ondex_ConnectionManager_ProcessProtocolInfoEvent_Server(UPnPService* aService, const char* aSource,
                                                             const char* aSink)
{
    if (aService == nullptr || aService->mDevice == nullptr)
        return;
    UPnPDevice* device = aService->mDevice;
    UPnPCommand* command = OndexContext::GetNewCommand(device, kOndex_ConnectionManager_ServerProtocolInfoID);
    if (command == nullptr)
        return;
    UPnPProtocolInfoEventCommand* event = static_cast<UPnPProtocolInfoEventCommand*>(command);
    if (aSource != nullptr) {
        zoLog(kzoLog_Info, kLogModule, "Event from %s/ConnectionManager/SourceProtocolInfo: %s\r\n",
              device->mFriendlyName, aSource);
        event->mMask |= kProtocolInfoEvent_Source;
        event->mSource = aSource;
    } else if (aSink != nullptr) {
        zoLog(kzoLog_Info, kLogModule, "Event from %s/ConnectionManager/SinkProtocolInfo: %s\r\n",
              device->mFriendlyName, aSink);
        event->mMask |= kProtocolInfoEvent_Sink;
        event->mSink = aSink;
    }
    OndexContext::SetCommandCompleted(device, command, kOndexStatus_OK, true);
}
