#include "UPnP/ControlPoint/URLCache/URLCacheModule.h"

#include <string>

#include <gtest/gtest.h>

#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "UPnP/ControlPoint/URLCache/URLCacheManager.h"
#include "platform/zoLog/zoLog.h"
#include "support/HttpPeer.h"
#include "support/LogCapture.h"
#include "support/StackTestSupport.h"
#include "support/TransferTestSupport.h"

namespace {

typedef zoRef<UPnPCachedURL> Entry;

class URLCacheTest : public ::testing::Test {
protected:
    void Make(unsigned aCacheMax = 1u << 20, unsigned anElementMax = 0)
    {
        mModule = new UPnPURLCacheModule(&mHost.Stack(), aCacheMax, anElementMax, "Stack.ini");
    }
    bool StartAll(const std::string& aScript, unsigned aCacheMax = 1u << 20, unsigned anElementMax = 0)
    {
        Make(aCacheMax, anElementMax);
        if (!mPeer.Start(aScript)) {
            ADD_FAILURE() << mPeer.Error();
            return false;
        }
        return mHost.Stack().start();
    }
    Entry Get(const std::string& aPath) { return mModule->GetFromURL(mPeer.Url(aPath).c_str()); }
    // A read access wants an unavailable entry; its body when available.
    std::string Read(const Entry& anEntry, bool* aHasBody = nullptr)
    {
        zoGrowingBuffer* body = anEntry->Lock();
        if (aHasBody != nullptr)
            *aHasBody = body != nullptr;
        if (body == nullptr)
            return "";
        std::string text(body->GetBuffer() != nullptr ? body->GetBuffer() : "", body->length());
        anEntry->Unlock();
        return text;
    }
    // The errors of the host's cache reports, in order.
    std::vector<int> Reports()
    {
        std::vector<int> errors;
        for (const TransferCompletion& c : mHost.Completions())
            if (c.commandID == kCmdRetrieveURLToCache_ID)
                errors.push_back(c.error);
        return errors;
    }
    size_t ReportCount() { return Reports().size(); }
    bool WaitReports(size_t aCount, int aTimeoutMs = 5000)
    {
        return mHost.Pump([&] { return ReportCount() >= aCount; }, aTimeoutMs);
    }
    UPnPURLCacheManager* Manager() { return mModule->GetManager(); }
    size_t RequestsFor(const std::string& aPath)
    {
        size_t n = 0;
        for (const HttpPeer::Request& r : mPeer.Requests())
            if (r.raw.compare(0, aPath.size() + 5, "GET " + aPath + " ") == 0)
                ++n;
        return n;
    }

    TransferStack mHost;
    HttpPeer mPeer;
    UPnPURLCacheModule* mModule = nullptr;
};

const std::string kSlow = R"({"delay_ms": 400, "body": "slow"})";

TEST_F(URLCacheTest, ThreeTransfersAtOnceTheFourthWaits)
{
    ASSERT_TRUE(StartAll(R"({"routes": {"/a": )" + kSlow + R"(, "/b": )" + kSlow + R"(, "/c": )" + kSlow +
                         R"(}, "default": {"body": "quick"}})"));
    Entry a = Get("/a"), b = Get("/b"), c = Get("/c"), d = Get("/d");
    for (const Entry& e : {a, b, c, d})
        EXPECT_EQ(kzoCachedState_Unavailable, e->GetState()) << "nothing is fetched before it is wanted";
    Read(a);
    Read(b);
    Read(c);
    Read(d);
    EXPECT_EQ(kzoCachedState_Fetching, a->GetState());
    EXPECT_EQ(kzoCachedState_Fetching, b->GetState());
    EXPECT_EQ(kzoCachedState_Fetching, c->GetState());
    EXPECT_EQ(kzoCachedState_Wanted, d->GetState());
    EXPECT_EQ(0, Manager()->GetFreeSlots());
    EXPECT_EQ(1u, Manager()->GetWaitingCount());
    ASSERT_TRUE(mHost.Pump([&] { return d->GetState() == kzoCachedState_Available; }));
    EXPECT_EQ(3u + 1u, ReportCount()) << "d started once a transfer ended";
    EXPECT_EQ("quick", Read(d));
    EXPECT_EQ("slow", Read(a));
    EXPECT_EQ(17u, d->GetSize()) << "body length plus 12";
    EXPECT_EQ(3, Manager()->GetFreeSlots());
    for (int error : Reports())
        EXPECT_EQ(0, error);
}

TEST_F(URLCacheTest, WaitingListIsServedMostRecentFirstAndReadsMoveToTheFront)
{
    ASSERT_TRUE(StartAll(R"({"routes": {"/a": )" + kSlow + R"(, "/b": )" + kSlow + R"(, "/c": )" + kSlow +
                         R"(}, "default": {"delay_ms": 300, "body": "w"}})"));
    Entry a = Get("/a"), b = Get("/b"), c = Get("/c");
    Read(a);
    Read(b);
    Read(c);
    Entry d = Get("/d1"), e = Get("/e1");
    Read(d);
    Read(e);
    EXPECT_EQ(kzoCachedState_Wanted, d->GetState());
    EXPECT_EQ(kzoCachedState_Wanted, e->GetState());
    Read(d); // a read access while both wait
    ASSERT_TRUE(mHost.Pump([&] { return d->GetState() == kzoCachedState_Fetching || e->GetState() == kzoCachedState_Fetching; }));
    EXPECT_EQ(kzoCachedState_Fetching, d->GetState()) << "the entry read last goes first";
    EXPECT_EQ(kzoCachedState_Wanted, e->GetState());
    ASSERT_TRUE(mHost.Pump([&] { return e->IsAvailable() && d->IsAvailable(); }));

    // Without the second read, the entry wanted last goes first.
    ASSERT_TRUE(mHost.Pump([&] { return Manager()->GetFreeSlots() == 3; }));
    Entry f = Get("/a2"), g = Get("/b2"), h = Get("/c2");
    Read(f);
    Read(g);
    Read(h);
    Entry d2 = Get("/d2"), e2 = Get("/e2");
    Read(d2);
    Read(e2);
    ASSERT_TRUE(mHost.Pump([&] { return d2->GetState() == kzoCachedState_Fetching || e2->GetState() == kzoCachedState_Fetching; }));
    EXPECT_EQ(kzoCachedState_Fetching, e2->GetState());
    EXPECT_EQ(kzoCachedState_Wanted, d2->GetState());
    ASSERT_TRUE(mHost.Pump([&] { return d2->IsAvailable(); }));
}

TEST_F(URLCacheTest, EntryNoLongerWantedWhileWaitingIsNotFetched)
{
    ASSERT_TRUE(StartAll(R"({"default": )" + kSlow + "}"));
    Entry a = Get("/a"), b = Get("/b"), c = Get("/c"), d = Get("/d");
    Read(a);
    Read(b);
    Read(c);
    Read(d);
    ASSERT_EQ(kzoCachedState_Wanted, d->GetState());
    d->Forget();
    EXPECT_EQ(kzoCachedState_Unavailable, d->GetState());
    EXPECT_EQ(0u, Manager()->GetWaitingCount());
    ASSERT_TRUE(mHost.Pump([&] { return a->IsAvailable() && b->IsAvailable() && c->IsAvailable(); }));
    mHost.Pump([] { return false; }, 100);
    EXPECT_EQ(0u, RequestsFor("/d"));
    EXPECT_EQ(kzoCachedState_Unavailable, d->GetState());
}

TEST_F(URLCacheTest, ElementMaximumTable)
{
    struct Case {
        const char* name;
        unsigned maximum;
        int bytes;
        int report;
        bool kept;
    } cases[] = {
        {"exactly the maximum", 1000, 1000, kOndexStatus_OK, true},
        {"one byte more", 1000, 1001, kOndexStatus_BodyTooLarge, false},
        {"far more", 1000, 50000, kOndexStatus_BodyTooLarge, false},
        {"no maximum", 0, 50000, kOndexStatus_OK, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        TransferStack host;
        UPnPURLCacheModule* module = new UPnPURLCacheModule(&host.Stack(), 1u << 20, c.maximum, "Stack.ini");
        HttpPeer peer;
        ASSERT_TRUE(peer.Start(R"({"default": {"body_repeat": ["x", )" + std::to_string(c.bytes) + "]}}"));
        ASSERT_TRUE(host.Stack().start());
        Entry e = module->GetFromURL(peer.Url("/body").c_str());
        EXPECT_EQ(nullptr, e->Lock());
        ASSERT_TRUE(host.Pump([&] {
            for (const TransferCompletion& t : host.Completions())
                if (t.commandID == kCmdRetrieveURLToCache_ID)
                    return true;
            return false;
        }));
        int report = 1;
        for (const TransferCompletion& t : host.Completions())
            if (t.commandID == kCmdRetrieveURLToCache_ID)
                report = t.error;
        EXPECT_EQ(c.report, report);
        EXPECT_EQ(c.kept, e->IsAvailable());
        if (c.kept) {
            zoGrowingBuffer* body = e->Lock();
            ASSERT_NE(nullptr, body);
            EXPECT_EQ((uint32_t)c.bytes, body->length());
            e->Unlock();
        } else {
            EXPECT_EQ(kzoCachedState_Unavailable, e->GetState());
            EXPECT_EQ(1u, log.Count("UPnPCachedURL: Maximum size for this element reached !"));
        }
        host.Stack().stop();
    }
}

TEST_F(URLCacheTest, SameURLGivesTheSameEntryAndAvailabilityFollowsTheTable)
{
    LogCapture log;
    ASSERT_TRUE(StartAll(R"({"default": )" + kSlow + "}"));
    EXPECT_FALSE(mModule->IsURLAvailable(mPeer.Url("/a").c_str()));
    Entry first = Get("/a");
    EXPECT_TRUE(mModule->IsURLAvailable(mPeer.Url("/a").c_str())) << "an entry made a moment ago counts";
    EXPECT_FALSE(mModule->IsURLAvailable(mPeer.Url("/never").c_str()));
    EXPECT_EQ(1u, log.Count("Created entry to download"));
    Entry second = Get("/a");
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(1u, log.Count("Entry may be in cache for"));
    Read(first);
    Entry third = Get("/a");
    EXPECT_EQ(first.Get(), third.Get());
    EXPECT_EQ(1u, log.Count("Entry still to be retrieved in cache (commandID = "));
    ASSERT_TRUE(WaitReports(1));
    EXPECT_EQ(1u, log.Count("Created entry to download"));
}

TEST_F(URLCacheTest, FailedRetrievalReportsItsErrorAndIsFetchedAgainWhenWanted)
{
    ASSERT_TRUE(StartAll(R"({"answers": [{"status": 404, "reason": "Not Found", "body": "no"}], "default": {"body": "ok"}})"));
    Entry e = Get("/x");
    Read(e);
    ASSERT_TRUE(WaitReports(1));
    EXPECT_EQ(kOndexStatus_TransferFailed, Reports()[0]);
    EXPECT_EQ(kzoCachedState_Unavailable, e->GetState());
    EXPECT_EQ(0, e->GetError()) << "cleared once reported";
    bool hasBody = true;
    Read(e, &hasBody); // wanted again
    EXPECT_FALSE(hasBody);
    ASSERT_TRUE(WaitReports(2));
    EXPECT_EQ(kOndexStatus_OK, Reports()[1]);
    EXPECT_EQ("ok", Read(e));
    EXPECT_EQ(2u, RequestsFor("/x")) << "a new GET";
    // The nested retrievals reach the host too, as "RetrieveURL".
    size_t retrievals = 0;
    for (const TransferCompletion& c : mHost.Completions())
        retrievals += c.commandID == kCmdRetrieveURL_ID;
    EXPECT_EQ(2u, retrievals);
}

TEST_F(URLCacheTest, PerformTakesOnlyItsReportCommand)
{
    LogCapture log;
    ASSERT_TRUE(StartAll("{}"));
    TestCommand* other = new TestCommand(&mHost.Stack(), 0x20007001);
    TransferCompletion done;
    ASSERT_TRUE(mHost.WaitFor(other->mUniqueID, &done));
    EXPECT_EQ(kOndexStatus_NoSuchService, done.error);
    EXPECT_EQ(1u, log.Count("Unable to perform URL cache command"));
    // Completed with -4 and taken: no other module is offered it.
    TestCommand unknown(&mHost.Stack(), 0x20007001, nullptr, TestCommand::kNone);
    EXPECT_TRUE(mModule->Perform(&mHost.Stack(), &unknown));
    EXPECT_EQ(1, unknown.mfCompleted);
    EXPECT_EQ(kOndexStatus_NoSuchService, unknown.mError);
    TestCommand search(&mHost.Stack(), 0x30001000, nullptr, TestCommand::kNone);
    log.Clear();
    EXPECT_FALSE(mModule->Perform(&mHost.Stack(), &search));
    EXPECT_EQ(0u, log.Count("URLCache"));
    EXPECT_EQ(0, search.mfCompleted);
    TestCommand own(&mHost.Stack(), kCmdRetrieveURLToCache_ID, nullptr, TestCommand::kNone);
    EXPECT_STREQ("RetrieveURLIntoCache", mModule->GetCommandName(&own));
    EXPECT_EQ(nullptr, mModule->GetCommandName(&search));
}

TEST_F(URLCacheTest, TrashDuringASlowBodyKeepsTheBufferUntilTheTransferEnds)
{
    ASSERT_TRUE(StartAll(R"({"routes": {"/slow": {"body_repeat": ["s", 200000], "stall_after": 60000, "stall_ms": 300}},
                            "default": {"body": "next"}})"));
    Entry slow = Get("/slow");
    Read(slow);
    ASSERT_TRUE(mPeer.WaitForRequests(1));
    mHost.Pump([] { return false; }, 100); // bytes arrive meanwhile
    slow->Trash();
    Entry next = Get("/next");
    ASSERT_TRUE(WaitReports(1));
    EXPECT_EQ(kOndexStatus_StackNotRunning, Reports()[0]);
    EXPECT_EQ(kzoCachedState_Unavailable, slow->GetState());
    EXPECT_EQ(3, Manager()->GetFreeSlots()) << "the slot came back";
    EXPECT_EQ("", Read(next));
    ASSERT_TRUE(mHost.Pump([&] { return next->IsAvailable(); }));
    EXPECT_EQ("next", Read(next));
}

TEST_F(URLCacheTest, EntryNoLongerWantedWhileFetchingReportsOnlyWhenItsTransferEnds)
{
    ASSERT_TRUE(StartAll(R"({"routes": {"/slow": )" + kSlow + R"(}, "default": {"body": "next"}})"));
    Entry slow = Get("/slow");
    Read(slow);
    ASSERT_EQ(kzoCachedState_Fetching, slow->GetState());
    slow->Forget();
    EXPECT_EQ(kzoCachedState_Unavailable, slow->GetState());
    mHost.Pump([] { return false; }, 50);
    EXPECT_EQ(0u, ReportCount()) << "no report while the transfer runs";
    EXPECT_EQ(2, Manager()->GetFreeSlots()) << "its slot is still taken";
    ASSERT_TRUE(WaitReports(1));
    EXPECT_EQ(kOndexStatus_StackNotRunning, Reports()[0]) << "never 0 without the body";
    bool hasBody = true;
    EXPECT_EQ(3, Manager()->GetFreeSlots());
    EXPECT_FALSE(slow->IsAvailable());
    Read(slow, &hasBody); // wanted again: a new transfer
    EXPECT_FALSE(hasBody);
    ASSERT_TRUE(WaitReports(2));
    EXPECT_EQ(0, Reports()[1]);
    EXPECT_EQ("slow", Read(slow));
}

TEST_F(URLCacheTest, StopWithTransfersRunningAndEntriesHeld)
{
    ASSERT_TRUE(StartAll(R"({"default": {"body_repeat": ["s", 100000], "stall_after": 30000, "stall_ms": 3000}})"));
    Entry a = Get("/a"), b = Get("/b"), c = Get("/c"), d = Get("/d");
    Read(a);
    Read(b);
    Read(c);
    Read(d);
    // Requests to one server share a connection: the first one stalls.
    ASSERT_TRUE(mPeer.WaitForRequests(1));
    mHost.Pump([] { return false; }, 50);
    mHost.Stack().stop();
    EXPECT_EQ(nullptr, Manager());
    EXPECT_EQ(3u, ReportCount());
    for (int error : Reports())
        EXPECT_EQ(kOndexStatus_DeviceRemoved, error) << "pending at the stop";
    for (const Entry& e : {a, b, c, d}) {
        bool hasBody = true;
        Read(e, &hasBody);
        EXPECT_FALSE(hasBody);
        EXPECT_NE(kzoCachedState_Available, e->GetState());
        e->Trash();
        e->Forget();
    }
    EXPECT_TRUE(mModule->GetFromURL(mPeer.Url("/a").c_str()).IsNull()) << "no manager after Stop";
    EXPECT_FALSE(mModule->IsURLAvailable(mPeer.Url("/a").c_str()));
    // A new start makes a new, empty manager.
    ASSERT_TRUE(mHost.Stack().start());
    EXPECT_FALSE(mModule->IsURLAvailable(mPeer.Url("/a").c_str()));
    Entry again = Get("/a");
    EXPECT_NE(a.Get(), again.Get());
}

TEST_F(URLCacheTest, ReportsCompleteWithMinusThreeWhileTheStackIsStopped)
{
    Make();
    mModule->Start(&mHost.Stack(), nullptr); // a manager without a running stack
    Entry e = mModule->GetFromURL("http://127.0.0.1:9/x");
    Read(e);
    ASSERT_TRUE(WaitReports(1));
    EXPECT_EQ(kOndexStatus_StackNotRunning, Reports()[0]);
    mHost.Pump([&] { return e->IsUnavailable(); });
    EXPECT_EQ(kzoCachedState_Unavailable, e->GetState());
    EXPECT_EQ(3, Manager()->GetFreeSlots());
    mModule->Stop(&mHost.Stack());
}

TEST_F(URLCacheTest, CacheBudgetDropsTheLeastRecentBody)
{
    // Room for one 100-byte body (112 with its weight) only.
    ASSERT_TRUE(StartAll(R"({"default": {"body_repeat": ["y", 100]}})", 150));
    Entry a = Get("/a");
    Read(a);
    ASSERT_TRUE(WaitReports(1));
    ASSERT_TRUE(a->IsAvailable());
    Entry b = Get("/b");
    Read(b);
    ASSERT_TRUE(WaitReports(2));
    EXPECT_TRUE(b->IsAvailable());
    EXPECT_FALSE(a->IsAvailable()) << "the budget holds one body";
    bool hasBody = true;
    Read(a, &hasBody);
    EXPECT_FALSE(hasBody);
    ASSERT_TRUE(WaitReports(3)) << "wanted again: fetched again";
    EXPECT_EQ(std::string(100, 'y'), Read(a));
}

// A body larger than the whole budget is not fetched past it: the report
// says -6, and nothing asks for it again.
TEST_F(URLCacheTest, BodyLargerThanTheBudgetStopsAtTheBudget)
{
    LogCapture log;
    ASSERT_TRUE(StartAll(R"({"default": {"body_repeat": ["z", 100]}})", 50));
    Entry e = Get("/big");
    Read(e);
    ASSERT_TRUE(WaitReports(1));
    EXPECT_EQ(kOndexStatus_BodyTooLarge, Reports()[0]);
    mHost.Pump([] { return false; }, 200);
    EXPECT_EQ(kzoCachedState_Unavailable, e->GetState());
    EXPECT_EQ(1u, RequestsFor("/big"));
    EXPECT_EQ(1u, ReportCount());
    EXPECT_EQ(3, Manager()->GetFreeSlots());
}

// Without an element maximum a body that never ends stops at the smaller of
// the budget and the retrieval cap.
TEST_F(URLCacheTest, EndlessBodyWithoutElementMaximumStopsAtItsLimit)
{
    struct Case {
        const char* name;
        unsigned budget;
        const char* config;
    } cases[] = {
        {"the budget", 1u << 20, ""},
        {"the retrieval cap", 0xFFFFFFFFu, "[WebClient]\nMaxRetrieveBufferBytes=1000000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransferStack host(std::string("[upnp]\nallip=1\n") + c.config);
        UPnPURLCacheModule* module = new UPnPURLCacheModule(&host.Stack(), c.budget, 0, "Stack.ini");
        HttpPeer peer;
        ASSERT_TRUE(peer.Start(R"({"default": {"endless": true}})"));
        ASSERT_TRUE(host.Stack().start());
        Entry e = module->GetFromURL(peer.Url("/endless").c_str());
        EXPECT_EQ(nullptr, e->Lock());
        int report = 1;
        ASSERT_TRUE(host.Pump(
            [&] {
                for (const TransferCompletion& t : host.Completions())
                    if (t.commandID == kCmdRetrieveURLToCache_ID) {
                        report = t.error;
                        return true;
                    }
                return false;
            },
            5000))
            << "the transfer never ends";
        EXPECT_EQ(kOndexStatus_BodyTooLarge, report);
        EXPECT_EQ(kzoCachedState_Unavailable, e->GetState());
        EXPECT_EQ(1u, peer.Requests().size());
        host.Stack().stop();
    }
}

// A body that fits the budget while another one is locked: the report holds
// it for the host's completion handler; the budget applies after that.
TEST_F(URLCacheTest, BodyArrivingWhileTheOthersAreLockedIsReadableInItsCompletion)
{
    ASSERT_TRUE(StartAll(R"({"default": {"body_repeat": ["y", 100]}})", 150));
    Entry a = Get("/a");
    Read(a);
    ASSERT_TRUE(WaitReports(1));
    zoGrowingBuffer* held = a->Lock();
    ASSERT_NE(nullptr, held);
    Entry b = Get("/b");
    std::string inHandler = "none";
    int reportError = 1;
    mHost.mOnCompletion = [&](UPnPCommand* aCommand) {
        if (aCommand->mCommandID != kCmdRetrieveURLToCache_ID)
            return;
        reportError = aCommand->mError;
        bool hasBody = false;
        inHandler = Read(b, &hasBody);
        if (!hasBody)
            inHandler = "no body";
    };
    Read(b);
    ASSERT_TRUE(WaitReports(2));
    mHost.mOnCompletion = nullptr;
    EXPECT_EQ(kOndexStatus_OK, reportError);
    EXPECT_EQ(std::string(100, 'y'), inHandler);
    mHost.Pump([] { return false; }, 50);
    EXPECT_EQ(0, b->GetLockCount());
    EXPECT_FALSE(b->IsAvailable()) << "over the budget once handled, with A still locked";
    EXPECT_TRUE(a->IsAvailable());
    EXPECT_EQ(std::string(100, 'y'), std::string(held->GetBuffer(), held->length()));
    a->Unlock();
    EXPECT_EQ(1u, RequestsFor("/b"));
}

} // namespace
