// Browse proxies on their own (no cache module): the shared fetch slots and
// waiting order, the command each kind of proxy sends, the block a fetch
// leaves, cancelled fetches and absent servers.

#include <gtest/gtest.h>

#include "platform/zoLog/zoMemory.h"

#include <string>
#include <vector>

#include "UPnP/ControlPoint/MediaServer/BrowseProxy.h"
#include "UPnP/ControlPoint/MediaServer/BrowseResult.h"
#include "UPnP/ControlPoint/MediaServer/CmdBrowseSearch.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "platform/UPnPUtil/UPnPDIDL.h"
#include "platform/zo/zoListener.h"
#include "support/FakeContentServer.h"
#include "support/LogCapture.h"

namespace {

// Keeps state messages in the order they arrive and drops the data pointer. Block adds the one
// instance in the fixture to each proxy it makes, so in a test with several proxies the list mixes
// their messages.
class States : public zoListener {
public:
    void ListenToMessage(long aMessage, void*) override { mMessages.push_back(aMessage); }
    std::vector<long> mMessages;
};

// The fixture holds a reference to each proxy made by Block, so the raw pointers the tests work
// with stay valid until TearDown. A proxy built directly in a test has to be put in mProxies or
// held in a zoRef of its own.
class BrowseProxyTest : public FakeContentServerTest {
protected:
    void SetUp() override
    {
        // Each pair is a container ID and its number of objects; the trailing 0 sets no page size,
        // so an answer holds all that was asked for. IDs left out of the table, such as "missing"
        // and "x", are answered with a no-such-object error, which later tests depend on.
        mScript.mAnswers["/ctl/ContentDir#Browse"] =
            ContentAnswer({{"1", 12}, {"a", 3}, {"b", 3}, {"c", 3}, {"d", 3}, {"e", 3}}, 0);
        mScript.mAnswers["/ctl/ContentDir#Search"] = ContentAnswer({{"1", 12}}, 0);
    }
    // The proxies were built on the stack of mHost and point to mStates, so they are told to
    // forget and then released before the base fixture's teardown runs.
    void TearDown() override
    {
        for (auto& p : mProxies)
            p->Forget();
        mProxies.clear();
        FakeContentServerTest::TearDown();
    }

    // Makes a proxy without starting a fetch; that takes SetWanted. The unique ID is "key-" plus
    // the container, so Block("a") gets "key-a", and two blocks of one container would share a
    // key. The default range is the first five objects.
    UPnPBrowseProxy* Block(const std::string& aContainer, unsigned long aFirst = 0, unsigned long aCount = 5,
                           const std::string& aCriteria = "", bool aShortcut = false,
                           const std::string& aUDN = kServerUDN)
    {
        auto* p = new UPnPBrowseProxy(&mHost->Stack(), aUDN.c_str(), ("key-" + aContainer).c_str(),
                                      aContainer.c_str(), aFirst, aCount, "*", aCriteria.c_str(), aShortcut);
        mProxies.push_back(zoRef<UPnPBrowseProxy>(p));
        p->AddListener(&mStates);
        return p;
    }
    // Both conditions are needed: a proxy waiting for a slot has no command to show yet, so the
    // command ID alone would end the pumping before its fetch began. A failed fetch counts as idle
    // too, which is why callers check the state or error afterwards.
    bool PumpUntilIdle(UPnPBrowseProxy* aProxy)
    {
        return mHost->Pump([&] { return aProxy->GetCommandUniqueID() == 0 && aProxy->GetState() != kzoCachedState_Wanted; });
    }

    States mStates;
    std::vector<zoRef<UPnPBrowseProxy>> mProxies;
};

// Proxies a, b and c take the three slots inside SetWanted, and d has to wait until one of them
// gives its slot back.
TEST_F(BrowseProxyTest, FourProxiesOnThreeSlots)
{
    Start();
    UPnPStack* stack = &mHost->Stack();
    EXPECT_EQ(3, UPnPBrowseProxy::GetFreeFetchSlots(stack));
    std::vector<UPnPBrowseProxy*> p = {Block("a"), Block("b"), Block("c"), Block("d")};
    for (UPnPBrowseProxy* proxy : p)
        proxy->SetWanted();
    // Nothing has been pumped yet, so these are the states SetWanted itself left behind: no answer
    // can have freed a slot in between.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((uint32_t)kzoCachedState_Fetching, p[i]->GetState()) << i;
    EXPECT_EQ((uint32_t)kzoCachedState_Wanted, p[3]->GetState());
    EXPECT_EQ(0, UPnPBrowseProxy::GetFreeFetchSlots(stack));
    EXPECT_EQ(1u, UPnPBrowseProxy::GetWaitingCount(stack));
    // Waiting for d is enough, since its request goes out last, after a slot came free; the loop
    // below then checks that the other three have completed as well.
    ASSERT_TRUE(PumpUntilIdle(p[3]));
    for (UPnPBrowseProxy* proxy : p)
        EXPECT_EQ((uint32_t)kzoCachedState_Available, proxy->GetState());
    EXPECT_EQ(3, UPnPBrowseProxy::GetFreeFetchSlots(stack));
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d"}), Sent("Browse", "ObjectID"));
}

// The slots belong to the stack: another stack's proxy does not wait for
// them (here it fails at once, its stack holding no server).
TEST_F(BrowseProxyTest, SlotsAreThoseOfTheProxysStack)
{
    Start();
    for (const char* id : {"a", "b", "c"})
        Block(id)->SetWanted();
    ASSERT_EQ(0, UPnPBrowseProxy::GetFreeFetchSlots(&mHost->Stack()));
    ServerStack other;
    EXPECT_EQ(3, UPnPBrowseProxy::GetFreeFetchSlots(&other.Stack()));
    // This proxy is not in mProxies; the local reference owns it. Being declared after the other
    // stack, it is released before that stack is destroyed.
    zoRef<UPnPBrowseProxy> p(
        new UPnPBrowseProxy(&other.Stack(), kServerUDN, "k", "a", 0, 5, "*", "", false));
    p->SetWanted();
    // No pumping comes before this check: with no server to send to, SetWanted sets the error
    // before it returns.
    EXPECT_EQ(kOndexStatus_NoServer, p->GetError());
    EXPECT_TRUE(p->IsUnavailable());
    // The host's slots are all taken at this point, so a proxy that looked at the wrong stack
    // would show up here as a waiting one.
    EXPECT_EQ(0u, UPnPBrowseProxy::GetWaitingCount(&mHost->Stack()));
}

// One order of events among the waiting proxies and the order of fetches it must lead to. The name
// becomes part of the test's name, so it has to be unique and made of letters and digits.
struct WaitCase {
    const char* mName;
    bool mReadD;
    std::vector<std::string> mOrder;  // of the fetches of d and e
};

class WaitingOrderTest : public BrowseProxyTest, public ::testing::WithParamInterface<WaitCase> {};

// With a, b and c on the slots, d is wanted before e. The waiting proxy wanted last goes first,
// which gives e, d; a read access to d while it waits moves it to the front, which gives d, e.
TEST_P(WaitingOrderTest, LastWantedFirstUnlessRead)
{
    Start();
    std::vector<UPnPBrowseProxy*> busy = {Block("a"), Block("b"), Block("c")};
    for (UPnPBrowseProxy* proxy : busy)
        proxy->SetWanted();
    UPnPBrowseProxy* d = Block("d");
    UPnPBrowseProxy* e = Block("e");
    d->SetWanted();
    e->SetWanted();
    if (GetParam().mReadD)
        d->OnReadAccess();
    ASSERT_TRUE(PumpUntilIdle(d) && PumpUntilIdle(e));
    std::vector<std::string> sent = Sent("Browse", "ObjectID");
    // This has to be an ASSERT: the next line steps three entries into the list, past the requests
    // for a, b and c, and would run off the end of a shorter one.
    ASSERT_EQ(5u, sent.size());
    EXPECT_EQ(GetParam().mOrder, std::vector<std::string>(sent.begin() + 3, sent.end()));
}

INSTANTIATE_TEST_SUITE_P(Slots, WaitingOrderTest,
                         ::testing::Values(WaitCase{"EBeforeD", false, {"e", "d"}},
                                           WaitCase{"ReadPutsDFirst", true, {"d", "e"}}),
                         [](const ::testing::TestParamInfo<WaitCase>& anInfo) {
                             return std::string(anInfo.param.mName);
                         });

// Giving up a waiting proxy takes it off the waiting list at once and leaves it unavailable,
// without a request ever being sent for it.
TEST_F(BrowseProxyTest, WaitingProxyNoLongerWantedIsNotFetched)
{
    Start();
    for (const char* id : {"a", "b", "c"})
        Block(id)->SetWanted();
    UPnPBrowseProxy* d = Block("d");
    d->SetWanted();
    d->SetNotWanted();
    EXPECT_TRUE(d->IsUnavailable());
    EXPECT_EQ(0u, UPnPBrowseProxy::GetWaitingCount(&mHost->Stack()));
    // Once all three slots are free again, a proxy still on the list would have been started, so
    // three requests rather than four show that d was dropped.
    mHost->Pump([&] { return UPnPBrowseProxy::GetFreeFetchSlots(&mHost->Stack()) == 3; });
    EXPECT_EQ(3u, Sent("Browse", "ObjectID").size());
}

TEST_F(BrowseProxyTest, NoServerFailsAtOnceAndGivesTheSlotBack)
{
    Start();
    LogCapture log;
    // The stack does hold a server here, but not under this UDN, so the lookup by UDN is what
    // fails.
    UPnPBrowseProxy* p = Block("a", 0, 5, "", false, "no-such-udn");
    p->SetWanted();
    EXPECT_EQ(kOndexStatus_NoServer, p->GetError());
    EXPECT_TRUE(p->IsUnavailable());
    // The listener hears a single message, the final state; no Fetching message comes before it,
    // as no fetch got under way.
    EXPECT_EQ((std::vector<long>{kzoCachedState_Unavailable}), mStates.mMessages);
    EXPECT_EQ(3, UPnPBrowseProxy::GetFreeFetchSlots(&mHost->Stack()));
    EXPECT_EQ(1u, log.Count("No server: "));

    // A server being removed counts as absent too.
    mServer->setRemoveInProgress();
    UPnPBrowseProxy* q = Block("b");
    q->SetWanted();
    EXPECT_EQ(kOndexStatus_NoServer, q->GetError());
    EXPECT_EQ(3, UPnPBrowseProxy::GetFreeFetchSlots(&mHost->Stack()));
}

TEST_F(BrowseProxyTest, CancelledFetchAndItsLateCompletion)
{
    Start();
    LogCapture log;
    UPnPBrowseProxy* p = Block("a");
    p->SetWanted();
    // A non-zero command ID means the request is running; without it the cancel below would test
    // nothing.
    ASSERT_NE(0u, p->GetCommandUniqueID());
    // The cancel takes effect inside the call: error, state, command ID and slot are all settled
    // before the server's answer has been handled. The command itself still completes later, and
    // that completion must find nothing to change.
    p->CancelFetch();
    EXPECT_EQ(kOndexStatus_FetchCancelled, p->GetError());
    EXPECT_TRUE(p->IsUnavailable());
    EXPECT_EQ(0u, p->GetCommandUniqueID());
    EXPECT_EQ(3, UPnPBrowseProxy::GetFreeFetchSlots(&mHost->Stack()));
    // The log line is the sign that the late completion has arrived, because the proxy's own state
    // no longer changes when it does.
    ASSERT_TRUE(mHost->Pump([&] { return log.Count("Cancelled: ") > 0; }));
    EXPECT_EQ(1u, log.Count("(new command = 0)"));
    EXPECT_EQ(0u, mHost->Count(kCmdBrowse2_ID));  // consumed, never the host's
    EXPECT_TRUE(p->IsUnavailable());

    // With no fetch running it only clears and logs.
    p->CancelFetch();
    // Each of the two CancelFetch calls logs once, yet the listener still has one message: neither
    // the late completion nor the second cancel announces the state again.
    EXPECT_EQ(2u, log.Count("Set cancelled: "));
    EXPECT_EQ((std::vector<long>{kzoCachedState_Unavailable}), mStates.mMessages);
}

// The block asks for five objects from index 10 of a container of 12, so two come back, and the
// block ends where the container ends.
TEST_F(BrowseProxyTest, BlockFromIndexTenOfTwelve)
{
    Start();
    UPnPBrowseProxy* p = Block("1", 10, 5);
    p->SetWanted();
    ASSERT_TRUE(PumpUntilIdle(p));
    EXPECT_EQ((std::vector<std::string>{"10/5"}), Pages("Browse"));
    // Lock hands out the current result, and each Lock needs its own Unlock, here at the end of
    // the test.
    UPnPBrowseResult* r = p->Lock();
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(10u, r->mStartIndex);
    EXPECT_EQ(2u, r->mCount);
    EXPECT_EQ(12u, r->mTotalMatches);
    EXPECT_EQ(5u, r->mRequestedCount);
    // Two relations hold for a block: it never reaches past the total, here 10 + 2 <= 12, and it
    // falls short of the requested count only at the container's end, here 2 of 5 with 10 + 2 ==
    // 12.
    EXPECT_LE(r->mStartIndex + r->mCount, r->mTotalMatches);
    EXPECT_TRUE(r->mCount == r->mRequestedCount || r->mStartIndex + r->mCount == r->mTotalMatches);
    // The weight is the heap the block holds: more than the records' flat
    // size, and each record's heap counted.
    unsigned long flat = 0;
    unsigned long records = 0;
    for (unsigned i = 0; i < r->mCount; ++i) {
        flat += r->GetEntryInfo(i)->GetMemoryUsage() + r->GetResourceInfo(i)->GetMemoryUsage();
        records += r->GetEntryInfo(i)->GetHeapUsage() + r->GetResourceInfo(i)->GetHeapUsage();
    }
    unsigned long weight = r->mMemoryUsage;
    EXPECT_GT(weight, flat);
    // Besides the records' heap, the sum has the result object and two blocks with room for two
    // pointers each, one pointer per record. The inner 2 is this block's mCount, so asking for
    // another range changes this line too.
    EXPECT_EQ(weight, records + zoMemory_BlockSize(sizeof(UPnPBrowseResult)) + 2 * zoMemory_BlockSize(2 * sizeof(void*)));
    EXPECT_EQ((uint32_t)weight, p->GetSize());
    // Entries are numbered from the start of the block, titles from the start of the container:
    // entry 1 of a block starting at 10 is T11.
    EXPECT_EQ("T11", std::string(r->GetEntryInfo(1)->GetInfoAsCString(kUPnPDIDL_Entry_Title).c_str()));
    p->Unlock();
}

// A command holding more objects than the block asked for: the block keeps
// the requested count, so its relations hold.
TEST_F(BrowseProxyTest, SetKeepsAtMostTheRequestedCount)
{
    Start();
    // Refused without being sent (metadata with a start index): nothing
    // else touches its lists.
    CmdBrowse2* command = new CmdBrowse2(mServer, "1", 3, 0, "*", "");
    // Both lists grow together, one resource record for each entry, because a result reads them by
    // the same index. The size passed with the title counts its terminating zero.
    for (int i = 0; i < 5; ++i) {
        zoPackedData_t* entry = zoPackedData_New();
        zoPackedData_AddNewEntry(entry);
        std::string title = "T" + std::to_string(i);
        zoPackedData_SetData(entry, 0, kUPnPDIDL_Entry_Title, title.c_str(), (uint32_t)title.size() + 1);
        zoPtrList_Append(command->mData, entry);
        zoPtrList_Append(command->mResInfo, zoPackedData_New());
    }
    // These figures describe five objects from index 10 of 12, which would end at 15, past the
    // total. Cut to the requested two, the block ends at 12 and fits.
    command->mStartIndex = 10;
    command->mNumberReturned = 5;
    command->mTotalMatches = 12;
    UPnPBrowseResult result(2);
    result.Set(command);
    EXPECT_EQ(2u, result.mCount);
    EXPECT_EQ(10u, result.mStartIndex);
    // T1 at index 1 shows that the objects kept are the first ones of the command's list.
    EXPECT_EQ("T1", std::string(result.GetEntryInfo(1)->GetInfoAsCString(kUPnPDIDL_Entry_Title).c_str()));
    // The refused command still completes through the host, so the test waits for that instead of
    // ending with the command outstanding.
    mHost->Pump([&] { return mHost->Count(kCmdBrowse2_ID) > 0; });
}

TEST_F(BrowseProxyTest, WholeObjectProxyAsksForTheMetadata)
{
    Start();
    // This constructor takes no first index or count, and that makes it a metadata proxy: its
    // request goes out as 0/1 and the result's requested count is 1.
    auto* p = new UPnPBrowseProxy(&mHost->Stack(), kServerUDN, "k", "1.3", "*", "", false);
    mProxies.push_back(zoRef<UPnPBrowseProxy>(p));
    EXPECT_TRUE(p->IsMetaData());
    p->SetWanted();
    ASSERT_TRUE(PumpUntilIdle(p));
    EXPECT_EQ((std::vector<std::string>{"BrowseMetadata"}), Sent("Browse", "BrowseFlag"));
    EXPECT_EQ((std::vector<std::string>{"0/1"}), Pages("Browse"));
    UPnPBrowseResult* r = p->Lock();
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(1u, r->mRequestedCount);
    EXPECT_EQ(1u, r->mCount);
    p->Unlock();
}

// The shortcut flag is set, but non-empty criteria take precedence: the container goes out as the
// ContainerID of a Search, and no Browse is sent.
TEST_F(BrowseProxyTest, SearchCriteriaMakeASearchEvenForAShortcut)
{
    Start();
    UPnPBrowseProxy* p = Block("1", 0, 5, "upnp:class derivedfrom \"object.item\"", true);
    p->SetWanted();
    ASSERT_TRUE(PumpUntilIdle(p));
    EXPECT_EQ(1u, Sent("Search", "ContainerID").size());
    EXPECT_TRUE(Sent("Browse", "ObjectID").empty());
    EXPECT_TRUE(p->IsAvailable());
}

// The list "x,1" is tried from the left: x is unknown to the server, 1 answers. The container ID
// then becomes "1", while the unique ID stays the key given at construction, so the proxy can
// still be found under it.
TEST_F(BrowseProxyTest, ShortcutProxyKeepsTheCandidateThatAnswered)
{
    Start();
    UPnPBrowseProxy* p = Block("x,1", 0, 5, "", true);
    p->SetWanted();
    ASSERT_TRUE(PumpUntilIdle(p));
    EXPECT_TRUE(p->IsAvailable());
    EXPECT_EQ("1", std::string(p->GetContainerID().c_str()));
    EXPECT_EQ("key-x,1", std::string(p->GetUniqueID().c_str()));
    EXPECT_EQ((std::vector<std::string>{"x", "1"}), Sent("Browse", "ObjectID"));
}

TEST_F(BrowseProxyTest, FailedFetchThenAFetchAgain)
{
    Start();
    UPnPBrowseProxy* p = Block("missing");
    p->SetWanted();
    ASSERT_TRUE(PumpUntilIdle(p));
    EXPECT_EQ(kOndexStatus_UPnPNoSuchObject, p->GetError());
    EXPECT_TRUE(p->IsUnavailable());
    p->SetWanted();  // the empty result of the failed fetch is replaced
    ASSERT_TRUE(PumpUntilIdle(p));
    // Two requests show that the failure is not kept as an answer: SetWanted on an unavailable
    // proxy goes to the server again.
    EXPECT_EQ(2u, Sent("Browse", "ObjectID").size());
}

// A fetch that replaces a locked result leaves it to its readers: readable
// until the last lock goes, freed then (a leak under LeakSanitizer before).
TEST_F(BrowseProxyTest, ResultReplacedWhileLockedIsFreedWithItsLastLock)
{
    Start();
    LogCapture log;
    UPnPBrowseProxy* p = Block("1", 0, 5);
    p->SetWanted();
    ASSERT_TRUE(PumpUntilIdle(p));
    UPnPBrowseResult* first = p->Lock();
    ASSERT_NE(nullptr, first);
    // This comparison takes a second lock on the first result. With the one taken on the second
    // result below, three locks are open, and they need the three Unlock calls that follow.
    ASSERT_EQ(first, p->Lock());
    p->SetWanted();
    ASSERT_TRUE(PumpUntilIdle(p));
    ASSERT_TRUE(p->IsAvailable());
    UPnPBrowseResult* second = p->Lock();
    ASSERT_NE(nullptr, second);
    // The first result is still held, so its memory cannot have been reused and differing pointers
    // do mean a new object.
    EXPECT_NE(first, second);
    EXPECT_EQ("T0", std::string(first->GetEntryInfo(0)->GetInfoAsCString(kUPnPDIDL_Entry_Title).c_str()));
    p->Unlock();
    p->Unlock();
    EXPECT_EQ(0u, log.Count("replaced results")) << "a lock is still held";
    // Locks are counted for the proxy, not for each result: after two of three Unlock calls the
    // replaced result must still be readable, whichever result those locks were taken on.
    EXPECT_EQ(5u, first->mCount);
    p->Unlock();
    EXPECT_EQ(1u, log.Count("Freeing 1 replaced results"));
    // Only the replaced result was freed; the current one can be locked again.
    EXPECT_EQ(5u, p->Lock()->mCount);
    p->Unlock();
}

// Actions come back in the order they were added, and an ID of 0 means that none is left, so 0
// cannot serve as an action ID.
TEST_F(BrowseProxyTest, ParkedActions)
{
    Start();
    UPnPBrowseProxy* p = Block("a");
    int one = 1, two = 2;
    void* data = &two;
    EXPECT_EQ(0u, p->GetNextActionID(&data));
    EXPECT_EQ(&two, data);  // untouched
    EXPECT_TRUE(p->AddActionID(7, &one));
    EXPECT_TRUE(p->AddActionID(8, &two));
    // An ID already parked is refused even with other data, and the first entry stays as it was: 7
    // still comes back with the address of one, not two.
    EXPECT_FALSE(p->AddActionID(8, &one));
    EXPECT_FALSE(p->AddActionID(7, &two));
    EXPECT_EQ(7u, p->GetNextActionID(&data));
    EXPECT_EQ(&one, data);
    EXPECT_EQ(8u, p->GetNextActionID(nullptr));
    EXPECT_EQ(0u, p->GetNextActionID(nullptr));
}

} // namespace
