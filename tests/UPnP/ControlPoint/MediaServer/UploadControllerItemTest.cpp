// Upload items on the scripted fake server: creation answers, the POST with
// its headers and body, pause, abort, resume from the server's byte count,
// Retry-After on the test clock, and the item's life while its commands run.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/MediaServer/UploadControllerCommands.h"
#include "UPnP/ControlPoint/MediaServer/UploadControllerItem.h"
#include "UPnP/ControlPoint/MediaServer/UploadControllerModule.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zo/zoTime.h"
#include "support/UploadTestSupport.h"

namespace {

// The tests script the fake server's answers, start it, then drive an item through Start, Pause,
// Resume and Abort while the host's loop is pumped until the item settles. Results are checked
// from two sides: the item's state, error code and byte counts, and the requests the server
// recorded. The fixture ties the two together, since a recorded POST body is compared with the
// bytes of the file made last. A scripted list is used up in order, so the order in which items
// are started decides which answer each one meets.
typedef UPnPUploadControllerItem Item;

// Answers of the POST endpoint.
const char kBreak[] = "{\"reset\": true}";
const char kRefuse[] = "{\"status\": 403}";
// With resume support this answer pauses the item for 30 seconds, and without it the item fails.
// The 403 above fails the item in either case, as RefusedPostFailsWithMinus9 shows with a server
// that does support resume.
const char kBusy[] = "{\"status\": 413, \"headers\": [[\"Retry-After\", \"30\"]]}";
// No "100 Continue": the POST waits a second before it sends its body.
const char kSlow[] = "{\"continue\": false, \"status\": 200}";

// Joins the answers into one JSON array, the form the script takes for a sequence. Two answers
// give "[a, b]" and none give "[]". The texts go in as they stand, so each must already be valid
// JSON.
std::string List(const std::vector<std::string>& anAnswers)
{
    std::string out;
    for (const std::string& a : anAnswers)
        out += (out.empty() ? "" : ", ") + a;
    return "[" + out + "]";
}

// Keeps the test clock for a test and gives the system clock back.
struct TestClock {
    // One millisecond on, so that it is past any moment the system clock gave.
    TestClock() { zoTime_SetTestClock(zoTime_GetLocalTimeMS() + 1); }
    // The destructor also runs when a failed ASSERT returns from the test early, so a stopped
    // clock cannot leak into the next test.
    ~TestClock() { zoTime_ClearTestClock(); }
    // The clock counts milliseconds: Advance(10) moves it on by 10000.
    void Advance(uint64_t aSeconds) { zoTime_AdvanceTestClock(aSeconds * 1000); }
};

class UploadItemTest : public UploadFixture {
protected:
    // A server whose CreateObject answer is anAnswer, POST answers in order.
    void Serve(const CreateAnswer& anAnswer, const std::vector<std::string>& aPosts = {},
               const std::string& aResume = "")
    {
        mScript.mAnswers["/ctl/ContentDir#CreateObject"] = anAnswer.Json();
        // Without a resume answer the Browse entry is left alone, so a test may set its own before
        // it calls Serve. HostDropsItsReferenceWhileResuming does so for a delayed answer.
        if (!aResume.empty())
            mScript.mAnswers["/ctl/ContentDir#Browse"] = aResume;
        Start(List(aPosts));
    }

    std::string File(size_t aSize)
    {
        std::string content;
        // The pattern repeats every 23 bytes, which divides no power of two. Data shifted by a
        // buffer length therefore shows: byte 1024 is 'm', since 1024 % 23 is 12, and not the 'a'
        // of byte 0.
        for (size_t i = 0; i < aSize; ++i)
            content += (char)('a' + i % 23);
        mContent = content;
        return WriteFile("upload" + std::to_string(++mFiles) + ".bin", content);
    }

    // An item for a new file of aSize bytes, started.
    zoRef<Item> Started(size_t aSize)
    {
        zoRef<Item> item = NewItem(File(aSize), "7");
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns one. A null item is handed back to the caller unstarted.
        EXPECT_NE(nullptr, item.Get());
        if (item.Get() != nullptr) {
            EXPECT_TRUE(item->Start());
        }
        return item;
    }

    int Error(const zoRef<Item>& anItem) { return anItem->GetLastError().GetErrorCode(); }

    // Returns void so that ASSERT can be used in it. A failed ASSERT leaves just this helper,
    // which is enough because its callers do nothing after it.
    void RestartFromPaused(bool aResume);

    // Holds the latest file only: each call of File replaces it. A test that makes several files
    // can compare a body with the last one alone.
    std::string mContent;
    int mFiles = 0;
};

TEST_F(UploadItemTest, StateTexts)
{
    // The position in the array is the state's number, so 0 must read "Ready" and 11 "Failed". A
    // state put in between moves the texts behind it, and the loop bound has to follow.
    const char* texts[] = {"Ready",   "Creating", "Created", "Uploading", "Pausing", "Resuming",
                           "Aborting", "Paused",  "Error",   "Aborted",   "Uploaded", "Failed"};
    for (int s = 0; s < 12; ++s)
        EXPECT_STREQ(texts[s], Item::GetStateText(s));
}

TEST_F(UploadItemTest, UploadPostsTheFileWithItsHeaders)
{
    CreateAnswer answer;
    answer.mProtocolInfo = "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3";
    // The flag "0" means no resume support, and the POST then carries no Content-Range. With the
    // default answer even a first POST sends one, such as "bytes 0-39999/40000" in the test of the
    // broken POST.
    answer.mResume = "0";
    Serve(answer);
    zoRef<Item> item = Started(40000);
    EXPECT_EQ(Item::kState_Uploaded, WaitSettled(item));
    EXPECT_EQ(0, Error(item));
    EXPECT_STREQ("up1", item->GetObjectID().c_str());
    EXPECT_FALSE(item->IsResumeSupported());
    EXPECT_EQ(40000, item->GetUploadedSize());
    EXPECT_EQ(40000, item->GetSizeToUpload());
    EXPECT_EQ(100, item->GetPercentage());
    ASSERT_EQ(1u, Posts().size());
    const std::string post = Posts()[0];
    EXPECT_EQ("audio/mpeg", RequestHeader(post, "Content-Type"));
    EXPECT_EQ("100-continue", RequestHeader(post, "Expect"));
    EXPECT_NE(std::string::npos, RequestHeader(post, "contentFeatures.dlna.org").find("DLNA.ORG_PN=MP3"))
        << post.substr(0, 400);
    EXPECT_EQ("", RequestHeader(post, "Content-Range")) << "no resume support";
    EXPECT_EQ(mContent, UploadedBody(post));
    // Ready, Creating, Created, Uploading, Uploaded: four notices, read when
    // the host handled them.
    ASSERT_EQ(4u, mNotices.size());
    EXPECT_EQ(Item::kState_Creating, mNotices.front());
    EXPECT_EQ(Item::kState_Uploaded, mNotices.back());
    // Final: nothing leaves Uploaded.
    EXPECT_FALSE(item->Start());
    EXPECT_FALSE(item->Pause());
    EXPECT_FALSE(item->Abort());
    EXPECT_FALSE(item->Resume());
    // Gives a notice sent by one of the refused calls time to reach the host. Without the pump the
    // count below would still be four even if such a notice were on its way.
    Pump(50);
    EXPECT_EQ(4u, mNotices.size());
}

TEST_F(UploadItemTest, IncompleteCreationAnswersFailWithMinus2)
{
    struct Case {
        const char* mName;
        CreateAnswer mAnswer;
    };
    // Each case starts from a complete default answer, and all but the last spoil a single part of
    // it. The server hands the answers out in the order of this vector, so the loop below must
    // start one item per case in the same order.
    std::vector<Case> cases(7);
    cases[0].mName = "no resource";
    cases[0].mAnswer.mResources = 0;
    cases[1].mName = "no import URI";
    cases[1].mAnswer.mImportURI = "";
    cases[2].mName = "no MIME type";
    // The third field of a protocolInfo is the content format. A wildcard there names no type that
    // the POST could send as its Content-Type.
    cases[2].mAnswer.mProtocolInfo = "*:*:*:*";
    cases[3].mName = "no object ID";
    cases[3].mAnswer.mObjectID = "";
    cases[4].mName = "another scheme";
    cases[4].mAnswer.mImportURI = "file:///etc/passwd";
    cases[5].mName = "no host";
    cases[5].mAnswer.mImportURI = "http:///upload";
    cases[6].mName = "several resources, none with an http import URI";
    cases[6].mAnswer.mImportURI = "ftp://{{HOST}}:{{PORT}}/upload";
    // The leading resource has no import URI at all and the others have one of the wrong scheme.
    // The search has to pass over all of them and then give up, not settle for the last one it
    // saw.
    cases[6].mAnswer.mResources = 2;
    cases[6].mAnswer.mLeadingResources = "<res protocolInfo=\"http-get:*:audio/mpeg:*\"></res>";
    std::string answers;
    for (const Case& c : cases)
        answers += (answers.empty() ? "" : ", ") + c.mAnswer.Json();
    mScript.mAnswers["/ctl/ContentDir#CreateObject"] = "[" + answers + "]";
    Start();
    for (const Case& c : cases) {
        zoRef<Item> item = Started(100);
        EXPECT_EQ(Item::kState_Failed, WaitSettled(item)) << c.mName;
        EXPECT_EQ(kOndexStatus_MissingArgument, Error(item)) << c.mName;
    }
    EXPECT_TRUE(Posts().empty());
}

// A server that offers one resource per format it can make: the first with
// an http import URI is taken, its MIME type and resume flag with it.
TEST_F(UploadItemTest, TheFirstResourceWithAnHttpImportURIIsTaken)
{
    CreateAnswer answer;
    answer.mLeadingResources = "<res protocolInfo=\"http-get:*:audio/mpeg:*\"></res>"
                               "<res protocolInfo=\"http-get:*:audio/x-ms-wma:*\" importUri=\"rtsp://h/up\"></res>";
    // The content format may carry parameters of its own. Split at the colons, the third field is
    // the whole "audio/L16;rate=8000;channels=1" and must reach Content-Type uncut, while the
    // fourth goes to contentFeatures.dlna.org.
    answer.mProtocolInfo = "http-get:*:audio/L16;rate=8000;channels=1:DLNA.ORG_PN=LPCM";
    answer.mResume = "0";
    answer.mResources = 1;
    // The second round meets two usable resources after the two unusable ones, so the choice is
    // tested with one candidate and with several. Both rounds must give the same POST.
    CreateAnswer two = answer;
    two.mResources = 2;
    mScript.mAnswers["/ctl/ContentDir#CreateObject"] = "[" + answer.Json() + ", " + two.Json() + "]";
    Start();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        zoRef<Item> item = Started(3000);
        EXPECT_EQ(Item::kState_Uploaded, WaitSettled(item));
        EXPECT_EQ(0, Error(item));
        EXPECT_FALSE(item->IsResumeSupported());
        ASSERT_EQ((size_t)round + 1, Posts().size());
        const std::string post = Posts().back();
        // Position 0 means that the request line opens the request; a later match or none at all
        // would both differ from 0.
        EXPECT_EQ(0u, post.find("POST /upload HTTP/1.1\r\n"));
        EXPECT_EQ("audio/L16;rate=8000;channels=1", RequestHeader(post, "Content-Type"));
        EXPECT_NE(std::string::npos, RequestHeader(post, "contentFeatures.dlna.org").find("DLNA.ORG_PN=LPCM"));
        EXPECT_EQ(mContent, UploadedBody(post));
    }
}

// Aborted before the object exists, the item starts with the creation.
TEST_F(UploadItemTest, StartAfterAnAbortInReadyCreatesTheObjectFirst)
{
    Serve(CreateAnswer());
    zoRef<Item> item = NewItem(File(5000), "7");
    // No command runs yet, so Abort goes straight to Aborted without passing through Aborting.
    // Aborted is not final: Start is accepted from it, and since no object exists so far the item
    // goes to Creating and not to Uploading.
    ASSERT_TRUE(item->Abort());
    EXPECT_EQ(Item::kState_Aborted, item->GetState());
    ASSERT_TRUE(item->Start());
    EXPECT_EQ(Item::kState_Creating, item->GetState());
    EXPECT_EQ(Item::kState_Uploaded, WaitSettled(item));
    EXPECT_EQ(0, Error(item));
    EXPECT_EQ(1u, ActionCount("CreateObject"));
    ASSERT_EQ(1u, Posts().size());
    EXPECT_EQ(mContent, UploadedBody(Posts()[0]));
}

TEST_F(UploadItemTest, CreationErrorsPassOn)
{
    // The code of a SOAP fault reaches GetLastError unchanged. It is positive, which keeps it
    // apart from the negative codes that the control point sets for failures of its own.
    mScript.mAnswers["/ctl/ContentDir#CreateObject"] = Fault(720);
    Start();
    zoRef<Item> item = Started(100);
    EXPECT_EQ(Item::kState_Failed, WaitSettled(item));
    EXPECT_EQ(720, Error(item));
    // A file that went away before the answer: -2, and no size.
    std::string gone = File(10);
    zoRef<Item> missing = NewItem(gone, "7");
    ASSERT_EQ(0, unlink(gone.c_str()));
    ASSERT_TRUE(missing->Start());
    EXPECT_EQ(Item::kState_Failed, WaitSettled(missing));
    EXPECT_EQ(720, Error(missing));
}

TEST_F(UploadItemTest, BrokenPostWithResumePausesThenResumesFromTheServersCount)
{
    // One broken POST is scripted; the next one gets the server's default answer and succeeds.
    Serve(CreateAnswer(), {kBreak}, ResumeAnswer("15000"));
    zoRef<Item> item = Started(40000);
    EXPECT_EQ(Item::kState_Paused, WaitSettled(item));
    EXPECT_EQ(kOndexStatus_NoUploadAnswer, Error(item));
    EXPECT_TRUE(item->IsResumeSupported());
    // 0 means that Resume is allowed now. A positive value is the number of seconds still to wait,
    // and -1 means that there is nothing to resume or no support for it.
    EXPECT_EQ(0, item->GetResumeDelay());
    size_t notices = mNotices.size();
    EXPECT_TRUE(item->Pause()) << "already paused";
    Pump(20);
    EXPECT_EQ(notices, mNotices.size());

    // Resume does not post at once: it asks the server by Browse how many bytes it holds, and the
    // item stays in Resuming until the answer. The count becomes the start of the next POST. Here
    // 15000 of 40000 gives the range 15000-39999, whose end is inclusive, and a body of 25000
    // bytes.
    ASSERT_TRUE(item->Resume());
    EXPECT_EQ(Item::kState_Resuming, item->GetState());
    EXPECT_EQ(0, Error(item));
    EXPECT_TRUE(item->Resume()) << "already resuming";
    EXPECT_FALSE(item->Abort()) << "the query runs on";
    EXPECT_EQ(Item::kState_Uploaded, WaitSettled(item));
    std::string browse = ActionBody("Browse");
    EXPECT_NE(std::string::npos, browse.find("<ObjectID>up1</ObjectID>")) << browse;
    EXPECT_NE(std::string::npos, browse.find("<BrowseFlag>BrowseMetadata</BrowseFlag>")) << browse;
    ASSERT_EQ(2u, Posts().size());
    EXPECT_EQ("bytes 0-39999/40000", RequestHeader(Posts()[0], "Content-Range"));
    EXPECT_EQ("bytes 15000-39999/40000", RequestHeader(Posts()[1], "Content-Range"));
    EXPECT_EQ(mContent.substr(15000), UploadedBody(Posts()[1]));
    EXPECT_EQ(40000, item->GetUploadedSize());
}

TEST_F(UploadItemTest, BadResumeAnswersFailWithMinus2)
{
    std::string noObject = ResultAnswer(UploadDIDL(""), 0, 0);
    // One answer per item, in the order of the expected errors below: no count, a count past the
    // end, no object and a fault. 40001 is the smallest count that the file of 40000 bytes cannot
    // have; 40000 itself would still lie within it.
    mScript.mAnswers["/ctl/ContentDir#Browse"] =
        "[" + ResumeAnswer("") + ", " + ResumeAnswer("40001") + ", " + noObject + ", " + Fault(701) + "]";
    mScript.mAnswers["/ctl/ContentDir#CreateObject"] = CreateAnswer().Json();
    // Each item needs one broken POST to reach Paused. A fifth POST could come only from a resume
    // that went on in spite of its bad answer.
    Start(List({kBreak, kBreak, kBreak, kBreak}));
    const int expected[] = {kOndexStatus_MissingArgument, kOndexStatus_MissingArgument,
                            kOndexStatus_MissingArgument, 701};
    for (int error : expected) {
        zoRef<Item> item = Started(40000);
        ASSERT_EQ(Item::kState_Paused, WaitSettled(item));
        ASSERT_TRUE(item->Resume());
        EXPECT_EQ(Item::kState_Failed, WaitSettled(item));
        EXPECT_EQ(error, Error(item));
    }
    EXPECT_EQ(4u, Posts().size()) << "nothing posted after a bad answer";
}

TEST_F(UploadItemTest, RetryAfterDelaysTheResume)
{
    Serve(CreateAnswer(), {kBusy}, ResumeAnswer("0"));
    zoRef<Item> item = Started(3000);
    ASSERT_EQ(Item::kState_Paused, WaitSettled(item));
    EXPECT_EQ(kOndexStatus_NoUploadAnswer, Error(item));
    TestClock clock;
    // The remaining time is rounded up. The test clock is already past the moment of the answer,
    // so slightly less than 30 seconds are left and 30 is still reported. After 29 seconds the
    // value is 1 and Resume is refused; 0 appears only once the whole time is over.
    EXPECT_EQ(30, item->GetResumeDelay());
    EXPECT_FALSE(item->Resume());
    EXPECT_EQ(Item::kState_Paused, item->GetState());
    clock.Advance(10);
    EXPECT_EQ(20, item->GetResumeDelay());
    clock.Advance(19);
    EXPECT_EQ(1, item->GetResumeDelay());
    EXPECT_FALSE(item->Resume());
    clock.Advance(1);
    EXPECT_EQ(0, item->GetResumeDelay());
    ASSERT_TRUE(item->Resume());
    EXPECT_EQ(Item::kState_Resuming, item->GetState());
    EXPECT_EQ(Item::kState_Uploaded, WaitSettled(item));
    ASSERT_EQ(2u, Posts().size());
    EXPECT_EQ(mContent, UploadedBody(Posts()[1]));
}

TEST_F(UploadItemTest, RetryAfterIsLimitedToOneDay)
{
    // 4000000000 seconds do not fit a signed 32-bit number, and far less so as milliseconds. The
    // limit must hold without a wrap to a negative or short delay: the item reports 86400, which
    // is 24 * 3600.
    Serve(CreateAnswer(), {"{\"status\": 413, \"headers\": [[\"Retry-After\", \"4000000000\"]]}"},
          ResumeAnswer("0"));
    zoRef<Item> item = Started(300);
    ASSERT_EQ(Item::kState_Paused, WaitSettled(item));
    TestClock clock;
    EXPECT_EQ(86400, item->GetResumeDelay());
    clock.Advance(86400);
    EXPECT_EQ(0, item->GetResumeDelay());
    EXPECT_TRUE(item->Resume());
}

// A delay of 0 and the date form both hold the resume back: no resume loop
// without a pause, and a date is no refusal. Parameter: seconds ahead for a
// date, -1 for the delay "0".
class RetryAfterFormTest : public UploadItemTest, public ::testing::WithParamInterface<int> {};

TEST_P(RetryAfterFormTest, DelaysTheResume)
{
    std::string value = "0";
    // The delay "0" is held back for one second, so a server that keeps giving this answer cannot
    // be asked again without a break.
    int lowest = 1, highest = 1;
    if (GetParam() >= 0) {
        char date[kzoTime_RFC1123DateSize];
        time_t later = time(nullptr) + GetParam();
        struct tm utc = {};
        // HTTP dates are in GMT, so the fields must be UTC. Local time would shift the delay by
        // the zone's offset: one hour would turn 120 seconds into 3720 or into a moment already
        // past.
        gmtime_r(&later, &utc);
        strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &utc);
        value = date;
        // The seconds run on while the answer travels.
        lowest = GetParam() - 2;
        // For 120 seconds ahead the accepted delays are 118 to 121, which leaves room for the time
        // in transit and for the rounding to whole seconds.
        highest = GetParam() + 1;
    }
    Serve(CreateAnswer(), {"{\"status\": 413, \"headers\": [[\"Retry-After\", \"" + value + "\"]]}"},
          ResumeAnswer("0"));
    zoRef<Item> item = Started(300);
    ASSERT_EQ(Item::kState_Paused, WaitSettled(item));
    EXPECT_EQ(kOndexStatus_NoUploadAnswer, Error(item));
    TestClock clock;
    EXPECT_GE(item->GetResumeDelay(), lowest) << value;
    EXPECT_LE(item->GetResumeDelay(), highest) << value;
    EXPECT_FALSE(item->Resume());
    // Moves on by the upper bound and not by the delay read above, so the wait is over whichever
    // value of the range the item held.
    clock.Advance((uint64_t)highest);
    EXPECT_EQ(0, item->GetResumeDelay());
    ASSERT_TRUE(item->Resume());
    EXPECT_EQ(Item::kState_Uploaded, WaitSettled(item));
    EXPECT_EQ(2u, Posts().size());
}

INSTANTIATE_TEST_SUITE_P(Forms, RetryAfterFormTest, ::testing::Values(-1, 120),
                         [](const ::testing::TestParamInfo<int>& anInfo) {
                             // Googletest builds the test's name from this text and does not
                             // accept a minus sign in it, so the parameter -1 needs a name in
                             // words.
                             return anInfo.param < 0 ? std::string("DelayZero") : std::string("DateAhead");
                         });

TEST_F(UploadItemTest, RetryAfterWithoutResumeSupportFails)
{
    CreateAnswer answer;
    // An empty flag counts as no support, just like "0". The answer that pauses an item in
    // RetryAfterDelaysTheResume then ends this one, and no delay is kept.
    answer.mResume = "";
    Serve(answer, {kBusy});
    zoRef<Item> item = Started(3000);
    EXPECT_EQ(Item::kState_Failed, WaitSettled(item));
    EXPECT_EQ(kOndexStatus_NoUploadAnswer, Error(item));
    EXPECT_EQ(-1, item->GetResumeDelay());
}

TEST_F(UploadItemTest, RefusedPostFailsWithMinus9)
{
    Serve(CreateAnswer(), {kRefuse});
    zoRef<Item> item = Started(3000);
    EXPECT_EQ(Item::kState_Failed, WaitSettled(item));
    EXPECT_EQ(kOndexStatus_TransferFailed, Error(item));
    // The server supports resume here, yet a refusal is final: neither Resume nor Start leaves
    // Failed. This is what sets a refused POST apart from a broken or a delayed one.
    EXPECT_FALSE(item->Resume());
    EXPECT_FALSE(item->Start());
}

// Pauses an upload, then starts it again: the whole file goes to the object
// already created, whether the server supports resume or not.
void UploadItemTest::RestartFromPaused(bool aResume)
{
    CreateAnswer answer;
    answer.mResume = aResume ? "1" : "0";
    // Since no "100 Continue" comes, the POST stays in Uploading for a second before its body goes
    // out. That is the time in which Pause has to arrive.
    Serve(answer, {kSlow});
    zoRef<Item> item = Started(20000);
    ASSERT_TRUE(WaitState(item, Item::kState_Uploading));
    ASSERT_TRUE(item->Pause());
    EXPECT_EQ(Item::kState_Pausing, item->GetState());
    EXPECT_TRUE(item->Pause());
    // Start must wait until the running POST has ended. Accepted during Pausing, it would put a
    // second POST beside the first.
    EXPECT_FALSE(item->Start());
    EXPECT_EQ(Item::kState_Paused, WaitSettled(item));
    // A pause asked for by the host ends in Paused even without resume support, whereas a POST
    // that the server puts off fails then. The lack shows only at Resume, which refuses and moves
    // the item to Aborted. Start below is therefore tried from Aborted in this case and from
    // Paused in the other.
    if (!aResume) {
        EXPECT_EQ(-1, item->GetResumeDelay());
        EXPECT_FALSE(item->Resume());
        EXPECT_EQ(Item::kState_Aborted, item->GetState());
        EXPECT_EQ(kOndexStatus_ResumeNotSupported, Error(item));
    }
    ASSERT_TRUE(item->Start());
    EXPECT_EQ(Item::kState_Uploaded, WaitSettled(item, 8000));
    ASSERT_FALSE(Posts().empty());
    // The last POST is read and their number is not checked, since the paused one may or may not
    // have been recorded before it was cut off.
    std::string last = Posts().back();
    EXPECT_EQ(mContent, UploadedBody(last));
    EXPECT_EQ(aResume ? "bytes 0-19999/20000" : "", RequestHeader(last, "Content-Range"));
    EXPECT_EQ(1u, ActionCount("CreateObject")) << "the object is created once";
}

TEST_F(UploadItemTest, StartOnPausedSendsFromByteZeroWithResume)
{
    RestartFromPaused(true);
}

TEST_F(UploadItemTest, StartOnPausedSendsFromByteZeroWithoutResume)
{
    RestartFromPaused(false);
}

TEST_F(UploadItemTest, AbortFromEachState)
{
    // Drops the opening brace of the answer and puts another in front together with the delay, so
    // both stand in one JSON object. The 300 ms keep the item in Creating while the refusals below
    // are checked.
    mScript.mAnswers["/ctl/ContentDir#CreateObject"] =
        "{\"delay_ms\": 300, " + CreateAnswer().Json().substr(1);
    Start(List({kSlow}));
    // Ready: aborted at once, nothing sent; again: true, no notice.
    zoRef<Item> ready = NewItem(File(10), "7");
    EXPECT_FALSE(ready->Pause());
    EXPECT_FALSE(ready->Resume());
    EXPECT_EQ(Item::kState_Ready, ready->GetState());
    ASSERT_TRUE(ready->Abort());
    EXPECT_EQ(Item::kState_Aborted, ready->GetState());
    // The notice of the first Abort has to be handled before the count is taken, or it would
    // arrive later and look like one from the second Abort.
    Pump(20);
    size_t notices = mNotices.size();
    EXPECT_TRUE(ready->Abort());
    Pump(20);
    EXPECT_EQ(notices, mNotices.size());
    EXPECT_EQ(0u, ActionCount("CreateObject"));

    // Creating: refused, the creation runs on; Uploading: cancelled.
    zoRef<Item> item = Started(20000);
    EXPECT_EQ(Item::kState_Creating, item->GetState());
    EXPECT_FALSE(item->Abort());
    EXPECT_FALSE(item->Pause());
    EXPECT_FALSE(item->Resume());
    ASSERT_TRUE(WaitState(item, Item::kState_Uploading));
    // A running POST has to be ended first, so the item passes through Aborting. A second Abort in
    // that state answers true, Pause is refused, and the error stays 0 because the host asked for
    // the end.
    ASSERT_TRUE(item->Abort());
    EXPECT_EQ(Item::kState_Aborting, item->GetState());
    EXPECT_TRUE(item->Abort());
    EXPECT_FALSE(item->Pause());
    EXPECT_EQ(Item::kState_Aborted, WaitSettled(item));
    EXPECT_EQ(0, Error(item));
    // Aborted with resume support: Resume asks the server again.
    EXPECT_EQ(0, item->GetResumeDelay());
}

TEST_F(UploadItemTest, TransitionsFromPaused)
{
    // Every POST breaks off: each item reaches Paused with -11 first.
    mScript.mAnswers["/ctl/ContentDir#CreateObject"] = CreateAnswer().Json();
    mScript.mAnswers["/ctl/ContentDir#Browse"] = "{\"delay_ms\": 1000, " + ResumeAnswer("0").substr(1);
    Start("[]", "mediaserver/ContentDirCreate.xml", kBreak);
    enum { kNothing, kRemoveFile, kRemoveServer };
    enum { kStart, kPause, kAbort, kResume };
    struct Row {
        const char* mName;
        int mSetup;
        int mOperation;
        bool mAnswer;
        // State and error are read right after the call with no pump in between, so they show what
        // the operation itself sets and not what its command brings later.
        int mState;
        int mError;
    };
    // The row that removes the server must stay last, as the rows before it need the server to
    // reach Paused. Abort keeps the error of the broken POST, while an accepted Start or Resume
    // clears it.
    const Row rows[] = {
        {"pause again", kNothing, kPause, true, Item::kState_Paused, kOndexStatus_NoUploadAnswer},
        {"abort", kNothing, kAbort, true, Item::kState_Aborted, kOndexStatus_NoUploadAnswer},
        {"resume", kNothing, kResume, true, Item::kState_Resuming, kOndexStatus_OK},
        {"start", kNothing, kStart, true, Item::kState_Uploading, kOndexStatus_OK},
        {"start, file gone", kRemoveFile, kStart, false, Item::kState_Failed, kOndexStatus_CannotPosition},
        {"resume, server gone", kRemoveServer, kResume, false, Item::kState_Failed, kOndexStatus_DeviceRemoved},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        std::string path = File(1000);
        zoRef<Item> item = NewItem(path, "7");
        ASSERT_NE(nullptr, item.Get());
        ASSERT_TRUE(item->Start());
        ASSERT_EQ(Item::kState_Paused, WaitSettled(item));
        // The file goes away only after the first POST has broken off. Start has to go back to its
        // beginning, finds that it cannot, and reports this in its own answer and not through a
        // later notice.
        if (row.mSetup == kRemoveFile) {
            ASSERT_EQ(0, unlink(path.c_str()));
        }
        if (row.mSetup == kRemoveServer) {
            mHost.Stack().removeDevice(kServerUDN, "");
            ASSERT_TRUE(mHost.Pump([&] { return mHost.Server(kServerUDN) == nullptr; }));
        }
        bool answer = false;
        switch (row.mOperation) {
        case kStart: answer = item->Start(); break;
        case kPause: answer = item->Pause(); break;
        case kAbort: answer = item->Abort(); break;
        case kResume: answer = item->Resume(); break;
        }
        EXPECT_EQ(row.mAnswer, answer);
        EXPECT_EQ(row.mState, item->GetState()) << Item::GetStateText(item->GetState());
        EXPECT_EQ(row.mError, Error(item));
        // Whatever runs then ends in a settled state.
        WaitSettled(item, 5000);
    }
}

TEST_F(UploadItemTest, PercentageTable)
{
    Serve(CreateAnswer(), {kBreak, kSlow}, ResumeAnswer("50"));
    zoRef<Item> fresh = NewItem(File(200), "7");
    EXPECT_EQ(0, fresh->GetSizeToUpload()) << "not a media file: no size yet";
    EXPECT_EQ(-1, fresh->GetPercentage());
    ASSERT_TRUE(fresh->Start());
    ASSERT_EQ(Item::kState_Paused, WaitSettled(fresh));
    EXPECT_EQ(200, fresh->GetSizeToUpload());
    ASSERT_TRUE(fresh->Resume());
    // The POST from byte 50 waits a second for its continue.
    ASSERT_TRUE(WaitState(fresh, Item::kState_Uploading));
    // The uploaded size starts from the server's count and not from 0, before this POST has sent a
    // byte: 50 of 200 gives 25 percent.
    EXPECT_EQ(50, fresh->GetUploadedSize());
    EXPECT_EQ(25, fresh->GetPercentage());
    EXPECT_EQ(Item::kState_Uploaded, WaitSettled(fresh));
    EXPECT_EQ(100, fresh->GetPercentage());
}

TEST_F(UploadItemTest, PauseRacesThePostsFinalCall)
{
    // Each POST is held after its head until the test has seen Uploading and
    // opened its round's gate: the upload cannot end unseen within one pump.
    const int kRounds = 12;
    std::vector<std::string> posts;
    for (int round = 0; round < kRounds; ++round)
        posts.push_back("{\"hold_until\": " + FakeDevice::Quote(mDir.File("gate" + std::to_string(round))) + "}");
    Serve(CreateAnswer(), posts);
    int uploaded = 0, paused = 0;
    for (int round = 0; round < kRounds; ++round) {
        zoRef<Item> item = Started(20000 + 7 * round);
        ASSERT_TRUE(WaitState(item, Item::kState_Uploading));
        // The file's name matches this round's hold_until path, so its appearance lets the server
        // go on. From here the end of the POST and the pause run against each other.
        WriteFile("gate" + std::to_string(round), "");
        mHost.Pump(
            [&] {
                // Called anew on each check, with its answer ignored: it is true while the item is
                // already pausing and false once it is Uploaded. Timing decides which end comes,
                // so both count. Failed also ends the loop, which makes the check below report it
                // at once and not after the time limit.
                item->Pause();
                int s = item->GetState();
                return s == Item::kState_Uploaded || s == Item::kState_Paused || s == Item::kState_Failed;
            },
            5000);
        int state = item->GetState();
        EXPECT_TRUE(state == Item::kState_Uploaded || state == Item::kState_Paused) << Item::GetStateText(state);
        uploaded += state == Item::kState_Uploaded;
        paused += state == Item::kState_Paused;
    }
    EXPECT_EQ(kRounds, uploaded + paused);
}

TEST_F(UploadItemTest, HostDropsItsReferenceWhileUploading)
{
    Serve(CreateAnswer(), {kSlow});
    {
        zoRef<Item> item = Started(30000);
        ASSERT_TRUE(WaitState(item, Item::kState_Uploading));
        // The fixture keeps references of its own in mCreated. Leaving the scope alone would not
        // let go of the item.
        mCreated.clear();
    }
    // The POST runs on without the host's reference, to its end.
    mHost.Pump([&] { return Posts().size() == 1; }, 5000);
    // Goes on pumping after the POST was recorded, so that its completion is handled while the
    // host no longer holds the item.
    Pump(200);
    ASSERT_EQ(1u, Posts().size());
    EXPECT_EQ(mContent, UploadedBody(Posts()[0]));
}

TEST_F(UploadItemTest, HostDropsItsReferenceWhileResuming)
{
    // The delay keeps the Browse query open while the references go. Serve is called without a
    // resume answer and so leaves this entry as it is.
    mScript.mAnswers["/ctl/ContentDir#Browse"] = "{\"delay_ms\": 200, " + ResumeAnswer("10").substr(1);
    Serve(CreateAnswer(), {kBreak});
    {
        zoRef<Item> item = Started(100);
        ASSERT_EQ(Item::kState_Paused, WaitSettled(item));
        ASSERT_TRUE(item->Resume());
        mCreated.clear();
    }
    mHost.Pump([&] { return Posts().size() == 2; }, 5000);
    Pump(100);
    ASSERT_EQ(2u, Posts().size());
    EXPECT_EQ(mContent.substr(10), UploadedBody(Posts()[1]));
}

TEST_F(UploadItemTest, ResumePastFourGiB)
{
    // The resume offset is 5368709120 - 1048576 = 5367660544, which is past 4294967296. Cut to 32
    // bits it would become 1072693248, and both the Content-Range and the read position would show
    // it.
    const long long size = 5LL << 30, tail = 1 << 20;
    std::string path = mDir.File("sparse.bin");
    int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // Extending the file this way leaves a hole that reads as zeros and takes up hardly any space.
    // A file system that refuses the size skips the test and does not fail it.
    if (ftruncate(fd, size) != 0) {
        close(fd);
        GTEST_SKIP() << "SKIPPED: the scratch file system cannot hold a 5 GiB sparse file";
    }
    // Stands exactly at the resume offset. A read from a wrong position would bring zeros in its
    // place, since the rest of the file is empty.
    std::string marker = "the last MiB starts here";
    ASSERT_EQ((ssize_t)marker.size(), pwrite(fd, marker.data(), marker.size(), size - tail));
    close(fd);
    // Both POSTs wait a second for their continue: the resumed one has sent
    // nothing yet when the test reads its first count.
    Serve(CreateAnswer(), {kSlow, kSlow}, ResumeAnswer(std::to_string(size - tail)));

    zoRef<Item> item = NewItem(path, "7");
    ASSERT_TRUE(item->Start());
    ASSERT_TRUE(WaitState(item, Item::kState_Uploading));
    ASSERT_TRUE(item->Pause());
    ASSERT_EQ(Item::kState_Paused, WaitSettled(item));
    EXPECT_EQ(size, item->GetSizeToUpload());
    ASSERT_TRUE(item->Resume());
    ASSERT_TRUE(WaitState(item, Item::kState_Uploading));
    EXPECT_EQ(size - tail, item->GetUploadedSize());
    // The true value is about 99.98 and is rounded down, so 100 is not shown while bytes are
    // missing. Size times 100 also needs 64 bits here.
    EXPECT_EQ(99, item->GetPercentage());
    EXPECT_EQ(Item::kState_Uploaded, WaitSettled(item, 10000));
    EXPECT_EQ(size, item->GetUploadedSize());
    std::vector<std::string> posts = Posts();
    ASSERT_FALSE(posts.empty());
    const std::string& last = posts.back();
    EXPECT_EQ("bytes 5367660544-5368709119/5368709120", RequestHeader(last, "Content-Range"));
    std::string body = UploadedBody(last);
    ASSERT_EQ((size_t)tail, body.size());
    EXPECT_EQ(marker, body.substr(0, marker.size()));
    EXPECT_EQ(std::string(tail - marker.size(), '\0'), body.substr(marker.size()));
}

} // namespace
