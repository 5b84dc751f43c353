#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibChain.h"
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

// One SUBSCRIBE, renewal or UNSUBSCRIBE in flight (or waiting for the loop).
struct SubscribeRequest {
    UPnPService* mService;
    GenericCP_SubscribeCallback mCallback;
    void* mUserData;
    bool mRenewal;
};

const uint32_t kMaxRenewalSeconds = 86400;



void Finish(SubscribeRequest* aRequest, int aSuccess)
{
    if (aRequest->mCallback != nullptr)
        aRequest->mCallback(aRequest->mService, aRequest->mUserData, aSuccess);
}

void RemoveDeviceCallback(UPnPService* aService, void* /*aUserData*/, int aSuccess)
{
    if (aSuccess != 0)
        return;
    UPnPDevice* aDevice = aService->mDevice;
    GENERICCP_CHECK_DEVICE(aDevice);
    zoLog(kzoLog_Info, kGenericCP_LogModule, "Removing device '%s'\n", GenericCP_Text(aDevice->mFriendlyName));
    GenericCP_RemoveDevice(aDevice->mCP, aDevice, 0, kGenericCP_Removal_RenewalFailed);
}

// Splits the event URL; false when it is unusable.
bool EventTarget(UPnPService* aService, char** aHost, unsigned short* aPort, char** aPath)
{
    return ILibParseUri(aService->mEventURL, aHost, aPort, aPath) == 0;
}

packetheader* NewRequest(const char* aMethod, const char* aPath, const char* aHost, unsigned short aPort)
{
    packetheader* packet = ILibCreateEmptyPacket();
    ILibSetVersion(packet, "1.1", 3);
    ILibSetDirective(packet, aMethod, -1, aPath, -1);
    char host[300];
    snprintf(host, sizeof host, "%s:%u", aHost, (unsigned)aPort);
    ILibAddHeader(packet, "HOST", host);
    return packet;
}

// Renewal delay of a TIMEOUT value: the number after the last "-", 600 when
// it is none, at least 4; halved.
uint32_t RenewalDelay(const char* aValue)
{
    const char* piece = strrchr(aValue, '-');
    piece = piece != nullptr ? piece + 1 : aValue;
    uint32_t seconds = 0;
    if (zoConvert_strntouint32(piece, strlen(piece), &seconds) != 0)
        seconds = 600;
    if (seconds < 4)
        seconds = 4;
    seconds /= 2;
    return seconds > kMaxRenewalSeconds ? kMaxRenewalSeconds : seconds;
}

void ReplayEarlyEvents(GenericCP_CP* aCP, UPnPService* aService, bool aSIDStoredHere, int aSuccess, void* aData)
{
    ILibLinkedList* list = aCP->mEarlyEvents;
    uint32_t now = GenericCP_NowSeconds(aCP);
    for (ILibLinkedListNode* n = ILibLinkedList_GetNode_Head(list); n != nullptr;) {
        CPEventData* e = static_cast<CPEventData*>(ILibLinkedList_GetDataFromNode(n));
        bool mine = aSIDStoredHere && aService->mSID != nullptr && strcmp(e->mSID, aService->mSID) == 0;
        if (mine || now >= e->mDeadline) {
            n = ILibLinkedList_Remove(n);
            if (mine && aSuccess != 0) {
                zoLog(kzoLog_Warning, kGenericCP_EventLogModule,
                      "Pushing event received too early for '%s' (SID=%s) (data=%p) (Device=%p)\n",
                      GenericCP_Text(aService->mDevice->mFriendlyName), e->mSID, aData, (void*)aService->mDevice);
                GenericCP_ProcessEvent(aCP, e->mSID, e->mBody, e->mLength);
            }
            CPEventData_Delete(e);
            continue;
        }
        n = ILibLinkedList_GetNextNode(n);
    }
}

void OnSubscribeResponse(ILibWebClient_StateObject aSender, int aInterrupt, packetheader* aHeader, char* /*aBody*/,
                         int* /*aBegin*/, int /*aEnd*/, int aDone, void* aRequestArg, void* aCPArg, int* /*aPause*/)
{
    if (aDone == 0)
        return;
    SubscribeRequest* request = static_cast<SubscribeRequest*>(aRequestArg);
    GenericCP_CP* cp = static_cast<GenericCP_CP*>(aCPArg);
    UPnPService* service = request->mService;
    UPnPDevice* device = service->mDevice;
    GenericCP_ForgetDeviceRequest(device, aSender);
    int expected = request->mRenewal ? kGenericCP_Subscription_Renewing : kGenericCP_Subscription_Subscribing;
    if (service->mSubscriptionState != expected) {
        // Overtaken by an UNSUBSCRIBE or the device's removal: dropped.
        GenericCP_Release(device);
        zoFree(request);
        return;
    }
    int success = 0;
    bool sidStoredHere = false;
    bool timeoutSeen = false;
    uint32_t delay = 0;
    char* newSID = nullptr;
    int status = aHeader != nullptr ? aHeader->StatusCode : 0;
    if (aInterrupt == 0 && aHeader != nullptr && status >= 200 && status <= 299 &&
        !GenericCP_DeviceIsBeingRemoved(device)) {
        bool sidSeen = false;
        for (packetheader_field_node* f = aHeader->FirstField; f != nullptr; f = f->NextField) {
            if (!sidSeen && ILibPacket_NameIs(f, "SID", 3)) {
                sidSeen = true;
                if (!request->mRenewal && f->FieldDataLength > 0)
                    newSID = zoStrdup(f->FieldData);
            } else if (!timeoutSeen && ILibPacket_NameIs(f, "TIMEOUT", 7)) {
                timeoutSeen = true;
                delay = RenewalDelay(f->FieldData);
            }
        }
    }
    if (timeoutSeen && (request->mRenewal ? service->mSID != nullptr : newSID != nullptr)) {
        if (!request->mRenewal) {
            // A fresh subscription takes the SID of its own answer; an older
            // SID of the service leaves the table with it.
            if (service->mSID != nullptr) {
                ILibHashTree* sids = cp->mSIDTable;
                if (ILibGetEntry(sids, service->mSID, (int)strlen(service->mSID)) == service)
                    ILibDeleteEntry(sids, service->mSID, (int)strlen(service->mSID));
            }
            zoFree(service->mSID);
            service->mSID = newSID;
            newSID = nullptr;
            sidStoredHere = true;
        }
        zoLog(kzoLog_Debug, kGenericCP_EventLogModule, "Adding SID %s for '%s' (Device=%p)\n", service->mSID,
              GenericCP_Text(device->mFriendlyName), (void*)device);
        ILibAddEntry(cp->mSIDTable, service->mSID, (int)strlen(service->mSID), service);
        GenericCP_AddRef(device);
        ++device->mReferenceTiedToEvents;
        service->mfTiedReference = 1;
        service->mSubscriptionState = kGenericCP_Subscription_Subscribed;
        ILibLifeTime_Remove(cp->mLifeTimeMonitor, service);
        ILibLifeTime_AddEx(cp->mLifeTimeMonitor, service, (int64_t)delay * 1000, &GenericCP_RenewEvents, nullptr);
        success = 1;
    } else {
        if (request->mRenewal && service->mSID != nullptr) {
            ILibHashTree* sids = cp->mSIDTable;
            if (ILibGetEntry(sids, service->mSID, (int)strlen(service->mSID)) == service)
                ILibDeleteEntry(sids, service->mSID, (int)strlen(service->mSID));
        }
        if (!request->mRenewal) {
            // A failed subscription leaves no SID behind.
            zoFree(service->mSID);
            service->mSID = nullptr;
        }
        service->mSubscriptionState = kGenericCP_Subscription_None;
    }
    zoFree(newSID);
    if (success == 0)
        zoLog(kzoLog_Warning, kGenericCP_EventLogModule, "Unable to subscribe/renew events for '%s' (SID=%s) (data=%p) (Device=%p)\n",
              GenericCP_Text(device->mFriendlyName), GenericCP_Text(service->mSID), (void*)request, (void*)device);
    else
        zoLog(kzoLog_Info, kGenericCP_EventLogModule, "Subscribed/renewed events for '%s' (SID=%s) (data=%p) (Device=%p)\n",
              GenericCP_Text(device->mFriendlyName), GenericCP_Text(service->mSID), (void*)request, (void*)device);
    Finish(request, success);
    ReplayEarlyEvents(cp, service, sidStoredHere, success, request);
    GenericCP_Release(device);
    zoFree(request);
}

void OnUnSubscribeResponse(ILibWebClient_StateObject aSender, int aInterrupt, packetheader* aHeader, char* /*aBody*/,
                           int* /*aBegin*/, int /*aEnd*/, int aDone, void* aRequestArg, void* aCPArg, int* /*aPause*/)
{
    if (aDone == 0)
        return;
    SubscribeRequest* request = static_cast<SubscribeRequest*>(aRequestArg);
    GenericCP_CP* cp = static_cast<GenericCP_CP*>(aCPArg);
    UPnPService* service = request->mService;
    UPnPDevice* device = service->mDevice;
    GenericCP_ForgetDeviceRequest(device, aSender);
    int status = aHeader != nullptr ? aHeader->StatusCode : 0;
    int success = 0;
    if (aInterrupt != 0 || aHeader == nullptr || status < 200 || status > 299) {
        zoLog(kzoLog_Warning, kGenericCP_EventLogModule, "Failed to unsubscribe for SID %s for '%s' (status=%lu) (Ptr=%p)\n",
              GenericCP_Text(service->mSID), GenericCP_Text(device->mFriendlyName), (unsigned long)status,
              (void*)device);
        if (service->mSubscriptionState == kGenericCP_Subscription_Unsubscribing) {
            service->mSubscriptionState =
                service->mfTiedReference != 0 ? kGenericCP_Subscription_Subscribed : kGenericCP_Subscription_None;
            // The overtaken renewal took the SID's reference and timer with
            // it: nothing keeps the subscription, so its SID goes too.
            if (service->mfTiedReference == 0 && service->mSID != nullptr && !GenericCP_DeviceIsBeingRemoved(device)) {
                ILibHashTree* sids = cp->mSIDTable;
                if (ILibGetEntry(sids, service->mSID, (int)strlen(service->mSID)) == service)
                    ILibDeleteEntry(sids, service->mSID, (int)strlen(service->mSID));
                zoFree(service->mSID);
                service->mSID = nullptr;
            }
        }
    } else {
        success = 1;
        zoLog(kzoLog_Debug, kGenericCP_EventLogModule, "Removing SID %s (unsubscribe) for '%s' (Ptr=%p)\n",
              GenericCP_Text(service->mSID), GenericCP_Text(device->mFriendlyName), (void*)device);
        ILibLifeTime_Remove(cp->mLifeTimeMonitor, service);
        if (service->mSID != nullptr) {
            ILibHashTree* sids = cp->mSIDTable;
            if (ILibGetEntry(sids, service->mSID, (int)strlen(service->mSID)) == service)
                ILibDeleteEntry(sids, service->mSID, (int)strlen(service->mSID));
            zoFree(service->mSID);
            service->mSID = nullptr;
        }
        service->mSubscriptionState = kGenericCP_Subscription_None;
        // Dropped only when this service still holds it (a removal or a
        // renewal in flight may have taken it already).
        if (service->mfTiedReference != 0) {
            service->mfTiedReference = 0;
            --device->mReferenceTiedToEvents;
            GenericCP_Release(device);
        }
    }
    Finish(request, success);
    GenericCP_Release(device);
    zoFree(request);
}

// Loop thread: sends the SUBSCRIBE of a request whose device reference is held.
void DoSubscribe(SubscribeRequest* aRequest)
{
    UPnPService* service = aRequest->mService;
    UPnPDevice* device = service->mDevice;
    GenericCP_CP* cp = device->mCP;
    if (GenericCP_DeviceIsBeingRemoved(device) || service->mSubscriptionState == kGenericCP_Subscription_Subscribing ||
        service->mSubscriptionState == kGenericCP_Subscription_Unsubscribing) {
        Finish(aRequest, 0);
        GenericCP_Release(device);
        zoFree(aRequest);
        return;
    }
    if (service->mSubscriptionState != kGenericCP_Subscription_None) {
        // Already subscribed (or renewing): nothing to send.
        Finish(aRequest, 1);
        GenericCP_Release(device);
        zoFree(aRequest);
        return;
    }
    char* host = nullptr;
    char* path = nullptr;
    unsigned short port = 0;
    bool queued = false;
    if (EventTarget(service, &host, &port, &path)) {
        packetheader* packet = NewRequest("SUBSCRIBE", path, host, port);
        ILibAddHeader(packet, "NT", "upnp:event");
        ILibAddHeader(packet, "TIMEOUT", "Second-180");
        ILibAddHeader(packet, "User-Agent", GenericCP_Text(cp->mUserAgent));
        ILibAddHeader(packet, "Content-Length", "0");
        unsigned short serverPort =
            ILibWebServer_GetPortNumber(cp->mGENAServer);
        size_t size = strlen(GenericCP_Text(device->mLocalInterfaceAddress)) + strlen(path) + 32;
        char* callback = static_cast<char*>(zoMalloc(size));
        snprintf(callback, size, path[0] == '/' ? "<http://%s:%u%s>" : "<http://%s:%u/%s>",
                 GenericCP_Text(device->mLocalInterfaceAddress), (unsigned)serverPort, path);
        ILibAddHeader(packet, "CALLBACK", callback);
        zoFree(callback);
        zoLog(kzoLog_Info, kGenericCP_EventLogModule, "Subscribing to events for '%s' (data=%p) (Device=%p)\n",
              GenericCP_Text(device->mFriendlyName), (void*)aRequest, (void*)device);
        service->mSubscriptionState = kGenericCP_Subscription_Subscribing;
        queued = GenericCP_QueueDeviceRequest(device, host, port, packet, &OnSubscribeResponse, aRequest, cp);
        if (!queued)
            service->mSubscriptionState = kGenericCP_Subscription_None;
    }
    zoFree(host);
    zoFree(path);
    if (!queued) {
        zoLog(kzoLog_Warning, kGenericCP_EventLogModule, "Unable to subscribe/renew events for '%s' (SID=%s) (data=%p) (Device=%p)\n",
              GenericCP_Text(device->mFriendlyName), "", (void*)aRequest, (void*)device);
        Finish(aRequest, 0);
        GenericCP_Release(device);
        zoFree(aRequest);
    }
}

void DoUnSubscribe(SubscribeRequest* aRequest)
{
    UPnPService* service = aRequest->mService;
    UPnPDevice* device = service->mDevice;
    GenericCP_CP* cp = device->mCP;
    if (service->mSID == nullptr || service->mSubscriptionState == kGenericCP_Subscription_None) {
        // Nothing subscribed (a removal already dropped what there was).
        Finish(aRequest, 1);
        GenericCP_Release(device);
        zoFree(aRequest);
        return;
    }
    if (service->mSubscriptionState == kGenericCP_Subscription_Subscribing ||
        service->mSubscriptionState == kGenericCP_Subscription_Unsubscribing) {
        Finish(aRequest, 0);
        GenericCP_Release(device);
        zoFree(aRequest);
        return;
    }
    char* host = nullptr;
    char* path = nullptr;
    unsigned short port = 0;
    bool queued = false;
    if (EventTarget(service, &host, &port, &path)) {
        packetheader* packet = NewRequest("UNSUBSCRIBE", path, host, port);
        ILibAddHeader(packet, "User-Agent", GenericCP_Text(cp->mUserAgent));
        ILibAddHeader(packet, "SID", service->mSID);
        zoLog(kzoLog_Debug, kGenericCP_EventLogModule, "Unsubscribing to events for '%s' (SID=%s) (Device=%p)\n",
              GenericCP_Text(device->mFriendlyName), service->mSID, (void*)device);
        int previous = service->mSubscriptionState;
        service->mSubscriptionState = kGenericCP_Subscription_Unsubscribing;
        queued = GenericCP_QueueDeviceRequest(device, host, port, packet, &OnUnSubscribeResponse, aRequest, cp);
        if (!queued)
            service->mSubscriptionState = previous;
    }
    zoFree(host);
    zoFree(path);
    if (!queued) {
        Finish(aRequest, 0);
        GenericCP_Release(device);
        zoFree(aRequest);
    }
}

void RunSubscribe(void* aRequest, int aAborted)
{
    SubscribeRequest* request = static_cast<SubscribeRequest*>(aRequest);
    if (aAborted != 0) {
        Finish(request, 0);
        GenericCP_Release(request->mService->mDevice);
        zoFree(request);
        return;
    }
    DoSubscribe(request);
}

void RunUnSubscribe(void* aRequest, int aAborted)
{
    SubscribeRequest* request = static_cast<SubscribeRequest*>(aRequest);
    if (aAborted != 0) {
        Finish(request, 0);
        GenericCP_Release(request->mService->mDevice);
        zoFree(request);
        return;
    }
    DoUnSubscribe(request);
}

SubscribeRequest* NewSubscribeRequest(UPnPService* aService, GenericCP_SubscribeCallback aCallback, void* aUserData)
{
    SubscribeRequest* request = static_cast<SubscribeRequest*>(zoMallocZeroed(sizeof(SubscribeRequest)));
    request->mService = aService;
    request->mCallback = aCallback;
    request->mUserData = aUserData;
    return request;
}

} // namespace

namespace {

// Takes the request's device reference and carries it out on the loop thread,
// which alone touches a service's SID. A missing service fails at once with
// aFailure.
void Dispatch(UPnPService* aService, GenericCP_SubscribeCallback aCallback, void* aUserData, int aFailure,
              void (*aDo)(SubscribeRequest*), ILibChain_Task aRun)
{
    if (aService == nullptr) {
        if (aCallback != nullptr)
            aCallback(nullptr, aUserData, aFailure);
        return;
    }
    UPnPDevice* device = aService->mDevice;
    GenericCP_AddRef(device);
    SubscribeRequest* request = NewSubscribeRequest(aService, aCallback, aUserData);
    ILibBaseChain_t* chain = device->mCP->mChainLink.Chain;
    if (ILibChain_IsOnChainThread(chain))
        aDo(request);
    else
        ILibChain_RunOnChain(chain, aRun, request);
}

} // namespace

void GenericCP_SubscribeForUPnPEvents(UPnPService* aService, GenericCP_SubscribeCallback aCallback, void* aUserData)
{
    Dispatch(aService, aCallback, aUserData, 0, &DoSubscribe, &RunSubscribe);
}

void GenericCP_UnSubscribeUPnPEvents(UPnPService* aService, GenericCP_SubscribeCallback aCallback, void* aUserData)
{
    Dispatch(aService, aCallback, aUserData, 1, &DoUnSubscribe, &RunUnSubscribe);
}

void GenericCP_RenewEvents(void* aService)
{
    UPnPService* service = static_cast<UPnPService*>(aService);
    UPnPDevice* theDevice = service->mDevice;
    GENERICCP_CHECK_THE_DEVICE(theDevice);
    if (service->mSubscriptionState != kGenericCP_Subscription_Subscribed || service->mfTiedReference == 0 ||
        service->mSID == nullptr)
        return;
    GenericCP_CP* cp = theDevice->mCP;
    SubscribeRequest* request = NewSubscribeRequest(service, &RemoveDeviceCallback, nullptr);
    request->mRenewal = true;
    char* host = nullptr;
    char* path = nullptr;
    unsigned short port = 0;
    bool queued = false;
    if (EventTarget(service, &host, &port, &path)) {
        packetheader* packet = NewRequest("SUBSCRIBE", path, host, port);
        ILibAddHeader(packet, "SID", service->mSID);
        ILibAddHeader(packet, "TIMEOUT", "Second-180");
        ILibAddHeader(packet, "User-Agent", GenericCP_Text(cp->mUserAgent));
        ILibAddHeader(packet, "Content-Length", "0");
        zoLog(kzoLog_Debug, kGenericCP_EventLogModule, "Renewing subscription to events for '%s' (SID=%s) (data=%p) (Ptr=%p)\n",
              GenericCP_Text(theDevice->mFriendlyName), service->mSID, (void*)request, (void*)theDevice);
        // The SID's reference passes to the request; its answer drops it.
        service->mSubscriptionState = kGenericCP_Subscription_Renewing;
        service->mfTiedReference = 0;
        --theDevice->mReferenceTiedToEvents;
        queued = GenericCP_QueueDeviceRequest(theDevice, host, port, packet, &OnSubscribeResponse, request, cp);
        if (!queued) {
            service->mSubscriptionState = kGenericCP_Subscription_Subscribed;
            service->mfTiedReference = 1;
            ++theDevice->mReferenceTiedToEvents;
        }
    }
    zoFree(host);
    zoFree(path);
    if (!queued)
        zoFree(request);
}

void GenericCP_ForgetSubscriptions(UPnPDevice* aDevice)
{
    for (UPnPService* s = aDevice->mFirstService; s != nullptr; s = s->mNext) {
        s->mfTiedReference = 0;
        if (s->mSubscriptionState == kGenericCP_Subscription_Subscribed ||
            s->mSubscriptionState == kGenericCP_Subscription_Renewing)
            s->mSubscriptionState = kGenericCP_Subscription_None;
    }
}
