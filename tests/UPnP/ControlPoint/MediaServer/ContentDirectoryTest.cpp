// The ContentDirectory commands of an announced server against the scripted
// fake server: browse and search results as content records, the paging
// continuation, free-form queries and upload profiles.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "UPnP/ControlPoint/MediaServer/CmdBrowseSearch.h"
#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/MediaServer/ContentServerCommands.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "support/FakeServerScript.h"
#include "support/LogCapture.h"

namespace {

// Scripts the answers of a fake media server, runs a control-point stack against it and checks
// both ends: the record the host kept for a command and the requests the device saw. Answers go
// into the script first, because Start() turns the script into the device's spec, brings up the
// stack and looks up the server object the commands are made on. A command is then followed by its
// unique ID until its record appears. The table test covers single answers, further tests cover
// continuation over several pages, and a derived fixture repeats the start steps on a stack with a
// configured object limit.
class ContentDirectoryTest : public ::testing::Test {
protected:
    // The ASSERT macros need a function returning void, and a failure returns from here only, not
    // from the test that called it.
    void Start()
    {
        ASSERT_TRUE(mDevice.Start(mScript.Spec())) << mDevice.Error();
        ASSERT_TRUE(mHost.Stack().start());
        mHost.Add(kServerUDN, mDevice.Url("/rootDesc.xml"));
        // The server object can be looked up once the host has recorded the added command, so the
        // pump has to come before Server().
        ASSERT_TRUE(mHost.Pump([&] { return mHost.Count(kCmdContentServerAdded_ID) > 0; }));
        mServer = mHost.Server(kServerUDN);
        ASSERT_NE(nullptr, mServer);
    }

    // The result of the pump is ignored and the lookup decides: null means no record arrived in
    // time, so callers assert on it before reading fields.
    const ServerSeen* Wait(unsigned long aUniqueID)
    {
        mHost.Pump([&] { return mHost.ByUniqueID(aUniqueID) != nullptr; });
        return mHost.ByUniqueID(aUniqueID);
    }

    // The bodies of the requests of an action, in order.
    std::vector<std::string> Requests(const std::string& anAction) const
    {
        std::vector<std::string> out;
        for (const std::string& r : mDevice.Requests()) {
            // The leading # and the closing quote pin the whole action name, so "Browse" does not
            // match a longer name that starts the same way. The complete recorded request is kept,
            // not just the matching part.
            if (r.find("#" + anAction + "\"") != std::string::npos)
                out.push_back(r);
        }
        return out;
    }

    // Works only before Start(). One answer serves every request of the action, while a bracketed
    // list such as "[a, b]" is handed out in turn, one entry a request.
    void BrowseAnswers(const std::string& anAnswers) { mScript.mAnswers["/ctl/ContentDir#Browse"] = anAnswers; }

    // Members are destroyed in reverse order, so the stack goes down before the device it talks
    // to. The server pointer comes from the host and is not deleted here.
    FakeServerScript mScript;
    FakeDevice mDevice;
    ServerStack mHost;
    UPnPContentServer* mServer = nullptr;
};

TEST_F(ContentDirectoryTest, MetadataBrowseSendsBrowseMetadataAndKeepsTheFirstObject)
{
    // The server breaks the rule of one object for a metadata request on purpose: it sends two and
    // claims 2 of 2.
    BrowseAnswers(ResultAnswer(DIDL(Item("a", "First") + Item("b", "Second")), 2, 2));
    Start();
    // A requested count of 0 is what makes this browse a metadata request.
    CmdBrowse2* browse = new CmdBrowse2(mServer, "a", 0, 0, "*", "");
    const ServerSeen* seen = Wait(browse->mUniqueID);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(kOndexStatus_OK, seen->mError);
    // Both numbers describe what was kept, so they are 1 and 1 although the answer said 2 and 2.
    EXPECT_EQ(1u, seen->mNumberReturned);
    EXPECT_EQ(1u, seen->mTotalMatches);
    ASSERT_EQ(1u, seen->mTitles.size());
    EXPECT_EQ("First", seen->mTitles[0]);
    std::string request = Requests("Browse").at(0);
    EXPECT_NE(std::string::npos, request.find("<BrowseFlag>BrowseMetadata</BrowseFlag>"));
    // The 0 given to the command goes out as a count of 1, because on the wire 0 would not mean a
    // single object.
    EXPECT_NE(std::string::npos, request.find("<StartingIndex>0</StartingIndex><RequestedCount>1</RequestedCount>"));
}

// One row of the table: the answer the device gives, the count to ask for, and what the host's
// record must then hold. The numbers are those expected in the record and may differ from the ones
// inside the answer.
struct BrowseCase {
    // Also used as the suffix of the generated test name, so it must be unique and made of
    // letters, digits or underscores.
    const char* mName;
    std::string mAnswer;
    unsigned long mRequested;   // 0: metadata
    // Either a status of the stack or the code of a SOAP fault, which is passed through unchanged,
    // as with 701.
    int mError;
    unsigned mReturned, mTotal;
    std::vector<std::string> mTitles;
    bool mMismatchLogged;
};

// Found by googletest through the argument's namespace. Without it a failing row would be printed
// as raw bytes instead of by its name.
void PrintTo(const BrowseCase& aCase, std::ostream* anOut)
{
    *anOut << aCase.mName;
}

// The interface adds just the parameter. The test base comes through the fixture, which is why it
// is not TestWithParam.
class BrowseTableTest : public ContentDirectoryTest, public ::testing::WithParamInterface<BrowseCase> {};

TEST_P(BrowseTableTest, ResultsBecomeRecords)
{
    const BrowseCase& c = GetParam();
    BrowseAnswers(c.mAnswer);
    Start();
    // Opened after Start(), so the lines looked for below belong to the browse and not to the
    // discovery of the server.
    LogCapture log;
    CmdBrowse2* browse = new CmdBrowse2(mServer, "1", 0, c.mRequested, "*", "");
    const ServerSeen* seen = Wait(browse->mUniqueID);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(c.mError, seen->mError);
    EXPECT_EQ(c.mReturned, seen->mNumberReturned);
    EXPECT_EQ(c.mTotal, seen->mTotalMatches);
    EXPECT_EQ(c.mTitles, seen->mTitles);
    // Comparing two bools checks both directions: a row expecting no mismatch fails if the line is
    // logged.
    EXPECT_EQ(c.mMismatchLogged, (log.Count("Browse: Detected mismatch with number of objects returned=") > 0));
}

// Children and metadata requests part ways on empty results. For children an empty Result is a
// success with nothing in it, and the claimed TotalMatches of 4 becomes 0. For metadata an object
// is required, so an empty Result, a DIDL without objects and unparsable DIDL all end in
// MissingArgument. Unparsable children give BadDIDL instead, keep the server's total of 1 and log
// the mismatch of 0 objects against 1 claimed.
INSTANTIATE_TEST_SUITE_P(
    Results, BrowseTableTest,
    ::testing::Values(
        // Three objects although NumberReturned says 5: three records, the
        // server's TotalMatches, a level-1 record, no error. TotalMatches 3
        // ends the request (no follow-up).
        BrowseCase{"ThreeItemsAgainstNumberReturnedFive",
                   ResultAnswer(DIDL(Item("1", "A") + Item("2", "B") + Item("3", "C")), 5, 3), 10, kOndexStatus_OK, 3,
                   3, {"A", "B", "C"}, true},
        BrowseCase{"ElementNamesInOtherCase",
                   ResultAnswer(DIDL(Item("1", "Box", "Container") + Item("2", "Song", "ITEM")), 2, 2), 10,
                   kOndexStatus_OK, 2, 2, {"Box", "Song"}, false},
        BrowseCase{"MalformedChildren", Response({{"Result", "&lt;DIDL-Lite&gt;&lt;item&gt;"},
                                                  {"NumberReturned", "1"}, {"TotalMatches", "1"}, {"UpdateID", "1"}}),
                   10, kOndexStatus_BadDIDL, 0, 1, {}, true},
        BrowseCase{"MalformedMetadata", Response({{"Result", "&lt;DIDL-Lite&gt;&lt;item&gt;"},
                                                  {"NumberReturned", "1"}, {"TotalMatches", "1"}, {"UpdateID", "1"}}),
                   0, kOndexStatus_MissingArgument, 0, 0, {}, false},
        BrowseCase{"EmptyResultChildren", Response({{"Result", ""}, {"NumberReturned", "0"}, {"TotalMatches", "4"},
                                                    {"UpdateID", "1"}}),
                   10, kOndexStatus_OK, 0, 0, {}, false},
        BrowseCase{"EmptyResultMetadata", Response({{"Result", ""}, {"NumberReturned", "0"}, {"TotalMatches", "0"},
                                                    {"UpdateID", "1"}}),
                   0, kOndexStatus_MissingArgument, 0, 0, {}, false},
        BrowseCase{"MetadataWithoutObject", ResultAnswer(DIDL(""), 0, 0), 0, kOndexStatus_MissingArgument, 0, 0, {},
                   false},
        BrowseCase{"NoSuchObject", Fault(701), 10, 701, 0, 0, {}, false}),
    [](const ::testing::TestParamInfo<BrowseCase>& anInfo) { return std::string(anInfo.param.mName); });

TEST_F(ContentDirectoryTest, ResourcesCarrySizeDurationAndProtocolInfo)
{
    BrowseAnswers(ResultAnswer(DIDL(Item("7", "Song")), 1, 1));
    Start();
    CmdBrowse2* browse = new CmdBrowse2(mServer, "1", 0, 10, "*", "");
    const ServerSeen* seen = Wait(browse->mUniqueID);
    ASSERT_NE(nullptr, seen);
    // Exactly one resource is required first, because the checks below read entry 0 of the
    // parallel resource lists.
    ASSERT_EQ(1u, seen->mResURI.size());
    EXPECT_EQ("http://127.0.0.1/7.mp3", seen->mResURI[0]);
    EXPECT_EQ("http-get:*:audio/mpeg:*", seen->mResProtocolInfo[0]);
    // Size and duration are kept as decimal text, not as numbers, so they are compared with
    // strings.
    EXPECT_EQ("1234", seen->mResSize[0]);
    EXPECT_EQ("65", seen->mResDuration[0]);
    EXPECT_EQ("7", seen->mIDs[0]);
}

TEST_F(ContentDirectoryTest, ShortAnswersAreContinuedUntilTheRangeIsFilled)
{
    // 5 asked, the server answers 2, then 2, then 1 of 9.
    BrowseAnswers("[" + ResultAnswer(DIDL(Item("1", "A") + Item("2", "B")), 2, 9) + ", " +
                  ResultAnswer(DIDL(Item("3", "C") + Item("4", "D")), 2, 9) + ", " +
                  ResultAnswer(DIDL(Item("5", "E")), 1, 9) + "]");
    Start();
    // Each follow-up starts after the objects already held and asks for the rest: 0+2 gives start
    // 2 and count 5-2=3, then start 4 and count 1. The fifth object fills the range, so nothing
    // more is fetched although the server has 9.
    CmdBrowse2* browse = new CmdBrowse2(mServer, "1", 0, 5, "*", "");
    unsigned long id = browse->mUniqueID;
    // Waits by command ID instead of unique ID, so a page delivered as a record of its own would
    // show up in the count of 1 checked next.
    ASSERT_TRUE(mHost.Pump([&] { return mHost.Count(kCmdBrowse2_ID) > 0; }));
    EXPECT_EQ(1u, mHost.Count(kCmdBrowse2_ID));
    const ServerSeen* seen = mHost.Last(kCmdBrowse2_ID);
    EXPECT_EQ(id, seen->mUniqueID);
    EXPECT_EQ(kOndexStatus_OK, seen->mError);
    // The start index of the original request, not the 4 of the last page.
    EXPECT_EQ(0u, seen->mStartIndex);
    EXPECT_EQ(5u, seen->mNumberReturned);
    EXPECT_EQ(9u, seen->mTotalMatches);
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "D", "E"}), seen->mTitles);
    std::vector<std::string> sent = Requests("Browse");
    ASSERT_EQ(3u, sent.size());
    EXPECT_NE(std::string::npos, sent[1].find("<StartingIndex>2</StartingIndex><RequestedCount>3</RequestedCount>"));
    EXPECT_NE(std::string::npos, sent[2].find("<StartingIndex>4</StartingIndex><RequestedCount>1</RequestedCount>"));
}

TEST_F(ContentDirectoryTest, EmptyContinuationEndsWhereTheObjectsRanOut)
{
    // The second page is empty although the server still claims 9 matches. Asking again from the
    // same place could go on forever, so an empty page has to end the command.
    BrowseAnswers("[" + ResultAnswer(DIDL(Item("1", "A") + Item("2", "B")), 2, 9) + ", " +
                  ResultAnswer(DIDL(""), 0, 9) + "]");
    Start();
    new CmdBrowse2(mServer, "1", 0, 5, "*", "");
    ASSERT_TRUE(mHost.Pump([&] { return mHost.Count(kCmdBrowse2_ID) > 0; }));
    const ServerSeen* seen = mHost.Last(kCmdBrowse2_ID);
    EXPECT_EQ(kOndexStatus_OK, seen->mError);
    EXPECT_EQ(0u, seen->mStartIndex);
    EXPECT_EQ(2u, seen->mNumberReturned);
    // The total is lowered from the claimed 9 to the 2 objects that exist, so a host paging by the
    // total does not ask for objects that never come.
    EXPECT_EQ(2u, seen->mTotalMatches);
    EXPECT_EQ(2u, Requests("Browse").size());
}

TEST_F(ContentDirectoryTest, MetadataRequestWithAStartIndexIsRefusedWithoutBeingSent)
{
    Start();
    // Must exist before the command is made, since the refusal is logged from inside the
    // constructor.
    LogCapture log;
    CmdBrowse2* browse = new CmdBrowse2(mServer, "1", 3, 0, "*", "");
    // Refused in its constructor, with a wake-up for a host blocked in its wait.
    EXPECT_TRUE(mHost.WokenFor(browse));
    const ServerSeen* seen = Wait(browse->mUniqueID);
    ASSERT_NE(nullptr, seen);
    // A refused command still reaches the host as an ordinary record, so the host needs no second
    // path for errors found before sending.
    EXPECT_EQ(kOndexStatus_NoSuchService, seen->mError);
    EXPECT_TRUE((log.Count("with start index 3 refused") > 0));
    EXPECT_TRUE(Requests("Browse").empty());
}

TEST_F(ContentDirectoryTest, SearchWithRequestedCountZeroKeepsEveryMatch)
{
    mScript.mAnswers["/ctl/ContentDir#Search"] =
        ResultAnswer(DIDL(Item("1", "A") + Item("2", "B") + Item("3", "C")), 3, 3);
    Start();
    // For a search 0 is no metadata request: it is sent as 0, which in ContentDirectory means no
    // limit, and all three objects are kept. The quotes and the ampersand in the criteria are
    // there to exercise the escaping checked below.
    CmdSearch* search = new CmdSearch(mServer, "0", "upnp:class derivedfrom \"object.item.audioItem\" & x", 0, 0, "*", "");
    const ServerSeen* seen = Wait(search->mUniqueID);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(kOndexStatus_OK, seen->mError);
    EXPECT_EQ(3u, seen->mNumberReturned);
    EXPECT_EQ(3u, seen->mTotalMatches);
    std::string request = Requests("Search").at(0);
    EXPECT_NE(std::string::npos, request.find("<RequestedCount>0</RequestedCount>"));
    EXPECT_NE(std::string::npos, request.find("&quot;object.item.audioItem&quot; &amp; x"));
}

TEST_F(ContentDirectoryTest, QueryAndUploadProfilesWithoutTheActionCompleteAtOnce)
{
    Start();  // the minidlna SCPD lists neither action
    CmdFreeFormQuery* query = new CmdFreeFormQuery(mServer, "0", "q", 1);
    // Read before any pumping, which proves that the command finished in its constructor and not
    // through an answer.
    EXPECT_EQ(1, query->mfCompleted);
    EXPECT_EQ(kOndexStatus_ActionNotInSCPD, query->mError);
    CmdGetSupportedDLNAUploadProfiles* profiles = new CmdGetSupportedDLNAUploadProfiles(mServer);
    EXPECT_EQ(1, profiles->mfCompleted);
    EXPECT_EQ(kOndexStatus_ActionNotInSCPD, profiles->mError);
    // Waits for the later command and then counts the earlier one, so both are shown to be
    // delivered even though neither was sent.
    ASSERT_TRUE(mHost.Pump([&] { return mHost.Count(kCmdGetSupportedDLNAUploadProfiles_ID) > 0; }));
    EXPECT_EQ(1u, mHost.Count(kCmdFreeFormQuery_ID));
}

TEST_F(ContentDirectoryTest, QueryAndUploadProfilesAnswers)
{
    // This service description lists both actions, without which the commands would be refused as
    // in the test above. It has to be chosen before Start().
    mScript.mContentDirectory = "mediaserver/ContentDirFull.xml";
    Start();
    CmdFreeFormQuery* query = new CmdFreeFormQuery(mServer, "0", "q<1>", 2);
    const ServerSeen* seen = Wait(query->mUniqueID);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(kOndexStatus_OK, seen->mError);
    EXPECT_EQ("answer", seen->mText);
    EXPECT_EQ(11u, seen->mUpdateID);
    // Checks the order of the arguments together with the escaping of the query's angle brackets.
    EXPECT_NE(std::string::npos, Requests("FreeFormQuery").at(0).find(
                                     "<ContainerID>0</ContainerID><CDSView>2</CDSView><QueryRequest>q&lt;1&gt;"));
    CmdGetSupportedDLNAUploadProfiles* profiles = new CmdGetSupportedDLNAUploadProfiles(mServer, "MP3");
    seen = Wait(profiles->mUniqueID);
    ASSERT_NE(nullptr, seen);
    // The whole answered list is kept, although MP3 alone was passed to the command.
    EXPECT_EQ("JPEG_LRG,MP3", seen->mText);
}

// A server that claims a billion matches and answers one object a page: a
// request for every object stops at the configured bound and completes with
// what it holds, the server's TotalMatches and one level-2 record.
class BoundedContinuationTest : public ContentDirectoryTest {
protected:
    BoundedContinuationTest()
    {
        // The limit has to be in the configuration the stack is built with, so the inherited host
        // cannot be used. It stays unstarted, and Start() is not called because it works on that
        // host.
        mBounded.reset(new ServerStack(ServerStackConfig("[ContentServer]\nMaxObjectsPerCommand=500\n")));
    }
    std::unique_ptr<ServerStack> mBounded;
};

TEST_F(BoundedContinuationTest, EndlessPagesStopAtMaxObjectsPerCommand)
{
    // One object a page against a billion claimed matches: nothing in the answers themselves would
    // end the continuation early.
    BrowseAnswers(ResultAnswer(DIDL(Item("1", "A")), 1, 1000000000u));
    mScript.mAnswers["/ctl/ContentDir#Search"] = ResultAnswer(DIDL(Item("1", "A")), 1, 1000000000u);
    ASSERT_TRUE(mDevice.Start(mScript.Spec())) << mDevice.Error();
    ServerStack& host = *mBounded;
    ASSERT_TRUE(host.Stack().start());
    host.Add(kServerUDN, mDevice.Url("/rootDesc.xml"));
    ASSERT_TRUE(host.Pump([&] { return host.Count(kCmdContentServerAdded_ID) > 0; }));
    UPnPContentServer* server = host.Server(kServerUDN);
    ASSERT_NE(nullptr, server);
    for (const char* action : {"Browse", "Search"}) {
        SCOPED_TRACE(action);
        LogCapture log;
        // The device keeps its requests for the whole test, so the command's own share is the
        // difference to this count.
        size_t before = Requests(action).size();
        CmdBrowseSearch* command;
        if (std::string(action) == "Browse")
            command = new CmdBrowse2(server, "1", 0, 0xFFFFFFFFul, "*", "");
        else
            command = new CmdSearch(server, "0", "upnp:class derivedfrom \"object.item\"", 0, 0xFFFFFFFFul, "*", "");
        unsigned long id = command->mUniqueID;
        // A larger limit than the default wait leaves room for 500 round trips, while a
        // continuation that does not stop still fails instead of hanging.
        ASSERT_TRUE(host.Pump([&] { return host.ByUniqueID(id) != nullptr; }, 5000)) << "endless continuation";
        const ServerSeen* seen = host.ByUniqueID(id);
        EXPECT_EQ(kOndexStatus_OK, seen->mError);
        EXPECT_EQ(0u, seen->mStartIndex);
        EXPECT_EQ(500u, seen->mNumberReturned);
        EXPECT_EQ(500u, seen->mTitles.size());
        EXPECT_EQ(1000000000u, seen->mTotalMatches);
        // With one object a page, 500 objects take exactly 500 requests. One more would mean the
        // bound is tested after sending instead of before.
        EXPECT_EQ(500u, Requests(action).size() - before);
        size_t bounds = 0;
        for (const LogCapture::Record& r : log.Records())
            if (r.level == 2 && r.text.find("MaxObjectsPerCommand = 500") != std::string::npos &&
                r.text.find(server->mUDN.c_str()) != std::string::npos)
                ++bounds;
        // The bound is logged once for the command, naming the server, and not once for each page.
        EXPECT_EQ(1u, bounds);
    }
}

const int kHuge = 5000;

TEST_F(ContentDirectoryTest, HugeResultIsReadWithBoundedWork)
{
    std::string objects;
    for (int i = 0; i < kHuge; ++i)
        objects += Item(std::to_string(i), "T" + std::to_string(i));
    // Both counts equal the number of objects sent, so this single answer completes the browse and
    // the time goes into reading it.
    BrowseAnswers(ResultAnswer(DIDL(objects), kHuge, kHuge));
    Start();
    unsigned long id = (new CmdBrowse2(mServer, "1", 0, kHuge, "*", ""))->mUniqueID;
    // The limit is the actual check: reading whose work grew much faster than the number of
    // objects would not be done in time, and the null check below would fail.
    mHost.Pump([&] { return mHost.ByUniqueID(id) != nullptr; }, 20000);
    const ServerSeen* seen = mHost.ByUniqueID(id);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(kOndexStatus_OK, seen->mError);
    // The cast avoids comparing a signed constant with an unsigned field.
    EXPECT_EQ((uint32_t)kHuge, seen->mNumberReturned);
}

} // namespace
