#include "UPnP/ControlPoint/ServiceStubs/CPInvoke.h"

#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "platform/ILib/ILibBase64.h"
#include "platform/ILib/ILibStringParsers.h"
#include "platform/ILib/ILibUri.h"
#include "platform/ILib/ILibXML.h"
#include "platform/ILib/ILibXmlEscape.h"
#include "platform/zo/zoPrintf.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

const char kEnvelopeHead[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                             "<s:Envelope s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\""
                             " xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:";
const char kEnvelopeTail[] = "></s:Body></s:Envelope>";
// The namespace and SOAPACTION carry version 1 whatever the device offers.
const int kNamespaceVersion = 1;
enum { kLogModule = 5 };

// Appends bytes to an exactly sized buffer.
struct Writer {
    char* mAt;
    void Put(const char* aText, size_t aLength)
    {
        memcpy(mAt, aText, aLength);
        mAt += aLength;
    }
    void Put(const char* aText) { Put(aText, strlen(aText)); }
};

// C0 controls other than TAB, LF and CR: XML 1.0 has no way to carry them.
bool IsXmlForbidden(unsigned char aByte)
{
    return aByte < 0x20 && aByte != '\t' && aByte != '\n' && aByte != '\r';
}

// A copy of aText without the characters XML 1.0 forbids (zoFree), or null
// when it holds none; their count goes to *aDropped.
char* WithoutForbidden(const char* aText, uint32_t* aDropped)
{
    uint32_t dropped = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(aText);
    for (; *p != 0; ++p)
        dropped += IsXmlForbidden(*p) ? 1 : 0;
    if (dropped == 0)
        return nullptr;
    *aDropped += dropped;
    const size_t length = (size_t)(p - reinterpret_cast<const unsigned char*>(aText));
    char* copy = static_cast<char*>(zoMalloc(length - dropped + 1));
    char* out = copy;
    for (p = reinterpret_cast<const unsigned char*>(aText); *p != 0; ++p) {
        if (!IsXmlForbidden(*p))
            *out++ = (char)*p;
    }
    *out = '\0';
    return copy;
}

// The in-values of an action as texts ready for the body.
struct InTexts {
    const char* mText[kCPInvoke_MaxValues];
    size_t mLength[kCPInvoke_MaxValues];
    char* mOwned[kCPInvoke_MaxValues];
    char mNumber[kCPInvoke_MaxValues][12];

    InTexts(const CPInvokeAction* aAction, const CPInvokeValue* aIn)
    {
        uint32_t slot = 0;
        for (uint32_t i = 0; i < aAction->mInCount; ++i) {
            mOwned[i] = nullptr;
            switch (aAction->mIn[i].mKind) {
            case kCPInvoke_Text: {
                const char* text = aIn[slot++].mText;
                char* kept = text != nullptr ? WithoutForbidden(text, &mDropped) : nullptr;
                if (kept != nullptr)
                    text = kept;
                mOwned[i] = static_cast<char*>(zoMalloc((size_t)ILibXmlEscapeLength(text) + 1));
                mLength[i] = (size_t)ILibXmlEscape(mOwned[i], text);
                mText[i] = mOwned[i];
                zoFree(kept);
                break;
            }
            case kCPInvoke_U32:
                mLength[i] = (size_t)snprintf(mNumber[i], sizeof mNumber[i], "%u", (unsigned)aIn[slot++].mU32);
                mText[i] = mNumber[i];
                break;
            case kCPInvoke_Base64: {
                const unsigned char* bytes = aIn[slot].mBytes;
                int length = aIn[slot + 1].mI32;
                slot += 2;
                unsigned char* encoded = nullptr;
                int encodedLength = ILibBase64Encode(bytes, bytes != nullptr && length > 0 ? length : 0, &encoded);
                mOwned[i] = reinterpret_cast<char*>(encoded);
                mLength[i] = encodedLength > 0 ? (size_t)encodedLength : 0;
                mText[i] = mOwned[i] != nullptr ? mOwned[i] : "";
                break;
            }
            default:
                mLength[i] = (size_t)snprintf(mNumber[i], sizeof mNumber[i], "%d", (int)aIn[slot++].mI32);
                mText[i] = mNumber[i];
                break;
            }
        }
        mCount = aAction->mInCount;
        if (mDropped != 0)
            zoLog(kzoLog_Info, kLogModule, "%s: %lu characters XML does not allow dropped from text arguments\n",
                  aAction->mName, (unsigned long)mDropped);
    }
    ~InTexts()
    {
        for (uint32_t i = 0; i < mCount; ++i)
            zoFree(mOwned[i]);
    }
    InTexts(const InTexts&) = delete;
    InTexts& operator=(const InTexts&) = delete;

    uint32_t mCount;
    uint32_t mDropped = 0;
};

char* BodyFromTexts(const CPInvokeAction* aAction, const char* aTypeNoVersion, const InTexts& aTexts,
                    size_t* aLength)
{
    const size_t nameLength = strlen(aAction->mName);
    char version[12];
    const size_t versionLength = (size_t)snprintf(version, sizeof version, "%d", kNamespaceVersion);
    // head, name, ` xmlns:u="`, type, ":", version, `">`, elements, "</u:", name, tail
    size_t total = sizeof kEnvelopeHead - 1 + nameLength + 10 + strlen(aTypeNoVersion) + 1 + versionLength + 2 + 4 +
                   nameLength + sizeof kEnvelopeTail - 1;
    for (uint32_t i = 0; i < aTexts.mCount; ++i)
        total += 2 * strlen(aAction->mIn[i].mName) + 5 + aTexts.mLength[i];
    char* body = static_cast<char*>(zoMalloc(total + 1));
    Writer w{body};
    w.Put(kEnvelopeHead, sizeof kEnvelopeHead - 1);
    w.Put(aAction->mName, nameLength);
    w.Put(" xmlns:u=\"", 10);
    w.Put(aTypeNoVersion);
    w.Put(":", 1);
    w.Put(version, versionLength);
    w.Put("\">", 2);
    for (uint32_t i = 0; i < aTexts.mCount; ++i) {
        const char* name = aAction->mIn[i].mName;
        w.Put("<", 1);
        w.Put(name);
        w.Put(">", 1);
        w.Put(aTexts.mText[i], aTexts.mLength[i]);
        w.Put("</", 2);
        w.Put(name);
        w.Put(">", 1);
    }
    w.Put("</u:", 4);
    w.Put(aAction->mName, nameLength);
    w.Put(kEnvelopeTail, sizeof kEnvelopeTail - 1);
    *w.mAt = '\0';
    *aLength = total;
    return body;
}

// Calls the typed callback; any error gives zero out-values.
void CallBack(CPInvokeDispatch aDispatch, CPInvokeCallback aCallback, UPnPService* aService, int aError, void* aUser,
              const CPInvokeValue* aValues)
{
    if (aCallback == nullptr)
        return;
    CPInvokeValue zero[kCPInvoke_MaxValues];
    if (aError != kOndexStatus_OK || aValues == nullptr) {
        memset(zero, 0, sizeof zero);
        aValues = zero;
    }
    aDispatch(aCallback, aService, aError, aUser, aValues);
}

// Compares a node's local name with a text of a given length.
bool NameIs(const ILibXMLNode* aNode, const char* aName, size_t aLength)
{
    return aNode->NameLength >= 0 && (size_t)aNode->NameLength == aLength && memcmp(aNode->Name, aName, aLength) == 0;
}

// 0 for an empty text and for texts beginning with "false", "no" or "0".
int ReadBool(const char* aText, int aLength)
{
    if (aLength <= 0)
        return 0;
    if (aText[0] == '0')
        return 0;
    if (aLength >= 5 && strncasecmp(aText, "false", 5) == 0)
        return 0;
    if (aLength >= 2 && strncasecmp(aText, "no", 2) == 0)
        return 0;
    return 1;
}

uint32_t SlotsOf(const CPInvokeArgument& aArgument)
{
    return aArgument.mKind == kCPInvoke_Base64 ? 2 : 1;
}

} // namespace

char* CPInvoke_BuildBody(const CPInvokeAction* aAction, const char* aTypeNoVersion, const CPInvokeValue* aIn,
                         size_t* aLength)
{
    InTexts texts(aAction, aIn);
    return BodyFromTexts(aAction, aTypeNoVersion, texts, aLength);
}

char* CPInvoke_BuildHeader(const CPInvokeAction* aAction, const char* aTypeNoVersion, const char* aPath,
                           const char* aHost, unsigned short aPort, const char* aUserAgent, size_t aBodyLength,
                           size_t* aLength)
{
    return zo_lmnprintf(aLength,
                        "POST %s HTTP/1.1\r\nHost: %s:%u\r\nUser-Agent: %s\r\nSOAPACTION: \"%s:%d#%s\"\r\n"
                        "Content-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: %lu\r\n\r\n",
                        aPath, aHost, (unsigned)aPort, aUserAgent != nullptr ? aUserAgent : "", aTypeNoVersion,
                        kNamespaceVersion, aAction->mName, (unsigned long)aBodyLength);
}

void CPInvoke_Send(const CPInvokeAction* aAction, UPnPService* aService, CPInvokeDispatch aDispatch,
                   CPInvokeCallback aCallback, void* aUser, const CPInvokeValue* aIn)
{
    if (GenericCP_ValidateServiceAction(aService, aAction->mName) != 0) {
        CallBack(aDispatch, aCallback, aService, kOndexStatus_NoSuchService, aUser, nullptr);
        return;
    }
    UPnPDevice* device = aService->mDevice;
    size_t bodyLength = 0;
    char* body = CPInvoke_BuildBody(aAction, aService->mServiceTypeNoVersion, aIn, &bodyLength);
    GenericCP_AddRef(device);

    char* host = nullptr;
    char* path = nullptr;
    unsigned short port = 0;
    size_t headerLength = 0;
    bool queued = false;
    if (bodyLength < (size_t)INT_MAX && ILibParseUri(aService->mControlURL, &host, &port, &path) == 0) {
        char* header = CPInvoke_BuildHeader(aAction, aService->mServiceTypeNoVersion, path, host, port,
                                            device->mCP->mUserAgent, bodyLength, &headerLength);
        CPInvokeState* state = static_cast<CPInvokeState*>(zoMallocZeroed(sizeof(CPInvokeState)));
        state->mCallback = aCallback;
        state->mUser = aUser;
        state->mAction = aAction;
        state->mDispatch = aDispatch;
        // The device's request path takes the buffers, queued or not.
        queued = GenericCP_QueueDeviceRequestEx(device, host, port, header, (int)headerLength, body, (int)bodyLength,
                                                aAction->mService->mQueueClass, aAction->mSink, aService, state);
        if (!queued)
            zoFree(state);
    } else {
        zoFree(body);
    }
    zoFree(host);
    zoFree(path);
    if (!queued) {
        GenericCP_Release(device);
        CallBack(aDispatch, aCallback, aService, kOndexStatus_NoAnswer, aUser, nullptr);
    }
}

int CPInvoke_ReadAnswer(const CPInvokeAction* aAction, char* aBody, int aLength, CPInvokeValue* aOut)
{
    memset(aOut, 0, sizeof(CPInvokeValue) * kCPInvoke_MaxValues);
    bool met[kCPInvoke_MaxValues] = {};
    uint32_t slotOf[kCPInvoke_MaxValues];
    for (uint32_t i = 0, slot = 0; i < aAction->mOutCount; ++i) {
        slotOf[i] = slot;
        slot += SlotsOf(aAction->mOut[i]);
    }
    ILibXMLNode* nodes = aBody != nullptr && aLength > 0 ? ILibParseXML(aBody, 0, aLength) : nullptr;
    ILibProcessXMLNodeList(nodes);

    char response[128];
    int responseLength = snprintf(response, sizeof response, "%sResponse", aAction->mName);
    ILibXMLNode* at = nodes;
    while (at != nullptr && !(at->StartTag && NameIs(at, response, (size_t)responseLength)))
        at = at->Next;
    for (ILibXMLNode* child = ILibXMLNode_FirstChild(at); child != nullptr; child = child->Peer) {
        for (uint32_t i = 0; i < aAction->mOutCount; ++i) {
            const CPInvokeArgument& argument = aAction->mOut[i];
            if (!NameIs(child, argument.mName, strlen(argument.mName)))
                continue;
            CPInvokeValue* value = &aOut[slotOf[i]];
            char* inner = nullptr;
            int innerLength = ILibReadInnerXML(child, &inner);
            met[i] = true;
            switch (argument.mKind) {
            case kCPInvoke_Text:
                if (innerLength > 0) {
                    inner[innerLength] = '\0';
                    ILibInPlaceXmlUnEscape(inner);
                    value->mText = inner;
                }
                break;
            case kCPInvoke_U32: {
                uint32_t number = 0;
                if (ILibGetULong(inner, innerLength, &number) == 0)
                    value->mU32 = number;
                break;
            }
            case kCPInvoke_I32: {
                int32_t number = 0;
                if (ILibGetLong(inner, innerLength, &number) == 0)
                    value->mI32 = number;
                break;
            }
            case kCPInvoke_Bool:
                value->mI32 = ReadBool(inner, innerLength);
                break;
            case kCPInvoke_Base64: {
                unsigned char* bytes = nullptr;
                int length = ILibBase64Decode(reinterpret_cast<const unsigned char*>(inner), innerLength, &bytes);
                if (length >= 0 && bytes != nullptr) {
                    zoFree(const_cast<unsigned char*>(value[0].mBytes));
                    value[0].mBytes = bytes;
                    value[1].mI32 = length;
                }
                break;
            }
            }
            break;
        }
    }
    ILibDestructXMLNodeList(nodes);

    for (uint32_t i = 0; i < aAction->mOutCount; ++i) {
        if (!met[i]) {
            CPInvoke_FreeValues(aAction, aOut);
            memset(aOut, 0, sizeof(CPInvokeValue) * kCPInvoke_MaxValues);
            return kOndexStatus_MissingArgument;
        }
    }
    return kOndexStatus_OK;
}

void CPInvoke_FreeValues(const CPInvokeAction* aAction, CPInvokeValue* aValues)
{
    for (uint32_t i = 0, slot = 0; i < aAction->mOutCount; slot += SlotsOf(aAction->mOut[i]), ++i) {
        if (aAction->mOut[i].mKind == kCPInvoke_Base64) {
            zoFree(const_cast<unsigned char*>(aValues[slot].mBytes));
            aValues[slot].mBytes = nullptr;
        }
    }
}

void CPInvoke_ResponseSink(ILibWebClient_StateObject /*aSender*/, int aInterruptCode, packetheader* aHeader,
                           char* aBody, int* aBeginPointer, int aEndPointer, int aDone, void* aServiceArg,
                           void* aStateArg, int* /*aPause*/)
{
    if (aDone == 0)
        return;
    UPnPService* service = static_cast<UPnPService*>(aServiceArg);
    CPInvokeState* state = static_cast<CPInvokeState*>(aStateArg);
    UPnPDevice* device = service->mDevice;
    const CPInvokeAction* action = state->mAction;
    if (state->mCallback != nullptr) {
        CPInvokeValue values[kCPInvoke_MaxValues];
        memset(values, 0, sizeof values);
        int error = kOndexStatus_OK;
        int begin = aBeginPointer != nullptr ? *aBeginPointer : 0;
        char* body = aBody != nullptr ? aBody + begin : nullptr;
        int length = aBody != nullptr && aEndPointer > begin ? aEndPointer - begin : 0;
        if (aHeader == nullptr) {
            error = action->mOutCount > 0 && aInterruptCode != 0 ? aInterruptCode : kOndexStatus_NoAnswer;
        } else if (aHeader->StatusCode < 200 || aHeader->StatusCode > 299) {
            error = GenericCP_GetErrorCode(aHeader->StatusCode, body, length);
        } else if (action->mOutCount > 0) {
            error = CPInvoke_ReadAnswer(action, body, length, values);
        }
        CallBack(state->mDispatch, state->mCallback, service, error, state->mUser, values);
        CPInvoke_FreeValues(action, values);
    }
    GenericCP_Release(device);
    zoFree(state);
}

UPnPService* CPInvoke_GetService(UPnPDevice* aDevice, const CPInvokeService* aService)
{
    return GenericCP_GetService(aDevice, aService->mLookupType);
}

GenericCP_CP* CPInvoke_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* aInit)
{
    GenericCP_CP* cp = static_cast<GenericCP_CP*>(zoMallocZeroed(sizeof(GenericCP_CP)));
    GenericCP_InitControlPoint(cp, aChain, aInit);
    return cp;
}
