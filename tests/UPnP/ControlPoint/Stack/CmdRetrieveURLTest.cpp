#include "UPnP/ControlPoint/Stack/CmdRetrieveURL.h"

#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "UPnP/ControlPoint/Stack/CmdRetrieveURLInBuffer.h"
#include "UPnP/ControlPoint/Stack/Ondex_Stack.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "platform/zo/zoDLNAProtocolInfo.h"
#include "support/HttpPeer.h"
#include "support/LogCapture.h"
#include "support/TransferTestSupport.h"

namespace {

class RetrieveURLTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mHost.Stack().start()); }

    bool StartPeer(const std::string& aScript)
    {
        if (!mPeer.Start(aScript)) {
            ADD_FAILURE() << mPeer.Error();
            return false;
        }
        return true;
    }
    std::string HostLine() const { return "HOST: 127.0.0.1:" + std::to_string(mPeer.Port()) + "\r\n"; }

    TransferCompletion Retrieve(const std::string& aURL, RetrieveSink* aSink, CmdRetrieveURLExtraInfo* aSettings = nullptr)
    {
        CmdRetrieveURL* command = new CmdRetrieveURL(&mHost.Stack(), aURL.c_str(), RetrieveSink::Callback, aSink,
                                                     aSettings);
        TransferCompletion done;
        EXPECT_TRUE(mHost.WaitFor(command->mUniqueID, &done));
        return done;
    }
    TransferCompletion RetrieveInBuffer(const std::string& aURL, unsigned aMaximum)
    {
        CmdRetrieveURLInBuffer* command = new CmdRetrieveURLInBuffer(&mHost.Stack(), aURL.c_str(), aMaximum, nullptr);
        TransferCompletion done;
        EXPECT_TRUE(mHost.WaitFor(command->mUniqueID, &done));
        return done;
    }

    TransferStack mHost;
    HttpPeer mPeer;
};

struct RangeCase {
    const char* name;
    int64_t start;
    int64_t end;
    const char* rangeLine;  // expected "Range" line, "" for none
    const char* answer;     // JSON answer of the peer
    uint64_t totalSize;
};

const uint64_t kUnknown = 0xFFFFFFFFFFFFFFFFull;

// Range forms on the wire and where the total size comes from.
TEST_F(RetrieveURLTest, RangeHeaderFormsAndTotalSizes)
{
    const RangeCase cases[] = {
        {"whole", 0, 0, "", R"({"status": 200, "body_repeat": ["x", 5000]})", 5000},
        {"open range", 1000, 0, "Range: bytes=1000-\r\n",
         R"({"status": 206, "headers": [["Content-Range", "bytes 1000-4999/5000"]], "body_repeat": ["x", 4000]})",
         5000},
        {"closed range", 1000, 1999, "Range: bytes=1000-1999\r\n",
         R"({"status": 206, "headers": [["Content-Range", "bytes 1000-1999/5000"]], "body_repeat": ["x", 1000]})",
         5000},
        {"end without start", 0, 1999, "", R"({"status": 200, "body_repeat": ["x", 300]})", 300},
        {"unknown complete length", 1000, 0, "Range: bytes=1000-\r\n",
         R"({"status": 206, "headers": [["Content-Range", "bytes 1000-1999/*"]], "body_repeat": ["x", 1000]})",
         kUnknown},
        {"range answer of an unranged request", 0, 0, "",
         R"({"status": 200, "framing": "chunked", "headers": [["Content-Range", "bytes 0-9/10"]], "body": "0123456789"})",
         kUnknown},
        {"empty body", 0, 0, "", R"({"status": 200, "body": ""})", 0},
        {"unreadable length", 1000, 0, "Range: bytes=1000-\r\n",
         R"({"status": 206, "headers": [["Content-Range", "items 1-2/3"]], "body": "ab"})", kUnknown},
    };
    std::string script = "{\"answers\": [";
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        script += std::string(i ? "," : "") + cases[i].answer;
    script += "]}";
    ASSERT_TRUE(StartPeer(script));
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const RangeCase& c = cases[i];
        SCOPED_TRACE(c.name);
        RetrieveSink sink;
        CmdRetrieveURLExtraInfo settings{};
        settings.mRangeStart = c.start;
        settings.mRangeEnd = c.end;
        TransferCompletion done = Retrieve(mPeer.Url("/media.bin"), &sink, &settings);
        EXPECT_EQ(0, done.error);
        EXPECT_EQ(c.totalSize, done.totalSize);
        EXPECT_EQ(1, sink.finals);
        EXPECT_EQ(0, sink.finalLength);
        ASSERT_TRUE(mPeer.WaitForRequests(i + 1));
        EXPECT_EQ("GET /media.bin HTTP/1.1\r\n" + HostLine() + "transferMode.dlna.org: Background\r\n" +
                      c.rangeLine + "\r\n",
                  mPeer.Requests()[i].raw);
    }
}

TEST_F(RetrieveURLTest, TransferModeFollowsTheProtocolInformationAndTheForcedModes)
{
    ASSERT_TRUE(StartPeer(R"({"default": {"status": 200, "body": "abc"}})"));
    struct {
        const char* path;
        const char* protocolInfo;
        uint8_t mode0, mode1;
        const char* expected;
    } cases[] = {
        {"/song.mp3", nullptr, 0, 0, "Streaming"},
        {"/photo.jpg", nullptr, 0, 0, "Interactive"},
        {"/x.bin", "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3", 0, 1, "Interactive"},
        {"/x.bin", "http-get:*:image/jpeg:*", 1, 0, "Background"},
        {"/x.bin", "http-get:*:image/jpeg:*", 1, 1, "Interactive"},
    };
    size_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CmdRetrieveURLExtraInfo settings{};
        zoDLNAProtocolInfo* info = c.protocolInfo != nullptr ? zoDLNAProtocolInfo_New(c.protocolInfo) : nullptr;
        settings.mProtocolInfo = info;
        settings.mfForceTransmitMode0 = c.mode0;
        settings.mfForceTransmitMode1 = c.mode1;
        RetrieveSink sink;
        EXPECT_EQ(0, Retrieve(mPeer.Url(c.path), &sink, &settings).error);
        zoDLNAProtocolInfo_Delete(info); // the command keeps a copy
        ASSERT_TRUE(mPeer.WaitForRequests(++n));
        EXPECT_NE(std::string::npos,
                  mPeer.Requests()[n - 1].raw.find(std::string("transferMode.dlna.org: ") + c.expected + "\r\n"));
    }
}

// Forced mode 0 asks for a mode the resource allows: a server that keeps to
// the transfer-mode rules answers it, not 406.
TEST_F(RetrieveURLTest, ForcedModeZeroAsksForAModeTheResourceAllows)
{
    struct {
        const char* protocolInfo;
        const char* allowed; // JSON list of the modes the server serves
        const char* expected;
    } cases[] = {
        {"http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_LRG;DLNA.ORG_FLAGS=00d00000000000000000000000000000",
         R"(["Interactive", "Background"])", "Background"},
        {"http-get:*:video/mp4:DLNA.ORG_FLAGS=01100000000000000000000000000000", R"(["Streaming"])", "Streaming"},
        {"http-get:*:image/png:DLNA.ORG_FLAGS=00900000000000000000000000000000", R"(["Interactive"])",
         "Interactive"},
    };
    std::string script = "{\"answers\": [";
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        script += std::string(i ? "," : "") + "{\"status\": 200, \"body\": \"abc\", \"transfer_modes\": " +
                  cases[i].allowed + "}";
    script += "]}";
    ASSERT_TRUE(StartPeer(script));
    size_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.protocolInfo);
        CmdRetrieveURLExtraInfo settings{};
        zoDLNAProtocolInfo* info = zoDLNAProtocolInfo_New(c.protocolInfo);
        settings.mProtocolInfo = info;
        settings.mfForceTransmitMode0 = 1;
        RetrieveSink sink;
        EXPECT_EQ(0, Retrieve(mPeer.Url("/x.bin"), &sink, &settings).error);
        EXPECT_EQ("abc", sink.body);
        zoDLNAProtocolInfo_Delete(info);
        ASSERT_TRUE(mPeer.WaitForRequests(++n));
        EXPECT_NE(std::string::npos,
                  mPeer.Requests()[n - 1].raw.find(std::string("transferMode.dlna.org: ") + c.expected + "\r\n"));
    }
}

TEST_F(RetrieveURLTest, URLWithoutSchemeOrPathIsCompleted)
{
    ASSERT_TRUE(StartPeer(R"({"default": {"status": 200, "body": "abc"}})"));
    std::string hostPort = "127.0.0.1:" + std::to_string(mPeer.Port());
    RetrieveSink a, b, c;
    TransferCompletion noScheme = Retrieve(hostPort + "/file.txt", &a);
    TransferCompletion noPath = Retrieve("http://" + hostPort, &b);
    TransferCompletion queryOnly = Retrieve("http://" + hostPort + "?x=1", &c);
    EXPECT_EQ(0, noScheme.error);
    EXPECT_EQ("http://" + hostPort + "/file.txt", noScheme.url);
    EXPECT_EQ("http://" + hostPort + "/", noPath.url);
    EXPECT_EQ("http://" + hostPort + "/?x=1", queryOnly.url);
    EXPECT_EQ("abc", b.body);
    ASSERT_TRUE(mPeer.WaitForRequests(3));
    EXPECT_EQ(0u, mPeer.Requests()[0].raw.find("GET /file.txt HTTP/1.1\r\n"));
    EXPECT_EQ(0u, mPeer.Requests()[1].raw.find("GET / HTTP/1.1\r\n"));
    EXPECT_EQ(0u, mPeer.Requests()[2].raw.find("GET /?x=1 HTTP/1.1\r\n"));
}

// A non-2xx body never reaches the callback; an incomplete answer fails.
TEST_F(RetrieveURLTest, FailedAnswersGiveOnlyTheFinalCallAndMinus9)
{
    struct {
        const char* name;
        const char* answer;
    } cases[] = {
        {"404 with a body", R"({"status": 404, "reason": "Not Found", "body": "no such file here"})"},
        {"500 chunked", R"({"status": 500, "framing": "chunked", "body": "broken"})"},
        {"no answer", R"({"no_answer": true})"},
        {"reset", R"({"reset": true})"},
    };
    std::string script = "{\"answers\": [";
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        script += std::string(i ? "," : "") + cases[i].answer;
    script += "]}";
    ASSERT_TRUE(StartPeer(script));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RetrieveSink sink;
        TransferCompletion done = Retrieve(mPeer.Url("/f"), &sink);
        EXPECT_EQ(kOndexStatus_TransferFailed, done.error);
        EXPECT_EQ(0, sink.chunkCalls);
        EXPECT_EQ(1, sink.finals);
        EXPECT_EQ(-1, sink.finalLength);
    }
}

TEST_F(RetrieveURLTest, AnswerCutShortOfItsBodyFails)
{
    struct {
        const char* name;
        const char* answer;
    } cases[] = {
        {"short of its length", R"({"status": 200, "body_repeat": ["y", 3000], "stall_after": 1200, "stall_ms": 100})"},
        {"unfinished chunked body",
         R"({"status": 200, "framing": "chunked", "chunk_size": 500, "body_repeat": ["y", 3000], "stall_after": 1200, "stall_ms": 100})"},
    };
    std::string script = std::string("{\"answers\": [") + cases[0].answer + "," + cases[1].answer + "]}";
    ASSERT_TRUE(StartPeer(script));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RetrieveSink sink;
        TransferCompletion done = Retrieve(mPeer.Url("/f"), &sink);
        EXPECT_EQ(kOndexStatus_TransferFailed, done.error);
        EXPECT_EQ(1, sink.finals);
        EXPECT_EQ(-1, sink.finalLength);
        EXPECT_LT(sink.body.size(), 3000u);
    }
}

// Unconsumed bytes are offered again, also at the end of the answer.
TEST_F(RetrieveURLTest, BytesACallbackLeavesAreOfferedAgain)
{
    ASSERT_TRUE(StartPeer(R"({"answers": [{"status": 200, "body_repeat": ["0123456789", 2000]}]})"));
    RetrieveSink sink;
    sink.consumeAtMost = 777;
    TransferCompletion done = Retrieve(mPeer.Url("/f"), &sink);
    EXPECT_EQ(0, done.error);
    std::string expected;
    for (int i = 0; i < 2000; ++i)
        expected += "0123456789";
    EXPECT_EQ(expected, sink.body);
    EXPECT_EQ(1, sink.finals);
}

TEST_F(RetrieveURLTest, CallbackStoppingTheTransferCompletesWithMinus9)
{
    ASSERT_TRUE(StartPeer(R"({"answers": [{"status": 200, "framing": "chunked", "chunk_size": 100, "body_repeat": ["z", 200000]}]})"));
    RetrieveSink sink;
    sink.stopAfterBytes = 1;
    TransferCompletion done = Retrieve(mPeer.Url("/f"), &sink);
    EXPECT_EQ(kOndexStatus_TransferFailed, done.error);
    EXPECT_EQ(1, sink.chunkCalls);
    EXPECT_EQ(1, sink.finals);
    EXPECT_EQ(-1, sink.finalLength);
}

TEST_F(RetrieveURLTest, ContentFeaturesBecomeTheProtocolInformation)
{
    ASSERT_TRUE(StartPeer(R"({"answers": [
        {"status": 200, "headers": [["Content-Type", "audio/mpeg"], ["contentFeatures.dlna.org", "DLNA.ORG_PN=MP3;DLNA.ORG_OP=01"]], "body": "a"},
        {"status": 200, "headers": [["contentFeatures.dlna.org", "DLNA.ORG_OP=01"]], "body": "a"},
        {"status": 200, "headers": [["Content-Type", "audio/mpeg"]], "body": "a"}]})"));
    RetrieveSink a, b, c;
    EXPECT_EQ("http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01", Retrieve(mPeer.Url("/a"), &a).protocolInfo);
    EXPECT_EQ("http-get:*:*:DLNA.ORG_OP=01", Retrieve(mPeer.Url("/b"), &b).protocolInfo);
    // Without the header the guess from the URL stays.
    EXPECT_EQ("http-get:*:image/png:*", Retrieve(mPeer.Url("/c.png"), &c).protocolInfo);
}

TEST_F(RetrieveURLTest, BufferStopsAtItsMaximumAndStillSucceeds)
{
    ASSERT_TRUE(StartPeer(R"({"answers": [{"status": 200, "body_repeat": ["q", 150]},
                                          {"status": 200, "body_repeat": ["r", 100]}]})"));
    TransferCompletion over = RetrieveInBuffer(mPeer.Url("/150"), 100);
    EXPECT_EQ(0, over.error);
    EXPECT_TRUE(over.truncated);
    EXPECT_EQ(std::string(100, 'q'), over.buffer);
    TransferCompletion exact = RetrieveInBuffer(mPeer.Url("/100"), 100);
    EXPECT_EQ(0, exact.error);
    EXPECT_FALSE(exact.truncated);
    EXPECT_EQ(std::string(100, 'r'), exact.buffer);
}

TEST_F(RetrieveURLTest, BufferLogsItsURLWithoutQueryOrUserInformation)
{
    ASSERT_TRUE(StartPeer(R"({"default": {"status": 200, "body": "ok"}})"));
    LogCapture log;
    std::string url = "http://user:secret@127.0.0.1:" + std::to_string(mPeer.Port()) + "/list?token=abc#frag";
    TransferCompletion done = RetrieveInBuffer(url, CmdRetrieveURLInBuffer::kNoMaximum);
    EXPECT_EQ(0, done.error);
    EXPECT_EQ("ok", done.buffer);
    EXPECT_TRUE(log.Has("Starting to download 'http://127.0.0.1:" + std::to_string(mPeer.Port()) +
                        "/list' in a buffer\n"));
    EXPECT_EQ(0u, log.Count("secret"));
    EXPECT_EQ(0u, log.Count("token=abc"));
    EXPECT_EQ("http://127.0.0.1:8080/a", std::string(Ondex_Stack_URLForLog("http://127.0.0.1:8080/a?b=c").c_str()));
    EXPECT_EQ("http://127.0.0.1:8080/a", std::string(Ondex_Stack_URLForLog("http://127.0.0.1:8080/a%3Fb=c").c_str()));
    EXPECT_EQ("http://h.test/a", std::string(Ondex_Stack_URLForLog("http://u:p@h.test/a%3fb#c").c_str()));
}

// URLs that cannot be requested end on the loop without a connection.
TEST_F(RetrieveURLTest, URLsThatCannotBeRequestedCompleteWithMinus9WithoutConnecting)
{
    ASSERT_TRUE(StartPeer(R"({"default": {"status": 200, "body": "ok"}})"));
    std::string port = std::to_string(mPeer.Port());
    const std::string urls[] = {
        "http://127.0.0.1:" + port + "/a b",
        "http://127.0.0.1:" + port + "/a\r\nX-Injected: 1",
        "http://127.0.0.1:99999/a",
        "http://127.0.0.1:0/a",
        "http:///a",
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        RetrieveSink sink;
        TransferCompletion done = Retrieve(url, &sink);
        EXPECT_EQ(kOndexStatus_TransferFailed, done.error);
        EXPECT_EQ(1, sink.finals);
        EXPECT_EQ(-1, sink.finalLength);
    }
    // A host name without any address, sent straight to the glue.
    RetrieveSink sink;
    CmdRetrieveURL* command = new CmdRetrieveURL(&mHost.Stack(), "http://no-such-host.invalid/a", RetrieveSink::Callback,
                                                 &sink, nullptr, true);
    command->pushCommand();
    ILibWebClient_Module* client = nullptr;
    mHost.Stack().getStackInternal(nullptr, nullptr, &client);
    Ondex_Stack_RetrieveURL(mHost.Stack().GetOndexContext(), command, client);
    TransferCompletion done;
    ASSERT_TRUE(mHost.WaitFor(command->mUniqueID, &done));
    EXPECT_EQ(kOndexStatus_TransferFailed, done.error);
    EXPECT_EQ(1, sink.Finals());
    EXPECT_EQ(0u, mPeer.Requests().size());
}

TEST_F(RetrieveURLTest, OversizedBodyWithoutMaximumIsCutAtTheConfiguredCap)
{
    mHost.Stack().stop();
    TransferStack capped("[upnp]\nallip=1\n[WebClient]\nMaxRetrieveBufferBytes=1000\n");
    ASSERT_TRUE(capped.Stack().start());
    ASSERT_TRUE(StartPeer(R"({"answers": [{"status": 200, "body_repeat": ["c", 5000]},
                                          {"status": 200, "body_repeat": ["d", 1000]}]})"));
    CmdRetrieveURLInBuffer* over = new CmdRetrieveURLInBuffer(&capped.Stack(), mPeer.Url("/big").c_str(),
                                                              CmdRetrieveURLInBuffer::kNoMaximum, nullptr);
    TransferCompletion done;
    ASSERT_TRUE(capped.WaitFor(over->mUniqueID, &done));
    EXPECT_EQ(kOndexStatus_TransferFailed, done.error);
    EXPECT_TRUE(done.truncated);
    EXPECT_EQ(1000u, done.buffer.size());
    CmdRetrieveURLInBuffer* fits = new CmdRetrieveURLInBuffer(&capped.Stack(), mPeer.Url("/fits").c_str(),
                                                              CmdRetrieveURLInBuffer::kNoMaximum, nullptr);
    ASSERT_TRUE(capped.WaitFor(fits->mUniqueID, &done));
    EXPECT_EQ(0, done.error);
    EXPECT_FALSE(done.truncated);
    EXPECT_EQ(std::string(1000, 'd'), done.buffer);
}

TEST_F(RetrieveURLTest, BufferThatCannotGrowFailsWithMinus9EvenUnderAMaximum)
{
    // Driven through its data callback on a stopped stack (no transfer): the
    // second call would take the buffer past its 2 GiB bound; the length is
    // refused before any byte is read.
    mHost.Stack().stop();
    CmdRetrieveURLInBuffer* command =
        new CmdRetrieveURLInBuffer(&mHost.Stack(), "http://127.0.0.1:1/a", 0xFFFFFFFEu, nullptr);
    char bytes[2] = {'a', 'b'};
    EXPECT_EQ(2, CmdRetrieveURLInBuffer::sCmdRetrieveURLInBufferData(bytes, 2, nullptr, command));
    EXPECT_EQ(-1, CmdRetrieveURLInBuffer::sCmdRetrieveURLInBufferData(bytes, INT_MAX, nullptr, command));
    EXPECT_FALSE(command->IsTruncated()) << "not a cut at the maximum";
    // What the transfer reports once its callback stopped it.
    command->mError = kOndexStatus_TransferFailed;
    TransferCompletion done;
    ASSERT_TRUE(mHost.WaitFor(command->mUniqueID, &done));
    EXPECT_EQ(kOndexStatus_TransferFailed, done.error);
    EXPECT_FALSE(done.truncated);
    EXPECT_EQ("ab", done.buffer);
}

TEST_F(RetrieveURLTest, RetrievalOnAStoppedStackCompletesWithMinus3WithoutCalls)
{
    mHost.Stack().stop();
    RetrieveSink sink;
    CmdRetrieveURL* command = new CmdRetrieveURL(&mHost.Stack(), "http://127.0.0.1:1/a", RetrieveSink::Callback,
                                                 &sink, nullptr);
    TransferCompletion done;
    ASSERT_TRUE(mHost.WaitFor(command->mUniqueID, &done));
    EXPECT_EQ(kOndexStatus_StackNotRunning, done.error);
    EXPECT_EQ(0, sink.Finals());
}

} // namespace

// A retrieval the server has not answered when the stack stops is cut off
// by the ending HTTP client and reaches the host with -7.
TEST_F(RetrieveURLTest, RetrievalPendingAtStopCompletesMinus7)
{
    ASSERT_TRUE(StartPeer(R"({"answers": [{"delay_ms": 10000, "body": "late"}]})"));
    RetrieveSink sink;
    CmdRetrieveURL* command = new CmdRetrieveURL(&mHost.Stack(), mPeer.Url("/late").c_str(), RetrieveSink::Callback,
                                                 &sink, nullptr);
    const unsigned long id = command->mUniqueID;
    ASSERT_TRUE(mPeer.WaitForRequests(1));
    mHost.Stack().stop();
    std::vector<TransferCompletion> completions = mHost.Completions();
    ASSERT_EQ(1u, completions.size());
    EXPECT_EQ(id, completions[0].uniqueID);
    EXPECT_EQ(kOndexStatus_DeviceRemoved, completions[0].error);
}
