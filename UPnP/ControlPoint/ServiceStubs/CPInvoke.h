#ifndef UPNP_CONTROLPOINT_SERVICESTUBS_CPINVOKE_H
#define UPNP_CONTROLPOINT_SERVICESTUBS_CPINVOKE_H

// The SOAP action engine behind every CPInvoke_<Service>_<Action> invoker.
//
// Each action is one row of a descriptor table (service, action name, in- and
// out-arguments with their kinds); one engine writes the request from the row,
// queues it on the device's control point and reads the answer. The service
// headers in this folder declare the typed invokers and their callbacks.
//
// Callback convention, for every invoker:
//   callback(service, error, user, out-values in the action's order)
// - error 0: every out-argument was in the answer. -4: no such service or
//   action (called before the invoker returns, nothing sent). -1: no answer
//   (actions with out-arguments: the HTTP client's code when not 0). -2: an
//   out-argument missing, or an answer that is not well formed. Otherwise the
//   SOAP fault's UPnP errorCode (500 when not a number) or the HTTP status.
// - With any error every out-value is 0 or null.
// - Texts point into the answer, unescaped, NUL-terminated, valid during the
//   callback only; an empty element gives null. Base64 bytes are a buffer of
//   their own, also valid during the callback only.
// - A null callback is allowed: the answer then only gives the reference back.
// Invokers may be called on any thread; answers come on the event-loop thread.
// Every queued request reaches its callback exactly once, also when the
// device is removed meanwhile (with a failure), on a time-out or when the
// loop ends; it holds a device reference until then.

#include "platform/ILib/ILibChain.h"
#include "platform/zoLog/zoExport.h"

#include <cstddef>
#include <cstdint>

// Kinds of an argument. In: text (XML-escaped), u32 ("%u"), i32 ("%d"),
// Base64 (bytes and length, sent as Base64 text). Out: text, u32, i32,
// boolean and Base64 (bytes and length).
struct UPnPDevice;
struct UPnPService;
struct GenericCP_CP;
struct GenericCP_InitRecord;
struct ILibWebClient_RequestTag;
struct packetheader;

// The HTTP client's response handler (ILibWebClient_OnResponse) of an action.
typedef void CPInvokeSink(ILibWebClient_RequestTag* aSender, int aInterruptCode, packetheader* aHeader, char* aBody,
                          int* aBeginPointer, int aEndPointer, int aDone, void* aService, void* aState, int* aPause);

enum CPInvokeKind : uint8_t {
    kCPInvoke_Text = 0,
    kCPInvoke_U32 = 1,
    kCPInvoke_I32 = 2,
    kCPInvoke_Bool = 3,
    kCPInvoke_Base64 = 4
};

struct CPInvokeArgument {
    const char* mName;
    CPInvokeKind mKind;
};

// One service of the family.
struct CPInvokeService {
    const char* mLookupType;      // what CP_GetService_<Service> looks for
    const char* mTypeNoVersion;   // what CP_GetServiceName_<Service> returns
    int mQueueClass;              // 4 for AVTransport, 0 for the others
};

// One action of a service.
struct CPInvokeAction {
    const CPInvokeService* mService;
    const char* mName;
    const CPInvokeArgument* mIn;
    uint32_t mInCount;
    const CPInvokeArgument* mOut;
    uint32_t mOutCount;
    CPInvokeSink* mSink;              // handed to the HTTP client
};

// One in- or out-value. Texts and Base64 bytes point elsewhere; a Base64
// value takes two slots: the bytes, then their length in mI32. Booleans and
// lengths are in mI32.
union CPInvokeValue {
    const char* mText;
    const unsigned char* mBytes;
    uint32_t mU32;
    int32_t mI32;
};

enum {
    // Most in-values of an action (CreateURIJob), and most out-value slots.
    kCPInvoke_MaxValues = 16
};

// Any result callback, and the typed call that restores its real type.
typedef void (*CPInvokeCallback)();
typedef void (*CPInvokeDispatch)(CPInvokeCallback aCallback, UPnPService* aService, int aError, void* aUser,
                                 const CPInvokeValue* aValues);

// The record of one request in flight, made by the invoker and freed after
// its callback.
struct CPInvokeState {
    void* mReserved;
    CPInvokeCallback mCallback;   // may be null
    void* mUser;
    const CPInvokeAction* mAction;
    CPInvokeDispatch mDispatch;
};

// Checks, writes and queues one action (the typed invokers call it). aIn holds
// the in-values in the action's order (a Base64 value in two slots).
void CPInvoke_Send(const CPInvokeAction* aAction, UPnPService* aService, CPInvokeDispatch aDispatch,
                             CPInvokeCallback aCallback, void* aUser, const CPInvokeValue* aIn);

// The response sink of every action, in the HTTP client's handler form:
// (request, interruption code, header, body, begin offset, end offset, done,
// service, CPInvokeState, pause). The exported CPInvoke_<Service>_<Action>_Sink
// of the actions without out-arguments are this function under their names.
CPInvokeSink CPInvoke_ResponseSink;

// The SOAP body of an action as a new zoMalloc'd text; its length goes to
// *aLength.
char* CPInvoke_BuildBody(const CPInvokeAction* aAction, const char* aTypeNoVersion,
                                   const CPInvokeValue* aIn, size_t* aLength);
// The request head; its length goes to *aLength.
char* CPInvoke_BuildHeader(const CPInvokeAction* aAction, const char* aTypeNoVersion, const char* aPath,
                                     const char* aHost, unsigned short aPort, const char* aUserAgent,
                                     size_t aBodyLength, size_t* aLength);

// Reads a 2xx answer body (changed in place: texts are unescaped there) into
// aOut (kCPInvoke_MaxValues slots, zeroed first). Returns 0 when every
// out-argument was met, else -2 with every slot zero. Base64 values are
// zoMalloc'd; CPInvoke_FreeValues frees them.
int CPInvoke_ReadAnswer(const CPInvokeAction* aAction, char* aBody, int aLength, CPInvokeValue* aOut);
void CPInvoke_FreeValues(const CPInvokeAction* aAction, CPInvokeValue* aValues);

// The pieces behind CP_GetService_<Service> and <Service>_CreateControlPoint.
UPnPService* CPInvoke_GetService(UPnPDevice* aDevice, const CPInvokeService* aService);
// A zero-filled control point initialised on the loop with the init record.
GenericCP_CP* CPInvoke_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* aInit);

#endif
