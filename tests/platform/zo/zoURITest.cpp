/*
 * Checks zoURI from parsing to reference resolution. A text is parsed into parts, the parts are
 * read, changed or escaped, and zoURI_GetStr puts them together again for comparison. Getters such
 * as zoURI_GetPath lend a pointer that belongs to the URI, while query values, combined URIs and
 * encoded texts are allocated and must be freed by the caller. The helpers here take over that
 * release, so the tests can compare plain strings. Tables of cases carry most of the rules.
 */
#include "platform/zo/zoURI.h"

#include "platform/zo/zoBase64.h"
#include "platform/zo/zoMD5.h"
#include "platform/zoLog/zoMemory.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Lets unique_ptr release a URI through zoURI_Delete, also when a failed ASSERT leaves the test
// early.
struct URIDeleter {
    void operator()(zoURI* aURI) const { zoURI_Delete(aURI); }
};
using URI = std::unique_ptr<zoURI, URIDeleter>;

URI Parse(const char* aText)
{
    return URI(zoURI_NewFromStr(aText));
}

// Turns null into a visible word. Absent and empty parts then compare as different, and
// std::string is never built from null.
std::string Str(const char* aText)
{
    return aText != nullptr ? std::string(aText) : std::string("<null>");
}

// Takes an allocated text.
std::string Take(char* aText)
{
    // The copy is made before the text is freed; null passes through as "<null>".
    std::string s = Str(aText);
    zoFree(aText);
    return s;
}

} // namespace

TEST(zoURI, PartsOfUriForms)
{
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        uint16_t port;
        const char* path;
        const char* query;
        const char* fragment;
    } cases[] = {
        {"http://192.168.1.5:8200/MediaItems/22.mp3", "http", "192.168.1.5", 8200, "/MediaItems/22.mp3", nullptr,
         nullptr},
        {"http://host/a/b?x=1&y=&z#top", "http", "host", 80, "/a/b", "x=1&y=&z", "top"},
        {"http://host", "http", "host", 80, nullptr, nullptr, nullptr},
        {"http://host:9/", "http", "host", 9, "/", nullptr, nullptr},
        {"https://host/", "https", "host", 443, "/", nullptr, nullptr},
        {"rtsp://host/s", "rtsp", "host", 0, "/s", nullptr, nullptr},
        {"http://u:p@host:1/", "http", "host", 1, "/", nullptr, nullptr},
        {"http://[fe80::1]:1400/x", "http", "[fe80::1]", 1400, "/x", nullptr, nullptr},
        {"http://host:abc/x", "http", "host:abc", 80, "/x", nullptr, nullptr},
        {"http://host?q", "http", "host", 80, nullptr, "q", nullptr},
        {"file:///tmp/a.jpg", "file", "", 0, "/tmp/a.jpg", nullptr, nullptr},
        // Without "://" there is neither scheme nor host.
        {"www.example.com/watch?v=abc", nullptr, nullptr, 0, "www.example.com/watch", "v=abc", nullptr},
        {"localhost:8080/x", nullptr, nullptr, 0, "localhost:8080/x", nullptr, nullptr},
        {"not a uri at all", nullptr, nullptr, 0, "not a uri at all", nullptr, nullptr},
        {"", nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        URI u = Parse(c.text);
        ASSERT_NE(u, nullptr) << c.text;
        EXPECT_EQ(Str(zoURI_GetScheme(u.get())), Str(c.scheme)) << c.text;
        EXPECT_EQ(Str(zoURI_GetHostName(u.get())), Str(c.host)) << c.text;
        EXPECT_EQ(zoURI_GetPort(u.get()), c.port) << c.text;
        EXPECT_EQ(Str(zoURI_GetPath(u.get())), Str(c.path)) << c.text;
        EXPECT_EQ(Str(zoURI_GetQuery(u.get())), Str(c.query)) << c.text;
        EXPECT_EQ(Str(zoURI_GetFragment(u.get())), Str(c.fragment)) << c.text;
        // Parsing keeps the text: rebuilding gives it back.
        EXPECT_EQ(Str(zoURI_GetStr(u.get())), c.text) << c.text;
    }
    EXPECT_EQ(zoURI_NewFromStr(nullptr), nullptr);
    // Deleting null must be harmless.
    zoURI_Delete(nullptr);
}

TEST(zoURI, HostIPOnlyForDottedAddresses)
{
    // All bits set means that there is no address. Names, IPv6 hosts and addresses with fewer than
    // four numbers give that value, and no name lookup is expected.
    struct Case {
        const char* text;
        uint32_t address;  // host byte order
    } cases[] = {
        {"http://192.168.1.5:8200/x", 0xC0A80105u},
        {"http://10.0.0.1", 0x0A000001u},
        {"http://media-server:8200/x", 0xFFFFFFFFu},
        {"http://[::1]/", 0xFFFFFFFFu},
        {"http://192.168.1/", 0xFFFFFFFFu},
        {"192.168.1.5/x", 0xFFFFFFFFu},  // no host at all
    };
    for (const Case& c : cases) {
        URI u = Parse(c.text);
        uint32_t ip = zoURI_GetHostIP(u.get());
        EXPECT_EQ(ip == 0xFFFFFFFFu ? ip : ntohl(ip), c.address) << c.text;
    }
}

TEST(zoURI, QueryPartsTellEmptyFromAbsent)
{
    URI u = Parse("http://h/p?lock=&a=1&flag&b=x%20y%2B&a=2&c=a+b");
    // Both "lock=" and a bare "flag" count as present with an empty value; only a name that does
    // not occur gives null.
    EXPECT_EQ(Take(zoURI_GetQueryPart(u.get(), "lock")), "");
    EXPECT_EQ(Take(zoURI_GetQueryPart(u.get(), "flag")), "");
    EXPECT_EQ(Take(zoURI_GetQueryPart(u.get(), "nolock")), "<null>");
    EXPECT_EQ(Take(zoURI_GetQueryPart(u.get(), "a")), "1");  // the first of its name
    // The value is decoded on reading: %20 becomes a space and %2B a plus sign.
    EXPECT_EQ(Take(zoURI_GetQueryPart(u.get(), "b")), "x y+");
    EXPECT_EQ(Take(zoURI_GetQueryPart(u.get(), "c")), "a+b");  // "+" is not a space here
    // Names are compared with regard to case.
    EXPECT_EQ(Take(zoURI_GetQueryPart(u.get(), "LOCK")), "<null>");

    URI none = Parse("http://h/p");
    EXPECT_EQ(Take(zoURI_GetQueryPart(none.get(), "lock")), "<null>");
    URI bare = Parse("http://h/p?");
    // A question mark with nothing behind it holds no parts, not one nameless part.
    EXPECT_EQ(Take(zoURI_GetQueryPart(bare.get(), "lock")), "<null>");
}

TEST(zoURI, AddQueryPartReplacesOrAppends)
{
    URI u = Parse("http://h/p?a=1&lock=&b=2&lock=old");
    zoURI_AddQueryPart(u.get(), "lock", "ab+/c=");
    // The new value takes the place of the first "lock", and the second one is dropped, so the
    // name occurs once. The plus, slash and equal signs are encoded, since they could be misread
    // inside a query.
    EXPECT_EQ(Str(zoURI_GetStr(u.get())), "http://h/p?a=1&lock=ab%2B%2Fc%3D&b=2");
    EXPECT_EQ(Take(zoURI_GetQueryPart(u.get(), "lock")), "ab+/c=");

    URI plain = Parse("http://h/p");
    zoURI_AddQueryPart(plain.get(), "v", "1 2");
    EXPECT_EQ(Str(zoURI_GetStr(plain.get())), "http://h/p?v=1%202");

    URI bare = Parse("http://h/p?");
    zoURI_AddQueryPart(bare.get(), "v", "");
    // The query is present but empty, so the new part follows the question mark directly, without
    // an ampersand.
    EXPECT_EQ(Str(zoURI_GetStr(bare.get())), "http://h/p?v=");

    zoURI_RemoveQueryPart(u.get(), "a");
    zoURI_RemoveQueryPart(u.get(), "b");
    zoURI_RemoveQueryPart(u.get(), "lock");
    // With the last part gone the question mark goes too.
    EXPECT_EQ(Str(zoURI_GetStr(u.get())), "http://h/p");
}

TEST(zoURI, EscapeNeverEscapesTwice)
{
    // A percent sign is left alone only when two hexadecimal digits follow. So "%2F" stays, while
    // "%4" and "%zz" have their percent sign turned into "%25". Characters with a meaning in a
    // path or query, such as ':' or '&', are not touched, and bytes above 127 are escaped one by
    // one.
    struct Case {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"http://h/My Music/a b.mp3", "http://h/My%20Music/a%20b.mp3"},
        {"http://h/My%20Music/a%2Fb.mp3", "http://h/My%20Music/a%2Fb.mp3"},
        {"http://h/100%/x", "http://h/100%25/x"},
        {"http://h/%4", "http://h/%254"},
        {"http://h/%zz", "http://h/%25zz"},
        {"http://h/caf\xc3\xa9", "http://h/caf%C3%A9"},
        {"http://h/a\"<>\\^`{|}", "http://h/a%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"http://h/a:b@c;d=e,f+g!$&'()*~", "http://h/a:b@c;d=e,f+g!$&'()*~"},
        {"http://h/p?a=x y&b=1+2&c=/?:@&d=%2B", "http://h/p?a=x%20y&b=1+2&c=/?:@&d=%2B"},
        {"http://h/p?a=1#frag ment", "http://h/p?a=1#frag%20ment"},
        {"http://h:8080", "http://h:8080"},
    };
    for (const Case& c : cases) {
        URI u = Parse(c.text);
        zoURI_Escape(u.get());
        EXPECT_EQ(Str(zoURI_GetStr(u.get())), c.escaped) << c.text;
        // Escaping again changes nothing.
        zoURI_Escape(u.get());
        EXPECT_EQ(Str(zoURI_GetStr(u.get())), c.escaped) << c.text;
    }
}

TEST(zoURI, BuildAndChangeParts)
{
    URI u(zoURI_New1("http", "192.168.1.2", 49153, "_pc1/42.mp3"));
    // The path was given without a leading slash; one is put in, as the path would otherwise run
    // into the port.
    EXPECT_EQ(Str(zoURI_GetStr(u.get())), "http://192.168.1.2:49153/_pc1/42.mp3");
    URI noPort(zoURI_New1("http", "h", 0, "/x"));
    // Port 0 stands for no port, so no colon is written.
    EXPECT_EQ(Str(zoURI_GetStr(noPort.get())), "http://h/x");
    EXPECT_EQ(zoURI_HasPort(noPort.get()), 0);

    URI named = Parse("http://media.example.com:8080/get?v=1");
    zoURI_SetHostName(named.get(), "10.1.2.3");
    // Only the host changes; port, path and query keep their values.
    EXPECT_EQ(Str(zoURI_GetStr(named.get())), "http://10.1.2.3:8080/get?v=1");
    zoURI_SetPort(named.get(), 0);
    zoURI_SetPath(named.get(), nullptr);
    // Removing port and path leaves the query directly behind the host.
    EXPECT_EQ(Str(zoURI_GetStr(named.get())), "http://10.1.2.3?v=1");
}

TEST(zoURI, CombineResolvesReferences)
{
    // A relative path replaces what follows the last slash of the base path: "g" against
    // "/b/c/d;p" gives "/b/c/g". Each ".." then drops one more folder, and surplus ones stop at
    // the root, so "../../../g" gives "/g". A reference with only a query or a fragment keeps the
    // base path, and one with a host of its own keeps just the scheme of the base.
    struct Case {
        const char* base;
        const char* reference;
        const char* result;
    } cases[] = {
        // Device descriptions: icons and control URLs against a base URL.
        {"http://192.168.1.5:8200/", "/icons/sm.png", "http://192.168.1.5:8200/icons/sm.png"},
        {"http://192.168.1.5:8200/rootDesc/", "/icons/sm.png", "http://192.168.1.5:8200/icons/sm.png"},
        {"http://192.168.1.5:8200/rootDesc/", "icons/sm.png", "http://192.168.1.5:8200/rootDesc/icons/sm.png"},
        {"http://192.168.1.5:8200/dev/desc.xml", "ctl", "http://192.168.1.5:8200/dev/ctl"},
        {"http://192.168.1.5:8200", "icon.png", "http://192.168.1.5:8200/icon.png"},
        {"http://192.168.1.5:8200/", "", "http://192.168.1.5:8200/"},
        {"http://192.168.1.5:8200/", "http://10.0.0.9/i.png", "http://10.0.0.9/i.png"},
        {"http://192.168.1.5:8200/a/", "//10.0.0.9/i.png", "http://10.0.0.9/i.png"},
        // The usual reference-resolution examples.
        {"http://a/b/c/d;p?q", "g", "http://a/b/c/g"},
        {"http://a/b/c/d;p?q", "./g", "http://a/b/c/g"},
        {"http://a/b/c/d;p?q", "g/", "http://a/b/c/g/"},
        {"http://a/b/c/d;p?q", "/g", "http://a/g"},
        {"http://a/b/c/d;p?q", "?y", "http://a/b/c/d;p?y"},
        {"http://a/b/c/d;p?q", "g?y", "http://a/b/c/g?y"},
        {"http://a/b/c/d;p?q", "#s", "http://a/b/c/d;p?q#s"},
        {"http://a/b/c/d;p?q", "", "http://a/b/c/d;p?q"},
        {"http://a/b/c/d;p?q", ".", "http://a/b/c/"},
        {"http://a/b/c/d;p?q", "..", "http://a/b/"},
        {"http://a/b/c/d;p?q", "../g", "http://a/b/g"},
        {"http://a/b/c/d;p?q", "../../g", "http://a/g"},
        {"http://a/b/c/d;p?q", "../../../g", "http://a/g"},
        {"http://a/b/c/d;p?q", "/./g", "http://a/g"},
        {"http://a/b/c/d;p?q", "g.", "http://a/b/c/g."},
        {"http://a/b/c/d;p?q", "..g", "http://a/b/c/..g"},
        {"http://a/b/c/d;p?q", "./g/.", "http://a/b/c/g/"},
        {"http://a/b/c/d;p?q", "g/../h", "http://a/b/c/h"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Take(zoURI_S_Combine(c.base, c.reference)), c.result) << c.base << " + " << c.reference;
    EXPECT_EQ(zoURI_S_Combine(nullptr, "x"), nullptr);
    EXPECT_EQ(zoURI_S_Combine("http://a/", nullptr), nullptr);
}

TEST(zoURI, EncodeAndDecodeTexts)
{
    // Unlike zoURI_Escape, this encodes a text for use as a single value, so ':', '/', '?' and '='
    // are escaped as well.
    EXPECT_EQ(Take(zoURI_S_Encode("http://h/a b.ifo?x=1")), "http%3A%2F%2Fh%2Fa%20b.ifo%3Fx%3D1");
    EXPECT_EQ(Take(zoURI_S_Encode("Az09-._~")), "Az09-._~");
    // Lower-case hexadecimal digits are accepted in "%3f", although encoding writes upper-case
    // ones.
    EXPECT_EQ(Take(zoURI_S_Decode("http%3A%2F%2Fh%2Fa%20b%3f")), "http://h/a b?");
    // A cut escape at the end is copied as it stands, and the plus sign is not turned into a
    // space.
    EXPECT_EQ(Take(zoURI_S_Decode("a+b%2")), "a+b%2");
    EXPECT_EQ(Take(zoURI_S_Decode("%zz%41")), "%zzA");
    EXPECT_EQ(zoURI_S_Encode(nullptr), nullptr);
    EXPECT_EQ(zoURI_S_Decode(nullptr), nullptr);
}

TEST(zoURI, LockParameterFilledWithDigestOfPathAndCode)
{
    // The parental-lock use: MD5 over path and code, Base64, put in, escape.
    URI u = Parse("http://10.0.0.2:9000/media/movie.avi?lock=&id=7");
    // Borrowed from the URI, so it is used up by the digest before the URI is changed below.
    const char* path = zoURI_GetPath(u.get());
    zoMD5 md5;
    zoMD5_Init(&md5);
    zoMD5_Add(&md5, path, strlen(path));
    // Four bytes without the terminator; a terminator in the sum would give another digest.
    zoMD5_Add(&md5, "1234", 4);
    uint8_t digest[kzoMD5_DigestLength];
    zoMD5_Get(&md5, digest);
    // An MD5 digest has 16 bytes, which padded Base64 turns into 24 characters ending in "==". So
    // there is always something for the query encoding to escape.
    char* encoded = zoBase64_Encode(digest, sizeof(digest));
    zoURI_AddQueryPart(u.get(), "lock", encoded);
    zoURI_Escape(u.get());
    std::string text = Str(zoURI_GetStr(u.get()));

    URI back = Parse(text.c_str());
    // Parsing the finished text and reading the value undoes the encoding, and the following
    // zoURI_Escape has not encoded it twice.
    EXPECT_EQ(Take(zoURI_GetQueryPart(back.get(), "lock")), encoded);
    EXPECT_EQ(Take(zoURI_GetQueryPart(back.get(), "id")), "7");
    // Cuts out the raw value, from behind "lock=" up to the next ampersand, to look at it before
    // any decoding.
    size_t start = text.find("lock=") + 5;
    std::string value = text.substr(start, text.find('&', start) - start);
    EXPECT_EQ(value.find_first_of("+/="), std::string::npos) << value;
    zoFree(encoded);
}

TEST(zoURI, ArbitraryTextsSurviveParsingEscapingAndCombining)
{
    // Texts drawn from the characters that matter to the parser.
    const char alphabet[] = "ab:/?#&=%@[]. 1\x01\xff+";
    // The fixed seed gives the same 2000 texts in every run, so a failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // Takes 15 of the upper bits, since the low bits of such a generator repeat after short
        // periods. The multiplication is unsigned and may wrap.
        return (seed >> 16) & 0x7FFF;
    };
    for (int i = 0; i < 2000; i++) {
        std::string text;
        // Lengths run from 0 to 23, so the empty text is covered too.
        size_t length = next() % 24;
        for (size_t k = 0; k < length; k++)
            text += alphabet[next() % (sizeof(alphabet) - 1)];
        URI u = Parse(text.c_str());
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(Str(zoURI_GetStr(u.get())), text);
        zoURI_Escape(u.get());
        // Copied, because the second zoURI_Escape may change the text inside the URI.
        std::string once = Str(zoURI_GetStr(u.get()));
        zoURI_Escape(u.get());
        EXPECT_EQ(Str(zoURI_GetStr(u.get())), once) << text;
        // The result is not compared; the arbitrary text, first as reference and then as base,
        // only has to be processed to the end.
        zoFree(zoURI_S_Combine("http://h/a/b", text.c_str()));
        zoFree(zoURI_S_Combine(text.c_str(), "../x"));
    }
}
