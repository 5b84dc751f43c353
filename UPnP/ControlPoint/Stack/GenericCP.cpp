/*
 * Carries a control point from set-up to teardown on the event loop. GenericCP_InitControlPoint
 * fills the record, joins the loop and creates the HTTP, event-server and discovery modules; the
 * loop then calls the hooks stored in the record. Perform acts on an address change flagged by
 * GenericCP_IPAddressListChanged, StopCP cancels fetches and removes devices, and DestroyCP frees
 * what is left, so it has to come last. They share the device table, whose values are either null
 * or start with a 32-bit tag that tells a device from a pending request.
 */
#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibHashTree.h"
#include "platform/ILib/ILibLifeTime.h"
#include "platform/ILib/ILibLinkedList.h"
#include "platform/ILib/ILibNoSSDPClient.h"
#include "platform/ILib/ILibSSDPClient.h"
#include "platform/ILib/ILibWebLink.h"
#include "platform/zo/zoSocketPolicy.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"
#include "platform/zoLog/zoRand.h"
#include "platform/zoOS/zoSemaphore.h"

#include <arpa/inet.h>
#include <cstddef>
#include <cstring>
#include <vector>

// The lock is a semaphore of count 1 without an owner: a thread that takes it twice waits for
// itself, so calls must not nest and each needs its own unlock.
void GenericCP_LockControlPoint(GenericCP_CP* aCP)
{
    zoSemaphore_Wait(aCP->mLock);
}

void GenericCP_UnlockControlPoint(GenericCP_CP* aCP)
{
    zoSemaphore_Post(aCP->mLock);
}

void GenericCP_DumpDeviceList(GenericCP_CP* aCP)
{
    // The level is tested before the tables are locked and walked, so a quiet log costs neither.
    if (aCP == nullptr || zoLog_GetLevel() < 5 || !zoLog_WillLog(kzoLog_Debug, kGenericCP_LogModule))
        return;
    ILibHashTree* table = aCP->mDeviceTable;
    if (table != nullptr) {
        ILibHashTree_Lock(table);
        int count = ILibHashTree_GetCount(table);
        zoLog(kzoLog_Debug, kGenericCP_LogModule, "Total entries for control point: %d:\n", count);
        ILibHashTree_Enumerator* e = ILibHashTree_GetEnumerator(table);
        bool first = true;
        while (ILibHashTree_MoveNext(e) == 0) {
            char* key = nullptr;
            int keyLength = 0;
            void* value = nullptr;
            ILibHashTree_GetValue(e, &key, &keyLength, &value);
            if (first)
                zoLog(kzoLog_Debug, kGenericCP_LogModule, "Current entries for control point: %p:\n", (void*)aCP);
            first = false;
            char shown[100];
            // Keys come with a length, so a terminated copy is made for printing. A key of 150
            // bytes is cut to 99 with the terminator in shown[99]; one of 20 bytes ends at
            // shown[20].
            int length = keyLength < 99 ? keyLength : 99;
            memcpy(shown, key, (size_t)length);
            shown[length] = '\0';
            const int32_t* tag = static_cast<const int32_t*>(value);
            // The tag may be read before the type is known because it sits at the very address the
            // table stores. For a device that is mTableTag, its first member, so the same pointer
            // can then be cast to UPnPDevice.
            if (tag != nullptr && *tag == kGenericCP_Tag_Device) {
                UPnPDevice* theDevice = static_cast<UPnPDevice*>(value);
                GENERICCP_CHECK_THE_DEVICE(theDevice);
                zoLog(kzoLog_Debug, kGenericCP_LogModule, "  |-- Device '%s' (rc=%d) '%s' '%s' (Ptr=%p)\n",
                      GenericCP_Text(theDevice->mFriendlyName), GenericCP_ReferenceCount(theDevice),
                      GenericCP_Text(theDevice->mUDN), GenericCP_Text(theDevice->mLocationURL), value);
            } else if (tag != nullptr) {
                zoLog(kzoLog_Debug, kGenericCP_LogModule, "  |-- Starting with UDN=%s (Ptr=%p)\n", shown, value);
            } else if (strncmp(shown, "http://", 7) == 0) {
                zoLog(kzoLog_Debug, kGenericCP_LogModule, "  |-- Device at URL=%s\n", shown);
            } else {
                zoLog(kzoLog_Debug, kGenericCP_LogModule, "  |-- In progress with UDN=%s\n", shown);
            }
        }
        ILibHashTree_DestroyEnumerator(e);
        if (count > 0)
            zoLog(kzoLog_Debug, kGenericCP_LogModule, "  |---- %d entries remaining\n", count);
        else
            zoLog(kzoLog_Debug, kGenericCP_LogModule, "No devices for control point: %p:\n", (void*)aCP);
        ILibHashTree_UnLock(table);
    }
    // The device table has been unlocked by now, so this function never holds both table locks at
    // once and sets no lock order between them.
    ILibHashTree* probing = aCP->mProbingTable;
    if (probing != nullptr) {
        ILibHashTree_Lock(probing);
        ILibHashTree_Enumerator* e = ILibHashTree_GetEnumerator(probing);
        while (ILibHashTree_MoveNext(e) == 0) {
            void* value = nullptr;
            ILibHashTree_GetValue(e, nullptr, nullptr, &value);
            GenericCP_ProbingState* state = static_cast<GenericCP_ProbingState*>(value);
            if (state == nullptr)
                continue;
            zoLog(kzoLog_Debug, kGenericCP_LogModule, "  |-- Duplicate location: UDN=%s\n",
                  GenericCP_Text(state->mUDN));
            for (ILibLinkedListNode* n = ILibLinkedList_GetNode_Head(state->mLocations); n != nullptr;
                 n = ILibLinkedList_GetNextNode(n)) {
                GenericCP_Location* location = static_cast<GenericCP_Location*>(ILibLinkedList_GetDataFromNode(n));
                zoLog(kzoLog_Debug, kGenericCP_LogModule, "      |-- Location=%s Retries=%u Timeout=%u\n",
                      GenericCP_Text(location->mURL), location->mRetries, location->mTimeout);
            }
        }
        ILibHashTree_DestroyEnumerator(e);
        ILibHashTree_UnLock(probing);
    }
}

namespace {

bool AddressKnown(GenericCP_CP* aCP, const uint32_t* aList, int aCount, const char* aText)
{
    (void)aCP;
    // inet_addr gives network order, the same as the list, so the numbers compare directly. Text
    // that is no address becomes INADDR_NONE and counts as unknown unless the list happens to hold
    // that value.
    uint32_t address = inet_addr(GenericCP_Text(aText));
    for (int i = 0; i < aCount; ++i)
        if (aList[i] == address)
            return true;
    return false;
}

// First published device not being removed whose local address is not in
// the list; null when none.
UPnPDevice* DeviceOnLostAddress(GenericCP_CP* aCP, const uint32_t* aList, int aCount)
{
    UPnPDevice* found = nullptr;
    ILibHashTree_Enumerator* e = ILibHashTree_GetEnumerator(aCP->mDeviceTable);
    // The walk ends at the first hit, since the caller gives up the table lock to remove that
    // device and has to enumerate afresh afterwards. The caller must hold the lock during this
    // call.
    while (found == nullptr && ILibHashTree_MoveNext(e) == 0) {
        void* value = nullptr;
        ILibHashTree_GetValue(e, nullptr, nullptr, &value);
        const int32_t* tag = static_cast<const int32_t*>(value);
        // Null must be ruled out before the tag is read. Pending requests are passed over because
        // they have no device record with a local address to check.
        if (tag == nullptr || *tag != kGenericCP_Tag_Device)
            continue;
        UPnPDevice* theDevice = static_cast<UPnPDevice*>(value);
        GENERICCP_CHECK_THE_DEVICE(theDevice);
        if (!GenericCP_DeviceIsBeingRemoved(theDevice) &&
            !AddressKnown(aCP, aList, aCount, theDevice->mLocalInterfaceAddress))
            found = theDevice;
    }
    ILibHashTree_DestroyEnumerator(e);
    return found;
}

void Perform(void* aObject, ILibChain_PollSet* /*aSet*/, int* /*aBlockTimeMs*/)
{
    GenericCP_CP* cp = static_cast<GenericCP_CP*>(aObject);
    // Reading and clearing the flag in one atomic step folds several changes into one pass.
    // Clearing it before the list is fetched means that a change arriving later sets it again and
    // gets a pass of its own.
    if (__atomic_exchange_n(&cp->mfAddressListChanged, 0, __ATOMIC_ACQ_REL) == 0)
        return;
    uint32_t* list = nullptr;
    int count = zoSocketPolicy_GetIPAddressList(cp->mSocketPolicy, &list, 0);
    // A failed query is treated as an empty list. With count 0 no address is known, so every
    // published device not already being removed is taken down below.
    if (count < 0)
        count = 0;
    ILibHashTree* table = cp->mDeviceTable;
    ILibHashTree_Lock(table);
    UPnPDevice* lost = nullptr;
    // The search restarts after each removal because the table may have changed while unlocked. It
    // ends only because a removed device either leaves the table or reports that it is being
    // removed; without that the same device would be found forever.
    while ((lost = DeviceOnLostAddress(cp, list, count)) != nullptr) {
        ILibHashTree_UnLock(table);
        GenericCP_RemoveDevice(cp, lost, 0, kGenericCP_Removal_AddressGone);
        ILibHashTree_Lock(table);
    }
    ILibHashTree_UnLock(table);
    // The client is null when the configuration turned SSDP off. It is told only after the devices
    // on lost addresses have been removed.
    if (cp->mSSDPClient != nullptr)
        ILibSSDP_IPAddressListChanged(cp->mSSDPClient);
    zoFree(cp->mAddresses);
    cp->mAddresses = list;
    cp->mAddressCount = count;
}

// Cancels the description fetches still running; their answers report the
// cancel and clear the keys.
void CancelPendingRequests(GenericCP_CP* aCP)
{
    zoLog(kzoLog_Debug, kGenericCP_LogModule, "Cancelling requests for devices under discovery\n");
    ILibHashTree* table = aCP->mDeviceTable;
    std::vector<void*> requests;
    ILibHashTree_Lock(table);
    ILibHashTree_Enumerator* e = ILibHashTree_GetEnumerator(table);
    while (ILibHashTree_MoveNext(e) == 0) {
        void* value = nullptr;
        ILibHashTree_GetValue(e, nullptr, nullptr, &value);
        const int32_t* tag = static_cast<const int32_t*>(value);
        if (tag != nullptr && *tag == kGenericCP_Tag_Request) {
            // For a request the table stores the address of mRequestTag inside the probing state,
            // not of the state itself. Going back by the member's offset finds the start: with the
            // tag at byte 24, 24 is subtracted. Casting the value directly would read the wrong
            // fields.
            const GenericCP_ProbingState* state = reinterpret_cast<const GenericCP_ProbingState*>(
                reinterpret_cast<const char*>(tag) - offsetof(GenericCP_ProbingState, mRequestTag));
            if (state->mRequest != nullptr)
                requests.push_back(state->mRequest);
        }
    }
    ILibHashTree_DestroyEnumerator(e);
    ILibHashTree_UnLock(table);
    // Requests are cancelled only after the enumerator is gone and the table is unlocked, because
    // their answers clear keys in this same table.
    for (void* request : requests)
        ILibWebClient_CancelRequest(static_cast<ILibWebClient_RequestToken>(request));
}

void StopCP(void* aObject)
{
    GenericCP_CP* cp = static_cast<GenericCP_CP*>(aObject);
    GenericCP_DumpDeviceList(cp);
    CancelPendingRequests(cp);
    zoLog(kzoLog_Debug, kGenericCP_LogModule, "Removing devices\n");
    std::vector<UPnPDevice*> devices;
    ILibHashTree* table = cp->mDeviceTable;
    ILibHashTree_Lock(table);
    ILibHashTree_Enumerator* e = ILibHashTree_GetEnumerator(table);
    while (ILibHashTree_MoveNext(e) == 0) {
        void* value = nullptr;
        ILibHashTree_GetValue(e, nullptr, nullptr, &value);
        const int32_t* tag = static_cast<const int32_t*>(value);
        if (tag != nullptr && *tag == kGenericCP_Tag_Device) {
            UPnPDevice* theDevice = static_cast<UPnPDevice*>(value);
            GENERICCP_CHECK_THE_DEVICE(theDevice);
            // Devices are only collected here. Removing them during the walk would change the
            // table under the enumerator and call GenericCP_RemoveDevice with the table locked.
            devices.push_back(theDevice);
        }
    }
    ILibHashTree_DestroyEnumerator(e);
    ILibHashTree_UnLock(table);
    for (UPnPDevice* theDevice : devices) {
        // Asked at the moment of removal rather than during collection, so a device whose removal
        // began in between is not removed a second time.
        if (GenericCP_DeviceIsBeingRemoved(theDevice))
            continue;
        GenericCP_AddRef(theDevice);
        GenericCP_RemoveDevice(cp, theDevice, 1, kGenericCP_Removal_Stopping);
        zoAssertText(theDevice->mReferenceCount >= 1, "theDevice->mReferenceCount >= 1", kGenericCP_SourcePath,
                     __LINE__);
    }
    GenericCP_DumpDeviceList(cp);
    // A second pass cancels requests that are in the table after the removals and were not there
    // for the first.
    CancelPendingRequests(cp);
}

// Walks the tables without locking them, so no other thread may still be using the control point
// when this hook runs.
void DestroyCP(void* aObject)
{
    GenericCP_CP* cp = static_cast<GenericCP_CP*>(aObject);
    ILibHashTree* table = cp->mDeviceTable;
    std::vector<UPnPDevice*> devices;
    ILibHashTree_Enumerator* e = ILibHashTree_GetEnumerator(table);
    while (ILibHashTree_MoveNext(e) == 0) {
        char* key = nullptr;
        int keyLength = 0;
        void* value = nullptr;
        ILibHashTree_GetValue(e, &key, &keyLength, &value);
        const int32_t* tag = static_cast<const int32_t*>(value);
        if (tag != nullptr && *tag == kGenericCP_Tag_Device)
            devices.push_back(static_cast<UPnPDevice*>(value));
        ILibDeleteEntry(table, key, keyLength);
    }
    ILibHashTree_DestroyEnumerator(e);
    for (UPnPDevice* theDevice : devices) {
        // Only the table's reference should be left; one still held elsewhere
        // keeps the record for its holder, who releases it on a stopped stack.
        if (theDevice->mReferenceCount != 1)
            zoLog(kzoLog_Warning, kGenericCP_LogModule,
                  "Device '%s' still referenced (RC=%d) at control point end (Ptr=%p)\n",
                  GenericCP_Text(theDevice->mFriendlyName), theDevice->mReferenceCount, (void*)theDevice);
        // The entries have already left the table, so a record freed here can't be reached through
        // it by the dump that follows.
        GenericCP_Release(theDevice);
    }
    GenericCP_DumpDeviceList(cp);

    ILibHashTree* probing = cp->mProbingTable;
    e = ILibHashTree_GetEnumerator(probing);
    while (ILibHashTree_MoveNext(e) == 0) {
        void* value = nullptr;
        ILibHashTree_GetValue(e, nullptr, nullptr, &value);
        // Ownership decides what happens to a state: without a request nobody else will free it,
        // so it goes now; with one it must outlive this control point, because the answer still
        // refers to it.
        GenericCP_ProbingState* state = static_cast<GenericCP_ProbingState*>(value);
        if (state == nullptr)
            continue;
        if (state->mRequest != nullptr)
            state->mfCancelled = 1;  // its answer is still due and frees it
        else
            GenericCP_FreeProbingState(state);
    }
    ILibHashTree_DestroyEnumerator(e);
    ILibDestroyHashTree(probing);
    ILibDestroyHashTree(cp->mSIDTable);
    // The queued events are deleted while the list can still be walked; the list itself goes
    // afterwards.
    ILibLinkedList* early = cp->mEarlyEvents;
    for (ILibLinkedListNode* n = ILibLinkedList_GetNode_Head(early); n != nullptr; n = ILibLinkedList_GetNextNode(n))
        CPEventData_Delete(static_cast<CPEventData*>(ILibLinkedList_GetDataFromNode(n)));
    ILibLinkedList_Destroy(early);
    ILibDestroyHashTree(table);
    zoFree(cp->mAddresses);
    zoFree(cp->mUserAgent);
    zoFree(cp->mDeviceTypeURN);
    cp->mAddresses = nullptr;
    cp->mUserAgent = nullptr;
    cp->mDeviceTypeURN = nullptr;
    // The record itself stays allocated until the loop frees it after this hook.
    // GenericCP_DumpDeviceList takes a null table as nothing to print.
    cp->mProbingTable = cp->mSIDTable = cp->mDeviceTable = nullptr;
    cp->mEarlyEvents = nullptr;
    GenericCP_DeviceTracker_Check(cp->mTracker);
    cp->mTracker = nullptr;
    // The lock goes last because reference counts change under it, and the releases above still
    // needed it.
    zoSemaphore_Delete(cp->mLock);
    cp->mLock = nullptr;
}

} // namespace

// The three exported hooks only forward to the file-local functions, which gives
// GenericCP_InitControlPoint addresses to store in the chain link.
void GenericCP_Perform(void* aObject, ILibChain_PollSet* aSet, int* aBlockTimeMs)
{
    Perform(aObject, aSet, aBlockTimeMs);
}

void GenericCP_StopCP(void* aObject)
{
    StopCP(aObject);
}

void GenericCP_DestroyCP(void* aObject)
{
    DestroyCP(aObject);
}

// Fills only the configuration records. The callbacks, owners, event table and device type in
// anInit are left for the caller to set before GenericCP_InitControlPoint.
void GenericCP_FetchInitConfig(GenericCP_InitRecord* anInit, zoConfigFile_t* aConfigFile, zoSocketPolicy_t* aPolicy,
                               UPnPHook* aHook)
{
    UPnPConfig_FetchControlPointConfig(&anInit->mControlPoint, aConfigFile, "ControlPoint", aPolicy, aHook);
    UPnPConfig_FetchWebClientConfig(&anInit->mWebClient, aConfigFile, "WebClient", aPolicy);
    UPnPConfig_FetchWebServerConfig(&anInit->mWebServer, aConfigFile, "WebServer", aPolicy, aHook, nullptr, 0);
    UPnPConfig_FetchSSDPConfig(&anInit->mSSDP, aConfigFile, "SSDP", aPolicy);
    UPnPConfig_FetchNoSSDPConfig(&anInit->mNoSSDP, aConfigFile, "NOSSDP", aPolicy);
}

// Call this after GenericCP_InitControlPoint, which still reads the user agent and the server and
// SSDP settings from these records.
void GenericCP_FreeInitConfig(GenericCP_InitRecord* anInit)
{
    UPnPConfig_FreeControlPointConfig(&anInit->mControlPoint);
    UPnPConfig_FreeWebServerConfig(&anInit->mWebServer);
    UPnPConfig_FreeSSDPConfig(&anInit->mSSDP);
}

int GenericCP_InitControlPoint(GenericCP_CP* aCP, ILibBaseChain_t* aChain, const GenericCP_InitRecord* aInit)
{
    zoRand_Init();
    // The hooks must be in place before the record joins the loop, since a failed join already
    // runs stop and destroy on it.
    aCP->mChainLink.PreSelect = &GenericCP_Perform;
    aCP->mChainLink.Stop = &GenericCP_StopCP;
    aCP->mChainLink.Destroy = &GenericCP_DestroyCP;
    aCP->mDeviceAdded = aInit->mDeviceAdded;
    aCP->mDeviceRemoved = aInit->mDeviceRemoved;
    aCP->mSearcherInfo = aInit->mSearcherInfo;
    aCP->mAlive = aInit->mAlive;
    aCP->mEventRequestHandler = &GenericCP_OnWebSession;
    aCP->mAddDeviceToTable = &GenericCP_AddDeviceToTable;
    // A private copy is kept because aInit is valid during this call only; the length is measured
    // on that copy.
    aCP->mDeviceTypeURN = zoStrdup(GenericCP_Text(aInit->mDeviceType));
    aCP->mURNLength = (uint32_t)strlen(aCP->mDeviceTypeURN);
    aCP->mEventTable = aInit->mEventTable;
    aCP->mOwner1 = aInit->mOwner1;
    aCP->mOwner2 = aInit->mOwner2;
    aCP->mSocketPolicy = aInit->mControlPoint.mSocketPolicy;
    aCP->mHook = aInit->mControlPoint.mHook;
    // The lock, tables and event list have to exist before the join: StopCP walks the device
    // table, and DestroyCP walks or destroys them all, even if joining fails.
    aCP->mLock = zoSemaphore_New(1);
    aCP->mSIDTable = ILibInitHashTree();
    aCP->mDeviceTable = ILibInitHashTree();
    aCP->mProbingTable = ILibInitHashTree();
    aCP->mEarlyEvents = ILibLinkedList_Create();
    // The control point joins the loop before its components, so that its
    // stop and destroy hooks run first: the requests it cancels on stop are
    // then still reported by the HTTP client's own stop.
    int added = ILibAddToChain(aChain, aCP);
    if (added != 0)
        return added;  // the loop is ending: the record was stopped, destroyed and freed
    aCP->mHTTPClient = ILibCreateWebClient(aChain, &aInit->mWebClient);
    // The event server refuses a body above the event limit at its head (413),
    // before buffering any of it.
    ILibWebServer_Config eventServer = aInit->mWebServer;
    // A configured limit of 0, or one above kGenericCP_MaxEventBody, becomes that maximum; a
    // smaller non-zero limit is kept. The change is made on a local copy because aInit is const.
    if (eventServer.maxBodyBytes == 0 || eventServer.maxBodyBytes > (uint32_t)kGenericCP_MaxEventBody)
        eventServer.maxBodyBytes = kGenericCP_MaxEventBody;
    aCP->mGENAServer = ILibWebServer_Create(aChain, &eventServer, aCP->mEventRequestHandler, aCP);
    aCP->mDescriptionRetries = aInit->mWebClient.retries;
    aCP->mDescriptionTimeout = aInit->mWebClient.descriptionTimeout;
    aCP->mfKind1Refresh = (int32_t)aInit->mSSDP.mfKind1Refresh;
    aCP->mfStackOwnsDiscovery = (int32_t)aInit->mControlPoint.mfStackOwnsDiscovery;
    aCP->mUserAgent = zoStrdup(GenericCP_Text(aInit->mControlPoint.mUserAgent));
    char* target = zoStrdup(aCP->mDeviceTypeURN);
    // The flag is negative: 0 creates the SSDP client. Otherwise mSSDPClient keeps the null of the
    // zero-filled record, which Perform tests for.
    if (aInit->mControlPoint.mfNoSSDP == 0) {
        aCP->mSSDPClient = ILibCreateSSDPClientModule(aChain, &aInit->mSSDP, target, &GenericCP_DiscoverySink, aCP);
        if (aCP->mSSDPClient != nullptr) {
            ILibSSDPClientModule_SetID(aCP->mSSDPClient, aCP->mDeviceTypeURN);
            if (aInit->mControlPoint.mfSearcherInfo != 0)
                ILibSSDP_SetMSEARCHInfoCallback(aCP->mSSDPClient, &GenericCP_SearcherInfoSink, aCP);
        }
    }
    // Independent of the SSDP choice, so both clients, one or neither may exist. Both report to
    // GenericCP_DiscoverySink with the same search target.
    if (aInit->mControlPoint.mfNoNoSSDP == 0) {
        aCP->mNoSSDPClient =
            ILibCreateNoSSDPClientModule(aChain, &aInit->mNoSSDP, target, &GenericCP_DiscoverySink, aCP);
        if (aCP->mNoSSDPClient != nullptr)
            ILibNoSSDPClient_SetID(aCP->mNoSSDPClient, aCP->mDeviceTypeURN);
    }
    ILibCreateWebLinkModule(aChain, aCP->mSocketPolicy);
    zoFree(target);
    // Cleared before the list is read, not after: a change reported in between then sets the flag
    // again and makes Perform fetch a newer list, instead of being wiped out.
    __atomic_store_n(&aCP->mfAddressListChanged, 0, __ATOMIC_RELEASE);
    aCP->mAddressCount = zoSocketPolicy_GetIPAddressList(aCP->mSocketPolicy, &aCP->mAddresses, 0);
    // A failed query leaves a count of 0, so the stored count is never negative.
    if (aCP->mAddressCount < 0)
        aCP->mAddressCount = 0;
    aCP->mTracker = GenericCP_DeviceTracker_Init();
    aCP->mLifeTimeMonitor = ILibCreateLifeTime(aChain);
    return added;
}

void GenericCP_IPAddressListChanged(GenericCP_CP* aCP)
{
    ILibBaseChain_t* chain = aCP->mChainLink.Chain;
    // A loop that is ending gets neither flag nor wake-up, as its devices are taken down by the
    // stop hook anyway.
    if (ILibIsChainBeingDestroyed(chain))
        return;
    // The flag must be set before the loop is woken. In the other order the loop could run
    // Perform, see 0 and block again with the change unnoticed. The release store pairs with the
    // acquiring exchange in Perform.
    __atomic_store_n(&aCP->mfAddressListChanged, 1, __ATOMIC_RELEASE);
    ILibForceUnBlockChain(chain);
}
