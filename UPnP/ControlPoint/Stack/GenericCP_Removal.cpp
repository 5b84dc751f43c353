/*
 * Takes a device out of service in a fixed order: timers, subscriptions and SIDs first, then the
 * upper layer's notice, the device table, and last the references and pending requests. Each
 * holder's reference is given back separately, and a temporary one keeps the record alive until
 * the table's reference goes at the end. The SIDs and subscription states touched here are shared
 * with the subscription code, whose late answers still find a valid record through the references
 * their requests hold.
 */
#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibHashTree.h"
#include "platform/ILib/ILibLifeTime.h"
#include "platform/zoLog/zoLog.h"

#include <cstring>

// For an announced device with two subscriptions and no pending requests the count runs like this:
// table 1, upper layer 1 and events 2 make 4, the temporary reference makes 5, then it falls to 4,
// 2, 1 and finally 0.
void GenericCP_RemoveDevice(GenericCP_CP* aCP, UPnPDevice* aDevice, int aKeepInTable, int aReason)
{
    GENERICCP_CHECK_DEVICE(aDevice);
    // Points into the device when it has a friendly name, so it may only be used while a reference
    // is held; the last log line that prints it stands before the final release.
    const char* name = GenericCP_Text(aDevice->mFriendlyName);
    if (GenericCP_DeviceIsBeingRemoved(aDevice)) {
        zoLog(kzoLog_Debug, kGenericCP_LogModule,
              "Do not removing because remove is already in progress for device '%s' (Ptr=%p)\n", name, (void*)aDevice);
        return;
    }
    // Set before anything is torn down, so that a nested call, for instance from the upper layer's
    // callback, returns at the check above.
    __atomic_store_n(&aDevice->mfRemoving, 1, __ATOMIC_RELEASE);
    zoLog(kzoLog_Debug, kGenericCP_LogModule, "Starting device removal of '%s' (%s) (RC=%d) (Ptr=%p)\n", name,
          GenericCP_Text(aDevice->mUDN), GenericCP_ReferenceCount(aDevice), (void*)aDevice);
    zoLog(kzoLog_Debug, kGenericCP_LogModule,
          "Adding a reference to keep device '%s' available during removal process (Ptr=%p)\n", name, (void*)aDevice);
    GenericCP_AddRef(aDevice);

    ILibLifeTime_t* lifetime = aCP->mLifeTimeMonitor;
    // Timers are found by their data pointer, and the device uses two such keys: its own address
    // and that of its mCP field. Both have to go, or a timer could fire for a freed record.
    ILibLifeTime_Remove(lifetime, aDevice);
    ILibLifeTime_Remove(lifetime, &aDevice->mCP);

    // Clears the services' claims on their event references first, because those references are
    // released in one go further down and must not be released again by a late UNSUBSCRIBE answer.
    GenericCP_ForgetSubscriptions(aDevice);
    for (UPnPService* theService = aDevice->mFirstService; theService != nullptr; theService = theService->mNext) {
        zoLog(kzoLog_Debug, kGenericCP_LogModule, "Removing pending requests for device '%s' (Ptr=%p)\n", name,
              (void*)aDevice);
        zoAssertText(theService->mControlURL != NULL, "theService->mControlURL != NULL", kGenericCP_SourcePath,
                     __LINE__);
        // The service address is the key of its renewal timer, set when a subscription was
        // granted.
        ILibLifeTime_Remove(lifetime, theService);
        if (theService->mSID != nullptr && aCP->mSIDTable != nullptr) {
            zoLog(kzoLog_Debug, kGenericCP_EventLogModule, "Removing SID %s for device '%s' (Ptr=%p)\n",
                  theService->mSID, name, (void*)aDevice);
            ILibHashTree* sids = aCP->mSIDTable;
            // The entry is deleted only while it still leads to this service; the same SID may
            // since have been stored for another.
            if (ILibGetEntry(sids, theService->mSID, (int)strlen(theService->mSID)) == theService)
                ILibDeleteEntry(sids, theService->mSID, (int)strlen(theService->mSID));
        }
    }

    if (aDevice->mfAnnounced != 0) {
        // Cleared before the callback, so the upper layer is told once at most. The reason is
        // stored beforehand too, for the callback to read.
        aDevice->mfAnnounced = 0;
        aDevice->mRemovalReason = aReason;
        if (aCP->mDeviceRemoved != nullptr) {
            zoLog(kzoLog_Debug, kGenericCP_LogModule, "Calling upper layer for removal of device '%s' (Ptr=%p)\n", name,
                  (void*)aDevice);
            // At this point the table, the upper layer and this removal each hold a reference,
            // hence at least 3.
            zoAssertText(GenericCP_ReferenceCount(aDevice) > 2, "aDevice->mReferenceCount > 2", kGenericCP_SourcePath,
                         __LINE__);
            aCP->mDeviceRemoved(aDevice);
        }
        zoAssertText(GenericCP_ReferenceCount(aDevice) > 1, "aDevice->mReferenceCount > 1", kGenericCP_SourcePath, __LINE__);
        zoLog(kzoLog_Debug, kGenericCP_LogModule, "Removing reference for upper layer for device '%s' (Ptr=%p)\n", name,
              (void*)aDevice);
        GenericCP_Release(aDevice);
    }

    if (aKeepInTable == 0) {
        GenericCP_DumpDeviceList(aCP);
        zoLog(kzoLog_Debug, kGenericCP_LogModule, "Removing device '%s' from table (Ptr=%p)\n", name, (void*)aDevice);
        ILibHashTree* table = aCP->mDeviceTable;
        ILibHashTree_Lock(table);
        // Another record may have taken over the UDN; its entry must stay, so the pointer is
        // compared under the table's lock.
        if (ILibGetEntry(table, aDevice->mUDN, (int)strlen(aDevice->mUDN)) == aDevice)
            ILibDeleteEntry(table, aDevice->mUDN, (int)strlen(aDevice->mUDN));
        if (aDevice->mLocationURL != nullptr)
            ILibDeleteEntry(table, aDevice->mLocationURL, (int)strlen(aDevice->mLocationURL));
        ILibHashTree_UnLock(table);
        GenericCP_DumpDeviceList(aCP);
    }

    zoAssertText(GenericCP_ReferenceCount(aDevice) >= aDevice->mReferenceTiedToEvents,
                 "aDevice->mReferenceCount >= aDevice->mReferenceTiedToEvents", kGenericCP_SourcePath, __LINE__);
    zoAssertText(aDevice->mReferenceTiedToEvents >= 0, "aDevice->mReferenceTiedToEvents >= 0", kGenericCP_SourcePath,
                 __LINE__);
    // The count is copied and zeroed before the releases, so the device no longer claims
    // references that are being given back. A subscription under renewal is not included: its
    // reference has passed to the request.
    int tied = aDevice->mReferenceTiedToEvents;
    aDevice->mReferenceTiedToEvents = 0;
    zoLog(kzoLog_Debug, kGenericCP_EventLogModule,
          "Removing reference for %d event subscriptions for device '%s' (Ptr=%p)\n", tied, name, (void*)aDevice);
    for (int i = 0; i < tied; ++i) {
        zoLog(kzoLog_Debug, kGenericCP_EventLogModule,
              "Removing 1 reference for an event subscription for device '%s' (Ptr=%p)\n", name, (void*)aDevice);
        GenericCP_Release(aDevice);
    }
    zoLog(kzoLog_Debug, kGenericCP_EventLogModule,
          "Done removing reference for event subscriptions for device '%s' (Ptr=%p)\n", name, (void*)aDevice);
    // Only this device's own requests are cancelled; each reaches its handler
    // with a failure after the removal, and drops the reference it holds.
    GenericCP_CancelDeviceRequests(aDevice);
    zoLog(kzoLog_Debug, kGenericCP_LogModule,
          "Removing reference used to keep device '%s' available during removal process (Ptr=%p)\n", name,
          (void*)aDevice);
    GenericCP_Release(aDevice);
    zoLog(kzoLog_Debug, kGenericCP_LogModule, "Removing reference for device '%s' (Ptr=%p)\n", name, (void*)aDevice);
    zoAssertText(GenericCP_ReferenceCount(aDevice) >= 1, "aDevice->mReferenceCount >= 1", kGenericCP_SourcePath, __LINE__);
    // The table reference goes last: the record may be gone afterwards.
    GenericCP_Release(aDevice);
    // Uses only aCP, since aDevice may no longer exist.
    GenericCP_DumpDeviceList(aCP);
}
