// The session contract the push controller's streaming agents rely on, the
// per-session idle bound and file pieces that outlive the caller's descriptor.
#include "platform/ILib/ILibWebServer.h"
#include "platform/zoLog/zoMemory.h"

#include "support/ChainRunner.h"
#include "support/ScratchDir.h"
#include "support/TcpClient.h"
#include "support/TestTime.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

int OpenDescriptors()
{
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return -1;
    while (readdir(dir) != nullptr)
        ++count;
    closedir(dir);
    return count;
}

class ILibWebServerSessionTest : public ::testing::Test {
protected:
    using Handler = std::function<void(ILibWebServer_Session*, packetheader*)>;

    explicit ILibWebServerSessionTest(bool aTestClock = false)
        : mRunner(aTestClock)
    {
    }

    void StartServer(ILibWebServer_Config config = {})
    {
        uint32_t loopback = htonl(INADDR_LOOPBACK);
        config.bindAddressCount = 1;
        config.bindAddresses = &loopback;
        config.serverUserAgent = "Test/1.0 UPnP/1.0 Ondex/1";
        mServer = ILibWebServer_Create(mRunner.Chain(), &config, sOnSession, this);
        mPort = ILibWebServer_GetPortNumber(mServer);
        ASSERT_NE(0, mPort);
        mRunner.Start();
    }
    void TearDown() override
    {
        mRunner.Stop();
        JoinThreads();
    }
    // Threads the sinks start (on the loop thread).
    void Spawn(std::function<void()> aFunction)
    {
        std::lock_guard<std::mutex> guard(mThreadsMutex);
        mThreads.emplace_back(std::move(aFunction));
    }
    void JoinThreads()
    {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> guard(mThreadsMutex);
            threads.swap(mThreads);
        }
        for (std::thread& t : threads)
            t.join();
    }

    static void sOnSession(ILibWebServer_Session* session, void* user)
    {
        auto* self = static_cast<ILibWebServerSessionTest*>(user);
        EXPECT_EQ(user, ILibWebServerSession_GetPresentationModule(session));
        ILibWebServerSession_SetOnSessionReceive(session, sOnReceive, self);
        ILibWebServerSession_SetOnDisconnectSink(session, sOnDisconnect, self);
        ILibWebServerSession_SetOnSendOKSink(session, sOnSendOK, self);
        if (self->mOnSession)
            self->mOnSession(session);
    }
    static void sOnReceive(ILibWebServer_Session* session, int interrupted, packetheader* request, char*, int* begin,
                           int end, int done)
    {
        auto* self = static_cast<ILibWebServerSessionTest*>(ILibWebServerSession_GetUser(session));
        *begin = end;
        if (interrupted || !done)
            return;
        self->mHandler(session, request);
    }
    static void sOnDisconnect(ILibWebServer_Session* session, void* user)
    {
        auto* self = static_cast<ILibWebServerSessionTest*>(user);
        if (self->mOnDisconnect)
            self->mOnDisconnect(session);
        self->mDisconnects.fetch_add(1);
    }
    static void sOnSendOK(ILibWebServer_Session*, void* user)
    {
        static_cast<ILibWebServerSessionTest*>(user)->mSendOKs.fetch_add(1);
    }

    static void Head(ILibWebServer_Session* s, int status, long long length)
    {
        packetheader* p = ILibCreateEmptyPacket();
        ILibSetVersion(p, "1.1", 3);
        ILibSetStatusCode(p, status, "OK");
        if (length >= 0)
            ILibAddHeader(p, "Content-Length", std::to_string(length).c_str());
        ILibWebServer_StreamHeader(s, p, 0);
    }

    bool WaitFor(const std::function<bool()>& aCondition, int aTimeoutMs = 5000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
        while (!aCondition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    ChainRunner mRunner;
    ILibWebServer_ServerToken mServer = nullptr;
    uint16_t mPort = 0;
    Handler mHandler;
    std::function<void(ILibWebServer_Session*)> mOnSession;
    std::function<void(ILibWebServer_Session*)> mOnDisconnect;
    std::atomic<int> mDisconnects{0};
    std::atomic<int> mSendOKs{0};
    std::mutex mThreadsMutex;
    std::vector<std::thread> mThreads;
};

TEST_F(ILibWebServerSessionTest, ContractOfTheStreamingAgents)
{
    std::atomic<int> bodyResult{-5};
    std::atomic<uint32_t> local{0};
    std::atomic<ILibWebServer_Session*> held{nullptr};
    std::atomic<bool> lockFree{false};
    const size_t kBig = 8 << 20;
    mOnSession = [&](ILibWebServer_Session* s) {
        ILibWebServer_AddRef(s); // kept past the disconnect
        held.store(s);
    };
    std::atomic<bool> checked{false};
    mOnDisconnect = [&](ILibWebServer_Session* s) {
        if (checked.exchange(true))
            return; // the first one (a session the test holds a reference on) is checked
        // The sink runs without the session lock: another thread takes it at once.
        // The thread holds a reference of its own: on a loaded machine it may
        // start only after the test has let the session go.
        std::atomic<bool>* flag = &lockFree;
        ILibWebServer_AddRef(s);
        Spawn([s, flag] {
            ILibWebServerSession_Lock(s);
            flag->store(true);
            ILibWebServerSession_Unlock(s);
            ILibWebServer_Release(s);
        });
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!lockFree.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    mHandler = [&](ILibWebServer_Session* s, packetheader* request) {
        std::string target = request->DirectiveObj;
        local.store(ILibWebServer_GetLocalInterface(s));
        EXPECT_EQ(request, ILibWebServerSession_GetHeader(s));
        EXPECT_GE(ILibWebServerSession_GetSocket(s), 0);
        EXPECT_STREQ("Test/1.0 UPnP/1.0 Ondex/1", ILibWebServerSession_GetServerUserAgent(s));
        if (target == "/big") {
            Head(s, 200, (long long)kBig);
            char* body = static_cast<char*>(zoMalloc(kBig));
            memset(body, 'b', kBig);
            ILibWebServerSession_Lock(s);
            ILibWebServerSession_Lock(s); // re-entrant for its holder
            bodyResult.store(ILibWebServer_StreamBody(s, body, (int)kBig, 0, 0));
            ILibWebServerSession_Unlock(s);
            ILibWebServerSession_Unlock(s);
        } else if (target == "/head") {
            Head(s, 200, 5);
            ILibWebServer_StreamBody(s, const_cast<char*>("hello"), 5, 1, 1);
        } else if (target == "/close") {
            request->NoChunking = 1; // the agent's flag: no chunks, the body ends with the connection
            Head(s, 200, -1);
            ILibWebServer_StreamBody(s, const_cast<char*>("until close"), 11, 2, 1);
        }
    };
    StartServer();

    // A body too big for the socket is queued; the send-OK sink follows once it is written.
    TcpClient big;
    ASSERT_TRUE(big.Connect(mPort, 4096));
    ASSERT_TRUE(big.Send("GET /big HTTP/1.1\r\nHost: x\r\n\r\n"));
    ASSERT_TRUE(WaitFor([&] { return bodyResult.load() != -5; }));
    EXPECT_EQ(ILibWebServer_NotAllDataSent, bodyResult.load());
    EXPECT_EQ(0, mSendOKs.load());
    std::string got = big.ReadUntil("\r\n\r\n");
    size_t received = 0;
    while (received < kBig) {
        std::string more = big.ReadFor(200);
        if (more.empty())
            break;
        received += more.size();
    }
    EXPECT_EQ(kBig, received);
    EXPECT_TRUE(WaitFor([&] { return mSendOKs.load() == 1; }));
    EXPECT_EQ(htonl(INADDR_LOOPBACK), local.load()); // network order

    // A disconnect: the sink runs without the session lock; the extra reference keeps the session.
    // (A peer that closes while an answer is open is noticed when the answer goes on.)
    big.Close();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ILibWebServerSession_Lock(held.load());
    ILibWebServer_StreamBody(held.load(), const_cast<char*>(""), 0, 1, 1);
    ILibWebServerSession_Unlock(held.load());
    ASSERT_TRUE(WaitFor([&] { return mDisconnects.load() == 1; }));
    EXPECT_TRUE(lockFree.load());
    ILibWebServer_Session* session = held.load();
    ASSERT_NE(nullptr, session);
    ILibWebServerSession_Lock(session);
    EXPECT_EQ(-1, ILibWebServerSession_GetSocket(session));
    EXPECT_EQ(ILibWebServer_SendFailed, ILibWebServer_StreamBody(session, const_cast<char*>("x"), 1, 1, 1));
    ILibWebServerSession_Unlock(session);
    ILibWebServer_Release(session);

    // HEAD: the head only, the connection stays for the next request.
    TcpClient head;
    ASSERT_TRUE(head.Connect(mPort));
    ASSERT_TRUE(head.Send("HEAD /head HTTP/1.1\r\nHost: x\r\n\r\n"));
    std::string answer = head.ReadUntil("\r\n\r\n");
    EXPECT_NE(std::string::npos, answer.find("Content-Length: 5")) << answer;
    EXPECT_EQ("", head.ReadFor(200));
    EXPECT_FALSE(head.PeerClosed());
    ILibWebServer_Release(held.load());

    // The no-chunking flag: no Transfer-Encoding, the body ends with the connection.
    TcpClient close;
    ASSERT_TRUE(close.Connect(mPort));
    ASSERT_TRUE(close.Send("GET /close HTTP/1.1\r\nHost: x\r\n\r\n"));
    std::string all = close.ReadAll();
    EXPECT_EQ(std::string::npos, all.find("chunked")) << all;
    EXPECT_NE(std::string::npos, all.find("Connection: close")) << all;
    EXPECT_EQ("until close", all.substr(all.find("\r\n\r\n") + 4));
    EXPECT_TRUE(close.PeerClosed());
    ILibWebServer_Release(held.load());
}

TEST_F(ILibWebServerSessionTest, AHolderMayReleaseItsSessionAfterTheServerIsGone)
{
    // A streaming agent may let its session go after the stack stopped: the
    // last Release frees the session, and touches neither server nor chain.
    std::atomic<ILibWebServer_Session*> held{nullptr};
    mOnSession = [&](ILibWebServer_Session* s) {
        ILibWebServer_AddRef(s);
        held.store(s);
    };
    mHandler = [&](ILibWebServer_Session* s, packetheader*) {
        Head(s, 200, 5);
        ILibWebServer_StreamBody(s, const_cast<char*>("hello"), 5, 1, 1);
    };
    StartServer();
    TcpClient c;
    ASSERT_TRUE(c.Connect(mPort));
    ASSERT_TRUE(c.Send("GET / HTTP/1.1\r\nHost: x\r\n\r\n"));
    std::string answer = c.ReadUntil("hello");
    ASSERT_NE(std::string::npos, answer.find("hello")) << answer;
    mRunner.Stop(); // the server ends with the reference still held
    ILibWebServer_Session* session = held.load();
    ASSERT_NE(nullptr, session);
    ILibWebServerSession_Lock(session);
    EXPECT_EQ(-1, ILibWebServerSession_GetSocket(session));
    ILibWebServerSession_Unlock(session);
    ILibWebServer_Release(session);
}

TEST_F(ILibWebServerSessionTest, QueuedFilePieceKeepsItsOwnDescriptor)
{
    ScratchDir dir;
    const size_t kSize = 4 << 20;
    std::string first = dir.Write("first.bin", std::string(kSize, 'F'));
    std::string second = dir.Write("second.bin", std::string(kSize, 'S'));
    std::atomic<int> result{-5};
    std::atomic<int> reused{-1};
    int before = OpenDescriptors();
    mHandler = [&](ILibWebServer_Session* s, packetheader*) {
        int fd = open(first.c_str(), O_RDONLY | O_CLOEXEC);
        Head(s, 200, (long long)kSize);
        result.store(ILibWebServer_StreamFile(s, fd, 0, kSize, 1));
        // The agent ends and closes its file; another file gets the same number.
        close(fd);
        int other = open(second.c_str(), O_RDONLY | O_CLOEXEC);
        reused.store(other == fd ? 1 : 0);
        Spawn([other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            close(other);
        });
    };
    StartServer();
    TcpClient c;
    ASSERT_TRUE(c.Connect(mPort, 4096));
    ASSERT_TRUE(c.Send("GET /file HTTP/1.1\r\nHost: x\r\n\r\n"));
    ASSERT_TRUE(WaitFor([&] { return result.load() != -5; }));
    EXPECT_EQ(ILibWebServer_NotAllDataSent, result.load());
    EXPECT_EQ(1, reused.load());
    c.ReadUntil("\r\n\r\n");
    std::string body;
    while (body.size() < kSize) {
        std::string more = c.ReadFor(300);
        if (more.empty())
            break;
        body += more;
    }
    ASSERT_EQ(kSize, body.size());
    EXPECT_EQ(std::string::npos, body.find('S')); // never the other file's bytes
    // The duplicate is closed once sent (and the test's own files once its thread ends).
    JoinThreads();
    EXPECT_TRUE(WaitFor([&] { return OpenDescriptors() <= before + 3; })); // the client, the listener, the session

    // A piece dropped with its session closes its duplicate as well.
    mHandler = [&](ILibWebServer_Session* s, packetheader*) {
        int fd = open(first.c_str(), O_RDONLY | O_CLOEXEC);
        Head(s, 200, (long long)kSize);
        ILibWebServer_StreamFile(s, fd, 0, kSize, 1);
        close(fd);
    };
    c.Close();
    int idle = OpenDescriptors();
    TcpClient dropped;
    ASSERT_TRUE(dropped.Connect(mPort, 4096));
    ASSERT_TRUE(dropped.Send("GET /file HTTP/1.1\r\nHost: x\r\n\r\n"));
    dropped.ReadUntil("\r\n\r\n");
    dropped.Reset();
    EXPECT_TRUE(WaitFor([&] { return OpenDescriptors() <= idle; }));
}

// Every piece of one answer from the same file is sent from one duplicate,
// closed when the answer ends; a number that names another file by then
// gets a duplicate of its own.
TEST_F(ILibWebServerSessionTest, PiecesOfOneAnswerShareOneDuplicate)
{
    ScratchDir dir;
    const size_t kPiece = 65536, kPieces = 32;
    std::string first = dir.Write("first.bin", std::string(kPiece * kPieces, 'F'));
    std::string second = dir.Write("second.bin", std::string(kPiece, 'S'));
    std::atomic<int> during{-1};
    int before = OpenDescriptors();
    mHandler = [&](ILibWebServer_Session* s, packetheader*) {
        int fd = open(first.c_str(), O_RDONLY | O_CLOEXEC);
        Head(s, 200, -1); // chunked: a size line before each piece
        for (size_t i = 0; i < kPieces; ++i)
            ILibWebServer_StreamFile(s, fd, i * kPiece, kPiece, 0);
        during.store(OpenDescriptors());
        close(fd);
        int other = open(second.c_str(), O_RDONLY | O_CLOEXEC);
        ILibWebServer_StreamFile(s, other, 0, kPiece, 1);
        close(other);
    };
    StartServer();
    TcpClient c;
    ASSERT_TRUE(c.Connect(mPort, 4096));
    ASSERT_TRUE(c.Send("GET /file HTTP/1.1\r\nHost: x\r\n\r\n"));
    std::string all = c.ReadUntil("\r\n0\r\n\r\n", 10000);
    ASSERT_TRUE(WaitFor([&] { return during.load() != -1; }));
    // The client, the listener, the session, the test's file and one duplicate.
    EXPECT_LE(during.load(), before + 5);
    std::string body = all.substr(all.find("\r\n\r\n") + 4), plain;
    for (size_t p = 0; p < body.size();) {
        size_t e = body.find("\r\n", p);
        size_t n = strtoul(body.substr(p, e - p).c_str(), nullptr, 16);
        if (n == 0)
            break;
        plain += body.substr(e + 2, n);
        p = e + 2 + n + 2;
    }
    EXPECT_EQ(std::string(kPiece * kPieces, 'F') + std::string(kPiece, 'S'), plain);
    EXPECT_TRUE(WaitFor([&] { return OpenDescriptors() <= before + 3; })); // the client, the listener, the session
}

// A cut answer ends with the connection: no final chunk, nothing after.
TEST_F(ILibWebServerSessionTest, ACutAnswerClosesWithoutItsFinalChunk)
{
    mHandler = [&](ILibWebServer_Session* s, packetheader*) {
        Head(s, 200, -1);
        ILibWebServer_StreamBody(s, const_cast<char*>("part"), 4, 1, 0);
        Spawn([s] {
            ILibWebServerSession_Lock(s);
            ILibWebServer_CutAnswer(s); // off the loop: the loop is woken
            ILibWebServerSession_Unlock(s);
        });
    };
    StartServer();
    TcpClient c;
    ASSERT_TRUE(c.Connect(mPort));
    ASSERT_TRUE(c.Send("GET /cut HTTP/1.1\r\nHost: x\r\n\r\n"));
    auto start = std::chrono::steady_clock::now();
    std::string all = c.ReadAll(5000);
    EXPECT_TRUE(c.PeerClosed());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(std::string::npos, all.find("0\r\n\r\n")) << all;
    EXPECT_TRUE(WaitFor([&] { return mDisconnects.load() == 1; }));
}

class ILibWebServerIdleTest : public ILibWebServerSessionTest {
protected:
    ILibWebServerIdleTest()
        : ILibWebServerSessionTest(true)
    {
    }
};

TEST_F(ILibWebServerIdleTest, SessionBoundOutlivesTheServerBound)
{
    const size_t kBig = 16 << 20;
    std::atomic<uint32_t> sessionBound{0};
    mHandler = [&](ILibWebServer_Session* s, packetheader*) {
        if (sessionBound.load() != 0)
            ILibWebServer_SetIdleTimeout(s, sessionBound.load());
        ILibWebServer_SetSendBufferSize(s, 4096);
        Head(s, 200, (long long)kBig);
        char* body = static_cast<char*>(zoMalloc(kBig));
        memset(body, 'z', kBig);
        ILibWebServer_StreamBody(s, body, (int)kBig, 0, 1);
    };
    ILibWebServer_Config config{};
    config.idleTimeoutMs = 1000;
    StartServer(config);

    // A reader that stops reading: closed at the server's bound.
    TcpClient plain;
    ASSERT_TRUE(plain.Connect(mPort, 4096));
    ASSERT_TRUE(plain.Send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n"));
    plain.ReadUntil("\r\n\r\n");
    std::this_thread::sleep_for(ScaledMs(100)); // the socket buffers fill
    mRunner.Advance(999);
    EXPECT_EQ(0, mDisconnects.load());
    mRunner.Advance(1);
    EXPECT_TRUE(WaitFor([&] { return mDisconnects.load() == 1; }));

    // With a session bound of 5 s it outlives the server's bound, and is closed at its own.
    sessionBound.store(5000);
    TcpClient slow;
    ASSERT_TRUE(slow.Connect(mPort, 4096));
    ASSERT_TRUE(slow.Send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n"));
    slow.ReadUntil("\r\n\r\n");
    std::this_thread::sleep_for(ScaledMs(100));
    mRunner.Advance(1000);
    mRunner.Advance(3000);
    EXPECT_EQ(1, mDisconnects.load());
    mRunner.Advance(999);
    EXPECT_EQ(1, mDisconnects.load());
    mRunner.Advance(1);
    EXPECT_TRUE(WaitFor([&] { return mDisconnects.load() == 2; }));
    slow.ReadFor(100);
}

} // namespace
