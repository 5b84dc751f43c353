/*
 * Drives the web client against scripted peers on loopback addresses and checks what each
 * request's callback reports: answers, failures, time-outs, cancellations, streamed uploads and
 * the sharing of connections. The test thread queues a request with a record as its user pointer,
 * the callback fills that record, and the test waits on it before reading. The chain's clock moves
 * only when a test advances it, so time-outs can be checked to the millisecond, while the waiting
 * itself runs in real time. Further clients are created on the running loop, with their own
 * limits.
 */
#include "platform/ILib/ILibWebClient.h"
#include "platform/ILib/ILibError.h"
#include "platform/zoLog/zoMemory.h"

#include "support/ChainRunner.h"
#include "support/HttpPeer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// What one request's handler saw.
struct Outcome {
    // Guards the record, which the callback writes while the test thread waits for it.
    std::mutex mutex;
    std::condition_variable cv;
    // A count and not a flag, because many tests check that a request is reported once and no
    // more.
    int doneCalls = 0;
    int interimCalls = 0;
    int code = 0;
    int status = 0;
    std::string body;
    uint32_t local = 0;
    std::string contentType;
    int consumePerCall = -1; // -1: leave everything until done
    // Makes the callback cancel its own request as soon as body data is offered.
    bool cancelOnData = false;

    bool WaitDone(int ms = 5000)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Returns at once if the request is already done, and false if ms milliseconds of real
        // time pass first.
        return cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return doneCalls > 0; });
    }
};

// Sorts three kinds of call: data while the body arrives (done is 0), an interim 1xx answer, and
// the final report. Only the final one is counted in doneCalls and wakes the waiter.
void sOnResponse(ILibWebClient_StateObject sender, int code, packetheader* header, char* body, int* begin, int end,
                 int done, void* user1, void*, int*)
{
    Outcome* o = static_cast<Outcome*>(user1);
    std::lock_guard<std::mutex> lock(o->mutex);
    if (!done) {
        if (o->cancelOnData) {
            // The record is locked during this call and its mutex is not recursive, so the report
            // of the cancellation has to come after this handler has returned.
            ILibWebClient_CancelRequest(sender);
            return;
        }
        if (o->consumePerCall >= 0) {
            // Takes at most consumePerCall bytes and moves *begin past them, which is how the
            // client learns what was used. The rest is offered again later.
            int n = std::min(end - *begin, o->consumePerCall);
            o->body.append(body + *begin, (size_t)n);
            *begin += n;
        }
        return;
    }
    // Interim answers arrive with done set as well, so they must be sorted out before the final
    // report is counted.
    if (header != nullptr && header->StatusCode >= 100 && header->StatusCode < 200) {
        ++o->interimCalls;
        return;
    }
    ++o->doneCalls;
    o->code = code;
    if (header != nullptr) {
        o->status = header->StatusCode;
        o->local = header->ReceivingAddress;
        packetheader_field_node* f = ILibRequestGetHeader(header, "Content-Type");
        if (f != nullptr)
            o->contentType = f->FieldData;
        // Appends, because earlier calls may already have taken the front part of the body.
        o->body.append(body + *begin, (size_t)(end - *begin));
    }
    o->cv.notify_all();
}

// Builds a minimal request. The callers pass it to the client and do not release it themselves.
packetheader* Get(const std::string& path, const char* method = "GET")
{
    packetheader* p = ILibCreateEmptyPacket();
    ILibSetDirective(p, method, -1, path.c_str(), -1);
    ILibAddHeader(p, "Host", "127.0.0.1");
    return p;
}

// Gives each test its own chain, peer and client. A record on a test's stack is destroyed before
// the members here, so a test must wait for its requests, or stop the runner, before it returns.
class ILibWebClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ILibWebClient_Config config{};
        // The time-out tests below count on these five seconds: they advance the clock by 4999 + 1
        // or by 5000 milliseconds.
        config.answerTimeoutSeconds = 5;
        // The client joins the chain before the loop starts. Once it runs, a test has to create
        // further clients on the loop, through mRunner.Run.
        mClient = ILibCreateWebClient(mRunner.Chain(), &config);
        mRunner.Start();
    }
    void StartPeer(const std::string& script) { ASSERT_TRUE(mPeer.Start(script)) << mPeer.Error(); }
    ILibWebClient_RequestToken Send(Outcome* o, packetheader* p, int qos = 0)
    {
        sockaddr_in a = mPeer.Address();
        ILibWebClient_RequestToken token = nullptr;
        ILibWebClient_PipelineRequestSafe(&token, mClient, &a, p, sOnResponse, o, nullptr, qos);
        return token;
    }

    ChainRunner mRunner; // test clock: time-outs move only when the test says so
    HttpPeer mPeer;
    ILibWebClient_Module* mClient = nullptr;
};

} // namespace

TEST_F(ILibWebClientTest, ReadsLengthChunkedAndCloseDelimitedAnswers)
{
    // Covers four ways to find the end of a body: its length, chunks, the close of the connection,
    // and a status that has none. The chunk size does not divide the 10000 bytes, so twelve chunks
    // of 777 are followed by one of 676.
    StartPeer(R"({"routes": {
        "/length": {"body": "by length", "headers": [["Content-Type", "text/xml"]]},
        "/chunked": {"body_repeat": ["0123456789", 1000], "framing": "chunked", "chunk_size": 777},
        "/close": {"body": "until close", "framing": "close"},
        "/empty": {"status": 204, "reason": "No Content", "framing": "none"}}})");
    struct Case {
        const char* path;
        int status;
        std::string body;
    };
    const Case cases[] = {{"/length", 200, "by length"},
                          {"/chunked", 200, std::string()},
                          {"/close", 200, "until close"},
                          {"/empty", 204, ""}};
    std::string ten;
    for (int i = 0; i < 1000; ++i)
        ten += "0123456789";
    for (const Case& c : cases) {
        Outcome o;
        Send(&o, Get(c.path));
        ASSERT_TRUE(o.WaitDone()) << c.path;
        EXPECT_EQ(1, o.doneCalls);
        EXPECT_EQ(0, o.code) << c.path;
        EXPECT_EQ(c.status, o.status) << c.path;
        // The empty body in the "/chunked" row stands for the long text built above. The path is
        // compared too, since the 204 row expects a body that really is empty.
        EXPECT_EQ(c.body.empty() && std::string(c.path) == "/chunked" ? ten : c.body, o.body) << c.path;
        EXPECT_EQ(htonl(INADDR_LOOPBACK), o.local);
    }
}

TEST_F(ILibWebClientTest, ReusesAKeptAliveConnectionAndReconnectsAfterClose)
{
    StartPeer(R"({"routes": {"/keep": {"body": "k"}, "/close": {"body": "c", "close_after": true}}})");
    for (const char* path : {"/keep", "/keep", "/close", "/close"}) {
        Outcome o;
        Send(&o, Get(path));
        ASSERT_TRUE(o.WaitDone());
        EXPECT_EQ(0, o.code);
    }
    auto requests = mPeer.Requests();
    ASSERT_EQ(4u, requests.size());
    // The third request still uses the first connection, as it is its answer that ends it. Only
    // the fourth has to open another.
    EXPECT_EQ(requests[0].connection, requests[1].connection);
    EXPECT_EQ(requests[1].connection, requests[2].connection);
    EXPECT_NE(requests[2].connection, requests[3].connection);
}

TEST_F(ILibWebClientTest, QueuedRequestsOfADestinationAndClassGoInOrder)
{
    // The delay makes the later requests queue up behind the first one.
    StartPeer(R"({"default": {"body": "x", "delay_ms": 20}})");
    Outcome o[4];
    for (int i = 0; i < 4; ++i)
        Send(&o[i], Get("/" + std::to_string(i)), i == 3 ? 4 : 0);
    for (Outcome& each : o)
        ASSERT_TRUE(each.WaitDone());
    auto requests = mPeer.Requests();
    ASSERT_EQ(4u, requests.size());
    std::vector<std::string> order;
    int sharedConnection = 0;
    for (auto& r : requests) {
        // Skips the four characters of "GET " and takes two, so "GET /0 HTTP/1.1" gives "/0".
        std::string target = r.raw.substr(4, 2);
        if (target != "/3") {
            order.push_back(target);
            // The value 0 means that no request of the first class has been seen yet. "/3" may
            // arrive at any point, because only the order within one class is promised.
            if (sharedConnection == 0)
                sharedConnection = r.connection;
            EXPECT_EQ(sharedConnection, r.connection); // one connection, one request at a time
        } else {
            EXPECT_NE(sharedConnection, r.connection); // class 4 has its own queue
        }
    }
    EXPECT_EQ((std::vector<std::string>{"/0", "/1", "/2"}), order);
}

TEST_F(ILibWebClientTest, SendsTheReadyHeadAndBodyByteForByte)
{
    StartPeer(R"({"default": {"body": "<ok/>"}})");
    // The length 7 is that of "<Play/>" and has to follow it if the body changes.
    const std::string head = "POST /ctl HTTP/1.1\r\nHost: 127.0.0.1:1\r\nSOAPACTION: \"urn:x#Play\"\r\n"
                             "Content-Length: 7\r\n\r\n";
    const std::string body = "<Play/>";
    char* h = static_cast<char*>(zoMalloc(head.size()));
    memcpy(h, head.data(), head.size());
    char* b = static_cast<char*>(zoMalloc(body.size()));
    memcpy(b, body.data(), body.size());
    Outcome o;
    sockaddr_in a = mPeer.Address();
    ILibWebClient_PipelineRequestExSafeQOS(nullptr, mClient, &a, h, (int)head.size(), 0, b, (int)body.size(), 0,
                                           sOnResponse, &o, nullptr, 0, 4);
    ASSERT_TRUE(o.WaitDone());
    EXPECT_EQ("<ok/>", o.body);
    ASSERT_TRUE(mPeer.WaitForRequests(1));
    // Compares the raw bytes, so a header that the client added, dropped or reordered would show.
    EXPECT_EQ(head + body, mPeer.Requests()[0].raw);
}

TEST_F(ILibWebClientTest, HandlersAreCalledOnceWithTheFailure)
{
    StartPeer(R"({"routes": {
        "/reset": {"reset": true},
        "/noanswer": {"no_answer": true},
        "/cut": {"body": "0123456789", "stall_after": 43, "stall_ms": 10},
        "/garbage": {"status": 200, "headers": [["Bad Header", "x"]]},
        "/huge": {"body_repeat": ["y", 200000]}}})");
    ILibWebClient_Config small{};
    small.maxBodyBytes = 100000;
    ILibWebClient_Module* limited = nullptr;
    // The loop is already running, so the second client is created on it. Its limit of 100000
    // bytes is half of what "/huge" sends.
    mRunner.Run([&] { limited = ILibCreateWebClient(mRunner.Chain(), &small); });
    struct Case {
        const char* path;
        int code;
        ILibWebClient_Module* client;
    };
    // A reset and a connection that ends without an answer give the same code; one that ends in
    // the middle of a body has a code of its own.
    const Case cases[] = {
        {"/reset", kILibError_ConnectionReset, mClient},
        {"/noanswer", kILibError_ConnectionReset, mClient},
        {"/cut", kILibError_ConnectionClosed, mClient},
        {"/garbage", kILibError_BadAnswer, mClient},
        {"/huge", kILibError_TooLarge, limited},
    };
    for (const Case& c : cases) {
        Outcome o;
        sockaddr_in a = mPeer.Address();
        ILibWebClient_PipelineRequestSafe(nullptr, c.client, &a, Get(c.path), sOnResponse, &o, nullptr, 0);
        ASSERT_TRUE(o.WaitDone()) << c.path;
        EXPECT_EQ(c.code, o.code) << c.path;
        EXPECT_EQ(0, o.status) << c.path; // no header with a failure
        EXPECT_TRUE(mRunner.WaitFor([&] { return true; }));
        EXPECT_EQ(1, o.doneCalls) << c.path;
    }
}

TEST_F(ILibWebClientTest, RefusedConnectionsAndBadRequestsEndAtOnce)
{
    // A port nobody listens on: bind one and close it again.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // With port 0 the system picks a free port, and getsockname tells which. After the close
    // nobody listens there and a connection is refused.
    ASSERT_EQ(0, bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a));
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    Outcome refused;
    ILibWebClient_PipelineRequestSafe(nullptr, mClient, &a, Get("/"), sOnResponse, &refused, nullptr, 0);
    ASSERT_TRUE(refused.WaitDone());
    EXPECT_EQ(kILibError_ConnectFailed, refused.code);

    Outcome noAddress;
    // Even a missing address is reported through the callback, so callers have one place to handle
    // failures.
    ILibWebClient_PipelineRequestSafe(nullptr, mClient, nullptr, Get("/"), sOnResponse, &noAddress, nullptr, 0);
    ASSERT_TRUE(noAddress.WaitDone());
    EXPECT_EQ(kILibError_BadAddress, noAddress.code);

    // Two requests in one head. The address is still the closed port from above, so an attempt to
    // connect would end in ConnectFailed; the code BadAddress shows that the head was refused
    // before that.
    const char injected[] = "GET / HTTP/1.1\r\nHost: a\r\n\r\nGET /evil HTTP/1.1\r\n\r\n";
    Outcome bad;
    ILibWebClient_PipelineRequestExSafeQOS(nullptr, mClient, &a, const_cast<char*>(injected),
                                           (int)sizeof injected - 1, 1, nullptr, 0, 1, sOnResponse, &bad, nullptr, 0,
                                           0);
    ASSERT_TRUE(bad.WaitDone());
    EXPECT_EQ(kILibError_BadAddress, bad.code);
    EXPECT_EQ(1, bad.doneCalls);
}

TEST_F(ILibWebClientTest, TimeOutFollowsTheChainClockAndCanBeReset)
{
    StartPeer(R"({"default": {"body": "late", "delay_ms": 3000}})");
    Outcome o;
    sockaddr_in a = mPeer.Address();
    // The ten seconds given here replace the five of the client's configuration.
    ILibWebClient_RequestToken token =
        ILibWebClient_PipelineRequestSafeWithTO(mClient, &a, Get("/slow"), sOnResponse, &o, nullptr, 10);
    // Advancing the clock before the request has reached the peer would count time from the wrong
    // moment.
    ASSERT_TRUE(mPeer.WaitForRequests(1));
    // The first deadline is 10000. Reset at 9000 it becomes 19000, so nothing happens at 18000,
    // where the old deadline is long past, and the last 1000 reach the new one exactly.
    mRunner.Advance(9000);
    ILibWebClient_ResetTimeOut(token, 10);
    mRunner.Advance(0); // the reset is applied at the clock's current time
    mRunner.Advance(9000);
    EXPECT_EQ(0, o.doneCalls);
    mRunner.Advance(1000);
    ASSERT_TRUE(o.WaitDone());
    EXPECT_EQ(kILibError_TimedOut, o.code);
    EXPECT_EQ(1, o.doneCalls);
}

TEST_F(ILibWebClientTest, CancelFromAnotherThreadAndDeleteByAddressEndEveryRequestOnce)
{
    StartPeer(R"({"default": {"body": "slow", "delay_ms": 2000}})");
    Outcome inFlight, queued, deleted1, deleted2;
    ILibWebClient_RequestToken first = Send(&inFlight, Get("/a"));
    ILibWebClient_RequestToken second = Send(&queued, Get("/b"));
    ASSERT_TRUE(mPeer.WaitForRequests(1));
    std::thread([&] {
        // The waiting request goes first, while the other still holds the connection; the other
        // way round it might be written in between.
        ILibWebClient_CancelRequest(second);
        ILibWebClient_CancelRequest(first);
        ILibWebClient_CancelRequest(first); // twice: still one report
    }).join();
    // A cancellation from another thread may be reported after the call has returned, so the test
    // has to wait for it.
    ASSERT_TRUE(inFlight.WaitDone());
    ASSERT_TRUE(queued.WaitDone());
    EXPECT_EQ(kILibError_Cancelled, inFlight.code);
    EXPECT_EQ(kILibError_Cancelled, queued.code);

    Send(&deleted1, Get("/c"));
    Send(&deleted2, Get("/d"), 4);
    ASSERT_TRUE(mPeer.WaitForRequests(2));
    // Goes by address and port and takes the requests of both queue classes with it.
    ILibWebClient_DeleteRequests(mClient, "127.0.0.1", mPeer.Port());
    ASSERT_TRUE(deleted1.WaitDone());
    ASSERT_TRUE(deleted2.WaitDone());
    EXPECT_EQ(kILibError_Cancelled, deleted1.code);
    EXPECT_EQ(kILibError_Cancelled, deleted2.code);
    mRunner.Advance(0);
    // Checked at the end for all four, so a late second report of an earlier cancellation is
    // caught too.
    for (Outcome* o : {&inFlight, &queued, &deleted1, &deleted2})
        EXPECT_EQ(1, o->doneCalls);
    ILibWebClient_CancelRequest(first); // long over: nothing happens
}

TEST_F(ILibWebClientTest, RequestsLeftWhenTheChainEndsAreReported)
{
    StartPeer(R"({"default": {"body": "never", "delay_ms": 3000}})");
    Outcome o1, o2;
    Send(&o1, Get("/1"));
    Send(&o2, Get("/2"));
    ASSERT_TRUE(mPeer.WaitForRequests(1));
    mRunner.Stop();
    // Read without waiting: both reports must have been made by the time Stop returns, for the
    // request in flight as for the one behind it.
    EXPECT_EQ(1, o1.doneCalls);
    EXPECT_EQ(1, o2.doneCalls);
    EXPECT_EQ(kILibError_Shutdown, o1.code);
}

TEST_F(ILibWebClientTest, BodyBytesArriveIncrementallyAndUnconsumedOnesAreOfferedAgain)
{
    StartPeer(R"({"default": {"body_repeat": ["abcdefghij", 50000], "framing": "chunked", "chunk_size": 5000}})");
    Outcome o;
    // The body has 500000 bytes in chunks of 5000, so taking 1000 a call always leaves some to be
    // offered again. What remains at the end comes with the final report.
    o.consumePerCall = 1000;
    Send(&o, Get("/big"));
    ASSERT_TRUE(o.WaitDone());
    ASSERT_EQ(500000u, o.body.size());
    // Each step of 9973 moves three letters on in the pattern of ten, so the samples pass through
    // all its letters, and a lost or doubled byte shifts those behind it.
    for (size_t i = 0; i < o.body.size(); i += 9973)
        ASSERT_EQ("abcdefghij"[i % 10], o.body[i]);
}

TEST_F(ILibWebClientTest, CancellingFromTheDataCallbackEndsTheTransfer)
{
    StartPeer(R"({"default": {"body_repeat": ["z", 300000]}})");
    Outcome o;
    o.cancelOnData = true;
    // The body of 300000 bytes is large enough to be offered before it is complete, which is when
    // the callback cancels.
    Send(&o, Get("/big"));
    ASSERT_TRUE(o.WaitDone());
    EXPECT_EQ(kILibError_Cancelled, o.code);
    EXPECT_EQ(1, o.doneCalls);
}

TEST_F(ILibWebClientTest, HeadAnswersHaveNoBody)
{
    // The answer announces 1234 bytes that never come, as is right for HEAD. A client that waited
    // for them would hang, or take the next answer for the body.
    StartPeer(R"({"default": {"framing": "none", "headers": [["Content-Length", "1234"]]}})");
    Outcome o1, o2;
    Send(&o1, Get("/h", "HEAD"));
    ASSERT_TRUE(o1.WaitDone());
    EXPECT_EQ(200, o1.status);
    EXPECT_EQ("", o1.body);
    Send(&o2, Get("/h", "HEAD"));
    ASSERT_TRUE(o2.WaitDone());
    auto requests = mPeer.Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(requests[0].connection, requests[1].connection); // the connection stayed usable
}

namespace {
// A streamed upload of three chunks, the way the POST command sends one.
struct Upload {
    // The final report is passed on to this record, so WaitDone works for uploads as for other
    // requests.
    Outcome outcome;
    int chunksSent = 0;
    int sendOKCalls = 0;
    // Holds back the body until the peer has answered 100.
    bool waitForContinue = false;
    bool gotContinue = false;
    ILibWebClient_StateObject sender = nullptr;
};

// Sends one chunk per call, so the client sets the pace, and marks the third as the last. While a
// 100 is still awaited it returns without sending; the response handler calls it again once that
// has come.
void sUploadSendOK(ILibWebClient_StateObject sender, void* user1, void*)
{
    // user1 is the Upload given with the request; the inner cast serves only the null test.
    Upload* u = static_cast<Upload*>(static_cast<Outcome*>(user1) == nullptr ? nullptr : user1);
    ++u->sendOKCalls;
    if (u->waitForContinue && !u->gotContinue)
        return;
    // Static, so the bytes remain valid after this function has returned.
    static char chunk[] = "part-";
    ++u->chunksSent;
    ILibWebClient_StreamRequestBody(sender, chunk, 5, 2, u->chunksSent == 3);
}

void sUploadResponse(ILibWebClient_StateObject sender, int code, packetheader* header, char* body, int* begin,
                     int end, int done, void* user1, void* user2, int* pause)
{
    Upload* u = static_cast<Upload*>(user1);
    // A 100 comes with done set but does not end the request. It is caught here, starts the body,
    // and is not passed on, so it is not counted as an answer.
    if (done && header != nullptr && header->StatusCode == 100) {
        u->gotContinue = true;
        sUploadSendOK(sender, user1, user2);
        return;
    }
    sOnResponse(sender, code, header, body, begin, end, done, &u->outcome, user2, pause);
}
} // namespace

TEST_F(ILibWebClientTest, StreamedPostWithAndWithoutContinue)
{
    StartPeer(R"({"default": {"status": 201, "reason": "Created", "body": "stored"}})");
    // The first round sends the body without waiting, the second only after the 100. Both must put
    // the same bytes on the wire.
    for (bool expect : {false, true}) {
        Upload u;
        u.waitForContinue = expect;
        packetheader* p = ILibCreateEmptyPacket();
        ILibSetDirective(p, "POST", -1, "/up", -1);
        ILibAddHeader(p, "HOST", "127.0.0.1");
        ILibAddHeader(p, "Transfer-Encoding", "chunked");
        if (expect)
            ILibAddHeader(p, "Expect", "100-continue");
        sockaddr_in a = mPeer.Address();
        ILibWebClient_PipelineStreamedRequestSafeQOS(nullptr, mClient, &a, p, sUploadResponse, sUploadSendOK, &u,
                                                     nullptr, 2);
        ASSERT_TRUE(u.outcome.WaitDone());
        EXPECT_EQ(201, u.outcome.status);
        EXPECT_EQ("stored", u.outcome.body);
        EXPECT_EQ(3, u.chunksSent);
        EXPECT_EQ(expect, u.gotContinue);
    }
    auto requests = mPeer.Requests();
    ASSERT_EQ(2u, requests.size());
    // The upload hands over bare pieces, and the client frames them: the size "5", the five bytes
    // of "part-", a line end, and at last the empty chunk that ends the body.
    const std::string body = "5\r\npart-\r\n5\r\npart-\r\n5\r\npart-\r\n0\r\n\r\n";
    // The body starts four bytes behind the position of the blank line, which are the two line
    // ends themselves.
    EXPECT_EQ(body, requests[0].raw.substr(requests[0].raw.find("\r\n\r\n") + 4));
    EXPECT_EQ(body, requests[1].raw.substr(requests[1].raw.find("\r\n\r\n") + 4));
}

TEST_F(ILibWebClientTest, AFinalAnswerInsteadOfTheContinueEndsTheUpload)
{
    StartPeer(R"({"default": {"status": 413, "reason": "Too Large", "headers": [["Retry-After", "30"]],
                  "answer_before_body": true, "close_after": true}})");
    Upload u;
    u.waitForContinue = true;
    packetheader* p = ILibCreateEmptyPacket();
    ILibSetDirective(p, "POST", -1, "/up", -1);
    ILibAddHeader(p, "Transfer-Encoding", "chunked");
    ILibAddHeader(p, "Expect", "100-continue");
    sockaddr_in a = mPeer.Address();
    ILibWebClient_StreamedRequestSafeQOS(nullptr, mClient, &a, p, sUploadResponse, sUploadSendOK, &u, nullptr, 0);
    ASSERT_TRUE(u.outcome.WaitDone());
    EXPECT_EQ(413, u.outcome.status);
    // The final status came where a 100 was awaited, so not one chunk may be sent, however often
    // the client asked for more.
    EXPECT_EQ(0, u.chunksSent);
    EXPECT_FALSE(u.gotContinue);
    EXPECT_EQ(1, u.outcome.doneCalls);
}

TEST_F(ILibWebClientTest, RequestsQueuedFromManyThreadsAreEachAnsweredOnce)
{
    StartPeer(R"({"default": {"body": "ok"}})");
    const int kThreads = 4, kEach = 25;
    // Made in its full size at once: the client holds the address of each record, and a record
    // with a mutex cannot be moved.
    std::vector<Outcome> outcomes(kThreads * kEach);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread has its own 25 records, thread 2 for example those from 50 to 74, so the
            // threads share nothing but the client. Even and odd threads use different queue
            // classes.
            for (int i = 0; i < kEach; ++i)
                Send(&outcomes[(size_t)(t * kEach + i)], Get("/t" + std::to_string(t)), t % 2 == 0 ? 0 : 4);
        });
    for (std::thread& t : threads)
        t.join();
    for (Outcome& o : outcomes) {
        ASSERT_TRUE(o.WaitDone());
        EXPECT_EQ("ok", o.body);
    }
    mRunner.Advance(0);
    for (Outcome& o : outcomes)
        EXPECT_EQ(1, o.doneCalls);
    // The peer must have seen exactly 100 requests, which rules out lost and repeated ones.
    EXPECT_EQ((size_t)(kThreads * kEach), mPeer.Requests().size());
}

TEST_F(ILibWebClientTest, OnTheLoopCancelAndDeleteReportBeforeTheyReturn)
{
    StartPeer(R"({"default": {"body": "slow", "delay_ms": 2000}})");
    Outcome justQueued, running, deleted;
    ILibWebClient_RequestToken running_token = Send(&running, Get("/running"));
    ASSERT_TRUE(mPeer.WaitForRequests(1));
    // On the loop itself a cancellation is complete when the call returns, unlike one from another
    // thread. The counts are therefore read right after each call, without waiting.
    mRunner.Run([&] {
        // A walk over pending requests cancels one and expects it gone at once.
        ILibWebClient_RequestToken queued = Send(&justQueued, Get("/queued"));
        // This request has not been written yet, as "/running" of the same class holds the
        // connection.
        ILibWebClient_CancelRequest(queued);
        EXPECT_EQ(1, justQueued.doneCalls);
        ILibWebClient_CancelRequest(running_token);
        EXPECT_EQ(1, running.doneCalls);
        Send(&deleted, Get("/deleted"), 4);
        // The request was queued a moment ago in a class of its own, and must be found although
        // the loop has had no turn since.
        ILibWebClient_DeleteRequests(mClient, "127.0.0.1", mPeer.Port());
        EXPECT_EQ(1, deleted.doneCalls);
    });
    EXPECT_EQ(kILibError_Cancelled, justQueued.code);
    EXPECT_EQ(kILibError_Cancelled, running.code);
    EXPECT_EQ(kILibError_Cancelled, deleted.code);
}

TEST_F(ILibWebClientTest, APeerScriptedPerConnectionClosesAfterItsAnswers)
{
    // First connection: two answers, the second closing it; the next request needs a new one.
    StartPeer(R"({"connections": [[{"body": "one"}, {"body": "two", "close_after": true}], [{"body": "three"}]]})");
    std::vector<std::string> bodies;
    for (int i = 0; i < 3; ++i) {
        Outcome o;
        Send(&o, Get("/" + std::to_string(i)));
        // Each answer is awaited before the next request goes out, so the order of the bodies is
        // fixed.
        ASSERT_TRUE(o.WaitDone());
        bodies.push_back(o.body);
    }
    EXPECT_EQ((std::vector<std::string>{"one", "two", "three"}), bodies);
    auto requests = mPeer.Requests();
    ASSERT_EQ(3u, requests.size());
    // The peer counts its connections from 1. The second answer closes the first connection, and
    // the third request makes the second.
    EXPECT_EQ(1, requests[0].connection);
    EXPECT_EQ(1, requests[1].connection);
    EXPECT_EQ(2, requests[2].connection);
}

TEST_F(ILibWebClientTest, AConnectionLimitQueuesRequestsUntilOneIsFree)
{
    // The peer closes after each answer, which frees the only connection for the next queue. If
    // waiting queues were not woken then, the second request would never finish.
    StartPeer(R"({"default": {"body": "x", "delay_ms": 30, "close_after": true}})");
    ILibWebClient_Config one{};
    one.maxConnections = 1;
    ILibWebClient_Module* limited = nullptr;
    mRunner.Run([&] { limited = ILibCreateWebClient(mRunner.Chain(), &one); });
    Outcome o[3];
    sockaddr_in a = mPeer.Address();
    for (int i = 0; i < 3; ++i) // three queue classes: three pipelines, one connection at a time
        ILibWebClient_PipelineRequestSafe(nullptr, limited, &a, Get("/"), sOnResponse, &o[i], nullptr, i);
    for (Outcome& each : o) {
        ASSERT_TRUE(each.WaitDone());
        EXPECT_EQ("x", each.body);
    }
    EXPECT_EQ(3u, mPeer.Requests().size());
}

TEST_F(ILibWebClientTest, AConnectionOfItsOwnClosesWithItsRequest)
{
    // A keep-alive peer on a raw socket, to see when the client lets go of the connection.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a));
    ASSERT_EQ(0, listen(listener, 4));
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    Outcome o;
    // Unlike the Pipeline calls, this one gives the request a connection that no other will use.
    ILibWebClient_RequestSafe(nullptr, mClient, &a, Get("/own"), sOnResponse, &o, nullptr, 0);
    pollfd pl{listener, POLLIN, 0};
    // Polling first turns a client that never connects into a failure after three seconds, where
    // accept alone would block for good.
    ASSERT_EQ(1, poll(&pl, 1, 3000));
    int fd = accept(listener, nullptr, nullptr);
    ASSERT_GE(fd, 0);
    std::string head;
    char buffer[4096];
    // The head may come in several pieces, so reading goes on up to the blank line.
    while (head.find("\r\n\r\n") == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        ASSERT_EQ(1, poll(&p, 1, 3000));
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        ASSERT_GT(n, 0);
        head.append(buffer, (size_t)n);
    }
    // The answer has a length and no "Connection: close", so nothing in it asks the client to hang
    // up.
    const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    ASSERT_EQ((ssize_t)sizeof answer - 1, send(fd, answer, sizeof answer - 1, 0));
    ASSERT_TRUE(o.WaitDone());
    EXPECT_EQ("ok", o.body);
    // No other request can use this connection: it must not wait for the idle time-out.
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(1, poll(&p, 1, 2000));
    // A readable socket that yields zero bytes has been closed by the other side; poll alone would
    // also report data.
    EXPECT_EQ(0, recv(fd, buffer, sizeof buffer, MSG_DONTWAIT));
    close(fd);
    close(listener);
}

TEST_F(ILibWebClientTest, OneHostThatNeverAnswersHoldsOnlyItsShareOfTheConnections)
{
    StartPeer(R"({"default": {"body": "honest"}})");
    // Sixteen ports on another loopback address that accept and never answer.
    std::vector<int> silent;
    std::vector<sockaddr_in> silentAddresses;
    for (int i = 0; i < 16; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        // Another address than the peer's, because the share is counted per host. Sixteen ports of
        // one host still have to get by on a single share.
        inet_pton(AF_INET, "127.0.0.2", &a.sin_addr);
        socklen_t len = sizeof a;
        ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a));
        // There is no accept call: the system completes connections from the backlog, so the
        // client can connect and write, and then waits in vain.
        ASSERT_EQ(0, listen(fd, 64));
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        silent.push_back(fd);
        silentAddresses.push_back(a);
    }
    ILibWebClient_Config eight{};
    eight.maxConnections = 8; // two per host
    ILibWebClient_Module* limited = nullptr;
    mRunner.Run([&] { limited = ILibCreateWebClient(mRunner.Chain(), &eight); });
    std::vector<Outcome> held(32);
    // Thirty-two requests spread over sixteen ports, two for each. With a limit per port only,
    // they could fill all eight connections.
    for (size_t i = 0; i < held.size(); ++i)
        ILibWebClient_PipelineRequestSafe(nullptr, limited, &silentAddresses[i % silentAddresses.size()], Get("/"),
                                          sOnResponse, &held[i], nullptr, 0);
    Outcome honest;
    sockaddr_in a = mPeer.Address();
    ILibWebClient_RequestSafe(nullptr, limited, &a, Get("/"), sOnResponse, &honest, nullptr, 0);
    // The chain's clock stands still meanwhile, so no held request can time out and free a
    // connection for this one.
    ASSERT_TRUE(honest.WaitDone(2000)) << "the honest host got no connection";
    EXPECT_EQ("honest", honest.body);
    for (Outcome& o : held)
        EXPECT_EQ(0, o.doneCalls);
    mRunner.Stop(); // ends the held requests
    for (int fd : silent)
        close(fd);
}

namespace {

// A server that accepts and reads requests but answers only those whose target
// starts with "/answer" (an empty 200): the others hang on a kept connection.
class HangingPeer {
public:
    // The address is read back before the thread starts and does not change afterwards, so Address
    // needs no lock.
    HangingPeer()
    {
        mListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        mAddress.sin_family = AF_INET;
        mAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof mAddress;
        bind(mListener, reinterpret_cast<sockaddr*>(&mAddress), sizeof mAddress);
        listen(mListener, 64);
        getsockname(mListener, reinterpret_cast<sockaddr*>(&mAddress), &len);
        mThread = std::thread([this] { Run(); });
    }
    // The thread uses the connections without a lock, so it has to be joined before they are
    // closed. It notices the flag after at most one poll of 20 milliseconds.
    ~HangingPeer()
    {
        mfStop = true;
        mThread.join();
        for (int fd : mConnections)
            close(fd);
        close(mListener);
    }
    const sockaddr_in& Address() const { return mAddress; }
    // Request targets received so far, in order.
    std::vector<std::string> Targets()
    {
        // Returns a copy, which the caller can look at while the thread goes on adding.
        std::lock_guard<std::mutex> lock(mMutex);
        return mTargets;
    }
    bool WaitForTargets(size_t aCount)
    {
        // Looks up to 500 times, 10 milliseconds apart, which makes about five seconds of real
        // time.
        for (int i = 0; i < 500; ++i) {
            if (Targets().size() >= aCount)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    void Run()
    {
        // Unfinished input, one entry for each entry of mConnections at the same index.
        std::vector<std::string> pending;
        while (!mfStop) {
            // Built anew each round with the listener in slot 0, so the connection in slot i has
            // its input in pending[i - 1].
            std::vector<pollfd> fds{{mListener, POLLIN, 0}};
            for (int fd : mConnections)
                fds.push_back({fd, POLLIN, 0});
            if (poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                int fd = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    // Both lists must grow together or the indexes part. The new connection is not
                    // in this round's fds and is first read in the next.
                    mConnections.push_back(fd);
                    pending.emplace_back();
                }
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buffer[4096];
                ssize_t n = recv(fds[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n <= 0)
                    continue; // left open: a hung server does not close either
                std::string& in = pending[i - 1];
                in.append(buffer, (size_t)n);
                size_t end;
                // One read may bring several heads or only part of one: whole ones are taken off
                // the front and the rest waits. Bodies are not handled, so this peer suits
                // requests without one.
                while ((end = in.find("\r\n\r\n")) != std::string::npos) {
                    size_t space = in.find(' ');
                    // In "GET /hang0 HTTP/1.1" the spaces are at 3 and 10, so this takes 10 - 3 -
                    // 1 = 6 characters from position 4, "/hang0".
                    std::string target = in.substr(space + 1, in.find(' ', space + 1) - space - 1);
                    in.erase(0, end + 4);
                    {
                        // Recorded before the answer is sent, so a test that has seen the answer
                        // finds the target in the list.
                        std::lock_guard<std::mutex> lock(mMutex);
                        mTargets.push_back(target);
                    }
                    if (target.compare(0, 7, "/answer") == 0) {
                        const char ok[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
                        // The client may have closed the connection by now. Without MSG_NOSIGNAL,
                        // writing to it could end the whole test process with SIGPIPE.
                        send(fds[i].fd, ok, sizeof ok - 1, MSG_NOSIGNAL);
                    }
                }
            }
        }
    }

    int mListener = -1;
    sockaddr_in mAddress{};
    std::vector<int> mConnections; // peer thread only, then the destructor
    std::mutex mMutex;
    std::vector<std::string> mTargets;
    // Set by the destructor while the peer's thread reads it, hence atomic.
    std::atomic<bool> mfStop{false};
    std::thread mThread;
};

} // namespace

TEST_F(ILibWebClientTest, AServerThatStopsAnsweringFailsItsQueueAtTheFirstTimeOut)
{
    HangingPeer peer;
    // All 35 share one address and class and so one queue; only the first is written, and the
    // others wait behind it.
    std::vector<Outcome> queued(35);
    for (size_t i = 0; i < queued.size(); ++i)
        ILibWebClient_PipelineRequestSafe(nullptr, mClient, &peer.Address(), Get("/hang" + std::to_string(i)),
                                          sOnResponse, &queued[i], nullptr, 0);
    ASSERT_TRUE(peer.WaitForTargets(1));
    // One millisecond short of the answer time-out set in SetUp.
    mRunner.Advance(4999);
    for (Outcome& o : queued)
        EXPECT_EQ(0, o.doneCalls);
    mRunner.Advance(1); // the answer time-out of the first
    // The whole queue fails together. Waiting five seconds for each in turn would take 175.
    for (Outcome& o : queued) {
        ASSERT_TRUE(o.WaitDone());
        EXPECT_EQ(kILibError_TimedOut, o.code);
        EXPECT_EQ(1, o.doneCalls);
    }
    mRunner.Advance(0);
    // Real time for a request sent by mistake to reach the peer and be recorded.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(std::vector<std::string>{"/hang0"}, peer.Targets()); // a written request is never sent again
}

// What decides the fate of the queue is whether the server has answered on some connection within
// the time-out. At 5000 "/answer" falls inside it and the queue lives on; at 10000 nothing has
// been answered since, so "/hang2" fails along with "/hang1".
TEST_F(ILibWebClientTest, AServerThatAnsweredElsewhereWithinTheTimeOutKeepsItsQueue)
{
    HangingPeer peer;
    Outcome hang[3];
    for (int i = 0; i < 3; ++i)
        ILibWebClient_PipelineRequestSafe(nullptr, mClient, &peer.Address(), Get("/hang" + std::to_string(i)),
                                          sOnResponse, &hang[i], nullptr, 0);
    ASSERT_TRUE(peer.WaitForTargets(1));
    Outcome answered; // another queue class: another connection, which the server answers
    ILibWebClient_PipelineRequestSafe(nullptr, mClient, &peer.Address(), Get("/answer"), sOnResponse, &answered,
                                      nullptr, 4);
    ASSERT_TRUE(answered.WaitDone());
    EXPECT_EQ(200, answered.status);

    mRunner.Advance(5000); // the first times out; the server answered within that time
    ASSERT_TRUE(hang[0].WaitDone());
    EXPECT_EQ(kILibError_TimedOut, hang[0].code);
    ASSERT_TRUE(peer.WaitForTargets(3)); // the second is written on a new connection
    // Only the first has been reported so far, although all three were queued together.
    EXPECT_EQ(0, hang[1].doneCalls);
    EXPECT_EQ(0, hang[2].doneCalls);

    mRunner.Advance(5000); // the second times out with no answer since: the third fails unwritten
    for (int i : {1, 2}) {
        ASSERT_TRUE(hang[i].WaitDone());
        EXPECT_EQ(kILibError_TimedOut, hang[i].code);
        EXPECT_EQ(1, hang[i].doneCalls);
    }
    mRunner.Advance(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // "/hang2" is missing because it was never written. "/answer" comes before "/hang1" because
    // the test awaited its answer before moving the clock.
    EXPECT_EQ((std::vector<std::string>{"/hang0", "/answer", "/hang1"}), peer.Targets());
}

TEST_F(ILibWebClientTest, DiscoveryLeavesAQuarterOfTheConnectionsToOtherRequests)
{
    StartPeer(R"({"default": {"body": "known"}})");
    // Two silent ports on each of four other loopback addresses: within each
    // host's share, together as many as all the connections.
    std::vector<int> silent;
    std::vector<sockaddr_in> silentAddresses;
    for (int i = 0; i < 8; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, ("127.0.0." + std::to_string(2 + i / 2)).c_str(), &a.sin_addr);
        socklen_t len = sizeof a;
        ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a));
        ASSERT_EQ(0, listen(fd, 64));
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        silent.push_back(fd);
        silentAddresses.push_back(a);
    }
    ILibWebClient_Config eight{};
    eight.maxConnections = 8;
    ILibWebClient_Module* limited = nullptr;
    mRunner.Run([&] { limited = ILibCreateWebClient(mRunner.Chain(), &eight); });
    std::vector<Outcome> held(8);
    // Eight requests of the discovery class, enough to fill all eight connections. A quarter of
    // eight is two, so no more than six of them may hold one.
    for (size_t i = 0; i < held.size(); ++i)
        ILibWebClient_PipelineRequestSafe(nullptr, limited, &silentAddresses[i], Get("/desc.xml"), sOnResponse,
                                          &held[i], nullptr, ILibWebClient_QOSDiscovery);
    mRunner.Advance(0);
    Outcome known;
    sockaddr_in a = mPeer.Address();
    // Queued last and in an ordinary class, so it depends on the connections that discovery had to
    // leave free.
    ILibWebClient_PipelineRequestSafe(nullptr, limited, &a, Get("/"), sOnResponse, &known, nullptr, 0);
    ASSERT_TRUE(known.WaitDone(2000)) << "discovery took every connection";
    EXPECT_EQ("known", known.body);
    for (Outcome& o : held)
        EXPECT_EQ(0, o.doneCalls);
    // Ends the discovery requests while their records still exist.
    mRunner.Stop();
    for (int fd : silent)
        close(fd);
}

TEST_F(ILibWebClientTest, AServerThatClosesAfterEveryAnswerWithoutSayingSoAnswersEveryRequest)
{
    // As some device servers do: HTTP/1.1 answers without "Connection: close",
    // each connection closed after its answer.
    StartPeer(R"({"default": {"body": "once", "close_after": true}})");
    std::vector<Outcome> o(100);
    // Alternates between classes 0 and 4, fifty requests each, so two queues meet the unannounced
    // closes side by side.
    for (size_t i = 0; i < o.size(); ++i)
        Send(&o[i], Get("/" + std::to_string(i)), (int)(i % 2) * 4);
    for (size_t i = 0; i < o.size(); ++i) {
        ASSERT_TRUE(o[i].WaitDone()) << i;
        // A close between two answers is no failure of the request that waits behind it, which
        // must go out on a new connection.
        EXPECT_EQ(0, o[i].code) << i;
        EXPECT_EQ("once", o[i].body) << i;
    }
}
