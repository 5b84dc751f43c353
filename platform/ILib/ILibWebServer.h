#ifndef ILIB_ILIBWEBSERVER_H
#define ILIB_ILIBWEBSERVER_H

#include "platform/ILib/ILibChain.h"
#include "platform/ILib/ILibHTTPPacket.h"

#include <cstdint>

// HTTP/1.1 server on a chain. Each connection is a session; its requests are
// delivered one at a time (the next only after the previous answer completed).
// Session calls are safe from any thread under the session lock
// (ILibWebServerSession_Lock); sinks run on the loop thread without any lock of
// the server held.

typedef struct ILibWebServer_Server* ILibWebServer_ServerToken;
typedef struct ILibWebServer_Session ILibWebServer_Session;

// The "WebServer" configuration record (filled by UPnPConfig; zero fields take
// the defaults named).
struct ILibWebServer_Config {
    uint16_t port;                 // 0: an ephemeral port
    uint32_t bindAddressCount;     // 0: all local addresses
    const uint32_t* bindAddresses; // IPv4, network order; copied
    void* socketPolicy;            // zoSocketPolicy*, not owned; may be null
    uint32_t maxSessions;          // open at once; 0: 64
    uint32_t maxSessionsPerPeer;   // from one peer address; 0: 16
    uint32_t maxHeaderBytes;       // request line and fields; 0: 16384 (431 past it)
    uint32_t maxHeaderCount;       // 0: 100 (431 past it)
    uint32_t maxBodyBytes;         // request body; 0: 4 MiB (413 past it)
    uint32_t headTimeoutMs;        // a request head must arrive within; 0: 30000
    uint32_t idleTimeoutMs;        // no byte moved while waiting for a request or for the peer to read; 0: 60000
    uint32_t sendBufferSize;       // initial socket send buffer; 0: system default
    const char* serverUserAgent;   // "Server" text (GetServerUserAgent); copied; may be null
    void* upnpHook;                // UPnPHook* handed back by GetUPnPHook; not owned
    int stalling;                  // 1: answers may stall (DLNA HTTP stalling, "HTTPStalling"); read by the
                                   // servers' users, UPnPConfig's default 1
};

typedef void (*ILibWebServer_OnSession)(ILibWebServer_Session* aSession, void* aUser);
// Request sink: request head, body bytes [0, end) of which the sink may consume
// by advancing *beginPointer, done once the request is complete. interrupted is
// set (done clear) when the peer went away before the request was complete.
typedef void (*ILibWebServer_OnReceive)(ILibWebServer_Session* aSession, int aInterrupted, packetheader* aRequest,
                                        char* aBody, int* aBeginPointer, int aEndPointer, int aDone);
typedef void (*ILibWebServer_SessionSink)(ILibWebServer_Session* aSession, void* aUser);

ILibWebServer_ServerToken ILibWebServer_Create(ILibBaseChain_t* aChain, const ILibWebServer_Config* aConfig,
                                               ILibWebServer_OnSession aOnSession, void* aUser);
// 0 when no socket could be opened (logged).
unsigned short ILibWebServer_GetPortNumber(ILibWebServer_ServerToken aServer);

void ILibWebServerSession_SetOnSessionReceive(ILibWebServer_Session* aSession, ILibWebServer_OnReceive aSink,
                                              void* aUser);
void* ILibWebServerSession_GetUser(ILibWebServer_Session* aSession);               // receive sink's user
void* ILibWebServerSession_GetPresentationModule(ILibWebServer_Session* aSession); // Create's user
void ILibWebServerSession_SetOnSendOKSink(ILibWebServer_Session* aSession, ILibWebServer_SessionSink aSink,
                                          void* aUser);
void ILibWebServerSession_SetOnDisconnectSink(ILibWebServer_Session* aSession, ILibWebServer_SessionSink aSink,
                                              void* aUser);

// Re-entrant for the holding thread.
void ILibWebServerSession_Lock(ILibWebServer_Session* aSession);
void ILibWebServerSession_Unlock(ILibWebServer_Session* aSession);
void ILibWebServer_AddRef(ILibWebServer_Session* aSession);
void ILibWebServer_Release(ILibWebServer_Session* aSession);

void* ILibWebServerSession_GetUPnPHook(ILibWebServer_Session* aSession);
const char* ILibWebServerSession_GetServerUserAgent(ILibWebServer_Session* aSession);
packetheader* ILibWebServerSession_GetHeader(ILibWebServer_Session* aSession); // current request; null between
int ILibWebServerSession_GetSocket(ILibWebServer_Session* aSession);           // -1 once closed
uint32_t ILibWebServer_GetLocalInterface(ILibWebServer_Session* aSession);     // IPv4, network order

// Results of the sending calls.
enum {
    ILibWebServer_AllDataSent = 0,
    ILibWebServer_NotAllDataSent = 1,            // queued; the send-OK sink follows once written
    ILibWebServer_SendResultedInDisconnect = -2, // sent; the connection closes (answer ends with the connection)
    ILibWebServer_SendFailed = -1                // the session is closed, or the call came out of turn
};

// Answer head (the server takes the packet). The server frames the body: the
// packet's Content-Length, else chunked for an HTTP/1.1 request whose
// no-chunking flag is clear, else until close. No body is sent for HEAD, 1xx,
// 204 and 304.
int ILibWebServer_StreamHeader(ILibWebServer_Session* aSession, packetheader* aPacket, int aReserved);
// Body bytes. ownership: 0 the server takes the zoMalloc'd buffer, 1 static
// (must stay valid until sent), 2 taken back at return (copied). done ends the
// answer.
int ILibWebServer_StreamBody(ILibWebServer_Session* aSession, char* aBuffer, int aLength, int aOwnership, int aDone);
// Body bytes straight from a file (sendfile). The server sends from a
// duplicate of aFd of its own, made once per answer and file and closed when
// the answer ends, so the caller may close aFd at any time after the call.
int ILibWebServer_StreamFile(ILibWebServer_Session* aSession, int aFd, uint64_t aOffset, uint64_t aLength, int aDone);
// A whole answer given as raw bytes (head and body), same ownership and results.
int ILibWebServer_Send_Raw(ILibWebServer_Session* aSession, char* aBuffer, int aLength, int aOwnership, int aDone);
// Ends the current answer short, on any thread: the connection closes at once
// without the rest of the body (no final chunk, short of a Content-Length),
// so the client sees a failed transfer. The disconnect sink follows.
void ILibWebServer_CutAnswer(ILibWebServer_Session* aSession);
// 1 when the peer closed or reset its end of the connection.
int ILibWebServerSession_PeerClosed(ILibWebServer_Session* aSession);
// A head-only answer: status line, "Content-Length: 0" and the "Server" text.
int ILibWebServerSession_HeaderResponse(ILibWebServer_Session* aSession, int aStatus, const char* aReason, int aDone);

// The session's own idle bound from now on (ms; 0: the server's idleTimeoutMs
// again). Any thread.
void ILibWebServer_SetIdleTimeout(ILibWebServer_Session* aSession, uint32_t aMilliseconds);
void ILibWebServer_SetSendBufferSize(ILibWebServer_Session* aSession, int aBytes);
// qos 0 default; 2 and 4 map to higher socket priorities (IP TOS as well).
void ILibWebServer_SetQOSPriority(ILibWebServer_Session* aSession, int aReserved, int aQOS);

#endif
