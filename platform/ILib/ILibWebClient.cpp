#include "platform/ILib/ILibWebClient.h"

#include "platform/ILib/ILibError.h"
#include "platform/ILib/ILibHTTPParser.h"
#include "platform/ILib/ILibSocket.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

const int kLogModule = 11;
const size_t kReadChunk = 65536;
// A request that expects "100-continue" sends its body anyway once the head
// went out this long ago without a 1xx answer.
const uint64_t kContinueWaitMs = 1000;

struct Client;
struct Connection;
struct Pipeline;

enum ReqState { kReq_Pending, kReq_Queued, kReq_Active, kReq_Done };

struct Request {
    uintptr_t id;
    Client* client;
    sockaddr_in dest;
    int qos;
    bool single;
    std::string head;
    std::string body;
    bool streamed = false;
    bool chunkedBody = false;
    bool expectContinue = false;
    bool isHead = false;
    ILibWebClient_OnResponse handler;
    ILibWebClient_OnSendOK sendOK = nullptr;
    void* user1;
    void* user2;
    int timeoutSeconds;
    uint64_t deadline = 0;
    uint64_t queuedAt = 0; // when it joined its pipeline: the longest wait gets the next free connection
    size_t maxBody;
    ReqState state = kReq_Pending;
    int refusedCode = 0;
    bool cancelled = false;
    bool bodyEnded = false;
    bool gotContinue = false;
    bool continueWaitOver = false;
    uint64_t headSentAt = 0;
    bool answerBytes = false;
    bool retried = false;
    bool sendOKArmed = false;
    bool inHandler = false;
    Connection* conn = nullptr;
    Pipeline* pipe = nullptr;
};

enum ConnState { kConn_Connecting, kConn_Open };

struct Connection {
    int fd = -1;
    ConnState state = kConn_Connecting;
    uint64_t started = 0;
    uint64_t idleSince = 0;
    ILibHTTPParser* parser = nullptr;
    std::deque<std::string> out;
    Request* current = nullptr;
    bool reused = false;
    bool dead = false;
    uint32_t localAddress = 0;
    Pipeline* pipe = nullptr;
};

struct Pipeline {
    uint32_t address;
    uint16_t port;
    int qos;
    uintptr_t single; // 0: shared; else the request id that owns it
    std::deque<Request*> queue;
    Connection* conn = nullptr;
};

enum OpKind { kOp_Add, kOp_Cancel, kOp_Reset, kOp_Delete };

struct Op {
    OpKind kind;
    Request* request; // kOp_Add
    uintptr_t id;     // kOp_Cancel, kOp_Reset
    int seconds;
    uint32_t address; // kOp_Delete
    uint16_t port;
};

// Live requests by id: tokens stay safe after their request ended.
std::mutex gRegistryMutex;
std::unordered_map<uintptr_t, Request*> gRegistry;
uintptr_t gNextId = 1;

} // namespace

struct ILibWebClient_Module {
    ILibChain_Link link;
    Client* impl;
};

namespace {

struct Client {
    ILibBaseChain_t* chain;
    ILibWebClient_Config config;
    std::mutex mutex;
    std::vector<Op> ops; // under mutex
    bool closed = false; // under mutex: the chain ended, no request is taken
    std::vector<Pipeline*> pipelines;
    std::vector<Connection*> graveyard; // closed this pass, freed at its end
    int openConnections = 0;
};

Request* sLookup(ILibWebClient_RequestToken token)
{
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    auto it = gRegistry.find((uintptr_t)token);
    return it != gRegistry.end() ? it->second : nullptr;
}

ILibWebClient_RequestToken sToken(Request* r)
{
    return reinterpret_cast<ILibWebClient_RequestToken>(r->id);
}

uint64_t sNow(Client* c)
{
    return ILibChain_NowMs(c->chain);
}

void sPost(Client* c, const Op& op)
{
    std::lock_guard<std::mutex> lock(c->mutex);
    if (!c->closed) {
        c->ops.push_back(op);
        ILibForceUnBlockChain(c->chain); // under the lock: the chain outlives the client
    }
}

// ---- finishing ----

void sCloseConnection(Client* c, Connection* conn)
{
    if (conn == nullptr || conn->dead)
        return;
    conn->dead = true;
    ILibSocket_Close(conn->fd);
    conn->fd = -1;
    --c->openConnections;
    if (conn->pipe != nullptr && conn->pipe->conn == conn)
        conn->pipe->conn = nullptr;
    conn->current = nullptr;
    c->graveyard.push_back(conn);
}

void sReap(Client* c)
{
    for (Connection* conn : c->graveyard) {
        ILibHTTPParser_Destroy(conn->parser);
        conn->~Connection();
        zoFree(conn);
    }
    c->graveyard.clear();
}

void sDeleteRequest(Request* r)
{
    {
        std::lock_guard<std::mutex> lock(gRegistryMutex);
        gRegistry.erase(r->id);
    }
    r->~Request();
    zoFree(r);
}

// Reports the end of a request to its handler (once) and forgets it.
void sFinish(Request* r, int code, packetheader* header, char* body, int length)
{
    if (r->state == kReq_Done)
        return;
    if (r->pipe != nullptr) {
        auto& q = r->pipe->queue;
        if (!q.empty() && q.front() == r)
            q.pop_front(); // the usual case: the request in flight
        else
            q.erase(std::remove(q.begin(), q.end(), r), q.end());
    }
    if (r->conn != nullptr && r->conn->current == r)
        r->conn->current = nullptr;
    r->conn = nullptr;
    r->state = kReq_Done;
    int begin = 0;
    int pause = 0;
    static char empty[1] = {0};
    if (r->handler != nullptr)
        r->handler(sToken(r), header != nullptr ? 0 : code, header, body != nullptr ? body : empty, &begin,
                   body != nullptr ? length : 0, 1, r->user1, r->user2, &pause);
    sDeleteRequest(r);
}

void sFail(Client* c, Request* r, int code)
{
    Connection* conn = r->conn;
    if (conn != nullptr) {
        conn->current = nullptr;
        sCloseConnection(c, conn);
    }
    sFinish(r, code, nullptr, nullptr, 0);
}

// ---- sending ----

bool sFlush(Connection* conn)
{
    while (!conn->out.empty()) {
        std::string& front = conn->out.front();
        ssize_t n = ILibSocket_Send(conn->fd, front.data(), front.size());
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if ((size_t)n == front.size())
            conn->out.pop_front();
        else {
            front.erase(0, (size_t)n);
            return true;
        }
    }
    return true;
}

void sStartOnConnection(Client* c, Request* r, Connection* conn)
{
    r->conn = conn;
    r->state = kReq_Active;
    conn->current = r;
    ILibHTTPParser_Next(conn->parser);
    ILibHTTPParser_ExpectHeadAnswer(conn->parser, r->isHead);
    int seconds = r->timeoutSeconds > 0 ? r->timeoutSeconds : (int)c->config.answerTimeoutSeconds;
    r->deadline = sNow(c) + (uint64_t)seconds * 1000u;
    if (conn->state == kConn_Open) {
        r->headSentAt = sNow(c);
        conn->out.push_back(r->head);
        if (!r->streamed && !r->body.empty())
            conn->out.push_back(r->body);
        if (r->streamed)
            r->sendOKArmed = true;
    }
}

Connection* sOpen(Client* c, Pipeline* p, int* error)
{
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = p->address;
    a.sin_port = htons(p->port);
    int inProgress = 0;
    int fd = ILibSocket_Connect(&a, &inProgress);
    if (fd < 0) {
        *error = kILibError_ConnectFailed;
        return nullptr;
    }
    ILibSocket_SetSendBufferSize(fd, (int)c->config.sendBufferSize);
    Connection* conn = new (zoMalloc(sizeof(Connection))) Connection();
    conn->fd = fd;
    conn->state = inProgress ? kConn_Connecting : kConn_Open;
    conn->started = sNow(c);
    ILibHTTPParser_Limits limits{c->config.maxHeaderBytes, c->config.maxHeaderCount, 0};
    conn->parser = ILibHTTPParser_Create(ILibHTTPParser_Response, &limits);
    conn->pipe = p;
    if (!inProgress)
        conn->localAddress = ILibSocket_LocalAddress(fd);
    ++c->openConnections;
    return conn;
}

// Starts the next request of a pipeline when its connection is free.
void sKick(Client* c, Pipeline* p)
{
    // New connections are started by sKickAll, which keeps every host to its share.
    while (!p->queue.empty()) {
        Request* r = p->queue.front();
        if (r->state == kReq_Active)
            return;
        if (p->conn != nullptr && p->conn->current != nullptr)
            return;
        if (p->conn == nullptr) {
            if (c->openConnections >= (int)c->config.maxConnections) {
                // Make room by closing an idle connection elsewhere.
                for (Pipeline* other : c->pipelines)
                    if (other->conn != nullptr && other->conn->current == nullptr && other != p) {
                        sCloseConnection(c, other->conn);
                        break;
                    }
                if (c->openConnections >= (int)c->config.maxConnections)
                    return;
            }
            int error = 0;
            p->conn = sOpen(c, p, &error);
            if (p->conn == nullptr) {
                sFinish(r, error, nullptr, nullptr, 0);
                continue;
            }
        } else {
            p->conn->reused = true;
        }
        sStartOnConnection(c, r, p->conn);
        return;
    }
}

// Connections (open or being opened) to each host address.
std::unordered_map<uint32_t, uint32_t> sConnectionsPerHost(Client* c)
{
    std::unordered_map<uint32_t, uint32_t> count;
    for (Pipeline* p : c->pipelines)
        if (p->conn != nullptr && !p->conn->dead)
            ++count[p->address];
    return count;
}

// Starts what can start: requests on their pipeline's free connection first,
// then new connections, to the pipeline whose next request has waited longest,
// each host keeping to its share of the connections, so that one host's
// queue cannot starve the others.
void sKickAll(Client* c)
{
    std::vector<Pipeline*> waiting;
    for (size_t i = 0; i < c->pipelines.size(); ++i) {
        Pipeline* p = c->pipelines[i];
        if (p->conn != nullptr)
            sKick(c, p);
        if (p->conn == nullptr && !p->queue.empty() && p->queue.front()->state == kReq_Queued)
            waiting.push_back(p);
    }
    if (waiting.empty())
        return;
    std::stable_sort(waiting.begin(), waiting.end(), [](const Pipeline* a, const Pipeline* b) {
        return a->queue.front()->queuedAt < b->queue.front()->queuedAt;
    });
    std::unordered_map<uint32_t, uint32_t> perHost = sConnectionsPerHost(c);
    for (Pipeline* p : waiting) {
        if (p->conn != nullptr || p->queue.empty() || p->queue.front()->state != kReq_Queued)
            continue; // a handler called meanwhile changed it
        uint32_t& used = perHost[p->address];
        if (used >= c->config.maxConnectionsPerHost)
            continue;
        sKick(c, p);
        if (p->conn != nullptr)
            ++used;
    }
}

Pipeline* sPipelineFor(Client* c, Request* r)
{
    uintptr_t single = r->single ? r->id : 0;
    for (Pipeline* p : c->pipelines)
        if (p->address == r->dest.sin_addr.s_addr && p->port == ntohs(r->dest.sin_port) && p->qos == r->qos &&
            p->single == single)
            return p;
    Pipeline* p = new (zoMalloc(sizeof(Pipeline))) Pipeline();
    p->address = r->dest.sin_addr.s_addr;
    p->port = ntohs(r->dest.sin_port);
    p->qos = r->qos;
    p->single = single;
    c->pipelines.push_back(p);
    return p;
}

Request* sFindLive(Client* c, uintptr_t id)
{
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    auto it = gRegistry.find(id);
    if (it == gRegistry.end() || it->second->client != c)
        return nullptr;
    return it->second;
}

// Ends (as cancelled) every request for the address and port. Handlers may
// queue or cancel requests meanwhile: the victims are collected first.
void sDeleteFor(Client* c, uint32_t address, uint16_t port)
{
    std::vector<uintptr_t> doomed;
    for (size_t i = 0; i < c->pipelines.size(); ++i) {
        Pipeline* p = c->pipelines[i];
        if (p->address == address && p->port == port)
            for (Request* r : p->queue)
                doomed.push_back(r->id);
    }
    for (uintptr_t id : doomed) {
        Request* r = sFindLive(c, id);
        if (r == nullptr || r->state == kReq_Done)
            continue;
        if (r->inHandler)
            r->cancelled = true;
        else
            sFail(c, r, kILibError_Cancelled);
    }
}

void sApplyOps(Client* c)
{
    std::vector<Op> ops;
    {
        std::lock_guard<std::mutex> lock(c->mutex);
        ops.swap(c->ops);
    }
    for (const Op& op : ops) {
        if (op.kind == kOp_Add) {
            Request* r = op.request;
            if (r->refusedCode != 0 || r->cancelled) {
                sFinish(r, r->cancelled ? kILibError_Cancelled : r->refusedCode, nullptr, nullptr, 0);
                continue;
            }
            r->pipe = sPipelineFor(c, r);
            r->state = kReq_Queued;
            r->queuedAt = sNow(c);
            r->pipe->queue.push_back(r);
            continue;
        }
        if (op.kind == kOp_Delete) {
            sDeleteFor(c, op.address, op.port);
            continue;
        }
        Request* r = sFindLive(c, op.id);
        if (r == nullptr || r->state == kReq_Done)
            continue;
        if (op.kind == kOp_Reset) {
            r->deadline = sNow(c) + (uint64_t)(op.seconds > 0 ? op.seconds : 0) * 1000u;
        } else if (op.kind == kOp_Cancel) {
            if (r->state == kReq_Pending)
                r->cancelled = true; // finished when its add is applied
            else if (r->inHandler)
                r->cancelled = true;
            else
                sFail(c, r, kILibError_Cancelled);
        }
    }
}

// ---- answers ----

bool sKeepAlive(packetheader* h, ILibHTTPParser* parser)
{
    if (ILibHTTPParser_GetFraming(parser) == ILibHTTPParser_UntilClose)
        return false;
    if (ILibRequestHasConnectionClose(h))
        return false;
    if (ILibRequestIsV11OrBetter(h))
        return true;
    packetheader_field_node* f = ILibRequestGetHeader(h, "Connection");
    return f != nullptr && f->FieldDataLength == 10 && strncasecmp(f->FieldData, "keep-alive", 10) == 0;
}

// Calls the handler with body bytes so far (done clear). False when the request ended.
bool sDeliverPartial(Client* c, Request* r, Connection* conn)
{
    size_t length = 0;
    char* body = ILibHTTPParser_Body(conn->parser, &length);
    if (length == 0)
        return true;
    int begin = 0;
    int pause = 0;
    r->inHandler = true;
    r->handler(sToken(r), 0, ILibHTTPParser_Head(conn->parser), body, &begin, (int)length, 0, r->user1, r->user2,
               &pause);
    r->inHandler = false;
    if (begin > 0)
        ILibHTTPParser_Consume(conn->parser, (size_t)std::min<int>(begin, (int)length));
    if (r->cancelled) {
        sFail(c, r, kILibError_Cancelled);
        return false;
    }
    ILibHTTPParser_Body(conn->parser, &length);
    if (length > r->maxBody) {
        zoLog(kzoLog_Warning, kLogModule, "ILibWebClient: answer body over its limit (%lu bytes)\n",
              (unsigned long)r->maxBody);
        sFail(c, r, kILibError_TooLarge);
        return false;
    }
    return true;
}

// The complete answer of the current request. Keeps or closes the connection.
void sComplete(Client* c, Request* r, Connection* conn)
{
    packetheader* h = ILibHTTPParser_Head(conn->parser);
    // A connection of the request's own serves nobody after it: close it.
    bool keep = sKeepAlive(h, conn->parser) && (!r->streamed || r->bodyEnded) && conn->out.empty() &&
                (conn->pipe == nullptr || conn->pipe->single == 0);
    size_t length = 0;
    char* body = ILibHTTPParser_Body(conn->parser, &length);
    conn->current = nullptr;
    r->conn = nullptr;
    sFinish(r, 0, h, body, (int)length);
    if (conn->dead)
        return;
    if (!keep) {
        sCloseConnection(c, conn);
        return;
    }
    ILibHTTPParser_Next(conn->parser);
    conn->idleSince = sNow(c);
    conn->reused = false;
}

void sOnAnswerBytes(Client* c, Connection* conn, const char* data, size_t n)
{
    size_t pos = 0;
    while (!conn->dead && conn->current != nullptr) {
        Request* r = conn->current;
        size_t used = 0;
        int result = ILibHTTPParser_Feed(conn->parser, data + pos, n - pos, &used);
        pos += used;
        if (used > 0)
            r->answerBytes = true;
        if (result != ILibHTTPParser_Ok) {
            sFail(c, r, result == ILibHTTPParser_Malformed ? kILibError_BadAnswer : kILibError_TooLarge);
            return;
        }
        packetheader* h = ILibHTTPParser_Head(conn->parser);
        if (h != nullptr) {
            h->ReceivingAddress = conn->localAddress;
            h->SourceAddress = r->dest.sin_addr.s_addr;
            h->SourcePort = ntohs(r->dest.sin_port);
        }
        if (h != nullptr && h->StatusCode >= 100 && h->StatusCode < 200) {
            // Interim answer: reported to a streamed request that waits for it.
            if (r->streamed && r->expectContinue && !r->gotContinue) {
                r->gotContinue = true;
                int begin = 0, pause = 0;
                static char empty[1] = {0};
                r->inHandler = true;
                r->handler(sToken(r), 0, h, empty, &begin, 0, 1, r->user1, r->user2, &pause);
                r->inHandler = false;
                if (r->cancelled) {
                    sFail(c, r, kILibError_Cancelled);
                    return;
                }
            }
            if (conn->dead || conn->current != r)
                return;
            ILibHTTPParser_Next(conn->parser);
            ILibHTTPParser_ExpectHeadAnswer(conn->parser, r->isHead);
            if (pos >= n)
                return;
            continue;
        }
        if (ILibHTTPParser_Complete(conn->parser)) {
            sComplete(c, r, conn);
            if (pos < n)
                zoLog(kzoLog_Info, kLogModule, "ILibWebClient: %lu unexpected bytes after an answer\n",
                      (unsigned long)(n - pos));
            return;
        }
        if (!sDeliverPartial(c, r, conn))
            return;
        if (pos >= n)
            return;
        if (used == 0)
            return;
    }
}

void sOnPeerClosed(Client* c, Connection* conn)
{
    Request* r = conn->current;
    if (r == nullptr) {
        sCloseConnection(c, conn);
        return;
    }
    if (ILibHTTPParser_HeadReady(conn->parser) && ILibHTTPParser_Eof(conn->parser) &&
        ILibHTTPParser_Complete(conn->parser)) {
        sComplete(c, r, conn);
        return;
    }
    if (conn->reused && !r->answerBytes && !r->retried && !r->streamed) {
        // A kept-alive connection that the peer had closed meanwhile: try once more on a new one.
        r->retried = true;
        Pipeline* p = conn->pipe;
        conn->current = nullptr;
        sCloseConnection(c, conn);
        r->conn = nullptr;
        r->state = kReq_Queued;
        (void)p;
        return;
    }
    sFail(c, r, r->answerBytes ? kILibError_ConnectionClosed : kILibError_ConnectionReset);
}

void sOnReadable(Client* c, Connection* conn)
{
    char buffer[kReadChunk];
    for (int rounds = 0; rounds < 8 && !conn->dead; ++rounds) {
        ssize_t n = ILibSocket_Receive(conn->fd, buffer, sizeof buffer);
        if (n == -2)
            return;
        if (n <= 0) {
            sOnPeerClosed(c, conn);
            return;
        }
        if (conn->current == nullptr) {
            // Bytes on an idle connection: the peer is not speaking HTTP with us.
            sCloseConnection(c, conn);
            return;
        }
        sOnAnswerBytes(c, conn, buffer, (size_t)n);
        if ((size_t)n < sizeof buffer)
            return;
    }
}

void sCallSendOK(Client* c, Request* r)
{
    for (int i = 0; i < 16 && r->state == kReq_Active && r->sendOKArmed && !r->bodyEnded && r->conn != nullptr &&
                    r->conn->state == kConn_Open && r->conn->out.empty();
         ++i) {
        r->sendOKArmed = false;
        if (r->sendOK == nullptr)
            return;
        uintptr_t id = r->id;
        r->inHandler = true;
        r->sendOK(sToken(r), r->user1, r->user2);
        if (sFindLive(c, id) == nullptr)
            return;
        r->inHandler = false;
        if (r->cancelled) {
            sFail(c, r, kILibError_Cancelled);
            return;
        }
    }
}

void sPreSelect(void* object, ILibChain_PollSet* set, int* blockTimeMs)
{
    Client* c = static_cast<ILibWebClient_Module*>(object)->impl;
    sApplyOps(c);
    sKickAll(c);
    uint64_t now = sNow(c);
    uint64_t next = UINT64_MAX;
    for (size_t i = 0; i < c->pipelines.size(); ++i) {
        Pipeline* p = c->pipelines[i];
        Connection* conn = p->conn;
        Request* r = conn != nullptr ? conn->current : nullptr;
        if (r != nullptr && r->streamed && r->expectContinue && !r->gotContinue && !r->continueWaitOver &&
            r->headSentAt != 0) {
            if (now >= r->headSentAt + kContinueWaitMs) {
                r->continueWaitOver = true;
                r->sendOKArmed = true;
            } else {
                next = std::min(next, r->headSentAt + kContinueWaitMs);
            }
        }
        if (r != nullptr && r->streamed)
            sCallSendOK(c, r);
        conn = p->conn;
        r = conn != nullptr ? conn->current : nullptr;
        if (r != nullptr) {
            uint64_t connectDeadline = conn->started + c->config.connectTimeoutMs;
            if (conn->state == kConn_Connecting && now >= connectDeadline) {
                sFail(c, r, kILibError_TimedOut);
                next = now; // the freed connection goes to the next in line in the next pass
            } else if (now >= r->deadline) {
                zoLog(kzoLog_Info, kLogModule, "ILibWebClient: request timed out\n");
                sFail(c, r, kILibError_TimedOut);
                next = now;
            } else {
                next = std::min(next, r->deadline);
                if (conn->state == kConn_Connecting)
                    next = std::min(next, connectDeadline);
            }
        } else if (conn != nullptr) {
            uint64_t idleEnd = conn->idleSince + c->config.idleTimeoutMs;
            if (now >= idleEnd)
                sCloseConnection(c, conn);
            else
                next = std::min(next, idleEnd);
        }
        conn = p->conn;
        if (conn != nullptr) {
            int events = ILibChain_Readable;
            if (conn->state == kConn_Connecting || !conn->out.empty())
                events = conn->state == kConn_Connecting ? ILibChain_Writable : events | ILibChain_Writable;
            ILibChain_PollSet_Add(set, conn->fd, events);
        }
    }
    // Forget empty pipelines.
    size_t kept = 0;
    for (Pipeline* p : c->pipelines) {
        if (p->queue.empty() && p->conn == nullptr) {
            p->~Pipeline();
            zoFree(p);
        } else {
            c->pipelines[kept++] = p;
        }
    }
    c->pipelines.resize(kept);
    sReap(c);
    if (next != UINT64_MAX) {
        uint64_t wait = next > now ? next - now : 0;
        if (wait > (1u << 30))
            wait = 1u << 30;
        if (*blockTimeMs < 0 || (uint64_t)*blockTimeMs > wait)
            *blockTimeMs = (int)wait;
    }
}

void sPostSelect(void* object, int, ILibChain_PollSet* set)
{
    Client* c = static_cast<ILibWebClient_Module*>(object)->impl;
    std::vector<Connection*> conns;
    for (Pipeline* p : c->pipelines)
        if (p->conn != nullptr)
            conns.push_back(p->conn);
    for (Connection* conn : conns) {
        int ready = ILibChain_PollSet_Ready(set, conn->fd);
        if (ready == 0)
            continue;
        if (conn->dead)
            continue;
        Request* r = conn->current;
        if (conn->state == kConn_Connecting) {
            if (!(ready & (ILibChain_Writable | ILibChain_Error)))
                continue;
            int error = ILibSocket_ConnectResult(conn->fd);
            if (error != 0) {
                if (r != nullptr)
                    sFail(c, r, kILibError_ConnectFailed);
                else
                    sCloseConnection(c, conn);
                continue;
            }
            conn->state = kConn_Open;
            conn->localAddress = ILibSocket_LocalAddress(conn->fd);
            if (r != nullptr) {
                r->headSentAt = sNow(c);
                conn->out.push_back(r->head);
                if (!r->streamed && !r->body.empty())
                    conn->out.push_back(r->body);
                if (r->streamed)
                    r->sendOKArmed = true;
            }
            ready = ILibChain_Writable;
        }
        if ((ready & ILibChain_Writable) && !conn->out.empty()) {
            if (!sFlush(conn)) {
                if (r != nullptr)
                    sOnPeerClosed(c, conn);
                else
                    sCloseConnection(c, conn);
                continue;
            }
        }
        if (ready & (ILibChain_Readable | ILibChain_Error))
            sOnReadable(c, conn);
    }
    sKickAll(c);
    sReap(c);
}

void sEndAll(Client* c)
{
    sApplyOps(c);
    for (size_t i = 0; i < c->pipelines.size(); ++i) {
        Pipeline* p = c->pipelines[i];
        while (!p->queue.empty())
            sFail(c, p->queue.front(), kILibError_Shutdown);
        if (p->conn != nullptr)
            sCloseConnection(c, p->conn);
    }
}

void sStop(void* object)
{
    Client* c = static_cast<ILibWebClient_Module*>(object)->impl;
    sEndAll(c);
}

void sDestroy(void* object)
{
    ILibWebClient_Module* m = static_cast<ILibWebClient_Module*>(object);
    Client* c = m->impl;
    {
        std::lock_guard<std::mutex> lock(c->mutex);
        c->closed = true;
    }
    sEndAll(c);
    for (Pipeline* p : c->pipelines) {
        p->~Pipeline();
        zoFree(p);
    }
    c->pipelines.clear();
    sReap(c);
    c->~Client();
    zoFree(c);
    m->impl = nullptr;
}

// ---- queuing ----

Request* sNewRequest(ILibWebClient_Module* client, const sockaddr_in* dest, ILibWebClient_OnResponse handler,
                     void* user1, void* user2, int qos, bool single)
{
    Request* r = new (zoMalloc(sizeof(Request))) Request();
    r->client = client->impl;
    if (dest != nullptr)
        r->dest = *dest;
    else {
        memset(&r->dest, 0, sizeof r->dest);
        r->refusedCode = kILibError_BadAddress;
    }
    if (dest != nullptr && (dest->sin_family != AF_INET || dest->sin_port == 0 || dest->sin_addr.s_addr == 0))
        r->refusedCode = kILibError_BadAddress;
    r->handler = handler;
    r->user1 = user1;
    r->user2 = user2;
    r->qos = qos;
    r->single = single;
    r->timeoutSeconds = 0;
    r->maxBody = client->impl->config.maxBodyBytes;
    {
        std::lock_guard<std::mutex> lock(gRegistryMutex);
        r->id = gNextId++;
        gRegistry[r->id] = r;
    }
    return r;
}

void sFromPacket(Request* r, packetheader* packet)
{
    if (packet == nullptr || packet->Directive == nullptr) {
        r->refusedCode = kILibError_BadAddress;
        ILibDestructPacket(packet);
        return;
    }
    int length = 0;
    char* raw = ILibPacket_GetRaw(packet, &length);
    r->head.assign(raw, (size_t)length);
    zoFree(raw);
    r->isHead = ILibRequestGetMethod(packet) == ILibMethod_HEAD;
    packetheader_field_node* te = ILibRequestGetHeader(packet, "Transfer-Encoding");
    r->chunkedBody = te != nullptr && strstr(te->FieldData, "chunked") != nullptr;
    packetheader_field_node* expect = ILibRequestGetHeader(packet, "Expect");
    r->expectContinue = expect != nullptr && strncasecmp(expect->FieldData, "100-continue", 12) == 0;
    ILibDestructPacket(packet);
}

// A ready head must be lines of printable text ending in one empty line.
bool sHeadIsClean(const char* head, int length)
{
    if (length < 4 || memcmp(head + length - 4, "\r\n\r\n", 4) != 0)
        return false;
    for (int i = 0; i < length; ++i) {
        unsigned char ch = (unsigned char)head[i];
        if (ch == '\r') {
            if (i + 1 >= length || head[i + 1] != '\n')
                return false;
            if (i + 2 < length && head[i + 2] == '\r' && i + 4 != length)
                return false; // an empty line before the end
        } else if (ch == '\n') {
            if (i == 0 || head[i - 1] != '\r')
                return false;
        } else if ((ch < 0x20 && ch != '\t') || ch == 0x7f) {
            return false;
        }
    }
    return true;
}

void sQueue(ILibWebClient_RequestToken* slot, Request* r)
{
    if (slot != nullptr)
        *slot = sToken(r);
    Op op{};
    op.kind = kOp_Add;
    op.request = r;
    Client* c = r->client;
    bool closed;
    {
        std::lock_guard<std::mutex> lock(c->mutex);
        closed = c->closed;
        if (!closed) {
            c->ops.push_back(op);
            ILibForceUnBlockChain(c->chain);
        }
    }
    if (closed)
        sFinish(r, kILibError_Shutdown, nullptr, nullptr, 0);
}

} // namespace

ILibWebClient_Module* ILibCreateWebClient(ILibBaseChain_t* chain, const ILibWebClient_Config* config)
{
    ILibWebClient_Module* m = static_cast<ILibWebClient_Module*>(zoMallocZeroed(sizeof(ILibWebClient_Module)));
    Client* c = new (zoMalloc(sizeof(Client))) Client();
    m->impl = c;
    m->link.PreSelect = sPreSelect;
    m->link.PostSelect = sPostSelect;
    m->link.Stop = sStop;
    m->link.Destroy = sDestroy;
    c->chain = chain;
    c->config = config != nullptr ? *config : ILibWebClient_Config{};
    ILibWebClient_Config& k = c->config;
    if (k.connectTimeoutMs == 0)
        k.connectTimeoutMs = 10000;
    if (k.answerTimeoutSeconds == 0)
        k.answerTimeoutSeconds = 30;
    if (k.idleTimeoutMs == 0)
        k.idleTimeoutMs = 15000;
    if (k.maxBodyBytes == 0)
        k.maxBodyBytes = 4u << 20;
    if (k.maxActionBodyBytes == 0)
        k.maxActionBodyBytes = k.maxBodyBytes;
    if (k.maxConnections == 0)
        k.maxConnections = 32;
    if (k.maxConnectionsPerHost == 0)
        k.maxConnectionsPerHost = std::max<uint32_t>(1, k.maxConnections / 4);
    k.userAgent = nullptr;
    ILibAddToChain(chain, m);
    return m;
}

ILibWebClient_RequestToken ILibWebClient_PipelineRequestSafeWithTO(ILibWebClient_Module* client,
                                                                   const struct sockaddr_in* destination,
                                                                   packetheader* packet,
                                                                   ILibWebClient_OnResponse handler, void* user1,
                                                                   void* user2, int timeoutSeconds)
{
    Request* r = sNewRequest(client, destination, handler, user1, user2, 0, false);
    r->timeoutSeconds = timeoutSeconds;
    sFromPacket(r, packet);
    ILibWebClient_RequestToken token = sToken(r);
    sQueue(nullptr, r);
    return token;
}

void ILibWebClient_PipelineRequestSafe(ILibWebClient_RequestToken* handleSlot, ILibWebClient_Module* client,
                                       const struct sockaddr_in* destination, packetheader* packet,
                                       ILibWebClient_OnResponse handler, void* user1, void* user2, int qos)
{
    Request* r = sNewRequest(client, destination, handler, user1, user2, qos, false);
    sFromPacket(r, packet);
    sQueue(handleSlot, r);
}

void ILibWebClient_RequestSafe(ILibWebClient_RequestToken* handleSlot, ILibWebClient_Module* client,
                               const struct sockaddr_in* destination, packetheader* packet,
                               ILibWebClient_OnResponse handler, void* user1, void* user2, int qos)
{
    Request* r = sNewRequest(client, destination, handler, user1, user2, qos, true);
    sFromPacket(r, packet);
    sQueue(handleSlot, r);
}

void ILibWebClient_PipelineRequestExSafeQOS(ILibWebClient_RequestToken* handleSlot, ILibWebClient_Module* client,
                                            const struct sockaddr_in* destination, char* header, int headerLength,
                                            int headerStatic, char* body, int bodyLength, int bodyStatic,
                                            ILibWebClient_OnResponse handler, void* user1, void* user2, int,
                                            int qos)
{
    Request* r = sNewRequest(client, destination, handler, user1, user2, qos, false);
    r->maxBody = client->impl->config.maxActionBodyBytes;
    if (header == nullptr || headerLength <= 0 || !sHeadIsClean(header, headerLength)) {
        zoLog(kzoLog_Warning, kLogModule, "ILibWebClient: request head refused\n");
        r->refusedCode = kILibError_BadAddress;
    } else {
        r->head.assign(header, (size_t)headerLength);
        r->isHead = headerLength >= 5 && memcmp(header, "HEAD ", 5) == 0;
    }
    if (body != nullptr && bodyLength > 0)
        r->body.assign(body, (size_t)bodyLength);
    if (!headerStatic)
        zoFree(header);
    if (!bodyStatic)
        zoFree(body);
    sQueue(handleSlot, r);
}

static void sStreamed(ILibWebClient_RequestToken* handleSlot, ILibWebClient_Module* client,
                      const struct sockaddr_in* destination, packetheader* packet, ILibWebClient_OnResponse handler,
                      ILibWebClient_OnSendOK sendOK, void* user1, void* user2, int qos, bool single)
{
    Request* r = sNewRequest(client, destination, handler, user1, user2, qos, single);
    r->streamed = true;
    r->sendOK = sendOK;
    sFromPacket(r, packet);
    sQueue(handleSlot, r);
}

void ILibWebClient_StreamedRequestSafeQOS(ILibWebClient_RequestToken* handleSlot, ILibWebClient_Module* client,
                                          const struct sockaddr_in* destination, packetheader* packet,
                                          ILibWebClient_OnResponse handler, ILibWebClient_OnSendOK sendOK,
                                          void* user1, void* user2, int qos)
{
    sStreamed(handleSlot, client, destination, packet, handler, sendOK, user1, user2, qos, true);
}

void ILibWebClient_PipelineStreamedRequestSafeQOS(ILibWebClient_RequestToken* handleSlot,
                                                  ILibWebClient_Module* client,
                                                  const struct sockaddr_in* destination, packetheader* packet,
                                                  ILibWebClient_OnResponse handler, ILibWebClient_OnSendOK sendOK,
                                                  void* user1, void* user2, int qos)
{
    sStreamed(handleSlot, client, destination, packet, handler, sendOK, user1, user2, qos, false);
}

int ILibWebClient_StreamRequestBody(ILibWebClient_StateObject sender, char* buffer, int length, int ownership,
                                    int last)
{
    Request* r = sLookup(sender);
    if (r == nullptr || r->state != kReq_Active || !r->streamed || r->bodyEnded || r->conn == nullptr ||
        r->conn->state != kConn_Open || length < 0) {
        if (ownership == 0)
            zoFree(buffer);
        return -1;
    }
    Connection* conn = r->conn;
    std::string chunk;
    if (r->chunkedBody) {
        if (length > 0) {
            char size[24];
            int n = snprintf(size, sizeof size, "%x\r\n", (unsigned)length);
            chunk.assign(size, (size_t)n);
            chunk.append(buffer, (size_t)length);
            chunk += "\r\n";
        }
        if (last)
            chunk += "0\r\n\r\n";
    } else if (length > 0) {
        chunk.assign(buffer, (size_t)length);
    }
    if (ownership == 0)
        zoFree(buffer);
    if (!chunk.empty())
        conn->out.push_back(std::move(chunk));
    if (last)
        r->bodyEnded = true;
    if (!sFlush(conn)) {
        r->cancelled = r->cancelled || !r->inHandler;
        return -1;
    }
    if (!last)
        r->sendOKArmed = true;
    if (!ILibChain_IsOnChainThread(r->client->chain) || !conn->out.empty())
        ILibForceUnBlockChain(r->client->chain);
    else
        ILibForceUnBlockChain(r->client->chain); // the next send-OK comes on the next pass
    return conn->out.empty() ? 0 : 1;
}

void ILibWebClient_CancelRequest(ILibWebClient_RequestToken request)
{
    Client* c = nullptr;
    {
        std::lock_guard<std::mutex> lock(gRegistryMutex);
        auto it = gRegistry.find((uintptr_t)request);
        if (it == gRegistry.end())
            return;
        c = it->second->client;
        if (!ILibChain_IsOnChainThread(c->chain)) {
            // Posted under the registry lock: the client finishes (and unregisters)
            // every request before it is freed, so it cannot go away meanwhile.
            Op op{};
            op.kind = kOp_Cancel;
            op.id = (uintptr_t)request;
            sPost(c, op);
            return;
        }
    }
    {
        // On the loop the handler hears of it before this returns, except inside
        // one of the request's own callbacks: then right after that callback.
        Request* r = sFindLive(c, (uintptr_t)request);
        if (r != nullptr && r->state == kReq_Pending)
            sApplyOps(c);
        r = sFindLive(c, (uintptr_t)request);
        if (r == nullptr || r->state == kReq_Done)
            return;
        if (r->inHandler || r->state == kReq_Pending)
            r->cancelled = true;
        else
            sFail(c, r, kILibError_Cancelled);
    }
}

void ILibWebClient_ResetTimeOut(ILibWebClient_RequestToken request, int seconds)
{
    Request* r = nullptr;
    Client* c = nullptr;
    {
        std::lock_guard<std::mutex> lock(gRegistryMutex);
        auto it = gRegistry.find((uintptr_t)request);
        if (it == gRegistry.end())
            return;
        r = it->second;
        c = r->client;
        if (ILibChain_IsOnChainThread(c->chain) && r->inHandler) {
            // Inside its own callback, on the loop thread: apply at once.
            r->deadline = ILibChain_NowMs(c->chain) + (uint64_t)(seconds > 0 ? seconds : 0) * 1000u;
            return;
        }
        // Posted under the registry lock, as for a cancel.
        Op op{};
        op.kind = kOp_Reset;
        op.id = (uintptr_t)request;
        op.seconds = seconds;
        sPost(c, op);
    }
}

void ILibWebClient_DeleteRequests(ILibWebClient_Module* client, const char* ip, int port)
{
    if (client == nullptr || ip == nullptr)
        return;
    in_addr a;
    if (inet_pton(AF_INET, ip, &a) != 1)
        return;
    if (ILibChain_IsOnChainThread(client->impl->chain)) {
        sApplyOps(client->impl);
        sDeleteFor(client->impl, a.s_addr, (uint16_t)port);
        return;
    }
    Op op{};
    op.kind = kOp_Delete;
    op.address = a.s_addr;
    op.port = (uint16_t)port;
    sPost(client->impl, op);
}

int ILibWebClient_WaitForClose(ILibWebClient_StateObject sender)
{
    Request* r = sLookup(sender);
    if (r == nullptr || r->conn == nullptr || r->conn->parser == nullptr)
        return 0;
    return ILibHTTPParser_GetFraming(r->conn->parser) == ILibHTTPParser_UntilClose;
}

int ILibWebClient_GetSocket(ILibWebClient_StateObject sender)
{
    Request* r = sLookup(sender);
    return r != nullptr && r->conn != nullptr ? r->conn->fd : -1;
}

void ILibWebClient_SetSendBufferSize(ILibWebClient_StateObject sender, int bytes)
{
    Request* r = sLookup(sender);
    if (r != nullptr && r->conn != nullptr)
        ILibSocket_SetSendBufferSize(r->conn->fd, bytes);
}

int ILibWebClient_ContinueWaitOver(ILibWebClient_StateObject sender)
{
    Request* r = sLookup(sender);
    if (r == nullptr || !r->expectContinue)
        return 1;
    return r->gotContinue || r->continueWaitOver;
}
