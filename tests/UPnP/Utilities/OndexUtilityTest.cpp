#include "UPnP/Utilities/OndexUtility.h"

#include "platform/zo/zoBase64.h"
#include "platform/zo/zoMD5.h"
#include "platform/zo/zoURI.h"
#include "platform/zoLog/zoMemory.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The percent-encoded Base64 MD5 of path + code.
std::string Expected(const std::string& aPath, const std::string& aCode)
{
    std::string text = aPath + aCode;
    zoMD5 context;
    zoMD5_Init(&context);
    zoMD5_Add(&context, text.data(), text.size());
    uint8_t digest[kzoMD5_DigestLength];
    zoMD5_Get(&context, digest);
    char* base64 = zoBase64_Encode(digest, sizeof digest);
    char* encoded = zoURI_S_Encode(base64);
    std::string out = encoded;
    zoFree(base64);
    zoFree(encoded);
    return out;
}

std::string Unlocked(const char* aURI, const char* aCode)
{
    zoCString out = OndexUtility::GetURIUnlocked(aURI, aCode);
    return std::string(out.c_str(), out.length());
}

} // namespace

TEST(OndexUtility, IsURIParentalLocked)
{
    struct Case {
        const char* mURI;
        bool mLocked;
    };
    const Case cases[] = {
        {"http://h/v.mp4?lock=", true},   {"http://h/v.mp4?a=1&lock=&b=2", true},
        {"http://h/v.mp4?lock", true},    {"http://h/v.mp4?lock=abc", false},
        {"http://h/v.mp4?a=1", false},    {"http://h/v.mp4", false},
        {"http://h/v.mp4?block=", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OndexUtility::IsURIParentalLocked(c.mURI), c.mLocked) << c.mURI;
}

TEST(OndexUtility, GetURIUnlocked)
{
    LogCapture log;
    const std::string lock = Expected("/movies/My%20Film.mp4", "1234");
    // Only the lock value changes; "%20" and the other parameters stay as written.
    EXPECT_EQ(Unlocked("http://h:8080/movies/My%20Film.mp4?a=x%20y&lock=&b=2#t", "1234"),
              "http://h:8080/movies/My%20Film.mp4?a=x%20y&lock=" + lock + "&b=2#t");
    // An existing value is replaced, never doubled; a second lock goes.
    EXPECT_EQ(Unlocked("http://h:8080/movies/My%20Film.mp4?lock=old&lock=", "1234"),
              "http://h:8080/movies/My%20Film.mp4?lock=" + lock);
    EXPECT_EQ(Unlocked("http://h/movies/My%20Film.mp4?lock", "1234"), "http://h/movies/My%20Film.mp4?lock=" + lock);
    // A name written with escapes is the lock parameter too: it is unlocked
    // under its plain name, and a later plain one goes.
    EXPECT_EQ(Unlocked("http://h/movies/My%20Film.mp4?%6Cock=1&%6c%6F%63%6B&lock=", "1234"),
              "http://h/movies/My%20Film.mp4?lock=" + lock);
    for (const char* locked : {"http://h/x?%6Cock=", "http://h/x?a=1&%6cock", "http://h/x?l%6F%63k="}) {
        ASSERT_TRUE(OndexUtility::IsURIParentalLocked(locked)) << locked;
        EXPECT_FALSE(OndexUtility::IsURIParentalLocked(Unlocked(locked, "1234").c_str())) << locked;
    }
    // The digest covers the path only.
    EXPECT_EQ(Unlocked("http://other:1/movies/My%20Film.mp4?z=9&lock=", "1234"),
              "http://other:1/movies/My%20Film.mp4?z=9&lock=" + lock);
    EXPECT_NE(Unlocked("http://h/movies/My%20Film.mp4?lock=", "4321"), "http://h/movies/My%20Film.mp4?lock=" + lock);
    // Without a lock parameter the URI comes back as given, not even escaped.
    EXPECT_EQ(Unlocked("http://h/a b.mp4?x=<1>", "1234"), "http://h/a b.mp4?x=<1>");
    EXPECT_EQ(Unlocked("", "1234"), "");
    // The value holds no raw Base64 "+", "/" or "=".
    EXPECT_EQ(lock.find_first_of("+/="), std::string::npos);
    EXPECT_FALSE(OndexUtility::IsURIParentalLocked(Unlocked("http://h/x?lock=", "0000").c_str()));
    // The code is never logged.
    for (const LogCapture::Record& r : log.Records())
        EXPECT_EQ(r.text.find("1234"), std::string::npos) << r.text;
}
