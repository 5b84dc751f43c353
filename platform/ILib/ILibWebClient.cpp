/*
 * Sends HTTP requests and hands their answers to callbacks from an event loop. New requests, and
 * cancels from other threads, travel as an Op under the client's mutex; PreSelect applies them,
 * sorts requests into pipelines and starts what the connection limits allow. PostSelect finishes
 * connects, writes queued bytes and feeds arriving ones to the parser, until Complete or Fail
 * leads to Finish, which calls the handler a last time and frees the request. A pipeline has at
 * most one connection and one request in flight. Callbacks may call back into this code, so
 * requests are looked up again by id afterwards, and closed connections stay allocated until Reap.
 */
#include "platform/ILib/ILibWebClient.h"

#include "platform/ILib/ILibError.h"
#include "platform/ILib/ILibHTTPLimits.h"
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
const size_t kReadChunk = ILibHTTP_ReadChunk;
// A request that expects "100-continue" sends its body anyway once the head
// went out this long ago without a 1xx answer.
const uint64_t kContinueWaitMs = 1000;

struct Client;
struct Connection;
struct Pipeline;

// A request is pending until its add op is applied, then queued in a pipeline, active on a
// connection, and done just before its last callback. A retry takes it back from active to queued
// once.
enum ReqState { kReq_Pending, kReq_Queued, kReq_Active, kReq_Done };

// Built by the calling thread and handed to the loop when its add op is posted; Finish frees it.
// The memory comes from zoMalloc with placement new, so DeleteRequest must run the destructor by
// hand before zoFree.
struct Request {
    // Key in gRegistry and value of the caller's token. A token whose request has ended is simply
    // not found, where a pointer would dangle.
    uintptr_t mID;
    Client* mClient;
    sockaddr_in mDest;
    int mQOS;
    bool mfSingle;
    // Head and body are copied into the connection's output and kept here, because a retry on a
    // new connection queues them again.
    std::string mHead;
    std::string mBody;
    // The body comes in pieces through ILibWebClient_StreamRequestBody instead of mBody. Such a
    // request is not retried, since the pieces are not kept.
    bool mfStreamed = false;
    bool mfChunkedBody = false;
    bool mfExpectContinue = false;
    bool mfIsHead = false;
    ILibWebClient_OnResponse mHandler;
    ILibWebClient_OnSendOK mSendOK = nullptr;
    void* mUser1;
    void* mUser2;
    int mTimeoutSeconds;
    // Loop time at which PreSelect gives the request up. It is set when the request gets a
    // connection, so waiting in the queue does not count but connecting does.
    uint64_t mDeadline = 0;
    uint64_t mSpanMs = 0;   // the time-out last set, from its start to mDeadline
    uint64_t mQueuedAt = 0; // when it joined its pipeline: the longest wait gets the next free connection
    size_t mMaxBody;
    ReqState mState = kReq_Pending;
    // Non-zero when the request was found unusable while it was built. ApplyOps reports the code
    // later, so the handler is not called from inside the function that queues the request.
    int mRefusedCode = 0;
    // Set where the request cannot be ended on the spot: inside one of its own callbacks, or
    // before its add op is applied.
    bool mfCancelled = false;
    bool mfBodyEnded = false;
    bool mfGotContinue = false;
    bool mfContinueWaitOver = false;
    // 0 until the head is put into the output of an open connection; TimeOut takes 0 as not
    // written.
    uint64_t mHeadSentAt = 0;
    // Part of an answer arrived; from then on OnPeerClosed does not send the request a second
    // time.
    bool mfAnswerBytes = false;
    bool mfRetried = false;
    // One send-OK callback is due. CallSendOK clears it before the call, and queuing a further
    // piece of the body sets it again.
    bool mfSendOKArmed = false;
    // A partial, interim or send-OK callback is running, so a cancel only sets mfCancelled. The
    // last callback runs with the state done instead.
    bool mfInHandler = false;
    Connection* mConn = nullptr;
    Pipeline* mPipe = nullptr;
};

enum ConnState { kConn_Connecting, kConn_Open };

// Belongs to one pipeline and carries one request at a time; without a current request it is idle
// and may be closed to make room.
struct Connection {
    // Taken from a counter that starts at 1, so the answer records can tell connections apart
    // after they are freed; 0 there means none.
    uint64_t mSerial = 0;
    int mFd = -1;
    ConnState mState = kConn_Connecting;
    uint64_t mStarted = 0;
    uint64_t mIdleSince = 0;
    ILibHTTPParser* mParser = nullptr;
    // Blocks still to be sent, oldest first. While it is not empty, PreSelect asks the poll set
    // for writability.
    std::deque<std::string> mOut;
    Request* mCurrent = nullptr;
    // The current request is not the first one on this connection; OnPeerClosed allows a retry
    // only then.
    bool mfReused = false;
    // Closed and waiting in mGraveyard: the descriptor is gone, but the object may still be read
    // until Reap.
    bool mfDead = false;
    uint32_t mLocalAddress = 0;
    Pipeline* mPipe = nullptr;
};

// Requests that take turns on one connection. The front one stays in the queue while it is active
// and leaves it in Finish.
struct Pipeline {
    uint32_t mAddress;
    uint16_t mPort;
    int mQOS;
    uintptr_t mfSingle; // 0: shared; else the request id that owns it
    std::deque<Request*> mQueue;
    Connection* mConn = nullptr;
};

// When a destination last sent answer bytes: on the connection that did so
// last, and on any other connection.
struct Answered {
    // Two times are enough to say, for any one connection, when the others last answered: if it
    // was the last to answer, mOtherAt tells, otherwise mLastAt does.
    uint64_t mLastAt = 0;
    uint64_t mLastSerial = 0;
    uint64_t mOtherAt = 0;
};

// When a destination last answered is remembered this long (longer than any
// time-out the stack sets).
const uint64_t kAnsweredMemoryMs = 3600u * 1000u;

enum OpKind { kOp_Add, kOp_Cancel, kOp_Reset, kOp_Delete };

// Work handed to the loop; a field has meaning only for the kind noted beside it, and mSeconds
// only for a reset. Cancel and reset carry an id, as the request may have ended before the op is
// applied.
struct Op {
    OpKind mKind;
    Request* mRequest; // kOp_Add
    uintptr_t mID;     // kOp_Cancel, kOp_Reset
    int mSeconds;
    uint32_t mAddress; // kOp_Delete
    uint16_t mPort;
};

// Live requests by id: tokens stay safe after their request ended.
std::mutex gRegistryMutex;
std::unordered_map<uintptr_t, Request*> gRegistry;
// Starts at 1, which leaves 0 free to mean a shared pipeline in mfSingle and a null token.
uintptr_t gNextId = 1;

} // namespace

// The chain is given only a pointer to this struct, so the link with the callbacks stands first.
struct ILibWebClient_Module {
    ILibChain_Link mLink;
    Client* mImpl;
};

namespace {

// mChain and mConfig stay as they were set at creation. Apart from them and the members marked as
// under the mutex, the state is used without a lock and belongs to the loop thread.
struct Client {
    ILibBaseChain_t* mChain;
    ILibWebClient_Config mConfig;
    std::mutex mMutex;
    std::vector<Op> mOps;  // under mutex
    bool mfClosed = false; // under mutex: the chain ended, no request is taken
    std::vector<Pipeline*> mPipelines;
    std::vector<Connection*> mGraveyard; // closed this pass, freed at its end
    // Includes connections still being opened: Open raises it and CloseConnection lowers it, once
    // each per connection.
    int mOpenConnections = 0;
    uint64_t mNextSerial = 1;
    std::unordered_map<uint64_t, Answered> mAnswered; // by DestinationKey
};

// The lock covers only the search, not the use of the result. The pointer holds on the loop
// thread, where queued requests are ended and freed.
Request* Lookup(ILibWebClient_RequestToken aToken)
{
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    auto it = gRegistry.find((uintptr_t)aToken);
    return it != gRegistry.end() ? it->second : nullptr;
}

ILibWebClient_RequestToken Token(Request* aRequest)
{
    return reinterpret_cast<ILibWebClient_RequestToken>(aRequest->mID);
}

uint64_t Now(Client* aClient)
{
    return ILibChain_NowMs(aClient->mChain);
}

// Once the client is closed the op is dropped, as EndAll ends the requests it could refer to.
void Post(Client* aClient, const Op& aOp)
{
    std::lock_guard<std::mutex> lock(aClient->mMutex);
    if (!aClient->mfClosed) {
        aClient->mOps.push_back(aOp);
        ILibForceUnBlockChain(aClient->mChain); // under the lock: the chain outlives the client
    }
}

// ---- finishing ----

void CloseConnection(Client* aClient, Connection* aConnection)
{
    // Closing twice does nothing, so a failure path need not know whether a callback has already
    // closed the connection.
    if (aConnection == nullptr || aConnection->mfDead)
        return;
    aConnection->mfDead = true;
    ILibSocket_Close(aConnection->mFd);
    aConnection->mFd = -1;
    --aClient->mOpenConnections;
    // With mConn cleared, the pipeline counts as having no connection and KickAll can open a new
    // one for its queue.
    if (aConnection->mPipe != nullptr && aConnection->mPipe->mConn == aConnection)
        aConnection->mPipe->mConn = nullptr;
    aConnection->mCurrent = nullptr;
    // Freeing has to wait: callers further up, such as the loop in OnAnswerBytes, still test
    // mfDead on this object.
    aClient->mGraveyard.push_back(aConnection);
}

// Runs as the last step of a pass and in Destroy, after the work that still holds pointers to
// closed connections.
void Reap(Client* aClient)
{
    for (Connection* conn : aClient->mGraveyard) {
        ILibHTTPParser_Destroy(conn->mParser);
        conn->~Connection();
        zoFree(conn);
    }
    aClient->mGraveyard.clear();
}

// The entry leaves the registry first, so no later lookup can return the freed request.
void DeleteRequest(Request* aRequest)
{
    {
        std::lock_guard<std::mutex> lock(gRegistryMutex);
        gRegistry.erase(aRequest->mID);
    }
    aRequest->~Request();
    zoFree(aRequest);
}

// Reports the end of a request to its handler (once) and forgets it.
void Finish(Request* aRequest, int aCode, packetheader* aHeader, char* aBody, int aLength)
{
    if (aRequest->mState == kReq_Done)
        return;
    // The request leaves its queue before the handler runs. A queued request that is cancelled can
    // stand anywhere in the queue, hence the search.
    if (aRequest->mPipe != nullptr) {
        auto& q = aRequest->mPipe->mQueue;
        if (!q.empty() && q.front() == aRequest)
            q.pop_front(); // the usual case: the request in flight
        else
            q.erase(std::remove(q.begin(), q.end(), aRequest), q.end());
    }
    if (aRequest->mConn != nullptr && aRequest->mConn->mCurrent == aRequest)
        aRequest->mConn->mCurrent = nullptr;
    aRequest->mConn = nullptr;
    // Done before the callback: a cancel made by the handler still finds the request in the
    // registry but leaves it alone, so it cannot be finished twice.
    aRequest->mState = kReq_Done;
    int begin = 0;
    int pause = 0;
    static char empty[1] = {0};
    // With a header the handler gets code 0, whatever was passed in. Without a body it gets an
    // empty text and length 0, not a null pointer.
    if (aRequest->mHandler != nullptr)
        aRequest->mHandler(Token(aRequest), aHeader != nullptr ? 0 : aCode, aHeader, aBody != nullptr ? aBody : empty,
                           &begin, aBody != nullptr ? aLength : 0, 1, aRequest->mUser1, aRequest->mUser2, &pause);
    DeleteRequest(aRequest);
}

// Ends a request before its answer is complete. Its connection is closed too, because the rest of
// that answer could still arrive and be taken for the answer to the next request. A request that
// is only queued has no connection and is just finished.
void Fail(Client* aClient, Request* aRequest, int aCode)
{
    Connection* conn = aRequest->mConn;
    if (conn != nullptr) {
        conn->mCurrent = nullptr;
        CloseConnection(aClient, conn);
    }
    Finish(aRequest, aCode, nullptr, nullptr, 0);
}

// ---- sending ----

bool Flush(Connection* aConnection)
{
    // Sends block after block until nothing is left or the socket takes no more; only a send error
    // returns false.
    while (!aConnection->mOut.empty()) {
        std::string& front = aConnection->mOut.front();
        ssize_t n = ILibSocket_Send(aConnection->mFd, front.data(), front.size());
        if (n < 0)
            return false;
        // No room at the moment counts as success: the rest waits in mOut for the next writable
        // event.
        if (n == 0)
            return true;
        if ((size_t)n == front.size())
            aConnection->mOut.pop_front();
        else {
            // Of a 1000-byte block with 600 bytes sent, the last 400 stay at the front and go out
            // first next time.
            front.erase(0, (size_t)n);
            return true;
        }
    }
    return true;
}

// On a connection that is still being opened this sets only the state and the deadline; PostSelect
// queues the head after the connect succeeds.
void StartOnConnection(Client* aClient, Request* aRequest, Connection* aConnection)
{
    aRequest->mConn = aConnection;
    aRequest->mState = kReq_Active;
    aConnection->mCurrent = aRequest;
    // The parser must be ready for a new answer before bytes arrive. An answer to HEAD has no body
    // even when it names a length, so the parser has to know, or it would wait for one.
    ILibHTTPParser_Next(aConnection->mParser);
    ILibHTTPParser_ExpectHeadAnswer(aConnection->mParser, aRequest->mfIsHead);
    int seconds = aRequest->mTimeoutSeconds > 0 ? aRequest->mTimeoutSeconds
                                                : (int)aClient->mConfig.answerTimeoutSeconds;
    // Example: 30 seconds give a span of 30000 ms; at loop time 5000 the deadline becomes 35000.
    // TimeOut needs the span later to find where this window began.
    aRequest->mSpanMs = (uint64_t)seconds * 1000u;
    aRequest->mDeadline = Now(aClient) + aRequest->mSpanMs;
    if (aConnection->mState == kConn_Open) {
        aRequest->mHeadSentAt = Now(aClient);
        aConnection->mOut.push_back(aRequest->mHead);
        if (!aRequest->mfStreamed && !aRequest->mBody.empty())
            aConnection->mOut.push_back(aRequest->mBody);
        // The first send-OK is due as soon as the head has left mOut; from there the caller
        // supplies the body.
        if (aRequest->mfStreamed)
            aRequest->mfSendOKArmed = true;
    }
}

// Starts a connection for the pipeline. Some connects complete at once; the others stay in
// kConn_Connecting until PostSelect sees the socket writable. On failure the result is null and
// *aError holds the code for the handler.
Connection* Open(Client* aClient, Pipeline* aPipeline, int* aError)
{
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = aPipeline->mAddress;
    a.sin_port = htons(aPipeline->mPort);
    int inProgress = 0;
    int fd = ILibSocket_Connect(&a, &inProgress);
    if (fd < 0) {
        *aError = kILibError_ConnectFailed;
        return nullptr;
    }
    ILibSocket_SetSendBufferSize(fd, (int)aClient->mConfig.sendBufferSize);
    Connection* conn = new (zoMalloc(sizeof(Connection))) Connection();
    conn->mSerial = aClient->mNextSerial++;
    conn->mFd = fd;
    conn->mState = inProgress ? kConn_Connecting : kConn_Open;
    conn->mStarted = Now(aClient);
    ILibHTTPParser_Limits limits{aClient->mConfig.maxHeaderBytes, aClient->mConfig.maxHeaderCount, 0};
    conn->mParser = ILibHTTPParser_Create(ILibHTTPParser_Response, &limits);
    conn->mPipe = aPipeline;
    // The local address is known only after the connect; PostSelect reads it for connects that
    // take longer.
    if (!inProgress)
        conn->mLocalAddress = ILibSocket_LocalAddress(fd);
    ++aClient->mOpenConnections;
    return conn;
}

// Closes one kept-alive connection without request, of a pipeline other than
// aExcept, to make room; aAddress 0 takes any host, aQOS -1 any class.
bool CloseIdle(Client* aClient, const Pipeline* aExcept, uint32_t aAddress, int aQOS)
{
    for (Pipeline* other : aClient->mPipelines) {
        Connection* conn = other->mConn;
        // Connections in use or still connecting are passed over. The first match in pipeline
        // order is closed, not the one that has been idle longest.
        if (other == aExcept || conn == nullptr || conn->mfDead || conn->mCurrent != nullptr ||
            conn->mState != kConn_Open || (aAddress != 0 && other->mAddress != aAddress) ||
            (aQOS >= 0 && other->mQOS != aQOS))
            continue;
        CloseConnection(aClient, conn);
        return true;
    }
    return false;
}

// Starts the next request of a pipeline when its connection is free.
void Kick(Client* aClient, Pipeline* aPipeline)
{
    // New connections are started by sKickAll, which keeps every host to its share.
    while (!aPipeline->mQueue.empty()) {
        Request* r = aPipeline->mQueue.front();
        // The next request is not written before the active one has finished.
        if (r->mState == kReq_Active)
            return;
        if (aPipeline->mConn != nullptr && aPipeline->mConn->mCurrent != nullptr)
            return;
        if (aPipeline->mConn == nullptr) {
            // At the total limit an idle connection of another pipeline is given up. If there is
            // none, the request stays queued and a later pass tries again.
            if (aClient->mOpenConnections >= (int)aClient->mConfig.maxConnections &&
                !CloseIdle(aClient, aPipeline, 0, -1))
                return;
            int error = 0;
            aPipeline->mConn = Open(aClient, aPipeline, &error);
            if (aPipeline->mConn == nullptr) {
                // Finish takes the failed request off the queue, so the loop goes on and the next
                // request gets a connect attempt of its own.
                Finish(r, error, nullptr, nullptr, 0);
                continue;
            }
        } else {
            aPipeline->mConn->mfReused = true;
        }
        StartOnConnection(aClient, r, aPipeline->mConn);
        return;
    }
}

// Connections (open or being opened) to each host address.
std::unordered_map<uint32_t, uint32_t> ConnectionsPerHost(Client* aClient)
{
    // Keyed by address alone, so pipelines to different ports or of different classes on one host
    // add up.
    std::unordered_map<uint32_t, uint32_t> count;
    for (Pipeline* p : aClient->mPipelines)
        if (p->mConn != nullptr && !p->mConn->mfDead)
            ++count[p->mAddress];
    return count;
}

// Connections the discovery class may hold at once.
uint32_t DiscoveryShare(const ILibWebClient_Config& aConfig)
{
    // With 16 connections, 16 / 4 = 4 are kept for the other classes and discovery may hold 12.
    // With 1 the kept count is 1 as well, so the fallback of 1 lets discovery run at all.
    uint32_t kept = std::max<uint32_t>(1, aConfig.maxConnections / 4);
    return aConfig.maxConnections > kept ? aConfig.maxConnections - kept : 1;
}

uint32_t DiscoveryConnections(Client* aClient)
{
    uint32_t count = 0;
    for (Pipeline* p : aClient->mPipelines)
        if (p->mQOS == ILibWebClient_QOSDiscovery && p->mConn != nullptr && !p->mConn->mfDead)
            ++count;
    return count;
}

// Starts what can start: requests on their pipeline's free connection first,
// then new connections, to the pipeline whose next request has waited longest,
// each host keeping to its share of the connections, so that one host's
// queue cannot starve the others, and discovery to its share.
void KickAll(Client* aClient)
{
    std::vector<Pipeline*> waiting;
    // An index instead of an iterator: a handler called from Kick may cancel a pending request,
    // which applies posted ops and can add pipelines to this vector.
    for (size_t i = 0; i < aClient->mPipelines.size(); ++i) {
        Pipeline* p = aClient->mPipelines[i];
        if (p->mConn != nullptr)
            Kick(aClient, p);
        if (p->mConn == nullptr && !p->mQueue.empty() && p->mQueue.front()->mState == kReq_Queued)
            waiting.push_back(p);
    }
    if (waiting.empty())
        return;
    // Reading front() is valid here because only pipelines with a queued request were collected.
    // Equal times keep the pipeline order.
    std::stable_sort(waiting.begin(), waiting.end(), [](const Pipeline* aLeft, const Pipeline* aRight) {
        return aLeft->mQueue.front()->mQueuedAt < aRight->mQueue.front()->mQueuedAt;
    });
    std::unordered_map<uint32_t, uint32_t> perHost = ConnectionsPerHost(aClient);
    uint32_t discovery = DiscoveryConnections(aClient);
    const uint32_t discoveryShare = DiscoveryShare(aClient->mConfig);
    for (Pipeline* p : waiting) {
        if (p->mConn != nullptr || p->mQueue.empty() || p->mQueue.front()->mState != kReq_Queued)
            continue; // a handler called meanwhile changed it
        // A reference into the map, so the changes below count for later pipelines to the same
        // host in this pass.
        uint32_t& used = perHost[p->mAddress];
        if (used >= aClient->mConfig.maxConnectionsPerHost) {
            if (!CloseIdle(aClient, p, p->mAddress, -1))
                continue;
            --used;
        }
        bool discovering = p->mQOS == ILibWebClient_QOSDiscovery;
        if (discovering && discovery >= discoveryShare) {
            // Only an idle discovery connection helps here; closing one of another class would
            // leave the discovery count where it is.
            if (!CloseIdle(aClient, p, 0, ILibWebClient_QOSDiscovery))
                continue;
            --discovery;
        }
        Kick(aClient, p);
        // Kick may come back without a connection, at the total limit or after failed connects, so
        // the counts rise only when there is one.
        if (p->mConn != nullptr) {
            ++used;
            if (discovering)
                ++discovery;
        }
    }
}

// Requests share a pipeline when address, port, class and ownership agree. A request that wants
// its own connection uses its id as the key, which no other request has, so a new pipeline is made
// for it.
Pipeline* PipelineFor(Client* aClient, Request* aRequest)
{
    uintptr_t single = aRequest->mfSingle ? aRequest->mID : 0;
    for (Pipeline* p : aClient->mPipelines)
        if (p->mAddress == aRequest->mDest.sin_addr.s_addr && p->mPort == ntohs(aRequest->mDest.sin_port) &&
            p->mQOS == aRequest->mQOS && p->mfSingle == single)
            return p;
    Pipeline* p = new (zoMalloc(sizeof(Pipeline))) Pipeline();
    p->mAddress = aRequest->mDest.sin_addr.s_addr;
    p->mPort = ntohs(aRequest->mDest.sin_port);
    p->mQOS = aRequest->mQOS;
    p->mfSingle = single;
    aClient->mPipelines.push_back(p);
    return p;
}

// Also checks that the request belongs to this client. Null means it has ended, which callers must
// expect after any callback.
Request* FindLive(Client* aClient, uintptr_t aID)
{
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    auto it = gRegistry.find(aID);
    if (it == gRegistry.end() || it->second->mClient != aClient)
        return nullptr;
    return it->second;
}

// Ends (as cancelled) every request for the address and port. Handlers may
// queue or cancel requests meanwhile: the victims are collected first.
void DeleteFor(Client* aClient, uint32_t aAddress, uint16_t aPort)
{
    // Holds ids, not pointers, because the handler of one victim may end another before its turn.
    std::vector<uintptr_t> doomed;
    for (size_t i = 0; i < aClient->mPipelines.size(); ++i) {
        Pipeline* p = aClient->mPipelines[i];
        if (p->mAddress == aAddress && p->mPort == aPort)
            for (Request* r : p->mQueue)
                doomed.push_back(r->mID);
    }
    for (uintptr_t id : doomed) {
        Request* r = FindLive(aClient, id);
        if (r == nullptr || r->mState == kReq_Done)
            continue;
        // The code that made the running callback sees the mark on return and ends the request
        // then.
        if (r->mfInHandler)
            r->mfCancelled = true;
        else
            Fail(aClient, r, kILibError_Cancelled);
    }
}

// ---- destinations that stop answering ----

uint64_t DestinationKey(uint32_t aAddress, uint16_t aPort)
{
    // The port takes the low 16 bits and the address the 32 above: address 0x0A0B0C0D with port 80
    // gives 0x0A0B0C0D0050.
    return ((uint64_t)aAddress << 16) | aPort;
}

void NoteAnswer(Client* aClient, Connection* aConnection)
{
    Pipeline* p = aConnection->mPipe;
    if (p == nullptr)
        return;
    Answered& a = aClient->mAnswered[DestinationKey(p->mAddress, p->mPort)];
    // Another connection than last time is answering: the previous one's time moves to mOtherAt
    // before it is overwritten.
    if (a.mLastSerial != aConnection->mSerial) {
        a.mOtherAt = std::max(a.mOtherAt, a.mLastAt);
        a.mLastSerial = aConnection->mSerial;
    }
    a.mLastAt = Now(aClient);
}

// True when the destination sent answer bytes on a connection other than
// this one at or after aSince.
bool AnsweredElsewhere(Client* aClient, uint64_t aKey, uint64_t aSerial, uint64_t aSince)
{
    auto it = aClient->mAnswered.find(aKey);
    if (it == aClient->mAnswered.end())
        return false;
    const Answered& a = it->second;
    // Say connection 8 answered last at 6000 and connection 7 before it at 5000. Asked for 8 this
    // picks 5000, asked for 7 it picks 6000; with aSince 5500 only 7 gets true.
    uint64_t at = a.mLastSerial != aSerial ? a.mLastAt : a.mOtherAt;
    return at != 0 && at >= aSince;
}

void ForgetOldAnswers(Client* aClient, uint64_t aNow)
{
    for (auto it = aClient->mAnswered.begin(); it != aClient->mAnswered.end();) {
        // Without this the map would keep a record for each destination that ever answered.
        if (aNow >= it->second.mLastAt + kAnsweredMemoryMs)
            it = aClient->mAnswered.erase(it);
        else
            ++it;
    }
}

// The answer of a written request timed out. The request fails; so does, at
// once, every request to that destination not yet written, unless the
// destination answered on another connection within that time-out. A written
// request is never sent again.
void TimeOut(Client* aClient, Request* aRequest)
{
    // What is needed from the request is read now, because Fail below frees it.
    Connection* conn = aRequest->mConn;
    uint64_t key = DestinationKey(aRequest->mDest.sin_addr.s_addr, ntohs(aRequest->mDest.sin_port));
    uint64_t now = Now(aClient);
    // Start of the time-out window: now 50000 with a span of 30000 gives 20000. It is held at 0
    // when the clock is not yet past the span, as the unsigned difference would wrap.
    uint64_t since = now > aRequest->mSpanMs ? now - aRequest->mSpanMs : 0;
    bool written = aRequest->mHeadSentAt != 0;
    bool alive = conn != nullptr && AnsweredElsewhere(aClient, key, conn->mSerial, since);
    zoLog(kzoLog_Info, kLogModule, "ILibWebClient: request timed out\n");
    Fail(aClient, aRequest, kILibError_TimedOut);
    // A request that was never written says nothing about whether the server answers, so the
    // others are left alone in that case too.
    if (!written || alive)
        return;
    std::vector<uintptr_t> unwritten;
    for (Pipeline* p : aClient->mPipelines) {
        if (DestinationKey(p->mAddress, p->mPort) != key)
            continue;
        // Active without a sent head means its connection is still being opened.
        for (Request* r : p->mQueue)
            if (r->mState == kReq_Queued || (r->mState == kReq_Active && r->mHeadSentAt == 0))
                unwritten.push_back(r->mID);
    }
    if (unwritten.empty())
        return;
    zoLog(kzoLog_Info, kLogModule, "ILibWebClient: %lu requests to a server that stopped answering fail\n",
          (unsigned long)unwritten.size());
    for (uintptr_t id : unwritten) {
        Request* r = FindLive(aClient, id);
        // Handlers called by the earlier rounds may have ended this request or changed its state.
        if (r == nullptr || r->mState == kReq_Done || r->mfInHandler)
            continue;
        Fail(aClient, r, kILibError_TimedOut);
    }
}

void ApplyOps(Client* aClient)
{
    // The list is taken under the lock and worked through without it, since handlers called from
    // here may queue requests, which locks the same mutex. Ops posted meanwhile wait for the next
    // call.
    std::vector<Op> ops;
    {
        std::lock_guard<std::mutex> lock(aClient->mMutex);
        ops.swap(aClient->mOps);
    }
    for (const Op& op : ops) {
        if (op.mKind == kOp_Add) {
            Request* r = op.mRequest;
            // Such a request never joins a pipeline, so Finish has only the handler call and the
            // freeing to do.
            if (r->mRefusedCode != 0 || r->mfCancelled) {
                Finish(r, r->mfCancelled ? kILibError_Cancelled : r->mRefusedCode, nullptr, nullptr, 0);
                continue;
            }
            r->mPipe = PipelineFor(aClient, r);
            r->mState = kReq_Queued;
            r->mQueuedAt = Now(aClient);
            r->mPipe->mQueue.push_back(r);
            continue;
        }
        if (op.mKind == kOp_Delete) {
            DeleteFor(aClient, op.mAddress, op.mPort);
            continue;
        }
        Request* r = FindLive(aClient, op.mID);
        if (r == nullptr || r->mState == kReq_Done)
            continue;
        if (op.mKind == kOp_Reset) {
            r->mSpanMs = (uint64_t)(op.mSeconds > 0 ? op.mSeconds : 0) * 1000u;
            // With 0 or fewer seconds the deadline is now, so an active request times out at the
            // next check.
            r->mDeadline = Now(aClient) + r->mSpanMs;
        } else if (op.mKind == kOp_Cancel) {
            if (r->mState == kReq_Pending)
                r->mfCancelled = true; // finished when its add is applied
            else if (r->mfInHandler)
                r->mfCancelled = true;
            else
                Fail(aClient, r, kILibError_Cancelled);
        }
    }
}

// ---- answers ----

bool KeepAlive(packetheader* aHead, ILibHTTPParser* aParser)
{
    // Here the close itself marks the end of the body, so no second answer can follow on this
    // connection.
    if (ILibHTTPParser_GetFraming(aParser) == ILibHTTPParser_UntilClose)
        return false;
    if (ILibRequestHasConnectionClose(aHead))
        return false;
    // HTTP/1.1 keeps a connection unless told otherwise. Under an older version the server has to
    // offer it, and only a value of exactly "keep-alive", in upper or lower case, counts.
    if (ILibRequestIsV11OrBetter(aHead))
        return true;
    packetheader_field_node* f = ILibRequestGetHeader(aHead, "Connection");
    return f != nullptr && f->FieldDataLength == 10 && strncasecmp(f->FieldData, "keep-alive", 10) == 0;
}

// Calls the handler with body bytes so far (done clear). False when the request ended.
bool DeliverPartial(Client* aClient, Request* aRequest, Connection* aConnection)
{
    size_t length = 0;
    char* body = ILibHTTPParser_Body(aConnection->mParser, &length);
    if (length == 0)
        return true;
    int begin = 0;
    int pause = 0;
    aRequest->mfInHandler = true;
    aRequest->mHandler(Token(aRequest), 0, ILibHTTPParser_Head(aConnection->mParser), body, &begin, (int)length, 0,
                       aRequest->mUser1, aRequest->mUser2, &pause);
    aRequest->mfInHandler = false;
    // The handler returns in begin how many bytes it has used. Those are dropped; the rest is
    // offered again together with later bytes. A value above the length is cut to it.
    if (begin > 0)
        ILibHTTPParser_Consume(aConnection->mParser, (size_t)std::min<int>(begin, (int)length));
    if (aRequest->mfCancelled) {
        Fail(aClient, aRequest, kILibError_Cancelled);
        return false;
    }
    // The limit applies to what is left: of 1000 bytes with 600 used, 400 are compared. A handler
    // that uses up its bytes can thus take an answer longer than mMaxBody.
    ILibHTTPParser_Body(aConnection->mParser, &length);
    if (length > aRequest->mMaxBody) {
        zoLog(kzoLog_Warning, kLogModule, "ILibWebClient: answer body over its limit (%lu bytes)\n",
              (unsigned long)aRequest->mMaxBody);
        Fail(aClient, aRequest, kILibError_TooLarge);
        return false;
    }
    return true;
}

// The complete answer of the current request. Keeps or closes the connection.
void Complete(Client* aClient, Request* aRequest, Connection* aConnection)
{
    size_t bodyLength = 0;
    ILibHTTPParser_Body(aConnection->mParser, &bodyLength);
    // An answer that arrived whole is held to the same limit as one that came in parts.
    if (bodyLength > aRequest->mMaxBody) {
        zoLog(kzoLog_Warning, kLogModule, "ILibWebClient: answer body over its limit (%lu bytes)\n",
              (unsigned long)aRequest->mMaxBody);
        Fail(aClient, aRequest, kILibError_TooLarge);
        return;
    }
    // Reuse needs more than a willing server: a streamed body must have ended and no output may be
    // left, or the server would read the remaining bytes as the start of the next request.
    packetheader* h = ILibHTTPParser_Head(aConnection->mParser);
    // A connection of the request's own serves nobody after it: close it.
    bool keep = KeepAlive(h, aConnection->mParser) && (!aRequest->mfStreamed || aRequest->mfBodyEnded) &&
                aConnection->mOut.empty() && (aConnection->mPipe == nullptr || aConnection->mPipe->mfSingle == 0);
    size_t length = 0;
    char* body = ILibHTTPParser_Body(aConnection->mParser, &length);
    aConnection->mCurrent = nullptr;
    aRequest->mConn = nullptr;
    Finish(aRequest, 0, h, body, (int)length);
    if (aConnection->mfDead)
        return;
    if (!keep) {
        CloseConnection(aClient, aConnection);
        return;
    }
    // Not before the handler has returned, as the head and body it was given belong to the parser.
    // The idle time starts here as well.
    ILibHTTPParser_Next(aConnection->mParser);
    aConnection->mIdleSince = Now(aClient);
    aConnection->mfReused = false;
}

void OnAnswerBytes(Client* aClient, Connection* aConnection, const char* aData, size_t aCount)
{
    // One read can hold an interim answer and the final one. If the parser uses 25 bytes for
    // "HTTP/1.1 100 Continue" and its blank line, pos becomes 25 and the next round feeds the
    // rest.
    size_t pos = 0;
    while (!aConnection->mfDead && aConnection->mCurrent != nullptr) {
        Request* r = aConnection->mCurrent;
        size_t used = 0;
        int result = ILibHTTPParser_Feed(aConnection->mParser, aData + pos, aCount - pos, &used);
        pos += used;
        if (used > 0) {
            r->mfAnswerBytes = true;
            NoteAnswer(aClient, aConnection);
        }
        if (result != ILibHTTPParser_Ok) {
            Fail(aClient, r, result == ILibHTTPParser_Malformed ? kILibError_BadAnswer : kILibError_TooLarge);
            return;
        }
        packetheader* h = ILibHTTPParser_Head(aConnection->mParser);
        if (h != nullptr) {
            // The parser sees bytes only, so the addresses are filled in here, before a handler
            // gets the head.
            h->ReceivingAddress = aConnection->mLocalAddress;
            h->SourceAddress = r->mDest.sin_addr.s_addr;
            h->SourcePort = ntohs(r->mDest.sin_port);
        }
        if (h != nullptr && h->StatusCode >= 100 && h->StatusCode < 200) {
            // Interim answer: reported to a streamed request that waits for it.
            if (r->mfStreamed && r->mfExpectContinue && !r->mfGotContinue) {
                // Set before the callback, so ILibWebClient_ContinueWaitOver already answers yes
                // inside it. Any 1xx status counts, and only the first is reported.
                r->mfGotContinue = true;
                int begin = 0, pause = 0;
                static char empty[1] = {0};
                r->mfInHandler = true;
                r->mHandler(Token(r), 0, h, empty, &begin, 0, 1, r->mUser1, r->mUser2, &pause);
                r->mfInHandler = false;
                if (r->mfCancelled) {
                    Fail(aClient, r, kILibError_Cancelled);
                    return;
                }
            }
            if (aConnection->mfDead || aConnection->mCurrent != r)
                return;
            // Makes room for the answer that follows. The HEAD mark is given again because the
            // request is still the same one.
            ILibHTTPParser_Next(aConnection->mParser);
            ILibHTTPParser_ExpectHeadAnswer(aConnection->mParser, r->mfIsHead);
            if (pos >= aCount)
                return;
            continue;
        }
        if (ILibHTTPParser_Complete(aConnection->mParser)) {
            Complete(aClient, r, aConnection);
            if (pos < aCount)
                zoLog(kzoLog_Info, kLogModule, "ILibWebClient: %lu unexpected bytes after an answer\n",
                      (unsigned long)(aCount - pos));
            return;
        }
        if (!DeliverPartial(aClient, r, aConnection))
            return;
        if (pos >= aCount)
            return;
        // The parser took nothing although bytes are left; another round would feed it the same
        // bytes and never end.
        if (used == 0)
            return;
    }
}

void OnPeerClosed(Client* aClient, Connection* aConnection)
{
    Request* r = aConnection->mCurrent;
    if (r == nullptr) {
        CloseConnection(aClient, aConnection);
        return;
    }
    // For a body that runs until the close, this close is its proper end, and the parser decides
    // whether the answer is now complete.
    if (ILibHTTPParser_HeadReady(aConnection->mParser) && ILibHTTPParser_Eof(aConnection->mParser) &&
        ILibHTTPParser_Complete(aConnection->mParser)) {
        Complete(aClient, r, aConnection);
        return;
    }
    if (aConnection->mfReused && !r->mfAnswerBytes && !r->mfRetried && !r->mfStreamed) {
        // A kept-alive connection that the peer had closed meanwhile: try once more on a new one.
        r->mfRetried = true;
        Pipeline* p = aConnection->mPipe;
        aConnection->mCurrent = nullptr;
        CloseConnection(aClient, aConnection);
        r->mConn = nullptr;
        // The request is still at the front of its queue with its old mQueuedAt, so KickAll treats
        // it as one that has waited long and opens a new connection.
        r->mState = kReq_Queued;
        (void)p;
        return;
    }
    // The code tells the handler whether the connection ended within an answer or before any byte
    // of one.
    Fail(aClient, r, r->mfAnswerBytes ? kILibError_ConnectionClosed : kILibError_ConnectionReset);
}

void OnReadable(Client* aClient, Connection* aConnection)
{
    char buffer[kReadChunk];
    // At most eight reads per pass, so that a fast sender cannot hold up the other connections on
    // the loop.
    for (int rounds = 0; rounds < 8 && !aConnection->mfDead; ++rounds) {
        ssize_t n = ILibSocket_Receive(aConnection->mFd, buffer, sizeof buffer);
        // -2 stands for nothing to read now and keeps the connection; 0 and other negative results
        // are taken as its end.
        if (n == -2)
            return;
        if (n <= 0) {
            OnPeerClosed(aClient, aConnection);
            return;
        }
        if (aConnection->mCurrent == nullptr) {
            // Bytes on an idle connection: the peer is not speaking HTTP with us.
            CloseConnection(aClient, aConnection);
            return;
        }
        OnAnswerBytes(aClient, aConnection, buffer, (size_t)n);
        // A read that does not fill the buffer has emptied the socket for now; more data brings a
        // new readable event.
        if ((size_t)n < sizeof buffer)
            return;
    }
}

void CallSendOK(Client* aClient, Request* aRequest)
{
    // Each round needs the flag set anew by ILibWebClient_StreamRequestBody and an empty output,
    // so a caller is asked for more only as fast as the socket takes it. After 16 rounds the other
    // connections get their turn.
    for (int i = 0;
         i < 16 && aRequest->mState == kReq_Active && aRequest->mfSendOKArmed && !aRequest->mfBodyEnded &&
         aRequest->mConn != nullptr && aRequest->mConn->mState == kConn_Open && aRequest->mConn->mOut.empty();
         ++i) {
        aRequest->mfSendOKArmed = false;
        if (aRequest->mSendOK == nullptr)
            return;
        // Copied before the callback: afterwards the request is touched only if this id is still
        // registered.
        uintptr_t id = aRequest->mID;
        aRequest->mfInHandler = true;
        aRequest->mSendOK(Token(aRequest), aRequest->mUser1, aRequest->mUser2);
        if (FindLive(aClient, id) == nullptr)
            return;
        aRequest->mfInHandler = false;
        if (aRequest->mfCancelled) {
            Fail(aClient, aRequest, kILibError_Cancelled);
            return;
        }
    }
}

void PreSelect(void* aObject, ILibChain_PollSet* aSet, int* aBlockTimeMs)
{
    Client* c = static_cast<ILibWebClient_Module*>(aObject)->mImpl;
    // Ops come first, so requests queued since the last pass can start in this one and cancelled
    // ones take no connection.
    ApplyOps(c);
    KickAll(c);
    uint64_t now = Now(c);
    // Earliest time at which something falls due; it becomes the longest the loop may sleep.
    uint64_t next = UINT64_MAX;
    for (size_t i = 0; i < c->mPipelines.size(); ++i) {
        Pipeline* p = c->mPipelines[i];
        Connection* conn = p->mConn;
        Request* r = conn != nullptr ? conn->mCurrent : nullptr;
        if (r != nullptr && r->mfStreamed && r->mfExpectContinue && !r->mfGotContinue && !r->mfContinueWaitOver &&
            r->mHeadSentAt != 0) {
            // No interim answer came in time, so the body is asked for without one. A head sent at
            // 5000 gives up the wait at 6000.
            if (now >= r->mHeadSentAt + kContinueWaitMs) {
                r->mfContinueWaitOver = true;
                r->mfSendOKArmed = true;
            } else {
                next = std::min(next, r->mHeadSentAt + kContinueWaitMs);
            }
        }
        if (r != nullptr && r->mfStreamed)
            CallSendOK(c, r);
        // Read again, because the send-OK callback may have ended the request and closed its
        // connection.
        conn = p->mConn;
        r = conn != nullptr ? conn->mCurrent : nullptr;
        if (r != nullptr) {
            // Counted from the start of the connect and separate from the answer time-out;
            // whichever passes first ends the request.
            uint64_t connectDeadline = conn->mStarted + c->mConfig.connectTimeoutMs;
            if (conn->mState == kConn_Connecting && now >= connectDeadline) {
                Fail(c, r, kILibError_TimedOut);
                next = now; // the freed connection goes to the next in line in the next pass
            } else if (now >= r->mDeadline) {
                TimeOut(c, r);
                next = now;
            } else {
                next = std::min(next, r->mDeadline);
                if (conn->mState == kConn_Connecting)
                    next = std::min(next, connectDeadline);
            }
        } else if (conn != nullptr) {
            // Only Complete leaves a connection open without a request, so mIdleSince is set by
            // then.
            uint64_t idleEnd = conn->mIdleSince + c->mConfig.idleTimeoutMs;
            if (now >= idleEnd)
                CloseConnection(c, conn);
            else
                next = std::min(next, idleEnd);
        }
        // Read once more: a time-out or the idle limit may just have closed the connection, and a
        // closed descriptor must not enter the poll set.
        conn = p->mConn;
        if (conn != nullptr) {
            int events = ILibChain_Readable;
            // While connecting, only writability matters, as it signals the result. Once open, it
            // is asked for only with output waiting; a socket with room is writable all the time
            // and would keep waking the loop.
            if (conn->mState == kConn_Connecting || !conn->mOut.empty())
                events = conn->mState == kConn_Connecting ? ILibChain_Writable : events | ILibChain_Writable;
            ILibChain_PollSet_Add(aSet, conn->mFd, events);
        }
    }
    // Forget empty pipelines.
    size_t kept = 0;
    for (Pipeline* p : c->mPipelines) {
        // Survivors move forward within the same vector. This waits until the loop above is over,
        // since that loop and the callbacks in it work with the pipelines.
        if (p->mQueue.empty() && p->mConn == nullptr) {
            p->~Pipeline();
            zoFree(p);
        } else {
            c->mPipelines[kept++] = p;
        }
    }
    c->mPipelines.resize(kept);
    ForgetOldAnswers(c, now);
    Reap(c);
    if (next != UINT64_MAX) {
        uint64_t wait = next > now ? next - now : 0;
        // Keeps the value within the range of int for the cast below.
        if (wait > (1u << 30))
            wait = 1u << 30;
        // A negative block time means no limit so far. Another limit is only ever lowered: 5000
        // with a wait of 1200 becomes 1200, while 800 stays.
        if (*aBlockTimeMs < 0 || (uint64_t)*aBlockTimeMs > wait)
            *aBlockTimeMs = (int)wait;
    }
}

void PostSelect(void* aObject, int, ILibChain_PollSet* aSet)
{
    Client* c = static_cast<ILibWebClient_Module*>(aObject)->mImpl;
    // Callbacks below may add pipelines or close connections, so the loop runs over a copy. Its
    // pointers stay valid because closed connections are freed only by Reap at the end.
    std::vector<Connection*> conns;
    for (Pipeline* p : c->mPipelines)
        if (p->mConn != nullptr)
            conns.push_back(p->mConn);
    for (Connection* conn : conns) {
        int ready = ILibChain_PollSet_Ready(aSet, conn->mFd);
        if (ready == 0)
            continue;
        // An earlier connection's callback may have closed this one in the same pass.
        if (conn->mfDead)
            continue;
        Request* r = conn->mCurrent;
        if (conn->mState == kConn_Connecting) {
            if (!(ready & (ILibChain_Writable | ILibChain_Error)))
                continue;
            // Writability says only that the connect has ended; whether it succeeded has to be
            // asked.
            int error = ILibSocket_ConnectResult(conn->mFd);
            if (error != 0) {
                if (r != nullptr)
                    Fail(c, r, kILibError_ConnectFailed);
                else
                    CloseConnection(c, conn);
                continue;
            }
            conn->mState = kConn_Open;
            conn->mLocalAddress = ILibSocket_LocalAddress(conn->mFd);
            if (r != nullptr) {
                // From here the request counts as written, and its failure by time-out speaks
                // about the server.
                r->mHeadSentAt = Now(c);
                conn->mOut.push_back(r->mHead);
                if (!r->mfStreamed && !r->mBody.empty())
                    conn->mOut.push_back(r->mBody);
                if (r->mfStreamed)
                    r->mfSendOKArmed = true;
            }
            // The event reported the connect; it is replaced so that the head goes out at once
            // instead of one pass later.
            ready = ILibChain_Writable;
        }
        if ((ready & ILibChain_Writable) && !conn->mOut.empty()) {
            if (!Flush(conn)) {
                // A failed send is handled like a close by the peer, so a request on a reused
                // connection can still get its retry.
                if (r != nullptr)
                    OnPeerClosed(c, conn);
                else
                    CloseConnection(c, conn);
                continue;
            }
        }
        if (ready & (ILibChain_Readable | ILibChain_Error))
            OnReadable(c, conn);
    }
    // Answers just completed have freed connections; the next requests start now instead of after
    // another wait.
    KickAll(c);
    Reap(c);
}

void EndAll(Client* aClient)
{
    // Brings posted adds into the pipelines first, so their handlers hear of the shutdown as well.
    ApplyOps(aClient);
    for (size_t i = 0; i < aClient->mPipelines.size(); ++i) {
        Pipeline* p = aClient->mPipelines[i];
        // Each Fail removes the front request, so the loop ends when the queue is empty.
        while (!p->mQueue.empty())
            Fail(aClient, p->mQueue.front(), kILibError_Shutdown);
        if (p->mConn != nullptr)
            CloseConnection(aClient, p->mConn);
    }
}

void Stop(void* aObject)
{
    Client* c = static_cast<ILibWebClient_Module*>(aObject)->mImpl;
    EndAll(c);
}

void Destroy(void* aObject)
{
    ILibWebClient_Module* m = static_cast<ILibWebClient_Module*>(aObject);
    Client* c = m->mImpl;
    {
        std::lock_guard<std::mutex> lock(c->mMutex);
        // Must be set before EndAll: a request queued by a handler from here on is refused in
        // Queue instead of landing in a client about to be freed.
        c->mfClosed = true;
    }
    EndAll(c);
    for (Pipeline* p : c->mPipelines) {
        p->~Pipeline();
        zoFree(p);
    }
    c->mPipelines.clear();
    Reap(c);
    c->~Client();
    zoFree(c);
    // Only the client is freed here; the module struct stays allocated.
    m->mImpl = nullptr;
}

// ---- queuing ----

Request* NewRequest(ILibWebClient_Module* aClient, const sockaddr_in* aDest, ILibWebClient_OnResponse aHandler,
                    void* aUser1, void* aUser2, int aQOS, bool aSingle)
{
    // Starts a request with the parts common to the public entry points. A bad destination does
    // not stop it: the code is stored, and the handler is told when the add op is applied.
    Request* r = new (zoMalloc(sizeof(Request))) Request();
    r->mClient = aClient->mImpl;
    if (aDest != nullptr)
        r->mDest = *aDest;
    else {
        memset(&r->mDest, 0, sizeof r->mDest);
        r->mRefusedCode = kILibError_BadAddress;
    }
    if (aDest != nullptr && (aDest->sin_family != AF_INET || aDest->sin_port == 0 || aDest->sin_addr.s_addr == 0))
        r->mRefusedCode = kILibError_BadAddress;
    r->mHandler = aHandler;
    r->mUser1 = aUser1;
    r->mUser2 = aUser2;
    r->mQOS = aQOS;
    r->mfSingle = aSingle;
    r->mTimeoutSeconds = 0;
    r->mMaxBody = aClient->mImpl->mConfig.maxBodyBytes;
    {
        std::lock_guard<std::mutex> lock(gRegistryMutex);
        // The id is given and registered under one lock, so concurrent callers get different ids.
        r->mID = gNextId++;
        gRegistry[r->mID] = r;
    }
    return r;
}

// Turns the packet into the raw head and notes what later steps need to know about it. The packet
// belongs to this function, which destroys it on the refusal path too.
void FromPacket(Request* aRequest, packetheader* aPacket)
{
    if (aPacket == nullptr || aPacket->Directive == nullptr) {
        aRequest->mRefusedCode = kILibError_BadAddress;
        ILibDestructPacket(aPacket);
        return;
    }
    int length = 0;
    char* raw = ILibPacket_GetRaw(aPacket, &length);
    aRequest->mHead.assign(raw, (size_t)length);
    zoFree(raw);
    aRequest->mfIsHead = ILibRequestGetMethod(aPacket) == ILibMethod_HEAD;
    packetheader_field_node* te = ILibRequestGetHeader(aPacket, "Transfer-Encoding");
    // Decides whether ILibWebClient_StreamRequestBody has to wrap each piece in chunk framing.
    aRequest->mfChunkedBody = te != nullptr && strstr(te->FieldData, "chunked") != nullptr;
    packetheader_field_node* expect = ILibRequestGetHeader(aPacket, "Expect");
    aRequest->mfExpectContinue = expect != nullptr && strncasecmp(expect->FieldData, "100-continue", 12) == 0;
    ILibDestructPacket(aPacket);
}

// A ready head must be lines of printable text ending in one empty line.
bool HeadIsClean(const char* aHead, int aLength)
{
    if (aLength < 4 || memcmp(aHead + aLength - 4, "\r\n\r\n", 4) != 0)
        return false;
    for (int i = 0; i < aLength; ++i) {
        unsigned char ch = (unsigned char)aHead[i];
        if (ch == '\r') {
            // A CR without LF, or below an LF without CR, could be read as a line end by some
            // servers and not by others, so both are refused.
            if (i + 1 >= aLength || aHead[i + 1] != '\n')
                return false;
            // In "A", CRLF, CRLF, "B", CRLF, CRLF the length is 10. The first CR is at 1 and
            // another follows at 3, but 1 + 4 is not 10, so text would follow the empty line.
            if (i + 2 < aLength && aHead[i + 2] == '\r' && i + 4 != aLength)
                return false; // an empty line before the end
        } else if (ch == '\n') {
            if (i == 0 || aHead[i - 1] != '\r')
                return false;
        } else if ((ch < 0x20 && ch != '\t') || ch == 0x7f) {
            return false;
        }
    }
    return true;
}

void Queue(ILibWebClient_RequestToken* aSlot, Request* aRequest)
{
    // Filled before the op is posted, because the loop may run and even finish the request before
    // this function returns.
    if (aSlot != nullptr)
        *aSlot = Token(aRequest);
    Op op{};
    op.mKind = kOp_Add;
    op.mRequest = aRequest;
    Client* c = aRequest->mClient;
    bool closed;
    {
        std::lock_guard<std::mutex> lock(c->mMutex);
        closed = c->mfClosed;
        if (!closed) {
            c->mOps.push_back(op);
            ILibForceUnBlockChain(c->mChain);
        }
    }
    // Called outside the lock, since the handler may queue another request and would lock the same
    // mutex again.
    if (closed)
        Finish(aRequest, kILibError_Shutdown, nullptr, nullptr, 0);
}

} // namespace

ILibWebClient_Module* ILibCreateWebClient(ILibBaseChain_t* aChain, const ILibWebClient_Config* aConfig)
{
    // Zeroed, so link members that are not set below are null.
    ILibWebClient_Module* m = static_cast<ILibWebClient_Module*>(zoMallocZeroed(sizeof(ILibWebClient_Module)));
    Client* c = new (zoMalloc(sizeof(Client))) Client();
    m->mImpl = c;
    m->mLink.PreSelect = PreSelect;
    m->mLink.PostSelect = PostSelect;
    m->mLink.Stop = Stop;
    m->mLink.Destroy = Destroy;
    c->mChain = aChain;
    c->mConfig = aConfig != nullptr ? *aConfig : ILibWebClient_Config{};
    ILibWebClient_Config& k = c->mConfig;
    if (k.connectTimeoutMs == 0)
        k.connectTimeoutMs = ILibWebClient_DefaultConnectTimeoutMs;
    if (k.answerTimeoutSeconds == 0)
        k.answerTimeoutSeconds = ILibWebClient_DefaultAnswerTimeoutSeconds;
    if (k.idleTimeoutMs == 0)
        k.idleTimeoutMs = ILibWebClient_DefaultIdleTimeoutMs;
    if (k.maxBodyBytes == 0)
        k.maxBodyBytes = ILibHTTP_DefaultMaxBodyBytes;
    // Follows the default for maxBodyBytes, because it takes over that value;
    // maxConnectionsPerHost depends on maxConnections in the same way.
    if (k.maxActionBodyBytes == 0)
        k.maxActionBodyBytes = k.maxBodyBytes;
    if (k.maxConnections == 0)
        k.maxConnections = ILibWebClient_DefaultMaxConnections;
    // A quarter of the total, at least 1: 16 connections give 4 per host, and 3 give 1.
    if (k.maxConnectionsPerHost == 0)
        k.maxConnectionsPerHost = std::max<uint32_t>(1, k.maxConnections / 4);
    // The copied config must not keep a pointer to text that belongs to the caller.
    k.userAgent = nullptr;
    // Last, when the callbacks and the config they read are complete.
    ILibAddToChain(aChain, m);
    return m;
}

ILibWebClient_RequestToken ILibWebClient_PipelineRequestSafeWithTO(ILibWebClient_Module* aClient,
                                                                   const struct sockaddr_in* aDestination,
                                                                   packetheader* aPacket,
                                                                   ILibWebClient_OnResponse aHandler, void* aUser1,
                                                                   void* aUser2, int aTimeoutSeconds, int aQOS)
{
    Request* r = NewRequest(aClient, aDestination, aHandler, aUser1, aUser2, aQOS, false);
    r->mTimeoutSeconds = aTimeoutSeconds;
    FromPacket(r, aPacket);
    // Taken before Queue: once posted, the request may already be finished and freed by the loop.
    ILibWebClient_RequestToken token = Token(r);
    Queue(nullptr, r);
    return token;
}

void ILibWebClient_PipelineRequestSafe(ILibWebClient_RequestToken* aHandleSlot, ILibWebClient_Module* aClient,
                                       const struct sockaddr_in* aDestination, packetheader* aPacket,
                                       ILibWebClient_OnResponse aHandler, void* aUser1, void* aUser2, int aQOS)
{
    Request* r = NewRequest(aClient, aDestination, aHandler, aUser1, aUser2, aQOS, false);
    FromPacket(r, aPacket);
    Queue(aHandleSlot, r);
}

void ILibWebClient_RequestSafe(ILibWebClient_RequestToken* aHandleSlot, ILibWebClient_Module* aClient,
                               const struct sockaddr_in* aDestination, packetheader* aPacket,
                               ILibWebClient_OnResponse aHandler, void* aUser1, void* aUser2, int aQOS)
{
    // The last argument asks for a pipeline of the request's own, so it does not wait behind
    // others and its connection is closed after the answer.
    Request* r = NewRequest(aClient, aDestination, aHandler, aUser1, aUser2, aQOS, true);
    FromPacket(r, aPacket);
    Queue(aHandleSlot, r);
}

void ILibWebClient_PipelineRequestExSafeQOS(ILibWebClient_RequestToken* aHandleSlot, ILibWebClient_Module* aClient,
                                            const struct sockaddr_in* aDestination, char* aHeader, int aHeaderLength,
                                            int aHeaderStatic, char* aBody, int aBodyLength, int aBodyStatic,
                                            ILibWebClient_OnResponse aHandler, void* aUser1, void* aUser2, int,
                                            int aQOS)
{
    Request* r = NewRequest(aClient, aDestination, aHandler, aUser1, aUser2, aQOS, false);
    r->mMaxBody = aClient->mImpl->mConfig.maxActionBodyBytes;
    // A head given as ready text goes out as it is, so it is checked here. A refused one still
    // goes through Queue, and the handler gets the error.
    if (aHeader == nullptr || aHeaderLength <= 0 || !HeadIsClean(aHeader, aHeaderLength)) {
        zoLog(kzoLog_Warning, kLogModule, "ILibWebClient: request head refused\n");
        r->mRefusedCode = kILibError_BadAddress;
    } else {
        r->mHead.assign(aHeader, (size_t)aHeaderLength);
        r->mfIsHead = aHeaderLength >= 5 && memcmp(aHeader, "HEAD ", 5) == 0;
    }
    if (aBody != nullptr && aBodyLength > 0)
        r->mBody.assign(aBody, (size_t)aBodyLength);
    // A static flag of 0 hands the buffer over. It is freed on the refusal path as well; what is
    // needed was copied above.
    if (!aHeaderStatic)
        zoFree(aHeader);
    if (!aBodyStatic)
        zoFree(aBody);
    Queue(aHandleSlot, r);
}

static void Streamed(ILibWebClient_RequestToken* aHandleSlot, ILibWebClient_Module* aClient,
                     const struct sockaddr_in* aDestination, packetheader* aPacket, ILibWebClient_OnResponse aHandler,
                     ILibWebClient_OnSendOK aSendOK, void* aUser1, void* aUser2, int aQOS, bool aSingle)
{
    Request* r = NewRequest(aClient, aDestination, aHandler, aUser1, aUser2, aQOS, aSingle);
    r->mfStreamed = true;
    r->mSendOK = aSendOK;
    FromPacket(r, aPacket);
    Queue(aHandleSlot, r);
}

void ILibWebClient_StreamedRequestSafeQOS(ILibWebClient_RequestToken* aHandleSlot, ILibWebClient_Module* aClient,
                                          const struct sockaddr_in* aDestination, packetheader* aPacket,
                                          ILibWebClient_OnResponse aHandler, ILibWebClient_OnSendOK aSendOK,
                                          void* aUser1, void* aUser2, int aQOS)
{
    Streamed(aHandleSlot, aClient, aDestination, aPacket, aHandler, aSendOK, aUser1, aUser2, aQOS, true);
}

void ILibWebClient_PipelineStreamedRequestSafeQOS(ILibWebClient_RequestToken* aHandleSlot,
                                                  ILibWebClient_Module* aClient, const struct sockaddr_in* aDestination,
                                                  packetheader* aPacket, ILibWebClient_OnResponse aHandler,
                                                  ILibWebClient_OnSendOK aSendOK, void* aUser1, void* aUser2, int aQOS)
{
    Streamed(aHandleSlot, aClient, aDestination, aPacket, aHandler, aSendOK, aUser1, aUser2, aQOS, false);
}

int ILibWebClient_StreamRequestBody(ILibWebClient_StateObject aSender, char* aBuffer, int aLength, int aOwnership,
                                    int aLast)
{
    // Takes a piece only while the request is active on an open connection and its body has not
    // ended. Anything else returns -1.
    Request* r = Lookup(aSender);
    if (r == nullptr || r->mState != kReq_Active || !r->mfStreamed || r->mfBodyEnded || r->mConn == nullptr ||
        r->mConn->mState != kConn_Open || aLength < 0) {
        // Ownership 0 gives the buffer to this function, so it is freed even when the piece is
        // refused.
        if (aOwnership == 0)
            zoFree(aBuffer);
        return -1;
    }
    Connection* conn = r->mConn;
    std::string chunk;
    if (r->mfChunkedBody) {
        // An empty piece adds no chunk, as a chunk of size 0 would end the body.
        if (aLength > 0) {
            char size[24];
            // The size goes out in hex: 26 bytes become "1a", CRLF, the 26 bytes and CRLF.
            int n = snprintf(size, sizeof size, "%x\r\n", (unsigned)aLength);
            chunk.assign(size, (size_t)n);
            chunk.append(aBuffer, (size_t)aLength);
            chunk += "\r\n";
        }
        if (aLast)
            chunk += "0\r\n\r\n";
    } else if (aLength > 0) {
        chunk.assign(aBuffer, (size_t)aLength);
    }
    if (aOwnership == 0)
        zoFree(aBuffer);
    if (!chunk.empty())
        conn->mOut.push_back(std::move(chunk));
    if (aLast)
        r->mfBodyEnded = true;
    // Tries to send at once; what the socket does not take stays in mOut for PostSelect.
    if (!Flush(conn)) {
        r->mfCancelled = r->mfCancelled || !r->mfInHandler;
        return -1;
    }
    if (!aLast)
        r->mfSendOKArmed = true;
    if (!ILibChain_IsOnChainThread(r->mClient->mChain) || !conn->mOut.empty())
        ILibForceUnBlockChain(r->mClient->mChain);
    else
        ILibForceUnBlockChain(r->mClient->mChain); // the next send-OK comes on the next pass
    // 0 when everything has gone to the socket, 1 when bytes still wait; a caller seeing 1 can
    // hold back until the next send-OK.
    return conn->mOut.empty() ? 0 : 1;
}

void ILibWebClient_CancelRequest(ILibWebClient_RequestToken aRequest)
{
    Client* c = nullptr;
    {
        std::lock_guard<std::mutex> lock(gRegistryMutex);
        auto it = gRegistry.find((uintptr_t)aRequest);
        if (it == gRegistry.end())
            return;
        c = it->second->mClient;
        // Posting takes the client mutex while the registry mutex is held, so no code may lock
        // them in the opposite order.
        if (!ILibChain_IsOnChainThread(c->mChain)) {
            // Posted under the registry lock: the client finishes (and unregisters)
            // every request before it is freed, so it cannot go away meanwhile.
            Op op{};
            op.mKind = kOp_Cancel;
            op.mID = (uintptr_t)aRequest;
            Post(c, op);
            return;
        }
    }
    {
        // On the loop the handler hears of it before this returns, except inside
        // one of the request's own callbacks: then right after that callback.
        Request* r = FindLive(c, (uintptr_t)aRequest);
        // The add op still lies in mOps. Applying it now puts the request into a pipeline, from
        // where it can be ended right away.
        if (r != nullptr && r->mState == kReq_Pending)
            ApplyOps(c);
        // Looked up again, since ApplyOps may have finished and freed it.
        r = FindLive(c, (uintptr_t)aRequest);
        if (r == nullptr || r->mState == kReq_Done)
            return;
        if (r->mfInHandler || r->mState == kReq_Pending)
            r->mfCancelled = true;
        else
            Fail(c, r, kILibError_Cancelled);
    }
}

void ILibWebClient_ResetTimeOut(ILibWebClient_RequestToken aRequest, int aSeconds)
{
    Request* r = nullptr;
    Client* c = nullptr;
    {
        std::lock_guard<std::mutex> lock(gRegistryMutex);
        auto it = gRegistry.find((uintptr_t)aRequest);
        if (it == gRegistry.end())
            return;
        r = it->second;
        c = r->mClient;
        // Both conditions are needed: on another thread the loop could be changing these fields at
        // the same moment.
        if (ILibChain_IsOnChainThread(c->mChain) && r->mfInHandler) {
            // Inside its own callback, on the loop thread: apply at once.
            r->mSpanMs = (uint64_t)(aSeconds > 0 ? aSeconds : 0) * 1000u;
            r->mDeadline = ILibChain_NowMs(c->mChain) + r->mSpanMs;
            return;
        }
        // Posted under the registry lock, as for a cancel.
        Op op{};
        op.mKind = kOp_Reset;
        op.mID = (uintptr_t)aRequest;
        op.mSeconds = aSeconds;
        Post(c, op);
    }
}

void ILibWebClient_DeleteRequests(ILibWebClient_Module* aClient, const char* aIP, int aPort)
{
    if (aClient == nullptr || aIP == nullptr)
        return;
    in_addr a;
    if (inet_pton(AF_INET, aIP, &a) != 1)
        return;
    if (ILibChain_IsOnChainThread(aClient->mImpl->mChain)) {
        // Requests queued earlier for this address are still ops; applying them first lets
        // DeleteFor find them. The posted op below gets the same effect from its place behind
        // them.
        ApplyOps(aClient->mImpl);
        DeleteFor(aClient->mImpl, a.s_addr, (uint16_t)aPort);
        return;
    }
    Op op{};
    op.mKind = kOp_Delete;
    op.mAddress = a.s_addr;
    op.mPort = (uint16_t)aPort;
    Post(aClient->mImpl, op);
}

int ILibWebClient_WaitForClose(ILibWebClient_StateObject aSender)
{
    Request* r = Lookup(aSender);
    if (r == nullptr || r->mConn == nullptr || r->mConn->mParser == nullptr)
        return 0;
    // The framing is known from the answer's head. During the last callback the request is already
    // off its connection, and the result is 0.
    return ILibHTTPParser_GetFraming(r->mConn->mParser) == ILibHTTPParser_UntilClose;
}

int ILibWebClient_GetSocket(ILibWebClient_StateObject aSender)
{
    Request* r = Lookup(aSender);
    return r != nullptr && r->mConn != nullptr ? r->mConn->mFd : -1;
}

void ILibWebClient_SetSendBufferSize(ILibWebClient_StateObject aSender, int aBytes)
{
    Request* r = Lookup(aSender);
    if (r != nullptr && r->mConn != nullptr)
        ILibSocket_SetSendBufferSize(r->mConn->mFd, aBytes);
}

int ILibWebClient_ContinueWaitOver(ILibWebClient_StateObject aSender)
{
    Request* r = Lookup(aSender);
    // Without an Expect header, or once the request has ended, there is nothing to wait for, so
    // the answer is yes.
    if (r == nullptr || !r->mfExpectContinue)
        return 1;
    return r->mfGotContinue || r->mfContinueWaitOver;
}
