#include "UPnP/ControlPoint/Stack/Ondex_Stack.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/CmdDeviceAlive.h"
#include "UPnP/ControlPoint/Stack/CmdManuallyAddDevice.h"
#include "UPnP/ControlPoint/Stack/CmdManuallyRemoveDevice.h"
#include "UPnP/ControlPoint/Stack/CmdPostURL.h"
#include "UPnP/ControlPoint/Stack/CmdRetrieveURL.h"
#include "UPnP/ControlPoint/Stack/CmdSearcherInfo.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Ondex_TransferHeaders.h"
#include "platform/ILib/ILibHTTPPacket.h"
#include "platform/ILib/ILibSSDPClient.h"
#include "platform/ILib/ILibStringParsers.h"
#include "platform/ILib/ILibUri.h"
#include "platform/ILib/ILibWebClient.h"
#include "platform/zo/zoDLNAProtocolInfo.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"
#include "zo/zo/uint64.h"

enum { kLogModule = 5 };

namespace {

const char* Text(const char* aText)
{
    return aText != nullptr ? aText : "";
}

// The stack's context behind a control point's owner value.
OndexContext* ContextOf(void* anOwner)
{
    return static_cast<OndexContext*>(anOwner);
}

} // namespace

// ---- Discovery owned by the stack ----

void Ondex_Stack_DeviceSeen(UPnPDevice* aDevice)
{
    UPnPCommand* command = OndexContext::GetNewCommand(aDevice, kCmdDeviceFound_ID);
    if (command == nullptr)
        return;
    OndexContext::SetCommandCompleted(aDevice, command, kOndexStatus_OK, true);
}

void Ondex_Stack_DeviceLost(UPnPDevice* aDevice)
{
    OndexContext* context = OndexContext::GetContext(aDevice);
    if (context == nullptr)
        return;
    UPnPCommand* command = context->GetNewCommand(kCmdDeviceLost_ID, aDevice);
    if (command == nullptr)
        return;
    context->SetCommandCompletedNoDevice(command, kOndexStatus_OK, true);
}

// ---- Control-point callbacks ----

void Ondex_Stack_DeviceAliveSink(void* aContext, const char* aUDN, const char* aDeviceType)
{
    OndexContext* context = ContextOf(aContext);
    if (context == nullptr)
        return;
    UPnPCommand* command = context->GetNewCommand(kCmdDeviceAlive_ID, nullptr);
    if (command == nullptr)
        return;
    CmdDeviceAlive* alive = static_cast<CmdDeviceAlive*>(command);
    alive->mUDN = Text(aUDN);
    alive->mDeviceType = Text(aDeviceType);
    context->SetCommandCompletedNoDevice(command, kOndexStatus_OK, true);
}

void Ondex_Stack_SearcherInfoSink(void* aContext, const char* aFirst, const char* aSecond)
{
    OndexContext* context = ContextOf(aContext);
    if (context == nullptr)
        return;
    UPnPCommand* command = context->GetNewCommand(kCmdSearcherInfo_ID, nullptr);
    if (command == nullptr)
        return;
    CmdSearcherInfo* info = static_cast<CmdSearcherInfo*>(command);
    info->mFirst = Text(aFirst);
    info->mSecond = Text(aSecond);
    context->SetCommandCompletedNoDevice(command, kOndexStatus_OK, true);
}

// ---- Manual discovery ----

int OndexStack_ManuallyAddDevice(GenericCP_CP* aCP, CmdManuallyAddDevice* aCommand)
{
    int status = GenericCP_AddDeviceNoSSDP(aCP, aCommand->mFirst.c_str(), aCommand->mSecond.c_str(),
                                           aCommand->mThird.c_str());
    if (status != kOndexStatus_OK)
        zoLog(kzoLog_Warning, kLogModule, "Cannot add device '%s' (%s) by hand (error = %d)\n",
              aCommand->mFirst.c_str(), aCommand->mSecond.c_str(), status);
    return status;
}

int OndexStack_ManuallyRemoveDevice(GenericCP_CP* aCP, CmdManuallyRemoveDevice* aCommand)
{
    int status = GenericCP_RemoveDeviceNoSSDP(aCP, aCommand->mFirst.c_str(), aCommand->mSecond.c_str());
    if (status != kOndexStatus_OK)
        zoLog(kzoLog_Warning, kLogModule, "Cannot remove device '%s' (%s) by hand (error = %d)\n",
              aCommand->mFirst.c_str(), aCommand->mSecond.c_str(), status);
    return status;
}

bool OndexStack_PerformStackCommand(GenericCP_CP* aCP, UPnPCommand* aCommand)
{
    switch (aCommand->mCommandID) {
    case kCmdManuallyAddDevice_ID:
        if (aCP != nullptr)
            OndexStack_ManuallyAddDevice(aCP, static_cast<CmdManuallyAddDevice*>(aCommand));
        return true;
    case kCmdManuallyRemoveDevice_ID:
        if (aCP != nullptr)
            OndexStack_ManuallyRemoveDevice(aCP, static_cast<CmdManuallyRemoveDevice*>(aCommand));
        return true;
    case kCmdSearchDevices_ID:
        if (aCP != nullptr && aCP->mSSDPClient != nullptr)
            ILibSSDPClientModule_SearchAgain(aCP->mSSDPClient);
        return true;
    case kEvtIPAddressChanged_ID:
        if (aCP != nullptr)
            GenericCP_IPAddressListChanged(aCP);
        return true;
    default:
        return false;
    }
}

// ---- URL retrieval and HTTP POST upload ----

enum {
    kDefaultQOSMode = 2,
    kChunkTimeoutSeconds = 60,
    kUntilCloseTimeoutSeconds = 600,
    kPostBufferSize = 16384
};

static const char kBackground[] = "Background";

zoCString Ondex_Stack_URLForLog(const char* aURL)
{
    if (aURL == nullptr)
        return zoCString();
    std::string url(aURL);
    size_t cut = url.find_first_of("?#");
    for (size_t i = 0; i + 3 <= url.size() && i < cut; ++i)
        if (url[i] == '%' && url[i + 1] == '3' && (url[i + 2] == 'F' || url[i + 2] == 'f'))
            cut = i; // an encoded query is a query too
    if (cut != std::string::npos)
        url.resize(cut);
    size_t scheme = url.find("://");
    size_t hostStart = scheme != std::string::npos ? scheme + 3 : 0;
    size_t hostEnd = url.find('/', hostStart);
    std::string authority = url.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
    size_t at = authority.rfind('@');
    if (at != std::string::npos)
        url.erase(hostStart, at + 1);
    return zoCString(url.c_str());
}

namespace {

// The dotted form of an address in network order (its bytes in order).
void sDotted(uint32_t anAddress, char aText[16])
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&anAddress);
    snprintf(aText, 16, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
}

bool sIsSuccess(int aInterruptCode, packetheader* aHeader)
{
    return aHeader != nullptr && aInterruptCode == 0 && aHeader->StatusCode >= 200 && aHeader->StatusCode <= 299;
}

// ---- URL retrieval ----

struct RetrieveURLInfo {
    CmdRetrieveURLCallback mCallback;
    void* mUser;
    ILibWebClient_RequestToken mRequest;
    OndexContext* mContext;
    uint8_t mfHeaderSeen;
};

CmdRetrieveURL* sFindRetrieval(OndexContext* aContext, unsigned long aUniqueID)
{
    UPnPCommand* command = aContext->GetEntryByUniqueID(aUniqueID);
    if (command == nullptr)
        return nullptr;
    if (command->mCommandID != kCmdRetrieveURL_ID && command->mCommandID != kCmdRetrieveURLInBuffer_ID) {
        OndexContext::UnlockCommandList(aContext);
        return nullptr;
    }
    return static_cast<CmdRetrieveURL*>(command);
}

// The status and the first byte of "Content-Range" ("bytes N-M/T").
void sRetrieveURL_ReadStatus(CmdRetrieveURL* aCommand, packetheader* aHeader)
{
    aCommand->mStatusCode = aHeader->StatusCode;
    aCommand->mContentRangeStart = Ondex_TransferHeaders_RangeStart(aHeader);
}

void sRetrieveURL_ReadTotalSize(CmdRetrieveURL* aCommand, packetheader* aHeader)
{
    Ondex_TransferHeaders_TotalSize(aHeader, aCommand->mRangeStart != 0, &aCommand->mTotalSize);
}

void sRetrieveURL_ParseContentInfo(CmdRetrieveURL* aCommand, packetheader* aHeader)
{
    zoDLNAProtocolInfo* parsed = Ondex_TransferHeaders_ContentInfo(aHeader);
    if (parsed != nullptr) {
        zoDLNAProtocolInfo_Delete(aCommand->mProtocolInfo);
        aCommand->mProtocolInfo = parsed;
    }
}

// The final call and the completion, on the calling thread, for a request
// that never reaches the client.
void sRetrieveURL_EndHere(OndexContext* aContext, CmdRetrieveURL* aCommand, RetrieveURLInfo* anInfo)
{
    aContext->Lock();
    anInfo->mCallback(nullptr, -1, anInfo->mUser, aCommand);
    aContext->SetCommandCompletedNoDevice(aCommand, kOndexStatus_TransferFailed, true);
    zoFree(anInfo);
}

void sRetrieveURL_Response(ILibWebClient_StateObject aSender, int anInterruptCode, packetheader* aHeader, char* aBody,
                           int* aBegin, int anEnd, int aDone, void* aUser1, void* aUser2, int*)
{
    RetrieveURLInfo* info = static_cast<RetrieveURLInfo*>(aUser2);
    unsigned long uniqueID = (unsigned long)(uintptr_t)aUser1;
    OndexContext* context = info->mContext;
    bool success = sIsSuccess(anInterruptCode, aHeader);
    bool stopped = false;

    if (success && (!info->mfHeaderSeen || *aBegin != anEnd)) {
        CmdRetrieveURL* command = sFindRetrieval(context, uniqueID);
        if (!info->mfHeaderSeen) {
            info->mfHeaderSeen = 1;
            if (command != nullptr)
                sRetrieveURL_ReadStatus(command, aHeader);
            if (command != nullptr && command->mTotalSize == kzouint64_Max)
                sRetrieveURL_ReadTotalSize(command, aHeader);
        }
        while (*aBegin < anEnd) {
            int consumed = info->mCallback(aBody + *aBegin, anEnd - *aBegin, info->mUser, command);
            if (consumed == -1) {
                stopped = true;
                break;
            }
            if (consumed <= 0)
                break;
            *aBegin += consumed < anEnd - *aBegin ? consumed : anEnd - *aBegin;
            // Bytes left over stay with the client until the next ones come;
            // at the end there are no next ones, so they are offered again.
            if (!aDone)
                break;
        }
        if (command != nullptr)
            OndexContext::UnlockCommandList(context);
        if (stopped && !aDone) {
            ILibWebClient_CancelRequest(info->mRequest);
        } else if (!aDone) {
            ILibWebClient_ResetTimeOut(aSender, ILibWebClient_WaitForClose(aSender) ? kUntilCloseTimeoutSeconds
                                                                                      : kChunkTimeoutSeconds);
        }
    }
    if (!aDone)
        return;

    // A transfer stopped by its callback did not end with a complete answer.
    if (stopped)
        success = false;
    CmdRetrieveURL* command = sFindRetrieval(context, uniqueID);
    if (command != nullptr && aHeader != nullptr && !info->mfHeaderSeen) {
        // A failing answer's status and stated length, for the callback to judge.
        info->mfHeaderSeen = 1;
        sRetrieveURL_ReadStatus(command, aHeader);
        if (command->mTotalSize == kzouint64_Max && aHeader->StatusCode == 416)
            sRetrieveURL_ReadTotalSize(command, aHeader);
    }
    info->mCallback(nullptr, success ? 0 : -1, info->mUser, command);
    if (command != nullptr) {
        if (aHeader != nullptr)
            sRetrieveURL_ParseContentInfo(command, aHeader);
        context->SetCommandCompletedNoDevice(command, success ? kOndexStatus_OK : kOndexStatus_TransferFailed, true);
    }
    zoFree(info);
}

// ---- HTTP POST upload ----

struct PostURLInfo {
    CmdPostURLCallback mCallback;
    void* mUser;
    OndexContext* mContext;
    ILibWebClient_RequestToken mRequest;
    char* mBuffer;
    uint32_t mBufferSize;
    uint8_t mfExpectContinue;
    int64_t mStartOffset;
    int64_t mTotalSize;
    int64_t mPosition;
    uint32_t mLastChunkSize;
    uint8_t mfContinueReceived;
    uint8_t mfDone;
    uint32_t mSendBufferSize;
    // Retry-After seconds of a final 413.
    uint32_t mRetryAfter;
    // No request could be made (bad URL, no address): ends as refused.
    uint8_t mfRefused;
};

// The body bytes handed over so far; within the total size when one is known.
int64_t sPostURL_Position(const PostURLInfo* anInfo, int64_t aPosition)
{
    return anInfo->mTotalSize > 0 && aPosition > anInfo->mTotalSize ? anInfo->mTotalSize : aPosition;
}

void sPostURL_End(PostURLInfo* anInfo, unsigned long aUniqueID, int aFailure, packetheader* aHeader)
{
    OndexContext* context = anInfo->mContext;
    UPnPCommand* command = context->GetEntryByUniqueID(aUniqueID, kCmdPostURL_ID);
    if (aFailure == 1 && aHeader != nullptr && aHeader->StatusCode == 400)
        aFailure = 2;
    PostURLCallbackReason reason;
    reason.mReason = PostURLCallbackReason::kReason_Finished;
    reason.mRetryAfter = anInfo->mRetryAfter;
    reason.mError = aFailure == 2 ? kOndexStatus_TransferFailed
                                  : (aFailure == 1 ? kOndexStatus_NoUploadAnswer : kOndexStatus_OK);
    anInfo->mCallback(&reason, nullptr, nullptr, anInfo->mUser,
                      sPostURL_Position(anInfo, anInfo->mPosition + anInfo->mLastChunkSize));
    if (command != nullptr)
        context->SetCommandCompletedNoDevice(command, reason.mError, true);
    zoFree(anInfo->mBuffer);
    zoFree(anInfo);
}

void PostURL_SendOK(ILibWebClient_StateObject aSender, void*, void* aUser2)
{
    PostURLInfo* theInfo = static_cast<PostURLInfo*>(aUser2);
    zoAssertText(theInfo->mfDone == 0, "theInfo->mfDone == 0", __FILE__, __LINE__);
    int socket = ILibWebClient_GetSocket(aSender);
    if (theInfo->mfExpectContinue && !theInfo->mfContinueReceived && !ILibWebClient_ContinueWaitOver(aSender)) {
        zoLog(kzoLog_Debug, kLogModule, "POST: Waiting for '100 continue' (wcdo=%p) (socket=%d)\n", (void*)aSender,
              socket);
        return;
    }
    theInfo->mPosition = sPostURL_Position(theInfo, theInfo->mPosition + theInfo->mLastChunkSize);
    uint32_t size = theInfo->mBufferSize;
    PostURLCallbackReason reason;
    reason.mReason = PostURLCallbackReason::kReason_Data;
    reason.mRetryAfter = 0;
    reason.mError = 0;
    int result = theInfo->mCallback(&reason, theInfo->mBuffer, &size, theInfo->mUser, theInfo->mPosition);
    if (size > theInfo->mBufferSize) {
        zoLog(kzoLog_Error, kLogModule, "POST: callback reported %lu bytes for a buffer of %lu\n",
              (unsigned long)size, (unsigned long)theInfo->mBufferSize);
        result = CmdPostURL::kFailed;
        size = 0;
    }
    int cancel = result == CmdPostURL::kCancel;
    int failed = result == CmdPostURL::kFailed || cancel;
    int last = failed || result == CmdPostURL::kLast;
    zoLog(kzoLog_Debug, kLogModule,
          "POST: Callback PostURL_SendOK (cancel=%d,failed=%d,done=%d) (size=%lu) (wcdo=%p) (socket=%d)\n", cancel,
          failed, last, (unsigned long)size, (void*)aSender, socket);
    if (failed) {
        zoLog(kzoLog_Debug, kLogModule, "POST: Callback PostURL_SendOK (user cancel) (wcdo=%p) (socket=%d)\n",
              (void*)aSender, socket);
        theInfo->mLastChunkSize = 0;
        ILibWebClient_CancelRequest(aSender);
        return;
    }
    if (!last)
        ILibWebClient_ResetTimeOut(aSender, kChunkTimeoutSeconds);
    zoLog(kzoLog_Debug, kLogModule, "POST: Callback PostURL_SendOK (%s) (wcdo=%p) (socket=%d)\n",
          last ? "done" : "not done", (void*)aSender, socket);
    theInfo->mLastChunkSize = size;
    theInfo->mfDone = (uint8_t)last;
    ILibWebClient_StreamRequestBody(aSender, theInfo->mBuffer, (int)size, 2, last);
}

void PostURL_Response(ILibWebClient_StateObject aSender, int anInterruptCode, packetheader* aHeader, char*, int*, int,
                      int aDone, void* aUser1, void* aUser2, int*)
{
    PostURLInfo* info = static_cast<PostURLInfo*>(aUser2);
    unsigned long uniqueID = (unsigned long)(uintptr_t)aUser1;
    int socket = ILibWebClient_GetSocket(aSender);
    int failure = 0;
    bool isContinue = aHeader != nullptr && aHeader->StatusCode >= 100 && aHeader->StatusCode <= 199;
    if (!info->mfDone && aDone) {
        zoLog(kzoLog_Debug, kLogModule, "POST: Callback PostURL_Response (done) (wcdo=%p) (socket=%d)\n",
              (void*)aSender, socket);
        if (isContinue) {
            ILibWebClient_SetSendBufferSize(aSender, (int)info->mSendBufferSize);
            zoLog(kzoLog_Debug, kLogModule,
                  "POST: Callback PostURL_Response (done) : got continue (wcdo=%p) (socket=%d)\n", (void*)aSender,
                  socket);
            info->mfContinueReceived = 1;
            PostURL_SendOK(aSender, aUser1, info);
            return;
        }
        zoLog(kzoLog_Debug, kLogModule, "POST: Callback PostURL_Response (done) : got error (wcdo=%p) (socket=%d)\n",
              (void*)aSender, socket);
        info->mfDone = 1;
        failure = info->mfRefused ? 2 : 1;
        ILibWebClient_SetSendBufferSize(aSender, 0);
    } else {
        // A continue that comes after the last chunk changes nothing.
        if (isContinue)
            return;
        if (!(info->mfDone && aDone)) {
            zoLog(kzoLog_Debug, kLogModule, "POST: Callback PostURL_Response (not done) (wcdo=%p) (socket=%d)\n",
                  (void*)aSender, socket);
            return;
        }
        if (aHeader == nullptr || anInterruptCode != 0) {
            failure = 1;
        } else if (aHeader->StatusCode == 413) {
            failure = 2;
            if (Ondex_TransferHeaders_RetryAfter(aHeader, &info->mRetryAfter))
                failure = 1;
        } else if (aHeader->StatusCode < 200 || aHeader->StatusCode > 299) {
            failure = 2;
        }
        zoLog(kzoLog_Debug, kLogModule,
              "POST: Callback PostURL_Response (finished) (failure=%d) (wcdo=%p) (socket=%d)\n", failure,
              (void*)aSender, socket);
    }
    sPostURL_End(info, uniqueID, failure, aHeader);
}

zoCString sPostURL_BuildContentRange(int64_t aStart, int64_t aTotal)
{
    zoCString range("bytes ");
    range += zouint64((long long)aStart).ToCString();
    range += "-";
    range += zouint64((long long)(aTotal - 1)).ToCString();
    range += "/";
    range += zouint64((long long)aTotal).ToCString();
    return range;
}

} // namespace

extern "C" void Ondex_Stack_RetrieveURL(OndexContext* aContext, CmdRetrieveURL* aCommand,
                                        ILibWebClient_Module* aClient)
{
    RetrieveURLInfo* info = static_cast<RetrieveURLInfo*>(zoMallocZeroed(sizeof(RetrieveURLInfo)));
    info->mCallback = aCommand->mCallback;
    info->mUser = aCommand->mUser;
    info->mContext = aContext;
    info->mfHeaderSeen = 0;

    char* host = nullptr;
    unsigned short port = 0;
    char* path = nullptr;
    packetheader* packet = nullptr;
    sockaddr_in address;
    memset(&address, 0, sizeof address);
    int qos = kDefaultQOSMode;
    if (ILibParseUri(aCommand->mURL.c_str(), &host, &port, &path) == 0) {
        zoCString hostValue = zoCString::FromFormat("%s:%u", host, (unsigned)port);
        packet = ILibCreateEmptyPacket();
        ILibSetVersion(packet, "1.1", 3);
        ILibSetDirective(packet, "GET", 3, path, -1);
        ILibAddHeader(packet, "HOST", hostValue.c_str());
        if (aCommand->mIPAddress != 0) {
            char dotted[16];
            sDotted(aCommand->mIPAddress, dotted);
            ILibSetIPAddress(&address, dotted, port);
        }
        const char* transferMode = kBackground;
        if (aCommand->mProtocolInfo != nullptr) {
            if (aCommand->mfForceTransmitMode0)
                zoDLNAProtocolInfo_SetTransmitMode(aCommand->mProtocolInfo, 0);
            if (aCommand->mfForceTransmitMode1)
                zoDLNAProtocolInfo_SetTransmitMode(aCommand->mProtocolInfo, 1);
            transferMode = zoDLNAProtocolInfo_GetTransferMode(aCommand->mProtocolInfo);
            qos = zoDLNAProtocolInfo_GetQOSMode(aCommand->mProtocolInfo);
        }
        if (transferMode != nullptr && transferMode[0] != '\0')
            ILibAddHeader(packet, "transferMode.dlna.org", transferMode);
        if (aCommand->mRangeStart != 0) {
            zoCString range("bytes=");
            range += zouint64((long long)aCommand->mRangeStart).ToCString();
            range += "-";
            if (aCommand->mRangeEnd != 0)
                range += zouint64((long long)aCommand->mRangeEnd).ToCString();
            ILibAddHeader(packet, "Range", range.c_str());
        }
        if (address.sin_addr.s_addr == 0)
            zoLog(kzoLog_Warning, kLogModule, "No address for '%s'\n",
                  Ondex_Stack_URLForLog(aCommand->mURL.c_str()).c_str());
    } else {
        zoLog(kzoLog_Warning, kLogModule, "Cannot request the URL '%s'\n",
              Ondex_Stack_URLForLog(aCommand->mURL.c_str()).c_str());
    }
    zoFree(host);
    zoFree(path);
    if (aClient == nullptr) {
        ILibDestructPacket(packet);
        sRetrieveURL_EndHere(aContext, aCommand, info);
        return;
    }
    // A request without packet or address is refused by the client, which
    // still ends it on the loop thread.
    void* uniqueID = (void*)(uintptr_t)aCommand->mUniqueID;
    if (aCommand->mfSingleConnection)
        ILibWebClient_RequestSafe(&info->mRequest, aClient, &address, packet, sRetrieveURL_Response, uniqueID, info,
                                  qos);
    else
        ILibWebClient_PipelineRequestSafe(&info->mRequest, aClient, &address, packet, sRetrieveURL_Response, uniqueID,
                                          info, qos);
}

extern "C" void Ondex_Stack_PostURL(OndexContext* aContext, CmdPostURL* aCommand, ILibWebClient_Module* aClient)
{
    PostURLInfo* info = static_cast<PostURLInfo*>(zoMallocZeroed(sizeof(PostURLInfo)));
    info->mCallback = aCommand->mCallback;
    info->mUser = aCommand->mUser;
    info->mContext = aContext;
    info->mBuffer = static_cast<char*>(zoMalloc(kPostBufferSize));
    info->mBufferSize = kPostBufferSize;
    info->mfExpectContinue = aCommand->mfExpectContinue;
    info->mStartOffset = aCommand->mStartOffset;
    info->mTotalSize = aCommand->mTotalSize;
    info->mSendBufferSize = aCommand->mSendBufferSize;

    char* host = nullptr;
    unsigned short port = 0;
    char* path = nullptr;
    packetheader* packet = nullptr;
    sockaddr_in address;
    memset(&address, 0, sizeof address);
    int qos = kDefaultQOSMode;
    zoCString hostValue;
    if (ILibParseUri(aCommand->mURL.c_str(), &host, &port, &path) == 0) {
        hostValue = zoCString::FromFormat("%s:%u", host, (unsigned)port);
        if (aCommand->mIPAddress != 0) {
            char dotted[16];
            sDotted(aCommand->mIPAddress, dotted);
            ILibSetIPAddress(&address, dotted, port);
        } else {
            ILibSetIPAddress(&address, host, port);
        }
        packet = ILibCreateEmptyPacket();
        ILibSetVersion(packet, "1.1", 3);
        ILibSetDirective(packet, "POST", 4, path, -1);

        const char* transferMode = kBackground;
        char* features = nullptr;
        if (!aCommand->mDLNAInfo.IsEmpty()) {
            zoCString profile(aCommand->mContentType);
            profile += ":";
            profile += aCommand->mDLNAInfo;
            zoDLNAProtocolInfo* protocolInfo = zoDLNAProtocolInfo_NewFromProfileInfo(profile.c_str());
            if (protocolInfo != nullptr) {
                if (aCommand->mfTransmitMode0)
                    zoDLNAProtocolInfo_SetTransmitMode(protocolInfo, 0);
                qos = zoDLNAProtocolInfo_GetQOSMode(protocolInfo);
                transferMode = zoDLNAProtocolInfo_GetTransferMode(protocolInfo); // a static text
                features = zoDLNAProtocolInfo_GetDLNAInfoStr(protocolInfo, 1);
                zoDLNAProtocolInfo_Delete(protocolInfo);
            }
        }
        ILibAddHeader(packet, "HOST", hostValue.c_str());
        ILibAddHeader(packet, "Transfer-Encoding", "chunked");
        ILibAddHeader(packet, "Content-Type", aCommand->mContentType.c_str());
        if (transferMode != nullptr && transferMode[0] != '\0')
            ILibAddHeader(packet, "transferMode.dlna.org", transferMode);
        if (features != nullptr && features[0] != '\0' && strcmp(features, "*") != 0)
            ILibAddHeader(packet, "contentFeatures.dlna.org", features);
        zoFree(features);
        if (aCommand->mfExpectContinue)
            ILibAddHeader(packet, "Expect", "100-continue");
        if (aCommand->mfResume && aCommand->mTotalSize != 0 && aCommand->mStartOffset < aCommand->mTotalSize)
            ILibAddHeader(packet, "Content-Range",
                          sPostURL_BuildContentRange(aCommand->mStartOffset, aCommand->mTotalSize).c_str());
    }
    if (packet == nullptr || address.sin_addr.s_addr == 0) {
        zoLog(kzoLog_Warning, kLogModule, "POST: cannot send to '%s'\n",
              Ondex_Stack_URLForLog(aCommand->mURL.c_str()).c_str());
        info->mfRefused = 1;
    }
    zoLog(kzoLog_Debug, kLogModule, "POST: Sending post request to %s%s (info=%p) (single=%d)\n", hostValue.c_str(),
          Ondex_Stack_URLForLog(path != nullptr ? path : "").c_str(), (void*)info, (int)aCommand->mfSingleConnection);
    zoFree(host);
    zoFree(path);
    void* uniqueID = (void*)(uintptr_t)aCommand->mUniqueID;
    if (aClient == nullptr) {
        // The stack's client is gone: end here, as refused.
        ILibDestructPacket(packet);
        aContext->Lock();
        info->mfDone = 1;
        sPostURL_End(info, aCommand->mUniqueID, 2, nullptr);
        OndexContext::UnlockCommandList(aContext);
        return;
    }
    if (aCommand->mfSingleConnection)
        ILibWebClient_StreamedRequestSafeQOS(&info->mRequest, aClient, &address, packet, PostURL_Response,
                                             PostURL_SendOK, uniqueID, info, qos);
    else
        ILibWebClient_PipelineStreamedRequestSafeQOS(&info->mRequest, aClient, &address, packet, PostURL_Response,
                                                     PostURL_SendOK, uniqueID, info, qos);
}
