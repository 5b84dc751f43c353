#ifndef ILIB_ILIBWEBCLIENT_H
#define ILIB_ILIBWEBCLIENT_H

#include "platform/ILib/ILibChain.h"
#include "platform/ILib/ILibHTTPPacket.h"

#include <cstdint>
#include <netinet/in.h>

// HTTP/1.1 client on a chain. Requests are queued from any thread; all network
// work and every callback runs on the loop thread, never with the client's own
// lock held. Requests to one destination (address, port) and queue class go in
// FIFO order, one in flight per connection; a kept-alive connection is reused
// when the peer allows it, else a new one is opened.
//
// When the answer to a written request times out, the request fails with
// kILibError_TimedOut, and so do at once the requests to that destination
// (address, port) not yet written, unless the destination answered on another
// connection within that time-out. A written request is never sent again.
//
// Every queued request reaches its response handler exactly once with done set
// and a final answer or no header: also when it is cancelled, deleted, timed
// out, refused, or when the chain ends. Earlier calls with done clear deliver
// body bytes as they arrive (the handler may consume them by advancing
// *beginPointer; what it leaves is offered again with the next bytes). A
// streamed request that asked for "Expect: 100-continue" also gets its 1xx
// answer reported with done set; its final answer follows.

// The queue class of device discovery (description and service-description
// reads). Its requests together hold at most the client's connections less a
// quarter (at least one is kept), so that requests to devices already known
// always find a connection.
enum { ILibWebClient_QOSDiscovery = 8 };

typedef struct ILibWebClient_Module ILibWebClient_Module;
// A request: passed to the handlers as their sender and returned to the caller.
// It stays a safe argument after the request ended (the calls then do nothing).
typedef struct ILibWebClient_RequestTag* ILibWebClient_RequestToken;
typedef ILibWebClient_RequestToken ILibWebClient_StateObject;

// The "WebClient" configuration record (filled by UPnPConfig; zero fields take
// the defaults named).
struct ILibWebClient_Config {
    uint32_t connectTimeoutMs;      // connection set-up; 0: 10000
    uint32_t answerTimeoutSeconds;  // default per-request time-out (from the start of its turn); 0: 30
    uint32_t idleTimeoutMs;         // a kept-alive connection without request is closed after; 0: 15000
    uint32_t retries;               // description fetch retries (read by the control-point engine)
    uint32_t descriptionTimeout;    // first description time-out, seconds (read by the engine)
    uint32_t maxHeaderBytes;        // answer head size; 0: 16384
    uint32_t maxHeaderCount;        // answer fields; 0: 100
    uint32_t maxBodyBytes;          // unconsumed answer body held for a request; 0: 4 MiB
    uint32_t maxActionBodyBytes;    // the same for SOAP actions (ExSafeQOS); 0: maxBodyBytes
    uint32_t maxConnections;        // connections open at once (all destinations); 0: 32
    uint32_t maxConnectionsPerHost; // of those, to one host address; 0: a quarter of maxConnections
    uint32_t sendBufferSize;        // socket send buffer; 0: system default
    const char* userAgent;          // not sent by the client itself (callers add it); may be null
    void* socketPolicy;             // zoSocketPolicy*, not owned; may be null
};

// Response handler. interruptCode is 0 with a header, or a negative ILibError
// code (kILibError_*) when no final answer came (header then null). body holds
// end bytes; *beginPointer starts at 0. pause is reserved (always 0, not read).
typedef void (*ILibWebClient_OnResponse)(ILibWebClient_StateObject aSender, int aInterruptCode, packetheader* aHeader,
                                         char* aBody, int* aBeginPointer, int aEndPointer, int aDone, void* aUser1,
                                         void* aUser2, int* aPause);
// A streamed request may send more body (see ILibWebClient_StreamRequestBody).
typedef void (*ILibWebClient_OnSendOK)(ILibWebClient_StateObject aSender, void* aUser1, void* aUser2);

ILibWebClient_Module* ILibCreateWebClient(ILibBaseChain_t* aChain, const ILibWebClient_Config* aConfig);

// Queues a request built as a packet (the client takes the packet). Returns the
// request (also when refused: its handler then gets kILibError_BadAddress).
// timeoutSeconds: 0 takes the configured default. qos is the queue class.
ILibWebClient_RequestToken ILibWebClient_PipelineRequestSafeWithTO(ILibWebClient_Module* aClient,
                                                                   const struct sockaddr_in* aDestination,
                                                                   packetheader* aPacket,
                                                                   ILibWebClient_OnResponse aHandler, void* aUser1,
                                                                   void* aUser2, int aTimeoutSeconds, int aQOS = 0);
// The same with the default time-out; the request is written to *handleSlot
// (when given) before any callback can run. qos is the queue class.
void ILibWebClient_PipelineRequestSafe(ILibWebClient_RequestToken* aHandleSlot, ILibWebClient_Module* aClient,
                                       const struct sockaddr_in* aDestination, packetheader* aPacket,
                                       ILibWebClient_OnResponse aHandler, void* aUser1, void* aUser2, int aQOS = 0);
// On a connection of its own (not shared with other requests).
void ILibWebClient_RequestSafe(ILibWebClient_RequestToken* aHandleSlot, ILibWebClient_Module* aClient,
                               const struct sockaddr_in* aDestination, packetheader* aPacket,
                               ILibWebClient_OnResponse aHandler, void* aUser1, void* aUser2, int aQOS = 0);
// A request given as a ready head (ending with an empty line) and a body.
// headerStatic / bodyStatic 0: the client takes the zoMalloc'd buffer and frees
// it; otherwise it copies it. The head is refused (kILibError_BadAddress) when
// it holds control characters other than CR LF line ends and TAB.
void ILibWebClient_PipelineRequestExSafeQOS(ILibWebClient_RequestToken* aHandleSlot, ILibWebClient_Module* aClient,
                                            const struct sockaddr_in* aDestination, char* aHeader, int aHeaderLength,
                                            int aHeaderStatic, char* aBody, int aBodyLength, int aBodyStatic,
                                            ILibWebClient_OnResponse aHandler, void* aUser1, void* aUser2,
                                            int aReserved, int aQOS);
// Streamed requests: the head is sent, then sendOK asks for body, which the
// caller hands over with ILibWebClient_StreamRequestBody (chunk framing is
// added when the packet says "Transfer-Encoding: chunked").
void ILibWebClient_StreamedRequestSafeQOS(ILibWebClient_RequestToken* aHandleSlot, ILibWebClient_Module* aClient,
                                          const struct sockaddr_in* aDestination, packetheader* aPacket,
                                          ILibWebClient_OnResponse aHandler, ILibWebClient_OnSendOK aSendOK,
                                          void* aUser1, void* aUser2, int aQOS);
void ILibWebClient_PipelineStreamedRequestSafeQOS(ILibWebClient_RequestToken* aHandleSlot,
                                                  ILibWebClient_Module* aClient, const struct sockaddr_in* aDestination,
                                                  packetheader* aPacket, ILibWebClient_OnResponse aHandler,
                                                  ILibWebClient_OnSendOK aSendOK, void* aUser1, void* aUser2, int aQOS);

// Loop thread, inside the send-OK sink or a response call. ownership: 0 the
// client takes the zoMalloc'd buffer, 1 static (kept by the caller, must stay
// valid until sent), 2 taken back at return (copied). last ends the body.
// Returns 0 when all is sent, 1 when queued (send-OK follows once written), -1
// when the request is over.
int ILibWebClient_StreamRequestBody(ILibWebClient_StateObject aSender, char* aBuffer, int aLength, int aOwnership,
                                    int aLast);

// Any thread. Cancelling reports kILibError_Cancelled to the handler, on the
// loop thread: before the call returns when called there (inside one of the
// request's own callbacks: as soon as that callback returns), else at the next
// pass. Nothing when the request already ended.
void ILibWebClient_CancelRequest(ILibWebClient_RequestToken aRequest);
// Restarts the request's time-out with this many seconds from now.
void ILibWebClient_ResetTimeOut(ILibWebClient_RequestToken aRequest, int aSeconds);
// Cancels (as above, and as synchronously) every request queued or running
// for that address and port.
void ILibWebClient_DeleteRequests(ILibWebClient_Module* aClient, const char* aIP, int aPort);

// Loop thread, during a callback of the request.
int ILibWebClient_WaitForClose(ILibWebClient_StateObject aSender); // the answer ends when the peer closes
int ILibWebClient_GetSocket(ILibWebClient_StateObject aSender);    // -1 when not connected
void ILibWebClient_SetSendBufferSize(ILibWebClient_StateObject aSender, int aBytes); // 0: leave as is
// A streamed request that expects "100-continue": non-zero once its 1xx came,
// or once 1 s passed after its head without one (the send-OK sink is then
// called again, so the body may start anyway). Non-zero for other requests.
int ILibWebClient_ContinueWaitOver(ILibWebClient_StateObject aSender);

#endif
