/*
 * Exercises what the photo and video parsers share: chained retrievals, texts for the log, packed
 * records and stored settings. StepParser asks for the first URL in Parse; each answer then comes
 * to HandleCommand, which either asks for the next URL and returns false, or returns true with the
 * final code. The step number is kept in the push command, not in the parser. HttpPeer plays the
 * scripted answers and records the requests. ParserBaseTest starts the peer before it makes
 * parsers, because they need its port.
 */
#include "UPnP/ControlPoint/InternetPush/InternetPushParserGeneric.h"

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "UPnP/ControlPoint/InternetPush/CmdInternetPushInfo.h"
#include "UPnP/ControlPoint/InternetPush/InternetPushModule.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "platform/zo/zoPackedData.h"
#include "support/HttpPeer.h"
#include "support/InternetPushTestSupport.h"
#include "support/LogCapture.h"

namespace {

// Takes links of host "steps.test": step n retrieves "/step<n>?secret=s<n>"
// on the peer until the last step, whose answer completes with 0.
class StepParser : public InternetPushParserGeneric {
public:
    // aHost lets several of these parsers sit on one module without taking each other's links.
    StepParser(UPnPStack* aStack, uint16_t aPort, int aSteps, const std::string& aHost = "steps.test")
        : InternetPushParserGeneric(aStack, "InternetPush.ini"), mHostName(aHost), mPort(aPort), mSteps(aSteps)
    {
    }
    bool CanParse(zoURI* aURI) const override
    {
        const char* host = zoURI_GetHostName(aURI);
        return host != nullptr && mHostName == host;
    }
    // Ignores the link, whose host has done its work in CanParse. The step is set before the
    // retrieval, so the answer finds it in place.
    void Parse(zoURI*, UPnPCommand* aPushCommand) override
    {
        SetStep(aPushCommand, 1);
        RetrieveURL(Url(1), aPushCommand);
    }
    // False means that another retrieval is under way and the command stays open; anError is then
    // left alone. With mSteps at 3, answers 1 and 2 ask for steps 2 and 3, and the third answer
    // returns true with success.
    bool HandleCommand(UPnPCommand* aPushCommand, const zoCString& aText, int& anError) override
    {
        mTexts.push_back(aText.c_str());
        int step = GetStep(aPushCommand);
        if (step >= mSteps) {
            anError = kInternetPush_Success;
            return true;
        }
        SetStep(aPushCommand, step + 1);
        if (mLeaveData)
            SetData(aPushCommand, this);
        RetrieveURL(Url(step + 1), aPushCommand);
        return false;
    }
    // Gives "/step2?secret=s2" for step 2. The query makes the request recognisable and is also
    // the text that must not turn up in the log.
    zoCString Url(int aStep) const
    {
        return zoCString::FromFormat("http://127.0.0.1:%u/step%d?secret=s%d", (unsigned)mPort, aStep, aStep);
    }
    std::string mHostName;
    uint16_t mPort;
    int mSteps;
    bool mLeaveData = false;
    std::vector<std::string> mTexts;
};

class ParserBaseTest : public ::testing::Test {
protected:
    // Returns a bool for the tests to assert on, since gtest's ASSERT macros work only in
    // functions returning void; the peer's own error is reported here.
    bool StartPeer(const std::string& aScript)
    {
        if (!mPeer.Start(aScript)) {
            ADD_FAILURE() << mPeer.Error();
            return false;
        }
        mModule = new UPnPInternetPushModule(&mHost.Stack(), "InternetPush.ini");
        return mHost.Start();
    }
    // Call it after StartPeer, which provides both the port and the module.
    StepParser* AddParser(int aSteps)
    {
        StepParser* parser = new StepParser(&mHost.Stack(), mPeer.Port(), aSteps);
        mModule->AddParser(parser);
        return parser;
    }
    std::vector<std::string> RequestLines()
    {
        std::vector<std::string> lines;
        for (const HttpPeer::Request& r : mPeer.Requests())
            lines.push_back(r.raw.substr(0, r.raw.find("\r\n")));
        return lines;
    }
    PushHost mHost;
    HttpPeer mPeer;
    UPnPInternetPushModule* mModule = nullptr;
};

TEST_F(ParserBaseTest, StepChainHandsEachAnswerOnAndCompletesOnce)
{
    // The second answer is empty on purpose: an empty body is handed on like any other and is no
    // failure.
    ASSERT_TRUE(StartPeer(R"({"routes": {"/step1?secret=s1": {"body": "one"}, "/step2?secret=s2": {"body": ""},
        "/step3?secret=s3": {"body": "three"}}})"));
    StepParser* parser = AddParser(3);
    LogCapture logs(4);
    PushResult r = mHost.WaitFor(mModule->ParseURI("http://steps.test/x?token=t0")->mUniqueID);
    ASSERT_TRUE(r.completed);
    EXPECT_EQ(kInternetPush_Success, r.error);
    EXPECT_EQ(3, r.step);
    EXPECT_EQ((std::vector<std::string>{"one", "", "three"}), parser->mTexts);
    EXPECT_EQ((std::vector<std::string>{"GET /step1?secret=s1 HTTP/1.1", "GET /step2?secret=s2 HTTP/1.1",
                                        "GET /step3?secret=s3 HTTP/1.1"}),
              RequestLines());
    // The retrievals' completions were consumed: only the push command reached the host.
    mHost.PumpFor(50);
    // The extra 50 ms give a stray or second completion time to show up.
    EXPECT_EQ(1u, mHost.CompletionCount());
    // No record of the whole road carries a query.
    EXPECT_GT(logs.Count("retrieving URL'http://127.0.0.1:"), 0u);
    // The count above proves that retrievals are logged at all, so this loop cannot pass merely
    // because the log is empty.
    for (const LogCapture::Record& record : logs.Records()) {
        EXPECT_EQ(std::string::npos, record.text.find("secret=")) << record.text;
        EXPECT_EQ(std::string::npos, record.text.find("token=t0")) << record.text;
    }
}

TEST_F(ParserBaseTest, FailedRetrievalAtAnyStepGivesRetrieveURLError)
{
    // Breaks the connection at step 1, 2 and 3 in turn. With failing at 2, step 1 answers "ok",
    // step 2 is reset and step 3 is never asked.
    for (int failing = 1; failing <= 3; failing++) {
        SCOPED_TRACE(failing);
        std::ostringstream script;
        script << R"({"routes": {)";
        for (int step = 1; step <= 3; step++)
            script << (step > 1 ? "," : "") << "\"/step" << step << "?secret=s" << step << "\": "
                   << (step == failing ? R"({"reset": true})" : R"({"body": "ok"})");
        script << "}}";
        mPeer.Stop();
        // Module and host are set up in the first round only; later rounds just restart the peer
        // with a new script.
        if (mModule == nullptr)
            ASSERT_TRUE(StartPeer(script.str()));
        else
            ASSERT_TRUE(mPeer.Start(script.str()));
        // The parsers of earlier rounds stay on the module, and the first one to accept a link
        // wins. A host name for each round sends the link to the new parser, which knows the
        // peer's present port.
        std::string host = "steps" + std::to_string(failing) + ".test";
        StepParser* parser = new StepParser(&mHost.Stack(), mPeer.Port(), 3, host);
        mModule->AddParser(parser);
        zoCString link = zoCString::FromFormat("http://%s/", host.c_str());
        PushResult r = mHost.WaitFor(mModule->ParseURI(link)->mUniqueID);
        EXPECT_EQ(kInternetPush_RetrieveURLError, r.error);
        // The step was set before the retrieval that failed, so it names the failing one, while
        // only the failing - 1 earlier answers reached the parser.
        EXPECT_EQ(failing, r.step);
        EXPECT_EQ((size_t)(failing - 1), parser->mTexts.size());
    }
}

TEST_F(ParserBaseTest, AnswerOverTheBoundIsNeverParsed)
{
    // 10485760 bytes is 10 x 1024 x 1024, and a body of that length is already refused. The wait
    // is given a longer limit because so much has to be transferred.
    ASSERT_TRUE(StartPeer(R"({"routes": {"/step1?secret=s1": {"body_repeat": ["x", 10485760]}}})"));
    StepParser* parser = AddParser(1);
    PushResult r = mHost.WaitFor(mModule->ParseURI("http://steps.test/")->mUniqueID, 10000);
    EXPECT_EQ(kInternetPush_InvalidFormat, r.error);
    EXPECT_TRUE(parser->mTexts.empty());
}

TEST_F(ParserBaseTest, EndlessStepsStopAtTheRetrievalBound)
{
    ASSERT_TRUE(StartPeer(R"({"default": {"body": "again"}})"));
    // 1000 steps are far more than the bound allows, so the base class has to end the chain.
    StepParser* parser = AddParser(1000);
    PushResult r = mHost.WaitFor(mModule->ParseURI("http://steps.test/")->mUniqueID);
    EXPECT_EQ(kInternetPush_AuthenticationError, r.error);
    EXPECT_EQ((size_t)InternetPushParserGeneric::kMaxRetrievals, mPeer.Requests().size());
    // The last permitted answer is still handed on. The chain breaks when the parser then asks for
    // one more retrieval.
    EXPECT_EQ((size_t)InternetPushParserGeneric::kMaxRetrievals, parser->mTexts.size());
}

TEST_F(ParserBaseTest, PushCommandGoneBeforeItsAnswer)
{
    // The delay keeps the retrieval open long enough for the command to be completed underneath
    // it.
    ASSERT_TRUE(StartPeer(R"({"default": {"body": "late", "delay_ms": 300}})"));
    StepParser* parser = AddParser(1);
    CmdInternetPushInfo* command = mModule->ParseURI("http://steps.test/");
    unsigned long id = command->mUniqueID;
    // Makes sure that the request is really on its way; otherwise the command could be gone before
    // any retrieval had begun.
    ASSERT_TRUE(mPeer.WaitForRequests(1));
    // Completed (and deleted once handled) before the retrieval answers.
    parser->CommandFailed(command, kInternetPush_StatusError);
    PushResult r = mHost.WaitFor(id);
    EXPECT_EQ(kInternetPush_StatusError, r.error);
    // 600 ms outlasts the 300 ms delay, so the late answer has arrived by now. It must neither
    // reach HandleCommand nor complete anything a second time.
    mHost.PumpFor(600);
    EXPECT_TRUE(parser->mTexts.empty());
    EXPECT_EQ(1u, mHost.CompletionCount());
}

TEST_F(ParserBaseTest, CompletionOfAnotherCommandIsNotConsumed)
{
    PushHost& host = mHost;
    ASSERT_TRUE(host.Start());
    // Never added to a module, and port 1 is never contacted, as nothing is retrieved here.
    StepParser parser(&host.Stack(), 1, 1);
    CmdInternetPushInfo* push = new CmdInternetPushInfo(&host.Stack());
    CmdInternetPushInfo other(push);
    // The action carries the ID of push, but the command reported as completed is other. The
    // parser has to pass it on and leave push open.
    UPnPCommandCompletedAction action(&parser, push->mUniqueID);
    EXPECT_EQ(kUPnPCompletion_Passed, parser.HandleCompletedUPnPCommand(&other, &action));
    EXPECT_FALSE(push->mfCompleted);
    // Completes push in the normal way, so the host gets to handle it and the test leaves no open
    // command behind.
    parser.CommandFailed(push, kInternetPush_StatusError);
    EXPECT_EQ(kInternetPush_StatusError, host.WaitFor(push->mUniqueID).error);
}

TEST(ParserBaseDeathTest, CommandDestroyedWithParserDataAsserts)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The statement runs in a child process, so everything it needs is created inside it. Any
    // non-null mData would do; the copy's own address is simply at hand.
    EXPECT_DEATH(
        {
            TestConfigFolder folder;
            UPnPStack stack(nullptr, nullptr, nullptr, "Stack.ini");
            CmdInternetPushInfo* original = new CmdInternetPushInfo(&stack);
            CmdInternetPushInfo* copy = new CmdInternetPushInfo(original);
            copy->mData = copy;
            delete copy;
        },
        "mData == NULL");
}

// Log texts lose queries, plain or percent-encoded, and the user information
// of every URL they carry.
TEST(ParserBaseLogTextTest, QueriesAndUserInformationAreCut)
{
    // A query is cut from "?" or "%3F" to the end of the URL text, which takes "&itag=18" along
    // with it, and hex digits match in either case. User information goes up to and including the
    // "@", but only between the scheme and the first slash of the path: the "@" in a mail address
    // or in "/p@q" stays.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"status=fail", "status=fail"},
        {"url=http://r1.test/v?sig=1", "url=http://r1.test/v"},
        {"url=http%3A%2F%2Fr1.test%2Fv%3Fsig%3D1&itag=18", "url=http%3A%2F%2Fr1.test%2Fv"},
        {"url=http%3a%2f%2fr1.test%2fv%3fsig%3d1", "url=http%3a%2f%2fr1.test%2fv"},
        {"a http://user:pw@h.test/x and https://k@h2.test", "a http://h.test/x and https://h2.test"},
        {"url=http%3A%2F%2Fuser%3Apw%40h.test%2Fv", "url=http%3A%2F%2Fh.test%2Fv"},
        {"mail me@example.test, see http://h.test/p@q", "mail me@example.test, see http://h.test/p@q"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.out, InternetPushParserGeneric::TextForLog(c.in).c_str()) << c.in;
}

TEST(ParserBaseRecordsTest, EntryAndResourceFields)
{
    zoPackedData_t* entry = InternetPushParserGeneric::CreateEntryInfo("id", "title", "who", "object.item.videoItem");
    uint32_t length = 0;
    EXPECT_STREQ("title", zoPackedData_GetData(entry, 0, 0, &length));
    EXPECT_STREQ("who", zoPackedData_GetData(entry, 0, 1, &length));
    EXPECT_STREQ("id", zoPackedData_GetData(entry, 0, 9, &length));
    EXPECT_STREQ("object.item.videoItem", zoPackedData_GetData(entry, 0, 10, &length));
    // The fields are addressed by number. This one holds a number as text, unlike the binary
    // fields read further down.
    EXPECT_STREQ("-1", zoPackedData_GetData(entry, 0, 5, &length));
    // Null means that the field is absent, which is different from a field that holds an empty
    // text.
    EXPECT_EQ(nullptr, zoPackedData_GetData(entry, 0, 2, &length));
    EXPECT_EQ(nullptr, zoPackedData_GetData(entry, 0, 16, &length));
    ASSERT_NE(nullptr, zoPackedData_GetData(entry, 0, 6, &length));
    EXPECT_EQ(2u, length);
    bool found = false;
    EXPECT_EQ(1u, zoPackedData_GetDataAsUInt32(entry, 0, 7, &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(1u, zoPackedData_GetDataAsUInt32(entry, 0, 12));
    // The found flag is needed here, because a 0 alone would not tell a stored zero from a missing
    // field.
    EXPECT_EQ(0u, zoPackedData_GetDataAsUInt32(entry, 0, 13, &found));
    EXPECT_TRUE(found);
    zoPackedData_Free(entry);

    zoPackedData_t* resources = InternetPushParserGeneric::CreateResourceInfo(1);
    InternetPushParserGeneric::AddResource(resources, "http://m.test/a.jpg", "500x375",
                                           "image/jpeg:DLNA.ORG_PN=JPEG_MED", 0, 0, 0, 0);
    EXPECT_EQ(1u, zoPackedData_GetEntryCount(resources));
    EXPECT_STREQ("http://m.test/a.jpg", zoPackedData_GetData(resources, 0, 0, &length));
    EXPECT_STREQ("500x375", zoPackedData_GetData(resources, 0, 2, &length));
    std::string protocolInfo = zoPackedData_GetData(resources, 0, 1, &length);
    EXPECT_EQ(0u, protocolInfo.find("http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_MED")) << protocolInfo;
    // The zeros passed to AddResource are stored as real fields. The flag is cleared in each
    // round, or a true from the field before would hide a missing one.
    for (uint16_t field : {3, 4, 5, 6, 7, 10}) {
        found = false;
        EXPECT_EQ(0u, zoPackedData_GetDataAsUInt32(resources, 0, field, &found)) << field;
        EXPECT_TRUE(found) << field;
    }
    // Fields 8 and 9 are present but empty, while field 11 is absent.
    EXPECT_STREQ("", zoPackedData_GetData(resources, 0, 8, &length));
    EXPECT_STREQ("", zoPackedData_GetData(resources, 0, 9, &length));
    EXPECT_EQ(nullptr, zoPackedData_GetData(resources, 0, 11, &length));
    zoPackedData_Free(resources);
}

std::string ReadFile(const std::string& aPath)
{
    std::ifstream in(aPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ParserBaseConfigTest, ValuesSurviveTheParserInAnOwnerOnlyFile)
{
    mode_t previous = umask(022);
    PushHost host;
    {
        // The scope ends before the second parser is made, so the value can reach it only through
        // the file. A key that was never stored reads as an empty text.
        StepParser first(&host.Stack(), 1, 1);
        EXPECT_STREQ("", first.GetConfigValue("Never").c_str());
        first.SetConfigValue("Key", "value-1");
    }
    StepParser second(&host.Stack(), 1, 1);
    EXPECT_STREQ("value-1", second.GetConfigValue("Key").c_str());
    struct stat st;
    ASSERT_EQ(0, stat(host.ConfigPath().c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);

    // A write that fails leaves the old file whole.
    std::string before = ReadFile(host.ConfigPath());
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    // Writing past the size limit raises SIGXFSZ, which by default kills the process. With the
    // signal ignored, the write just returns an error.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, so the process may raise it again without privileges. 8
    // bytes are far too few for a value of 200 characters.
    small.rlim_cur = 8;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    second.SetConfigValue("Key", std::string(200, 'y').c_str());
    // The limit holds for the whole process, so it is lifted as soon as the failed write is over.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(before, ReadFile(host.ConfigPath()));
    ASSERT_EQ(0, stat(host.ConfigPath().c_str(), &st));
    // The failed attempt must not have loosened the mode either.
    EXPECT_EQ(0600u, st.st_mode & 0777);
    umask(previous);
}

} // namespace
