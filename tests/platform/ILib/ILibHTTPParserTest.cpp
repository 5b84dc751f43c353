/*
 * Feeds HTTP text to ILibHTTPParser and checks framing, head fields, limits and buffering. Most
 * cases go through Parse, which loops over feeding, reading the body and consuming it, and returns
 * an Outcome to compare; the others drive the parser by hand to see how many bytes a single call
 * takes. A message counts as good only when the result is 0 and the parser also reports it
 * complete, since input that merely ends early is no error.
 */
#include "platform/ILib/ILibHTTPParser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What is left of a run after its parser is destroyed. The body is gathered across feeds, and used
// counts the input bytes taken in total.
struct Outcome {
    int result = 0;
    bool complete = false;
    std::string body;
    size_t used = 0;
};

// Feeds the text whole or one byte at a time, consuming the body as it comes.
Outcome Parse(ILibHTTPParser_Kind kind, const std::string& text, bool byteWise, ILibHTTPParser_Limits limits = {},
            bool eof = false, bool head = false)
{
    Outcome out;
    ILibHTTPParser* p = ILibHTTPParser_Create(kind, &limits);
    // Has to be set before the first byte is fed, because it decides whether a body is expected
    // after the head.
    ILibHTTPParser_ExpectHeadAnswer(p, head);
    size_t pos = 0;
    // Stops at the end of the first message too, so bytes behind it are not fed again.
    while (pos < text.size() && !ILibHTTPParser_Complete(p)) {
        size_t n = byteWise ? 1 : text.size() - pos;
        size_t used = 0;
        out.result = ILibHTTPParser_Feed(p, text.data() + pos, n, &used);
        // Advances by what the parser took, which may be less than what was offered.
        pos += used;
        size_t length = 0;
        // The body is collected before the result is looked at, so bytes decoded ahead of a
        // failure are kept. The case "chunk without CRLF" relies on it: it fails, yet expects the
        // body "a".
        char* body = ILibHTTPParser_Body(p, &length);
        out.body.append(body, length);
        ILibHTTPParser_Consume(p, length);
        if (out.result != 0)
            break;
    }
    // Closing matters for an answer without a length, whose body ends only there. After a failure
    // the end is not reported.
    if (eof && out.result == 0)
        ILibHTTPParser_Eof(p);
    out.complete = ILibHTTPParser_Complete(p) != 0;
    out.used = pos;
    ILibHTTPParser_Destroy(p);
    return out;
}

// One row of the framing table. With eof set, the connection is closed after the text, and result
// and complete are what must hold then.
struct Case {
    const char* name;
    ILibHTTPParser_Kind kind;
    std::string text;
    int result;
    bool complete;
    std::string body;
    bool eof;
};

} // namespace

TEST(ILibHTTPParserTest, FramesBodiesAndRefusesWhatCannotBeTrusted)
{
    const auto Req = ILibHTTPParser_Request;
    const auto Res = ILibHTTPParser_Response;
    // In the chunked row, "5;x=1" announces five bytes and its extension is skipped, "A" is
    // hexadecimal for ten, and "0" ends the data before the trailer "T: v", giving
    // "hello0123456789". A 204 has no body although its Content-Length says 7. The answer cut
    // short promises 10 bytes and brings 5: the result stays 0, but it is not complete.
    // Contradicting lengths, or a length next to chunked in a request, fail because the end of the
    // body would be ambiguous.
    const Case cases[] = {
        {"get without body", Req, "GET / HTTP/1.1\r\nHost: a\r\n\r\n", 0, true, "", false},
        {"bare LF lines", Req, "GET / HTTP/1.0\nHost: a\n\n", 0, true, "", false},
        {"leading empty lines", Req, "\r\n\r\nGET / HTTP/1.1\r\n\r\n", 0, true, "", false},
        {"length body", Req, "POST /c HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", 0, true, "hello", false},
        {"chunked body with extension and trailer", Req,
         "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5;x=1\r\nhello\r\nA\r\n0123456789\r\n0\r\nT: v\r\n\r\n",
         0, true, "hello0123456789", false},
        {"chunked last after gzip", Res, "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n1\r\nz\r\n0\r\n\r\n",
         0, true, "z", false},
        {"answer until close", Res, "HTTP/1.0 200 OK\r\n\r\nall of it", 0, true, "all of it", true},
        {"answer cut short by close", Res, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort", 0, false, "short",
         true},
        {"204 has no body", Res, "HTTP/1.1 204 No Content\r\nContent-Length: 7\r\n\r\n", 0, true, "", false},
        {"100 continue alone", Res, "HTTP/1.1 100 Continue\r\n\r\n", 0, true, "", false},
        {"answer without reason", Res, "HTTP/1.1 200\r\nContent-Length: 0\r\n\r\n", 0, true, "", false},
        {"folded field", Res, "HTTP/1.1 200 OK\r\nX: a\r\n  b\r\nContent-Length: 0\r\n\r\n", 0, true, "", false},
        {"two different lengths", Req, "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", -1,
         false, "", false},
        {"length and chunked in a request", Req,
         "POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", -1, false, "", false},
        {"signed length", Req, "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", -1, false, "", false},
        {"huge length", Req, "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", -1, false, "", false},
        {"blank before colon", Req, "GET / HTTP/1.1\r\nHost : a\r\n\r\n", -1, false, "", false},
        {"no colon", Req, "GET / HTTP/1.1\r\nHost\r\n\r\n", -1, false, "", false},
        {"control in target", Req, std::string("GET /\x01 HTTP/1.1\r\n\r\n"), -1, false, "", false},
        {"not http", Req, "HELLO\r\n\r\n", -1, false, "", false},
        {"bad version", Res, "HTTP/x 200 OK\r\n\r\n", -1, false, "", false},
        {"bad status", Res, "HTTP/1.1 20 OK\r\n\r\n", -1, false, "", false},
        {"bad chunk size", Req, "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", -1, false, "", false},
        {"chunk without CRLF", Req, "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n", -1, false, "a",
         false},
        {"chunk size overflow", Req,
         "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFF\r\n", -1, false, "", false},
        {"unknown coding in a request", Req, "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", -1, false, "", false},
    };
    for (const Case& c : cases) {
        // Feeding byte by byte puts a break between any two bytes, inside line ends, numbers and
        // names, and must give the same outcome as one large feed.
        for (bool byteWise : {false, true}) {
            Outcome o = Parse(c.kind, c.text, byteWise, {}, c.eof);
            EXPECT_EQ(c.result, o.result) << c.name << (byteWise ? " (bytewise)" : "");
            EXPECT_EQ(c.complete, o.complete) << c.name << (byteWise ? " (bytewise)" : "");
            EXPECT_EQ(c.body, o.body) << c.name << (byteWise ? " (bytewise)" : "");
        }
    }
}

TEST(ILibHTTPParserTest, ReadsTheHeadFields)
{
    // The first colon ends the name, so "nt:uuid:abc  " gives the value "uuid:abc". The blank
    // after the colon is optional and trailing blanks are dropped.
    const std::string text = "HTTP/1.1 200 OK\r\nSERVER:Linux/1.0 UPnP/1.0\r\nnt:uuid:abc  \r\nContent-Length: 2\r\n\r\nok";
    ILibHTTPParser* p = ILibHTTPParser_Create(ILibHTTPParser_Response, nullptr);
    size_t used = 0;
    ASSERT_EQ(0, ILibHTTPParser_Feed(p, text.data(), text.size(), &used));
    ASSERT_TRUE(ILibHTTPParser_Complete(p));
    // The head is read while the parser lives, and the test does not destruct it separately.
    packetheader* h = ILibHTTPParser_Head(p);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(200, h->StatusCode);
    EXPECT_EQ(std::string("OK"), h->StatusData);
    EXPECT_EQ(std::string("1.1"), h->Version);
    EXPECT_EQ(std::string("SERVER"), h->FirstField->Field);
    EXPECT_EQ(std::string("Linux/1.0 UPnP/1.0"), h->FirstField->FieldData);
    EXPECT_EQ(std::string("uuid:abc"), ILibRequestGetHeader(h, "NT")->FieldData);
    EXPECT_EQ(2, ILibHTTPParser_ContentLength(p));
    ILibHTTPParser_Destroy(p);
}

TEST(ILibHTTPParserTest, StopsAtTheEndOfAMessageSoPipelinedOnesWait)
{
    const std::string two = "GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n";
    ILibHTTPParser* p = ILibHTTPParser_Create(ILibHTTPParser_Request, nullptr);
    size_t used = 0;
    ASSERT_EQ(0, ILibHTTPParser_Feed(p, two.data(), two.size(), &used));
    // The first request is 15 characters of request line plus two CRLF, 19 bytes; the second one
    // stays with the caller.
    EXPECT_EQ(19u, used);
    EXPECT_EQ(std::string("/a"), ILibHTTPParser_Head(p)->DirectiveObj);
    size_t more = 0;
    ASSERT_EQ(0, ILibHTTPParser_Feed(p, two.data() + used, two.size() - used, &more));
    EXPECT_EQ(0u, more); // nothing is taken before Next
    // Next makes the parser ready for another message. The offset is still 19, since the feed in
    // between took nothing.
    ILibHTTPParser_Next(p);
    ASSERT_EQ(0, ILibHTTPParser_Feed(p, two.data() + used, two.size() - used, &more));
    EXPECT_EQ(std::string("/b"), ILibHTTPParser_Head(p)->DirectiveObj);
    ILibHTTPParser_Destroy(p);
}

TEST(ILibHTTPParserTest, LimitsGiveTheirOwnFailures)
{
    // At most 64 bytes of head, 2 fields and 8 bytes of body. The inputs below each go beyond just
    // one of these, so the failure code is unambiguous.
    ILibHTTPParser_Limits small{64, 2, 8};
    // 118 bytes in all, well over the 64 allowed.
    std::string longHead = "GET /" + std::string(100, 'a') + " HTTP/1.1\r\n\r\n";
    EXPECT_EQ(ILibHTTPParser_HeaderTooLarge, Parse(ILibHTTPParser_Request, longHead, false, small).result);
    EXPECT_EQ(ILibHTTPParser_TooManyHeaders,
              Parse(ILibHTTPParser_Request, "GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC: 3\r\n\r\n", false, small).result);
    // The announced length of 9 is enough to fail; no body byte was sent.
    EXPECT_EQ(ILibHTTPParser_BodyTooLarge,
              Parse(ILibHTTPParser_Request, "POST / HTTP/1.1\r\nContent-Length: 9\r\n\r\n", false, small).result);
    // The limit counts the whole body, not what is buffered: Parse has already consumed the first
    // 5 bytes when the chunk of 4 is announced, and 5 + 4 exceeds 8.
    EXPECT_EQ(ILibHTTPParser_BodyTooLarge,
              Parse(ILibHTTPParser_Request, "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n4\r\n",
                  true, small)
                  .result);
    // Nothing announces a length here, so the failure has to come from counting the bytes that
    // arrive.
    EXPECT_EQ(ILibHTTPParser_BodyTooLarge,
              Parse(ILibHTTPParser_Response, "HTTP/1.0 200 OK\r\n\r\n0123456789", false, small).result);
    // An endless head without an empty line stops at the limit, even byte by byte.
    std::string endless = "GET / HTTP/1.1\r\n" + std::string(200, 'x');
    EXPECT_EQ(ILibHTTPParser_HeaderTooLarge, Parse(ILibHTTPParser_Request, endless, true, small).result);
}

TEST(ILibHTTPParserTest, AHeadAnswerHasNoBodyWhateverItsLength)
{
    // The last argument marks the answer as one to HEAD. Without it the parser would go on waiting
    // for 1000 bytes.
    Outcome o = Parse(ILibHTTPParser_Response, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", false, {}, false, true);
    EXPECT_TRUE(o.complete);
    EXPECT_EQ("", o.body);
}

TEST(ILibHTTPParserTest, BufferLimitHoldsBytesBackUntilConsumed)
{
    const std::string text = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789";
    ILibHTTPParser* p = ILibHTTPParser_Create(ILibHTTPParser_Response, nullptr);
    size_t used = 0;
    // The last argument lets at most 4 body bytes wait in the buffer. The feed takes the head and
    // "0123" and leaves 6 bytes with the caller, without failing.
    ASSERT_EQ(0, ILibHTTPParser_Feed(p, text.data(), text.size(), &used, 4));
    size_t length = 0;
    char* body = ILibHTTPParser_Body(p, &length);
    EXPECT_EQ("0123", std::string(body, length));
    EXPECT_EQ(text.size() - 6, used);
    // Consuming "01" leaves "23" and makes room for two more bytes, so the next feed takes "45"
    // and the buffer reads "2345". Six of ten bytes are in by then, so the message is not
    // complete.
    ILibHTTPParser_Consume(p, 2);
    size_t more = 0;
    ASSERT_EQ(0, ILibHTTPParser_Feed(p, text.data() + used, text.size() - used, &more, 4));
    body = ILibHTTPParser_Body(p, &length);
    EXPECT_EQ("2345", std::string(body, length));
    EXPECT_FALSE(ILibHTTPParser_Complete(p));
    ILibHTTPParser_Destroy(p);
}
