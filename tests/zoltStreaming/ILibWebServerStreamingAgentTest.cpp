// The streaming agent on a real web-server session, driven by a streaming
// engine, with TcpClient and curl as clients.
#include "zoltStreaming/ILibWebServerStreamingAgent.h"

#include "StreamingTestStream.h"
#include "UPnP/Utilities/UPnPHook.h"
#include "platform/ILib/ILibWebServer.h"
#include "platform/zoStreaming/zoHTTPRedirectStream.h"
#include "platform/zoStreaming/zoSeekerManager.h"
#include "platform/zoStreaming/zoStreamingEngine.h"

#include "support/ChainRunner.h"
#include "support/TcpClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <thread>

namespace {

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
    void TransferTerminated(zoStreamingStatus aStatus) override
    {
        ILibWebServerStreamingAgent::TransferTerminated(aStatus);
        mStatus->store(aStatus);
    }
    std::atomic<int>* mStatus;
};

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
        mServer = ILibWebServer_Create(mRunner.Chain(), &config, sOnSession, this);
        mPort = ILibWebServer_GetPortNumber(mServer);
        ASSERT_NE(0, mPort);
        mRunner.Start();
    }
    void TearDown() override
    {
        mEngine.Terminate();
        mRunner.Stop();
        UPnPHook_Delete(mHook);
    }

    static void sOnSession(ILibWebServer_Session* session, void* user)
    {
        ILibWebServerSession_SetOnSessionReceive(session, sOnReceive, user);
    }
    static void sOnReceive(ILibWebServer_Session* session, int interrupted, packetheader* request, char*, int* begin,
                           int end, int done)
    {
        auto* self = static_cast<ILibWebServerStreamingAgentTest*>(ILibWebServerSession_GetUser(session));
        *begin = end;
        if (interrupted || !done)
            return;
        zoStream* stream = self->mMakeStream();
        auto* agent = new RecordingAgent(session, request, stream, &self->mStatus);
        if (self->mConfigure)
            self->mConfigure(agent);
        agent->SetStreamingEngine(&self->mEngine);
    }

    // The stream given to the next request (the agent releases it).
    void Serve(StreamingTestStream* aStream)
    {
        mStream = aStream;
        mMakeStream = [this]() { return (zoStream*)mStream; };
    }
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
    std::string Request(const std::string& aRequest, const std::string& aUntil = "", int aTimeoutMs = 3000)
    {
        TcpClient client;
        EXPECT_TRUE(client.Connect(mPort));
        client.Send(aRequest);
        return aUntil.empty() ? client.ReadAll(aTimeoutMs) : client.ReadUntil(aUntil, aTimeoutMs);
    }
    static std::string HeadOf(const std::string& r) { return r.substr(0, r.find("\r\n\r\n") + 4); }
    static std::string BodyOf(const std::string& r) { return r.substr(r.find("\r\n\r\n") + 4); }

    ChainRunner mRunner;
    zoStreamingEngine mEngine;
    UPnPHook* mHook = nullptr;
    uint32_t mIdleMs = 0;
    ILibWebServer_ServerToken mServer = nullptr;
    uint16_t mPort = 0;
    std::atomic<int> mStatus{-1};
    StreamingTestStream* mStream = nullptr;
    std::function<zoStream*()> mMakeStream;
    std::function<void(ILibWebServerStreamingAgent*)> mConfigure;
};

TEST_F(ILibWebServerStreamingAgentTest, PartialContentWireForm)
{
    const std::string data = Pattern(1000);
    Serve(new StreamingTestStream(data));
    mStream->SetDLNAProtocolInfo("http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01");
    std::string r = Request("GET /a HTTP/1.1\r\nHost: x\r\nRange: bytes=0-499\r\n\r\n", "\r\n0\r\n\r\n");
    ASSERT_TRUE(WaitStatus());
    EXPECT_EQ(0, mStatus.load());
    std::string head = HeadOf(r);
    const char* order[] = {"HTTP/1.1 206 Partial Content\r\n", "SERVER: Test/1.0 UPnP/1.0 Ondex/1\r\n", "DATE: ",
                           "transferMode.dlna.org: Streaming\r\n", "contentFeatures.dlna.org: DLNA.ORG_PN=MP3;DLNA.ORG_OP=01\r\n",
                           "Cache-Control: no-cache\r\n", "Content-Range: bytes 0-499/1000\r\n",
                           "Content-Type: audio/mpeg\r\n"};
    size_t at = 0;
    for (const char* line : order) {
        size_t found = head.find(line, at);
        EXPECT_NE(std::string::npos, found) << line << " in\n" << head;
        if (found != std::string::npos)
            at = found;
    }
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
    s->Retain();
    r = Request("GET /a HTTP/1.0\r\nRange: bytes=990-999,0-4\r\n\r\n");
    ASSERT_TRUE(WaitStatus());
    EXPECT_EQ(2, s->mSeeks.load());
    EXPECT_NE(std::string::npos, BodyOf(r).find(data.substr(990, 10) + "\r\n"));
    EXPECT_NE(std::string::npos, BodyOf(r).find("\r\n\r\n" + data.substr(0, 5) + "\r\n----++5A6F6C74++----\r\n"));
    s->Drop();
}

} // namespace
