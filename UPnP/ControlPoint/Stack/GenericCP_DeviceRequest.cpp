#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibError.h"
#include "platform/ILib/ILibLinkedList.h"
#include "platform/ILib/ILibUri.h"
#include "platform/zoLog/zoMemory.h"

#include <cstdio>

// One request of a device on the control point's HTTP client. It stands
// between the client and the caller's handler, so that the device's removal
// can turn whatever answer comes later into one failure.
struct GenericCP_DeviceRequest {
    UPnPDevice* mDevice; // a reference is held until the final call
    ILibWebClient_OnResponse mHandler;
    void* mUser1;
    void* mUser2;
    ILibWebClient_RequestToken mToken; // null until the client has it
    int32_t mfCancelled;               // the device is being removed
    // Until the request is handed to the client (queued from another thread):
    struct sockaddr_in mDestination;
    packetheader* mPacket;
    char* mHeader;
    int mHeaderLength;
    char* mBody;
    int mBodyLength;
    int mQOS;
};

namespace {

void FreeUnsent(GenericCP_DeviceRequest* aRequest)
{
    if (aRequest->mPacket != nullptr)
        ILibDestructPacket(aRequest->mPacket);
    zoFree(aRequest->mHeader);
    zoFree(aRequest->mBody);
    aRequest->mPacket = nullptr;
    aRequest->mHeader = nullptr;
    aRequest->mBody = nullptr;
}

// The final call: the handler once, then the request's device reference goes.
void Finish(GenericCP_DeviceRequest* aRequest, ILibWebClient_StateObject aSender, int aInterrupt, packetheader* aHeader,
            char* aBody, int* aBegin, int aEnd, int* aPause)
{
    UPnPDevice* device = aRequest->mDevice;
    if (device->mRequests != nullptr)
        ILibLinkedList_Remove_ByData(device->mRequests, aRequest);
    if (aRequest->mfCancelled != 0) {
        aInterrupt = kILibError_Cancelled;
        aHeader = nullptr;
        aBody = nullptr;
        aEnd = 0;
    }
    int begin = 0;
    int pause = 0;
    aRequest->mHandler(aSender, aInterrupt, aHeader, aBody, aBegin != nullptr && aBody != nullptr ? aBegin : &begin,
                       aEnd, 1, aRequest->mUser1, aRequest->mUser2, aPause != nullptr ? aPause : &pause);
    FreeUnsent(aRequest);
    zoFree(aRequest);
    GenericCP_Release(device);
}

void OnResponse(ILibWebClient_StateObject aSender, int aInterrupt, packetheader* aHeader, char* aBody, int* aBegin,
                int aEnd, int aDone, void* aRequestArg, void* /*aUnused*/, int* aPause)
{
    GenericCP_DeviceRequest* request = static_cast<GenericCP_DeviceRequest*>(aRequestArg);
    if (aDone != 0) {
        Finish(request, aSender, aInterrupt, aHeader, aBody, aBegin, aEnd, aPause);
        return;
    }
    if (request->mfCancelled != 0) {
        // Partial body of a request whose device is going: dropped.
        if (aBegin != nullptr)
            *aBegin = aEnd;
        return;
    }
    request->mHandler(aSender, aInterrupt, aHeader, aBody, aBegin, aEnd, 0, request->mUser1, request->mUser2, aPause);
}

// Loop thread: hands the request to the HTTP client.
void Submit(GenericCP_DeviceRequest* aRequest)
{
    UPnPDevice* device = aRequest->mDevice;
    if (device->mRequests == nullptr)
        device->mRequests = ILibLinkedList_Create();
    ILibLinkedList_AddTail(device->mRequests, aRequest);
    packetheader* packet = aRequest->mPacket;
    char* header = aRequest->mHeader;
    char* body = aRequest->mBody;
    aRequest->mPacket = nullptr;
    aRequest->mHeader = nullptr;
    aRequest->mBody = nullptr;
    // The token is written before any call of the handler; a refusal may
    // report (and end the request) before these return.
    if (packet != nullptr)
        ILibWebClient_PipelineRequestSafe(&aRequest->mToken, device->mCP->mHTTPClient, &aRequest->mDestination, packet,
                                          &OnResponse, aRequest, nullptr, aRequest->mQOS);
    else
        ILibWebClient_PipelineRequestExSafeQOS(&aRequest->mToken, device->mCP->mHTTPClient, &aRequest->mDestination,
                                               header, aRequest->mHeaderLength, 0, body, aRequest->mBodyLength, 0,
                                               &OnResponse, aRequest, nullptr, 0, aRequest->mQOS);
}

// Loop thread (or the loop's end): a request made while its device was being
// removed, or that can no longer be sent, fails without being sent.
void RunQueued(void* aRequestArg, int aAborted)
{
    GenericCP_DeviceRequest* request = static_cast<GenericCP_DeviceRequest*>(aRequestArg);
    if (aAborted == 0 && request->mfCancelled == 0 && !GenericCP_DeviceIsBeingRemoved(request->mDevice) &&
        !ILibIsChainBeingDestroyed(request->mDevice->mCP->mChainLink.Chain)) {
        Submit(request);
        return;
    }
    request->mfCancelled = 1;
    Finish(request, nullptr, kILibError_Cancelled, nullptr, nullptr, nullptr, 0, nullptr);
}

struct CancelList {
    long mCount;
    ILibWebClient_RequestToken mTokens[1];
};

void RunCancel(void* aListArg, int /*aAborted*/)
{
    CancelList* list = static_cast<CancelList*>(aListArg);
    // A token stays a safe argument after its request ended.
    for (long i = 0; i < list->mCount; ++i)
        ILibWebClient_CancelRequest(list->mTokens[i]);
    zoFree(list);
}

bool Queue(UPnPDevice* aDevice, const char* aHost, unsigned short aPort, GenericCP_DeviceRequest* aRequest)
{
    if (ILibSetIPAddress(&aRequest->mDestination, aHost, aPort) != 0) {
        FreeUnsent(aRequest);
        zoFree(aRequest);
        return false;
    }
    GenericCP_AddRef(aDevice);
    aRequest->mDevice = aDevice;
    ILibBaseChain_t* chain = aDevice->mCP->mChainLink.Chain;
    if (ILibChain_IsOnChainThread(chain) && !GenericCP_DeviceIsBeingRemoved(aDevice) &&
        !ILibIsChainBeingDestroyed(chain))
        Submit(aRequest);
    else
        ILibChain_RunOnChain(chain, &RunQueued, aRequest);
    return true;
}

GenericCP_DeviceRequest* NewRequest(ILibWebClient_OnResponse aHandler, void* aUser1, void* aUser2, int aQOS)
{
    GenericCP_DeviceRequest* request =
        static_cast<GenericCP_DeviceRequest*>(zoMallocZeroed(sizeof(GenericCP_DeviceRequest)));
    request->mHandler = aHandler;
    request->mUser1 = aUser1;
    request->mUser2 = aUser2;
    request->mQOS = aQOS;
    return request;
}

} // namespace

packetheader* GenericCP_BuildGetPacket(GenericCP_CP* aCP, const char* aIP, unsigned short aPort, const char* aPath,
                                       const char* aMethod)
{
    packetheader* packet = ILibCreateEmptyPacket();
    ILibSetVersion(packet, "1.1", 3);
    ILibSetDirective(packet, aMethod, -1, aPath, -1);
    char host[300];
    snprintf(host, sizeof host, "%s:%u", aIP, (unsigned)aPort);
    ILibAddHeader(packet, "Host", host);
    ILibAddHeader(packet, "User-Agent", GenericCP_Text(aCP->mUserAgent));
    return packet;
}

bool GenericCP_QueueDeviceRequest(UPnPDevice* aDevice, const char* aHost, unsigned short aPort, packetheader* aPacket,
                                  ILibWebClient_OnResponse aHandler, void* aUser1, void* aUser2, int aQOS)
{
    GenericCP_DeviceRequest* request = NewRequest(aHandler, aUser1, aUser2, aQOS);
    request->mPacket = aPacket;
    return Queue(aDevice, aHost, aPort, request);
}

bool GenericCP_QueueDeviceRequestEx(UPnPDevice* aDevice, const char* aHost, unsigned short aPort, char* aHeader,
                                    int aHeaderLength, char* aBody, int aBodyLength, int aQOS,
                                    ILibWebClient_OnResponse aHandler, void* aUser1, void* aUser2)
{
    GenericCP_DeviceRequest* request = NewRequest(aHandler, aUser1, aUser2, aQOS);
    request->mHeader = aHeader;
    request->mHeaderLength = aHeaderLength;
    request->mBody = aBody;
    request->mBodyLength = aBodyLength;
    return Queue(aDevice, aHost, aPort, request);
}

int GenericCP_CountDeviceRequests(UPnPDevice* aDevice)
{
    return aDevice->mRequests != nullptr ? (int)ILibLinkedList_GetCount(aDevice->mRequests) : 0;
}

void GenericCP_CancelDeviceRequests(UPnPDevice* aDevice)
{
    ILibLinkedList* requests = aDevice->mRequests;
    long count = requests != nullptr ? ILibLinkedList_GetCount(requests) : 0;
    if (count <= 0)
        return;
    CancelList* list = static_cast<CancelList*>(
        zoMallocZeroed(sizeof(CancelList) + sizeof(ILibWebClient_RequestToken) * (size_t)count));
    for (ILibLinkedListNode* n = ILibLinkedList_GetNode_Head(requests); n != nullptr && list->mCount < count;
         n = ILibLinkedList_GetNextNode(n)) {
        GenericCP_DeviceRequest* request = static_cast<GenericCP_DeviceRequest*>(ILibLinkedList_GetDataFromNode(n));
        request->mfCancelled = 1;
        list->mTokens[list->mCount++] = request->mToken;
    }
    // The answers are reported at the next pass, after the removal.
    ILibChain_RunOnChain(aDevice->mCP->mChainLink.Chain, &RunCancel, list);
}
