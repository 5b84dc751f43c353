/*
 * Builds packetheader objects through the ILib calls and checks them by serialising the packet, by
 * looking fields up or by asking the query functions. Two helpers turn the returned C buffers into
 * std::string and release them, so the tests can compare plain values. Each test creates its
 * packets itself and destructs them at the end.
 */
#include "platform/ILib/ILibHTTPPacket.h"
#include "platform/zoLog/zoMemory.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Builds the string from the reported length rather than from a terminator. The buffer belongs to
// the caller and goes back through zoFree.
std::string Raw(const packetheader* p)
{
    int length = 0;
    char* raw = ILibPacket_GetRaw(p, &length);
    std::string s(raw, (size_t)length);
    zoFree(raw);
    return s;
}
std::string Line(const packetheader* p, const char* name)
{
    char* v = ILibGetHeaderLine(p, name, -1);
    if (v == nullptr)
        return "<none>";
    std::string s(v);
    zoFree(v);
    return s;
}
} // namespace

TEST(ILibHTTPPacketTest, BuildsARequestWithFieldsInOrder)
{
    packetheader* p = ILibCreateEmptyPacket();
    ASSERT_EQ(0, ILibSetVersion(p, "1.1", 3));
    ASSERT_EQ(0, ILibSetDirective(p, "GET", -1, "/desc.xml", -1));
    ASSERT_EQ(0, ILibAddHeader(p, "HOST", "192.168.1.2:8200"));
    // The blanks around the value are dropped when it is stored, while the one inside it stays, as
    // the serialised text below shows.
    ASSERT_EQ(0, ILibAddHeader(p, "User-Agent", "  Zolt/1.1, UPnP/1.0 "));
    EXPECT_EQ("GET /desc.xml HTTP/1.1\r\nHOST: 192.168.1.2:8200\r\nUser-Agent: Zolt/1.1, UPnP/1.0\r\n\r\n", Raw(p));
    EXPECT_EQ(ILibMethod_GET, ILibRequestGetMethod(p));
    ILibDestructPacket(p);
}

TEST(ILibHTTPPacketTest, BuildsAnAnswer)
{
    // No version is set here, so the "HTTP/1.1" in the output is the default of a new packet.
    packetheader* p = ILibCreateEmptyPacket();
    ASSERT_EQ(0, ILibSetStatusCode(p, 412, "Failed"));
    ILibAddHeader(p, "Content-Length", "0");
    EXPECT_EQ("HTTP/1.1 412 Failed\r\nContent-Length: 0\r\n\r\n", Raw(p));
    ILibDestructPacket(p);
}

TEST(ILibHTTPPacketTest, RefusesTextsThatWouldInjectLines)
{
    packetheader* p = ILibCreateEmptyPacket();
    // A failing setter answers -1. Line breaks are refused in names, values, targets, reasons and
    // versions; a blank is refused in a name, a method or a target, and a name may not be empty.
    EXPECT_EQ(-1, ILibAddHeader(p, "X", "a\r\nSet-Cookie: evil"));
    EXPECT_EQ(-1, ILibAddHeader(p, "X\r\nY", "v"));
    EXPECT_EQ(-1, ILibAddHeader(p, "Bad Name", "v"));
    EXPECT_EQ(-1, ILibAddHeader(p, "", "v"));
    EXPECT_EQ(-1, ILibSetDirective(p, "GET", -1, "/a b", -1));
    EXPECT_EQ(-1, ILibSetDirective(p, "GET", -1, "/a\nb", -1));
    EXPECT_EQ(-1, ILibSetDirective(p, "G T", -1, "/", -1));
    EXPECT_EQ(-1, ILibSetStatusCode(p, 200, "OK\r\nX: y"));
    EXPECT_EQ(-1, ILibSetVersion(p, "1.1\r\n", -1));
    EXPECT_EQ(0, ILibAddHeader(p, "X", "tab\tinside"));
    // Lookup gives the first match, so reading this value also proves that the earlier refused "X"
    // field was not stored.
    EXPECT_EQ("tab\tinside", Line(p, "x"));
    ILibDestructPacket(p);
}

TEST(ILibHTTPPacketTest, LooksFieldsUpWithoutCaseAndRemovesAllOfAName)
{
    packetheader* p = ILibCreateEmptyPacket();
    ILibAddHeader(p, "NT", "upnp:event");
    ILibAddHeader(p, "Sid", "uuid:1");
    ILibAddHeader(p, "sid", "uuid:2");
    ILibAddHeader(p, "Empty", "");
    // Two fields differ only in case, "Sid" and "sid"; the lookup takes the one added first, and
    // the removal below counts both.
    EXPECT_EQ("uuid:1", Line(p, "SID"));
    EXPECT_EQ("", Line(p, "empty"));
    EXPECT_EQ("<none>", Line(p, "NTS"));
    EXPECT_EQ(std::string("NT"), ILibRequestGetHeader(p, "nt")->Field);
    EXPECT_EQ(2, ILibRemoveHeader(p, "SID"));
    EXPECT_FALSE(ILibRequestHasHeader(p, "sid"));
    // Adding after a removal checks that the remaining list is still linked properly: the new
    // field must land behind "Empty".
    ILibAddHeader(p, "After", "1");
    // With neither directive nor status set, the packet serialises as an answer with status 200
    // and an empty reason, which leaves the blank before the line end.
    EXPECT_EQ("HTTP/1.1 200 \r\nNT: upnp:event\r\nEmpty: \r\nAfter: 1\r\n\r\n", Raw(p));
    ILibDestructPacket(p);
}

TEST(ILibHTTPPacketTest, CloneIsDeepAndKeepsFlags)
{
    packetheader* p = ILibCreateEmptyPacket();
    ILibSetDirective(p, "HEAD", -1, "/x", -1);
    ILibAddHeader(p, "A", "1");
    p->NoChunking = 1;
    p->ReceivingAddress = 0x0100007f;
    packetheader* c = ILibClonePacket(p);
    // The original goes first, so a clone that still shared any of the strings read below would be
    // reading freed memory.
    ILibDestructPacket(p);
    EXPECT_EQ(ILibMethod_HEAD, ILibRequestGetMethod(c));
    EXPECT_EQ(1, c->NoChunking);
    EXPECT_EQ(0x0100007fu, c->ReceivingAddress);
    EXPECT_EQ("1", Line(c, "a"));
    ILibAddHeader(c, "B", "2");
    // LastField has to follow the clone's own list; a pointer copied from the original would lead
    // the append astray.
    EXPECT_EQ(std::string("B"), c->LastField->Field);
    ILibDestructPacket(c);
    EXPECT_EQ(nullptr, ILibClonePacket(nullptr));
}

TEST(ILibHTTPPacketTest, RequestQueries)
{
    struct Case {
        const char* version;
        const char* field;
        const char* value;
        int v11;
        int close;
        int pragma;
    };
    // The last three columns are the expected answers. Names and tokens match without regard to
    // case and anywhere in a comma list, so "TE, Close" counts as close. A token must match whole:
    // "closed" and "getIfoFileURI.dlna.orgx" do not count, but a token followed by ="x" does.
    const Case cases[] = {
        {"1.1", "Connection", "keep-alive", 1, 0, 0},
        {"1.1", "connection", "TE, Close", 1, 1, 0},
        {"1.0", "Pragma", "no-cache, getIfoFileURI.dlna.org", 0, 0, 1},
        {"1.0", "PRAGMA", "GETIFOFILEURI.DLNA.ORG=\"x\"", 0, 0, 1},
        {"2.0", "Pragma", "getIfoFileURI.dlna.orgx", 1, 0, 0},
        {"1.1", "Connection", "closed", 1, 0, 0},
    };
    for (const Case& c : cases) {
        packetheader* p = ILibCreateEmptyPacket();
        ILibSetVersion(p, c.version, -1);
        ILibAddHeader(p, c.field, c.value);
        EXPECT_EQ(c.v11, ILibRequestIsV11OrBetter(p)) << c.value;
        EXPECT_EQ(c.close, ILibRequestHasConnectionClose(p)) << c.value;
        EXPECT_EQ(c.pragma, ILibRequestHasPragma(p, "getIfoFileURI.dlna.org")) << c.value;
        ILibDestructPacket(p);
    }
}

TEST(ILibHTTPPacketTest, NoCacheFieldsFollowTheRequestVersion)
{
    packetheader* request = ILibCreateEmptyPacket();
    packetheader* answer = ILibCreateEmptyPacket();
    // The flag 0 must leave the answer without any field.
    ILibSetNoCacheHeaders(answer, 0, request);
    EXPECT_EQ(nullptr, answer->FirstField);
    ILibSetNoCacheHeaders(answer, 1, request);
    EXPECT_EQ("no-cache", Line(answer, "Cache-Control"));
    ILibSetVersion(request, "1.0", 3);
    ILibRemoveHeader(answer, "Cache-Control");
    ILibSetNoCacheHeaders(answer, 1, request);
    EXPECT_EQ("no-cache", Line(answer, "Pragma"));
    EXPECT_EQ("<none>", Line(answer, "Cache-Control"));
    ILibDestructPacket(request);
    ILibDestructPacket(answer);
}

TEST(ILibHTTPPacketTest, LogsOneRecordPerLine)
{
    LogCapture capture;
    packetheader* p = ILibCreateEmptyPacket();
    ILibSetStatusCode(p, 200, "OK");
    ILibAddHeader(p, "Server", "Zolt/1.1");
    ILibLogPacket(p, 11);
    // Each line becomes a record indented by two blanks and ended by a single LF instead of CRLF.
    EXPECT_TRUE(capture.Has("  HTTP/1.1 200 OK\n"));
    EXPECT_TRUE(capture.Has("  Server: Zolt/1.1\n"));
    ILibDestructPacket(p);
}
