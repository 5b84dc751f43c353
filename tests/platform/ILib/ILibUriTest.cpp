/*
 * Checks the URL splitter and the setter for dotted IPv4 addresses. An accepted URL yields a port
 * and newly allocated host and path strings, which the tests release with zoFree; a refused one
 * yields -1 and cleared outputs. Fixed tables state the known forms, and a repeatable
 * pseudo-random run then holds 3000 short URLs to the same rules.
 */
#include "platform/ILib/ILibUri.h"

#include "platform/zoLog/zoMemory.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(ILibParseUri, UrlForms)
{
    struct Case {
        const char* url;
        const char* host;
        unsigned short port;
        const char* path;
    } cases[] = {
        {"http://192.168.1.10:49152/description.xml", "192.168.1.10", 49152, "/description.xml"},
        {"http://192.168.1.10/desc.xml", "192.168.1.10", 80, "/desc.xml"},
        {"http://192.168.1.10:8200", "192.168.1.10", 8200, "/"},
        {"http://192.168.1.10", "192.168.1.10", 80, "/"},
        {"http://192.168.1.10/", "192.168.1.10", 80, "/"},
        {"http://host:", "host", 80, "/"},
        {"http://media-server.local:8080/ctl?x=1&y=2", "media-server.local", 8080, "/ctl?x=1&y=2"},
        {"http://h:1?q", "h", 1, "/?q"},
        {"http://h/p#frag", "h", 80, "/p"},
        {"HTTP://H/P", "H", 80, "/P"},
        {"https://h:443/a/b/c/", "h", 443, "/a/b/c/"},
        {"http://user:pw@10.0.0.2:5000/x", "10.0.0.2", 5000, "/x"},
        {"http://[fe80::1]:1400/xml", "[fe80::1]", 1400, "/xml"},
        {"http://[::1]/", "[::1]", 80, "/"},
        {"\n   http://10.0.0.1:80/d.xml  \r\n", "10.0.0.1", 80, "/d.xml"},
        {"http://h/caf\xc3\xa9", "h", 80, "/caf\xc3\xa9"},
    };
    for (const Case& c : cases) {
        char* host = nullptr;
        char* path = nullptr;
        unsigned short port = 0;
        ASSERT_EQ(ILibParseUri(c.url, &host, &port, &path), 0) << c.url;
        EXPECT_STREQ(host, c.host) << c.url;
        EXPECT_EQ(port, c.port) << c.url;
        EXPECT_STREQ(path, c.path) << c.url;
        zoFree(host);
        zoFree(path);
    }
}

TEST(ILibParseUri, RefusesUrlsThatCouldInjectIntoARequest)
{
    // Blanks and control characters inside a URL are refused because host and path end up in a
    // request's lines. Ports must lie in 1 to 65535, which rules out both 0 and 65536.
    const char* refused[] = {
        "http://10.0.0.1/desc.xml\r\nX-Injected: 1",
        "http://10.0.0.1\r\nHost: evil/",
        "http://10.0.0.1/a b",
        "http://10.0.0.1/a\tb",
        "http://10.0.0.1/a\nb",
        "http://10.0.0.1/a\x7f",
        "http://10.0.0.1/a\x01",
        "http://ho st/",
        "http:///path",
        "http://:80/path",
        "http://h:0/",
        "http://h:65536/",
        "http://h:80x/",
        "http://h:-1/",
        "http://[::1/",
        "http://[::1]x/",
        "10.0.0.1:80/path",
        "://h/",
        "1http://h/",
        "",
        "   ",
    };
    for (const char* url : refused) {
        // The outputs start with junk so that the checks can tell cleared from untouched. A caller
        // that releases them after a failure depends on the clearing.
        char* host = reinterpret_cast<char*>(1);
        char* path = reinterpret_cast<char*>(1);
        unsigned short port = 7;
        EXPECT_EQ(ILibParseUri(url, &host, &port, &path), -1) << url;
        EXPECT_EQ(host, nullptr);
        EXPECT_EQ(path, nullptr);
        EXPECT_EQ(port, 0);
    }
    EXPECT_EQ(ILibParseUri(nullptr, nullptr, nullptr, nullptr), -1);
}

TEST(ILibParseUri, OutputsMayBeLeftOut)
{
    // Only the outputs that are asked for are filled, so this caller has nothing to release.
    unsigned short port = 0;
    EXPECT_EQ(ILibParseUri("http://h:81/x", nullptr, &port, nullptr), 0);
    EXPECT_EQ(port, 81);
}

TEST(ILibSetIPAddress, DottedAddressesOnly)
{
    struct sockaddr_in a;
    ASSERT_EQ(ILibSetIPAddress(&a, "192.168.1.20", 49152), 0);
    EXPECT_EQ(a.sin_family, AF_INET);
    EXPECT_EQ(ntohs(a.sin_port), 49152);
    // Read byte by byte, C0 A8 01 14 is 192, 168, 1 and 20; ntohl makes the comparison independent
    // of the machine's byte order.
    EXPECT_EQ(ntohl(a.sin_addr.s_addr), 0xC0A80114u);

    for (const char* bad : {"media-server", "192.168.1", "256.1.1.1", "1.2.3.4 ", "", "::1"}) {
        // Any value but 0 will do, so that the clearing on failure can be seen.
        a.sin_port = 1;
        EXPECT_EQ(ILibSetIPAddress(&a, bad, 80), -1) << bad;
        EXPECT_EQ(a.sin_port, 0);
    }
    EXPECT_EQ(ILibSetIPAddress(&a, nullptr, 80), -1);
}

TEST(ILibParseUri, AcceptedPartsNeverHoldBlanksOrControls)
{
    const char alphabet[] = "h:/?#@[]1 \r\n\t\x01\x7f";
    // A fixed seed and wrapping unsigned arithmetic give the same URLs on every run, so a failure
    // can be repeated.
    uint32_t seed = 777;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    int accepted = 0;
    for (int i = 0; i < 3000; i++) {
        std::string url = "http://";
        size_t length = next() % 16;
        // The terminator of the alphabet is left out of the choice, because a zero byte would cut
        // the URL short in c_str().
        for (size_t k = 0; k < length; k++)
            url += alphabet[next() % (sizeof(alphabet) - 1)];
        char* host = nullptr;
        char* path = nullptr;
        unsigned short port = 0;
        if (ILibParseUri(url.c_str(), &host, &port, &path) != 0)
            continue;
        accepted++;
        for (const char* part : {host, path}) {
            for (const char* p = part; *p != '\0'; p++) {
                EXPECT_GT(static_cast<unsigned char>(*p), 0x20) << url;
                EXPECT_NE(*p, '\x7f') << url;
            }
        }
        EXPECT_GT(strlen(host), 0u);
        EXPECT_EQ(path[0], '/');
        EXPECT_NE(port, 0);
        zoFree(host);
        zoFree(path);
    }
    // Without this the test would also pass if every URL were refused, as the loop above checks
    // accepted ones only.
    EXPECT_GT(accepted, 0);
}
