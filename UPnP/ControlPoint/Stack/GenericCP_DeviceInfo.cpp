/*
 * Runs a device's probes one after another and reports the outcome through the end callback.
 * UPnPDeviceInfo_StartDiscovery launches the first probe; the run then moves on only when a probe
 * reports through UPnPDeviceInfo_EndOfDiscovery, which launches the next or ends the run. Both
 * share mNext, which only moves forward, so a record is started at most once.
 */
#include "UPnP/ControlPoint/Stack/GenericCP_DeviceInfo.h"

#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"
#include "platform/zoLog/zoMemory.h"

#include <cstring>
#include <vector>

namespace {

std::vector<UPnPServiceInfo*>& Probes(UPnPDeviceInfo* aInfo)
{
    return *static_cast<std::vector<UPnPServiceInfo*>*>(aInfo->mProbes);
}

void StartNext(UPnPDeviceInfo* aInfo)
{
    UPnPServiceInfo* probe = Probes(aInfo)[aInfo->mNext];
    // Advanced before the probe starts: a probe that finishes inside mStart re-enters
    // UPnPDeviceInfo_EndOfDiscovery, which would otherwise start the same record again.
    ++aInfo->mNext;
    probe->mStart(aInfo->mDevice);
}

} // namespace

UPnPDeviceInfo* UPnPDeviceInfo_New(UPnPDevice* aDevice, UPnPDeviceInfo_EndCallback aEnd)
{
    UPnPDeviceInfo* info = static_cast<UPnPDeviceInfo*>(zoMallocZeroed(sizeof(UPnPDeviceInfo)));
    info->mDevice = aDevice;
    info->mProbes = new std::vector<UPnPServiceInfo*>();
    info->mEnd = aEnd;
    return info;
}

void UPnPDeviceInfo_Delete(UPnPDeviceInfo* aInfo)
{
    if (aInfo == nullptr)
        return;
    for (UPnPServiceInfo* probe : Probes(aInfo))
        if (probe->mFree != nullptr)
            probe->mFree(probe);
    delete &Probes(aInfo);
    zoFree(aInfo);
}

void UPnPDeviceInfo_AddServiceInfo(UPnPDeviceInfo* aInfo, UPnPServiceInfo* aServiceInfo)
{
    zoAssertText(aServiceInfo->mName != NULL, "aServiceInfo->mName != NULL", kGenericCP_SourcePath, __LINE__);
    Probes(aInfo).push_back(aServiceInfo);
}

UPnPServiceInfo* UPnPDeviceInfo_GetServiceInfo(UPnPDeviceInfo* aInfo, const char* aName)
{
    if (aInfo != nullptr && aName != nullptr)
        for (UPnPServiceInfo* probe : Probes(aInfo))
            if (strcmp(probe->mName, aName) == 0)
                return probe;
    _zoAssert("Cannot find UPnP service", kGenericCP_SourcePath, __LINE__);
}

void UPnPDeviceInfo_StartDiscovery(UPnPDeviceInfo* aInfo)
{
    if (aInfo->mNext >= Probes(aInfo).size()) {
        // Only an empty list is reported from here; once probes have run,
        // UPnPDeviceInfo_EndOfDiscovery makes the end call.
        if (Probes(aInfo).empty() && aInfo->mEnd != nullptr)
            aInfo->mEnd(aInfo->mDevice, 0);
        return;
    }
    StartNext(aInfo);
}

void UPnPDeviceInfo_EndOfDiscovery(UPnPDevice* aDevice, int aError)
{
    UPnPDeviceInfo* info = aDevice->mServiceInfo;
    zoAssertText(info != NULL, "aDevice->mServiceInfo != NULL", kGenericCP_SourcePath, __LINE__);
    // With two probes, 404 from the first starts the second and is not kept, while 404 from the
    // second (mNext is 2) reaches the end callback.
    if ((aError != 0 && aError < 300) || info->mNext >= Probes(info).size()) {
        if (info->mEnd != nullptr)
            info->mEnd(aDevice, aError);
        return;
    }
    StartNext(info);
}
