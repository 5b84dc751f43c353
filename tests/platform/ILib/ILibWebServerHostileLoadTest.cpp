// The web server under peers that hold sessions without finishing anything:
// request bodies trickled a byte at a time, and readers that read nothing.
// The chain runs on a test clock, so bounds of tens of seconds pass at once;
// every real wait is bounded.

#include "platform/ILib/ILibWebServer.h"

#include "support/ChainRunner.h"
#include "support/TcpClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Connections come from chosen source addresses (ConnectFrom), with a small
// receive buffer when asked (a reader that reads nothing fills it soon).

// Reads until aUntil was read, the peer closed, or aTimeoutMs passed; *aClosed
// tells whether the peer closed.
std::string ReadUntil(int aFd, const std::string& aUntil, int aTimeoutMs, bool* aClosed = nullptr)
{
    std::string got;
    if (aClosed != nullptr)
        *aClosed = false;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
    while (aUntil.empty() || got.find(aUntil) == std::string::npos) {
        int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                       .count();
        if (left <= 0)
            break;
        pollfd p{aFd, POLLIN, 0};
        if (poll(&p, 1, left) <= 0)
            break;
        char buffer[65536];
        ssize_t n = recv(aFd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            if (aClosed != nullptr)
                *aClosed = true;
            break;
        }
        got.append(buffer, (size_t)n);
    }
    return got;
}

// True when the peer closed the connection within aTimeoutMs (what it still
// sent is read and dropped).
bool ClosedWithin(int aFd, int aTimeoutMs)
{
    bool closed = false;
    ReadUntil(aFd, "", aTimeoutMs, &closed);
    return closed;
}

// Waits (at most 5 s) until nothing more arrives on any of the connections:
// their receive buffers are full, so the server's output to them is stuck.
bool UntilNothingMoves(const std::vector<int>& aFds)
{
    std::vector<int> last(aFds.size(), -1);
    int steady = 0;
    for (int round = 0; round < 100 && steady < 3; ++round) {
        usleep(50 * 1000);
        bool same = true;
        for (size_t i = 0; i < aFds.size(); ++i) {
            int queued = 0;
            ioctl(aFds[i], FIONREAD, &queued);
            same = same && queued == last[i] && queued > 0;
            last[i] = queued;
        }
        steady = same ? steady + 1 : 0;
    }
    return steady >= 3;
}

const char* const kAttackers[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
const char kHonest[] = "127.0.0.9";
const size_t kBigBody = 256 * 1024;

class ILibWebServerHostileLoadTest : public ::testing::Test {
protected:
    void StartServer(ILibWebServer_Config aConfig = {})
    {
        uint32_t loopback = htonl(INADDR_LOOPBACK);
        aConfig.bindAddressCount = 1;
        aConfig.bindAddresses = &loopback;
        // Small socket buffers: an unread answer stops moving after a few KiB.
        aConfig.sendBufferSize = 4096;
        mServer = ILibWebServer_Create(mRunner.Chain(), &aConfig, sOnSession, this);
        mPort = ILibWebServer_GetPortNumber(mServer);
        ASSERT_NE(0, mPort);
        mRunner.Start();
    }
    void TearDown() override
    {
        for (int fd : mFds)
            close(fd);
        mRunner.Stop();
    }

    static void sOnSession(ILibWebServer_Session* aSession, void* aUser)
    {
        auto* self = static_cast<ILibWebServerHostileLoadTest*>(aUser);
        self->mSessions.fetch_add(1);
        ILibWebServerSession_SetOnSessionReceive(aSession, sOnReceive, self);
        ILibWebServerSession_SetOnDisconnectSink(aSession, sOnDisconnect, self);
    }
    static void sOnDisconnect(ILibWebServer_Session*, void* aUser)
    {
        static_cast<ILibWebServerHostileLoadTest*>(aUser)->mDisconnects.fetch_add(1);
    }
    // "/big" gets kBigBody bytes, chunked; anything else a short answer.
    static void sOnReceive(ILibWebServer_Session* aSession, int anInterrupted, packetheader* aRequest, char*,
                           int* aBegin, int anEnd, int aDone)
    {
        auto* self = static_cast<ILibWebServerHostileLoadTest*>(ILibWebServerSession_GetUser(aSession));
        if (anInterrupted || !aDone)
            return;
        *aBegin = anEnd;
        packetheader* p = ILibCreateEmptyPacket();
        ILibSetStatusCode(p, 200, "OK");
        if (strcmp(aRequest->DirectiveObj, "/big") == 0) {
            ILibWebServer_StreamHeader(aSession, p, 0);
            ILibWebServer_StreamBody(aSession, const_cast<char*>(self->mBig.data()), (int)self->mBig.size(), 2, 1);
        } else {
            ILibAddHeader(p, "Content-Length", "2");
            ILibWebServer_StreamHeader(aSession, p, 0);
            ILibWebServer_StreamBody(aSession, const_cast<char*>("ok"), 2, 1, 1);
        }
        self->mAnswered.fetch_add(1);
    }

    int Connect(const char* aSource, int aReceiveBuffer = 0)
    {
        int fd = ConnectFrom(aSource, mPort, aReceiveBuffer);
        if (fd >= 0)
            mFds.push_back(fd);
        return fd;
    }
    // An honest NOTIFY from its own address: true when answered 200 in time.
    bool HonestNotify(int aTimeoutMs = 5000)
    {
        int fd = Connect(kHonest);
        if (fd < 0)
            return false;
        SendAll(fd, "NOTIFY /event HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
        std::string got = ReadUntil(fd, "ok", aTimeoutMs);
        return got.find("HTTP/1.1 200 ") == 0 && got.find("ok") != std::string::npos;
    }
    // A new reader of the big answer from its own address: true when it read
    // the whole chunked body in time.
    bool HonestReader(int aTimeoutMs = 5000)
    {
        int fd = Connect(kHonest);
        if (fd < 0)
            return false;
        SendAll(fd, "GET /big HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        std::string got = ReadUntil(fd, "\r\n0\r\n\r\n", aTimeoutMs);
        return got.find("HTTP/1.1 200 ") == 0 && got.size() > kBigBody;
    }
    // Readers of the big answer that read nothing: aCount from each of
    // aAddresses attackers; waits until all are answered.
    std::vector<int> DeafReaders(size_t anAddresses, size_t aCount, size_t aFirst = 0)
    {
        std::vector<int> fds;
        int before = mAnswered.load();
        for (size_t a = aFirst; a < aFirst + anAddresses; ++a)
            for (size_t k = 0; k < aCount; ++k) {
                int fd = Connect(kAttackers[a], 4096);
                EXPECT_GE(fd, 0);
                if (fd >= 0 && SendAll(fd, "GET /big HTTP/1.1\r\nHost: x\r\n\r\n"))
                    fds.push_back(fd);
            }
        EXPECT_TRUE(mRunner.WaitFor([&] { return mAnswered.load() - before >= (int)fds.size(); }));
        EXPECT_TRUE(UntilNothingMoves(fds));
        mRunner.Advance(0); // the loop has seen the last bytes move
        return fds;
    }

    ChainRunner mRunner{true};
    ILibWebServer_ServerToken mServer = nullptr;
    uint16_t mPort = 0;
    std::string mBig = std::string(kBigBody, 'b');
    std::atomic<int> mSessions{0};
    std::atomic<int> mDisconnects{0};
    std::atomic<int> mAnswered{0};
    std::vector<int> mFds;
};

// 64 NOTIFYs from 4 addresses whose bodies come one byte at a time pin every
// session: an honest NOTIFY takes the place of the slowest one, and each
// trickled request ends at its own bound however often a byte comes.
TEST_F(ILibWebServerHostileLoadTest, TrickledBodiesGiveWayAndEndAtTheirOwnBound)
{
    StartServer(); // 64 sessions, 16 per address, head time-out 30 s
    std::vector<int> tricklers;
    for (const char* attacker : kAttackers)
        for (int k = 0; k < 16; ++k) {
            int fd = Connect(attacker);
            ASSERT_GE(fd, 0);
            ASSERT_TRUE(SendAll(fd, "NOTIFY /event HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\na"));
            tricklers.push_back(fd);
        }
    ASSERT_TRUE(mRunner.WaitFor([&] { return mSessions.load() >= 64; }));
    mRunner.Advance(1);
    auto started = std::chrono::steady_clock::now();
    for (int round = 0; round < 3; ++round)
        EXPECT_TRUE(HonestNotify()) << "round " << round;
    EXPECT_TRUE(HonestReader());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // The first honest request took a trickler's place; each ended itself, and
    // the next one found that place free.
    EXPECT_TRUE(mRunner.WaitFor([&] { return mDisconnects.load() == 5; })) << mDisconnects.load();
    // A byte every 10 s keeps the idle bound away, not the request's own:
    // 30 s of head time-out plus 1 s for the 1000 announced bytes.
    int cut = mDisconnects.load();
    for (int step = 0; step < 3; ++step) {
        for (int fd : tricklers)
            send(fd, "a", 1, MSG_NOSIGNAL);
        usleep(50 * 1000);
        mRunner.Advance(10000);
    }
    EXPECT_TRUE(mRunner.WaitFor([&] { return mDisconnects.load() == cut; }, 100)) << "still within the bound";
    mRunner.Advance(1001);
    EXPECT_TRUE(mRunner.WaitFor([&] { return mDisconnects.load() >= 64 + 4; }))
        << "every trickled request ends at its bound; ended " << mDisconnects.load();
    EXPECT_TRUE(HonestNotify());
}

// A chunked body announces no length: its bound counts the most the server
// takes (here 64 KiB, so the head time-out plus 1 s).
TEST_F(ILibWebServerHostileLoadTest, TrickledChunkedBodyEndsAtTheBoundOfTheLargestBody)
{
    ILibWebServer_Config config = {};
    config.maxBodyBytes = 65536;
    StartServer(config);
    int fd = Connect(kAttackers[0]);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, "NOTIFY /event HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n100\r\na"));
    ASSERT_TRUE(mRunner.WaitFor([&] { return mSessions.load() >= 1; }));
    for (int step = 0; step < 3; ++step) {
        send(fd, "a", 1, MSG_NOSIGNAL);
        usleep(50 * 1000);
        mRunner.Advance(10000);
    }
    EXPECT_TRUE(mRunner.WaitFor([&] { return mDisconnects.load() == 0; }, 100)) << "still within the bound";
    mRunner.Advance(1001);
    EXPECT_TRUE(mRunner.WaitFor([&] { return mDisconnects.load() == 1; })) << mDisconnects.load();
}

// 64 readers from 4 addresses that read nothing: once their answers stall,
// each address keeps 4 of them, a new reader is served, and a kept stalled
// reader (a renderer that paused) still gets its whole answer.
TEST_F(ILibWebServerHostileLoadTest, ReadersThatReadNothingKeepFourStalledAnswersAnAddress)
{
    StartServer();
    std::vector<int> deaf = DeafReaders(4, 16);
    ASSERT_EQ(64u, deaf.size());
    mRunner.Advance(9000);
    EXPECT_EQ(0, mDisconnects.load()) << "not stalled before 10 s";
    mRunner.Advance(1500);
    EXPECT_TRUE(mRunner.WaitFor([&] { return mDisconnects.load() == 48; }))
        << "4 stalled answers an address stay; cut " << mDisconnects.load();
    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(HonestReader());
    EXPECT_TRUE(HonestNotify());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    size_t whole = 0;
    size_t cutShort = 0;
    for (int fd : deaf) {
        bool closed = false;
        std::string got = ReadUntil(fd, "\r\n0\r\n\r\n", 3000, &closed);
        if (got.size() > kBigBody && got.compare(got.size() - 7, 7, "\r\n0\r\n\r\n") == 0)
            ++whole;
        else if (closed)
            ++cutShort; // closed without the final chunk
    }
    EXPECT_EQ(16u, whole);
    EXPECT_EQ(48u, cutShort);
}

// A full table: a head goes first (as before), then the request arriving
// past its bound soonest, then the longest stalled answer of the address
// holding the most, cut without its final chunk; an answer stalled under
// 10 s is never taken.
TEST_F(ILibWebServerHostileLoadTest, AFullTableGivesUpTricklersBeforeStalledAnswers)
{
    ILibWebServer_Config config{};
    config.maxSessions = 7;
    StartServer(config);
    std::vector<int> fromA = DeafReaders(1, 4);  // 127.0.0.2
    int trickler = Connect(kAttackers[2]);
    ASSERT_TRUE(SendAll(trickler, "NOTIFY /event HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\na"));
    std::vector<int> fromB = DeafReaders(1, 2, 1);  // 127.0.0.3
    ASSERT_TRUE(mRunner.WaitFor([&] { return mSessions.load() == 7 && mAnswered.load() == 6; }));
    mRunner.Advance(1);
    EXPECT_TRUE(HonestNotify()) << "the trickled request gives way";
    EXPECT_TRUE(ClosedWithin(trickler, 2000));
    // Only answers stalled under 10 s are left: none is taken.
    std::vector<int> fromD = DeafReaders(1, 1, 3);  // 127.0.0.5
    ASSERT_EQ(1u, fromD.size());
    ASSERT_EQ(8, mAnswered.load());
    std::string refused = ReadUntil(Connect(kHonest), "\r\n\r\n", 2000);
    EXPECT_EQ(0u, refused.find("HTTP/1.1 503 ")) << refused;
    mRunner.Advance(11000);
    ASSERT_TRUE(HonestReader());
    // One of the four stalled answers of 127.0.0.2 was cut, the others and
    // those of the other addresses are whole.
    size_t cutA = 0;
    for (int fd : fromA) {
        std::string got = ReadUntil(fd, "\r\n0\r\n\r\n", 3000);
        if (got.size() < 7 || got.compare(got.size() - 7, 7, "\r\n0\r\n\r\n") != 0)
            ++cutA;
    }
    EXPECT_EQ(1u, cutA);
    for (int fd : {fromB[0], fromB[1], fromD[0]}) {
        std::string got = ReadUntil(fd, "\r\n0\r\n\r\n", 3000);
        EXPECT_EQ(0, got.compare(got.size() - 7, 7, "\r\n0\r\n\r\n")) << "whole";
    }
}

} // namespace
