#include "UPnP/ControlPoint/InternetPush/InternetPushParserYoutube.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UPnP/ControlPoint/InternetPush/CmdInternetPushInfo.h"
#include "UPnP/ControlPoint/InternetPush/InternetPushModule.h"
#include "support/InternetPushTestSupport.h"
#include "support/LogCapture.h"
#include "support/TestTime.h"

#include <algorithm>
#include <chrono>
#include <functional>

namespace {

const char* const kVideos = R"({"video": {
    "fail150": "fail150", "fail100": "fail100", "failother": "fail_other", "failnocode": "fail_nocode",
    "ok": "ok", "ok18and5": "ok_18_5", "rtmpe": "rtmpe", "itagnotlast": "itag_not_last",
    "unknown": "unknown_formats", "emptymap": "empty_map", "nofmtlist": "no_fmt_list",
    "badurls": "bad_urls", "onlybadurls": "only_bad_urls",
    "big": {"status": 200, "body_repeat": ["x", 10485760]},
    "longauthority": {"status": 200, "body": "status=ok&title=T&pad=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa&u=http://user:pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp@h.test/v"}}})";

class YoutubeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mSites.Start(kVideos)) << mSites.Error();
        mHost.reset(new PushHost("[InternetPush]\nYoutubeHost=" + mSites.Host() + "\n"));
        mModule = new UPnPInternetPushModule(&mHost->Stack(), "InternetPush.ini");
        mModule->AddParser(new InternetPushParserYoutube(&mHost->Stack(), "InternetPush.ini"));
        ASSERT_TRUE(mHost->Start());
    }
    PushResult Push(const std::string& aLink, int aTimeoutMs = 5000)
    {
        return mHost->WaitFor(mModule->ParseURI(aLink.c_str())->mUniqueID, aTimeoutMs);
    }
    PushResult PushVideo(const std::string& anID) { return Push("http://www.youtube.com/watch?v=" + anID); }

    FakeSites mSites;
    std::unique_ptr<PushHost> mHost;
    UPnPInternetPushModule* mModule = nullptr;
};

TEST(YoutubeCanParseTest, HostsOfTheLinkText)
{
    TestConfigFolder folder;
    UPnPStack stack(nullptr, nullptr, nullptr, "Stack.ini");
    InternetPushParserYoutube parser(&stack, "InternetPush.ini");
    struct Case {
        const char* link;
        bool accepted;
    } cases[] = {
        {"http://www.youtube.com/watch?v=abc", true},
        {"http://WWW.YouTube.COM/watch?v=abc", true},
        {"http://youtube.co.uk/watch?v=abc", true},
        {"http://m.youtube.com/", true},
        {"http://youtu.be/abc", true},
        {"http://myyoutubechannel.com/watch?v=abc", false},
        {"http://www.example.com/youtube.com/watch?v=abc", false},
        {"http://www.example.com/?u=youtu.be", false},
    };
    for (const Case& c : cases) {
        zoURI* uri = zoURI_NewFromStr(c.link);
        EXPECT_EQ(c.accepted, parser.CanParse(uri)) << c.link;
        zoURI_Delete(uri);
    }
}

TEST_F(YoutubeTest, RequestOnTheWire)
{
    PushResult r = PushVideo("ok");
    EXPECT_EQ(kInternetPush_Success, r.error);
    auto requests = mSites.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(0u, requests[0].raw.find("GET /get_video_info?video_id=ok&el=embedded&ps=default&eurl= HTTP/1.1\r\n"))
        << requests[0].raw;
    EXPECT_NE(std::string::npos, requests[0].raw.find("\r\nHOST: " + mSites.Host() + "\r\n")) << requests[0].raw;
}

TEST_F(YoutubeTest, VideoIdentifiersOfLinks)
{
    struct Case {
        std::string link;
        const char* requestedID;  // null: 7 without a request
    } cases[] = {
        {"http://www.youtube.com/watch?feature=player&v=ok", "ok"},
        {"http://youtu.be/ok?t=10#x", "ok"},
        {"http://youtu.be/a/b/ok", "ok"},
        {"http://www.youtube.com/watch?v=a_b-1", "a_b-1"},
        {"http://www.youtube.com/watch?feature=x", nullptr},
        {"http://www.youtube.com/watch?v=", nullptr},
        {"http://www.youtube.com/watch?v=a%26video_id%3Dok", nullptr},
        {"http://www.youtube.com/watch?v=a%23b", nullptr},
        {"http://www.youtube.com/watch?v=a%25b", nullptr},
        {"http://www.youtube.com/watch?v=" + std::string(100, 'a'), nullptr},
        {"http://youtu.be/", nullptr},
        {"http://youtu.be/a%26b", nullptr},
    };
    size_t requests = 0;
    for (const Case& c : cases) {
        PushResult r = Push(c.link);
        ASSERT_TRUE(r.completed) << c.link;
        auto lines = mSites.RequestLines();
        if (c.requestedID == nullptr) {
            EXPECT_EQ(kInternetPush_BadURI, r.error) << c.link;
            EXPECT_EQ(requests, lines.size()) << c.link;
            continue;
        }
        lines = mSites.RequestLines();
        ASSERT_EQ(requests + 1, lines.size()) << c.link;
        EXPECT_EQ(std::string("GET /get_video_info?video_id=") + c.requestedID +
                      "&el=embedded&ps=default&eurl= HTTP/1.1",
                  lines.back())
            << c.link;
        requests++;
    }
}

TEST_F(YoutubeTest, AnswerForms)
{
    struct Case {
        const char* id;
        int error;
        size_t resources;
    } cases[] = {
        {"fail150", kInternetPush_PrivateMedia, 0},
        {"fail100", kInternetPush_MediaNotFound, 0},
        {"failother", kInternetPush_StatusError, 0},
        {"failnocode", kInternetPush_StatusError, 0},
        {"rtmpe", kInternetPush_MediaProtected, 0},
        {"itagnotlast", kInternetPush_InvalidFormat, 0},
        {"unknown", kInternetPush_InvalidFormat, 0},
        {"emptymap", kInternetPush_InvalidFormat, 0},
        {"nofmtlist", kInternetPush_InvalidFormat, 0},
        {"onlybadurls", kInternetPush_InvalidFormat, 0},
        {"ok", kInternetPush_Success, 6},
        {"ok18and5", kInternetPush_Success, 3},
        {"badurls", kInternetPush_Success, 1},
    };
    for (const Case& c : cases) {
        PushResult r = PushVideo(c.id);
        ASSERT_TRUE(r.completed) << c.id;
        EXPECT_EQ(c.error, r.error) << c.id;
        EXPECT_EQ(c.error == kInternetPush_Success, r.hasEntry) << c.id;
        EXPECT_EQ(c.resources, r.resources.size()) << c.id;
    }
}

TEST_F(YoutubeTest, ResourcesInFormatOrderWithThumbnail)
{
    PushResult r = PushVideo("ok");
    ASSERT_EQ(kInternetPush_Success, r.error);
    EXPECT_EQ("A Title", r.title);
    EXPECT_EQ("someone", r.creator);
    EXPECT_EQ("http://www.youtube.com/watch?v=ok", r.objectID);
    EXPECT_EQ("object.item.videoItem", r.itemClass);
    struct Expected {
        const char* itag;
        const char* resolution;
        const char* profile;
    } expected[] = {
        {"18", "640x360", "http-get:*:video/mp4:DLNA.ORG_PN=AVC_MP4_BL_CIF15_AAC_520"},
        {"34", "640x360", "http-get:*:video/x-flv:DLNA.ORG_PN=AVC_MP4_BL_CIF15_AAC_520"},
        {"35", "854x480", "http-get:*:video/x-flv:DLNA.ORG_PN=AVC_MP4_BL_CIF30_AAC_940"},
        {"5", "320x240", "http-get:*:video/x-flv:*"},
        {"6", "", "http-get:*:video/x-flv:*"},
    };
    ASSERT_EQ(6u, r.resources.size());
    for (size_t i = 0; i < 5; i++) {
        EXPECT_EQ(std::string("http://r1.cdn.test/videoplayback?id=abc&itag=") + expected[i].itag + "&sig=1",
                  r.resources[i].uri);
        EXPECT_EQ(expected[i].resolution, r.resources[i].resolution) << i;
        EXPECT_EQ(0u, r.resources[i].protocolInfo.find(expected[i].profile)) << r.resources[i].protocolInfo;
    }
    EXPECT_EQ("http://i.ytimg.test/vi/abc/default.jpg", r.resources[5].uri);
    EXPECT_EQ("160x160", r.resources[5].resolution);
    EXPECT_EQ(0u, r.resources[5].protocolInfo.find("http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_TN"));

    r = PushVideo("ok18and5");
    ASSERT_EQ(3u, r.resources.size());
    EXPECT_NE(std::string::npos, r.resources[0].uri.find("itag=18"));
    EXPECT_EQ("640x360", r.resources[0].resolution);
    EXPECT_NE(std::string::npos, r.resources[1].uri.find("itag=5"));
    EXPECT_EQ("", r.resources[1].resolution);
    EXPECT_EQ("160x160", r.resources[2].resolution);
}

TEST_F(YoutubeTest, UnsafeMediaURLsAreDropped)
{
    LogCapture logs(4);
    PushResult r = PushVideo("badurls");
    ASSERT_EQ(kInternetPush_Success, r.error);
    ASSERT_EQ(1u, r.resources.size());
    EXPECT_NE(std::string::npos, r.resources[0].uri.find("itag=35"));
    size_t dropped = 0;
    for (const LogCapture::Record& record : logs.Records()) {
        if (record.text.find("dropped") != std::string::npos && record.level == 2)
            dropped++;
        // No record carries a query.
        EXPECT_EQ(std::string::npos, record.text.find("?")) << record.text;
    }
    EXPECT_EQ(4u, dropped);  // three stream URLs and the thumbnail
}

// The summary of an answer is cut at 256 bytes; user information the cut runs
// through is not shown either.
TEST_F(YoutubeTest, AnswerSummaryShowsNoPartOfAUserInformation)
{
    LogCapture logs(4);
    PushResult r = PushVideo("longauthority");
    EXPECT_EQ(kInternetPush_InvalidFormat, r.error);
    size_t summaries = 0;
    for (const LogCapture::Record& record : logs.Records()) {
        if (record.text.find("url_encoded_fmt_stream_map not found") != std::string::npos) {
            summaries++;
            EXPECT_NE(std::string::npos, record.text.find("aaaa&u=http://")) << record.text;
        }
        EXPECT_EQ(std::string::npos, record.text.find("user:")) << record.text;
    }
    EXPECT_EQ(1u, summaries);
}

TEST_F(YoutubeTest, HugeAnswerIsInvalidFormat)
{
    PushResult r = Push("http://www.youtube.com/watch?v=big", 10000);
    EXPECT_EQ(kInternetPush_InvalidFormat, r.error);
}

TEST(YoutubeTextTest, HTMLToText)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a%3Cb%3Ec+d", "ac d"},
        {"<b>x</b>", "x"},
        {"x<b", "x"},
        {"one<br/>two<br/>", "one\ntwo\n"},
        {"a%3Cbr%2F%3Eb", "a\nb"},
        {"plain", "plain"},
        {"", ""},
        {"<<>>", ">"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.out, std::string(InternetPushParserYoutube::HTMLToText(c.in).c_str())) << c.in;
}

// Seconds of the fastest of three runs of aRun over aInput.
double FastestSeconds(const std::function<void(const zoCString&)>& aRun, const zoCString& aInput)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        auto start = std::chrono::steady_clock::now();
        aRun(aInput);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// Large answers are decoded and walked in time linear in their size: under
// a second for 2 MB; under the sanitizers, twice the input at most triples the time.
TEST(YoutubeTextTest, LargeAnswersTakeLinearTime)
{
    std::string item = "url=http%3A%2F%2Fr1.cdn.test%2Fvideoplayback%3Fid%3Dabc%26sig%3D1&itag=18,";
    struct Case {
        const char* name;
        std::string unit;
        std::function<void(const zoCString&)> run;
    } cases[] = {
        {"markup", "<>", [](const zoCString& t) { InternetPushParserYoutube::HTMLToText(t); }},
        {"items", item,
         [](const zoCString& t) {
             zoCString slots[InternetPushParserYoutube::kFormatCount];
             EXPECT_TRUE(InternetPushParserYoutube::ExtractDataMap(t, slots, 1));
         }},
        {"answer", "a%3D" + item + "+<br/>",
         [](const zoCString& t) { InternetPushParserYoutube::HTMLToText(t); }},
    };
    const size_t size = 2 * 1024 * 1024;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto make = [&c](size_t bytes) {
            std::string text;
            while (text.size() < bytes)
                text += c.unit;
            return zoCString(text.c_str(), (unsigned)text.size());
        };
        double full = FastestSeconds(c.run, make(size));
        if (TestTimeScale() == 1) {
            EXPECT_LT(full, 1.0);
        } else {
            double half = FastestSeconds(c.run, make(size / 2));
            EXPECT_LE(full, 3 * half + 0.05) << half << " s for half the input, " << full << " s for all";
        }
    }
}

TEST(YoutubeTextTest, ItemLists)
{
    zoCString slots[InternetPushParserYoutube::kFormatCount];
    EXPECT_FALSE(InternetPushParserYoutube::ExtractDataMap("", slots, 1));
    EXPECT_FALSE(InternetPushParserYoutube::ExtractDataMap("18/640x360/9", slots, 3));
    EXPECT_TRUE(InternetPushParserYoutube::ExtractDataMap(",,18/640x360/9/0/115,,18/1x1/9,22/2x2/1", slots, 2));
    EXPECT_STREQ("1x1", slots[2].c_str());
    zoCString format, value;
    EXPECT_FALSE(InternetPushParserYoutube::ExtractResolution("18//9", format, value));
    EXPECT_TRUE(InternetPushParserYoutube::ExtractResolution("34/640x360", format, value));
    EXPECT_STREQ("34", format.c_str());
    EXPECT_STREQ("640x360", value.c_str());
    EXPECT_TRUE(InternetPushParserYoutube::ExtractURL("url=http%3A%2F%2Fh.test%2Fv%3Fa%3D1&itag=5", format, value));
    EXPECT_STREQ("5", format.c_str());
    EXPECT_STREQ("http://h.test/v?a=1", value.c_str());
    EXPECT_FALSE(InternetPushParserYoutube::ExtractURL("itag=5", format, value));
    EXPECT_FALSE(InternetPushParserYoutube::AddToArray(slots, "22", "x"));
}

} // namespace
