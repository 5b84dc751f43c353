// The browse cache module against the scripted fake server: block keys,
// requests served from the cache inside the call, failed fetches dropped,
// invalidation by events and removal, Perform and Retry.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UPnP/ControlPoint/MediaServer/BrowseCacheModule.h"
#include "UPnP/ControlPoint/MediaServer/BrowseResult.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "platform/UPnPUtil/UPnPDIDL.h"
#include "support/FakeContentServer.h"
#include "support/LogCapture.h"

namespace {

const unsigned kBlock = 5;

// One completion of a CmdBrowseCached as the host saw it.
struct CachedSeen {
    unsigned long mUniqueID = 0, mActionID = 0;
    int mError = 0;
    bool mfBlock = false;
    unsigned long mStart = 0, mCount = 0, mTotal = 0;
    std::string mFirstTitle, mContainerID;
};

class Counter : public UPnPCommandCompletedActionHandler {
public:
    int HandleCompletedUPnPCommand(UPnPCommand* aCommand, UPnPCommandCompletedAction*) override
    {
        mSeen.push_back(aCommand->mUniqueID);
        return kUPnPCompletion_Passed;
    }
    std::vector<unsigned long> mSeen;
};

class BrowseCacheModuleTest : public FakeContentServerTest {
protected:
    void SetUp() override { BrowseAnswers(ContentAnswer({{"1", 12}, {"12", 3}, {"34", 3}, {"5", 3}, {"2", 3}}, 0)); }

    void OnStackMade() override
    {
        mCache = new UPnPBrowseCacheModule(&mHost->Stack(), mCacheSize, kBlock, "ControlPoint.ini", "TestBrowseCache");
        mHost->mOnCompletion = [this](UPnPCommand* aCommand) {
            if (aCommand->mCommandID == kCmdContentServerUpdated_ID)
                mChanged = static_cast<CmdContentServerUpdated*>(aCommand)->mfCurrentContainerChanged != 0;
            if (aCommand->mCommandID != kCmdBrowseCached_ID)
                return;
            CmdBrowseCached* c = static_cast<CmdBrowseCached*>(aCommand);
            CachedSeen s;
            s.mUniqueID = c->mUniqueID;
            s.mActionID = c->mActionID;
            s.mError = c->mError;
            s.mfBlock = c->mLockedResult != nullptr;
            s.mContainerID = c->GetContainerID().c_str();
            if (s.mfBlock) {
                s.mStart = c->mLockedResult->mStartIndex;
                s.mCount = c->mLockedResult->mCount;
                s.mTotal = c->mLockedResult->mTotalMatches;
                if (s.mCount > 0)
                    s.mFirstTitle = c->mLockedResult->GetEntryInfo(0)->GetInfoAsCString(kUPnPDIDL_Entry_Title).c_str();
            }
            mCached.push_back(s);
        };
    }

    const CachedSeen* WaitCached(unsigned long aUniqueID)
    {
        auto find = [&]() -> const CachedSeen* {
            for (const CachedSeen& s : mCached)
                if (s.mUniqueID == aUniqueID)
                    return &s;
            return nullptr;
        };
        mHost->Pump([&] { return find() != nullptr; });
        return find();
    }

    CmdBrowseCached* Browse(const char* aContainer, unsigned long anIndex, unsigned long anAction = 1,
                            UPnPCommandCompletedAction* anAction2 = nullptr)
    {
        return mCache->Browse(mServer, anAction, aContainer, anIndex, "*", false, anAction2);
    }

    // Reads a block into the cache and back from it.
    void Cache(const char* aContainer, unsigned long anIndex)
    {
        const CachedSeen* s = WaitCached(Browse(aContainer, anIndex)->mUniqueID);
        ASSERT_NE(nullptr, s);
        ASSERT_EQ(kOndexStatus_OK, s->mError);
    }

    unsigned mCacheSize = 0x20000;
    UPnPBrowseCacheModule* mCache = nullptr;
    std::vector<CachedSeen> mCached;
    bool mChanged = false;
};

TEST_F(BrowseCacheModuleTest, BlockKeys)
{
    Start();
    std::string k = mCache->GetUniqueID("U", "12", 0, true, "*", "").c_str();
    EXPECT_EQ("U\t12\t0\t*\t\t1", k);
    EXPECT_EQ(mCache->GetUniqueID("U", "c", 7, false, "*", ""), mCache->GetUniqueID("U", "c", 9, false, "*", ""));
    EXPECT_EQ("U\tc\t5\t*\t\t0", std::string(mCache->GetUniqueID("U", "c", 9, false, "*", "").c_str()));
    EXPECT_NE(mCache->GetUniqueID("U", "c", 4, false, "*", ""), mCache->GetUniqueID("U", "c", 5, false, "*", ""));
    EXPECT_NE(mCache->GetUniqueID("U", "c", 0, false, "*", ""), mCache->GetUniqueID("U", "c", 0, false, "*", "q"));
    // Escaped fields: an ID holding a tab cannot stand for two fields.
    EXPECT_NE(mCache->GetUniqueID("U", "a\tb", 0, false, "*", ""), mCache->GetUniqueID("U\ta", "b", 0, false, "*", ""));
    EXPECT_EQ("U\ta\\tb\\\\\t0\t*\t\t0", std::string(mCache->GetUniqueID("U", "a\tb\\", 0, false, "*", "").c_str()));
    EXPECT_EQ(5u, mCache->GetIndexFirstIndex(7));
    EXPECT_EQ(10u, mCache->GetIndexFirstIndex(10));
}

TEST_F(BrowseCacheModuleTest, SecondReadOfABlockCompletesInsideTheCall)
{
    Start();
    LogCapture log;
    CmdBrowseCached* first = Browse("1", 7);
    EXPECT_EQ(0, first->mfCompleted);
    const CachedSeen* s = WaitCached(first->mUniqueID);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(kOndexStatus_OK, s->mError);
    EXPECT_TRUE(s->mfBlock);
    EXPECT_EQ(5u, s->mStart);
    EXPECT_EQ(5u, s->mCount);
    EXPECT_EQ(12u, s->mTotal);
    EXPECT_EQ("T5", s->mFirstTitle);
    EXPECT_EQ((std::vector<std::string>{"5/5"}), Pages("Browse"));

    Counter counter;
    CmdBrowseCached* second = Browse("1", 9, 2, new UPnPCommandCompletedAction(&counter, 0));
    EXPECT_EQ(1, second->mfCompleted);  // before Browse returned
    EXPECT_EQ(1u, log.Count("INCACHE: "));
    unsigned long id = second->mUniqueID;
    s = WaitCached(id);
    ASSERT_NE(nullptr, s);
    EXPECT_TRUE(s->mfBlock);
    EXPECT_EQ("T5", s->mFirstTitle);
    EXPECT_EQ((std::vector<unsigned long>{id}), counter.mSeen);
    EXPECT_EQ(1u, Pages("Browse").size());
}

TEST_F(BrowseCacheModuleTest, RequestsForABlockBeingFetchedShareItsFetch)
{
    Start();
    CmdBrowseCached* a = Browse("1", 0, 1);
    CmdBrowseCached* b = Browse("1", 3, 1);
    CmdBrowseCached* c = Browse("1", 4, 2);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    unsigned long ida = a->mUniqueID, idc = c->mUniqueID;
    ASSERT_NE(nullptr, WaitCached(idc));
    ASSERT_EQ(2u, mCached.size());
    EXPECT_EQ(ida, mCached[0].mUniqueID);
    EXPECT_EQ(idc, mCached[1].mUniqueID);
    EXPECT_EQ(1u, Pages("Browse").size());
}

TEST_F(BrowseCacheModuleTest, FailedFetchIsDroppedAndFetchedAgain)
{
    Start();
    const CachedSeen* s = WaitCached(Browse("missing", 0, 1)->mUniqueID);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(kOndexStatus_UPnPNoSuchObject, s->mError);
    EXPECT_FALSE(s->mfBlock);
    EXPECT_EQ(0u, mCache->GetBrowseProxyCount());
    s = WaitCached(Browse("missing", 0, 1)->mUniqueID);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(2u, Pages("Browse").size());
}

TEST_F(BrowseCacheModuleTest, NoServerCompletesInsideTheCall)
{
    Start();
    mServer->setRemoveInProgress();
    CmdBrowseCached* c = Browse("1", 0);
    EXPECT_EQ(1, c->mfCompleted);
    // The stack refuses a command on a server being removed before the
    // proxy's own -1 (no server) could be recorded.
    EXPECT_EQ(kOndexStatus_DeviceRemoved, c->mError);
    EXPECT_EQ(0u, mCache->GetBrowseProxyCount());
}

TEST_F(BrowseCacheModuleTest, ServerBeingRemovedWhenTheCommandCompletes)
{
    Start();
    size_t before = mDevice.Requests().size();
    CmdBrowseCached* c = Browse("1", 0);
    unsigned long id = c->mUniqueID;
    ASSERT_TRUE(mDevice.WaitForRequests(before + 1));
    mServer->setRemoveInProgress();
    const CachedSeen* s = WaitCached(id);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(kOndexStatus_DeviceRemoved, s->mError);
    EXPECT_FALSE(s->mfBlock);
}

TEST_F(BrowseCacheModuleTest, ContainerUpdateIDsDropTheNamedContainers)
{
    Start();
    mServer->PushContainerID("34");
    for (const char* id : {"12", "34", "5", "2"})
        Cache(id, 0);
    ASSERT_EQ(4u, mCache->GetBrowseProxyCount());
    CmdContentServerUpdated* event = new CmdContentServerUpdated(mServer);
    event->mContainerUpdateIDs = "12,5,34,2";
    mHost->Stack().GetOndexContext()->SetCommandCompletedNoDevice(event, kOndexStatus_OK, false);
    ASSERT_TRUE(mHost->Pump([&] { return mHost->Count(kCmdContentServerUpdated_ID) > 0; }));
    EXPECT_TRUE(mChanged);
    EXPECT_EQ(2u, mCache->GetBrowseProxyCount());
    size_t sent = Pages("Browse").size();
    Cache("5", 0);
    Cache("2", 0);
    EXPECT_EQ(sent, Pages("Browse").size());  // still cached
    Cache("12", 0);
    Cache("34", 0);
    EXPECT_EQ(sent + 2, Pages("Browse").size());
}

TEST_F(BrowseCacheModuleTest, EscapedCommaInAContainerUpdateID)
{
    BrowseAnswers(ContentAnswer({{"a,b", 3}}, 0));
    Start();
    Cache("a,b", 0);
    ASSERT_EQ(1u, mCache->GetBrowseProxyCount());
    EXPECT_FALSE(mCache->ContentChanged(mServer, "a\\,b,7"));
    EXPECT_EQ(0u, mCache->GetBrowseProxyCount());
}

struct SystemCase {
    const char* mName;
    std::string mContentDirectory;
    bool mDropped;
};

class SystemUpdateTest : public BrowseCacheModuleTest, public ::testing::WithParamInterface<SystemCase> {};

TEST_P(SystemUpdateTest, ChangedSystemUpdateID)
{
    mScript.mContentDirectory = GetParam().mContentDirectory;
    Start();
    Cache("12", 0);
    Cache("34", 0);
    CmdContentServerUpdated* event = new CmdContentServerUpdated(mServer);
    event->mfHasSystemUpdateID = 1;
    event->mSystemUpdateID = mServer->GetSystemUpdateID() + 1;
    mHost->Stack().GetOndexContext()->SetCommandCompletedNoDevice(event, kOndexStatus_OK, false);
    ASSERT_TRUE(mHost->Pump([&] { return mHost->Count(kCmdContentServerUpdated_ID) > 0; }));
    EXPECT_EQ(GetParam().mDropped, mChanged);
    EXPECT_EQ(GetParam().mDropped ? 0u : 2u, mCache->GetBrowseProxyCount());
}

INSTANTIATE_TEST_SUITE_P(
    Events, SystemUpdateTest,
    ::testing::Values(SystemCase{"WithoutContainerUpdateIDs", "minidlna/ContentDir.xml", true},
                      SystemCase{"WithContainerUpdateIDs", "mediaserver/ContentDirContainerUpdateIDs.xml", false}),
    [](const ::testing::TestParamInfo<SystemCase>& anInfo) { return std::string(anInfo.param.mName); });

TEST_F(BrowseCacheModuleTest, RemovalDropsOnlyThatServersBlocks)
{
    Start();
    Cache("12", 0);
    Cache("34", 0);
    zoRef<UPnPBrowseProxy> other(
        new UPnPBrowseProxy(&mHost->Stack(), "other-udn", "other-key", "12", 0, kBlock, "*", "", false));
    mCache->AddBrowseProxy("other-key", other);
    ASSERT_EQ(3u, mCache->GetBrowseProxyCount());
    mHost->Stack().removeDevice(kServerUDN, mDevice.Url("/rootDesc.xml").c_str());
    ASSERT_TRUE(mHost->Pump([&] { return mHost->Count(kCmdContentServerRemoved_ID) > 0; }));
    EXPECT_EQ(1u, mCache->GetBrowseProxyCount());
    EXPECT_EQ(other.Get(), mCache->GetBrowseProxy("other-key").Get());
}

// A 21000 drops a key only when the table holds that very proxy under it.
TEST_F(BrowseCacheModuleTest, OldProxyNeverDropsANewerOnesKey)
{
    Start();
    zoRef<UPnPBrowseProxy> oldOne(new UPnPBrowseProxy(&mHost->Stack(), kServerUDN, "k", "12", 0, kBlock, "*", "", false));
    zoRef<UPnPBrowseProxy> newOne(new UPnPBrowseProxy(&mHost->Stack(), kServerUDN, "k", "12", 0, kBlock, "*", "", false));
    mCache->AddBrowseProxy("k", oldOne);
    mCache->AddBrowseProxy("k", newOne);
    EXPECT_EQ(1, oldOne->_GetRefCount());  // the table let go of it
    mCache->ListenToMessage(kzoCachedState_Unavailable, static_cast<zoCachedBase*>(oldOne.Get()));
    EXPECT_EQ(newOne.Get(), mCache->GetBrowseProxy("k").Get());
    mCache->ListenToMessage(kzoCachedState_Unavailable, static_cast<zoCachedBase*>(newOne.Get()));
    EXPECT_EQ(nullptr, mCache->GetBrowseProxy("k").Get());
}

TEST_F(BrowseCacheModuleTest, OtherCommandsOfTheRange)
{
    Start();
    LogCapture log;
    UPnPCommand* other = new UPnPCommand(mServer, 0x8001, 0);
    EXPECT_TRUE(mCache->Perform(&mHost->Stack(), other));
    EXPECT_EQ(1, other->mfCompleted);
    EXPECT_EQ(kOndexStatus_NoSuchService, other->mError);
    EXPECT_EQ(1u, log.Count("Unable to perform Browse cache command"));
    delete other;  // never handed to the stack's list
    UPnPCommand stackCommand(mServer, 0x1005, 0);
    EXPECT_FALSE(mCache->Perform(&mHost->Stack(), &stackCommand));
    EXPECT_EQ(1u, log.Count("Unable to perform Browse cache command"));
    EXPECT_STREQ("RetrieveBrowseIntoCache", mCache->GetCommandName(Browse("1", 0)));
}

TEST_F(BrowseCacheModuleTest, BlockLargerThanTheBudgetIsServedOnce)
{
    mCacheSize = 1;
    Start();
    const CachedSeen* s = WaitCached(Browse("1", 0)->mUniqueID);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(kOndexStatus_OK, s->mError);
    EXPECT_TRUE(s->mfBlock);
    EXPECT_EQ(5u, s->mCount);
}

TEST_F(BrowseCacheModuleTest, NeverZeroWithoutABlock)
{
    Start();
    zoRef<UPnPBrowseProxy> proxy(new UPnPBrowseProxy(&mHost->Stack(), kServerUDN, "k", "12", 0, kBlock, "*", "", false));
    CmdBrowseCached* c = new CmdBrowseCached(mServer, proxy, 4);
    unsigned long id = c->mUniqueID;
    mCache->CompletedBrowseProxy(proxy.Get(), kzoCachedState_Unavailable);  // error 0, no block
    const CachedSeen* s = WaitCached(id);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(kOndexStatus_FetchCancelled, s->mError);
    EXPECT_FALSE(s->mfBlock);
}

struct RetryCase {
    const char* mName;
    int mError;
    bool mRemoving;
    bool mRenewed;
};

class RetryTest : public BrowseCacheModuleTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(RetryTest, RenewsOnlyACancelledCommandOfAPresentServer)
{
    const RetryCase& c = GetParam();
    Start();
    CmdBrowseCached* first = nullptr;
    bool done = false, renewed = false, sameProxy = false;
    unsigned long id = 0, action = 0;
    mHost->mOnCompletion = [&](UPnPCommand* aCommand) {
        if (aCommand != first)
            return;
        first->mError = c.mError;
        if (c.mRemoving)
            mServer->setRemoveInProgress();
        CmdBrowseCached* retried = first->Retry();
        done = true;
        renewed = retried != nullptr;
        if (retried != nullptr) {
            id = retried->mUniqueID;
            action = retried->mActionID;
            sameProxy = retried->mProxy.Get() == first->mProxy.Get();
        }
    };
    first = Browse("1", 0, 9);
    ASSERT_TRUE(mHost->Pump([&] { return done; }));
    mHost->mOnCompletion = nullptr;
    EXPECT_EQ(c.mRenewed, renewed);
    if (!renewed)
        return;
    EXPECT_EQ(9u, action);
    EXPECT_TRUE(sameProxy);
    ASSERT_TRUE(mHost->Pump([&] { return mHost->ByUniqueID(id) != nullptr; }));
    EXPECT_EQ(kOndexStatus_OK, mHost->ByUniqueID(id)->mError);
}

INSTANTIATE_TEST_SUITE_P(Commands, RetryTest,
                         ::testing::Values(RetryCase{"Cancelled", kOndexStatus_FetchCancelled, false, true},
                                           RetryCase{"OtherError", kOndexStatus_UPnPNoSuchObject, false, false},
                                           RetryCase{"Success", kOndexStatus_OK, false, false},
                                           RetryCase{"CancelledServerGoing", kOndexStatus_FetchCancelled, true,
                                                     false}),
                         [](const ::testing::TestParamInfo<RetryCase>& anInfo) {
                             return std::string(anInfo.param.mName);
                         });

TEST_F(BrowseCacheModuleTest, CancelledFetchCompletesWithMinusThreeAndRetryFetchesAgain)
{
    Start();
    CmdBrowseCached* c = Browse("1", 0, 3);
    unsigned long id = c->mUniqueID;
    zoRef<UPnPBrowseProxy> proxy = c->mProxy;
    proxy->CancelFetch();
    EXPECT_EQ(0u, mCache->GetBrowseProxyCount());
    unsigned long again = 0;
    mHost->mOnCompletion = [&](UPnPCommand* aCommand) {
        if (aCommand->mUniqueID != id)
            return;
        CmdBrowseCached* retried = static_cast<CmdBrowseCached*>(aCommand)->Retry();
        again = retried != nullptr ? retried->mUniqueID : 0;
    };
    ASSERT_TRUE(mHost->Pump([&] { return again != 0; }));
    mHost->mOnCompletion = nullptr;
    EXPECT_EQ(kOndexStatus_FetchCancelled, mHost->ByUniqueID(id)->mError);
    ASSERT_TRUE(mHost->Pump([&] { return mHost->ByUniqueID(again) != nullptr; }));
    EXPECT_EQ(kOndexStatus_OK, mHost->ByUniqueID(again)->mError);
    EXPECT_EQ(2u, Pages("Browse").size());
}

// The module leaves its proxies before it goes: a proxy that outlives it
// sends its last messages to nobody.
TEST_F(BrowseCacheModuleTest, ProxyOutlivesTheModule)
{
    Start();
    CmdBrowseCached* c = Browse("1", 0);
    zoRef<UPnPBrowseProxy> proxy = c->mProxy;
    mHost.reset();
    EXPECT_TRUE(proxy->IsUnavailable());
    proxy->Forget();
    proxy->CancelFetch();
}

} // namespace
