/*
 * Checks the SSDP parser, the search builder and the target matcher against fixture files and
 * hand-built texts. Both kinds of text go through one small wrapper that gives the parser a
 * pointer and a length and returns its result, 0 for an accepted message and -1 for a refused one.
 * The filled message is then compared field by field. The search test goes full circle: what the
 * builder writes is parsed again. The tests share only constants, so they do not depend on each
 * other's order.
 */
#include "platform/ILib/ILibSSDPMessage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Binary mode keeps the CR LF line ends as they are in the file. A file that cannot be opened
// yields an empty string and no error, so a caller has to check for that itself.
std::string Fixture(const char* aName)
{
    std::ifstream in(std::string(ONDEX_TESTS_DIR) + "/platform/ILib/ssdp/" + aName, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int Parse(const std::string& aText, ILibSSDPMessage* aMessage)
{
    return ILibSSDPMessage_Parse(aText.data(), aText.size(), aMessage);
}

// The bare id: the parser drops "uuid:" in front and everything from "::" on. NotifyVariations
// shows the same with "uuid:abc-1::urn:...", which gives "abc-1".
const char* const kUDN = "4d696e69-444c-164e-9d41-554e4b4e4f57";
const char* const kServer = "urn:schemas-upnp-org:device:MediaServer:1";

TEST(ILibSSDPMessageTest, RealMinidlnaTexts)
{
    // An empty location and a maxAge of -1 are what the message holds when the text brought no
    // such header, as the byebye row expects.
    struct Case {
        const char* file;
        int type;
        int nts;
        const char* target;
        const char* location;
        int maxAge;
    } cases[] = {
        {"minidlna-alive.txt", ILibSSDP_Notify, ILibSSDP_NTS_Alive, kServer, "http://127.0.0.1:8200/rootDesc.xml", 20},
        {"minidlna-alive-rootdevice.txt", ILibSSDP_Notify, ILibSSDP_NTS_Alive, "upnp:rootdevice",
         "http://127.0.0.1:8200/rootDesc.xml", 20},
        {"minidlna-byebye.txt", ILibSSDP_Notify, ILibSSDP_NTS_ByeBye, kServer, "", -1},
        {"minidlna-response.txt", ILibSSDP_SearchResponse, ILibSSDP_NTS_None, kServer,
         "http://127.0.0.1:8200/rootDesc.xml", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string text = Fixture(c.file);
        // Stops at an unreadable fixture here, where the cause is plain, before it turns up as a
        // parse failure.
        ASSERT_FALSE(text.empty());
        ILibSSDPMessage m;
        ASSERT_EQ(0, Parse(text, &m));
        EXPECT_EQ(c.type, m.mType);
        EXPECT_EQ(c.nts, m.mNTS);
        EXPECT_STREQ(kUDN, m.mUDN);
        EXPECT_STREQ(c.target, m.mTarget);
        EXPECT_STREQ(c.location, m.mLocation);
        EXPECT_EQ(c.maxAge, m.mMaxAge);
    }
    ILibSSDPMessage m;
    // The temporary string is destroyed at the end of this statement and mServer is read
    // afterwards, so the message must hold its own copy of the text and not point into the input.
    ASSERT_EQ(0, Parse(Fixture("minidlna-response.txt"), &m));
    EXPECT_STREQ("Debian DLNADOC/1.50 UPnP/1.0 MiniDLNA/1.3.0", m.mServer);
}

// Variations of an alive NOTIFY: the header block that follows the start line.
TEST(ILibSSDPMessageTest, NotifyVariations)
{
    // Three valid lines that most rows join, and leave out or replace one at a time. Each carries
    // its own CR LF, so they fit together in any order; the blank line that ends the block comes
    // from the row.
    const std::string usn = "USN: uuid:abc-1::urn:schemas-upnp-org:device:MediaServer:1\r\n";
    const std::string nt = "NT: urn:schemas-upnp-org:device:MediaServer:1\r\n";
    const std::string location = "LOCATION: http://10.0.0.5:49152/desc.xml\r\n";
    // maxAge is compared only for accepted messages other than byebye, so the 0 in the refused
    // rows has no meaning.
    struct Case {
        const char* what;
        std::string text;
        int result;
        int maxAge;
    } cases[] = {
        {"blanks after colons", "NOTIFY * HTTP/1.1\r\nCACHE-CONTROL: max-age=1800\r\n" + nt + usn + location +
                                    "NTS: ssdp:alive\r\n\r\n", 0, 1800},
        {"blanks around the equals sign", "NOTIFY * HTTP/1.1\r\nCache-Control: max-age = 60\r\n" + nt + usn +
                                              location + "NTS: ssdp:alive\r\n\r\n", 0, 60},
        {"odd casing, bare LF", "notify * http/1.1\nnt: urn:schemas-upnp-org:device:MediaServer:1\nusn: "
                                "UUID:abc-1\nLocation: HTTP://host.local/d.xml\nnts: SSDP:ALIVE\n"
                                "cache-control: no-cache, MAX-AGE=5\n\n", 0, 5},
        {"huge max-age is clamped", "NOTIFY * HTTP/1.1\r\nCACHE-CONTROL: max-age=99999999999999999999\r\n" + nt +
                                        usn + location + "NTS: ssdp:alive\r\n\r\n", 0, 0x7FFFFFFF},
        {"no cache-control", "NOTIFY * HTTP/1.1\r\n" + nt + usn + location + "NTS: ssdp:alive\r\n\r\n", 0, -1},
        {"max-age not a number", "NOTIFY * HTTP/1.1\r\nCACHE-CONTROL: max-age=ten\r\n" + nt + usn + location +
                                     "NTS: ssdp:alive\r\n\r\n", -1, 0},
        {"missing NT", "NOTIFY * HTTP/1.1\r\n" + usn + location + "NTS: ssdp:alive\r\n\r\n", -1, 0},
        {"missing NTS", "NOTIFY * HTTP/1.1\r\n" + nt + usn + location + "\r\n", -1, 0},
        {"unknown NTS", "NOTIFY * HTTP/1.1\r\n" + nt + usn + location + "NTS: ssdp:hello\r\n\r\n", -1, 0},
        {"missing USN", "NOTIFY * HTTP/1.1\r\n" + nt + location + "NTS: ssdp:alive\r\n\r\n", -1, 0},
        {"USN without uuid", "NOTIFY * HTTP/1.1\r\n" + nt + "USN: abc::x\r\n" + location +
                                 "NTS: ssdp:alive\r\n\r\n", -1, 0},
        {"empty UDN", "NOTIFY * HTTP/1.1\r\n" + nt + "USN: uuid:::x\r\n" + location + "NTS: ssdp:alive\r\n\r\n",
         -1, 0},
        {"missing LOCATION", "NOTIFY * HTTP/1.1\r\n" + nt + usn + "NTS: ssdp:alive\r\n\r\n", -1, 0},
        {"https LOCATION", "NOTIFY * HTTP/1.1\r\n" + nt + usn + "LOCATION: https://h/d.xml\r\n" +
                               "NTS: ssdp:alive\r\n\r\n", -1, 0},
        {"file LOCATION", "NOTIFY * HTTP/1.1\r\n" + nt + usn + "LOCATION: file:///etc/passwd\r\n" +
                              "NTS: ssdp:alive\r\n\r\n", -1, 0},
        {"control character in the host", "NOTIFY * HTTP/1.1\r\n" + nt + usn + "LOCATION: http://a\x01" "b/\r\n" +
                                              "NTS: ssdp:alive\r\n\r\n", -1, 0},
        {"user part in the host", "NOTIFY * HTTP/1.1\r\n" + nt + usn + "LOCATION: http://u@evil/d\r\n" +
                                      "NTS: ssdp:alive\r\n\r\n", -1, 0},
        {"port too large", "NOTIFY * HTTP/1.1\r\n" + nt + usn + "LOCATION: http://h:70000/d\r\n" +
                               "NTS: ssdp:alive\r\n\r\n", -1, 0},
        {"IPv6 literal", "NOTIFY * HTTP/1.1\r\n" + nt + usn + "LOCATION: http://[fe80::1]:80/d\r\n" +
                             "NTS: ssdp:alive\r\n\r\n", 0, -1},
        {"header without colon", "NOTIFY * HTTP/1.1\r\n" + nt + usn + location + "garbage\r\n" +
                                     "NTS: ssdp:alive\r\n\r\n", -1, 0},
        {"field too long", "NOTIFY * HTTP/1.1\r\n" + nt + usn + "SERVER: " + std::string(600, 'x') + "\r\n" +
                               location + "NTS: ssdp:alive\r\n\r\n", -1, 0},
        {"byebye needs no LOCATION", "NOTIFY * HTTP/1.1\r\n" + nt + usn + "NTS: ssdp:byebye\r\n\r\n", 0, -1},
        {"unknown start line", "HELLO * HTTP/1.1\r\n" + nt + usn + location + "NTS: ssdp:alive\r\n\r\n", -1, 0},
        {"error response", "HTTP/1.1 404 Not Found\r\nST: x\r\n" + usn + location + "\r\n", -1, 0},
        {"response without ST", "HTTP/1.1 200 OK\r\n" + usn + location + "\r\n", -1, 0},
        {"empty", "", -1, 0},
    };
    // An absent max-age gives -1, which keeps it apart from a real 0. Twenty nines do not fit an
    // int and are clamped to 0x7FFFFFFF, yet "ten" makes the parser refuse the whole message. In
    // the same way port 70000, above 65535, costs the message and not just its LOCATION.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ILibSSDPMessage m;
        ASSERT_EQ(c.result, Parse(c.text, &m));
        // The accepted alive rows all carry the id abc-1, one of them as "UUID:abc-1" with no "::"
        // after it, so prefix casing and a missing suffix are covered by the one comparison.
        if (c.result == 0 && m.mNTS != ILibSSDP_NTS_ByeBye) {
            EXPECT_EQ(c.maxAge, m.mMaxAge);
            EXPECT_STREQ("abc-1", m.mUDN);
        }
    }
}

// Each input passes its limit by exactly one: ILibSSDP_MaxHeaders + 1 header lines, then
// ILibSSDP_MaxPacket + 1 bytes.
TEST(ILibSSDPMessageTest, FloodBounds)
{
    std::string many = "NOTIFY * HTTP/1.1\r\n";
    for (int i = 0; i < ILibSSDP_MaxHeaders + 1; ++i)
        many += "X-H" + std::to_string(i) + ": v\r\n";
    ILibSSDPMessage m;
    EXPECT_EQ(-1, Parse(many + "\r\n", &m));
    std::string big(ILibSSDP_MaxPacket + 1, 'a');
    EXPECT_EQ(-1, Parse(big, &m));
}

TEST(ILibSSDPMessageTest, SearchRequest)
{
    char buffer[512];
    // The return value is the length of the text, or -1. The checks below use that length and do
    // not count on a terminator.
    int length = ILibSSDPMessage_BuildSearch(buffer, sizeof(buffer), kServer, 3);
    ASSERT_GT(length, 0);
    EXPECT_EQ(std::string("M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: 3\r\n"
                          "ST: urn:schemas-upnp-org:device:MediaServer:1\r\n\r\n"),
              std::string(buffer, (size_t)length));
    ILibSSDPMessage m;
    ASSERT_EQ(0, ILibSSDPMessage_Parse(buffer, (size_t)length, &m));
    EXPECT_EQ(ILibSSDP_Search, m.mType);
    EXPECT_STREQ(kServer, m.mTarget);
    // The quotes belong to the MAN value: they are written by the builder and kept by the parser.
    EXPECT_STREQ("\"ssdp:discover\"", m.mMan);
    EXPECT_EQ(3, m.mMX);

    // The start line with its line end already takes 21 bytes, so 20 cannot hold the request. The
    // builder has to fail rather than return a cut text.
    EXPECT_EQ(-1, ILibSSDPMessage_BuildSearch(buffer, 20, kServer, 3));
    // A line break in the target would end the ST line and add a header of the caller's making, so
    // such a target is refused.
    EXPECT_EQ(-1, ILibSSDPMessage_BuildSearch(buffer, sizeof(buffer), "a\r\nX: injected", 3));
}

TEST(ILibSSDPMessageTest, TargetMatching)
{
    // The order of the two arguments matters: an advertised version 2 serves a search for version
    // 1, but not the other way round. The version must be a number, so ":x" or no version at all
    // does not match, while "upnp:rootdevice" matches as a whole text.
    struct Case {
        const char* advertised;
        const char* target;
        int matches;
    } cases[] = {
        {kServer, kServer, 1},
        {"urn:schemas-upnp-org:device:MediaServer:2", kServer, 1},
        {kServer, "urn:schemas-upnp-org:device:MediaServer:2", 0},
        {"urn:schemas-upnp-org:device:MediaRenderer:1", kServer, 0},
        {"upnp:rootdevice", kServer, 0},
        {"uuid:abc", kServer, 0},
        {"urn:schemas-upnp-org:device:MediaServer:x", kServer, 0},
        {"urn:schemas-upnp-org:device:MediaServer", kServer, 0},
        {"upnp:rootdevice", "upnp:rootdevice", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.matches, ILibSSDPMessage_MatchesTarget(c.advertised, c.target)) << c.advertised << " / " << c.target;
}

} // namespace
