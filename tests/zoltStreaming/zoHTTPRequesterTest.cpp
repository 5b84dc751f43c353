// Byte-range and time-seek requesters against the request texts clients send.
#include "zoltStreaming/zoHTTPRangeRequester.h"
#include "zoltStreaming/zoHTTPTimeRequester.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Feeds header texts to the range and time requesters and checks the type, the ranges or times,
// and the answer headers they produce. Parsing happens in the constructors, so each case fills its
// packet first and builds the requester from it afterwards. Types of zero and above are usable
// requests and negative ones are refusals. The time-and-byte requester wraps a time requester and
// gets its byte range later, through SetRange.
struct Packet {
    Packet() : p(ILibCreateEmptyPacket()) {}
    ~Packet() { ILibDestructPacket(p); }
    // Returns the packet so that calls can be chained. Adding the same name twice is how the tests
    // send repeated headers.
    Packet& Add(const char* name, const std::string& value)
    {
        ILibAddHeader(p, name, value.c_str());
        return *this;
    }
    packetheader* p;
};

struct RangeCase {
    const char* value; // null: no header
    int type;
    // The second number is a count of bytes and not the end offset: "bytes=0-499" is {0, 500}. An
    // empty list on a row with a usable type means the ranges are not compared.
    std::vector<std::pair<uint64_t, uint64_t>> ranges; // start, left
};

// Builds n ranges of 5 bytes with gaps between them, such as "bytes=0-4,10-14" for 2, so they
// never overlap and only their number can matter.
std::string ManyRanges(int n)
{
    std::string v = "bytes=";
    for (int i = 0; i < n; ++i)
        v += (i ? "," : "") + std::to_string(i * 10) + "-" + std::to_string(i * 10 + 4);
    return v;
}

TEST(zoHTTPRangeRequesterTest, RangeHeaderTable)
{
    // The table keeps pointers into these two strings, so they must outlive it.
    static const std::string seventeen = ManyRanges(17);
    static const std::string sixteen = ManyRanges(16);
    // Ends past the last byte are clipped, so 500-2000 leaves 500 bytes, and a suffix longer than
    // the body means all of it. A bad start is -2, while a bad end or suffix number, or a start at
    // or past the size, is -1. Ranges that overlap, or more than 16 of them, fall back to the full
    // content as type 2.
    const RangeCase cases[] = {
        {nullptr, 2, {{0, 1000}}},
        {"bytes=0-499", 0, {{0, 500}}},
        {"bytes=500-", 0, {{500, 500}}},
        {"bytes=500-2000", 0, {{500, 500}}},
        {"bytes=999-999", 0, {{999, 1}}},
        {"bytes=1000-", -1, {}},
        {"bytes=1000-1200", -1, {}},
        {"bytes=5-x", -1, {}},
        {"bytes=-x", -1, {}},
        {"bytes=-0", -1, {}},
        {"bytes=x-5", -2, {}},
        {"bytes=9-5", -2, {}},
        {"bytes=-", -2, {}},
        {"bytes=5", -2, {}},
        {"items=0-5", -2, {}},
        {"bytes 0-5", -2, {}},
        {"BYTES=0-9", 0, {{0, 10}}},
        {"bytes=-500", 0, {{500, 500}}},
        {"bytes=-1000", 0, {{0, 1000}}},
        {"bytes=-5000", 0, {{0, 1000}}},
        {"bytes=0-9,-10", 1, {{0, 10}, {990, 10}}},
        {"bytes=0-9,20-29", 1, {{0, 10}, {20, 10}}},
        {"bytes=0-9,x-29", -2, {{0, 10}}},
        {"bytes=0-,0-", 2, {{0, 1000}}},
        {"bytes=0-99,50-60", 2, {{0, 1000}}},
        {seventeen.c_str(), 2, {{0, 1000}}},
        {sixteen.c_str(), 1, {}},
        {"bytes=123456789012345678901-", -2, {}},
        {"bytes=0-123456789012345678901", -1, {}},
        {"bytes=00000000000000000001-", 0, {{1, 999}}},
        {"bytes=+5-9", -2, {}},
        {"bytes= 5-9", -2, {}},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(none)");
        Packet req;
        if (c.value != nullptr)
            req.Add("Range", c.value);
        zoHTTPRangeRequester r(req.p, zouint64(1000u), nullptr);
        EXPECT_EQ(c.type, r.GetRangeType());
        EXPECT_STREQ("byte", r.GetType());
        // Only the row with sixteen ranges stops here. Refused rows go on, since they must hold no
        // range, or just those read before the bad one, as in "bytes=0-9,x-29".
        if (c.ranges.empty() && c.type >= 0)
            continue;
        // Stops the test on a wrong count, because the loop below would otherwise ask for ranges
        // that do not exist.
        ASSERT_EQ((long)c.ranges.size(), r.GetRangeCount());
        uint64_t sum = 0;
        for (size_t i = 0; i < c.ranges.size(); ++i) {
            EXPECT_EQ(c.ranges[i].first, r.GetRange((long)i)->mRangeStart.GetValue());
            EXPECT_EQ(c.ranges[i].second, r.GetRange((long)i)->mBytesLeft.GetValue());
            sum += c.ranges[i].second;
        }
        // The content length is the sum over the ranges: 20 for "bytes=0-9,20-29".
        EXPECT_EQ(sum, r.GetContentLength().GetValue());
    }
}

TEST(zoHTTPRangeRequesterTest, CurrentRangeAdvances)
{
    Packet req;
    req.Add("RANGE", "bytes=0-9,20-29");
    zoHTTPRangeRequester r(req.p, zouint64(1000u), nullptr);
    // The answer for 0-9 is 9, one less than the ten bytes the range holds.
    EXPECT_EQ(9u, r.GetCurrentRangeSize().GetValue());
    // The call does more than ask: it finishes the current range and moves to the next, and
    // returns true only when none is left.
    EXPECT_FALSE(r.CurrentRangeComplete());
    EXPECT_EQ(20u, r.GetCurrentRange()->mRangeStart.GetValue());
    EXPECT_TRUE(r.CurrentRangeComplete());
    EXPECT_EQ(nullptr, r.GetCurrentRange());
    // With no current range the size is the maximum value and not 0, while the content length has
    // dropped to 0.
    EXPECT_TRUE(r.GetCurrentRangeSize() == kzouint64_Max);
    EXPECT_EQ(0u, r.GetContentLength().GetValue());
}

TEST(zoHTTPRangeRequesterTest, UnknownSizeIgnoresRange)
{
    Packet req;
    req.Add("Range", "bytes=0-9");
    // The maximum value marks an unknown size. No range can be checked against it, so the header
    // is ignored and the length stays unknown.
    zoHTTPRangeRequester r(req.p, kzouint64_Max, nullptr);
    EXPECT_EQ(kzoRangeRequest_FullContent, r.GetRangeType());
    EXPECT_TRUE(r.GetContentLength() == kzouint64_Max);
}

TEST(zoHTTPRangeRequesterTest, FirstHeaderCountsAndTypeConstructor)
{
    Packet req;
    // The second value would be refused on its own, so type 0 shows that only the first header is
    // read.
    req.Add("Range", "bytes=0-9").Add("Range", "bytes=x");
    zoHTTPRangeRequester r(req.p, zouint64(1000u), nullptr);
    EXPECT_EQ(0, r.GetRangeType());
    // Given a type, the constructor leaves the Range header unread, which is why the count below
    // is 0.
    zoHTTPRangeRequester redirect(req.p, (zoRangeRequestType)kzoRangeRequest_LocalRedirect, nullptr);
    EXPECT_EQ(4, redirect.GetRangeType());
    EXPECT_EQ(0, redirect.GetRangeCount());
}

TEST(zoHTTPContentRangeRequesterTest, ResponseTable)
{
    struct Case {
        const char* length;
        const char* range;
        int type;
        // For a valid row this is the total after the slash, 1000, and not the 100 bytes of the
        // range. A refused row keeps the total if it was read: 100-50/1000 still gives 1000.
        uint64_t contentLength;
        long ranges;
    } cases[] = {
        {nullptr, "bytes 0-99/1000", 0, 1000, 1},
        {nullptr, "bytes 0-99/*", -1, 0, 0},
        {nullptr, "bytes 100-50/1000", -2, 1000, 0},
        {nullptr, "bytes 0-1000/1000", -1, 1000, 0},
        {nullptr, "bytes 0-99", -2, 0, 0},
        {nullptr, "items 0-99/1000", -2, 0, 0},
        {nullptr, "bytes 0-99/", -2, 0, 0},
        {"500", nullptr, 2, 500, 0},
        {nullptr, nullptr, 2, 0, 0},
        {"x", nullptr, 2, UINT64_MAX, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range ? c.range : "(none)");
        Packet resp;
        if (c.length)
            resp.Add("Content-Length", c.length);
        if (c.range)
            resp.Add("Content-Range", c.range);
        // The size passed in does not replace a missing length: with neither header the expected
        // length is 0, and with an unreadable Content-Length it is the maximum value.
        zoHTTPContentRangeRequester r(resp.p, zouint64(1000u));
        EXPECT_EQ(c.type, r.GetRangeType());
        EXPECT_EQ(c.contentLength, r.GetContentLength().GetValue());
        EXPECT_EQ(c.ranges, r.GetRangeCount());
        // Only the first row holds a range, 0-99, so its start and its 100 bytes are written out
        // here.
        if (c.ranges == 1) {
            EXPECT_EQ(0u, r.GetCurrentRange()->mRangeStart.GetValue());
            EXPECT_EQ(100u, r.GetCurrentRange()->mBytesLeft.GetValue());
        }
    }
}

// One entry in values becomes one header. The duration is in seconds, with 0 for unknown, but
// start and end are in milliseconds.
struct TimeCase {
    std::vector<std::string> values;
    uint64_t duration;
    int type;
    uint64_t start, end;
    const char* header; // TimeSeekRange.DLNA.org value when valid
};

TEST(zoHTTPTimeRequesterTest, TimeSeekTable)
{
    // An open end takes the duration, so "npt=5-" of 100 seconds ends at 100000. With an unknown
    // duration only a start of 0 is accepted, and the total is written as "*". An end past the
    // duration is -1, a malformed or reversed range is -4, and no header at all is -5. Two headers
    // are refused even when they are equal, unlike Range, where the first one counts.
    const TimeCase cases[] = {
        {{}, 100, -5, 0, 0, nullptr},
        {{"npt=10-20"}, 100, 5, 10000, 20000, "npt=10-20/100"},
        {{"npt=10.500-"}, 100, 5, 10500, 100000, "npt=10.500-100/100"},
        {{"npt=00:01:00-00:02:00"}, 200, 5, 60000, 120000, "npt=60-120/200"},
        {{"NPT=5-"}, 100, 5, 5000, 100000, "npt=5-100/100"},
        {{"npt=0.007-"}, 100, 5, 7, 100000, "npt=0.007-100/100"},
        {{"npt=83.5-"}, 100, 5, 83500, 100000, "npt=83.500-100/100"},
        {{"npt=20-10"}, 100, -4, 0, 0, nullptr},
        {{"npt=10"}, 100, -4, 0, 0, nullptr},
        {{"npt=1-2-3"}, 100, -4, 0, 0, nullptr},
        {{"range=5-"}, 100, -4, 0, 0, nullptr},
        {{"npt5-"}, 100, -4, 0, 0, nullptr},
        {{"npt=x-"}, 100, -4, 0, 0, nullptr},
        {{"npt=1-y"}, 100, -4, 0, 0, nullptr},
        {{"npt=10-200"}, 100, -1, 0, 0, nullptr},
        {{"npt=0-"}, 0, 5, 0, 0, "npt=0-0/*"},
        {{"npt=5-"}, 0, -4, 0, 0, nullptr},
        {{"npt=0-1"}, 0, -1, 0, 0, nullptr},
        {{"npt=1-2", "npt=1-2"}, 100, -4, 0, 0, nullptr},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.values.empty() ? "(none)" : c.values[0]);
        Packet req;
        for (const std::string& v : c.values)
            req.Add("TimeSeekRange.dlna.org", v);
        zoHTTPTimeRequester t(req.p, zouint64((unsigned long long)c.duration));
        EXPECT_EQ(c.type, t.GetRangeType());
        EXPECT_STREQ("time", t.GetType());
        zouint64 start(0), end(0);
        // The times can be read only from a valid request; for the other types the call returns
        // false.
        EXPECT_EQ(c.type == 5, t.GetStartTime(&start));
        if (c.type != 5) {
            EXPECT_TRUE(t.GetTimeSeekHeaders().IsEmpty());
            continue;
        }
        EXPECT_TRUE(t.GetEndTime(&end));
        EXPECT_EQ(c.start, start.GetValue());
        EXPECT_EQ(c.end, end.GetValue());
        Packet resp;
        t.AddTimeSeekHeaders(resp.p);
        packetheader_field_node* vary = ILibRequestGetHeader(resp.p, "Vary");
        ASSERT_NE(nullptr, vary);
        EXPECT_STREQ("TimeSeekRange.DLNA.org", vary->FieldData);
        EXPECT_STREQ(c.header, ILibRequestGetHeader(resp.p, "TimeSeekRange.DLNA.org")->FieldData);
        // The text form starts with a line break and ends without one, so it can be appended
        // directly after a header line that has not been closed yet.
        EXPECT_EQ(std::string("\r\nVary: TimeSeekRange.DLNA.org\r\nTimeSeekRange.DLNA.org: ") + c.header,
                  t.GetTimeSeekHeaders().c_str());
    }
}

TEST(zoHTTPTimeRequesterTest, NptTexts)
{
    // Milliseconds become seconds with either no fraction or exactly three digits: 83500 is
    // "83.500", 60000 is "60", and 7 is padded to "0.007".
    EXPECT_STREQ("83.500", zoTimeRequest_NPT(zouint64(83500u)).c_str());
    EXPECT_STREQ("60", zoTimeRequest_NPT(zouint64(60000u)).c_str());
    EXPECT_STREQ("0.007", zoTimeRequest_NPT(zouint64(7u)).c_str());
}

TEST(zoHTTPTimeByteRequesterTest, ByteRangeFromTimes)
{
    Packet req;
    req.Add("TimeSeekRange.dlna.org", "npt=0-");
    zoHTTPTimeByteRequester tb(new zoHTTPTimeRequester(req.p, zouint64(100u)));
    EXPECT_STREQ("timebyte", tb.GetType());
    // The type comes from the wrapped time requester, so it is 5 before a byte range has been set.
    EXPECT_EQ(5, tb.GetRangeType());
    // The end byte is inclusive, so 0 to 499 makes 500 bytes. The third value is the total size,
    // written after the slash in the header.
    ASSERT_TRUE(tb.SetRange(zouint64(0u), zouint64(499u), zouint64(500u)));
    EXPECT_EQ(500u, tb.GetContentLength().GetValue());
    EXPECT_EQ(500u, tb.GetContentSize().GetValue());
    Packet resp;
    tb.AddTimeSeekHeaders(resp.p);
    EXPECT_STREQ("npt=0-100/100 bytes=0-499/500", ILibRequestGetHeader(resp.p, "TimeSeekRange.DLNA.org")->FieldData);

    // A start above the end: the range runs from the end byte; the answer keeps the given order.
    ASSERT_TRUE(tb.SetRange(zouint64(300u), zouint64(100u), zouint64(500u)));
    // A second SetRange replaces the earlier range instead of adding one.
    EXPECT_EQ(1, tb.GetRangeCount());
    EXPECT_EQ(100u, tb.GetCurrentRange()->mRangeStart.GetValue());
    // Both ends are counted: from 100 to 300 is 300 - 100 + 1 = 201 bytes.
    EXPECT_EQ(201u, tb.GetCurrentRange()->mBytesLeft.GetValue());
    EXPECT_NE(std::string::npos, std::string(tb.GetTimeSeekHeaders().c_str()).find("bytes=300-100/500"));

    Packet none;
    zoHTTPTimeByteRequester invalid(new zoHTTPTimeRequester(none.p, zouint64(100u)));
    // Without a time header the wrapped request is not valid, so no byte range can be attached to
    // it.
    EXPECT_FALSE(invalid.SetRange(zouint64(0u), zouint64(1u), zouint64(2u)));
}

} // namespace
