// The streaming helper's status and header rules, read sizes and stall timer,
// and the sender-pacing arithmetic, on the test clock.
#include "zoltStreaming/ILibWebServerStreamingAgent.h"
#include "zoltStreaming/ILibWebServerStreamingHelper.h"

#include "platform/zo/zoMediaInfo.h"
#include "platform/zo/zoTime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the helper's decisions on packets built in memory: a test sets flags on the helper's
// info, calls the helper and reads back the returned type, the response headers or the status.
// Tables drive the requester rules and the length rules, and RunDlna runs one DLNA request from
// headers to result. A request has to be handed to the info before the helper is asked for headers
// that depend on it. The stall timer and the sender pacing run on a clock that moves only when the
// test advances it, so their limits can be checked to the millisecond.
struct Packet {
    Packet() : p(ILibCreateEmptyPacket()) {}
    ~Packet() { ILibDestructPacket(p); }
    packetheader* p;
};

// A missing header reads as "(none)", which keeps it apart from one that is present but empty. The
// text is copied, so the result stays valid after the packet is destroyed.
std::string Header(packetheader* p, const char* name)
{
    packetheader_field_node* f = ILibRequestGetHeader(p, name);
    return f != nullptr ? std::string(f->FieldData) : std::string("(none)");
}

// Gives ValidateRequester a chosen type and kind with no request to parse, so a row can pair the
// two freely. By C++ type it is a range requester even when its kind is "time".
class FixedRequester : public zoHTTPRangeRequester {
public:
    FixedRequester(int type, const char* kind) : zoHTTPRangeRequester(nullptr, (zoRangeRequestType)type, nullptr), mKind(kind) {}
    const char* GetType() override { return mKind; }
    // Only the pointer is kept, so the text must outlive the requester; the table passes string
    // literals.
    const char* mKind;
};

TEST(ILibWebServerStreamingHelperTest, ValidateRequesterTable)
{
    struct Case {
        int type;
        const char* kind;
        // For the kind "byte", a missing byteAllowed outranks the other reasons to refuse: type 0
        // on a live stream is -1 with it and -3 without it, and a request that is already -1 also
        // turns into -3.
        bool live, byteSeek, byteAllowed, timeAllowed;
        // The kinds "time" and "timebyte" go by timeAllowed instead: type 5 is -3 without it
        // although byteAllowed is set, and "timebyte" keeps its -2 although byteAllowed is not.
        int expected;
    } cases[] = {
        {5, "time", false, true, true, false, -3},
        {5, "time", false, true, true, true, 5},
        {0, "byte", false, true, true, false, 0},
        {0, "byte", false, true, false, false, -3},
        {0, "byte", true, true, true, false, -1},
        {0, "byte", true, true, false, false, -3},
        {0, "byte", false, false, true, false, -1},
        // Several ranges follow the rule of one.
        {1, "byte", false, true, true, false, 1},
        {1, "byte", false, true, false, false, -3},
        {1, "byte", true, true, true, false, -1},
        {1, "byte", true, true, false, false, -3},
        {1, "byte", false, false, true, false, -1},
        {-1, "byte", false, true, false, false, -3},
        {-2, "byte", false, true, true, false, -2},
        {-1, "time", false, true, true, false, -3},
        {-1, "time", false, true, true, true, -1},
        {-2, "timebyte", false, true, false, true, -2},
        {2, "byte", true, false, false, false, 2},
        {3, "byte", false, true, true, false, 3},
        {4, "byte", false, true, true, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + c.kind);
        // A new helper for each row keeps the flags of one row from reaching the next.
        ILibWebServerStreamingHelper helper(new ILibWebServerStreamingHelperInfo());
        ILibWebServerStreamingHelperInfo* info = helper.GetInfo();
        info->mfIsLive = c.live;
        info->mfStreamSupport_ByteSeek = c.byteSeek;
        info->mfStreamSupport_ByteSeek_Allowed = c.byteAllowed;
        info->mfStreamSupport_TimeSeek_Allowed = c.timeAllowed;
        FixedRequester r(c.type, c.kind);
        zoHTTPRangeRequester* range = nullptr;
        zoHTTPTimeRequester* time = nullptr;
        EXPECT_EQ(c.expected, helper.ValidateRequester(&r, &range, &time));
        // The range pointer is filled for refused byte requests too, and stays null for "time". As
        // the C++ type is the same in both, this holds only if the helper goes by the text from
        // GetType.
        EXPECT_EQ(strcmp(c.kind, "time") != 0, range == &r);
    }
}

// The type is read after the helper has run, so a refusal shows up as a changed type.
struct DlnaResult {
    int type;
    int qos;
    std::string mode, features;
};

// Runs one request through the DLNA rules. A null protocolInfo leaves the protocol information
// unset, which is a different case from a text without a profile.
DlnaResult RunDlna(const char* mime, const char* protocolInfo, std::vector<std::pair<const char*, const char*>> fields)
{
    ILibWebServerStreamingHelper helper(new ILibWebServerStreamingHelperInfo());
    helper.GetInfo()->mMimeType = mime;
    if (protocolInfo)
        helper.SetProtocolInfo(protocolInfo);
    Packet req;
    for (auto& f : fields)
        ILibAddHeader(req.p, f.first, f.second);
    helper.GetInfo()->SetRequesterPacketHeader(req.p);
    // The cases send no Range header, so the requester starts as type 2, full content, of 1000
    // bytes. A negative type in the result therefore comes from the DLNA rules and not from range
    // parsing.
    zoHTTPRangeRequester r(req.p, zouint64(1000u), nullptr);
    Packet resp;
    // Starts at a value no case expects, so a helper that leaves the output unwritten cannot pass
    // for one that answers 0.
    int qos = -1;
    helper.GetDLNAStatusAndHeaders(&r, resp.p, &qos);
    return {r.GetRangeType(), qos, Header(resp.p, "transferMode.dlna.org"), Header(resp.p, "contentFeatures.dlna.org")};
}

TEST(ILibWebServerStreamingHelperTest, DlnaRules)
{
    // An image asked for streaming its protocol information refuses.
    DlnaResult r = RunDlna("image/jpeg", "http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_LRG;DLNA.ORG_FLAGS=00800000000000000000000000000000",
                           {{"transferMode.dlna.org", "Streaming"}});
    // The type went from 2 to -3, and a refused request gets no transfer mode header either.
    EXPECT_EQ(-3, r.type);
    EXPECT_EQ("(none)", r.mode);
    // Interactive with a time seek.
    r = RunDlna("audio/mpeg", "http-get:*:audio/mpeg:DLNA.ORG_FLAGS=01D00000000000000000000000000000",
                {{"transferMode.dlna.org", "Interactive"}, {"TimeSeekRange.dlna.org", "npt=0-"}});
    // The same time seek without a conflicting mode is not tried here; the refusal is -2, a bad
    // request, where the image above got -3.
    EXPECT_EQ(-2, r.type);
    r = RunDlna("text/plain", nullptr, {});
    EXPECT_EQ("(none)", r.mode);
    EXPECT_EQ(0, r.qos);
    r = RunDlna("application/octet-stream", nullptr, {});
    EXPECT_EQ("(none)", r.mode);
    // Without a profile the protocol information adds nothing to other types.
    r = RunDlna("text/plain", "http-get:*:text/plain:*", {});
    EXPECT_EQ("(none)", r.mode);
    EXPECT_EQ("(none)", r.features);
    r = RunDlna("application/octet-stream", "http-get:*:application/octet-stream:DLNA.ORG_OP=01", {});
    EXPECT_EQ("(none)", r.mode);
    EXPECT_EQ("(none)", r.features);
    // A body of another type whose protocol information names a profile: its
    // features and "Interactive", whatever mode the client asks.
    for (const char* asked : {"", "Interactive", "Background"}) {
        SCOPED_TRACE(asked);
        std::vector<std::pair<const char*, const char*>> fields;
        if (asked[0] != '\0')
            fields.push_back({"transferMode.dlna.org", asked});
        r = RunDlna("application/vnd.pwg-xhtml-print+xml",
                    "http-get:*:application/vnd.pwg-xhtml-print+xml:DLNA.ORG_PN=XHTML_PT", fields);
        EXPECT_EQ(2, r.type);
        // With no mode asked the answer is "Interactive"; a mode that was asked comes back as it
        // was sent, so "Background" is answered with "Background".
        EXPECT_EQ(asked[0] != '\0' ? asked : "Interactive", r.mode);
        EXPECT_EQ("DLNA.ORG_PN=XHTML_PT", r.features);
    }
    r = RunDlna("video/mpeg", "http-get:*:video/mpeg:*", {});
    // Unlike the text and octet-stream cases, video gets a mode and a qos of 4 even without a
    // profile; only the features stay out.
    EXPECT_EQ("Streaming", r.mode);
    EXPECT_EQ(4, r.qos);
    EXPECT_EQ("(none)", r.features);
    r = RunDlna("audio/mpeg", "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_FLAGS=01D00000000000000000000000000000",
                {{"transferMode.dlna.org", "Background"}});
    EXPECT_EQ(2, r.type);
    EXPECT_EQ(2, r.qos);
    // Position 0 means the features begin with the profile. What follows it is left open.
    EXPECT_EQ(0u, r.features.find("DLNA.ORG_PN=MP3"));

    ILibWebServerStreamingHelper helper(new ILibWebServerStreamingHelperInfo());
    Packet req, resp;
    ILibAddHeader(req.p, "Accept-Language", "fr");
    helper.GetInfo()->SetRequesterPacketHeader(req.p);
    helper.AddGenericHeaders(resp.p);
    // The language is "en" although the request accepts only "fr": the header does not follow the
    // request.
    EXPECT_EQ("en", Header(resp.p, "CONTENT-LANGUAGE"));
    // With the type None the method returns false without needing a requester, and the status
    // still reads -1, so nothing has been answered yet.
    EXPECT_FALSE(helper.HandleRangeType(kzoRangeRequest_None, nullptr, nullptr, resp.p));
    EXPECT_EQ(-1, resp.p->StatusCode);
}

TEST(ILibWebServerStreamingHelperTest, ContentLengthAndConnectionTable)
{
    // No row expects both a length and a close. A row with neither is the HTTP/1.1 client that
    // accepts chunking, where the chunks themselves mark the end of the body.
    struct Case {
        const char* version;
        bool noChunking, feature11, live, exact;
        bool length, close;
    } cases[] = {
        {"1.1", false, false, false, false, false, false},
        {"1.0", false, false, false, false, true, false},
        {"1.1", true, false, false, false, true, false},
        {"1.1", false, true, false, false, false, true},
        {"1.0", false, true, false, false, false, true},
        {"1.0", false, false, true, false, false, true},
        {"1.1", true, false, true, false, false, true},
        {"1.1", true, true, false, false, false, true},
        // A body of exact length: every client gets the length, chunking or not.
        {"1.1", false, false, false, true, true, false},
        {"1.0", false, false, false, true, true, false},
        {"1.1", true, false, false, true, true, false},
        {"1.1", false, true, false, true, false, true},
        {"1.1", false, false, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + (c.noChunking ? " nochunk" : "") + (c.feature11 ? " f11" : "")
                     + (c.live ? " live" : "") + (c.exact ? " exact" : ""));
        ILibWebServerStreamingHelper helper(new ILibWebServerStreamingHelperInfo());
        Packet req;
        ILibSetVersion(req.p, c.version, 3);
        req.p->NoChunking = c.noChunking;
        helper.GetInfo()->SetRequesterPacketHeader(req.p);
        // The column is the reverse of the flag: feature11 true means no length may be given. Such
        // rows close the connection, even when the exact length is known, and live rows do the
        // same.
        helper.GetInfo()->mfProvideHTPPContentLength = !c.feature11;
        helper.GetInfo()->mfIsLive = c.live;
        helper.GetInfo()->mfExactLength = c.exact;
        // Set in every row, so a missing header comes from the rules and not from a missing
        // length.
        helper.GetInfo()->mContentLength = zouint64(1000u);
        Packet resp;
        helper.AddContentLengthHeader(resp.p);
        helper.AddConnectionCloseHeader(resp.p);
        EXPECT_EQ(c.length ? "1000" : "(none)", Header(resp.p, "CONTENT-LENGTH"));
        EXPECT_EQ(c.close ? "close" : "(none)", Header(resp.p, "CONNECTION"));
    }
}

TEST(ILibWebServerStreamingHelperTest, ReadSizes)
{
    ILibWebServerStreamingHelper helper(new ILibWebServerStreamingHelperInfo());
    Packet req;
    ILibAddHeader(req.p, "Range", "bytes=990-");
    zoHTTPRangeRequester r(req.p, zouint64(1000u), nullptr);
    unsigned size = 0;
    // The range 990- of 1000 bytes has 10 left, less than the 32768 offered, so the read is cut to
    // 10.
    EXPECT_EQ(0, helper.GetRangeRequestReadSize(&r, &size, 32768));
    EXPECT_EQ(10u, size);
    helper.DoneRangeRequestReadSize(&r, 10);
    // Once the 10 bytes are reported as done the result is 1, nothing left to read.
    EXPECT_EQ(1, helper.GetRangeRequestReadSize(&r, &size, 32768));
    // A live stream ignores the used-up range: the same requester now gets the full buffer size.
    helper.GetInfo()->mfIsLive = true;
    EXPECT_EQ(0, helper.GetRangeRequestReadSize(&r, &size, 32768));
    EXPECT_EQ(32768u, size);
}

class ILibWebServerStreamingClockTest : public ::testing::Test {
protected:
    void SetUp() override { zoTime_SetTestClock(1000000); }
    // The test clock is shared by the whole process, so it must be cleared or later tests would
    // run on stopped time.
    void TearDown() override { zoTime_ClearTestClock(); }
};

TEST_F(ILibWebServerStreamingClockTest, StallTimer)
{
    ILibWebServerStreamingHelper helper(new ILibWebServerStreamingHelperInfo());
    helper.StartStalling(); // the stream tolerates stalling: never runs
    unsigned long left = 0;
    EXPECT_FALSE(helper.GetRemaingStallingTime(&left));
    // Without stalling support the next StartStalling does start the timer, with 30000 ms to go.
    helper.GetInfo()->mfStreamSupport_ConnectionStalling = false;
    helper.StartStalling();
    ASSERT_TRUE(helper.GetRemaingStallingTime(&left));
    EXPECT_EQ(30000u, left);
    zoTime_AdvanceTestClock(29999);
    EXPECT_FALSE(helper.StallingTimedOut());
    // The limit is inclusive: 29999 ms is still in time, 30000 ms is not.
    zoTime_AdvanceTestClock(1);
    EXPECT_TRUE(helper.StallingTimedOut());
    helper.StopStalling();
    // Stopping forgets the start time, so the expired timer no longer counts although the clock
    // has not moved back.
    EXPECT_FALSE(helper.StallingTimedOut());
}

TEST_F(ILibWebServerStreamingClockTest, SenderPacing)
{
    zoMediaInfo media;
    media.Set("fs", (uint64_t)10000000);
    media.Set("du", (uint64_t)100);
    ILIbWebServerSenderPacedInfo pace;
    pace.SetInfo(&media);
    // The rate is size over duration: 10000000 bytes in 100 seconds give 100000 bytes per second.
    EXPECT_EQ(100000u, pace.GetRate().GetValue());
    // First second: one chunk.
    EXPECT_EQ(32768u, pace.GetSendSize(32768));
    pace.AddSentSize(32768);
    EXPECT_EQ(0u, pace.GetSendSize(32768));
    EXPECT_EQ(250, pace.GetDelay());
    zoTime_AdvanceTestClock(1000);
    uint64_t sent = 32768;
    // After one second 100000 bytes are due in total, not on top of the first chunk. The remaining
    // 67232 go out as 32768, 32768 and 1696, and then the size drops to 0 and ends the loop.
    while (pace.GetSendSize(32768) != 0) {
        unsigned n = pace.GetSendSize(32768);
        pace.AddSentSize(n);
        sent += n;
    }
    EXPECT_EQ(100000u, sent);
    EXPECT_EQ(250, pace.GetDelay());
    zoTime_AdvanceTestClock(1000);
    EXPECT_EQ(0, pace.GetDelay());
    // Two seconds allow 200000 bytes and 100000 are sent, so the rest is offered at once when the
    // caller sets no smaller limit.
    EXPECT_EQ(100000u, pace.GetSendSize(UINT32_MAX));

    // No "du" or no "fs": not paced.
    for (const char* drop : {"du", "fs"}) {
        // Works on a copy, so each pass lacks just one of the two values.
        zoMediaInfo partial = media;
        partial.Remove(drop);
        ILIbWebServerSenderPacedInfo p;
        p.SetInfo(&partial);
        // A delay of -1 means no pacing, as opposed to 0, which means send now; the size asked for
        // is then granted whole.
        EXPECT_EQ(-1, p.GetDelay());
        EXPECT_EQ(32768u, p.GetSendSize(32768));
    }
}

} // namespace
