/*
 * Turns discovery messages into entries of the device table and keeps those entries fresh.
 * GenericCP_DiscoverySink sends a message to ByeBye or Advertisement; a new UDN gets a probing
 * state and a description fetch, whose answer arrives in OnDescriptionResponse and either becomes
 * a device or leads to another try through the same sink. The device table holds UDNs and location
 * URLs as keys: a UDN's value is null, the request tag inside a probing state, or a device, and
 * the tag tells the last two apart. The probing table maps a UDN to the locations still worth
 * trying. Where both locks are needed, the device table's is taken first, and the nested calls
 * take locks their caller already holds.
 */
#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibHashTree.h"
#include "platform/ILib/ILibLifeTime.h"
#include "platform/ILib/ILibLinkedList.h"
#include "platform/ILib/ILibNoSSDPClient.h"
#include "platform/ILib/ILibSSDPClient.h"
#include "platform/ILib/ILibSSDPProtocol.h"
#include "platform/ILib/ILibUri.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// Shared by all control points of the process. The number only ranks probing states by age, so
// gaps and wrap-around do no harm.
std::atomic<uint32_t> gProbingOrder{0};

int Length(const char* aText)
{
    return (int)strlen(aText);
}

void* OwnerOf(GenericCP_CP* aCP)
{
    return aCP->mOwner1 != nullptr ? aCP->mOwner1 : aCP->mOwner2;
}

// The relocation timer is keyed by the address of the device's mCP field.
void* RelocationKey(UPnPDevice* aDevice)
{
    // The expiry timer already uses the device pointer as its key. A second address inside the
    // same device lets either timer be removed without touching the other.
    return &aDevice->mCP;
}

UPnPDevice* DeviceOfRelocationKey(void* aKey)
{
    return reinterpret_cast<UPnPDevice*>(static_cast<char*>(aKey) - offsetof(UPnPDevice, mCP));
}

uint32_t ClampMaxAge(int aMaxAge)
{
    // Has to come before the casts: -1 taken as unsigned would be 4294967295 and end up as the
    // upper limit instead of 0, which GenericCP_DiscoverySink ignores.
    if (aMaxAge <= 0)
        return 0;
    return (uint32_t)aMaxAge > (uint32_t)kGenericCP_MaxAgeLimit ? (uint32_t)kGenericCP_MaxAgeLimit : (uint32_t)aMaxAge;
}

void StartExpiryTimer(GenericCP_CP* aCP, UPnPDevice* aDevice, uint32_t aMaxAge)
{
    // Removing the old timer first leaves one expiry timer per device; otherwise the earlier one
    // would still fire after a refresh. The age is widened before it is multiplied, so 1800
    // seconds become 1800000 ms and ages above 4294967 seconds do not wrap in 32 bits.
    ILibLifeTime_Remove(aCP->mLifeTimeMonitor, aDevice);
    ILibLifeTime_AddEx(aCP->mLifeTimeMonitor, aDevice, (int64_t)aMaxAge * 1000,
                       reinterpret_cast<ILibLifeTime_Callback>(&GenericCP_DeviceExpired), nullptr);
}

void RediscoverDevice(void* aKey);

// Deletes the location keys of every record of the state except aKeep.
void DeleteLocationKeys(GenericCP_CP* aCP, GenericCP_ProbingState* aState, GenericCP_Location* aKeep)
{
    // Only the table keys go; the records and their URLs stay in the list, so this has to run
    // before the state is freed. A null aKeep matches no record and removes every key.
    ILibHashTree_Lock(aCP->mDeviceTable);
    for (ILibLinkedListNode* n = ILibLinkedList_GetNode_Head(aState->mLocations); n != nullptr;
         n = ILibLinkedList_GetNextNode(n)) {
        GenericCP_Location* location = static_cast<GenericCP_Location*>(ILibLinkedList_GetDataFromNode(n));
        if (location != aKeep)
            ILibDeleteEntry(aCP->mDeviceTable, location->mURL, Length(location->mURL));
    }
    ILibHashTree_UnLock(aCP->mDeviceTable);
}

GenericCP_Location* FindLocation(GenericCP_ProbingState* aState, const char* aURL)
{
    for (ILibLinkedListNode* n = ILibLinkedList_GetNode_Head(aState->mLocations); n != nullptr;
         n = ILibLinkedList_GetNextNode(n)) {
        GenericCP_Location* location = static_cast<GenericCP_Location*>(ILibLinkedList_GetDataFromNode(n));
        // The comparison is exact, so two spellings of one address count as two locations.
        if (strcmp(location->mURL, aURL) == 0)
            return location;
    }
    return nullptr;
}

// Handles three cases by the UDN's table value: a running description fetch is cancelled, a known
// device is removed, and an unknown UDN or one with a null value is left alone.
void ByeBye(GenericCP_CP* aCP, const char* aUDN)
{
    ILibHashTree* table = aCP->mDeviceTable;
    ILibHashTree_Lock(table);
    int32_t* tag = static_cast<int32_t*>(ILibGetEntry(table, aUDN, Length(aUDN)));
    if (tag != nullptr && *tag == kGenericCP_Tag_Request) {
        // The fetch is dropped with its probing state: the cancelled answer
        // only frees the state, nothing is retried.
        GenericCP_ProbingState* state =
            reinterpret_cast<GenericCP_ProbingState*>(reinterpret_cast<char*>(tag) -
                                                      offsetof(GenericCP_ProbingState, mRequestTag));
        ILibHashTree_Lock(aCP->mProbingTable);
        DeleteLocationKeys(aCP, state, nullptr);
        ILibDeleteEntry(aCP->mProbingTable, aUDN, Length(aUDN));
        ILibHashTree_UnLock(aCP->mProbingTable);
        ILibDeleteEntry(table, aUDN, Length(aUDN));
        state->mfCancelled = 1;
        // Read while the lock is still held: once the request is cancelled, its answer frees the
        // state, so the state must not be touched after the cancel call.
        void* request = state->mRequest;
        ILibHashTree_UnLock(table);
        zoLog(kzoLog_Info, kGenericCP_LogModule, "Cancelling discovery of '%s' (bye-bye)\n", aUDN);
        ILibWebClient_CancelRequest(static_cast<ILibWebClient_RequestToken>(request));
        return;
    }
    if (tag == nullptr || *tag != kGenericCP_Tag_Device) {
        ILibHashTree_UnLock(table);
        return;
    }
    UPnPDevice* device = reinterpret_cast<UPnPDevice*>(tag);
    ILibHashTree_Lock(aCP->mProbingTable);
    zoLog(kzoLog_Info, kGenericCP_LogModule, "Starting removing device '%s' (Ptr=%p)\n", aUDN, (void*)device);
    GenericCP_ProbingState* state =
        static_cast<GenericCP_ProbingState*>(ILibGetEntry(aCP->mProbingTable, aUDN, Length(aUDN)));
    // A known device can have a probing state as well, created by Advertisement when the device
    // was announced at a further location. It goes with the device, or its location keys would
    // stay in the table and count towards the maximum.
    if (state != nullptr) {
        DeleteLocationKeys(aCP, state, nullptr);
        ILibDeleteEntry(aCP->mProbingTable, aUDN, Length(aUDN));
        GenericCP_FreeProbingState(state);
    }
    ILibHashTree_UnLock(aCP->mProbingTable);
    ILibHashTree_UnLock(table);
    GenericCP_RemoveDevice(aCP, device, 0, kGenericCP_Removal_ByeBye);
}

void OnDescriptionResponse(ILibWebClient_StateObject aSender, int aInterrupt, packetheader* aHeader, char* aBody,
                           int* aBegin, int aEnd, int aDone, void* aState, void* aCPArg, int* aPause);

// The probing table is full: the oldest state of a UDN that is not a device
// (never confirmed by a parsed description) gives way, its fetch cancelled.
// False when every state belongs to a device. Both table locks are held.
bool DisplaceOldestUnconfirmed(GenericCP_CP* aCP)
{
    ILibHashTree* table = aCP->mDeviceTable;
    GenericCP_ProbingState* oldest = nullptr;
    ILibHashTree_Enumerator* e = ILibHashTree_GetEnumerator(aCP->mProbingTable);
    while (ILibHashTree_MoveNext(e) == 0) {
        void* value = nullptr;
        ILibHashTree_GetValue(e, nullptr, nullptr, &value);
        GenericCP_ProbingState* state = static_cast<GenericCP_ProbingState*>(value);
        if (state == nullptr)
            continue;
        // The device table decides whether a state is confirmed; the state itself carries no such
        // mark.
        int32_t* tag = static_cast<int32_t*>(ILibGetEntry(table, state->mUDN, Length(state->mUDN)));
        if (tag != nullptr && *tag == kGenericCP_Tag_Device)
            continue; // a confirmed device's further locations
        // The signed difference keeps the ranking right when the counter wraps: order 2 against
        // order 0xFFFFFFFE gives 4, so 2 counts as the newer one.
        if (oldest == nullptr || (int32_t)(state->mOrder - oldest->mOrder) < 0)
            oldest = state;
    }
    // The entries are deleted only after the walk has ended, so the enumerator never steps through
    // a table that is changing.
    ILibHashTree_DestroyEnumerator(e);
    if (oldest == nullptr)
        return false;
    char* udn = zoStrdup(oldest->mUDN);
    zoLog(kzoLog_Debug, kGenericCP_LogModule, "Too many devices under discovery, dropping unconfirmed '%s'\n", udn);
    int32_t* tag = static_cast<int32_t*>(ILibGetEntry(table, udn, Length(udn)));
    // The UDN's entry points at this state's own tag only while its fetch is running. In that case
    // the client still holds the state as its argument, and freeing it here would leave the answer
    // with a dangling pointer; without a fetch no answer will come, so the state is freed
    // directly.
    bool pending = tag == &oldest->mRequestTag;
    DeleteLocationKeys(aCP, oldest, nullptr);
    ILibDeleteEntry(aCP->mProbingTable, udn, Length(udn));
    ILibDeleteEntry(table, udn, Length(udn));
    if (pending) {
        // The cancelled answer only frees the state.
        oldest->mfCancelled = 1;
        ILibWebClient_CancelRequest(static_cast<ILibWebClient_RequestToken>(oldest->mRequest));
    } else {
        GenericCP_FreeProbingState(oldest);
    }
    zoFree(udn);
    return true;
}

// Queues the description fetch of the state's head location; unusable
// locations are dropped in turn until one can be fetched.
void FetchDescription(GenericCP_CP* aCP, GenericCP_ProbingState* aState, const char* aUDN)
{
    // Called with the device table locked and the UDN absent from it. The state is freed here when
    // its last location proves unusable, so the caller must not use it afterwards.
    GenericCP_Location* head = nullptr;
    char* host = nullptr;
    char* path = nullptr;
    unsigned short port = 0;
    struct sockaddr_in destination;
    for (;;) {
        head = static_cast<GenericCP_Location*>(
            ILibLinkedList_GetDataFromNode(ILibLinkedList_GetNode_Head(aState->mLocations)));
        // Both the URL and the address must be usable. An empty list gives a null head and takes
        // the same path as a bad URL, ending in the cleanup below.
        if (head != nullptr && ILibParseUri(head->mURL, &host, &port, &path) == 0 &&
            ILibSetIPAddress(&destination, host, port) == 0)
            break;
        zoLog(kzoLog_Warning, kGenericCP_LogModule, "Unusable location for device '%s' (%s)\n", aUDN,
              head != nullptr ? head->mURL : "");
        zoFree(host);
        zoFree(path);
        // Cleared because the next round may fail before the parser writes them, and the old
        // pointers would then be freed twice.
        host = path = nullptr;
        // Forget the location; the next one is tried, and a later
        // advertisement may bring a usable one.
        ILibHashTree_Lock(aCP->mProbingTable);
        if (head != nullptr) {
            // The key is deleted while the URL text still exists; the record is freed only after
            // that.
            ILibDeleteEntry(aCP->mDeviceTable, head->mURL, Length(head->mURL));
            ILibLinkedList_Remove(ILibLinkedList_GetNode_Head(aState->mLocations));
            zoFree(head->mURL);
            zoFree(head);
        }
        // Kept in a local because the state is gone by the time the result is tested again after
        // the unlock.
        bool empty = ILibLinkedList_IsEmpty(aState->mLocations) != 0;
        if (empty) {
            ILibDeleteEntry(aCP->mProbingTable, aUDN, Length(aUDN));
            GenericCP_FreeProbingState(aState);
        }
        ILibHashTree_UnLock(aCP->mProbingTable);
        if (empty)
            return;
    }
    zoLog(kzoLog_Info, kGenericCP_LogModule, "Starting adding device '%s', IP: %s, Port: %d, Path: %s\n", aUDN, host,
          (int)port, path);
    packetheader* packet = GenericCP_BuildGetPacket(aCP, host, port, path, "GET");
    ILibHashTree_Lock(aCP->mProbingTable);
    // Records which location the answer will belong to. The list head cannot tell that later,
    // since Advertisement puts new locations at the head while the fetch is running.
    aState->mCurrent = head;
    ILibHashTree_UnLock(aCP->mProbingTable);
    ILibAddEntry(aCP->mDeviceTable, head->mURL, Length(head->mURL), nullptr);
    // The tag is in the table before the request is made, so from then on the UDN counts as known
    // and a further advertisement does not start a second fetch.
    aState->mRequestTag = kGenericCP_Tag_Request;
    aState->mRequest = nullptr;
    ILibAddEntry(aCP->mDeviceTable, aUDN, Length(aUDN), &aState->mRequestTag);
    // The timeout is unsigned and doubles with each retry, while the client takes an int; larger
    // values are cut to 0x7FFFFFFF instead of turning negative.
    aState->mRequest =
        ILibWebClient_PipelineRequestSafeWithTO(aCP->mHTTPClient, &destination, packet, &OnDescriptionResponse, aState,
                                                aCP, head->mTimeout > 0x7FFFFFFFu ? 0x7FFFFFFF : (int)head->mTimeout,
                                                ILibWebClient_QOSDiscovery);
    zoFree(host);
    zoFree(path);
}

void Advertisement(GenericCP_CP* aCP, const char* aUDN, const char* aLocation, uint32_t aMaxAge, int aKind)
{
    ILibHashTree* table = aCP->mDeviceTable;
    ILibHashTree_Lock(table);
    // These two answers select the path. An unknown UDN leads to a fetch, a known UDN with a new
    // location only has that location remembered, and when both are known just the refresh at the
    // end applies.
    bool hasLocation = ILibHasEntry(table, aLocation, Length(aLocation)) != 0;
    bool hasUDN = ILibHasEntry(table, aUDN, Length(aUDN)) != 0;
    if (!hasUDN) {
        // A new device: refused by the maximum before any state is kept. A
        // UDN with a probing state was admitted already (its next location
        // or retry), and its own location keys must not refuse it.
        int maxDevices = aCP->mSSDPClient != nullptr ? ILibSSDP_GetMaxDevices(aCP->mSSDPClient) : 0;
        // A device normally takes two keys, its UDN and its location, hence the halving below.
        // With a maximum of 10, 18 keys and a new location give 19 / 2 = 9 and the device is
        // admitted; 19 keys give 20 / 2 = 10 and it is refused. A maximum of 0 means no limit.
        int keys = ILibHashTree_GetCount(table) + (hasLocation ? 0 : 1);
        ILibHashTree_Lock(aCP->mProbingTable);
        bool admitted = ILibHasEntry(aCP->mProbingTable, aUDN, Length(aUDN)) != 0;
        ILibHashTree_UnLock(aCP->mProbingTable);
        if (maxDevices != 0 && !admitted && keys / 2 >= maxDevices) {
            ILibHashTree_UnLock(table);
            return;
        }
    }
    if (!(hasLocation && hasUDN)) {
        ILibHashTree_Lock(aCP->mProbingTable);
        GenericCP_ProbingState* state =
            static_cast<GenericCP_ProbingState*>(ILibGetEntry(aCP->mProbingTable, aUDN, Length(aUDN)));
        if (state == nullptr) {
            // The displacing runs only when the table is full, and it frees one place. If every
            // state belongs to a device, the newcomer is ignored and nothing has been stored for
            // it yet.
            if (ILibHashTree_GetCount(aCP->mProbingTable) >= kGenericCP_MaxProbingStates &&
                !DisplaceOldestUnconfirmed(aCP)) {
                zoLog(kzoLog_Warning, kGenericCP_LogModule, "Too many devices under discovery, ignoring '%s'\n", aUDN);
                ILibHashTree_UnLock(aCP->mProbingTable);
                ILibHashTree_UnLock(table);
                return;
            }
            state = static_cast<GenericCP_ProbingState*>(zoMallocZeroed(sizeof(GenericCP_ProbingState)));
            state->mRequestTag = kGenericCP_Tag_Request;
            state->mUDN = zoStrdup(aUDN);
            state->mMaxAge = aMaxAge;
            state->mOrder = ++gProbingOrder;
            state->mLocations = ILibLinkedList_Create();
            ILibAddEntry(aCP->mProbingTable, aUDN, Length(aUDN), state);
        }
        bool keep = true;
        if (FindLocation(state, aLocation) == nullptr) {
            if (ILibLinkedList_GetCount(state->mLocations) >= kGenericCP_MaxLocations) {
                // Further locations are not remembered; the ones kept are
                // still tried and the device is still refreshed.
                zoLog(kzoLog_Warning, kGenericCP_LogModule, "Too many locations for device '%s', ignoring %s\n", aUDN,
                      aLocation);
                keep = false;
            } else {
                GenericCP_Location* location =
                    static_cast<GenericCP_Location*>(zoMallocZeroed(sizeof(GenericCP_Location)));
                location->mURL = zoStrdup(aLocation);
                location->mRetries = aCP->mDescriptionRetries;
                location->mTimeout = aCP->mDescriptionTimeout;
                // The newest location goes to the head, which is the one FetchDescription tries
                // first.
                ILibLinkedList_AddHead(state->mLocations, location);
            }
        }
        // A location that was not kept gets no key, because DeleteLocationKeys finds the keys
        // through the records and could never remove it. For a location already on record this
        // restores the key that a retry has deleted.
        if (keep)
            ILibAddEntry(table, aLocation, Length(aLocation), nullptr);
        ILibHashTree_UnLock(aCP->mProbingTable);
    }
    if (!hasUDN) {
        ILibHashTree_Lock(aCP->mProbingTable);
        GenericCP_ProbingState* theUDNProbingState =
            static_cast<GenericCP_ProbingState*>(ILibGetEntry(aCP->mProbingTable, aUDN, Length(aUDN)));
        zoAssertText(theUDNProbingState != NULL, "theUDNProbingState != NULL", kGenericCP_SourcePath, __LINE__);
        ILibHashTree_UnLock(aCP->mProbingTable);
        // The lookup above relies on the block before it, which found or created the state for
        // this UDN. The pointer may be dead once this call returns.
        FetchDescription(aCP, theUDNProbingState, aUDN);
        ILibHashTree_UnLock(table);
        return;
    }
    int32_t* tag = static_cast<int32_t*>(ILibGetEntry(table, aUDN, Length(aUDN)));
    // With a fetch still running, or a null value, there is nothing to refresh; the location was
    // remembered above and that is all.
    if (tag != nullptr && *tag == kGenericCP_Tag_Device) {
        UPnPDevice* device = reinterpret_cast<UPnPDevice*>(tag);
        bool sameLocation = device->mLocationURL != nullptr && strcmp(device->mLocationURL, aLocation) == 0;
        if (aKind == ILibSSDP_KindNotify || (aKind == ILibSSDP_KindSearchResponse && aCP->mfKind1Refresh != 0)) {
            if (sameLocation) {
                // Hearing the device at its own location proves it has not moved, so a relocation
                // that is waiting is called off. The expiry then runs from now with the age given
                // in this message.
                device->mLastLocationTime = GenericCP_NowSeconds(aCP);
                ILibLifeTime_Remove(aCP->mLifeTimeMonitor, RelocationKey(device));
                StartExpiryTimer(aCP, device, aMaxAge);
            } else if (aKind == ILibSSDP_KindNotify &&
                       GenericCP_NowSeconds(aCP) - device->mLastLocationTime >= ILibSSDP_RelocationIntervalSeconds) {
                // Reached only when the device has been silent at its own location for the whole
                // interval, so one that announces itself at two addresses does not jump between
                // them. The move waits for a further delay, during which a notification from the
                // old location still cancels it. Resetting the time also keeps the next foreign
                // announcement from restarting that delay at once.
                device->mLastLocationTime = GenericCP_NowSeconds(aCP);
                zoFree(device->mPendingLocation);
                device->mPendingLocation = zoStrdup(aLocation);
                ILibLifeTime_Remove(aCP->mLifeTimeMonitor, RelocationKey(device));
                ILibLifeTime_AddEx(aCP->mLifeTimeMonitor, RelocationKey(device), ILibSSDP_RelocationDelayMs,
                                   &RediscoverDevice, nullptr);
            }
        }
        // Also reported for a search response that did not refresh the expiry. The handler runs
        // while the device table is still locked.
        if (sameLocation && (aKind == ILibSSDP_KindSearchResponse || aKind == ILibSSDP_KindNotify))
            GenericCP_AliveInfoSink(aCP, device->mUDN, device->mDeviceType);
    }
    ILibHashTree_UnLock(table);
}

void RediscoverDevice(void* aKey)
{
    UPnPDevice* theDevice = DeviceOfRelocationKey(aKey);
    GENERICCP_CHECK_THE_DEVICE(theDevice);
    GenericCP_CP* cp = theDevice->mCP;
    uint32_t maxAge = theDevice->mMaxAge;
    // The UDN is copied and the pending location taken over before the removal, since the device
    // may not outlive it.
    char* udn = zoStrdup(theDevice->mUDN);
    char* location = theDevice->mPendingLocation;
    theDevice->mPendingLocation = nullptr;
    // The removal has to come first: while the UDN is still in the table, an advertisement only
    // refreshes the device or remembers the location and fetches nothing. The second call passes
    // -1, and the sink treats whatever is not 0 as alive.
    GenericCP_DiscoverySink(cp->mSSDPClient, udn, 0, nullptr, 0, ILibSSDP_KindNotify, cp);
    if (location != nullptr)
        GenericCP_DiscoverySink(cp->mSSDPClient, udn, -1, location, (int)maxAge, ILibSSDP_KindNotify, cp);
    zoFree(udn);
    zoFree(location);
}

void OnDescriptionResponse(ILibWebClient_StateObject /*aSender*/, int aInterrupt, packetheader* aHeader,
                           char* aBody, int* /*aBegin*/, int aEnd, int aDone, void* aStateArg, void* aCPArg,
                           int* /*aPause*/)
{
    if (aDone == 0)
        return;
    GenericCP_ProbingState* state = static_cast<GenericCP_ProbingState*>(aStateArg);
    // ByeBye and DisplaceOldestUnconfirmed take a state out of both tables before they set this
    // flag, so freeing the memory is all that is left.
    if (state->mfCancelled != 0) {
        GenericCP_FreeProbingState(state);
        return;
    }
    GenericCP_CP* cp = static_cast<GenericCP_CP*>(aCPArg);
    ILibHashTree* table = cp->mDeviceTable;
    // A copy, because the state that owns the text can be freed further down while the UDN is
    // still in use.
    char* udn = zoStrdup(state->mUDN);
    GenericCP_Location* current = state->mCurrent;
    ILibHashTree_Lock(table);
    if (current != nullptr)
        ILibAddEntry(table, current->mURL, Length(current->mURL), nullptr);
    // Null replaces the request tag, so a bye-bye arriving from here on does not try to cancel a
    // finished request. The keys themselves stay, because GenericCP_AddDeviceToTable asserts that
    // both the UDN and the location are present.
    ILibAddEntry(table, udn, Length(udn), nullptr);
    state->mRequest = nullptr;
    ILibHashTree_UnLock(table);

    bool accepted = false;
    if (aInterrupt == 0 && aHeader != nullptr && aHeader->StatusCode >= 200 && aHeader->StatusCode <= 299 &&
        aEnd > 0 && current != nullptr) {
        char* server = ILibGetHeaderLine(aHeader, "SERVER", 6);
        // 1 is also an accepted description: a device without services that
        // its announcement destroyed (the upper layer removed it at once), or
        // one that stays published because the loop ends. Neither is fetched
        // again.
        accepted = GenericCP_ProcessDeviceXML(cp, server, aBody, aEnd, current->mURL, aHeader->ReceivingAddress,
                                              state->mMaxAge, udn) >= 0;
        zoFree(server);
    }
    if (accepted) {
        ILibHashTree_Lock(table);
        ILibHashTree_Lock(cp->mProbingTable);
        zoLog(kzoLog_Debug, kGenericCP_LogModule, "Removing from duplicate UDN table (%s)\n", udn);
        // The fetched location keeps its key, since it now belongs to the device. With locations A
        // and B and an answer from A, only B's key goes; a later announcement of B is then treated
        // as a new location.
        DeleteLocationKeys(cp, state, current);
        ILibDeleteEntry(cp->mProbingTable, udn, Length(udn));
        GenericCP_FreeProbingState(state);
        ILibHashTree_UnLock(cp->mProbingTable);
        ILibHashTree_UnLock(table);
    } else {
        zoLog(kzoLog_Warning, kGenericCP_LogModule,
              "Unable to get device description while discovering device (UDN=%s) (URI=%s)\n", udn,
              current != nullptr ? current->mURL : "");
        ILibHashTree_Lock(table);
        // Without this the next try would find the UDN known and start no fetch.
        ILibDeleteEntry(table, udn, Length(udn));
        ILibHashTree_UnLock(table);
        GenericCP_DumpDeviceList(cp);
        // Device table before probing table, as everywhere else.
        ILibHashTree_Lock(table);
        ILibHashTree_Lock(cp->mProbingTable);
        if (current != nullptr) {
            ILibLinkedListNode* node = ILibLinkedList_GetNode_Search(state->mLocations, current);
            // With 2 retries and a timeout of 5000, a location is fetched with 5000, 10000 and
            // 20000 before it is dropped. Moving it to the tail after each failure gives the other
            // locations their turn in between.
            if (current->mRetries == 0) {
                ILibDeleteEntry(table, current->mURL, Length(current->mURL));
                if (node != nullptr)
                    ILibLinkedList_Remove(node);
                zoFree(current->mURL);
                zoFree(current);
            } else {
                --current->mRetries;
                // Doubling stops at the largest 32-bit value; a wrapped product would make the
                // timeout short again.
                current->mTimeout = current->mTimeout > 0x7FFFFFFFu ? 0xFFFFFFFFu : current->mTimeout * 2;
                if (node != nullptr)
                    ILibLinkedList_MoveToTail(node);
            }
        }
        state->mCurrent = nullptr;
        // Nothing is left to try, or the loop is ending and no new request should start; the state
        // and its keys go together.
        if (ILibLinkedList_IsEmpty(state->mLocations) || ILibIsChainBeingDestroyed(cp->mChainLink.Chain)) {
            DeleteLocationKeys(cp, state, nullptr);
            ILibDeleteEntry(cp->mProbingTable, udn, Length(udn));
            GenericCP_FreeProbingState(state);
        } else {
            GenericCP_Location* head = static_cast<GenericCP_Location*>(
                ILibLinkedList_GetDataFromNode(ILibLinkedList_GetNode_Head(state->mLocations)));
            state->mCurrent = head;
            // Copied because FetchDescription may free this record, and its URL with it, while the
            // text is still being passed along.
            char* location = zoStrdup(head->mURL);
            ILibDeleteEntry(table, location, Length(location));
            zoLog(kzoLog_Info, kGenericCP_LogModule, "Starting discovering device from duplicate UDN table (%s) (%s)\n",
                  udn, location);
            // Goes back through the sink as if the device had answered a search. The UDN key is
            // gone, so Advertisement starts a fetch, and the state still in the probing table
            // keeps the device maximum from refusing it. Both locks are held across the call, and
            // the state may have been freed when it returns.
            GenericCP_DiscoverySink(cp->mSSDPClient, udn, 1, location, (int)state->mMaxAge, ILibSSDP_KindSearchResponse,
                                    cp);
            zoFree(location);
        }
        ILibHashTree_UnLock(cp->mProbingTable);
        ILibHashTree_UnLock(table);
    }
    zoFree(udn);
    GenericCP_DumpDeviceList(cp);
}

} // namespace

uint32_t GenericCP_NowSeconds(GenericCP_CP* aCP)
{
    // Whole seconds of the loop's millisecond clock, so 12345 ms gives 12. Callers compare two
    // such values by unsigned subtraction.
    return (uint32_t)(ILibChain_NowMs(aCP->mChainLink.Chain) / 1000);
}

// Leaves both tables alone: the caller first removes the keys that have to go, because the URLs
// and the UDN needed for that are freed here. The state must have no fetch running.
void GenericCP_FreeProbingState(GenericCP_ProbingState* aState)
{
    if (aState == nullptr)
        return;
    zoLog(kzoLog_Debug, kGenericCP_LogModule, "Freeing Probing State %p\n", (void*)aState);
    for (ILibLinkedListNode* n = ILibLinkedList_GetNode_Head(aState->mLocations); n != nullptr;
         n = ILibLinkedList_GetNextNode(n)) {
        GenericCP_Location* location = static_cast<GenericCP_Location*>(ILibLinkedList_GetDataFromNode(n));
        zoFree(location->mURL);
        zoFree(location);
    }
    ILibLinkedList_Destroy(aState->mLocations);
    zoFree(aState->mUDN);
    zoFree(aState);
}

void GenericCP_DiscoverySink(void* /*aClient*/, const char* aUDN, int aAlive, const char* aLocation, int aMaxAge,
                             int aKind, void* aCPArg)
{
    GenericCP_CP* cp = static_cast<GenericCP_CP*>(aCPArg);
    if (aUDN == nullptr || *aUDN == '\0')
        return;
    // A bye-bye needs only the UDN, so it is handled before the location and age are looked at.
    if (aAlive == 0) {
        ByeBye(cp, aUDN);
        return;
    }
    uint32_t maxAge = ClampMaxAge(aMaxAge);
    // An age of zero or less is ignored rather than taken as a removal.
    if (aLocation == nullptr || *aLocation == '\0' || maxAge == 0)
        return;
    Advertisement(cp, aUDN, aLocation, maxAge, aKind);
}

int GenericCP_ProcessDeviceXML(GenericCP_CP* aCP, const char* aServerText, const char* aBody, int aBodyLength,
                               const char* aLocationURL, uint32_t aLocalAddress, uint32_t aMaxAge,
                               const char* aUDN)
{
    UPnPDevice* device =
        GenericCP_ParseDescription(aCP, aBody, aBodyLength, aLocationURL, aLocalAddress, aMaxAge, aUDN, aServerText);
    if (device == nullptr)
        return -1;
    // The device goes into the table before its services are counted or fetched, so from here on a
    // bye-bye finds it by UDN.
    aCP->mAddDeviceToTable(aCP, device);
    GenericCP_CountServices(device);
    // With no service descriptions to wait for, the device is announced at once and that result is
    // returned. Otherwise 0 only says that the description was accepted, and the fetches go on
    // after this call.
    if (device->mSCPDsLeft == 0)
        return GenericCP_AnnounceDevice(aCP, device);
    GenericCP_FetchSCPDs(device);
    return 0;
}

void GenericCP_AddDeviceToTable(GenericCP_CP* aCP, UPnPDevice* aDevice)
{
    GENERICCP_CHECK_DEVICE(aDevice);
    ILibHashTree* table = aCP->mDeviceTable;
    ILibHashTree_Lock(table);
    zoAssertText((ILibHasEntry(table, aDevice->mUDN, Length(aDevice->mUDN)) == 1),
                 "(ILibHasEntry(aControlPoint->mDeviceTable, aDevice->mUDN, strlen(aDevice->mUDN)) == 1)",
                 kGenericCP_SourcePath, __LINE__);
    zoAssertText(ILibHasEntry(table, aDevice->mLocationURL, Length(aDevice->mLocationURL)) == 1,
                 "ILibHasEntry(aControlPoint->mDeviceTable, aDevice->mLocationURL, strlen(aDevice->mLocationURL)) == 1",
                 kGenericCP_SourcePath, __LINE__);
    // The table holds its own reference to the device. The entry replaces the null value left by
    // OnDescriptionResponse, and the tag at the start of the device marks it as one.
    GenericCP_AddRef(aDevice);
    aDevice->mLastLocationTime = GenericCP_NowSeconds(aCP);
    ILibAddEntry(table, aDevice->mUDN, Length(aDevice->mUDN), aDevice);
    ILibHashTree_UnLock(table);
    // A parsed description confirms the UDN: a flood of unconfirmed ones cannot displace it.
    if (aCP->mSSDPClient != nullptr)
        ILibSSDP_ConfirmUDN(aCP->mSSDPClient, aDevice->mUDN);
    GenericCP_DumpDeviceList(aCP);
}

int GenericCP_AnnounceDevice(GenericCP_CP* aCP, UPnPDevice* aDevice)
{
    // When the loop is ending, the device is neither announced nor given a timer; the 1 still
    // counts as accepted in OnDescriptionResponse.
    if (ILibIsChainBeingDestroyed(aCP->mChainLink.Chain))
        return 1;
    if (GenericCP_DeviceIsBeingRemoved(aDevice))
        return 0;
    GenericCP_AddRef(aDevice);
    aDevice->mfAnnounced = 1;
    // This second reference keeps the device alive while the handler runs, even if the handler
    // removes it. It is given back on return, while the first one outlives this call.
    GenericCP_AddRef(aDevice);
    if (aCP->mDeviceAdded != nullptr)
        aCP->mDeviceAdded(aDevice);
    // The handler may have started the removal, and a timer added then would point at a device
    // that is going away.
    if (!GenericCP_DeviceIsBeingRemoved(aDevice))
        StartExpiryTimer(aCP, aDevice, aDevice->mMaxAge);
    return GenericCP_Release(aDevice);
}

// Runs when no refreshing advertisement has restarted the timer within the maximum age. The
// removal is the same as for a bye-bye, with a different reason passed on.
void GenericCP_DeviceExpired(UPnPDevice* aDevice)
{
    UPnPDevice* theDevice = aDevice;
    GENERICCP_CHECK_DEVICE(theDevice);
    zoLog(kzoLog_Warning, kGenericCP_LogModule, "Device '%s' failed to re-advertise (%s) (%s) (%s) (Ptr=%p)\n",
          GenericCP_Text(aDevice->mFriendlyName), "removing it", GenericCP_Text(aDevice->mUDN),
          GenericCP_Text(aDevice->mLocationURL), (void*)aDevice);
    GenericCP_RemoveDevice(aDevice->mCP, aDevice, 0, kGenericCP_Removal_Expired);
}

int GenericCP_AddDeviceNoSSDP(GenericCP_CP* aCP, const char* aFirst, const char* aSecond, const char* aThird)
{
    // Manual discovery is refused without its client and also once the loop is ending. OK means
    // the request was handed on, not that a device was found.
    if (aCP->mNoSSDPClient == nullptr || ILibIsChainBeingDestroyed(aCP->mChainLink.Chain))
        return kOndexStatus_ManualDiscoveryUnavailable;
    ILibNoSSDPClient_AddDevice(aCP->mNoSSDPClient, aFirst, aSecond, aThird);
    return kOndexStatus_OK;
}

int GenericCP_RemoveDeviceNoSSDP(GenericCP_CP* aCP, const char* aFirst, const char* aSecond)
{
    if (aCP->mNoSSDPClient == nullptr || ILibIsChainBeingDestroyed(aCP->mChainLink.Chain))
        return kOndexStatus_ManualDiscoveryUnavailable;
    ILibNoSSDPClient_RemoveDevice(aCP->mNoSSDPClient, aFirst, aSecond);
    return kOndexStatus_OK;
}

void GenericCP_SearcherInfoSink(void* /*aClient*/, const char* aSearcher, const char* aTarget, void* aCPArg)
{
    GenericCP_CP* cp = static_cast<GenericCP_CP*>(aCPArg);
    // The handler is optional. It gets the owner chosen by OwnerOf, which takes mOwner1 and falls
    // back to mOwner2 when that is null.
    if (cp->mSearcherInfo != nullptr)
        cp->mSearcherInfo(OwnerOf(cp), aSearcher, aTarget);
}

void GenericCP_AliveInfoSink(GenericCP_CP* aCP, const char* aUDN, const char* aDeviceType)
{
    if (aCP->mAlive != nullptr)
        aCP->mAlive(OwnerOf(aCP), aUDN, aDeviceType);
}
