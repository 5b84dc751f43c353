/*
 * Probes a media server for scheduled recording as one step of its discovery. Start looks the
 * service up, then the two requests run one after the other through their callbacks, sort
 * capabilities first and state update ID second. Each callback finds the record again by name
 * through the device, and each path ends in one UPnPDeviceInfo_EndOfDiscovery call.
 */
#include "UPnP/ControlPoint/ScheduledRecording/UPnPScheduledRecordingInfo.h"

#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ScheduledRecording.h"
#include "platform/zoLog/zoMemory.h"

namespace {
enum { kFirstUPnPError = 300 };

const char kInfoName[] = "ScheduledRecording";

// The cast works because mHeader is the first member and must stay so; Free depends on it too.
UPnPScheduledRecordingInfo* InfoOf(UPnPDevice* aDevice)
{
    return reinterpret_cast<UPnPScheduledRecordingInfo*>(
        UPnPDeviceInfo_GetServiceInfo(aDevice->mServiceInfo, kInfoName));
}

void Free(UPnPServiceInfo* anInfo)
{
    UPnPScheduledRecordingInfo* info = reinterpret_cast<UPnPScheduledRecordingInfo*>(anInfo);
    if (info == nullptr)
        return;
    zoFree(info->mSortCaps);
    zoFree(info);
}

void OnStateUpdateID(UPnPService*, int anError, void* aUser, uint32_t anID)
{
    UPnPDevice* device = static_cast<UPnPDevice*>(aUser);
    if (anError == kOndexStatus_OK)
        InfoOf(device)->mStateUpdateID = anID;
    UPnPDeviceInfo_EndOfDiscovery(device, anError);
}

void OnSortCapabilities(UPnPService* aService, int anError, void* aUser, const char* aSortCaps,
                        uint32_t aSortLevelCap)
{
    UPnPDevice* device = static_cast<UPnPDevice*>(aUser);
    UPnPScheduledRecordingInfo* info = InfoOf(device);
    if (anError == kOndexStatus_OK) {
        // The record owns its text, so the old string is freed before a copy replaces it.
        zoFree(info->mSortCaps);
        info->mSortCaps = aSortCaps != nullptr ? zoStrdup(aSortCaps) : nullptr;
        info->mSortLevelCap = aSortLevelCap;
    }
    // An error of 300 or more, such as 701, still leads to the next request. A lower one, such as
    // -4, ends the probe, and the return keeps the second request from ending it again.
    if (anError != kOndexStatus_OK && anError < kFirstUPnPError) {
        UPnPDeviceInfo_EndOfDiscovery(device, anError);
        return;
    }
    CPInvoke_ScheduledRecording_GetStateUpdateID(aService, &OnStateUpdateID, device);
}

void Start(UPnPDevice* aDevice)
{
    UPnPService* service = CP_GetService_ScheduledRecording(aDevice);
    UPnPScheduledRecordingInfo* info = InfoOf(aDevice);
    info->mfServicePresent = service != nullptr ? 1 : 0;
    if (service == nullptr) {
        // A server without the service is a normal outcome, so the probe ends with OK.
        UPnPDeviceInfo_EndOfDiscovery(aDevice, kOndexStatus_OK);
        return;
    }
    CPInvoke_ScheduledRecording_GetSortCapabilities(service, &OnSortCapabilities, aDevice);
}
} // namespace

UPnPScheduledRecordingInfo* UPnPScheduledRecordingInfo_New()
{
    // Zeroed memory leaves mSortCaps null, so Free meets no stray pointer if the probe never ran.
    UPnPScheduledRecordingInfo* info =
        static_cast<UPnPScheduledRecordingInfo*>(zoMallocZeroed(sizeof(UPnPScheduledRecordingInfo)));
    info->mHeader.mName = kInfoName;
    info->mHeader.mFree = &Free;
    info->mHeader.mStart = &Start;
    return info;
}

const GenericCP_EventVariable Ondex_ScheduledRecording_Event[] = {
    {"LastChange", 10, nullptr},
    {nullptr, 0, nullptr},
};
