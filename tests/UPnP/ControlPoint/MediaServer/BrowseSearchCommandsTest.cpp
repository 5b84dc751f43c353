// Browse and search requests that continue themselves over short pages,
// shortcut lists that try candidate containers in order, and the ALLIP
// filter, against the scripted fake server.

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "UPnP/ControlPoint/MediaServer/BrowseSearchCommands.h"
#include "UPnP/ControlPoint/MediaServer/CmdBrowseSearch.h"
#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/MediaServer/ContentServerCommands.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "support/FakeContentServer.h"
#include "support/FakeServerScript.h"
#include "support/LogCapture.h"

namespace {

class BrowseCommandsTest : public FakeContentServerTest {};

// The start and count to request, then what the single completion must report. The scripted answer
// is either one answer for all requests or a bracketed list with one for each request in turn.
struct PagingCase {
    const char* mName;
    std::string mAnswers;
    unsigned long mStart, mCount;
    int mError;
    uint32_t mStartIndex, mReturned, mTotal;
    std::vector<std::string> mPages;  // StartingIndex/RequestedCount sent
};

// GoogleTest picks up this overload to print the parameter; otherwise a failing case would be
// shown as raw bytes.
void PrintTo(const PagingCase& aCase, std::ostream* anOut)
{
    *anOut << aCase.mName;
}

// IDs and titles carry the object's index, so Items(0, 4) gives T0 to T3 and a test can tell from
// the titles whether a page is missing or repeated.
std::string Items(int aFirst, int aCount)
{
    std::string out;
    for (int i = aFirst; i < aFirst + aCount; ++i)
        out += Item("1." + std::to_string(i), "T" + std::to_string(i));
    return out;
}

class PagingTest : public BrowseCommandsTest, public ::testing::WithParamInterface<PagingCase> {};

// A request that gets a short page asks for the rest itself, and the host sees one completion
// under the first command's ID. Asking goes on until the requested count is reached, the total is
// reached, a page is empty or a request fails.
TEST_P(PagingTest, OneCompletionForTheRequestedRange)
{
    const PagingCase& c = GetParam();
    BrowseAnswers(c.mAnswers);
    Start();
    CmdBrowse2* browse = new CmdBrowse2(mServer, "1", c.mStart, c.mCount, "*", "");
    // The ID is read before any pumping; after that the test looks at the host's record of the
    // completion and no longer at the command.
    unsigned long id = browse->mUniqueID;
    ASSERT_TRUE(mHost->Pump([&] { return mHost->Count(kCmdBrowse2_ID) > 0; }));
    // Another 50 ms of pumping gives a wrongly reported sub-request the time to show up as a
    // second completion.
    mHost->Pump([] { return false; }, 50);  // nothing further may come
    ASSERT_EQ(1u, mHost->Count(kCmdBrowse2_ID));
    const ServerSeen* seen = mHost->Last(kCmdBrowse2_ID);
    EXPECT_EQ(id, seen->mUniqueID);
    EXPECT_EQ(c.mError, seen->mError);
    EXPECT_EQ(c.mStartIndex, seen->mStartIndex);
    EXPECT_EQ(c.mReturned, seen->mNumberReturned);
    EXPECT_EQ(c.mTotal, seen->mTotalMatches);
    EXPECT_EQ(c.mReturned, (uint32_t)seen->mTitles.size());
    // Titles must run on without a gap from the start index, which shows that the pages were
    // joined in order: from 7, six objects are T7 to T12.
    for (size_t i = 0; i < seen->mTitles.size(); ++i)
        EXPECT_EQ("T" + std::to_string(c.mStartIndex + i), seen->mTitles[i]);
    EXPECT_EQ(c.mPages, Pages("Browse"));
}

// With pages of four, ten objects take 0/10, 4/6 and 8/2: the start moves on by what came and the
// count shrinks by it. Asking for 10 from 22 stops after one page, as 22 + 3 is the total. An
// empty later page lowers the total to what was gathered, 4 instead of 25, while an empty first
// page leaves it at 9. A failing later request reports its error together with the four objects
// already there.
INSTANTIATE_TEST_SUITE_P(
    Continuation, PagingTest,
    ::testing::Values(
        PagingCase{"PagesOfFourFourTwo", ContentAnswer({{"1", 25}}, 4), 0, 10, kOndexStatus_OK, 0, 10, 25,
                   {"0/10", "4/6", "8/2"}},
        PagingCase{"FromTheMiddle", ContentAnswer({{"1", 25}}, 4), 7, 6, kOndexStatus_OK, 7, 6, 25, {"7/6", "11/2"}},
        PagingCase{"AllInOneAnswer", ContentAnswer({{"1", 25}}, 0), 0, 10, kOndexStatus_OK, 0, 10, 25, {"0/10"}},
        PagingCase{"ShortLastPage", ContentAnswer({{"1", 25}}, 4), 22, 10, kOndexStatus_OK, 22, 3, 25, {"22/10"}},
        PagingCase{"LastPageAfterAContinuation", ContentAnswer({{"1", 25}}, 4), 20, 10, kOndexStatus_OK, 20, 5, 25,
                   {"20/10", "24/6"}},
        PagingCase{"EmptySubAnswer",
                   "[" + ResultAnswer(DIDL(Items(0, 4)), 4, 25) + ", " + ResultAnswer(DIDL(""), 0, 25) + "]", 0, 10,
                   kOndexStatus_OK, 0, 4, 4, {"0/10", "4/6"}},
        PagingCase{"TotalZero", ResultAnswer(DIDL(Items(0, 2)), 2, 0), 0, 10, kOndexStatus_OK, 0, 2, 0, {"0/10"}},
        PagingCase{"EmptyFirstAnswer", ResultAnswer(DIDL(""), 0, 9), 0, 10, kOndexStatus_OK, 0, 0, 9, {"0/10"}},
        PagingCase{"FailingSubRequest", "[" + ResultAnswer(DIDL(Items(0, 4)), 4, 25) + ", " + Fault(501) + "]", 0,
                   10, 501, 0, 4, 25, {"0/10", "4/6"}},
        // More objects than asked for: the request's count bounds them.
        PagingCase{"ServerSendsTooMany", ResultAnswer(DIDL(Items(0, 8)), 8, 25), 0, 5, kOndexStatus_OK, 0, 5, 25,
                   {"0/5"}}),
    [](const ::testing::TestParamInfo<PagingCase>& anInfo) { return std::string(anInfo.param.mName); });

TEST_F(BrowseCommandsTest, ServerBeingRemovedStopsTheContinuation)
{
    BrowseAnswers(ContentAnswer({{"1", 25}}, 4));
    Start();
    LogCapture log;
    // Starting the stack has already caused requests for the description files, so the browse is
    // recognised by the count going up by one.
    size_t before = mDevice.Requests().size();
    CmdBrowse2* browse = new CmdBrowse2(mServer, "1", 0, 10, "*", "");
    unsigned long id = browse->mUniqueID;
    ASSERT_TRUE(mDevice.WaitForRequests(before + 1));
    // The order matters: the first request has to be at the device before the server is marked,
    // and the mark has to be there when Wait lets the answer be handled. The removal is then met
    // at the point where the 4/6 request would be created.
    mServer->setRemoveInProgress();
    const ServerSeen* seen = Wait(id);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(kOndexStatus_DeviceRemoved, seen->mError);
    EXPECT_EQ(4u, seen->mNumberReturned);  // as the last answer left it
    EXPECT_EQ(4u, seen->mTitles.size());
    EXPECT_EQ(1u, Pages("Browse").size());
    EXPECT_EQ(1u, log.Count("Cannot create a browse/search sub command because the device is being removed"));
}

// A server process that hangs but keeps its connection: every browse queued
// to it ends at the first answer time-out, none is sent twice.
TEST_F(BrowseCommandsTest, BrowsesQueuedToAServerThatStopsAnsweringEndAtTheFirstTimeOut)
{
    const int answerTimeoutSeconds = 2;
    // The answer is held back for ten minutes, far longer than the two-second time-out, so no
    // browse can end by being answered.
    BrowseAnswers("{\"delay_ms\": 600000}");
    Start(ServerStackConfig("[WebClient]\nAnswerTimeout=" + std::to_string(answerTimeoutSeconds) + "\n"));
    // The description and SCPD answers are older than one time-out by now.
    std::this_thread::sleep_for(std::chrono::seconds(answerTimeoutSeconds));
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 35; ++i)
        new CmdBrowse2(mServer, "1", 0, 10, "*", "");
    // The limit is 2 + 5 seconds for all 35 together. If each browse sat out a time-out of its
    // own, one after another, they would need 70 seconds.
    EXPECT_TRUE(mHost->Pump([&] { return mHost->Count(kCmdBrowse2_ID) == 35; }, (answerTimeoutSeconds + 5) * 1000))
        << mHost->Count(kCmdBrowse2_ID) << " of 35 browses ended";
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LT(took.count(), (answerTimeoutSeconds + 5) * 1000);
    for (const ServerSeen& seen : mHost->mSeen) {
        if (seen.mCommandID == kCmdBrowse2_ID) {
            EXPECT_NE(kOndexStatus_OK, seen.mError);
        }
    }
    // One request reached the server, so the other 34 ended without being sent.
    EXPECT_EQ(1u, CountSent("Browse"));
}

// Carries nothing; the test only needs a user data object that is not null.
struct Tag : zoUserData {};

// The command that completes after a continuation has the first one's unique ID but not its user
// data, so a completion handler cannot count on finding the data there.
TEST_F(BrowseCommandsTest, UserDataStaysWithTheFirstCommand)
{
    BrowseAnswers(ContentAnswer({{"1", 25}}, 4));
    Start();
    // Starts as true so that the test fails if the callback is never reached.
    bool hadData = true;
    mHost->mOnCompletion = [&](UPnPCommand* aCommand) {
        if (aCommand->mCommandID == kCmdBrowse2_ID)
            hadData = !aCommand->mUserData.IsNull();
    };
    CmdBrowse2* browse = new CmdBrowse2(mServer, "1", 0, 10, "*", "");
    browse->SetUserDataEx(zoRef<zoUserData>(new Tag));
    ASSERT_NE(nullptr, Wait(browse->mUniqueID));
    EXPECT_FALSE(hadData);
}

TEST_F(BrowseCommandsTest, SearchContinuesWithItsCriteria)
{
    // Nine objects in pages of four take three requests, 0/9, 4/5 and 8/1.
    mScript.mAnswers["/ctl/ContentDir#Search"] = ContentAnswer({{"0", 9}}, 4);
    Start();
    CmdSearch* search = new CmdSearch(mServer, "0", "upnp:class derivedfrom \"object.item\"", 0, 9, "", "");
    const ServerSeen* seen = Wait(search->mUniqueID);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(9u, seen->mNumberReturned);
    EXPECT_EQ(9u, seen->mTotalMatches);
    EXPECT_EQ((std::vector<std::string>{"0/9", "4/5", "8/1"}), Pages("Search"));
    // Each continuation has to repeat the criteria, or the later pages would come from another
    // result set. The expected text is XML-escaped because Sent gives the argument as it stood in
    // the request.
    for (const std::string& criteria : Sent("Search", "SearchCriteria"))
        EXPECT_EQ("upnp:class derivedfrom &quot;object.item&quot;", criteria);
}

// ---- shortcut lists ----

struct SplitCase {
    // A list as passed in, the candidate that must be tried first, and the part of the list left
    // for later.
    const char* mName;
    std::string mList, mCandidate, mRemaining;
};

void PrintTo(const SplitCase& aCase, std::ostream* anOut)
{
    *anOut << aCase.mName;
}

class SplitTest : public BrowseCommandsTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitTest, FirstCandidateAndRemainingList)
{
    const SplitCase& c = GetParam();
    BrowseAnswers(Fault(701));
    Start();
    // The constructor already splits off the first candidate, so both members are checked without
    // pumping.
    CmdBrowseShortcutList* browse = new CmdBrowseShortcutList(mServer, c.mList.c_str(), 0, 5, "*", "");
    EXPECT_EQ(c.mCandidate, browse->mObjectID.c_str());
    EXPECT_EQ(c.mRemaining, browse->mRemaining.c_str());
}

// A backslash makes the next character literal, so an escaped comma belongs to the candidate:
// a\,b,c gives "a,b" and leaves "c". Before an ordinary letter or at the end, the backslash just
// disappears. Empty candidates are passed over, so ",,5" starts with 5, and a list without any
// candidate gives an empty object ID.
INSTANTIATE_TEST_SUITE_P(Candidates, SplitTest,
                         ::testing::Values(SplitCase{"EscapedComma", "a\\,b,c", "a,b", "c"},
                                           SplitCase{"EscapedBackslash", "\\\\x,y", "\\x", "y"},
                                           SplitCase{"EmptyCandidatesSkipped", ",,5", "5", ""},
                                           SplitCase{"BackslashBeforeLetterDropped", "a\\bc,d", "abc", "d"},
                                           SplitCase{"BackslashAtTheEnd", "ab\\", "ab", ""},
                                           SplitCase{"Empty", "", "", ""},
                                           SplitCase{"OnlyCommas", ",,", "", ""}),
                         [](const ::testing::TestParamInfo<SplitCase>& anInfo) {
                             return std::string(anInfo.param.mName);
                         });

TEST_F(BrowseCommandsTest, ShortcutListTriesCandidatesUnderTheFirstUniqueID)
{
    // Only c exists, so a and b are each answered with an error and the list moves on.
    BrowseAnswers(ContentAnswer({{"c", 10}}, 4));
    Start();
    std::string objectID;
    mHost->mOnCompletion = [&](UPnPCommand* aCommand) {
        // The object ID is copied inside the callback, while the completed command is at hand; the
        // cast relies on the command ID check before it.
        if (aCommand->mCommandID == kCmdBrowse2_ID)
            objectID = static_cast<CmdBrowseSearch*>(aCommand)->mObjectID.c_str();
    };
    CmdBrowseShortcutList* browse = new CmdBrowseShortcutList(mServer, "a,b,c", 0, 10, "*", "");
    unsigned long id = browse->mUniqueID;
    ASSERT_TRUE(mHost->Pump([&] { return mHost->Count(kCmdBrowse2_ID) > 0; }));
    mHost->Pump([] { return false; }, 50);
    ASSERT_EQ(1u, mHost->Count(kCmdBrowse2_ID));
    const ServerSeen* seen = mHost->Last(kCmdBrowse2_ID);
    EXPECT_EQ(id, seen->mUniqueID);
    EXPECT_EQ(kOndexStatus_OK, seen->mError);
    EXPECT_EQ(10u, seen->mNumberReturned);
    EXPECT_EQ("c", objectID);
    // Five requests make one completion: a and b fail, then c is continued over its pages of 4, 4
    // and 2 objects.
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "c", "c"}), Sent("Browse", "ObjectID"));
    // Each new candidate starts again with the whole range, 0/10; the range shrinks only within
    // the candidate that answers.
    EXPECT_EQ((std::vector<std::string>{"0/10", "0/10", "0/10", "4/6", "8/2"}), Pages("Browse"));
}

// When the last candidate fails as well, its error is the one reported, and the completion still
// carries the first command's ID.
TEST_F(BrowseCommandsTest, ShortcutListWithNoCandidateLeftReports701)
{
    BrowseAnswers(ContentAnswer({{"c", 10}}, 4));
    Start();
    CmdBrowseShortcutList* browse = new CmdBrowseShortcutList(mServer, "a,b", 0, 10, "*", "");
    const ServerSeen* seen = Wait(browse->mUniqueID);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(kOndexStatus_UPnPNoSuchObject, seen->mError);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), Sent("Browse", "ObjectID"));
}

TEST_F(BrowseCommandsTest, ShortcutListFromTheServerEndsAtTheRoot)
{
    // Only the root container "0" has content, so whatever the server's list names before it fails
    // and the browse succeeds on the last entry.
    BrowseAnswers(ContentAnswer({{"0", 3}}, 0));
    Start();
    zoCString list = mServer->GetShortcutList("music");
    CmdBrowseShortcutList* browse = new CmdBrowseShortcutList(mServer, list, 0, 10, "*", "");
    const ServerSeen* seen = Wait(browse->mUniqueID);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(kOndexStatus_OK, seen->mError);
    EXPECT_EQ(3u, seen->mNumberReturned);
    EXPECT_EQ("0", Sent("Browse", "ObjectID").back());
}

// ---- ALLIP ----

struct AllIPCase {
    // The device description to serve, a configuration where an empty string selects the default
    // one, the filter given to the command and the filter the server must receive.
    const char* mName;
    std::string mRoot;
    std::string mConfig;
    std::string mFilter, mSent;
};

void PrintTo(const AllIPCase& aCase, std::ostream* anOut)
{
    *anOut << aCase.mName;
}

class AllIPTest : public BrowseCommandsTest, public ::testing::WithParamInterface<AllIPCase> {};

TEST_P(AllIPTest, FilterSentUnchanged)
{
    const AllIPCase& c = GetParam();
    // The description is chosen before Start, since that is when the server is read.
    mScript.mRoot = c.mRoot;
    BrowseAnswers(ContentAnswer({{"1", 3}}, 0));
    Start(c.mConfig.empty() ? ServerStackConfig() : c.mConfig);
    CmdBrowse2* browse = new CmdBrowse2(mServer, "1", 0, 3, c.mFilter.c_str(), "");
    // The filter is settled in the constructor, so it is checked there first and then once more in
    // the request that was sent.
    EXPECT_EQ(c.mSent, browse->mFilter.c_str());
    ASSERT_NE(nullptr, Wait(browse->mUniqueID));
    EXPECT_EQ(c.mSent, Sent("Browse", "Filter").at(0));
}

TEST(AllIPFilterTest, StarAndFiltersNamingALLIPTakeNoMore)
{
    // True means that ALLIP may still be added. A filter is compared entry by entry with the
    // spaces around it ignored: " * " and "res, ALLIP " take no more, but "ALLIPS" is another name
    // and does. A star counts only when it stands alone, so "*,dc:title" still takes it.
    const std::pair<const char*, bool> cases[] = {
        {"", true},           {"dc:title", true},      {"res,res@size", true},    {"*,dc:title", true},
        {"ALLIPS", true},     {"*", false},            {" * ", false},            {"ALLIP", false},
        {"dc:title,ALLIP", false}, {"ALLIP,res", false}, {"res, ALLIP ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, CmdBrowseSearch::FilterTakesAllIP(c.first)) << "'" << c.first << "'";
}

// The host's only address here is on lo: one address, no ALLIP.
INSTANTIATE_TEST_SUITE_P(
    Filters, AllIPTest,
    ::testing::Values(AllIPCase{"WithoutDMS150", "mediaserver/rootDescNoDLNA.xml", "", "x", "x"},
                      AllIPCase{"AllIPOff", "minidlna/rootDesc.xml", "[upnp]\nallip=0\nInterfaces=lo\n[ControlPoint]\nDisableSSDP=1\n", "x", "x"},
                      AllIPCase{"OneAddress", "minidlna/rootDesc.xml", "", "x", "x"},
                      AllIPCase{"OneAddressEmptyFilter", "minidlna/rootDesc.xml", "", "", ""}),
    [](const ::testing::TestParamInfo<AllIPCase>& anInfo) { return std::string(anInfo.param.mName); });

} // namespace
