#include "platform/ILib/ILibWebServer.h"

#include "platform/ILib/ILibHTTPParser.h"
#include "platform/ILib/ILibSocket.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <netinet/ip.h>
#include <sys/socket.h>

namespace {

const int kLogModule = 11;
const size_t kReadChunk = 65536;
const size_t kMaxPendingInput = 65536;
const uint64_t kAcceptPauseMs = 100;
// Answers completed back to back for one session in one pass of the loop; a
// longer pipeline goes on in the next pass, which does not block.
const int kAnswersPerPass = 64;

enum Framing { kFrame_None, kFrame_Length, kFrame_Chunked, kFrame_Close };

struct OutItem {
    // Either bytes (owned block or copied string) or a file range.
    std::string copy;
    char* owned = nullptr;
    size_t length = 0;
    size_t sent = 0;
    int file = -1;
    uint64_t fileOffset = 0;
    uint64_t fileLeft = 0;

    const char* Data() const { return owned != nullptr ? owned : copy.data(); }
};

uint64_t sNow(ILibBaseChain_t* chain)
{
    return ILibChain_NowMs(chain);
}

} // namespace

struct ILibWebServer_Server {
    ILibChain_Link link;
    struct Impl* impl;
};

struct Impl {
    ILibBaseChain_t* chain;
    ILibWebServer_Server* token;
    ILibWebServer_Config config;
    std::vector<uint32_t> bindAddresses;
    std::string serverUserAgent;
    std::vector<int> listeners;
    uint16_t port = 0;
    ILibWebServer_OnSession onSession;
    void* user;
    std::vector<ILibWebServer_Session*> sessions; // loop thread
    bool stopped = false;
    uint64_t acceptPausedUntil = 0; // out of descriptors: the listeners rest until then
};

struct ILibWebServer_Session {
    Impl* server;
    std::recursive_mutex lock;
    std::atomic<int> refs{1}; // the connection's own reference
    int fd;
    uint32_t localAddress;
    uint32_t peerAddress;
    uint16_t peerPort;
    ILibHTTPParser* parser;
    std::string input;       // received, not yet given to the parser
    bool peerClosed = false;  // EOF seen
    bool closed = false;      // socket closed
    bool broken = false;      // send failed: close at the next pass
    bool disconnectReported = false;
    bool inRequest = false;   // a request head was delivered and its answer is not complete
    bool requestDone = false; // the whole request was delivered
    packetheader* request = nullptr;
    bool headRequest = false;
    // Answer state.
    bool answerStarted = false;
    bool answerDone = false;
    bool noBody = false;
    Framing framing = kFrame_None;
    uint64_t lengthLeft = 0;
    bool closeAfter = false;
    std::deque<OutItem> out;
    size_t outBytes = 0;
    bool owesSendOK = false;
    // Sinks.
    ILibWebServer_OnReceive onReceive = nullptr;
    void* receiveUser = nullptr;
    ILibWebServer_SessionSink onSendOK = nullptr;
    void* sendOKUser = nullptr;
    ILibWebServer_SessionSink onDisconnect = nullptr;
    void* disconnectUser = nullptr;
    uint64_t lastActivity = 0;
    uint64_t headStart = 0;
    uint64_t waitingSince = 0; // accepted, or last answer completed: waiting for a head since
};

typedef ILibWebServer_Session Session;

// ---- sending (any thread, session lock held) ----

static void sQueueCopy(Session* s, const char* data, size_t length)
{
    if (length == 0)
        return;
    if (!s->out.empty() && s->out.back().file < 0 && s->out.back().owned == nullptr &&
        s->out.back().copy.size() + length <= 65536 && s->out.back().sent == 0) {
        s->out.back().copy.append(data, length);
        s->out.back().length += length;
    } else {
        OutItem item;
        item.copy.assign(data, length);
        item.length = length;
        s->out.push_back(std::move(item));
    }
    s->outBytes += length;
}

static void sQueueOwned(Session* s, char* data, size_t length)
{
    if (length == 0) {
        zoFree(data);
        return;
    }
    OutItem item;
    item.owned = data;
    item.length = length;
    s->out.push_back(std::move(item));
    s->outBytes += length;
}

static void sFreeItem(OutItem& item)
{
    zoFree(item.owned);
    item.owned = nullptr;
}

// Writes what the socket takes now. False when the socket failed.
static bool sFlush(Session* s)
{
    if (s->closed || s->broken)
        return false;
    bool moved = false;
    while (!s->out.empty()) {
        OutItem& item = s->out.front();
        ssize_t n;
        if (item.file >= 0) {
            // 2 MiB per call: longer sendfile calls measured slower on loopback.
            size_t want = item.fileLeft > (uint64_t)(2u << 20) ? (size_t)(2u << 20) : (size_t)item.fileLeft;
            n = ILibSocket_SendFile(s->fd, item.file, &item.fileOffset, want);
            if (n > 0) {
                item.fileLeft -= (uint64_t)n;
                s->outBytes -= (size_t)n;
                moved = true;
                if (item.fileLeft == 0)
                    s->out.pop_front();
                continue;
            }
            if (n == 0 && want > 0) {
                // The file ended before the length promised: the answer cannot be completed.
                zoLog(kzoLog_Warning, kLogModule, "ILibWebServer: file shorter than announced\n");
                s->broken = true;
                return false;
            }
            if (n == -2)
                break;
        } else {
            n = ILibSocket_Send(s->fd, item.Data() + item.sent, item.length - item.sent);
            if (n > 0) {
                item.sent += (size_t)n;
                s->outBytes -= (size_t)n;
                moved = true;
                if (item.sent == item.length) {
                    sFreeItem(item);
                    s->out.pop_front();
                }
                continue;
            }
        }
        if (n < 0) {
            s->broken = true;
            return false;
        }
        break;
    }
    if (moved)
        s->lastActivity = sNow(s->server->chain);
    return true;
}

static int sResultAfterSend(Session* s, bool done)
{
    bool onLoop = ILibChain_IsOnChainThread(s->server->chain) != 0;
    if (!sFlush(s))
        return ILibWebServer_SendFailed;
    if (!s->out.empty()) {
        s->owesSendOK = true;
        if (!onLoop)
            ILibForceUnBlockChain(s->server->chain);
        return ILibWebServer_NotAllDataSent;
    }
    if (done) {
        if (!onLoop)
            ILibForceUnBlockChain(s->server->chain);
        return s->closeAfter ? ILibWebServer_SendResultedInDisconnect : ILibWebServer_AllDataSent;
    }
    return ILibWebServer_AllDataSent;
}

static bool sUsable(Session* s)
{
    return s != nullptr && !s->closed && !s->broken && s->inRequest && !s->answerDone;
}

int ILibWebServer_StreamHeader(ILibWebServer_Session* s, packetheader* packet, int)
{
    std::lock_guard<std::recursive_mutex> guard(s->lock);
    if (!sUsable(s) || s->answerStarted) {
        ILibDestructPacket(packet);
        return ILibWebServer_SendFailed;
    }
    int status = packet->StatusCode > 0 ? packet->StatusCode : 200;
    s->noBody = s->headRequest || (status >= 100 && status < 200) || status == 204 || status == 304;
    bool v11 = ILibRequestIsV11OrBetter(s->request) != 0;
    // An HTTP/1.0 peer keeps the connection only when it asked for it.
    bool keepAlive10 = !v11 && ILibRequestHasConnectionKeepAlive(s->request);
    bool wantsClose = ILibRequestHasConnectionClose(s->request) || (!v11 && !keepAlive10) ||
                      ILibRequestHasConnectionClose(packet) || s->peerClosed;
    packetheader_field_node* length = ILibRequestGetHeader(packet, "Content-Length");
    uint64_t declared = 0;
    bool hasLength = false;
    if (length != nullptr) {
        char* end = nullptr;
        unsigned long long v = strtoull(length->FieldData, &end, 10);
        if (end != length->FieldData && *end == 0) {
            declared = v;
            hasLength = true;
        }
    }
    if (s->noBody) {
        s->framing = kFrame_None;
    } else if (hasLength) {
        s->framing = kFrame_Length;
        s->lengthLeft = declared;
    } else if (ILibRequestIsV11OrBetter(s->request) && !s->request->NoChunking &&
               !ILibRequestHasHeader(packet, "Transfer-Encoding")) {
        s->framing = kFrame_Chunked;
        ILibAddHeader(packet, "Transfer-Encoding", "chunked");
    } else {
        s->framing = kFrame_Close;
        wantsClose = true;
    }
    if (wantsClose) {
        s->closeAfter = true;
        if (!ILibRequestHasConnectionClose(packet))
            ILibAddHeader(packet, "Connection", "close");
    } else if (keepAlive10 && !ILibRequestHasHeader(packet, "Connection")) {
        ILibAddHeader(packet, "Connection", "keep-alive");
    }
    int rawLength = 0;
    char* raw = ILibPacket_GetRaw(packet, &rawLength);
    ILibDestructPacket(packet);
    sQueueOwned(s, raw, (size_t)rawLength);
    s->answerStarted = true;
    return sResultAfterSend(s, false);
}

// Appends body bytes with the framing of the answer.
static void sFrameBody(Session* s, char* buffer, size_t length, int ownership, bool done)
{
    if (s->noBody || length == 0) {
        if (ownership == 0)
            zoFree(buffer);
    } else {
        if (s->framing == kFrame_Length) {
            if ((uint64_t)length > s->lengthLeft) {
                zoLog(kzoLog_Warning, kLogModule, "ILibWebServer: body longer than its Content-Length (cut)\n");
                length = (size_t)s->lengthLeft;
            }
            s->lengthLeft -= length;
        }
        if (s->framing == kFrame_Chunked && length > 0) {
            char size[24];
            int n = snprintf(size, sizeof size, "%zx\r\n", length);
            sQueueCopy(s, size, (size_t)n);
        }
        if (ownership == 0)
            sQueueOwned(s, buffer, length);
        else
            sQueueCopy(s, buffer, length);
        if (s->framing == kFrame_Chunked)
            sQueueCopy(s, "\r\n", 2);
    }
    if (done) {
        if (s->framing == kFrame_Chunked && !s->noBody)
            sQueueCopy(s, "0\r\n\r\n", 5);
        if (s->framing == kFrame_Length && s->lengthLeft != 0) {
            zoLog(kzoLog_Warning, kLogModule, "ILibWebServer: answer ended before its Content-Length\n");
            s->closeAfter = true; // the peer cannot find the next answer otherwise
        }
        s->answerDone = true;
    }
}

int ILibWebServer_StreamBody(ILibWebServer_Session* s, char* buffer, int length, int ownership, int done)
{
    std::lock_guard<std::recursive_mutex> guard(s->lock);
    if (!sUsable(s) || !s->answerStarted || length < 0) {
        if (ownership == 0)
            zoFree(buffer);
        return ILibWebServer_SendFailed;
    }
    sFrameBody(s, buffer, (size_t)length, ownership, done != 0);
    return sResultAfterSend(s, done != 0);
}

int ILibWebServer_StreamFile(ILibWebServer_Session* s, int fd, uint64_t offset, uint64_t length, int done)
{
    std::lock_guard<std::recursive_mutex> guard(s->lock);
    if (!sUsable(s) || !s->answerStarted || fd < 0)
        return ILibWebServer_SendFailed;
    if (!s->noBody && length > 0) {
        if (s->framing == kFrame_Length) {
            if (length > s->lengthLeft)
                length = s->lengthLeft;
            s->lengthLeft -= length;
        }
        if (s->framing == kFrame_Chunked) {
            char size[24];
            int n = snprintf(size, sizeof size, "%llx\r\n", (unsigned long long)length);
            sQueueCopy(s, size, (size_t)n);
        }
        OutItem item;
        item.file = fd;
        item.fileOffset = offset;
        item.fileLeft = length;
        s->out.push_back(std::move(item));
        s->outBytes += (size_t)std::min<uint64_t>(length, SIZE_MAX / 2);
        if (s->framing == kFrame_Chunked)
            sQueueCopy(s, "\r\n", 2);
    }
    sFrameBody(s, nullptr, 0, 1, done != 0);
    return sResultAfterSend(s, done != 0);
}

int ILibWebServer_Send_Raw(ILibWebServer_Session* s, char* buffer, int length, int ownership, int done)
{
    std::lock_guard<std::recursive_mutex> guard(s->lock);
    if (!sUsable(s) || length < 0) {
        if (ownership == 0)
            zoFree(buffer);
        return ILibWebServer_SendFailed;
    }
    if (!s->answerStarted) {
        s->answerStarted = true;
        s->framing = kFrame_Close; // raw bytes: framed by the caller
        // A raw head that says "Connection: close" ends the connection; one
        // to an HTTP/1.0 request stays open only when both ends said keep-alive.
        std::string head(buffer, (size_t)std::min(length, 4096));
        for (char& c : head)
            c = (char)tolower((unsigned char)c);
        bool saysKeepAlive = head.find("\nconnection: keep-alive") != std::string::npos ||
                             head.find("\nconnection:keep-alive") != std::string::npos;
        if (ILibRequestHasConnectionClose(s->request) ||
            (!ILibRequestIsV11OrBetter(s->request) &&
             !(saysKeepAlive && ILibRequestHasConnectionKeepAlive(s->request))))
            s->closeAfter = true;
        if (head.find("\nconnection: close") != std::string::npos ||
            head.find("\nconnection:close") != std::string::npos)
            s->closeAfter = true;
    }
    if (ownership == 0)
        sQueueOwned(s, buffer, (size_t)length);
    else
        sQueueCopy(s, buffer, (size_t)length);
    if (done)
        s->answerDone = true;
    return sResultAfterSend(s, done != 0);
}

int ILibWebServerSession_HeaderResponse(ILibWebServer_Session* s, int status, const char* reason, int done)
{
    packetheader* p = ILibCreateEmptyPacket();
    if (ILibSetStatusCode(p, status, reason != nullptr ? reason : "") != 0)
        ILibSetStatusCode(p, status, "");
    if (!s->server->serverUserAgent.empty())
        ILibAddHeader(p, "Server", s->server->serverUserAgent.c_str());
    ILibAddHeader(p, "Content-Length", "0");
    std::lock_guard<std::recursive_mutex> guard(s->lock);
    int r = ILibWebServer_StreamHeader(s, p, 0);
    if (r < 0 || !done)
        return r;
    return ILibWebServer_StreamBody(s, nullptr, 0, 1, 1);
}

// ---- session accessors ----

void ILibWebServerSession_SetOnSessionReceive(ILibWebServer_Session* s, ILibWebServer_OnReceive sink, void* user)
{
    std::lock_guard<std::recursive_mutex> guard(s->lock);
    s->onReceive = sink;
    s->receiveUser = user;
}

void* ILibWebServerSession_GetUser(ILibWebServer_Session* s)
{
    return s->receiveUser;
}

void* ILibWebServerSession_GetPresentationModule(ILibWebServer_Session* s)
{
    return s->server->user;
}

void ILibWebServerSession_SetOnSendOKSink(ILibWebServer_Session* s, ILibWebServer_SessionSink sink, void* user)
{
    std::lock_guard<std::recursive_mutex> guard(s->lock);
    s->onSendOK = sink;
    s->sendOKUser = user;
}

void ILibWebServerSession_SetOnDisconnectSink(ILibWebServer_Session* s, ILibWebServer_SessionSink sink, void* user)
{
    std::lock_guard<std::recursive_mutex> guard(s->lock);
    s->onDisconnect = sink;
    s->disconnectUser = user;
}

void ILibWebServerSession_Lock(ILibWebServer_Session* s)
{
    s->lock.lock();
}

void ILibWebServerSession_Unlock(ILibWebServer_Session* s)
{
    s->lock.unlock();
}

void ILibWebServer_AddRef(ILibWebServer_Session* s)
{
    s->refs.fetch_add(1);
}

void ILibWebServer_Release(ILibWebServer_Session* s)
{
    ILibBaseChain_t* chain = s->server->chain; // the loop may free the session once the count is 0
    bool onLoop = ILibChain_IsOnChainThread(chain) != 0;
    int left = s->refs.fetch_sub(1) - 1;
    zoAssert(left >= 0);
    if (left == 0 && !onLoop)
        ILibForceUnBlockChain(chain);
}

void* ILibWebServerSession_GetUPnPHook(ILibWebServer_Session* s)
{
    return s->server->config.upnpHook;
}

const char* ILibWebServerSession_GetServerUserAgent(ILibWebServer_Session* s)
{
    return s->server->serverUserAgent.c_str();
}

packetheader* ILibWebServerSession_GetHeader(ILibWebServer_Session* s)
{
    return s->request;
}

int ILibWebServerSession_GetSocket(ILibWebServer_Session* s)
{
    return s->closed ? -1 : s->fd;
}

uint32_t ILibWebServer_GetLocalInterface(ILibWebServer_Session* s)
{
    return s->localAddress;
}

void ILibWebServer_SetSendBufferSize(ILibWebServer_Session* s, int bytes)
{
    std::lock_guard<std::recursive_mutex> guard(s->lock);
    if (!s->closed)
        ILibSocket_SetSendBufferSize(s->fd, bytes);
}

void ILibWebServer_SetQOSPriority(ILibWebServer_Session* s, int, int qos)
{
    std::lock_guard<std::recursive_mutex> guard(s->lock);
    if (s->closed)
        return;
    int priority = qos >= 4 ? 5 : qos >= 2 ? 4 : 0;
    ILibSocket_SetPriority(s->fd, priority);
    int tos = qos >= 4 ? 0xA0 : qos >= 2 ? 0x80 : 0; // CS5 / CS4
    setsockopt(s->fd, IPPROTO_IP, IP_TOS, &tos, sizeof tos);
}

// ---- loop side ----

static void sCloseSocket(Session* s)
{
    std::lock_guard<std::recursive_mutex> guard(s->lock);
    if (s->closed)
        return;
    s->closed = true;
    ILibSocket_Close(s->fd);
    for (OutItem& item : s->out)
        sFreeItem(item);
    s->out.clear();
    s->outBytes = 0;
}

// Closes the connection and tells the disconnect sink (once).
static void sEndSession(Session* s)
{
    ILibWebServer_SessionSink sink = nullptr;
    void* user = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(s->lock);
        if (s->disconnectReported) {
            sCloseSocket(s);
            return;
        }
        s->disconnectReported = true;
        sCloseSocket(s);
        sink = s->onDisconnect;
        user = s->disconnectUser;
    }
    if (sink != nullptr)
        sink(s, user);
    ILibWebServer_Release(s);
}

static void sSendError(Session* s, int status, const char* reason)
{
    std::lock_guard<std::recursive_mutex> guard(s->lock);
    if (s->request == nullptr) {
        s->request = ILibCreateEmptyPacket(); // answers need a request to frame against
        ILibSetVersion(s->request, "1.0", 3);
    }
    s->inRequest = true;
    s->requestDone = true;
    s->closeAfter = true;
    ILibWebServerSession_HeaderResponse(s, status, reason, 1);
}

// The major number of the request's HTTP version.
static long MajorVersion(const packetheader* request)
{
    return request != nullptr && request->Version != nullptr ? strtol(request->Version, nullptr, 10) : 0;
}

// Delivers what the parser holds to the receive sink.
static void sDeliver(Session* s)
{
    size_t length = 0;
    char* body = ILibHTTPParser_Body(s->parser, &length);
    bool complete = ILibHTTPParser_Complete(s->parser) != 0;
    ILibWebServer_OnReceive sink = s->onReceive;
    if (sink == nullptr) {
        if (complete) {
            s->requestDone = true;
            ILibWebServerSession_HeaderResponse(s, 404, "Not Found", 1);
        }
        ILibHTTPParser_Consume(s->parser, length);
        return;
    }
    int begin = 0;
    if (complete)
        s->requestDone = true;
    sink(s, 0, s->request, body, &begin, (int)length, complete ? 1 : 0);
    if (begin > 0)
        ILibHTTPParser_Consume(s->parser, (size_t)std::min<int>(begin, (int)length));
}

static void sPump(Session* s)
{
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> guard(s->lock);
            if (s->closed || s->broken)
                return;
        }
        if (s->requestDone)
            return; // the answer completes first
        if (s->input.empty())
            return;
        size_t used = 0;
        int result = ILibHTTPParser_Feed(s->parser, s->input.data(), s->input.size(), &used,
                                         s->server->config.maxBodyBytes);
        s->input.erase(0, used);
        if (result != ILibHTTPParser_Ok) {
            const char* reason = "Bad Request";
            int status = 400;
            if (result == ILibHTTPParser_HeaderTooLarge || result == ILibHTTPParser_TooManyHeaders) {
                status = 431;
                reason = "Request Header Fields Too Large";
            } else if (result == ILibHTTPParser_BodyTooLarge) {
                status = 413;
                reason = "Payload Too Large";
            }
            zoLog(kzoLog_Info, kLogModule, "ILibWebServer: refusing a request (%d)\n", status);
            std::lock_guard<std::recursive_mutex> guard(s->lock);
            if (!s->inRequest || !s->answerStarted)
                sSendError(s, status, reason);
            else
                s->broken = true;
            return;
        }
        if (ILibHTTPParser_Started(s->parser) && s->headStart == 0)
            s->headStart = sNow(s->server->chain);
        if (!s->inRequest && ILibHTTPParser_HeadReady(s->parser)) {
            std::lock_guard<std::recursive_mutex> guard(s->lock);
            s->inRequest = true;
            s->request = ILibHTTPParser_TakeHead(s->parser);
            s->request->ReceivingAddress = s->localAddress;
            s->request->SourceAddress = s->peerAddress;
            s->request->SourcePort = s->peerPort;
            s->headRequest = ILibRequestGetMethod(s->request) == ILibMethod_HEAD;
            if (MajorVersion(s->request) >= 2) {
                zoLog(kzoLog_Info, kLogModule, "ILibWebServer: refusing a request (505)\n");
                sSendError(s, 505, "HTTP Version Not Supported");
                return;
            }
            // "Expect: 100-continue": the body follows once we say so.
            packetheader_field_node* expect = ILibRequestGetHeader(s->request, "Expect");
            if (expect != nullptr && expect->FieldDataLength == 12 &&
                strncasecmp(expect->FieldData, "100-continue", 12) == 0 && ILibRequestIsV11OrBetter(s->request) &&
                !ILibHTTPParser_Complete(s->parser))
                sQueueCopy(s, "HTTP/1.1 100 Continue\r\n\r\n", 25);
        }
        if (s->inRequest) {
            size_t buffered = 0;
            ILibHTTPParser_Body(s->parser, &buffered);
            if (buffered > 0 || ILibHTTPParser_Complete(s->parser) || used > 0)
                sDeliver(s);
        }
        if (used == 0)
            return;
    }
}

// The answer is written: reset for the next request, or close.
static void sFinishAnswer(Session* s)
{
    bool close;
    {
        std::lock_guard<std::recursive_mutex> guard(s->lock);
        close = s->closeAfter || !s->requestDone;
        ILibDestructPacket(s->request);
        s->request = nullptr;
        s->inRequest = false;
        s->requestDone = false;
        s->answerStarted = false;
        s->answerDone = false;
        s->owesSendOK = false; // the answer ended with its last call: no send-OK is owed
        s->noBody = false;
        s->framing = kFrame_None;
        s->lengthLeft = 0;
        s->headStart = 0;
        s->waitingSince = sNow(s->server->chain);
        ILibHTTPParser_Next(s->parser);
    }
    if (close)
        sEndSession(s);
    else
        sPump(s);
}

static bool sFinishable(Session* s)
{
    std::lock_guard<std::recursive_mutex> guard(s->lock);
    return !s->closed && !s->broken && s->answerDone && s->out.empty();
}

// Completes the written answer and serves the requests already buffered
// behind it, up to kAnswersPerPass of them.
static void sFinishAnswers(Session* s)
{
    for (int n = 0; n < kAnswersPerPass && sFinishable(s); ++n)
        sFinishAnswer(s);
}

static void sOnReadable(Session* s)
{
    char buffer[kReadChunk];
    for (int rounds = 0; rounds < 4 && s->input.size() < kMaxPendingInput; ++rounds) {
        ssize_t n = ILibSocket_Receive(s->fd, buffer, sizeof buffer);
        if (n == -2)
            break;
        if (n <= 0) {
            s->peerClosed = true;
            break;
        }
        s->input.append(buffer, (size_t)n);
        std::lock_guard<std::recursive_mutex> guard(s->lock);
        s->lastActivity = sNow(s->server->chain);
        if ((size_t)n < sizeof buffer)
            break;
    }
    sPump(s);
}

// Still reading (or waiting for) a request head: nothing is being answered or streamed.
static bool sEvictable(Session* s)
{
    std::lock_guard<std::recursive_mutex> guard(s->lock);
    return !s->closed && !s->broken && !s->inRequest && s->out.empty();
}

static void sAccept(Impl* impl, int listener)
{
    for (int i = 0; i < 64; ++i) {
        uint32_t peer = 0;
        uint16_t peerPort = 0;
        int fd = ILibSocket_Accept(listener, &peer, &peerPort);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The connection stays pending and the listener readable: rest, do not spin.
                zoLog(kzoLog_Warning, kLogModule, "ILibWebServer: cannot accept (errno %d), pausing\n", errno);
                impl->acceptPausedUntil = sNow(impl->chain) + kAcceptPauseMs;
            }
            return;
        }
        size_t fromPeer = 0;
        size_t open = 0;
        Session* oldestHead = nullptr; // the longest wait for a request head
        for (Session* s : impl->sessions)
            if (!s->closed) {
                ++open;
                if (s->peerAddress == peer)
                    ++fromPeer;
                if (sEvictable(s) && (oldestHead == nullptr || s->waitingSince < oldestHead->waitingSince))
                    oldestHead = s;
            }
        if (open >= impl->config.maxSessions && fromPeer < impl->config.maxSessionsPerPeer && oldestHead != nullptr) {
            // A full table gives way to the newcomer: slow heads cannot pin every session.
            zoLog(kzoLog_Info, kLogModule, "ILibWebServer: session limit reached, closing the oldest waiting one\n");
            sEndSession(oldestHead);
            --open;
        }
        if (open >= impl->config.maxSessions || fromPeer >= impl->config.maxSessionsPerPeer) {
            static const char kBusy[] =
                "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            ILibSocket_Send(fd, kBusy, sizeof kBusy - 1);
            ILibSocket_Close(fd);
            zoLog(kzoLog_Warning, kLogModule, "ILibWebServer: session limit reached, connection refused\n");
            continue;
        }
        Session* s = new (zoMalloc(sizeof(Session))) Session();
        s->server = impl;
        s->fd = fd;
        s->localAddress = ILibSocket_LocalAddress(fd);
        s->peerAddress = peer;
        s->peerPort = peerPort;
        ILibHTTPParser_Limits limits{impl->config.maxHeaderBytes, impl->config.maxHeaderCount,
                                     impl->config.maxBodyBytes};
        s->parser = ILibHTTPParser_Create(ILibHTTPParser_Request, &limits);
        s->lastActivity = sNow(impl->chain);
        s->waitingSince = s->lastActivity;
        ILibSocket_SetSendBufferSize(fd, (int)impl->config.sendBufferSize);
        impl->sessions.push_back(s);
        if (impl->onSession != nullptr)
            impl->onSession(s, impl->user);
    }
}

// Clears the owed send-OK and tells the session's sink, outside the lock.
static void sSendOK(Session* s)
{
    ILibWebServer_SessionSink sink;
    void* user;
    {
        std::lock_guard<std::recursive_mutex> guard(s->lock);
        s->owesSendOK = false;
        sink = s->onSendOK;
        user = s->sendOKUser;
    }
    if (sink != nullptr)
        sink(s, user);
}

static void sFreeSession(Session* s)
{
    sCloseSocket(s);
    ILibDestructPacket(s->request);
    ILibHTTPParser_Destroy(s->parser);
    s->~Session();
    zoFree(s);
}

static void sPreSelect(void* object, ILibChain_PollSet* set, int* blockTimeMs)
{
    Impl* impl = static_cast<ILibWebServer_Server*>(object)->impl;
    if (impl->stopped)
        return;
    uint64_t now = sNow(impl->chain);
    if (now >= impl->acceptPausedUntil) {
        for (int l : impl->listeners)
            ILibChain_PollSet_Add(set, l, ILibChain_Readable);
    } else {
        uint64_t left = impl->acceptPausedUntil - now;
        if (*blockTimeMs < 0 || (uint64_t)*blockTimeMs > left)
            *blockTimeMs = (int)left;
    }
    size_t kept = 0;
    for (size_t i = 0; i < impl->sessions.size(); ++i) {
        Session* s = impl->sessions[i];
        bool finish = false;
        bool sendOK = false;
        bool broken = false; // set by a failed send on any thread: read under the lock
        {
            std::lock_guard<std::recursive_mutex> guard(s->lock);
            if (!s->closed) {
                if (s->broken) {
                    broken = true;
                } else if (s->answerDone && s->out.empty()) {
                    finish = true;
                } else if (s->owesSendOK && s->out.empty()) {
                    sendOK = true;
                }
            }
        }
        if (broken)
            sEndSession(s);
        else if (finish)
            sFinishAnswers(s);
        else if (sendOK)
            sSendOK(s);
        if (!s->closed && !s->inRequest && !s->input.empty())
            sPump(s);
        if (!s->closed && s->peerClosed && !s->inRequest)
            sEndSession(s); // nothing more will come
        if (s->closed && s->refs.load() == 0) {
            sFreeSession(s);
            continue;
        }
        impl->sessions[kept++] = s;
        if (s->closed)
            continue;
        // Time-outs: a head that does not come, or nothing moving while the peer should act.
        uint64_t idle;
        bool waitingForPeer;
        {
            std::lock_guard<std::recursive_mutex> guard(s->lock);
            idle = now > s->lastActivity ? now - s->lastActivity : 0;
            waitingForPeer = !s->inRequest || !s->requestDone || !s->out.empty();
        }
        if (s->headStart != 0 && !s->inRequest && now - s->headStart >= impl->config.headTimeoutMs) {
            zoLog(kzoLog_Info, kLogModule, "ILibWebServer: request head timed out\n");
            sEndSession(s);
            continue;
        }
        if (waitingForPeer && idle >= impl->config.idleTimeoutMs) {
            zoLog(kzoLog_Info, kLogModule, "ILibWebServer: idle session closed\n");
            sEndSession(s);
            continue;
        }
        int events = 0;
        if (!s->peerClosed && s->input.size() < kMaxPendingInput)
            events |= ILibChain_Readable;
        {
            std::lock_guard<std::recursive_mutex> guard(s->lock);
            if (!s->out.empty())
                events |= ILibChain_Writable;
        }
        if (events != 0)
            ILibChain_PollSet_Add(set, s->fd, events);
        if (sFinishable(s))
            *blockTimeMs = 0; // a pipeline goes on in the next pass
        if (waitingForPeer) {
            uint64_t left = impl->config.idleTimeoutMs - idle;
            if (s->headStart != 0 && !s->inRequest) {
                uint64_t headLeft = impl->config.headTimeoutMs - (now - s->headStart);
                left = std::min(left, headLeft);
            }
            if (*blockTimeMs < 0 || (uint64_t)*blockTimeMs > left)
                *blockTimeMs = (int)std::min<uint64_t>(left, 1u << 30);
        }
    }
    impl->sessions.resize(kept);
}

static void sPostSelect(void* object, int, ILibChain_PollSet* set)
{
    Impl* impl = static_cast<ILibWebServer_Server*>(object)->impl;
    if (impl->stopped)
        return;
    for (int l : impl->listeners)
        if (ILibChain_PollSet_Ready(set, l) & ILibChain_Readable)
            sAccept(impl, l);
    size_t count = impl->sessions.size();
    for (size_t i = 0; i < count; ++i) {
        Session* s = impl->sessions[i];
        if (s->closed)
            continue;
        int ready = ILibChain_PollSet_Ready(set, s->fd);
        if (ready == 0)
            continue;
        if (ready & ILibChain_Writable) {
            std::lock_guard<std::recursive_mutex> guard(s->lock);
            sFlush(s);
        }
        if (ready & (ILibChain_Readable | ILibChain_Error))
            sOnReadable(s);
        bool finish = false, sendOK = false, broken = false;
        {
            std::lock_guard<std::recursive_mutex> guard(s->lock);
            broken = !s->closed && s->broken;
            if (!s->closed && !s->broken && s->out.empty()) {
                finish = s->answerDone;
                sendOK = !finish && s->owesSendOK;
            }
        }
        if (broken) {
            sEndSession(s);
        } else if (finish) {
            sFinishAnswers(s);
        } else if (sendOK) {
            sSendOK(s);
        }
        if (!s->closed && s->peerClosed) {
            std::lock_guard<std::recursive_mutex> guard(s->lock);
            // A peer that closed mid-request: the request can never complete.
            if (s->inRequest && !s->requestDone && s->onReceive != nullptr) {
                ILibWebServer_OnReceive sink = s->onReceive;
                size_t length = 0;
                char* body = ILibHTTPParser_Body(s->parser, &length);
                int begin = 0;
                s->lock.unlock();
                sink(s, 1, s->request, body, &begin, (int)length, 0);
                s->lock.lock();
            }
            if (!s->inRequest || !s->requestDone || s->out.empty())
                s->broken = s->broken || (s->inRequest && !s->requestDone);
        }
        if (!s->closed && s->peerClosed && (!s->inRequest || !s->requestDone))
            sEndSession(s);
    }
}

static void sStop(void* object)
{
    Impl* impl = static_cast<ILibWebServer_Server*>(object)->impl;
    impl->stopped = true;
    for (int l : impl->listeners)
        ILibSocket_Close(l);
    impl->listeners.clear();
    for (Session* s : impl->sessions)
        if (!s->closed)
            sEndSession(s);
}

static void sDestroy(void* object)
{
    ILibWebServer_Server* token = static_cast<ILibWebServer_Server*>(object);
    Impl* impl = token->impl;
    for (Session* s : impl->sessions) {
        if (s->refs.load() != 0)
            zoLog(kzoLog_Error, kLogModule, "ILibWebServer: session %p still referenced at shutdown\n", (void*)s);
        else
            sFreeSession(s);
    }
    impl->sessions.clear();
    impl->~Impl();
    zoFree(impl);
    token->impl = nullptr;
}

ILibWebServer_ServerToken ILibWebServer_Create(ILibBaseChain_t* chain, const ILibWebServer_Config* config,
                                               ILibWebServer_OnSession onSession, void* user)
{
    ILibWebServer_ServerToken token =
        static_cast<ILibWebServer_ServerToken>(zoMallocZeroed(sizeof(ILibWebServer_Server)));
    Impl* impl = new (zoMalloc(sizeof(Impl))) Impl();
    token->impl = impl;
    token->link.PreSelect = sPreSelect;
    token->link.PostSelect = sPostSelect;
    token->link.Stop = sStop;
    token->link.Destroy = sDestroy;
    impl->chain = chain;
    impl->token = token;
    impl->config = config != nullptr ? *config : ILibWebServer_Config{};
    ILibWebServer_Config& c = impl->config;
    if (c.maxSessions == 0)
        c.maxSessions = 64;
    if (c.maxSessionsPerPeer == 0)
        c.maxSessionsPerPeer = 16;
    if (c.maxHeaderBytes == 0)
        c.maxHeaderBytes = 16384;
    if (c.maxHeaderCount == 0)
        c.maxHeaderCount = 100;
    if (c.maxBodyBytes == 0)
        c.maxBodyBytes = 4u << 20;
    if (c.headTimeoutMs == 0)
        c.headTimeoutMs = 30000;
    if (c.idleTimeoutMs == 0)
        c.idleTimeoutMs = 60000;
    for (uint32_t i = 0; config != nullptr && i < config->bindAddressCount; ++i)
        impl->bindAddresses.push_back(config->bindAddresses[i]);
    c.bindAddresses = nullptr;
    if (config != nullptr && config->serverUserAgent != nullptr)
        impl->serverUserAgent = config->serverUserAgent;
    c.serverUserAgent = nullptr;
    impl->onSession = onSession;
    impl->user = user;

    std::vector<uint32_t> addresses = impl->bindAddresses;
    if (addresses.empty())
        addresses.push_back(htonl(INADDR_ANY));
    uint16_t port = c.port;
    for (uint32_t address : addresses) {
        int l = ILibSocket_Listen(address, port, 64);
        if (l < 0) {
            zoLog(kzoLog_Error, kLogModule, "ILibWebServer: cannot listen on port %u (errno %d)\n", (unsigned)port,
                  errno);
            continue;
        }
        if (port == 0)
            port = ILibSocket_LocalPort(l); // every address on the same port
        impl->listeners.push_back(l);
    }
    impl->port = impl->listeners.empty() ? 0 : port;
    ILibAddToChain(chain, token);
    return token;
}

unsigned short ILibWebServer_GetPortNumber(ILibWebServer_ServerToken server)
{
    return server != nullptr && server->impl != nullptr ? server->impl->port : 0;
}
