// The streaming agent on a real web-server session, driven by a streaming
// engine, with TcpClient and curl as clients.
#include "zoltStreaming/ILibWebServerStreamingAgent.h"

#include "StreamingTestStream.h"
#include "UPnP/Utilities/UPnPHook.h"
#include "platform/ILib/ILibWebServer.h"
#include "platform/zoStreaming/zoHTTPRedirectStream.h"
#include "platform/zoStreaming/zoSeekerManager.h"
#include "platform/zoStreaming/zoStreamingEngine.h"

#include "platform/zo/zoTime.h"
#include "support/ChainRunner.h"
#include "support/LogCapture.h"
#include "platform/zoLog/zoLog.h"
#include "support/TcpClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/wait.h>
#include <thread>

namespace {

// Makes lowercase text in which position matters, so data from a wrong offset is noticed. Each
// step adds 7 modulo 26, which visits all letters once per 26 bytes, and i / 26 shifts the next
// row by one: byte 0 is 'a', byte 1 is 'h', byte 26 is 'b'. The text repeats after 26 * 26 = 676
// bytes.
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = (char)('a' + (i * 7 + i / 26) % 26);
    return s;
}

// Records how the transfer ended; the engine destroys the agent afterwards.
class RecordingAgent : public ILibWebServerStreamingAgent {
public:
    RecordingAgent(ILibWebServer_Session* s, packetheader* r, zoStream* st, std::atomic<int>* status)
        : ILibWebServerStreamingAgent(s, r, st, nullptr, 0), mStatus(status)
    {
    }
    // The status is stored after the base class has done its part, because a test thread polling
    // it goes on as soon as the value is no longer -1.
    void TransferTerminated(zoStreamingStatus aStatus) override
    {
        ILibWebServerStreamingAgent::TransferTerminated(aStatus);
        mStatus->store(aStatus);
    }
    // Points into the fixture, so the result can still be read when the agent is gone.
    std::atomic<int>* mStatus;
};

// Joins the data of a chunked body. For "5\r\nhello\r\n0\r\n\r\n" the size line ends at 1, five
// bytes are taken from 3, and the next size line starts at 1 + 2 + 5 + 2 = 10, where the zero ends
// the loop. A body cut inside a chunk yields the bytes that arrived, since substr stops at the
// end; the read error test relies on this.
std::string Dechunk(const std::string& body)
{
    std::string out;
    size_t p = 0;
    while (p < body.size()) {
        size_t e = body.find("\r\n", p);
        if (e == std::string::npos)
            break;
        size_t n = strtoul(body.substr(p, e - p).c_str(), nullptr, 16);
        if (n == 0)
            break;
        out += body.substr(e + 2, n);
        p = e + 2 + n + 2;
    }
    return out;
}

// Runs one server and one streaming engine per test. A test names the stream with Serve, may set
// mConfigure, and sends a request; sOnReceive then builds the agent on the server's side and gives
// it to the engine. The agent reports its end through mStatus, which WaitStatus polls. A stream's
// capabilities and other settings must be in place before the request is sent, as the transfer may
// begin as soon as it arrives.
class ILibWebServerStreamingAgentTest : public ::testing::Test {
protected:
    ILibWebServerStreamingAgentTest() : mRunner(false) {}

    void SetUp() override
    {
        mHook = UPnPHook_New();
        ASSERT_EQ(0, mEngine.Setup());
        ILibWebServer_Config config = {};
        uint32_t loopback = htonl(INADDR_LOOPBACK);
        config.bindAddressCount = 1;
        config.bindAddresses = &loopback;
        config.serverUserAgent = "Test/1.0 UPnP/1.0 Ondex/1";
        config.upnpHook = mHook;
        config.idleTimeoutMs = mIdleMs;
        // The server joins the chain before the chain starts running. The fixture itself is the
        // user pointer that both callbacks get back.
        mServer = ILibWebServer_Create(mRunner.Chain(), &config, sOnSession, this);
        mPort = ILibWebServer_GetPortNumber(mServer);
        ASSERT_NE(0, mPort);
        mRunner.Start();
    }
    void TearDown() override
    {
        // The engine ends first because its agents work on sessions of the server, which runs on
        // the chain. The hook goes last, since the server was given its pointer.
        mEngine.Terminate();
        mRunner.Stop();
        UPnPHook_Delete(mHook);
    }

    static void sOnSession(ILibWebServer_Session* session, void* user)
    {
        // Passing user on makes the fixture available to sOnReceive through the session.
        ILibWebServerSession_SetOnSessionReceive(session, sOnReceive, user);
    }
    static void sOnReceive(ILibWebServer_Session* session, int interrupted, packetheader* request, char*, int* begin,
                           int end, int done)
    {
        // Setting begin to end marks all the received bytes as consumed. This happens on each
        // call, also on those that return early because the request is not complete or was
        // interrupted.
        auto* self = static_cast<ILibWebServerStreamingAgentTest*>(ILibWebServerSession_GetUser(session));
        *begin = end;
        if (interrupted || !done)
            return;
        // Serve's lock orders what the test set up before it (also for a
        // client in another process) before this thread's use.
        std::lock_guard<std::mutex> lock(self->mServeMutex);
        zoStream* stream = self->mMakeStream();
        auto* agent = new RecordingAgent(session, request, stream, &self->mStatus);
        // Settings go in before the engine gets the agent. After SetStreamingEngine the agent must
        // not be touched here, as the engine may already have ended and destroyed it.
        if (self->mConfigure)
            self->mConfigure(agent);
        agent->SetStreamingEngine(&self->mEngine);
    }

    // The stream given to the next request (the agent releases it).
    void Serve(StreamingTestStream* aStream)
    {
        std::lock_guard<std::mutex> lock(mServeMutex);
        mStream = aStream;
        // Yields the same object at each call, so one Serve covers one request. The pointer is
        // read when the request comes, not when this function is set.
        mMakeStream = [this]() { return (zoStream*)mStream; };
    }
    // Returns false if the transfer has not ended in time. A test that sends another request must
    // first put mStatus back to -1, or this returns at once with the earlier result.
    bool WaitStatus(int aTimeoutMs = 5000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
        while (mStatus.load() == -1) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Without aUntil the answer is read until the server closes, so the request should be HTTP/1.0
    // or ask for a close, unless the answer itself closes. On a connection that stays open, the
    // caller passes the text that ends the answer, such as the final chunk.
    std::string Request(const std::string& aRequest, const std::string& aUntil = "", int aTimeoutMs = 3000)
    {
        TcpClient client;
        EXPECT_TRUE(client.Connect(mPort));
        client.Send(aRequest);
        return aUntil.empty() ? client.ReadAll(aTimeoutMs) : client.ReadUntil(aUntil, aTimeoutMs);
    }
    // Keeps the blank line, so that the last header line can also be matched with its line end.
    // Both this and BodyOf expect an answer with a complete head.
    static std::string HeadOf(const std::string& r) { return r.substr(0, r.find("\r\n\r\n") + 4); }
    static std::string BodyOf(const std::string& r) { return r.substr(r.find("\r\n\r\n") + 4); }

    ChainRunner mRunner;
    zoStreamingEngine mEngine;
    UPnPHook* mHook = nullptr;
    // Read once in SetUp, so a later change has no effect on the running server.
    uint32_t mIdleMs = 0;
    ILibWebServer_ServerToken mServer = nullptr;
    uint16_t mPort = 0;
    // -1 means that no transfer has ended yet, and 0 that it ended well; other values give the
    // reason.
    std::atomic<int> mStatus{-1};
    // Not owned: the agent releases the stream. A test that looks at it after the transfer calls
    // Retain before the request and Drop at the end.
    StreamingTestStream* mStream = nullptr;
    std::mutex mServeMutex;
    std::function<zoStream*()> mMakeStream;
    // Called for each new agent, not just the next one, and stays set until a test replaces or
    // clears it.
    std::function<void(ILibWebServerStreamingAgent*)> mConfigure;
};

TEST_F(ILibWebServerStreamingAgentTest, PartialContentWireForm)
{
    const std::string data = Pattern(1000);
    Serve(new StreamingTestStream(data));
    mStream->SetDLNAProtocolInfo("http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01");
    // Both ends of a range are included, so 0-499 is 500 bytes. The HTTP/1.1 connection stays
    // open, so reading stops at the final chunk.
    std::string r = Request("GET /a HTTP/1.1\r\nHost: x\r\nRange: bytes=0-499\r\n\r\n", "\r\n0\r\n\r\n");
    ASSERT_TRUE(WaitStatus());
    EXPECT_EQ(0, mStatus.load());
    std::string head = HeadOf(r);
    const char* order[] = {"HTTP/1.1 206 Partial Content\r\n", "SERVER: Test/1.0 UPnP/1.0 Ondex/1\r\n", "DATE: ",
                           "transferMode.dlna.org: Streaming\r\n", "contentFeatures.dlna.org: DLNA.ORG_PN=MP3;DLNA.ORG_OP=01\r\n",
                           "Cache-Control: no-cache\r\n", "Content-Range: bytes 0-499/1000\r\n",
                           "Content-Type: audio/mpeg\r\n"};
    // Each search starts where the last line was found, which checks the order as well as the
    // presence. A missing line leaves the position alone, so the lines after it are still checked.
    size_t at = 0;
    for (const char* line : order) {
        size_t found = head.find(line, at);
        EXPECT_NE(std::string::npos, found) << line << " in\n" << head;
        if (found != std::string::npos)
            at = found;
    }
    // The stream does not declare an exact size, so an HTTP/1.1 answer is chunked, and a length
    // beside the chunks would contradict them.
    EXPECT_EQ(std::string::npos, head.find("CONTENT-LENGTH"));
    EXPECT_NE(std::string::npos, head.find("chunked"));
    EXPECT_EQ(data.substr(0, 500), Dechunk(BodyOf(r)));

    // HTTP/1.0: a length and no chunks.
    mStatus = -1;
    Serve(new StreamingTestStream(data));
    r = Request("GET /a HTTP/1.0\r\nRange: bytes=0-499\r\n\r\n");
    ASSERT_TRUE(WaitStatus());
    EXPECT_NE(std::string::npos, HeadOf(r).find("CONTENT-LENGTH: 500\r\n"));
    EXPECT_EQ(data.substr(0, 500), BodyOf(r));
}

TEST_F(ILibWebServerStreamingAgentTest, SeveralRangesAreRealMultipart)
{
    const std::string data = Pattern(1000);
    Serve(new StreamingTestStream(data));
    std::string r = Request("GET /a HTTP/1.0\r\nRange: bytes=0-9,20-29\r\n\r\n");
    ASSERT_TRUE(WaitStatus());
    EXPECT_EQ(0, mStatus.load());
    // The header names the boundary; in the body each part begins with two more dashes before it,
    // and the end mark has another two after it. The length announced in the head therefore covers
    // these lines and the part headers, not just the 20 data bytes.
    const std::string golden = "\r\n----++5A6F6C74++--\r\nContent-Type: audio/mpeg\r\nContent-Range: bytes 0-9/1000\r\n\r\n"
                               + data.substr(0, 10)
                               + "\r\n----++5A6F6C74++--\r\nContent-Type: audio/mpeg\r\nContent-Range: bytes 20-29/1000\r\n\r\n"
                               + data.substr(20, 10) + "\r\n----++5A6F6C74++----\r\n";
    EXPECT_EQ(golden, BodyOf(r));
    EXPECT_NE(std::string::npos, HeadOf(r).find("Content-Type: multipart/byteranges; boundary=--++5A6F6C74++--\r\n"));
    EXPECT_NE(std::string::npos, HeadOf(r).find("CONTENT-LENGTH: " + std::to_string(golden.size()) + "\r\n"));
    // Each range begins with a seek; a range at the end of the file does not end the answer.
    mStatus = -1;
    Serve(new StreamingTestStream(data));
    StreamingTestStream* s = mStream;
    // The agent releases its reference at the end of the transfer, so this one keeps the seek
    // counter readable afterwards.
    s->Retain();
    // The first range reaches the last byte, 999, and the second goes back to the start, so the
    // transfer must seek again instead of taking the end of the file as the end of the answer.
    r = Request("GET /a HTTP/1.0\r\nRange: bytes=990-999,0-4\r\n\r\n");
    ASSERT_TRUE(WaitStatus());
    EXPECT_EQ(2, s->mSeeks.load());
    EXPECT_NE(std::string::npos, BodyOf(r).find(data.substr(990, 10) + "\r\n"));
    EXPECT_NE(std::string::npos, BodyOf(r).find("\r\n\r\n" + data.substr(0, 5) + "\r\n----++5A6F6C74++----\r\n"));
    s->Drop();
}


TEST_F(ILibWebServerStreamingAgentTest, HeadPostAndRedirects)
{
    Serve(new StreamingTestStream(Pattern(1000)));
    std::string r = Request("HEAD /a HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(WaitStatus());
    EXPECT_EQ(0, mStatus.load());
    // A result of 0 means the text stands at the very start, so this checks the status line and
    // not some later match. An HTTP/1.0 request is also answered with HTTP/1.1 here.
    EXPECT_EQ(0u, r.find("HTTP/1.1 200 OK\r\n"));
    EXPECT_NE(std::string::npos, r.find("CONTENT-LENGTH: 1000\r\n"));
    EXPECT_NE(std::string::npos, r.find("Accept-Ranges: bytes\r\n"));
    // HEAD announces the length of the full body but sends none of it.
    EXPECT_EQ("", BodyOf(r));

    mStatus = -1;
    Serve(new StreamingTestStream(Pattern(10)));
    // The zero length makes the request complete with its head. The agent answers 400 and reports
    // its own status for a method it does not serve.
    r = Request("POST /a HTTP/1.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(WaitStatus());
    EXPECT_EQ(kzoStreamingStatus_MethodNotServed, mStatus.load());
    EXPECT_EQ(0u, r.find("HTTP/1.1 400 Bad Request\r\n"));

    for (bool local : {false, true}) {
        mStatus = -1;
        // Set directly because Serve takes only a StreamingTestStream. Nothing has to listen at
        // the target, as the test reads the Location line and does not follow it. The flag chooses
        // between 307 and 302.
        mMakeStream = [local]() { return (zoStream*)new zoHTTPRedirectStream("http://127.0.0.1:9/b.mp3", local); };
        r = Request("GET /a HTTP/1.1\r\nConnection: close\r\n\r\n");
        ASSERT_TRUE(WaitStatus());
        EXPECT_EQ(0, mStatus.load());
        EXPECT_EQ(0u, r.find(local ? "HTTP/1.1 307 Temporary Redirect\r\n" : "HTTP/1.1 302 Found\r\n")) << r;
        EXPECT_NE(std::string::npos, r.find("Location: http://127.0.0.1:9/b.mp3\r\n"));
    }
}

TEST_F(ILibWebServerStreamingAgentTest, RefusedRangesGiveClearStatus)
{
    // The streams hold 1000 bytes, so the last valid position is 999 and a range from 1000 lies
    // outside, while "-500" asks for the last 500 bytes. Two ranges that each cover the whole file
    // are answered as a plain 200. The row with a line break in its text smuggles in a second
    // header, so that a byte range and a time range meet in one request.
    struct Case {
        const char* range;
        const char* status;
        // Rows with only two values keep these defaults: byte seek allowed, not live.
        bool byteSeekAllowed = true;
        bool live = false;
    } cases[] = {
        {"bytes=1000-", "416 Requested range not satisfiable"},
        {"bytes=x-5", "400 Bad Request"},
        {"bytes=-500", "206 Partial Content"},
        {"bytes=0-,0-", "200 OK"},
        {"bytes=0-5\r\nTimeSeekRange.dlna.org: npt=0-", "406 Request Not Acceptable"},
        // Several ranges follow the rule of one.
        {"bytes=0-9,20-29", "406 Request Not Acceptable", false},
        {"bytes=0-9,20-29", "416 Requested range not satisfiable", true, true},
        {"bytes=0-9", "416 Requested range not satisfiable", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        mStatus = -1;
        Serve(new StreamingTestStream(Pattern(1000)));
        // The test stream allows byte seeks unless told otherwise, so the row takes the capability
        // away.
        if (!c.byteSeekAllowed)
            mStream->mCaps.erase(kzoStreamCapability_ByteSeekAllowed);
        mStream->mLive = c.live;
        std::string r = Request(std::string("GET /a HTTP/1.1\r\nConnection: close\r\nRange: ") + c.range + "\r\n\r\n");
        ASSERT_TRUE(WaitStatus());
        EXPECT_EQ(0u, r.find(std::string("HTTP/1.1 ") + c.status + "\r\n")) << r;
    }
}

TEST_F(ILibWebServerStreamingAgentTest, WaitsForFirstByteAndCutsOnReadError)
{
    const std::string data = Pattern(100000);
    Serve(new StreamingTestStream(data));
    StreamingTestStream* s = mStream;
    s->mCaps.insert(kzoStreamCapability_DataPointer);
    // Holds the data back until Ready is called below.
    s->mNotYet = 1;
    s->Retain();
    TcpClient client;
    ASSERT_TRUE(client.Connect(mPort));
    client.Send("GET /a HTTP/1.1\r\n\r\n");
    // Not even the head goes out before the first byte is there, and the transfer is still open.
    EXPECT_EQ("", client.ReadFor(200));
    EXPECT_EQ(-1, mStatus.load());
    // Must be set before Ready, which lets the reading go on.
    s->mErrorAt = 40000;
    s->Ready();
    // Cut: the connection closes without the final chunk.
    std::string r = client.ReadAll(5000);
    EXPECT_TRUE(client.PeerClosed());
    ASSERT_TRUE(WaitStatus());
    EXPECT_EQ(kzoStream_ReadError, mStatus.load());
    EXPECT_TRUE(s->mAborted.load());
    // The missing final chunk is how a client can tell that a chunked body was cut. The 40000
    // bytes read before the error still arrive in full.
    EXPECT_EQ(std::string::npos, r.find("\r\n0\r\n\r\n"));
    EXPECT_EQ(data.substr(0, 40000), Dechunk(BodyOf(r)));
    s->Drop();
}

// A body of exact length is cut short of its Content-Length; curl reports
// the partial transfer (18) instead of success.
TEST_F(ILibWebServerStreamingAgentTest, ReadErrorAfterTheHeaderFailsTheTransferForCurl)
{
    if (system("command -v curl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "curl is not installed";
    for (bool exact : {false, true}) {
        SCOPED_TRACE(exact ? "Content-Length" : "chunked");
        mStatus = -1;
        StreamingTestStream* stream = new StreamingTestStream(Pattern(4 * 1024 * 1024));
        // The error comes 1 MiB into a body of 4 MiB, when the status line has long been sent, so
        // only a broken body can tell the client.
        stream->mErrorAt = 1024 * 1024;
        if (exact)
            stream->mCaps.insert(kzoStreamCapability_ExactSize);
        Serve(stream); // set up before: the client is another process
        std::string command = "curl -s -o /dev/null --max-time 20 http://127.0.0.1:" + std::to_string(mPort) + "/a";
        // system returns a wait status, from which the macros take curl's exit code. If the server
        // left the connection hanging, --max-time would end curl with another code than 18.
        int status = system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(18, WEXITSTATUS(status));
        ASSERT_TRUE(WaitStatus());
        EXPECT_EQ(kzoStream_ReadError, mStatus.load());
    }
}

// Content-Length whenever the body's length is exact, for HTTP/1.1 too;
// chunks where it may still change.
TEST_F(ILibWebServerStreamingAgentTest, ExactBodiesCarryTheirLength)
{
    const std::string data = Pattern(1000);
    // The length is expected only if the stream is exact and not live. The last row is both, and
    // being live wins.
    struct Case {
        const char* name;
        const char* request;
        bool exact, live;
        const char* length; // "" none: chunked
    } cases[] = {
        {"whole", "GET /a HTTP/1.1\r\n", true, false, "1000"},
        {"head", "HEAD /a HTTP/1.1\r\n", true, false, "1000"},
        {"range", "GET /a HTTP/1.1\r\nRange: bytes=10-19\r\n", true, false, "10"},
        {"not exact", "GET /a HTTP/1.1\r\n", false, false, ""},
        {"live", "HEAD /a HTTP/1.1\r\n", true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mStatus = -1;
        Serve(new StreamingTestStream(data));
        if (c.exact)
            mStream->mCaps.insert(kzoStreamCapability_ExactSize);
        mStream->mLive = c.live;
        // The rows leave out the blank line that ends a request; it is added here with the close
        // that lets Request read to the end.
        std::string r = Request(std::string(c.request) + "Connection: close\r\n\r\n");
        ASSERT_TRUE(WaitStatus());
        EXPECT_EQ(0, mStatus.load());
        std::string head = HeadOf(r);
        if (c.length[0] != '\0') {
            EXPECT_NE(std::string::npos, head.find(std::string("CONTENT-LENGTH: ") + c.length + "\r\n")) << head;
            EXPECT_EQ(std::string::npos, head.find("chunked")) << head;
            // A HEAD answer has no body to measure, so only GET rows compare it with the length,
            // or look for chunks further down.
            if (strncmp(c.request, "GET", 3) == 0) {
                EXPECT_EQ((size_t)atoi(c.length), BodyOf(r).size());
            }
        } else {
            EXPECT_EQ(std::string::npos, head.find("CONTENT-LENGTH")) << head;
            if (strncmp(c.request, "GET", 3) == 0) {
                EXPECT_NE(std::string::npos, head.find("chunked")) << head;
            }
        }
    }
    // Several ranges: the length of the whole multipart body.
    mStatus = -1;
    Serve(new StreamingTestStream(data));
    mStream->mCaps.insert(kzoStreamCapability_ExactSize);
    std::string r = Request("GET /a HTTP/1.1\r\nRange: bytes=0-9,20-29\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(WaitStatus());
    EXPECT_EQ(std::string::npos, HeadOf(r).find("chunked"));
    // Compared with the bytes that really came, so boundaries and part headers must be counted in.
    EXPECT_NE(std::string::npos, HeadOf(r).find("CONTENT-LENGTH: " + std::to_string(BodyOf(r).size()) + "\r\n"));
    EXPECT_NE(std::string::npos, BodyOf(r).find("Content-Range: bytes 20-29/1000\r\n\r\n" + data.substr(20, 10)));
}

TEST_F(ILibWebServerStreamingAgentTest, PeerClosingMidBodyEndsWithStatus9)
{
    // Created before the transfer starts, so that all its log records are caught.
    LogCapture log;
    // Far more than the socket buffers hold, so the transfer is sure to be unfinished when the
    // client resets the connection after the head.
    Serve(new StreamingTestStream(Pattern(64 * 1024 * 1024)));
    StreamingTestStream* s = mStream;
    s->Retain();
    {
        TcpClient client;
        ASSERT_TRUE(client.Connect(mPort, 4096));
        client.Send("GET /a HTTP/1.1\r\n\r\n");
        client.ReadUntil("\r\n\r\n");
        client.Reset();
    }
    ASSERT_TRUE(WaitStatus(10000));
    EXPECT_EQ(kzoStreamingStatus_ConnectionLost, mStatus.load());
    EXPECT_TRUE(s->mAborted.load());
    // A peer's close is no error of ours: any record of it is at level 3.
    for (const LogCapture::Record& record : log.Records())
        if (record.module == kILibWebServerStreaming_LogModule) {
            // A higher level is less severe here: records of this module must lie beyond warning,
            // and the streaming error itself must be exactly info.
            EXPECT_GT(record.level, (int)kzoLog_Warning) << record.text;
            if (record.text.find("Error streaming") != std::string::npos) {
                EXPECT_EQ(record.level, (int)kzoLog_Info) << record.text;
            }
        }
    s->Drop();
}

// Maps time to bytes at one byte per 200 ms, to match the test's stream: 100 seconds are 100000
// ms, and 100000 / 200 = 500, the file size.
class SizeSeeker : public zoSeeker {
public:
    bool Accepts(zoMediaInfo*) override { return true; }
    bool GetBytePosition(zoStream*, uint32_t ms, zouint64* pos) override
    {
        *pos = zouint64((unsigned long long)(ms / 200));
        return true;
    }
    zouint64 GetFileSize(zoStream*) override { return zouint64(500u); }
};

TEST_F(ILibWebServerStreamingAgentTest, TimeSeekRoads)
{
    // Byte seek through a seeker.
    zoSeekerManager manager;
    SizeSeeker seeker;
    manager.RegisterSeeker(&seeker);
    // Captures a local by reference, so mConfigure must be cleared or replaced before the manager
    // goes out of scope; the last part of this test clears it.
    mConfigure = [&manager](ILibWebServerStreamingAgent* a) { a->SetSeekerManager(&manager); };
    const std::string data = Pattern(500);
    Serve(new StreamingTestStream(data));
    mStream->mCaps.insert(kzoStreamCapability_TimeSeekAllowed);
    mStream->mDuration = 100;
    // The open end is filled in from the duration of 100 seconds, so the answer names 0-100 in
    // time and all 500 bytes, 0-499.
    std::string r = Request("GET /a HTTP/1.1\r\nTimeSeekRange.dlna.org: npt=0-\r\n\r\n");
    ASSERT_TRUE(WaitStatus());
    EXPECT_EQ(0, mStatus.load());
    EXPECT_NE(std::string::npos, r.find("Vary: TimeSeekRange.DLNA.org\r\n"));
    EXPECT_NE(std::string::npos, r.find("TimeSeekRange.DLNA.org: npt=0-100/100 bytes=0-499/500\r\n"));
    EXPECT_NE(std::string::npos, r.find("CONNECTION: close\r\n"));
    EXPECT_EQ(data, Dechunk(BodyOf(r)));

    // Native time seek: the stream is moved to the start time.
    mStatus = -1;
    Serve(new StreamingTestStream(data));
    StreamingTestStream* s = mStream;
    s->Retain();
    s->mCaps.insert(kzoStreamCapability_TimeSeekAllowed);
    // With this capability the stream does the seek itself. The answer then gives times but no
    // byte positions, and the start of 10 seconds reaches the stream as 10000 ms.
    s->mCaps.insert(kzoStreamCapability_NativeTimeSeek);
    s->mDuration = 100;
    r = Request("GET /a HTTP/1.1\r\nTimeSeekRange.dlna.org: npt=10-20\r\n\r\n");
    ASSERT_TRUE(WaitStatus());
    EXPECT_NE(std::string::npos, r.find("TimeSeekRange.DLNA.org: npt=10-20/100\r\n"));
    EXPECT_EQ(10000u, s->mSeekTimeMs.load());
    s->Drop();

    // No seeker manager (the push road): 406.
    mStatus = -1;
    mConfigure = nullptr;
    // The stream allows time seeks but cannot do them itself, and with no manager nothing can turn
    // a time into a byte position.
    Serve(new StreamingTestStream(data));
    mStream->mCaps.insert(kzoStreamCapability_TimeSeekAllowed);
    mStream->mDuration = 100;
    r = Request("GET /a HTTP/1.1\r\nTimeSeekRange.dlna.org: npt=0-\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(WaitStatus());
    EXPECT_EQ(0u, r.find("HTTP/1.1 406 Request Not Acceptable\r\n"));
    EXPECT_EQ(kzoStreamingStatus_NotServed, mStatus.load());
}

TEST_F(ILibWebServerStreamingAgentTest, XbmcGetsCloseFraming)
{
    const std::string data = Pattern(5000);
    Serve(new StreamingTestStream(data));
    // The user agent changes the framing: this stream declares no exact size and would be chunked
    // for other HTTP/1.1 clients, but here it gets a length.
    std::string r = Request("GET /a HTTP/1.1\r\nUser-Agent: XBMC/12.0 (Linux)\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(WaitStatus());
    EXPECT_EQ(std::string::npos, r.find("chunked"));
    EXPECT_NE(std::string::npos, r.find("CONTENT-LENGTH: 5000\r\n"));
    EXPECT_EQ(data, BodyOf(r));
    // Feature 11: no length at all, and the connection closes.
    UPnPHook_SetSupportFeature(mHook, 11, 1);
    mStatus = -1;
    Serve(new StreamingTestStream(data));
    // The request does not ask for a close this time, so the header in the answer is the server's
    // own choice. With neither length nor chunks, closing is the only mark of the end.
    r = Request("GET /a HTTP/1.1\r\nUser-Agent: XBMC/12.0 (Linux)\r\n\r\n");
    ASSERT_TRUE(WaitStatus());
    EXPECT_EQ(std::string::npos, r.find("CONTENT-LENGTH"));
    EXPECT_NE(std::string::npos, r.find("CONNECTION: close\r\n"));
    EXPECT_EQ(data, BodyOf(r));
}

TEST_F(ILibWebServerStreamingAgentTest, SendFileRoadMatchesReadRoad)
{
    // The extra 17 bytes keep the size from being a multiple of a round block size. The range
    // 1048570-2097160 crosses both the 1 MiB mark at 1048576 and the 2 MiB mark at 2097152.
    const std::string data = Pattern(3 * 1024 * 1024 + 17);
    const char* ranges[] = {nullptr, "bytes=0-499", "bytes=1048570-2097160", "bytes=-100", "bytes=0-9,3145000-3145100",
                            "bytes=5-"};
    for (const char* range : ranges) {
        SCOPED_TRACE(range ? range : "(whole)");
        std::string bodies[2];
        // Road 0 reads through the stream, road 1 offers a file descriptor. HTTP/1.0 keeps chunk
        // sizes out of the bodies, so the two can be compared directly.
        for (int road = 0; road < 2; ++road) {
            mStatus = -1;
            Serve(new StreamingTestStream(data));
            if (road == 1)
                mStream->mCaps.insert(kzoStreamCapability_FileDescriptor);
            std::string req = "GET /a HTTP/1.0\r\n";
            if (range)
                req += std::string("Range: ") + range + "\r\n";
            bodies[road] = BodyOf(Request(req + "\r\n", "", 10000));
            ASSERT_TRUE(WaitStatus(10000));
            EXPECT_EQ(0, mStatus.load());
        }
        // Comparing hashes makes a failure print two numbers instead of megabytes of text.
        EXPECT_EQ(std::hash<std::string>()(bodies[0]), std::hash<std::string>()(bodies[1]));
        EXPECT_EQ(bodies[0].size(), bodies[1].size());
    }
}

TEST_F(ILibWebServerStreamingAgentTest, SlowReaderAgainstEngineThread)
{
    // Small chunks and a tiny receive buffer: thousands of queued/send-OK rounds.
    const std::string data = Pattern(2 * 1024 * 1024);
    Serve(new StreamingTestStream(data));
    // At 512 bytes a read, 2 MiB take 4096 reads, and the small send buffer fills again and again.
    mConfigure = [](ILibWebServerStreamingAgent* a) {
        a->SetPreferredReadSize(512);
        a->SetSendBufferSize(4096);
    };
    TcpClient client;
    ASSERT_TRUE(client.Connect(mPort, 2048));
    client.Send("GET /a HTTP/1.0\r\n\r\n");
    std::string r;
    // Bounds the test if the server never closes. The body would then be short, or the status
    // missing, and the checks below would fail.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!client.PeerClosed() && std::chrono::steady_clock::now() < end) {
        r += client.ReadFor(20);
        // Read slowly: the server keeps queueing and waiting for send-OK.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(WaitStatus());
    EXPECT_EQ(0, mStatus.load());
    // Comparing the whole body shows that no bytes were lost, doubled or reordered over all the
    // waiting.
    EXPECT_EQ(data, BodyOf(r));
}


TEST_F(ILibWebServerStreamingAgentTest, StallingTolerantStreamEndsByItsIdleBound)
{
    Serve(new StreamingTestStream(Pattern(64 * 1024 * 1024)));
    mStream->mCaps.insert(kzoStreamCapability_Stalling);
    // The limit is in seconds; the time checks at the end of the test expect about one.
    mConfigure = [](ILibWebServerStreamingAgent* a) { a->SetStallingLimit(1); };
    TcpClient client;
    ASSERT_TRUE(client.Connect(mPort, 4096));
    client.Send("GET /a HTTP/1.1\r\n\r\n");
    auto start = std::chrono::steady_clock::now();
    // The client never reads: only the session's idle bound can end it.
    ASSERT_TRUE(WaitStatus(10000));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(kzoStreamingStatus_ConnectionLost, mStatus.load());
    // The clock was read after the request was sent, so the measured time can be a little under a
    // second. The upper bound is wide, to allow for a busy machine.
    EXPECT_GE(ms, 900);
    EXPECT_LT(ms, 8000);
}



TEST_F(ILibWebServerStreamingAgentTest, UnknownSizeRunsUntilTheStreamEnds)
{
    class Unsized : public StreamingTestStream {
    public:
        using StreamingTestStream::StreamingTestStream;
        // Zero stands for an unknown size. A range cannot be checked against it, so the request
        // for bytes 0-9 is answered with 200 and all 70000 bytes.
        zouint64 GetSize() override { return zouint64(0u); }
    };
    const std::string data = Pattern(70000);
    Serve(new Unsized(data));
    std::string r = Request("GET /a HTTP/1.1\r\nRange: bytes=0-9\r\n\r\n", "\r\n0\r\n\r\n");
    ASSERT_TRUE(WaitStatus());
    EXPECT_EQ(0, mStatus.load());
    EXPECT_EQ(0u, r.find("HTTP/1.1 200 OK\r\n"));
    EXPECT_EQ(data, Dechunk(BodyOf(r)));
}

// Time stands still in these tests unless they advance it, so long waits pass without real delay.
// Sleeps in the test bodies use real time and give the other threads a chance to act.
class ILibWebServerStreamingAgentClockTest : public ILibWebServerStreamingAgentTest {
protected:
    // The agent's stall timer and the engine's waits follow the library clock.
    void SetUp() override
    {
        // Set before the base class starts the engine, and cleared only after it has ended, so
        // that the threads never see the clock jump between test time and real time.
        zoTime_SetTestClock(5000000);
        ILibWebServerStreamingAgentTest::SetUp();
    }
    void TearDown() override
    {
        ILibWebServerStreamingAgentTest::TearDown();
        zoTime_ClearTestClock();
    }
};

TEST_F(ILibWebServerStreamingAgentClockTest, ThirtySecondsWithoutSendOKEndTheTransfer)
{
    Serve(new StreamingTestStream(Pattern(64 * 1024 * 1024)));
    StreamingTestStream* s = mStream;
    s->Retain();
    mConfigure = [](ILibWebServerStreamingAgent* a) { a->SetSendBufferSize(4096); };
    TcpClient client;
    // The client asks for a small receive buffer and reads nothing, so the server soon cannot send
    // any more.
    ASSERT_TRUE(client.Connect(mPort, 4096));
    client.Send("GET /a HTTP/1.1\r\n\r\n");
    // Let the queue fill: the agent then waits for send-OK.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // 29 seconds are still under the limit of 30, so the transfer must go on. The further 1.5
    // seconds below make 30.5 and end it.
    zoTime_AdvanceTestClock(29000);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(-1, mStatus.load());
    zoTime_AdvanceTestClock(1500);
    ASSERT_TRUE(WaitStatus(5000));
    EXPECT_EQ(kzoStreamingStatus_ConnectionLost, mStatus.load());
    EXPECT_TRUE(s->mAborted.load());
    s->Drop();
}


TEST_F(ILibWebServerStreamingAgentClockTest, PacedTransferFollowsTheRate)
{
    UPnPHook_SetSupportFeature(mHook, 12, 1);
    Serve(new StreamingTestStream(Pattern(10000000)));
    // These two values set the pace: 10000000 / 100 = 100000 bytes for each second of the test
    // clock.
    mStream->mInfo.Set("fs", (uint64_t)10000000);
    mStream->mInfo.Set("du", (uint64_t)100);
    TcpClient client;
    ASSERT_TRUE(client.Connect(mPort));
    client.Send("GET /a HTTP/1.0\r\n\r\n");
    std::string r = client.ReadUntil("\r\n\r\n");
    // Body bytes are counted from here, which needs ReadUntil to stop right after the blank line.
    size_t head = r.size();
    r += client.ReadFor(300);
    EXPECT_EQ(32768u, r.size() - head); // the first second: one chunk
    zoTime_AdvanceTestClock(1000);
    // The 300 ms of real waiting let data arrive, but only the advanced clock allows more to be
    // sent: one second brings the total to 100000, the next to 200000.
    r += client.ReadFor(300);
    EXPECT_EQ(100000u, r.size() - head);
    zoTime_AdvanceTestClock(1000);
    r += client.ReadFor(300);
    EXPECT_EQ(200000u, r.size() - head);
    // Only 200000 of 10000000 bytes are out, so the transfer is still open and TearDown ends it.
    EXPECT_EQ(-1, mStatus.load());
}

} // namespace
