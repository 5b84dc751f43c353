/*
 * Takes the photo-site parser through link checks, signatures, size answers and authorisation.
 * FlickrTest::Start brings up a scripted fake site first, then a host whose configuration points
 * at it, then the module with one parser; after that Push sends a link and waits for its outcome.
 * The scripted answers for a method are used up in the order listed, and Methods() reads back what
 * the parser asked, so tests compare the road taken as well as the result. The parser keeps its
 * frob and token between links, so a later push depends on the earlier ones.
 */
#include "UPnP/ControlPoint/InternetPush/InternetPushParserFlickr.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "UPnP/ControlPoint/InternetPush/CmdInternetPushInfo.h"
#include "UPnP/ControlPoint/InternetPush/InternetPushModule.h"
#include "support/InternetPushTestSupport.h"
#include "support/LogCapture.h"

namespace {

const char* const kKey = "KEY";
// The same text as in the script that Start() builds. The MD5 values expected below are computed
// over it, so changing it means computing them again.
const char* const kSecret = "SECRET";
const char* const kLink = "http://www.flickr.com/photos/someone/1234567/";
const char* const kFrob = "72157-frob-1";
const char* const kToken = "45-token.1_a";

// A file that cannot be opened gives an empty string, so the searches in it fail instead of
// crashing.
std::string ReadFile(const std::string& aPath)
{
    std::ifstream in(aPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fake photo site with the given method answers, a stack whose parsers'
// hosts point at it, and a module with one photo-site parser.
class FlickrTest : public ::testing::Test {
protected:
    // An empty aToken leaves the parser to look for a stored one; anIni adds lines to the
    // [InternetPush] section. The site has to be running first because its host goes into the
    // configuration text.
    void Start(const std::string& aPhotoAnswers, const std::string& aToken = "", const std::string& anIni = "")
    {
        ASSERT_TRUE(mSites.Start(std::string(R"({"secret": "SECRET", "photo": )") + aPhotoAnswers + "}"))
            << mSites.Error();
        mHost.reset(new PushHost("[InternetPush]\nFlickrAPIHost=" + mSites.Host() + "\nFlickrWebHost=web.test:81\n" +
                                 anIni));
        mModule = new UPnPInternetPushModule(&mHost->Stack(), "InternetPush.ini");
        mParser = NewParser(aToken);
        mModule->AddParser(mParser);
        ASSERT_TRUE(mHost->Start());
    }
    // The caller owns the parser unless it hands it to AddParser, as Start() does. The other users
    // hold it in a unique_ptr.
    InternetPushParserFlickr* NewParser(const std::string& aToken)
    {
        return new InternetPushParserFlickr(&mHost->Stack(), kKey, kSecret, aToken.c_str(), "InternetPush.ini");
    }
    PushResult Push(const std::string& aLink = kLink)
    {
        return mHost->WaitFor(mModule->ParseURI(aLink.c_str())->mUniqueID);
    }
    // The methods asked, in order ("getSizes", "getSizes+token", ...).
    std::vector<std::string> Methods()
    {
        // "method=flickr." is 14 characters long, so the name starts at at + 14 and runs to the
        // next "&" or space. From "...&method=flickr.auth.getFrob&api_sig=..." this cuts
        // "auth.getFrob", and the part after the last dot leaves "getFrob".
        std::vector<std::string> methods;
        for (const std::string& line : mSites.RequestLines()) {
            size_t at = line.find("method=flickr.");
            std::string method = line.substr(at + 14, line.find_first_of("& ", at) - at - 14);
            method = method.substr(method.rfind('.') + 1);
            // Tells the sizes request made with a token from the anonymous one, which otherwise
            // reads the same in the list.
            if (method == "getSizes" && line.find("auth_token=") != std::string::npos)
                method += "+token";
            methods.push_back(method);
        }
        return methods;
    }
    // The mask drops the file type bits. A missing file gives 0, which cannot be mistaken for the
    // expected 0600.
    mode_t FileMode()
    {
        struct stat st;
        return stat(mHost->ConfigPath().c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
    }

    FakeSites mSites;
    std::unique_ptr<PushHost> mHost;
    UPnPInternetPushModule* mModule = nullptr;
    InternetPushParserFlickr* mParser = nullptr;
};

TEST(FlickrLinkTest, AcceptedHostsAndPhotoIdentifiers)
{
    TestConfigFolder folder;
    UPnPStack stack(nullptr, nullptr, nullptr, "Stack.ini");
    InternetPushParserFlickr parser(&stack, kKey, kSecret, "", "InternetPush.ini");
    struct Case {
        const char* link;
        bool accepted;
        const char* photo;
    } cases[] = {
        {"http://www.flickr.com/photos/someone/1234567/", true, "1234567"},
        {"http://WWW.FLICKR.COM/photos/someone/1234567", true, "1234567"},
        {"http://www.flickr.net/photos/12/in/set-3/", true, "12"},
        {"http://www.flickr.com/photos/someone/", true, ""},
        {"http://www.flickr.com/photos/someone/12a4/", true, ""},
        {"http://flickr.com/photos/someone/1234567/", false, "1234567"},
        {"http://www.example.com/www.flickr.com/1", false, "1"},
    };
    for (const Case& c : cases) {
        zoURI* uri = zoURI_NewFromStr(c.link);
        EXPECT_EQ(c.accepted, parser.CanParse(uri)) << c.link;
        EXPECT_STREQ(c.photo, InternetPushParserFlickr::GetPhotoID(uri).c_str()) << c.link;
        zoURI_Delete(uri);
    }
}

// The signed text is the secret followed by the query with its "&" and "=" taken out, names and
// values run together in the order of the query. The result is appended as api_sig.
TEST(FlickrLinkTest, SignatureOverSecretAndQuery)
{
    TestConfigFolder folder;
    UPnPStack stack(nullptr, nullptr, nullptr, "Stack.ini");
    InternetPushParserFlickr parser(&stack, kKey, kSecret, "", "InternetPush.ini");
    // MD5("SECRET" "api_key" "KEY" "method" "flickr.auth.getFrob").
    EXPECT_STREQ("http://h/services/rest/?api_key=KEY&method=flickr.auth.getFrob&api_sig=fc3eb6cbfcbfe472f825b68801634b53",
                 parser.AddSignature("http://h/services/rest/?api_key=KEY&method=flickr.auth.getFrob").c_str());
}

TEST_F(FlickrTest, PublicPhotoWithoutToken)
{
    Start(R"({"getSizes": ["sizes_photo"]})");
    // With no token the sizes request carries neither a token nor a signature, as the request line
    // below shows.
    PushResult r = Push();
    ASSERT_EQ(kInternetPush_Success, r.error);
    EXPECT_EQ((std::vector<std::string>{"GET /services/rest/?method=flickr.photos.getSizes&api_key=KEY&photo_id=1234567 "
                                        "HTTP/1.1"}),
              mSites.RequestLines());
    EXPECT_EQ("0", r.objectID);
    EXPECT_EQ("Flick", r.title);
    EXPECT_EQ("", r.creator);
    EXPECT_EQ("object.item.imageItem", r.itemClass);
    ASSERT_EQ(4u, r.resources.size());
    // The last size of the answer comes first.
    EXPECT_EQ("http://farm1.static.test/1234_abcd_o.jpg", r.resources[0].uri);
    // A position of 0 means "starts with"; further protocol parameters may follow. This size has
    // no profile name, while the smaller ones get the DLNA profile that fits them, such as JPEG_TN
    // for 75x75.
    EXPECT_EQ(0u, r.resources[0].protocolInfo.find("http-get:*:image/jpeg:*"));
    EXPECT_EQ("1024x768", r.resources[1].resolution);
    EXPECT_EQ(0u, r.resources[1].protocolInfo.find("http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_LRG"));
    EXPECT_EQ(0u, r.resources[2].protocolInfo.find("http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_SM"));
    EXPECT_EQ("75x75", r.resources[3].resolution);
    EXPECT_EQ(0u, r.resources[3].protocolInfo.find("http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_TN"));
}

TEST_F(FlickrTest, SizesAnswers)
{
    // Each push that reaches the site uses up the next answer in this list, so the order of the
    // pushes below must match it.
    Start(R"({"getSizes": ["sizes_ok", "video_player_only", "no_width", "no_sizes", "bad_sources"]})");
    PushResult r = Push();
    ASSERT_EQ(kInternetPush_Success, r.error);
    // One playable video among the sizes makes the whole item a video, even though still pictures
    // are listed with it.
    EXPECT_EQ("object.item.videoItem", r.itemClass);
    ASSERT_EQ(3u, r.resources.size());
    EXPECT_EQ(0u, r.resources[0].protocolInfo.find("http-get:*:video/mp4:DLNA.ORG_PN=AVC_MP4_BL_CIF30_AAC_940"));
    EXPECT_EQ("500x375", r.resources[1].resolution);
    EXPECT_EQ("75x75", r.resources[2].resolution);

    EXPECT_EQ(kInternetPush_InvalidFormat, Push().error);  // only a "Video Player" size
    {
        // Lives for this one push, so the single record counted belongs to the skipped size.
        LogCapture logs;
        r = Push();  // a size without width is skipped
        ASSERT_EQ(kInternetPush_Success, r.error);
        ASSERT_EQ(1u, r.resources.size());
        EXPECT_EQ("500x375", r.resources[0].resolution);
        EXPECT_EQ(1u, logs.Count("InternetPushParserFlickr::ExtractData false: "));
    }
    EXPECT_EQ(kInternetPush_InvalidFormat, Push().error);  // no size at all
    EXPECT_EQ(kInternetPush_InvalidFormat, Push().error);  // every source unsafe
    // A link without a photo identifier fails before anything is sent. That is why the count below
    // is 5 although six links were pushed.
    EXPECT_EQ(kInternetPush_BadURI, Push("http://www.flickr.com/photos/someone/").error);
    EXPECT_EQ(5u, mSites.RequestLines().size());
}

// Authorisation over several links, with a log capture over the whole road.
TEST_F(FlickrTest, AuthorisationWalk)
{
    // With umask 022 a file created in the ordinary way would get 0644, so finding 0600 later
    // shows that the mode was narrowed on purpose.
    mode_t previous = umask(022);
    // Created before Start() so that the records of the setup are checked as well.
    LogCapture logs(4);
    Start(R"({"getSizes": ["fail"], "getFrob": ["frob"], "getToken": ["token_ok"], "getSizes+token": ["sizes_ok"]})");
    PushResult r = Push();
    // The refused sizes request leads straight on to a frob. The push then ends with the page on
    // which the user must give consent, as the frob is worth nothing until then.
    EXPECT_EQ(kInternetPush_NeedAuthentication, r.error);
    EXPECT_EQ(2, r.step);
    // MD5("SECRET" "api_keyKEYfrob72157-frob-1permsread").
    EXPECT_EQ("http://web.test:81/services/auth/?api_key=KEY&frob=72157-frob-1&perms=read"
              "&api_sig=ed3530835abe93b6bdaf1fbc853855ae",
              r.authPage);
    EXPECT_EQ((std::vector<std::string>{"getSizes", "getFrob"}), Methods());
    EXPECT_EQ("GET /services/rest/?api_key=KEY&method=flickr.auth.getFrob&api_sig=fc3eb6cbfcbfe472f825b68801634b53 "
              "HTTP/1.1",
              mSites.RequestLines()[1]);
    // The frob stays in the parser after the command is finished; the next push needs it.
    EXPECT_STREQ(kFrob, mParser->GetFrob().c_str());

    // The next link exchanges the frob for a token and starts again with it.
    r = Push();
    ASSERT_EQ(kInternetPush_Success, r.error);
    // The step is back at 1 because after the exchange the chain returned to the sizes request,
    // this time with the token.
    EXPECT_EQ(1, r.step);
    EXPECT_EQ(3u, r.resources.size());
    EXPECT_EQ((std::vector<std::string>{"getSizes", "getFrob", "getToken", "getSizes+token"}), Methods());
    EXPECT_NE(std::string::npos, ReadFile(mHost->ConfigPath()).find(std::string("Flickr=") + kToken));
    EXPECT_EQ(0600u, FileMode());

    // A parser of a later run starts with the stored token.
    std::unique_ptr<InternetPushParserFlickr> later(NewParser(""));
    // This parser was given an empty token, so the value can only come from the file.
    EXPECT_STREQ(kToken, later->GetToken().c_str());
    umask(previous);

    // Besides the secret, the frob and the token, a plain "?" is forbidden, which rules out any
    // query in any record.
    for (const LogCapture::Record& record : logs.Records()) {
        for (const char* secret : {kSecret, kFrob, kToken, "api_sig", "?"})
            EXPECT_EQ(std::string::npos, record.text.find(secret)) << record.text;
    }
}

TEST_F(FlickrTest, RefusedTokenIsCheckedThenAFrobIsAsked)
{
    // The site's refusal does not say whether the token or the photo is at fault, so checkToken is
    // asked. Its failure blames the token: the parser drops it and begins authorisation with a new
    // frob.
    Start(R"({"getSizes+token": ["fail"], "checkToken": ["check_fail"], "getFrob": ["frob"]})", "T1");
    EXPECT_STREQ("T1", mParser->GetToken().c_str());
    PushResult r = Push();
    EXPECT_EQ(kInternetPush_NeedAuthentication, r.error);
    EXPECT_EQ(2, r.step);
    EXPECT_EQ((std::vector<std::string>{"getSizes+token", "checkToken", "getFrob"}), Methods());
    // Empty in the parser, while the file still holds T1.
    EXPECT_TRUE(mParser->GetToken().IsEmpty());
    // Only forgotten in memory.
    EXPECT_NE(std::string::npos, ReadFile(mHost->ConfigPath()).find("Flickr=T1"));
}

TEST_F(FlickrTest, ValidTokenButRefusedPhotoIsStatusError)
{
    // Here the check passes, so the photo itself is refused. The push ends with a status error,
    // and no frob is asked for.
    Start(R"({"getSizes+token": ["fail"], "checkToken": ["check_ok"]})", "T1");
    PushResult r = Push();
    EXPECT_EQ(kInternetPush_StatusError, r.error);
    EXPECT_EQ(4, r.step);
}

// Both ways to fail while authorising, an error answer and an unusable one, are tried at the frob
// and at the token. All four end with the same code and no token kept.
TEST_F(FlickrTest, AuthenticationFailures)
{
    struct Case {
        const char* answers;
        std::vector<std::string> methods;
    } cases[] = {
        {R"({"getSizes": ["fail"], "getFrob": ["frob_fail"]})", {"getSizes", "getFrob"}},
        {R"({"getSizes": ["fail"], "getFrob": ["frob_bad"]})", {"getSizes", "getFrob"}},
        {R"({"getSizes": ["fail"], "getFrob": ["frob"], "getToken": ["token_fail"]})",
         {"getSizes", "getFrob", "getToken"}},
        {R"({"getSizes": ["fail"], "getFrob": ["frob"], "getToken": ["token_missing"]})",
         {"getSizes", "getFrob", "getToken"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        mSites.Stop();
        // Drops the old host explicitly. The reset inside Start() would build the new host before
        // destroying the old one.
        mHost.reset();
        Start(c.answers);
        PushResult r = Push();
        // The first two cases fail on the first link. The other two get their frob there and reach
        // getToken only with a second link.
        if (r.error == kInternetPush_NeedAuthentication)
            r = Push();
        EXPECT_EQ(kInternetPush_AuthenticationError, r.error);
        EXPECT_EQ(c.methods, Methods());
        EXPECT_LE(Methods().size(), 6u);
        EXPECT_TRUE(mParser->GetToken().IsEmpty());
    }
}

TEST_F(FlickrTest, TokenGivenByTheHostIsStoredAtOnce)
{
    mode_t previous = umask(022);
    // No link is pushed in this test, so it is the construction of the parser that writes the
    // token.
    Start(R"({})", "HOST-TOKEN");
    EXPECT_NE(std::string::npos, ReadFile(mHost->ConfigPath()).find("Flickr=HOST-TOKEN"));
    EXPECT_EQ(0600u, FileMode());
    std::unique_ptr<InternetPushParserFlickr> other(NewParser(""));
    EXPECT_STREQ("HOST-TOKEN", other->GetToken().c_str());
    // The umask belongs to the process, so it is put back for the tests that follow.
    umask(previous);
}

} // namespace
