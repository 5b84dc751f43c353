/*
 * Drives an ILib web server over loopback sockets, with curl, raw TCP clients and the ILib web
 * client as its peers. The fixture creates the server on a chain, hooks a receive and a disconnect
 * sink into every new session, waits until a request is complete, records its target and body, and
 * then calls the handler the test installed. Handlers answer with streamed, raw, file or
 * header-only responses, and the tests compare what the peer reads with what the sinks recorded.
 * The sinks run on the loop thread while the test thread looks on, so the counters are atomic and
 * the recorded lists sit behind a mutex.
 */
#include "platform/ILib/ILibWebClient.h"
#include "platform/ILib/ILibWebServer.h"
#include "platform/zoLog/zoMemory.h"

#include "support/ChainRunner.h"
#include "support/TcpClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

namespace {

// A server on a chain with a per-test request handler (run on the loop thread
// once each request is complete).
class ILibWebServerTest : public ::testing::Test {
protected:
    using Handler = std::function<void(ILibWebServer_Session*, packetheader*, const std::string& body)>;

    // Fills in only the settings a test left at zero or null, so a test sets just the limit it is
    // about. Install mHandler before calling this: once the chain runs, a request can reach the
    // handler on the loop thread at any moment.
    void StartServer(ILibWebServer_Config config = {})
    {
        uint32_t loopback = htonl(INADDR_LOOPBACK);
        if (config.bindAddressCount == 0) {
            config.bindAddressCount = 1;
            config.bindAddresses = &loopback;
        }
        if (config.serverUserAgent == nullptr)
            config.serverUserAgent = "Zolt/1.1, UPnP/1.0";
        // The server is created while the chain is still stopped, so mServer and mPort are written
        // before a sink can run.
        mServer = ILibWebServer_Create(mRunner.Chain(), &config, sOnSession, this);
        // The tests set no port in their configs, so the port in use is read back from the server.
        // If it is zero, the assertion returns before the chain is started.
        mPort = ILibWebServer_GetPortNumber(mServer);
        ASSERT_NE(0, mPort);
        mRunner.Start();
    }

    // mRunner is declared first and would be destroyed last, after the mutex and the vectors.
    // Stopping it here ends the loop while they still exist.
    void TearDown() override { mRunner.Stop(); } // before the members the sinks write

    // The server calls this for a new session with the fixture pointer given to
    // ILibWebServer_Create. mSessions counts sessions ever opened and never goes down, so tests
    // compare it with an earlier value or wait for it to reach a number.
    static void sOnSession(ILibWebServer_Session* session, void* user)
    {
        ILibWebServerTest* self = static_cast<ILibWebServerTest*>(user);
        self->mSessions.fetch_add(1);
        // The receive sink gets the fixture back through ILibWebServerSession_GetUser and the
        // disconnect sink through its own user argument, so both registrations pass self.
        ILibWebServerSession_SetOnSessionReceive(session, sOnReceive, self);
        ILibWebServerSession_SetOnDisconnectSink(session, sOnDisconnect, self);
    }
    static void sOnDisconnect(ILibWebServer_Session*, void* user)
    {
        static_cast<ILibWebServerTest*>(user)->mDisconnects.fetch_add(1);
    }
    // The unread body bytes lie between *begin and end. While the request is incomplete *begin is
    // left alone, which keeps the bytes in the buffer for the next call. On the last call they are
    // copied out at once: for a body of abc with *begin at 0 and end at 3, text gets three bytes
    // and *begin moves to 3.
    static void sOnReceive(ILibWebServer_Session* session, int interrupted, packetheader* request, char* body,
                           int* begin, int end, int done)
    {
        ILibWebServerTest* self = static_cast<ILibWebServerTest*>(ILibWebServerSession_GetUser(session));
        // The connection went away before the request was complete. It is only counted, so neither
        // the lists nor the handler ever see half a request.
        if (interrupted) {
            self->mInterrupted.fetch_add(1);
            return;
        }
        if (!done)
            return; // bytes stay until the request is complete
        std::string text(body + *begin, (size_t)(end - *begin));
        *begin = end;
        {
            // The lock is released before the handler runs. std::mutex is not recursive, so a
            // handler that looked at the lists would otherwise deadlock.
            std::lock_guard<std::mutex> lock(self->mMutex);
            self->mTargets.push_back(request->DirectiveObj);
            self->mBodies.push_back(text);
        }
        self->mHandler(session, request, text);
    }

    // Sends one whole answer in a single body call, whose last argument ends it. Without a length
    // the server has to choose the framing itself: chunks for an HTTP/1.1 client, closing the
    // connection for an HTTP/1.0 one. The reason phrase is OK whatever the status.
    static void Answer(ILibWebServer_Session* s, int status, const std::string& body, bool withLength)
    {
        packetheader* p = ILibCreateEmptyPacket();
        ILibSetStatusCode(p, status, "OK");
        if (withLength)
            ILibAddHeader(p, "Content-Length", std::to_string(body.size()).c_str());
        ILibWebServer_StreamHeader(s, p, 0);
        ILibWebServer_StreamBody(s, const_cast<char*>(body.data()), (int)body.size(), 2, 1);
    }

    // Returns a copy taken under the lock, so the caller can compare it while the loop thread
    // keeps appending.
    std::vector<std::string> Targets()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mTargets;
    }

    // Error output is merged into the result, so the headers printed by -v and the message of a
    // failed transfer can be searched like the body. A server that hangs costs five seconds at
    // most. The arguments go through a shell, so values with spaces need quotes.
    std::string Curl(const std::string& args, int* status = nullptr)
    {
        return RunCommand("curl -s -S --max-time 5 " + args + " 2>&1", status);
    }
    std::string Url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(mPort) + path; }

    ChainRunner mRunner{false};
    ILibWebServer_ServerToken mServer = nullptr;
    uint16_t mPort = 0;
    // The default answer has a five byte body. Many tests use the word hello as the mark that one
    // answer has arrived in full.
    Handler mHandler = [](ILibWebServer_Session* s, packetheader*, const std::string&) {
        Answer(s, 200, "hello", true);
    };
    // These three are raised on the loop thread and polled from the test thread, mostly inside
    // WaitFor.
    std::atomic<int> mSessions{0};
    std::atomic<int> mDisconnects{0};
    std::atomic<int> mInterrupted{0};
    // Guards mTargets and mBodies. Both are appended under one lock, so the same index in each
    // belongs to the same request.
    std::mutex mMutex;
    std::vector<std::string> mTargets;
    std::vector<std::string> mBodies;
};

} // namespace

// One handler is asked in three ways, and only the path and the client's HTTP version decide how
// the end of the body is marked.
TEST_F(ILibWebServerTest, CurlGetsLengthChunkedAndCloseFramedAnswers)
{
    mHandler = [](ILibWebServer_Session* s, packetheader* request, const std::string&) {
        std::string target = request->DirectiveObj;
        Answer(s, 200, "body of " + target, target == "/length");
    };
    StartServer();
    EXPECT_EQ("body of /length", Curl(Url("/length")));
    // No length was given and curl speaks HTTP/1.1, so the server has to use chunks. Curl removes
    // the chunk framing, which is why the body text can be found in one piece.
    std::string verbose = Curl("-v " + Url("/chunked"));
    EXPECT_NE(std::string::npos, verbose.find("Transfer-Encoding: chunked")) << verbose;
    EXPECT_NE(std::string::npos, verbose.find("body of /chunked"));
    // The -0 option makes curl speak HTTP/1.0, which knows no chunked coding, so only closing the
    // connection can end a body without a length.
    std::string old = Curl("-v -0 " + Url("/old"));
    EXPECT_NE(std::string::npos, old.find("Connection: close")) << old;
    EXPECT_EQ(std::string::npos, old.find("chunked"));
    EXPECT_NE(std::string::npos, old.find("body of /old"));
}

TEST_F(ILibWebServerTest, CurlHeadGetsNoBodyAndKeepAliveReusesTheSession)
{
    StartServer();
    int status = 0;
    // The -I option sends a HEAD request. The handler still streams hello, so the server has to
    // drop the body and yet keep the length of 5 that a GET would announce.
    std::string head = Curl("-I " + Url("/a"), &status);
    EXPECT_EQ(0, status) << head;
    EXPECT_NE(std::string::npos, head.find("Content-Length: 5"));
    EXPECT_EQ(std::string::npos, head.find("hello"));
    // Taken after the HEAD request, which used a session of its own. Two URLs in one curl run
    // share a connection, so exactly one more session is expected.
    int before = mSessions.load();
    std::string two = Curl(Url("/one") + " " + Url("/two"));
    EXPECT_EQ("hellohello", two);
    EXPECT_EQ(before + 1, mSessions.load());
}

TEST_F(ILibWebServerTest, CurlChunkedUploadArrivesWhole)
{
    char dir[] = "/tmp/ilibwsXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    std::string file = std::string(dir) + "/up.bin";
    std::string data;
    // The letters cycle every 26 bytes, so most mixing of pieces changes the text and a loss
    // changes the length.
    for (int i = 0; i < 100000; ++i)
        data += (char)('a' + i % 26);
    FILE* f = fopen(file.c_str(), "wb");
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
    StartServer();
    // The header makes curl send chunks instead of a Content-Length, and --data-binary sends the
    // file byte for byte.
    std::string out = Curl("-H 'Transfer-Encoding: chunked' --data-binary @" + file + " " + Url("/up"));
    EXPECT_EQ("hello", out);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The upload arrives in many pieces, yet the sink has to record a single body with the
        // chunk framing removed.
        ASSERT_EQ(1u, mBodies.size());
        EXPECT_EQ(data, mBodies[0]);
    }
    unlink(file.c_str());
    rmdir(dir);
}

// Three requests share one write, and the last has a body. The server must find each boundary
// itself: a blank line ends the two GET heads, and Content-Length 3 ends the POST after abc.
TEST_F(ILibWebServerTest, PipelinedRequestsAreAnsweredInOrderOneAtATime)
{
    StartServer();
    TcpClient c;
    ASSERT_TRUE(c.Connect(mPort));
    ASSERT_TRUE(c.Send("GET /1 HTTP/1.1\r\nHost: x\r\n\r\nGET /2 HTTP/1.1\r\nHost: x\r\n\r\n"
                       "POST /3 HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc"));
    // Each answer ends with hello, so three waits cover three answers. The sink records a request
    // before answering it, so the list is complete by then.
    std::string got = c.ReadUntil("hello", 3000);
    got += c.ReadUntil("hello", 3000);
    got += c.ReadUntil("hello", 3000);
    EXPECT_EQ(3u, Targets().size());
    EXPECT_EQ((std::vector<std::string>{"/1", "/2", "/3"}), Targets());
    EXPECT_EQ("abc", mBodies[2]);
}

TEST_F(ILibWebServerTest, LimitsAreAnsweredWithTheirStatus)
{
    ILibWebServer_Config config{};
    // Small limits let short requests cross them. Fields that are not set here stay zero.
    config.maxHeaderBytes = 256;
    config.maxHeaderCount = 4;
    config.maxBodyBytes = 10;
    StartServer(config);
    struct Case {
        std::string request;
        std::string status;
    };
    // In order: a target of 401 characters exceeds 256 header bytes, five fields exceed the count
    // of four, a length of 11 exceeds ten body bytes, a field name contains a space, and a request
    // gives both a length and chunked coding. The 413 case sends no body at all, so the announced
    // length alone must lead to the refusal.
    const Case cases[] = {
        {"GET /" + std::string(400, 'a') + " HTTP/1.1\r\n\r\n", "HTTP/1.1 431 "},
        {"GET / HTTP/1.1\r\nA: 1\r\nB: 1\r\nC: 1\r\nD: 1\r\nE: 1\r\n\r\n", "HTTP/1.1 431 "},
        {"POST / HTTP/1.1\r\nContent-Length: 11\r\n\r\n", "HTTP/1.1 413 "},
        {"GET / HTTP/1.1\r\nBad Field: 1\r\n\r\n", "HTTP/1.1 400 "},
        {"POST / HTTP/1.1\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n", "HTTP/1.1 400 "},
    };
    // Every case needs a fresh connection, because the server closes it after refusing.
    for (const Case& k : cases) {
        TcpClient c;
        ASSERT_TRUE(c.Connect(mPort));
        c.Send(k.request);
        std::string got = c.ReadAll(3000);
        // A position of zero means that the answer begins with this status line, with nothing sent
        // before it.
        EXPECT_EQ(0u, got.find(k.status)) << got;
        EXPECT_TRUE(c.PeerClosed());
    }
    // A refused request must not reach the handler.
    EXPECT_TRUE(Targets().empty());
}

// All three clients connect from the same loopback address, so the third one exceeds the limit of
// two.
TEST_F(ILibWebServerTest, SessionsPerPeerAreBounded)
{
    ILibWebServer_Config config{};
    config.maxSessionsPerPeer = 2;
    StartServer(config);
    TcpClient a, b, c;
    ASSERT_TRUE(a.Connect(mPort));
    ASSERT_TRUE(b.Connect(mPort));
    // A finished connect only shows that the kernel took the connection. The wait makes sure the
    // server already holds two sessions when the third client arrives.
    ASSERT_TRUE(mRunner.WaitFor([&] { return mSessions.load() == 2; }));
    ASSERT_TRUE(c.Connect(mPort));
    // The client has sent nothing, so the refusal is made on accepting the connection and not on
    // reading a request.
    EXPECT_EQ(0u, c.ReadAll(3000).find("HTTP/1.1 503 "));
    // Turning the third client away must leave the earlier sessions usable.
    a.Send("GET / HTTP/1.1\r\n\r\n");
    EXPECT_NE(std::string::npos, a.ReadUntil("hello").find("200"));
}

TEST_F(ILibWebServerTest, ExpectContinueIsAnsweredBeforeTheBody)
{
    StartServer();
    TcpClient c;
    ASSERT_TRUE(c.Connect(mPort));
    c.Send("POST /e HTTP/1.1\r\nContent-Length: 4\r\nExpect: 100-continue\r\n\r\n");
    // The exact match shows that the interim answer is a bare status line with a blank line, and
    // that no part of the final answer is sent before the body arrives.
    EXPECT_EQ("HTTP/1.1 100 Continue\r\n\r\n", c.ReadUntil("\r\n\r\n"));
    c.Send("data");
    EXPECT_NE(std::string::npos, c.ReadUntil("hello").find("200 OK"));
    EXPECT_EQ("data", mBodies.at(0));
}

TEST_F(ILibWebServerTest, PeerCloseReachesTheDisconnectSinkAndAnInterruptedRequest)
{
    StartServer();
    {
        TcpClient c;
        ASSERT_TRUE(c.Connect(mPort));
        // Only 7 of the 100 announced bytes are sent, so this request can never complete. Leaving
        // the block destroys the client and with it the connection.
        c.Send("POST /x HTTP/1.1\r\nContent-Length: 100\r\n\r\npartial");
        ASSERT_TRUE(mRunner.WaitFor([&] { return mSessions.load() == 1; }));
    }
    EXPECT_TRUE(mRunner.WaitFor([&] { return mDisconnects.load() == 1; }));
    // Read without a further wait, so the interrupted receive call has to come no later than the
    // disconnect sink.
    EXPECT_EQ(1, mInterrupted.load());
    EXPECT_TRUE(Targets().empty());
}

namespace {
// State shared by the loop thread, the streaming thread and the test thread. The start value of
// firstResult means that nothing was sent yet, so it must differ from the results StreamBody can
// return.
struct SlowReader {
    std::atomic<int> sendOK{0};
    std::atomic<int> firstResult{-100};
    ILibWebServer_Session* session = nullptr;
};
// The send-OK sink is a lambda without captures, as a C callback needs, and reaches the test's
// state through this pointer. It points at a local of the test and is cleared before that local
// goes away.
SlowReader* gSlow = nullptr;
} // namespace

TEST_F(ILibWebServerTest, ASlowReaderGetsTheRestAfterSendOKFromAnotherThread)
{
    SlowReader slow;
    gSlow = &slow;
    // 4 MiB, or 4194304 bytes, is far more than the 16384 byte send buffer set below, so one call
    // cannot hand all of it to the kernel.
    const std::string big(4 << 20, 'z');
    mHandler = [&](ILibWebServer_Session* s, packetheader*, const std::string&) {
        // This reference keeps the session alive after the handler returns. It is given back at
        // the end of the test, on the loop thread.
        ILibWebServer_AddRef(s);
        slow.session = s;
        ILibWebServerSession_SetOnSendOKSink(
            s, [](ILibWebServer_Session*, void*) { gSlow->sendOK.fetch_add(1); }, nullptr);
        packetheader* p = ILibCreateEmptyPacket();
        ILibSetStatusCode(p, 200, "OK");
        // The announced length is 4194304 + 3. The three extra bytes are the word end, which is
        // sent only after the send-OK call.
        ILibAddHeader(p, "Content-Length", std::to_string(big.size() + 3).c_str());
        ILibWebServer_StreamHeader(s, p, 0);
        // The body comes from another thread, as a streaming agent sends it.
        std::thread([&, s] {
            // This thread is not the loop, so it must hold the session lock while it streams.
            ILibWebServerSession_Lock(s);
            slow.firstResult.store(ILibWebServer_StreamBody(s, const_cast<char*>(big.data()), (int)big.size(), 2, 0));
            ILibWebServerSession_Unlock(s);
        }).detach();
    };
    ILibWebServer_Config config{};
    config.sendBufferSize = 16384; // a fixed buffer: the kernel may not grow it to hold the whole answer
    StartServer(config);
    TcpClient c;
    ASSERT_TRUE(c.Connect(mPort, 4096));
    c.Send("GET /big HTTP/1.1\r\n\r\n");
    // The test reads nothing until the first result is known. An early read would make room and
    // could change that result.
    ASSERT_TRUE(mRunner.WaitFor([&] { return slow.firstResult.load() != -100; }));
    EXPECT_EQ(ILibWebServer_NotAllDataSent, slow.firstResult.load());
    EXPECT_EQ(0, slow.sendOK.load());
    std::string got = c.ReadUntil("\r\n\r\n");
    size_t body = 0;
    // Counts body bytes only, since the head was read just before. A silence of 200 ms ends the
    // loop, so a stalled server fails the comparison below and does not hang the test.
    while (body < big.size()) {
        std::string part = c.ReadFor(200);
        if (part.empty())
            break;
        body += part.size();
    }
    EXPECT_EQ(big.size(), body);
    // The call comes once the queued bytes are gone, and once only, for the one call that could
    // not send everything.
    ASSERT_TRUE(mRunner.WaitFor([&] { return slow.sendOK.load() == 1; }));
    // The rest is sent on the loop thread. Three bytes now fit, so the result changes to
    // AllDataSent. The sink is removed before the reference is dropped, because it uses gSlow,
    // which is about to become null.
    mRunner.Run([&] {
        EXPECT_EQ(ILibWebServer_AllDataSent, ILibWebServer_StreamBody(slow.session, const_cast<char*>("end"), 3, 1, 1));
        ILibWebServerSession_SetOnSendOKSink(slow.session, nullptr, nullptr);
        ILibWebServer_Release(slow.session);
    });
    EXPECT_EQ("end", c.ReadUntil("end", 2000));
    gSlow = nullptr;
}

TEST_F(ILibWebServerTest, AQueuedAnswerOwesNoSendOKToTheNextRequest)
{
    // The first answer is queued (slow reader) and completes; the next one is sent at once.
    static std::atomic<int> sendOKs{0};
    // The counter is static because a lambda without captures uses it. It therefore keeps its
    // value between runs in one process and has to be reset.
    sendOKs.store(0);
    const std::string big(4 << 20, 'z');
    std::atomic<int> firstResult{-100};
    mHandler = [&](ILibWebServer_Session* s, packetheader* request, const std::string&) {
        ILibWebServerSession_SetOnSendOKSink(s, [](ILibWebServer_Session*, void*) { sendOKs.fetch_add(1); },
                                             nullptr);
        if (std::string(request->DirectiveObj) == "/big") {
            packetheader* p = ILibCreateEmptyPacket();
            ILibSetStatusCode(p, 200, "OK");
            ILibAddHeader(p, "Content-Length", std::to_string(big.size()).c_str());
            ILibWebServer_StreamHeader(s, p, 0);
            // The last argument ends the answer in this same call. The bytes are still queued, but
            // the handler has nothing more to send and must not be told to go on.
            firstResult.store(ILibWebServer_StreamBody(s, const_cast<char*>(big.data()), (int)big.size(), 2, 1));
        } else {
            Answer(s, 200, "hello", true);
        }
    };
    ILibWebServer_Config config{};
    config.sendBufferSize = 16384; // a fixed buffer: the kernel may not grow it to hold the whole answer
    StartServer(config);
    TcpClient c;
    ASSERT_TRUE(c.Connect(mPort, 4096));
    // Both requests go out together, so the second already waits while the first answer drains.
    c.Send("GET /big HTTP/1.1\r\n\r\nGET /small HTTP/1.1\r\n\r\n");
    std::string got;
    // The text received holds a head as well, so offset 4194304 still falls inside the run of z.
    // Searching from there finds only the hello of the second answer and avoids scanning the large
    // body in every round.
    while (got.size() < big.size() || got.find("hello", big.size()) == std::string::npos) {
        std::string part = c.ReadFor(200);
        if (part.empty())
            break;
        got += part;
    }
    EXPECT_NE(std::string::npos, got.find("hello", big.size()));
    EXPECT_EQ(ILibWebServer_NotAllDataSent, firstResult.load());
    // Two empty turns on the loop give a late send-OK call the chance to show up before the
    // counter is read.
    mRunner.Run([] {});
    mRunner.Run([] {});
    EXPECT_EQ(2u, Targets().size());
    EXPECT_EQ(0, sendOKs.load()); // each answer ended with its last call: nothing is owed
}

TEST_F(ILibWebServerTest, BodyStreamedFromAnotherThreadWhileTheLoopRunsPasses)
{
    // The streaming thread writes under the session lock while the loop keeps
    // looking at the session (a race detector run watches this one).
    const int kChunks = 500;
    std::atomic<bool> streamed{false};
    std::thread streamer;
    mHandler = [&](ILibWebServer_Session* s, packetheader*, const std::string&) {
        // Taken on the loop thread before the streamer starts, and released by the streamer after
        // its last piece, so the session outlives this handler.
        ILibWebServer_AddRef(s);
        packetheader* p = ILibCreateEmptyPacket();
        ILibSetStatusCode(p, 200, "OK");
        // No length is set, so each piece goes out in chunked coding and a zero-size chunk marks
        // the end.
        ILibWebServer_StreamHeader(s, p, 0);
        streamer = std::thread([s, &streamed] {
            for (int i = 0; i < kChunks; ++i) {
                ILibWebServerSession_Lock(s);
                // Only the last of the 500 pieces, with i at 499, carries the end flag. The lock
                // is taken and dropped for every piece, so the loop can get in between two of
                // them.
                ILibWebServer_StreamBody(s, const_cast<char*>("0123456789"), 10, 2, i == kChunks - 1);
                ILibWebServerSession_Unlock(s);
            }
            ILibWebServer_Release(s);
            streamed.store(true);
        });
    };
    StartServer();
    TcpClient c;
    ASSERT_TRUE(c.Connect(mPort));
    c.Send("GET /s HTTP/1.1\r\n\r\n");
    // Empty calls keep the loop thread busy with its own work while the other thread streams. The
    // bound ends this if the streamer never finishes.
    for (int i = 0; i < 100000 && !streamed.load(); ++i)
        mRunner.Run([] {});
    ASSERT_TRUE(mRunner.WaitFor([&] { return streamed.load(); }));
    // A std::thread must be joined before it is destroyed, and the streamer also uses locals of
    // this test.
    streamer.join();
    // Every piece ends with the digit 9, so a zero followed by two line ends can only be the
    // closing chunk.
    std::string got = c.ReadUntil("0\r\n\r\n");
    EXPECT_NE(std::string::npos, got.find("0\r\n\r\n")) << got.substr(0, 200);
}

TEST_F(ILibWebServerTest, AFileIsStreamedWithSendfileInsideChunks)
{
    char path[] = "/tmp/ilibwsfXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The file holds 300000 + 4 bytes. The answer starts at offset 4 and is 300000 bytes long:
    // 299996 times q and then tail. A wrong offset or a lost end both change the text.
    std::string content(300000, 'q');
    content += "tail";
    ASSERT_EQ((ssize_t)content.size(), write(fd, content.data(), content.size()));
    std::atomic<bool> queued{false};
    mHandler = [&](ILibWebServer_Session* s, packetheader*, const std::string&) {
        packetheader* p = ILibCreateEmptyPacket();
        ILibSetStatusCode(p, 200, "OK");
        ILibWebServer_StreamHeader(s, p, 0);
        ILibWebServer_StreamFile(s, fd, 4, content.size() - 4, 1);
        queued.store(true); // the server is done with fd (it sends from its own duplicate)
    };
    StartServer();
    std::string got = Curl(Url("/f"));
    EXPECT_EQ(content.substr(4), got);
    // Curl may have the whole answer before StreamFile returns on the loop thread. Closing fd
    // earlier could take it away from a call still using it.
    while (!queued.load())
        std::this_thread::yield();
    close(fd);
    unlink(path);
}

TEST_F(ILibWebServerTest, AnIdlePeerIsClosed)
{
    ILibWebServer_Config config{};
    config.idleTimeoutMs = 150;
    StartServer(config);
    TcpClient c;
    ASSERT_TRUE(c.Connect(mPort));
    // The blank line is missing, so the request stays incomplete and the connection falls silent.
    // The read below waits 2 s, well beyond the 150 ms limit.
    c.Send("GET /a HTTP/1.1\r\n"); // never finishes its head
    c.ReadAll(2000);
    EXPECT_TRUE(c.PeerClosed());
}

TEST_F(ILibWebServerTest, AStalledHeadIsClosedAtTheHeadTimeOutNotTheIdleOne)
{
    ILibWebServer_Config config{};
    // The two limits lie far apart on purpose. The read gives up after 2 s, so only the 100 ms
    // head limit can explain a close within that time, never the idle limit of 60 s.
    config.headTimeoutMs = 100;
    config.idleTimeoutMs = 60000;
    StartServer(config);
    TcpClient c;
    ASSERT_TRUE(c.Connect(mPort));
    c.Send("GET /a HTTP/1.1\r\nHost: x\r\n"); // then stalls
    c.ReadAll(2000);
    EXPECT_TRUE(c.PeerClosed());
}

TEST_F(ILibWebServerTest, OutOfDescriptorsTheLoopWaitsInsteadOfSpinning)
{
    StartServer();
    // Leave room for the test's own socket only: the server's accept then fails.
    int probe = dup(0);
    ASSERT_GE(probe, 0);
    // Unix hands out the lowest free descriptor number, so after this close probe is the number
    // the next open call will get.
    close(probe);
    rlimit saved{};
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &saved));
    rlimit tight = saved;
    // The limit is one more than the highest number allowed. With probe at 9 the limit becomes 10:
    // number 9 can still be opened, and nothing after it.
    tight.rlim_cur = (rlim_t)probe + 1;
    int client = -1;
    rusage before{}, after{};
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &tight));
    // Takes the last free number, which leaves none for the server's accept.
    client = socket(AF_INET, SOCK_STREAM, 0);
    if (client >= 0) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(mPort);
        // The kernel completes the handshake from the listen queue without an accept, so this can
        // succeed while the server has no descriptor to spare.
        connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // Measures the processor time of the whole process, loop thread included, while the test
        // thread itself only sleeps.
        getrusage(RUSAGE_SELF, &before);
        usleep(300000);
        getrusage(RUSAGE_SELF, &after);
    }
    // Restored before the next assertion, since a fatal one returns at once and would leave the
    // later tests without descriptors.
    setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_GE(client, 0);
    // Adds user and system time in microseconds: 0.02 s and 0.01 s give 30000.
    auto us = [](const rusage& r) {
        return (long)(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000L + r.ru_utime.tv_usec + r.ru_stime.tv_usec;
    };
    EXPECT_LT(us(after) - us(before), 100000L); // a spinning loop burns the whole 300 ms
    // Once descriptors are free again the waiting connection is served.
    std::string request = "GET /late HTTP/1.1\r\n\r\n";
    // The connection has waited in the listen queue all this time, and the request arriving whole
    // shows that the server took up accepting again.
    ASSERT_EQ((ssize_t)request.size(), send(client, request.data(), request.size(), 0));
    ASSERT_TRUE(mRunner.WaitFor([&] { return Targets().size() == 1; }));
    close(client);
}

TEST_F(ILibWebServerTest, HeaderResponseAndRawAnswers)
{
    mHandler = [](ILibWebServer_Session* s, packetheader* request, const std::string&) {
        if (std::string(request->DirectiveObj) == "/raw") {
            const char raw[] = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nraw";
            // The array ends with this block, so the server is given a heap copy, which the
            // handler does not free. The size is one less than the array's, to leave out the
            // closing NUL.
            char* copy = static_cast<char*>(zoMalloc(sizeof raw - 1));
            memcpy(copy, raw, sizeof raw - 1);
            EXPECT_EQ(0, ILibWebServer_Send_Raw(s, copy, (int)sizeof raw - 1, 0, 1));
        } else {
            EXPECT_EQ(0, ILibWebServerSession_HeaderResponse(s, 404, "File Not Found", 1));
        }
        // Both addresses are in network byte order, so the expected value is converted as well.
        EXPECT_EQ(htonl(INADDR_LOOPBACK), ILibWebServer_GetLocalInterface(s));
        EXPECT_EQ(htonl(INADDR_LOOPBACK), request->ReceivingAddress);
    };
    StartServer();
    TcpClient c;
    ASSERT_TRUE(c.Connect(mPort));
    c.Send("GET /missing HTTP/1.1\r\n\r\nGET /raw HTTP/1.1\r\n\r\n");
    std::string first = c.ReadUntil("\r\n\r\n");
    // The server builds this answer itself, with the agent name set in StartServer and a zero
    // length that keeps the connection usable for the next request. The raw answer must arrive
    // exactly as the handler wrote it, without a Server field.
    EXPECT_EQ("HTTP/1.1 404 File Not Found\r\nServer: Zolt/1.1, UPnP/1.0\r\nContent-Length: 0\r\n\r\n", first);
    EXPECT_EQ("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nraw", c.ReadUntil("raw"));
}

TEST_F(ILibWebServerTest, AFileShorterThanAnnouncedEndsTheConnection)
{
    char path[] = "/tmp/ilibwsfXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(5, write(fd, "short", 5));
    mHandler = [&](ILibWebServer_Session* s, packetheader*, const std::string&) {
        packetheader* p = ILibCreateEmptyPacket();
        ILibSetStatusCode(p, 200, "OK");
        // Announces 100 bytes while the file has 5. The length is already sent when the file runs
        // out, so closing is the only way left to tell the client that the body is incomplete.
        ILibAddHeader(p, "Content-Length", "100");
        ILibWebServer_StreamHeader(s, p, 0);
        ILibWebServer_StreamFile(s, fd, 0, 100, 1);
    };
    StartServer();
    TcpClient c;
    ASSERT_TRUE(c.Connect(mPort));
    c.Send("GET /f HTTP/1.1\r\n\r\n");
    std::string got = c.ReadAll(3000);
    EXPECT_TRUE(c.PeerClosed()); // not left waiting for 95 bytes that never come
    EXPECT_NE(std::string::npos, got.find("\r\n\r\nshort"));
    // The disconnect sink has to run for a close made by the server too, not only for one made by
    // the peer.
    EXPECT_TRUE(mRunner.WaitFor([&] { return mDisconnects.load() == 1; }));
    close(fd);
    unlink(path);
}

namespace {
// Collects the status of each finished request. The client callback fills it, and the test thread
// waits on it.
struct Notified {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<int> statuses;
};
// May be called several times for one answer and records only the final call. A request that ended
// without an answer is stored as 0, so a failure still counts towards the three and shows in the
// comparison.
void sOnNotifyAnswer(ILibWebClient_StateObject, int, packetheader* header, char*, int*, int, int done, void* user1,
                     void*, int*)
{
    if (!done)
        return;
    Notified* n = static_cast<Notified*>(user1);
    std::lock_guard<std::mutex> lock(n->mutex);
    n->statuses.push_back(header != nullptr ? header->StatusCode : 0);
    n->cv.notify_all();
}
} // namespace

TEST_F(ILibWebServerTest, OurClientNotifiesOurServerOverOneKeptAliveConnection)
{
    mHandler = [](ILibWebServer_Session* s, packetheader* request, const std::string& body) {
        // The body must match to the byte, so the second of the three requests gets 412 and the
        // others 200. The mixed statuses let the test see whether the answers keep their order.
        bool good = ILibRequestGetMethod(request) == ILibMethod_NOTIFY && body == "<e:propertyset/>";
        const char* raw = good ? "HTTP/1.1 200 OK\r\nServer: Zolt/1.1\r\nContent-Length: 0\r\n\r\n"
                               : "HTTP/1.1 412 Failed\r\nServer: Zolt/1.1\r\nContent-Length: 0\r\n\r\n";
        ILibWebServer_Send_Raw(s, const_cast<char*>(raw), (int)strlen(raw), 1, 1);
    };
    StartServer();
    ILibWebClient_Module* client = nullptr;
    // The chain is already running, so the client is added on its loop thread.
    mRunner.Run([&] { client = ILibCreateWebClient(mRunner.Chain(), nullptr); });
    Notified notified;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(mPort);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (const char* body : {"<e:propertyset/>", "<bad/>", "<e:propertyset/>"}) {
        std::string head = "NOTIFY /evt HTTP/1.1\r\nHOST: 127.0.0.1\r\nNT: upnp:event\r\nNTS: upnp:propchange\r\n"
                           "SID: uuid:1\r\nContent-Length: " +
                           std::to_string(strlen(body)) + "\r\n\r\n";
        ILibWebClient_PipelineRequestExSafeQOS(nullptr, client, &a, const_cast<char*>(head.c_str()),
                                               (int)head.size(), 1, const_cast<char*>(body), (int)strlen(body), 1,
                                               sOnNotifyAnswer, &notified, nullptr, 0, 0);
    }
    std::unique_lock<std::mutex> lock(notified.mutex);
    // The predicate covers answers that came before the wait began, and five seconds bound a lost
    // one.
    ASSERT_TRUE(notified.cv.wait_for(lock, std::chrono::seconds(5), [&] { return notified.statuses.size() == 3; }));
    EXPECT_EQ((std::vector<int>{200, 412, 200}), notified.statuses);
    // One session for three requests shows that the client reused its connection, even after the
    // 412.
    EXPECT_EQ(1, mSessions.load());
}

// ---- hostile load ----

namespace {

// Counts matches that do not overlap: hellohello holds two of hello. aWhat must not be empty,
// because the search would then never move forward.
size_t CountOf(const std::string& aText, const std::string& aWhat)
{
    size_t count = 0;
    for (size_t at = aText.find(aWhat); at != std::string::npos; at = aText.find(aWhat, at + aWhat.size()))
        ++count;
    return count;
}

// Reads until aCount answers ending with aEnd arrived, at most aTimeoutMs in all.
size_t ReadAnswers(TcpClient& aClient, const std::string& aEnd, size_t aCount, int aTimeoutMs)
{
    // One deadline covers the whole loop, so a server that trickles bytes cannot stretch the wait.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
    std::string got;
    while (CountOf(got, aEnd) < aCount) {
        int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                       .count();
        if (left <= 0 || aClient.PeerClosed())
            break;
        // Reads in slices of at most 50 ms, so the count, the deadline and a closed peer are
        // checked often.
        got += aClient.ReadFor(std::min(left, 50));
    }
    return CountOf(got, aEnd);
}

} // namespace

// Everything arrives in one write and nothing follows it. The server must go on from what it has
// already buffered, since no new data will wake it for the later requests.
TEST_F(ILibWebServerTest, PipelinedRequestsInOneWriteAreAllAnsweredWithoutOtherTraffic)
{
    StartServer();
    for (size_t count : {5u, 1000u}) {
        TcpClient c;
        ASSERT_TRUE(c.Connect(mPort));
        std::string batch;
        for (size_t i = 0; i < count; ++i)
            batch += "GET /" + std::to_string(i) + " HTTP/1.1\r\nHost: x\r\n\r\n";
        ASSERT_TRUE(c.Send(batch));
        // The 1000 ms cover the whole batch, so a pause after each answer would already fail the
        // larger one.
        EXPECT_EQ(count, ReadAnswers(c, "hello", count, 1000)) << count << " pipelined";
    }
}

TEST_F(ILibWebServerTest, SlowHeadsFromFiveAddressesDoNotLockOutASixthClient)
{
    StartServer(); // 64 sessions, 16 per address
    const char* const attackers[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"};
    std::vector<int> slow;
    auto refill = [&] {
        // Every attacker keeps 16 connections, each with one byte of a head.
        for (int& fd : slow)
            if (fd >= 0 && send(fd, "G", 1, MSG_NOSIGNAL) != 1) {
                close(fd);
                fd = -1;
            }
        for (size_t a = 0; a < 5; ++a)
            for (size_t k = 0; k < 16; ++k) {
                // Each address owns 16 slots in a row: address 2 with connection 3 uses slot 35.
                int& fd = slow[a * 16 + k];
                if (fd >= 0) {
                    // A poll without waiting. No complete request was sent on this connection, so
                    // anything readable is a refusal or a close.
                    pollfd p{fd, POLLIN, 0};
                    if (poll(&p, 1, 0) == 0)
                        continue; // still open, nothing said
                    close(fd);    // refused or evicted: come back
                }
                fd = ConnectFrom(attackers[a], mPort);
                if (fd >= 0)
                    send(fd, "G", 1, MSG_NOSIGNAL);
            }
    };
    // 5 times 16 makes 80 connections for 64 sessions, so the attackers alone can more than fill
    // the table.
    slow.assign(80, -1);
    refill();
    // The count includes sessions already gone, so this shows that 64 were opened, enough to fill
    // the table once.
    ASSERT_TRUE(mRunner.WaitFor([&] { return mSessions.load() >= 64; }));
    int served = 0;
    const int rounds = 5;
    for (int round = 0; round < rounds; ++round) {
        // The attackers take back lost places before each honest request, so every round meets a
        // crowded server. The pause after it lets the loop accept them.
        refill();
        usleep(100 * 1000);
        int fd = ConnectFrom("127.0.0.7", mPort);
        ASSERT_GE(fd, 0);
        const char request[] = "GET /honest HTTP/1.1\r\nHost: x\r\n\r\n";
        send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
        pollfd p{fd, POLLIN, 0};
        std::string got;
        // The honest client has one second per round. Polling in 50 ms steps lets the loop notice
        // the deadline even if nothing arrives.
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
        while (got.find("hello") == std::string::npos && std::chrono::steady_clock::now() < end &&
               poll(&p, 1, 50) >= 0) {
            char buffer[4096];
            if ((p.revents & POLLIN) == 0)
                continue;
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            got.append(buffer, (size_t)n);
        }
        close(fd);
        if (got.find("HTTP/1.1 200 ") == 0)
            ++served;
    }
    EXPECT_EQ(rounds, served) << "honest requests served within 1 s";
    // The per-address cap stays: a seventeenth connection from one address is refused.
    int extra = ConnectFrom("127.0.0.8", mPort);
    std::vector<int> same;
    // Together with extra, these reach the cap of 16 for this address before last connects.
    for (int k = 0; k < 16; ++k)
        same.push_back(ConnectFrom("127.0.0.8", mPort));
    char buffer[256] = {0};
    std::string refused;
    int last = ConnectFrom("127.0.0.8", mPort);
    pollfd p{last, POLLIN, 0};
    // The refused connection sends nothing and only waits, at most 2 s, for the server's answer.
    if (poll(&p, 1, 2000) > 0) {
        ssize_t n = recv(last, buffer, sizeof buffer - 1, 0);
        if (n > 0)
            refused.assign(buffer, (size_t)n);
    }
    EXPECT_EQ(0u, refused.find("HTTP/1.1 503 ")) << refused;
    close(last);
    close(extra);
    for (int fd : same)
        close(fd);
    for (int fd : slow)
        if (fd >= 0)
            close(fd);
}

TEST_F(ILibWebServerTest, ATableFullOfHeadsEvictsTheOldestHeadNeverASessionBeingAnswered)
{
    ILibWebServer_Config config{};
    config.maxSessions = 3;
    // Guards waiting, which the loop thread sets and the test thread polls.
    std::mutex held;
    ILibWebServer_Session* waiting = nullptr;
    mHandler = [&](ILibWebServer_Session* s, packetheader* r, const std::string&) {
        if (strcmp(r->DirectiveObj, "/hold") == 0) {
            std::lock_guard<std::mutex> lock(held);
            waiting = s;
            // Keeps the session valid while nobody answers it. The release follows the late answer
            // further down.
            ILibWebServer_AddRef(s);
            return; // answered later
        }
        Answer(s, 200, "hello", true);
    };
    StartServer(config);
    TcpClient answering, oldHead, newHead, idle;
    ASSERT_TRUE(answering.Connect(mPort));
    ASSERT_TRUE(answering.Send("GET /hold HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(mRunner.WaitFor([&] {
        std::lock_guard<std::mutex> lock(held);
        return waiting != nullptr;
    }));
    ASSERT_TRUE(oldHead.Connect(mPort));
    // Two letters of a method leave the head unfinished, so this session is a candidate for
    // eviction, unlike the one whose request is complete.
    ASSERT_TRUE(oldHead.Send("GE"));
    ASSERT_TRUE(mRunner.WaitFor([&] { return mSessions.load() == 2; }));
    // Gives the two unfinished heads clearly different ages, so it is certain which one is the
    // oldest.
    usleep(20 * 1000);
    ASSERT_TRUE(newHead.Connect(mPort));
    ASSERT_TRUE(newHead.Send("GE"));
    ASSERT_TRUE(mRunner.WaitFor([&] { return mSessions.load() == 3; }));
    // The table is full: a newcomer takes the place of the oldest head.
    TcpClient late;
    // The fourth connection for three places: one session is being answered, two hold unfinished
    // heads.
    ASSERT_TRUE(late.Connect(mPort));
    ASSERT_TRUE(late.Send("GET / HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(0u, late.ReadUntil("hello", 1000).find("HTTP/1.1 200 "));
    // The evicted client is closed without a single byte, not even an error status.
    EXPECT_EQ("", oldHead.ReadAll(1000));
    EXPECT_TRUE(oldHead.PeerClosed());
    // The session being answered is still there and gets its answer.
    mRunner.Run([&] {
        Answer(waiting, 200, "held", true);
        ILibWebServer_Release(waiting);
    });
    EXPECT_NE(std::string::npos, answering.ReadUntil("held", 1000).find("HTTP/1.1 200 "));
    // Completes the two letters sent earlier to a full GET line. An answer shows that the younger
    // head kept its session and its buffered bytes.
    ASSERT_TRUE(newHead.Send("T / HTTP/1.1\r\n\r\n"));
    EXPECT_NE(std::string::npos, newHead.ReadUntil("hello", 1000).find("HTTP/1.1 200 "));
}

// The answer itself is still HTTP/1.1, the connection closes after it, and the handler is never
// asked.
TEST_F(ILibWebServerTest, HttpVersionTwoOrMoreIsAnswered505)
{
    StartServer();
    for (const char* version : {"HTTP/2.0", "HTTP/3.0", "HTTP/9.9"}) {
        TcpClient c;
        ASSERT_TRUE(c.Connect(mPort));
        c.Send(std::string("GET / ") + version + "\r\nHost: x\r\n\r\n");
        std::string got = c.ReadAll(2000);
        EXPECT_EQ(0u, got.find("HTTP/1.1 505 ")) << version << ": " << got;
    }
    EXPECT_TRUE(Targets().empty());
}

TEST_F(ILibWebServerTest, Http10KeepAliveKeepsTheConnectionAndSaysSo)
{
    mHandler = [](ILibWebServer_Session* s, packetheader* r, const std::string&) {
        // Only /unframed goes without a length, which leaves closing as the only end mark for an
        // HTTP/1.0 client.
        Answer(s, 200, "hello", strcmp(r->DirectiveObj, "/unframed") != 0);
    };
    StartServer();
    TcpClient c;
    ASSERT_TRUE(c.Connect(mPort));
    ASSERT_TRUE(c.Send("GET /1 HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"));
    std::string first = c.ReadUntil("hello", 2000);
    // HTTP/1.0 closes by default, so the server must say that it keeps the connection, or the
    // client would not send more on it.
    EXPECT_NE(std::string::npos, first.find("\r\nConnection: keep-alive\r\n")) << first;
    // The option is written with capitals this time, so its value has to be matched without regard
    // to case.
    ASSERT_TRUE(c.Send("GET /2 HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n"));
    EXPECT_NE(std::string::npos, c.ReadUntil("hello", 2000).find("HTTP/1.1 200 "));
    EXPECT_FALSE(c.PeerClosed());
    // Without the ask, or when only the close tells where the body ends, it closes.
    ASSERT_TRUE(c.Send("GET /unframed HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"));
    std::string unframed = c.ReadAll(2000);
    EXPECT_NE(std::string::npos, unframed.find("hello"));
    EXPECT_TRUE(c.PeerClosed());
    TcpClient plain;
    ASSERT_TRUE(plain.Connect(mPort));
    ASSERT_TRUE(plain.Send("GET /3 HTTP/1.0\r\n\r\n"));
    std::string closed = plain.ReadAll(2000);
    EXPECT_NE(std::string::npos, closed.find("Connection: close")) << closed;
    EXPECT_TRUE(plain.PeerClosed());
    // The three requests on the first connection and the one on the second all reached the
    // handler.
    EXPECT_EQ(4u, Targets().size());
}
