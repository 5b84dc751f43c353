#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibHashTree.h"
#include "platform/ILib/ILibLifeTime.h"
#include "platform/ILib/ILibLinkedList.h"
#include "platform/UPnPUtil/UPnPGroup.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>

const char* const kGenericCP_SourcePath = "UPnP/ControlPoint/Stack/GenericCP";

struct GenericCP_DeviceTracker {
    std::mutex mMutex;
    UPnPDevice* mSlots[kGenericCP_TrackerSlots] = {};
    // UDNs already reported as not fitting; forgotten once a slot is free.
    std::set<std::string> mReportedFull;
};

void GenericCP_AddRef(UPnPDevice* aDevice)
{
    GENERICCP_CHECK_DEVICE(aDevice);
    GenericCP_CP* cp = aDevice->mCP;
    GenericCP_LockControlPoint(cp);
    int count = ++aDevice->mReferenceCount;
    zoLog(kzoLog_Debug, kGenericCP_LogModule, "RC reached %d for '%s' (%s) (%s) (Ptr=%p)\n", count,
          GenericCP_Text(aDevice->mFriendlyName), GenericCP_Text(aDevice->mUDN), GenericCP_Text(aDevice->mLocationURL),
          (void*)aDevice);
    GenericCP_UnlockControlPoint(cp);
}

int GenericCP_ReferenceCount(UPnPDevice* aDevice)
{
    GenericCP_LockControlPoint(aDevice->mCP);
    int count = aDevice->mReferenceCount;
    GenericCP_UnlockControlPoint(aDevice->mCP);
    return count;
}

int GenericCP_Release(UPnPDevice* aDevice)
{
    GENERICCP_CHECK_DEVICE(aDevice);
    GenericCP_CP* cp = aDevice->mCP;
    GenericCP_LockControlPoint(cp);
    int count = --aDevice->mReferenceCount;
    bool destroy = count <= 0;
    if (destroy)
        zoLog(kzoLog_Debug, kGenericCP_LogModule, "RC Dec to %d, destructing '%s' '%s' '%s' (Ptr=%p)\n", count,
              GenericCP_Text(aDevice->mFriendlyName), GenericCP_Text(aDevice->mUDN),
              GenericCP_Text(aDevice->mLocationURL), (void*)aDevice);
    else
        zoLog(kzoLog_Debug, kGenericCP_LogModule, "RC Dec to %d for '%s' '%s' '%s' (Ptr=%p)\n", count,
              GenericCP_Text(aDevice->mFriendlyName), GenericCP_Text(aDevice->mUDN),
              GenericCP_Text(aDevice->mLocationURL), (void*)aDevice);
    // The count reached 0 under the lock: nobody else holds the device, so it
    // is destroyed outside the lock (its destroy hook may take other locks).
    GenericCP_UnlockControlPoint(cp);
    if (!destroy)
        return 0;
    GenericCP_DestructDevice(aDevice, 1);
    GenericCP_DumpDeviceList(cp);
    return 1;
}

void GenericCP_ReleaseWhenStackStopped(UPnPDevice* aDevice)
{
    GENERICCP_CHECK_DEVICE(aDevice);
    zoAssertText(aDevice->mReferenceCount == 1, "aDevice->mReferenceCount == 1", kGenericCP_SourcePath, __LINE__);
    zoLog(kzoLog_Debug, kGenericCP_LogModule, "Releasing on stopped stack '%s' (%s) (%s) (RC=%d) (Ptr=%p)\n",
          GenericCP_Text(aDevice->mFriendlyName), GenericCP_Text(aDevice->mUDN), GenericCP_Text(aDevice->mLocationURL),
          aDevice->mReferenceCount, (void*)aDevice);
    GenericCP_DestructDevice(aDevice, 0);
}

int GenericCP_DeviceIsBeingRemoved(UPnPDevice* aDevice)
{
    GENERICCP_CHECK_DEVICE(aDevice);
    return __atomic_load_n(&aDevice->mfRemoving, __ATOMIC_ACQUIRE);
}

UPnPDevice* GenericCP_GetDeviceAtUDN(GenericCP_CP* aCP, const char* aUDN)
{
    if (aCP == nullptr || aUDN == nullptr || aCP->mDeviceTable == nullptr)
        return nullptr;
    ILibHashTree* table = aCP->mDeviceTable;
    UPnPDevice* found = nullptr;
    ILibHashTree_Lock(table);
    int32_t* tag = static_cast<int32_t*>(ILibGetEntry(table, aUDN, (int)strlen(aUDN)));
    if (tag != nullptr && *tag == kGenericCP_Tag_Device) {
        found = reinterpret_cast<UPnPDevice*>(tag);
        GenericCP_AddRef(found);
    }
    ILibHashTree_UnLock(table);
    return found;
}

void GenericCP_DestructUPnPService(UPnPService* aService)
{
    if (aService == nullptr)
        return;
    for (UPnPAction* action = aService->mActions; action != nullptr;) {
        UPnPAction* next = action->mNext;
        zoFree(action->mName);
        zoFree(action);
        action = next;
    }
    for (UPnPStateVariable* variable = aService->mStateVariables; variable != nullptr;) {
        UPnPStateVariable* next = variable->mNext;
        zoFree(variable->mName);
        zoFree(variable->mDefaultValue);
        zoFree(variable->mMinimum);
        zoFree(variable->mMaximum);
        zoFree(variable->mStep);
        for (uint32_t i = 0; i < variable->mAllowedValueCount; ++i)
            zoFree(variable->mAllowedValues[i]);
        zoFree(variable->mAllowedValues);
        zoFree(variable);
        variable = next;
    }
    zoFree(aService->mServiceType);
    zoFree(aService->mServiceTypeNoVersion);
    zoFree(aService->mServiceID);
    zoFree(aService->mControlURL);
    zoFree(aService->mEventURL);
    zoFree(aService->mSCPDURL);
    zoFree(aService->mSID);
    zoFree(aService->mSpare);
    zoFree(aService);
}

void GenericCP_RemoveServiceFromDevice(UPnPDevice* aDevice, UPnPService* aService)
{
    GENERICCP_CHECK_DEVICE(aDevice);
    for (UPnPService** link = &aDevice->mFirstService; *link != nullptr; link = &(*link)->mNext) {
        if (*link == aService) {
            *link = aService->mNext;
            // Its renewal timer and SID entry would outlive it; a reference
            // tied to its SID is still dropped by the device's removal.
            GenericCP_CP* cp = aDevice->mCP;
            if (cp != nullptr && cp->mLifeTimeMonitor != nullptr)
                ILibLifeTime_Remove(cp->mLifeTimeMonitor, aService);
            if (cp != nullptr && cp->mSIDTable != nullptr && aService->mSID != nullptr) {
                ILibHashTree* sids = cp->mSIDTable;
                if (ILibGetEntry(sids, aService->mSID, (int)strlen(aService->mSID)) == aService)
                    ILibDeleteEntry(sids, aService->mSID, (int)strlen(aService->mSID));
            }
            GenericCP_DestructUPnPService(aService);
            return;
        }
    }
}

void GenericCP_DestructDevice(UPnPDevice* aDevice, int aCPAvailable)
{
    GENERICCP_CHECK_DEVICE(aDevice);
    zoLog(kzoLog_Info, kGenericCP_LogModule, "Starting destructing device '%s' (Ptr=%p)\n",
          GenericCP_Text(aDevice->mFriendlyName), (void*)aDevice);
    GenericCP_CP* cp = aDevice->mCP;
    if (aCPAvailable != 0 && cp != nullptr && cp->mLifeTimeMonitor != nullptr)
        zoAssertText(ILibLifeTime_Has(cp->mLifeTimeMonitor, aDevice) == 0,
                     "(afCPAvailable == 0) || ILibLifeTime_Has(aDevice->mCP->mLifeTimeMonitor, aDevice) == 0",
                     kGenericCP_SourcePath, __LINE__);
    while (aDevice->mFirstService != nullptr) {
        UPnPService* service = aDevice->mFirstService;
        aDevice->mFirstService = service->mNext;
        GenericCP_DestructUPnPService(service);
    }
    if (aDevice->mDestroyHook != nullptr)
        aDevice->mDestroyHook(aDevice);
    zoLog(kzoLog_Debug, kGenericCP_LogModule, "Device '%s' (RC=%d) (RCEvents=%d)\n",
          GenericCP_Text(aDevice->mFriendlyName), aDevice->mReferenceCount, aDevice->mReferenceTiedToEvents);
    zoLog(kzoLog_Debug, kGenericCP_LogModule, "Device '%s' destructed (%s) (%s) (Ptr=%p)\n",
          GenericCP_Text(aDevice->mFriendlyName), GenericCP_Text(aDevice->mUDN), GenericCP_Text(aDevice->mLocationURL),
          (void*)aDevice);
    zoFree(aDevice->mIconData);
    UPnPGroupCapabilities_Delete(static_cast<UPnPGroupCapabilities*>(aDevice->mGroupCapabilities));
    aDevice->mGroupCapabilities = nullptr;
    UPnPGroupInfo_Delete(static_cast<UPnPGroupInfo*>(aDevice->mGroupInfo));
    aDevice->mGroupInfo = nullptr;
    ILibLinkedList_Destroy(aDevice->mRequests);
    aDevice->mRequests = nullptr;
    char** texts[] = {&aDevice->mDLNACapabilities, &aDevice->mDLNADocuments,    &aDevice->mDeviceType,
                      &aDevice->mUDN,              &aDevice->mLocationURL,      &aDevice->mPresentationURL,
                      &aDevice->mFriendlyName,     &aDevice->mManufacturer,     &aDevice->mManufacturerURL,
                      &aDevice->mSerialNumber,     &aDevice->mUPC,              &aDevice->mModelName,
                      &aDevice->mModelDescription, &aDevice->mModelNumber,      &aDevice->mModelURL,
                      &aDevice->mLocalInterfaceAddress, &aDevice->mPendingLocation, &aDevice->mServerText};
    for (char** text : texts) {
        zoFree(*text);
        *text = nullptr;
    }
    GENERICCP_CHECK_DEVICE(aDevice);
    aDevice->_mMagicNumber = 0;
    aDevice->mTableTag = 0;
    if (aCPAvailable != 0 && cp != nullptr && cp->mTracker != nullptr)
        GenericCP_DeviceTracker_Unregister(cp->mTracker, aDevice);
    zoFree(aDevice);
}

GenericCP_DeviceTracker* GenericCP_DeviceTracker_Init()
{
    return new GenericCP_DeviceTracker;
}

void GenericCP_DeviceTracker_Register(GenericCP_DeviceTracker* aTracker, UPnPDevice* aDevice)
{
    if (aTracker == nullptr)
        return;
    std::lock_guard<std::mutex> lock(aTracker->mMutex);
    for (UPnPDevice*& slot : aTracker->mSlots) {
        if (slot == nullptr) {
            slot = aDevice;
            aDevice->mfRegistered = 1;
            zoLog(kzoLog_Debug, kGenericCP_LogModule, "DEVICE_TRACKER: Registered Device '%p'\n", (void*)aDevice);
            return;
        }
    }
    // Once per device: its later records (fetched again) stay unregistered quietly.
    if (aDevice->mUDN == nullptr || aTracker->mReportedFull.insert(aDevice->mUDN).second)
        zoLog(kzoLog_Error, kGenericCP_LogModule, "DEVICE_TRACKER: Too Many Devices\n");
}

void GenericCP_DeviceTracker_Unregister(GenericCP_DeviceTracker* aTracker, UPnPDevice* aDevice)
{
    if (aTracker == nullptr || aDevice->mfRegistered == 0)
        return;
    std::lock_guard<std::mutex> lock(aTracker->mMutex);
    for (UPnPDevice*& slot : aTracker->mSlots) {
        if (slot == aDevice) {
            slot = nullptr;
            aTracker->mReportedFull.clear();
            aDevice->mfRegistered = 0;
            zoLog(kzoLog_Debug, kGenericCP_LogModule, "DEVICE_TRACKER: Unregistering Device '%p'\n", (void*)aDevice);
            return;
        }
    }
    zoLog(kzoLog_Error, kGenericCP_LogModule, "DEVICE_TRACKER: Unknown Device '%p'\n", (void*)aDevice);
    zoFatalError("DEVICE_TRACKER: Unknown Device");
}

int GenericCP_DeviceTracker_Count(GenericCP_DeviceTracker* aTracker)
{
    if (aTracker == nullptr)
        return 0;
    std::lock_guard<std::mutex> lock(aTracker->mMutex);
    int count = 0;
    for (UPnPDevice* slot : aTracker->mSlots)
        count += slot != nullptr ? 1 : 0;
    return count;
}

void GenericCP_DeviceTracker_Check(GenericCP_DeviceTracker* aTracker)
{
    if (aTracker == nullptr)
        return;
    zoLog(kzoLog_Debug, kGenericCP_LogModule, "DEVICE_TRACKER: Check started\n");
    {
        std::lock_guard<std::mutex> lock(aTracker->mMutex);
        for (UPnPDevice* slot : aTracker->mSlots)
            if (slot != nullptr)
                zoLog(kzoLog_Warning, kGenericCP_LogModule, "Device may be lost '%s' (%p)\n",
                      GenericCP_Text(slot->mFriendlyName), (void*)slot);
    }
    zoLog(kzoLog_Debug, kGenericCP_LogModule, "DEVICE_TRACKER: Check successful\n");
    delete aTracker;
}
