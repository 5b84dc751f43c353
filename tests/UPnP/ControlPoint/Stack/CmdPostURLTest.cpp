/*
 * Uploads through CmdPostURL to a scripted HTTP peer on the local machine and compares what
 * arrives there with what the command reports. A test starts the peer with a JSON script of
 * answers, fills a source with known bytes and posts it on a running stack. The command asks the
 * source's callback for body data, calls it a last time with a finished reason, and then the stack
 * brings the host a completion carrying the error. Helpers wait for that completion, because the
 * sources live on the test's stack frame and must outlast the transfer.
 */
#include "UPnP/ControlPoint/Stack/CmdPostURL.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "platform/zoOS/zoSocket.h"
#include "support/HttpPeer.h"
#include "support/LogCapture.h"
#include "support/TransferTestSupport.h"

namespace {

// The pattern repeats every 23 bytes, which does not divide the chunk size: 16384 % 23 is 8, so
// the second chunk starts with 'i' and not 'a'. A lost, doubled or swapped chunk therefore changes
// the data.
std::string Pattern(size_t aSize)
{
    std::string s(aSize, '\0');
    for (size_t i = 0; i < aSize; ++i)
        s[i] = (char)('a' + i % 23);
    return s;
}

class PostURLTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test posts to a stack that
    // did not start.
    void SetUp() override { ASSERT_TRUE(mHost.Stack().start()); }

    // Returns a result because an ASSERT here would leave only this helper. Callers wrap it in
    // ASSERT_TRUE, and the recorded failure carries the peer's own error text.
    bool StartPeer(const std::string& aScript)
    {
        if (!mPeer.Start(aScript)) {
            ADD_FAILURE() << mPeer.Error();
            return false;
        }
        return true;
    }
    // Reads the port from the peer, so call it only after StartPeer.
    std::string HostLine() const { return "HOST: 127.0.0.1:" + std::to_string(mPeer.Port()) + "\r\n"; }

    // Posts and blocks until the completion with this command's ID arrives. An empty aURL means
    // /upload on the peer. On a timeout the failure is recorded and a default completion is
    // returned, so the caller's own checks still run.
    TransferCompletion Post(PostSource* aSource, CmdPostURLExtraInfo* aSettings, const std::string& aContentType = "",
                            const std::string& aURL = "", int aTimeoutMs = 5000)
    {
        std::string url = aURL.empty() ? mPeer.Url("/upload") : aURL;
        // Constructing the command is enough to submit it, and the tests never delete it. The
        // source goes along as the callback's user pointer, so it must stay alive until the final
        // call.
        CmdPostURL* command = new CmdPostURL(&mHost.Stack(), url.c_str(), aContentType.c_str(), PostSource::Callback,
                                             aSource, aSettings);
        TransferCompletion done;
        EXPECT_TRUE(mHost.WaitFor(command->mUniqueID, &done, aTimeoutMs));
        return done;
    }

    TransferStack mHost;
    HttpPeer mPeer;
};

// The braces zero the fields not set here, so mfSingleConnection stays 0 unless a test sets it.
// Only the pointer to the DLNA text is stored; the callers pass string literals, which outlive the
// upload.
CmdPostURLExtraInfo Settings(uint8_t aExpect, uint8_t aResume = 0, int64_t aStart = 0, int64_t aTotal = 0,
                             const char* aDLNA = nullptr)
{
    CmdPostURLExtraInfo s{};
    s.mStartOffset = aStart;
    s.mTotalSize = aTotal;
    s.mfTransmitMode0 = 1;
    s.mfExpectContinue = aExpect;
    s.mfResume = aResume;
    s.mDLNAInfo = aDLNA;
    return s;
}

// Headers in their order, Content-Range forms, the chunked body.
TEST_F(PostURLTest, HeadersContentRangeAndChunksOnTheWire)
{
    // Content-Range needs the resume flag, a total, and a start below that total. A start of 1000
    // with a total of 5000 gives "bytes 1000-4999/5000", the last position being total minus one.
    // Start 5000 of 5000, a total of 0, or a clear flag each leave the header out.
    struct Case {
        const char* name;
        const char* contentType;
        CmdPostURLExtraInfo settings;
        size_t bodySize;
        std::string lines; // after HOST
    } cases[] = {
        {"plain", "", Settings(0), 40000,
         "Transfer-Encoding: chunked\r\nContent-Type: application/octet-stream\r\n"
         "transferMode.dlna.org: Background\r\n"},
        {"DLNA, continue and resume", "audio/mpeg",
         Settings(1, 1, 1000, 5000, "DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01700000000000000000000000000000"),
         4000,
         "Transfer-Encoding: chunked\r\nContent-Type: audio/mpeg\r\ntransferMode.dlna.org: Background\r\n"
         "contentFeatures.dlna.org: DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01700000000000000000000000000000\r\n"
         "Expect: 100-continue\r\nContent-Range: bytes 1000-4999/5000\r\n"},
        {"resume at the end", "image/jpeg", Settings(0, 1, 5000, 5000, "*"), 10,
         "Transfer-Encoding: chunked\r\nContent-Type: image/jpeg\r\ntransferMode.dlna.org: Background\r\n"},
        {"resume without total", "video/mpeg", Settings(0, 1, 1000, 0), 10,
         "Transfer-Encoding: chunked\r\nContent-Type: video/mpeg\r\ntransferMode.dlna.org: Background\r\n"},
        {"resume flag clear", "text/plain", Settings(0, 0, 1000, 5000), 10,
         "Transfer-Encoding: chunked\r\nContent-Type: text/plain\r\ntransferMode.dlna.org: Background\r\n"},
    };
    ASSERT_TRUE(StartPeer(R"({"default": {"status": 201, "reason": "Created"}})"));
    size_t n = 0;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        PostSource source;
        source.data = Pattern(c.bodySize);
        TransferCompletion done = Post(&source, &c.settings, c.contentType);
        EXPECT_EQ(0, done.error);
        EXPECT_EQ(1, source.finals);
        EXPECT_EQ(0, source.finalReason.mError);
        // The peer keeps the requests of earlier rows, so the wait is for a running count and this
        // row's request is at n - 1.
        ASSERT_TRUE(mPeer.WaitForRequests(++n));
        std::string raw = mPeer.Requests()[n - 1].raw;
        // Compares the whole head, so a wrong order or an extra header fails as surely as a
        // missing one.
        EXPECT_EQ("POST /upload HTTP/1.1\r\n" + HostLine() + c.lines + "\r\n", RequestHead(raw));
        std::vector<size_t> sizes;
        std::string data;
        ASSERT_TRUE(ParseChunkedBody(RequestBody(raw), &sizes, &data));
        EXPECT_EQ(source.data, data);
        // The last size is the closing chunk of 0 and is checked apart; the data chunks before it
        // may hold up to 16384 bytes each.
        for (size_t i = 0; i + 1 < sizes.size(); ++i)
            EXPECT_LE(sizes[i], 16384u);
        EXPECT_EQ(0u, sizes.back());
    }
}

TEST_F(PostURLTest, PositionsCountHandedOverBytesWithinTheTotalSize)
{
    ASSERT_TRUE(StartPeer(R"({"default": {"status": 200}})"));
    PostSource withTotal;
    withTotal.data = Pattern(40000);
    CmdPostURLExtraInfo s = Settings(0, 0, 0, 40000);
    EXPECT_EQ(0, Post(&withTotal, &s).error);
    // 40000 bytes go out as 16384, 16384 and 7232, so the source is asked at 0, 16384 and 32768,
    // and not a fourth time.
    EXPECT_EQ((std::vector<int64_t>{0, 16384, 32768}), withTotal.positions);

    // Without a total the positions still count what was handed over.
    PostSource totalZero;
    totalZero.data = Pattern(40000);
    CmdPostURLExtraInfo zero = Settings(0);
    EXPECT_EQ(0, Post(&totalZero, &zero).error);
    EXPECT_EQ((std::vector<int64_t>{0, 16384, 32768}), totalZero.positions);
}

// A source that reads at the position it is given (as a file would) sends
// its bytes once each, with or without a total.
TEST_F(PostURLTest, ASourceReadAtItsPositionArrivesWhole)
{
    ASSERT_TRUE(StartPeer(R"({"default": {"status": 200}})"));
    // Keeps no offset of its own and trusts only the position it is given, so a position that
    // repeats or skips shows up as doubled or missing bytes at the peer.
    struct Reader {
        std::string data;
        int finals = 0;
        static int Callback(PostURLCallbackReason* aReason, void* aBuffer, uint32_t* aSize, void* aUser,
                            int64_t aPosition)
        {
            Reader* self = static_cast<Reader*>(aUser);
            // The final call is answered before the buffer, size or position is touched, because
            // it asks for no data.
            if (aReason->mReason == PostURLCallbackReason::kReason_Finished) {
                self->finals++;
                return 0;
            }
            // Must come before the subtraction below, which is unsigned and would wrap to a huge
            // size for a position past the end.
            if (aPosition < 0 || (size_t)aPosition > self->data.size())
                return CmdPostURL::kFailed;
            // On entry *aSize is the room in the buffer, and on return it is the number of bytes
            // written.
            size_t n = std::min<size_t>(*aSize, self->data.size() - (size_t)aPosition);
            memcpy(aBuffer, self->data.data() + aPosition, n);
            *aSize = (uint32_t)n;
            // Says kLast along with the last bytes, so no empty call follows. For 102400 bytes in
            // steps of 16384 that is the seventh call, at position 98304 with 4096 bytes.
            return (size_t)aPosition + n == self->data.size() ? CmdPostURL::kLast : CmdPostURL::kData;
        }
    };
    size_t n = 0;
    for (int64_t total : {(int64_t)0, (int64_t)100 * 1024}) {
        SCOPED_TRACE(total);
        Reader reader;
        reader.data = Pattern(100 * 1024);
        CmdPostURLExtraInfo s = Settings(0, 0, 0, total);
        CmdPostURL* command = new CmdPostURL(&mHost.Stack(), mPeer.Url("/upload").c_str(), "", Reader::Callback,
                                             &reader, &s);
        TransferCompletion done;
        ASSERT_TRUE(mHost.WaitFor(command->mUniqueID, &done, 10000));
        EXPECT_EQ(0, done.error);
        EXPECT_EQ(1, reader.finals);
        ASSERT_TRUE(mPeer.WaitForRequests(++n));
        std::vector<size_t> sizes;
        std::string data;
        ASSERT_TRUE(ParseChunkedBody(RequestBody(mPeer.Requests()[n - 1].raw), &sizes, &data));
        // Compares inside EXPECT_TRUE so that a failure prints the received size and not 100 KB of
        // text.
        EXPECT_TRUE(data == reader.data) << "received " << data.size() << " bytes";
    }
}

// Forced mode 0 of the upload asks for a mode the body's flags allow.
TEST_F(PostURLTest, ForcedModeZeroAsksForAModeTheBodyAllows)
{
    // The allowed column lists the modes that the peer is told to accept for the row. Background
    // is asked for where it is among them; otherwise the one mode listed is expected.
    struct {
        const char* contentType;
        const char* dlna;
        const char* allowed;
        const char* expected;
    } cases[] = {
        {"image/jpeg", "DLNA.ORG_PN=JPEG_LRG;DLNA.ORG_FLAGS=00d00000000000000000000000000000",
         R"(["Interactive", "Background"])", "Background"},
        {"video/mp4", "DLNA.ORG_FLAGS=01100000000000000000000000000000", R"(["Streaming"])", "Streaming"},
        {"image/png", "DLNA.ORG_FLAGS=00900000000000000000000000000000", R"(["Interactive"])", "Interactive"},
    };
    // Builds one answer per row. The peer hands them out in request order, so the rows must be
    // posted one after another in the same order.
    std::string script = "{\"answers\": [";
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        script += std::string(i ? "," : "") + "{\"status\": 201, \"transfer_modes\": " + cases[i].allowed + "}";
    script += "]}";
    ASSERT_TRUE(StartPeer(script));
    size_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contentType);
        PostSource source;
        source.data = Pattern(3000);
        CmdPostURLExtraInfo s = Settings(0, 0, 0, 3000, c.dlna);
        EXPECT_EQ(0, Post(&source, &s, c.contentType).error);
        ASSERT_TRUE(mPeer.WaitForRequests(++n));
        // The line end belongs to the searched text, so a value that merely starts with the
        // expected mode does not match.
        EXPECT_NE(std::string::npos,
                  mPeer.Requests()[n - 1].raw.find(std::string("transferMode.dlna.org: ") + c.expected + "\r\n"));
    }
}

TEST_F(PostURLTest, LastTenBytesOnTheFirstCallMakeOneChunk)
{
    ASSERT_TRUE(StartPeer(R"({"default": {"status": 200}})"));
    PostSource source;
    source.data = "0123456789";
    CmdPostURLExtraInfo s = Settings(1);
    EXPECT_EQ(0, Post(&source, &s).error);
    EXPECT_EQ(1, source.dataCalls);
    ASSERT_TRUE(mPeer.WaitForRequests(1));
    // Chunk sizes are hexadecimal, so ten bytes are announced as "a". The closing chunk of 0
    // follows directly because the source marked its first call as the last.
    EXPECT_EQ("a\r\n0123456789\r\n0\r\n\r\n", RequestBody(mPeer.Requests()[0].raw));
}

// The expected error holds for both the final call and the completion. failOnCall counts data
// calls from 0, and -1 lets them all succeed; failWith is what the callback returns on the failing
// call.
struct OutcomeCase {
    const char* name;
    const char* answer;
    uint8_t expect;
    int failOnCall;
    int failWith;
    int error;
    uint32_t retryAfter;
};

// Every row of the outcome table: the final call and the completion agree.
TEST_F(PostURLTest, OutcomesOfTheServersAnswers)
{
    // After the body, a 413 counts as kOndexStatus_NoUploadAnswer only with a Retry-After that can
    // be read: " 30 " gives 30, while a past date or 0 gives 1, so that 0 still means no retry
    // time. In place of the continue, a 413 gives that status with or without the header and
    // reports a time of 0. There a 500 gives it too, although after the body a 500 is
    // kOndexStatus_TransferFailed.
    const OutcomeCase cases[] = {
        {"2xx after the body", R"({"status": 200})", 1, -1, 0, 0, 0},
        {"no answer after the body", R"({"no_answer": true})", 1, -1, 0, kOndexStatus_NoUploadAnswer, 0},
        {"413 with Retry-After after the body", R"({"status": 413, "headers": [["Retry-After", " 30 "]]})", 1, -1, 0,
         kOndexStatus_NoUploadAnswer, 30},
        {"413 without Retry-After after the body", R"({"status": 413})", 1, -1, 0, kOndexStatus_TransferFailed, 0},
        {"413 with a past date after the body",
         R"({"status": 413, "headers": [["Retry-After", "Fri, 31 Dec 1999 23:59:59 GMT"]]})", 1, -1, 0,
         kOndexStatus_NoUploadAnswer, 1},
        {"413 with a delay of 0 after the body", R"({"status": 413, "headers": [["Retry-After", "0"]]})", 1, -1, 0,
         kOndexStatus_NoUploadAnswer, 1},
        {"413 with a word after the body", R"({"status": 413, "headers": [["Retry-After", "soon"]]})", 1, -1, 0,
         kOndexStatus_TransferFailed, 0},
        {"400 after the body", R"({"status": 400})", 1, -1, 0, kOndexStatus_TransferFailed, 0},
        {"500 after the body", R"({"status": 500})", 0, -1, 0, kOndexStatus_TransferFailed, 0},
        {"413 with Retry-After instead of the continue",
         R"({"status": 413, "headers": [["Retry-After", "30"]], "answer_before_body": true})", 1, -1, 0,
         kOndexStatus_NoUploadAnswer, 0},
        {"413 without Retry-After instead of the continue", R"({"status": 413, "answer_before_body": true})", 1, -1,
         0, kOndexStatus_NoUploadAnswer, 0},
        {"400 instead of the continue", R"({"status": 400, "answer_before_body": true})", 1, -1, 0,
         kOndexStatus_TransferFailed, 0},
        {"500 instead of the continue", R"({"status": 500, "answer_before_body": true})", 1, -1, 0,
         kOndexStatus_NoUploadAnswer, 0},
        {"no answer instead of the continue", R"({"no_answer": true, "answer_before_body": true})", 1, -1, 0,
         kOndexStatus_NoUploadAnswer, 0},
        {"callback fails", R"({"status": 200})", 0, 1, CmdPostURL::kFailed, kOndexStatus_NoUploadAnswer, 0},
        {"callback cancels", R"({"status": 200})", 1, 0, CmdPostURL::kCancel, kOndexStatus_NoUploadAnswer, 0},
    };
    std::string script = "{\"answers\": [";
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        script += std::string(i ? "," : "") + cases[i].answer;
    script += "]}";
    ASSERT_TRUE(StartPeer(script));
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        PostSource source;
        // 20000 bytes need two data calls, so the row that fails on call 1 does so after the first
        // 16384 bytes were handed over.
        source.data = Pattern(20000);
        source.failOnCall = c.failOnCall;
        source.failWith = c.failWith;
        CmdPostURLExtraInfo s = Settings(c.expect);
        TransferCompletion done = Post(&source, &s);
        EXPECT_EQ(c.error, done.error);
        EXPECT_EQ(1, source.finals);
        // The last reason the source saw must be the finished one, also in the rows where its own
        // callback ended the upload.
        EXPECT_EQ(PostURLCallbackReason::kReason_Finished, source.finalReason.mReason);
        EXPECT_EQ(c.error, source.finalReason.mError);
        EXPECT_EQ(c.retryAfter, source.finalReason.mRetryAfter);
    }
}

TEST_F(PostURLTest, ServerIgnoringExpectStillGetsTheBody)
{
    ASSERT_TRUE(StartPeer(R"({"default": {"status": 200, "continue": false}})"));
    PostSource source;
    source.data = Pattern(30000);
    CmdPostURLExtraInfo s = Settings(1);
    // Timed from before the post, so the measured span includes the wait for a continue that does
    // not come.
    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(0, Post(&source, &s).error);
    auto waited = std::chrono::steady_clock::now() - begin;
    // Shows that the upload really held its body back before giving up on the continue; a body
    // sent at once would finish far sooner.
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    ASSERT_TRUE(mPeer.WaitForRequests(1));
    std::vector<size_t> sizes;
    std::string data;
    ASSERT_TRUE(ParseChunkedBody(RequestBody(mPeer.Requests()[0].raw), &sizes, &data));
    EXPECT_EQ(source.data, data);
}

TEST_F(PostURLTest, LateContinueAfterTheBodyChangesNothing)
{
    // The continue is held back for 1300 ms, longer than the upload waits for it, so the body is
    // already out when it arrives. It must not be taken for the final answer or start the body
    // again.
    ASSERT_TRUE(StartPeer(R"({"default": {"status": 200, "continue_delay_ms": 1300, "delay_ms": 800}})"));
    PostSource source;
    source.data = Pattern(100);
    CmdPostURLExtraInfo s = Settings(1);
    EXPECT_EQ(0, Post(&source, &s).error);
    EXPECT_EQ(1, source.finals);
    EXPECT_EQ(1, source.dataCalls);
}

TEST_F(PostURLTest, CallbackClaimingMoreThanTheBufferFailsWithoutSendingIt)
{
    ASSERT_TRUE(StartPeer(R"({"default": {"status": 200}})"));
    PostSource source;
    // The source claims 20000 bytes although a call offers room for 16384. Believing it would send
    // 3616 bytes from beyond the buffer.
    source.reportSize = 20000;
    CmdPostURLExtraInfo s = Settings(0);
    TransferCompletion done = Post(&source, &s);
    EXPECT_EQ(kOndexStatus_NoUploadAnswer, done.error);
    EXPECT_EQ(1, source.finals);
    // The upload ends at the first bad size and does not ask the source again.
    EXPECT_EQ(1, source.dataCalls);
    // The head may have reached the peer; no body byte did.
    for (const HttpPeer::Request& r : mPeer.Requests())
        EXPECT_EQ("", RequestBody(r.raw));
}

TEST_F(PostURLTest, LoggedTargetLosesItsQuery)
{
    ASSERT_TRUE(StartPeer(R"({"default": {"status": 200}})"));
    LogCapture log;
    PostSource source;
    source.data = "x";
    CmdPostURLExtraInfo s = Settings(0);
    EXPECT_EQ(0, Post(&source, &s, "", mPeer.Url("/up?key=secret")).error);
    // The searched text runs from the path straight into " (info=", so a query left in between
    // would break the match.
    EXPECT_EQ(1u, log.Count("POST: Sending post request to 127.0.0.1:" + std::to_string(mPeer.Port()) + "/up (info="));
    EXPECT_EQ(0u, log.Count("secret"));
}

TEST_F(PostURLTest, UnusableURLsAreRefusedWithMinus9)
{
    ASSERT_TRUE(StartPeer(R"({"default": {"status": 200}})"));
    // One URL has a space in its path, one a port above 65535, and one has no scheme or host. The
    // first names the peer's real port, so a request sent by mistake would be seen there.
    const std::string urls[] = {"http://127.0.0.1:" + std::to_string(mPeer.Port()) + "/a b", "http://127.0.0.1:70000/",
                                "not a url"};
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        PostSource source;
        source.data = "x";
        CmdPostURLExtraInfo s = Settings(1);
        // A refused URL is reported the same way as a failed transfer, with one final call and one
        // completion, so a caller needs no separate path for it.
        TransferCompletion done = Post(&source, &s, "", url);
        EXPECT_EQ(kOndexStatus_TransferFailed, done.error);
        EXPECT_EQ(1, source.finals);
        EXPECT_EQ(kOndexStatus_TransferFailed, source.finalReason.mError);
        EXPECT_EQ(0, source.dataCalls);
    }
    EXPECT_EQ(0u, mPeer.Requests().size());
}

TEST_F(PostURLTest, UploadToAHostNameIsResolvedFirst)
{
    ASSERT_TRUE(StartPeer(R"({"default": {"status": 200}})"));
    PostSource byName;
    byName.data = Pattern(100);
    CmdPostURLExtraInfo s = Settings(0);
    EXPECT_EQ(0, Post(&byName, &s, "", "http://localhost:" + std::to_string(mPeer.Port()) + "/n").error);
    ASSERT_TRUE(mPeer.WaitForRequests(1));
    // The HOST line must keep the name from the URL and not the address it was resolved to.
    EXPECT_NE(std::string::npos,
              mPeer.Requests()[0].raw.find("HOST: localhost:" + std::to_string(mPeer.Port()) + "\r\n"));

    // Replaces name resolution with one that fails for every name, so the result does not depend
    // on the machine's DNS.
    zoSocket_SetResolver([](const char*, uint32_t*, void*) { return -1; }, nullptr);
    PostSource unknown;
    unknown.data = "x";
    TransferCompletion done = Post(&unknown, &s, "", "http://nowhere.test/n");
    // The resolver is shared beyond this test, so it is put back before the checks. Post has
    // returned by then, and it records a timeout without leaving the test, so this line is reached
    // either way.
    zoSocket_SetResolver(nullptr, nullptr);
    EXPECT_EQ(kOndexStatus_TransferFailed, done.error);
    EXPECT_EQ(1, unknown.finals);
    EXPECT_EQ(0, unknown.dataCalls);
}

// Stopping the stack ends every transfer in flight through its callback and
// brings each command to the host with its error.
TEST_F(PostURLTest, StopWithTransfersInFlightEndsEachOnce)
{
    // The answers are held for 3000 ms, so the transfers are still waiting for them when the stack
    // stops.
    ASSERT_TRUE(StartPeer(R"({"default": {"status": 200, "delay_ms": 3000, "body": "late"}})"));
    RetrieveSink sinks[3];
    PostSource sources[2];
    std::vector<unsigned long> ids;
    // Each on a connection of its own, so that all reach the peer at once.
    CmdRetrieveURLExtraInfo single{};
    single.mfSingleConnection = 1;
    for (RetrieveSink& sink : sinks)
        ids.push_back((new CmdRetrieveURL(&mHost.Stack(), mPeer.Url("/g").c_str(), RetrieveSink::Callback, &sink,
                                          &single))
                          ->mUniqueID);
    for (PostSource& source : sources) {
        source.data = Pattern(5000);
        // These settings go out of scope at the end of each pass while the upload runs on, so the
        // command must take what it needs from them when it is constructed.
        CmdPostURLExtraInfo s = Settings(0);
        s.mfSingleConnection = 1;
        ids.push_back((new CmdPostURL(&mHost.Stack(), mPeer.Url("/p").c_str(), "", PostSource::Callback, &source, &s))
                          ->mUniqueID);
    }
    // Three retrievals and two uploads must have reached the peer first; otherwise the stop could
    // hit commands that had not sent anything yet.
    ASSERT_TRUE(mPeer.WaitForRequests(5));
    mHost.Stack().stop();
    // Read right after stop() with no wait, so stop() may return only once all completions are
    // delivered.
    std::vector<TransferCompletion> done = mHost.Completions();
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        // Counts the completions per ID, so both a lost one and a doubled one fail.
        int count = 0;
        for (const TransferCompletion& c : done)
            if (c.uniqueID == ids[i]) {
                ++count;
                EXPECT_EQ(kOndexStatus_DeviceRemoved, c.error) << "pending at the stop";
            }
        EXPECT_EQ(1, count);
    }
    // A retrieval cut off by the stop still gets its one final call, with a length of -1 in place
    // of a byte count.
    for (RetrieveSink& sink : sinks) {
        EXPECT_EQ(1, sink.finals);
        EXPECT_EQ(-1, sink.finalLength);
    }
    for (PostSource& source : sources) {
        EXPECT_EQ(1, source.finals);
        // Here the two reports differ: the upload's final call says kOndexStatus_NoUploadAnswer,
        // while its completion carries kOndexStatus_DeviceRemoved.
        EXPECT_EQ(kOndexStatus_NoUploadAnswer, source.finalReason.mError);
    }
}

} // namespace
