/*
 * Subscribes to a service's events, renews the subscription by timer and ends it. A call goes
 * through Dispatch to the loop thread, where the service's mSubscriptionState decides whether a
 * request is sent; the answer handler then moves the state on and tells the caller. An active
 * subscription holds one device reference, marked by the service's mfTiedReference and counted in
 * the device's mReferenceTiedToEvents, and the two must change together. Each request holds a
 * reference of its own, so service and device outlive their answers. A failed renewal removes the
 * whole device.
 */
#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibChain.h"
#include "platform/ILib/ILibGENAProtocol.h"
#include "platform/ILib/ILibHTTPPacket.h"
#include "platform/ILib/ILibHashTree.h"
#include "platform/ILib/ILibLifeTime.h"
#include "platform/ILib/ILibLinkedList.h"
#include "platform/ILib/ILibUri.h"
#include "platform/ILib/ILibWebServer.h"
#include "platform/zoLog/zoConvert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cstdio>
#include <cstring>

namespace {

// Selects the directive, the headers and the answer handler in SendRequest, and for kRenew also
// the state in which the answer is expected.
enum SubscribeKind { kSubscribe, kRenew, kUnsubscribe };

// One SUBSCRIBE, renewal or UNSUBSCRIBE in flight (or waiting for the loop).
// It holds a device reference until it is finished.
struct SubscribeRequest {
    // Not owned: it stays valid because the request holds a reference to the service's device.
    UPnPService* mService;
    // May be null when the caller wants no answer.
    GenericCP_SubscribeCallback mCallback;
    void* mUserData;
    SubscribeKind mKind;
};

// Result of a request that was overtaken: nobody is told.
const int kSubscribe_Dropped = -1;

// Tells the caller (unless dropped), gives the device reference back and frees
// the request.
void Finish(SubscribeRequest* aRequest, int aSuccess)
{
    UPnPService* service = aRequest->mService;
    if (aSuccess != kSubscribe_Dropped && aRequest->mCallback != nullptr)
        aRequest->mCallback(service, aRequest->mUserData, aSuccess);
    // Comes after the callback, since this may be the last reference and take the service with it.
    GenericCP_Release(service->mDevice);
    zoFree(aRequest);
}

// Callback of timed renewals: success needs no action, failure removes the device from the table
// as well. The request's reference keeps the device alive until this returns.
void RemoveDeviceCallback(UPnPService* aService, void* /*aUserData*/, int aSuccess)
{
    if (aSuccess != 0)
        return;
    UPnPDevice* aDevice = aService->mDevice;
    GENERICCP_CHECK_DEVICE(aDevice);
    zoLog(kzoLog_Info, kGenericCP_LogModule, "Removing device '%s'\n", GenericCP_Text(aDevice->mFriendlyName));
    GenericCP_RemoveDevice(aDevice->mCP, aDevice, 0, kGenericCP_Removal_RenewalFailed);
}

// Takes the service's SID out of the SID table (when it is there for this
// service); with aFree the service forgets it too.
void DropSID(GenericCP_CP* aCP, UPnPService* aService, bool aFree)
{
    if (aService->mSID == nullptr)
        return;
    int length = (int)strlen(aService->mSID);
    // Looked up before deleting, so an entry that now belongs to another service survives. The
    // entry goes before the string is freed, because the string is the key to find it by.
    if (ILibGetEntry(aCP->mSIDTable, aService->mSID, length) == aService)
        ILibDeleteEntry(aCP->mSIDTable, aService->mSID, length);
    if (aFree) {
        zoFree(aService->mSID);
        aService->mSID = nullptr;
    }
}

// Renewal delay of a TIMEOUT value: the number after the last "-" (a default
// when it is none), at least the minimum; halved and bounded.
uint32_t RenewalDelay(const char* aValue)
{
    // "Second-1800" gives "1800"; a value without a dash is read whole. "Second-infinite" holds no
    // number and so takes the default.
    const char* piece = strrchr(aValue, '-');
    piece = piece != nullptr ? piece + 1 : aValue;
    uint32_t seconds = 0;
    if (zoConvert_strntouint32(piece, strlen(piece), &seconds) != 0)
        seconds = ILibGENA_DefaultGrantedSeconds;
    // The minimum applies to the granted time, before the division, so the delay returned can be
    // shorter than that minimum. Dividing makes the renewal go out well before the subscription
    // runs out.
    if (seconds < ILibGENA_MinGrantedSeconds)
        seconds = ILibGENA_MinGrantedSeconds;
    seconds /= ILibGENA_RenewalDivisor;
    return seconds > ILibGENA_MaxRenewalSeconds ? (uint32_t)ILibGENA_MaxRenewalSeconds : seconds;
}

// A device may send its first event before its answer to the SUBSCRIBE, when the SID is not yet
// known here. Such events wait in mEarlyEvents; this delivers those for the SID just stored and
// throws away any whose deadline has passed. Events for other SIDs stay, as their own answers may
// still come. aData is only logged.
void ReplayEarlyEvents(GenericCP_CP* aCP, UPnPService* aService, bool aSIDStoredHere, int aSuccess, void* aData)
{
    ILibLinkedList* list = aCP->mEarlyEvents;
    uint32_t now = GenericCP_NowSeconds(aCP);
    for (ILibLinkedListNode* n = ILibLinkedList_GetNode_Head(list); n != nullptr;) {
        CPEventData* e = static_cast<CPEventData*>(ILibLinkedList_GetDataFromNode(n));
        bool mine = aSIDStoredHere && aService->mSID != nullptr && strcmp(e->mSID, aService->mSID) == 0;
        if (mine || now >= e->mDeadline) {
            // Returns the following node, so the loop must not advance again after a removal.
            n = ILibLinkedList_Remove(n);
            if (mine && aSuccess != 0) {
                zoLog(kzoLog_Warning, kGenericCP_EventLogModule,
                      "Pushing event received too early for '%s' (SID=%s) (data=%p) (Device=%p)\n",
                      GenericCP_Text(aService->mDevice->mFriendlyName), e->mSID, aData, (void*)aService->mDevice);
                GenericCP_ProcessEvent(aCP, e->mSID, e->mBody, e->mLength);
            }
            // Freed only after processing, which works on the event's own SID and body.
            CPEventData_Delete(e);
            continue;
        }
        n = ILibLinkedList_GetNextNode(n);
    }
}

void LogSubscribeResult(UPnPDevice* aDevice, const char* aSID, SubscribeRequest* aRequest, int aSuccess)
{
    if (aSuccess == 0)
        zoLog(kzoLog_Warning, kGenericCP_EventLogModule,
              "Unable to subscribe/renew events for '%s' (SID=%s) (data=%p) (Device=%p)\n",
              GenericCP_Text(aDevice->mFriendlyName), GenericCP_Text(aSID), (void*)aRequest, (void*)aDevice);
    else
        zoLog(kzoLog_Info, kGenericCP_EventLogModule,
              "Subscribed/renewed events for '%s' (SID=%s) (data=%p) (Device=%p)\n",
              GenericCP_Text(aDevice->mFriendlyName), GenericCP_Text(aSID), (void*)aRequest, (void*)aDevice);
}

} // namespace

// Takes the first SID and the first TIMEOUT header; repeated ones are ignored. The result is 1
// only if there was a TIMEOUT, and *aRenewalSeconds is then the delay until the renewal, not the
// granted time. *aSID is a copy the caller has to free, and it can be set even when the result is
// 0. For a renewal the SID is not read.
int GenericCP_ReadSubscribeAnswer(const packetheader* aHeader, int aRenewal, char** aSID, uint32_t* aRenewalSeconds)
{
    bool sidSeen = false;
    bool timeoutSeen = false;
    if (aSID != nullptr)
        *aSID = nullptr;
    *aRenewalSeconds = 0;
    for (packetheader_field_node* f = aHeader->FirstField; f != nullptr; f = f->NextField) {
        if (!sidSeen && ILibPacket_NameIs(f, "SID", 3)) {
            sidSeen = true;
            if (aRenewal == 0 && aSID != nullptr && f->FieldDataLength > 0)
                *aSID = zoStrdup(f->FieldData);
        } else if (!timeoutSeen && ILibPacket_NameIs(f, "TIMEOUT", 7)) {
            timeoutSeen = true;
            *aRenewalSeconds = RenewalDelay(f->FieldData);
        }
    }
    return timeoutSeen ? 1 : 0;
}

namespace {

// Finishes a SUBSCRIBE or a renewal on its last call. On success the service is entered in the SID
// table, gets a tied reference and a renewal timer; on failure its state returns to none. In both
// cases the caller is told before any early events are delivered.
void OnSubscribeResponse(ILibWebClient_StateObject /*aSender*/, int aInterrupt, packetheader* aHeader, char* /*aBody*/,
                         int* /*aBegin*/, int /*aEnd*/, int aDone, void* aRequestArg, void* aCPArg, int* /*aPause*/)
{
    if (aDone == 0)
        return;
    SubscribeRequest* request = static_cast<SubscribeRequest*>(aRequestArg);
    GenericCP_CP* cp = static_cast<GenericCP_CP*>(aCPArg);
    UPnPService* service = request->mService;
    UPnPDevice* device = service->mDevice;
    bool renewal = request->mKind == kRenew;
    // The state must still be the one set when this request was sent; anything else means the
    // answer no longer matters.
    int expected = renewal ? kGenericCP_Subscription_Renewing : kGenericCP_Subscription_Subscribing;
    if (service->mSubscriptionState != expected) {
        // Overtaken by an UNSUBSCRIBE or the device's removal.
        Finish(request, kSubscribe_Dropped);
        return;
    }
    int success = 0;
    bool sidStoredHere = false;
    bool timeoutSeen = false;
    uint32_t delay = 0;
    char* newSID = nullptr;
    int status = aHeader != nullptr ? aHeader->StatusCode : 0;
    if (aInterrupt == 0 && aHeader != nullptr && status >= 200 && status <= 299 &&
        !GenericCP_DeviceIsBeingRemoved(device))
        timeoutSeen = GenericCP_ReadSubscribeAnswer(aHeader, renewal ? 1 : 0, renewal ? nullptr : &newSID, &delay) != 0;
    // A renewal goes on with the SID the service already has, while a new subscription is good
    // only if the answer brought one. Either way the TIMEOUT is required.
    if (timeoutSeen && (renewal ? service->mSID != nullptr : newSID != nullptr)) {
        if (!renewal) {
            // A fresh subscription takes the SID of its own answer; an older
            // SID of the service leaves the table with it.
            DropSID(cp, service, true);
            service->mSID = newSID;
            newSID = nullptr;
            sidStoredHere = true;
        }
        zoLog(kzoLog_Debug, kGenericCP_EventLogModule, "Adding SID %s for '%s' (Device=%p)\n", service->mSID,
              GenericCP_Text(device->mFriendlyName), (void*)device);
        // Done for renewals too, under the unchanged SID.
        ILibAddEntry(cp->mSIDTable, service->mSID, (int)strlen(service->mSID), service);
        // Belongs to the subscription, not to the request. In a renewal the old reference
        // travelled with the request and is released by Finish below, so the total comes out
        // unchanged.
        GenericCP_AddRef(device);
        ++device->mReferenceTiedToEvents;
        service->mfTiedReference = 1;
        service->mSubscriptionState = kGenericCP_Subscription_Subscribed;
        // Any timer left from before goes first, so that one renewal is pending per service.
        ILibLifeTime_Remove(cp->mLifeTimeMonitor, service);
        // The delay is in seconds and the timer takes milliseconds; the cast comes before the
        // multiplication to keep it in 64 bits.
        ILibLifeTime_AddEx(cp->mLifeTimeMonitor, service, (int64_t)delay * 1000, &GenericCP_RenewEvents, nullptr);
        success = 1;
    } else {
        // A failed renewal leaves the table; a failed subscription leaves no
        // SID behind.
        DropSID(cp, service, !renewal);
        service->mSubscriptionState = kGenericCP_Subscription_None;
    }
    // Still set only when the SID was not handed to the service, for example after an answer
    // without a TIMEOUT.
    zoFree(newSID);
    LogSubscribeResult(device, service->mSID, request, success);
    // Called here instead of by Finish, so the caller knows of the subscription before its first
    // events arrive, and the device reference is still held while they are replayed.
    if (request->mCallback != nullptr)
        request->mCallback(service, request->mUserData, success);
    ReplayEarlyEvents(cp, service, sidStoredHere, success, request);
    // The callback has already run; clearing it and finishing as dropped keeps it from being
    // called twice.
    request->mCallback = nullptr;
    Finish(request, kSubscribe_Dropped);
}

// Finishes an UNSUBSCRIBE on its last call. A success removes timer, SID and tied reference; a
// failure puts the service back to subscribed if it still holds that reference, and to none
// otherwise.
void OnUnSubscribeResponse(ILibWebClient_StateObject /*aSender*/, int aInterrupt, packetheader* aHeader,
                           char* /*aBody*/, int* /*aBegin*/, int /*aEnd*/, int aDone, void* aRequestArg, void* aCPArg,
                           int* /*aPause*/)
{
    if (aDone == 0)
        return;
    SubscribeRequest* request = static_cast<SubscribeRequest*>(aRequestArg);
    GenericCP_CP* cp = static_cast<GenericCP_CP*>(aCPArg);
    UPnPService* service = request->mService;
    UPnPDevice* device = service->mDevice;
    int status = aHeader != nullptr ? aHeader->StatusCode : 0;
    int success = 0;
    if (aInterrupt != 0 || aHeader == nullptr || status < 200 || status > 299) {
        zoLog(kzoLog_Warning, kGenericCP_EventLogModule,
              "Failed to unsubscribe for SID %s for '%s' (status=%lu) (Ptr=%p)\n", GenericCP_Text(service->mSID),
              GenericCP_Text(device->mFriendlyName), (unsigned long)status, (void*)device);
        if (service->mSubscriptionState == kGenericCP_Subscription_Unsubscribing) {
            service->mSubscriptionState =
                service->mfTiedReference != 0 ? kGenericCP_Subscription_Subscribed : kGenericCP_Subscription_None;
            // The overtaken renewal took the SID's reference and timer with
            // it: nothing keeps the subscription, so its SID goes too.
            if (service->mfTiedReference == 0 && !GenericCP_DeviceIsBeingRemoved(device))
                DropSID(cp, service, true);
        }
    } else {
        success = 1;
        zoLog(kzoLog_Debug, kGenericCP_EventLogModule, "Removing SID %s (unsubscribe) for '%s' (Ptr=%p)\n",
              GenericCP_Text(service->mSID), GenericCP_Text(device->mFriendlyName), (void*)device);
        // Without this the timer would still fire for a subscription that no longer exists.
        ILibLifeTime_Remove(cp->mLifeTimeMonitor, service);
        DropSID(cp, service, true);
        service->mSubscriptionState = kGenericCP_Subscription_None;
        // Dropped only when this service still holds it (a removal or a
        // renewal in flight may have taken it already).
        if (service->mfTiedReference != 0) {
            service->mfTiedReference = 0;
            // Flag and device count go down together, and before the release, so a later removal
            // of the device does not give this reference back again.
            --device->mReferenceTiedToEvents;
            GenericCP_Release(device);
        }
    }
    Finish(request, success);
}

// Builds the request's SUBSCRIBE, renewal or UNSUBSCRIBE for the service's
// event URL and queues it; false when the URL is unusable (nothing queued).
bool SendRequest(SubscribeRequest* aRequest)
{
    // On true the request belongs to its answer handler, which frees it. On false it stays with
    // the caller, who must undo the state change and dispose of it.
    UPnPService* service = aRequest->mService;
    UPnPDevice* device = service->mDevice;
    GenericCP_CP* cp = device->mCP;
    char* host = nullptr;
    char* path = nullptr;
    unsigned short port = 0;
    if (ILibParseUri(service->mEventURL, &host, &port, &path) != 0) {
        zoFree(host);
        zoFree(path);
        return false;
    }
    packetheader* packet = ILibCreateEmptyPacket();
    ILibSetVersion(packet, "1.1", 3);
    ILibSetDirective(packet, aRequest->mKind == kUnsubscribe ? "UNSUBSCRIBE" : "SUBSCRIBE", -1, path, -1);
    char hostField[300];
    snprintf(hostField, sizeof hostField, "%s:%u", host, (unsigned)port);
    ILibAddHeader(packet, "HOST", hostField);
    switch (aRequest->mKind) {
    case kSubscribe: {
        ILibAddHeader(packet, "NT", ILibGENA_NT);
        ILibAddHeader(packet, "TIMEOUT", ILibGENA_SubscriptionTimeout);
        ILibAddHeader(packet, "User-Agent", GenericCP_Text(cp->mUserAgent));
        ILibAddHeader(packet, "Content-Length", "0");
        unsigned short serverPort = ILibWebServer_GetPortNumber(cp->mGENAServer);
        size_t size = strlen(GenericCP_Text(device->mLocalInterfaceAddress)) + strlen(path) + 32;
        char* callback = static_cast<char*>(zoMalloc(size));
        // Events are to come back to the local event server under the same path as the service's
        // event URL. A path without a leading slash gets one, so "evt" ends up as "/evt".
        snprintf(callback, size, path[0] == '/' ? "<http://%s:%u%s>" : "<http://%s:%u/%s>",
                 GenericCP_Text(device->mLocalInterfaceAddress), (unsigned)serverPort, path);
        ILibAddHeader(packet, "CALLBACK", callback);
        zoFree(callback);
        break;
    }
    case kRenew:
        // The SID names the subscription to extend, so NT and CALLBACK are left out.
        ILibAddHeader(packet, "SID", service->mSID);
        ILibAddHeader(packet, "TIMEOUT", ILibGENA_SubscriptionTimeout);
        ILibAddHeader(packet, "User-Agent", GenericCP_Text(cp->mUserAgent));
        ILibAddHeader(packet, "Content-Length", "0");
        break;
    case kUnsubscribe:
        ILibAddHeader(packet, "User-Agent", GenericCP_Text(cp->mUserAgent));
        ILibAddHeader(packet, "SID", service->mSID);
        break;
    }
    ILibWebClient_OnResponse handler = aRequest->mKind == kUnsubscribe ? &OnUnSubscribeResponse : &OnSubscribeResponse;
    bool queued = GenericCP_QueueDeviceRequest(device, host, port, packet, handler, aRequest, cp);
    zoFree(host);
    zoFree(path);
    return queued;
}

// Loop thread: sends the SUBSCRIBE of a request whose device reference is held.
void DoSubscribe(SubscribeRequest* aRequest)
{
    UPnPService* service = aRequest->mService;
    UPnPDevice* device = service->mDevice;
    // With another request under way the answer would be ambiguous, so a second one is refused at
    // once with 0 and not queued up for later.
    if (GenericCP_DeviceIsBeingRemoved(device) || service->mSubscriptionState == kGenericCP_Subscription_Subscribing ||
        service->mSubscriptionState == kGenericCP_Subscription_Unsubscribing) {
        Finish(aRequest, 0);
        return;
    }
    if (service->mSubscriptionState != kGenericCP_Subscription_None) {
        // Already subscribed (or renewing): nothing to send.
        Finish(aRequest, 1);
        return;
    }
    zoLog(kzoLog_Info, kGenericCP_EventLogModule, "Subscribing to events for '%s' (data=%p) (Device=%p)\n",
          GenericCP_Text(device->mFriendlyName), (void*)aRequest, (void*)device);
    // Set before sending, because OnSubscribeResponse drops an answer that does not find this
    // state.
    service->mSubscriptionState = kGenericCP_Subscription_Subscribing;
    if (!SendRequest(aRequest)) {
        // Nothing was sent, so the state is taken back and a later attempt is possible.
        service->mSubscriptionState = kGenericCP_Subscription_None;
        LogSubscribeResult(device, "", aRequest, 0);
        Finish(aRequest, 0);
    }
}

// Reports success at once when there is no subscription, failure while a SUBSCRIBE or UNSUBSCRIBE
// is in flight, and otherwise sends the request. The SID, timer and reference stay in place until
// the device has answered.
void DoUnSubscribe(SubscribeRequest* aRequest)
{
    UPnPService* service = aRequest->mService;
    UPnPDevice* device = service->mDevice;
    // Both tests are needed: a failed renewal leaves the SID string with the service but sets the
    // state to none.
    if (service->mSID == nullptr || service->mSubscriptionState == kGenericCP_Subscription_None) {
        // Nothing subscribed (a removal already dropped what there was).
        Finish(aRequest, 1);
        return;
    }
    if (service->mSubscriptionState == kGenericCP_Subscription_Subscribing ||
        service->mSubscriptionState == kGenericCP_Subscription_Unsubscribing) {
        Finish(aRequest, 0);
        return;
    }
    zoLog(kzoLog_Debug, kGenericCP_EventLogModule, "Unsubscribing to events for '%s' (SID=%s) (Device=%p)\n",
          GenericCP_Text(device->mFriendlyName), service->mSID, (void*)device);
    // Either subscribed or renewing. From the latter this overtakes the renewal, whose answer then
    // finds a different state and is dropped.
    int previous = service->mSubscriptionState;
    service->mSubscriptionState = kGenericCP_Subscription_Unsubscribing;
    if (!SendRequest(aRequest)) {
        service->mSubscriptionState = previous;
        Finish(aRequest, 0);
    }
}

// Renewals do not pass through here; GenericCP_RenewEvents sends them itself.
void Run(SubscribeRequest* aRequest)
{
    if (aRequest->mKind == kUnsubscribe)
        DoUnSubscribe(aRequest);
    else
        DoSubscribe(aRequest);
}

void RunOnLoop(void* aRequest, int aAborted)
{
    SubscribeRequest* request = static_cast<SubscribeRequest*>(aRequest);
    // The loop will not carry the request out, but it must still be finished, or its device
    // reference would never be given back.
    if (aAborted != 0)
        Finish(request, 0);
    else
        Run(request);
}

// Takes the request's device reference and carries it out on the loop thread,
// which alone touches a service's SID. A missing service fails at once with
// aFailure.
void Dispatch(UPnPService* aService, GenericCP_SubscribeCallback aCallback, void* aUserData, int aFailure,
              SubscribeKind aKind)
{
    if (aService == nullptr) {
        if (aCallback != nullptr)
            aCallback(nullptr, aUserData, aFailure);
        return;
    }
    UPnPDevice* device = aService->mDevice;
    // Taken on the calling thread, before the request is handed over, so the device cannot vanish
    // while the request waits for the loop.
    GenericCP_AddRef(device);
    SubscribeRequest* request = static_cast<SubscribeRequest*>(zoMallocZeroed(sizeof(SubscribeRequest)));
    request->mService = aService;
    request->mCallback = aCallback;
    request->mUserData = aUserData;
    request->mKind = aKind;
    ILibBaseChain_t* chain = device->mCP->mChainLink.Chain;
    // On the loop thread the request runs immediately, so the callback may already be called
    // before the caller's own call returns.
    if (ILibChain_IsOnChainThread(chain))
        Run(request);
    else
        ILibChain_RunOnChain(chain, &RunOnLoop, request);
}

} // namespace

// A null service reports 0, since nothing can be subscribed.
void GenericCP_SubscribeForUPnPEvents(UPnPService* aService, GenericCP_SubscribeCallback aCallback, void* aUserData)
{
    Dispatch(aService, aCallback, aUserData, 0, kSubscribe);
}

// A null service reports 1: with nothing subscribed, the caller already has what it asked for.
void GenericCP_UnSubscribeUPnPEvents(UPnPService* aService, GenericCP_SubscribeCallback aCallback, void* aUserData)
{
    Dispatch(aService, aCallback, aUserData, 1, kUnsubscribe);
}

// Timer handler set by OnSubscribeResponse, with the service as its data. It sends one renewal;
// its answer sets the next timer.
void GenericCP_RenewEvents(void* aService)
{
    UPnPService* service = static_cast<UPnPService*>(aService);
    UPnPDevice* theDevice = service->mDevice;
    GENERICCP_CHECK_THE_DEVICE(theDevice);
    // The timer may fire while an UNSUBSCRIBE is in flight or after the subscription is gone; then
    // there is nothing to renew.
    if (service->mSubscriptionState != kGenericCP_Subscription_Subscribed || service->mfTiedReference == 0 ||
        service->mSID == nullptr)
        return;
    SubscribeRequest* request = static_cast<SubscribeRequest*>(zoMallocZeroed(sizeof(SubscribeRequest)));
    request->mService = service;
    request->mCallback = &RemoveDeviceCallback;
    request->mKind = kRenew;
    zoLog(kzoLog_Debug, kGenericCP_EventLogModule,
          "Renewing subscription to events for '%s' (SID=%s) (data=%p) (Ptr=%p)\n",
          GenericCP_Text(theDevice->mFriendlyName), service->mSID, (void*)request, (void*)theDevice);
    // The SID's reference passes to the request; its answer gives it back.
    service->mSubscriptionState = kGenericCP_Subscription_Renewing;
    // No reference is added for the request, as it takes over the subscription's. Both marks are
    // cleared so that a removal in the meantime does not release it as well.
    service->mfTiedReference = 0;
    --theDevice->mReferenceTiedToEvents;
    if (!SendRequest(request)) {
        service->mSubscriptionState = kGenericCP_Subscription_Subscribed;
        service->mfTiedReference = 1;
        ++theDevice->mReferenceTiedToEvents;
        // Freed directly and not through Finish, which would release the reference the service has
        // just taken back and report a failure that removes the device.
        zoFree(request);
    }
}

// Releases nothing itself: GenericCP_RemoveDevice gives back the references by the device's count,
// which is left alone here.
void GenericCP_ForgetSubscriptions(UPnPDevice* aDevice)
{
    for (UPnPService* s = aDevice->mFirstService; s != nullptr; s = s->mNext) {
        s->mfTiedReference = 0;
        // Subscribing and unsubscribing are left as they are, so the answers still in flight find
        // the state they expect and can finish. A renewal is set to none, which makes its answer
        // count as overtaken.
        if (s->mSubscriptionState == kGenericCP_Subscription_Subscribed ||
            s->mSubscriptionState == kGenericCP_Subscription_Renewing)
            s->mSubscriptionState = kGenericCP_Subscription_None;
    }
}
