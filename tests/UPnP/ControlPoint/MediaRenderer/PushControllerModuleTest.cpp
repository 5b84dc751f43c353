// The push controller's URI table: slots, IDs, tokens, sort order, eviction
// and the exact mapping of request paths to entries.
#include "UPnP/ControlPoint/MediaRenderer/PushControllerModule.h"

#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zo/zoTime.h"
#include "support/LogCapture.h"
#include "support/PushControllerHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the paths of evicted entries.
class RecordingPushController : public PushControllerModule {
public:
    RecordingPushController(UPnPStack* aStack, unsigned aCapacity, const char* aName = "RecordingPush")
        : PushControllerModule(aStack, nullptr, nullptr, "Push.ini", aCapacity, aName)
    {
    }
    void URIRemoved(const char* aPath) override { mRemoved.push_back(aPath); }
    std::vector<std::string> mRemoved;
};

class PushControllerTableTest : public ::testing::Test {
protected:
    void SetUp() override { zoTime_SetTestClock(1000000); }
    void TearDown() override { zoTime_ClearTestClock(); }

    // Adds an entry under the table lock; its slot, or -1.
    static int Add(PushControllerModule& aModule, const char* aPath, unsigned long* anID = nullptr)
    {
        unsigned long id = 0;
        aModule.LockTable();
        int slot = aModule.AddURI(aPath, "", &id, 0, kPushController_NoIFO);
        aModule.UnlockTable();
        if (anID != nullptr)
            *anID = id;
        return slot;
    }
    // The request path of the entry of that ID ("" when it is not in the table).
    static std::string PathOfID(PushControllerModule& aModule, unsigned long anID, const char* anExtension = ".mp3")
    {
        std::string path;
        aModule.LockTable();
        for (unsigned i = 0; i < aModule.GetMaxURIs(); ++i) {
            PushControllerURIEntry* e = aModule.GetEntryAt(i);
            if (e != nullptr && e->mID == anID)
                path = "/_pc" + std::string(aModule.GetInstancePrefix().c_str()) + "/" + std::to_string(anID) + "/" +
                       e->mToken + anExtension;
        }
        aModule.UnlockTable();
        return path;
    }
    static bool Find(PushControllerModule& aModule, const std::string& aPath, unsigned long* anID = nullptr)
    {
        aModule.LockTable();
        unsigned long index;
        bool found = aModule.GetInfoForURIPath(aPath.c_str(), &index);
        if (found && anID != nullptr)
            *anID = aModule.GetEntryAt(index)->mID;
        aModule.UnlockTable();
        return found;
    }
    static void Touch(PushControllerModule& aModule, const std::string& aPath)
    {
        aModule.LockTable();
        aModule.GetPathFromURI(aPath.c_str(), true);
        aModule.UnlockTable();
    }
};

TEST_F(PushControllerTableTest, CapacityTwoEvictsTheLeastRecentlyUsedAndNeverReusesIDs)
{
    PushControllerHost host("", 16, false);
    auto* module = new RecordingPushController(&host.Stack(), 2);
    unsigned long a, b, c;
    ASSERT_EQ(0, Add(*module, "/media/a.mp3", &a));
    zoTime_AdvanceTestClock(1000);
    ASSERT_GE(Add(*module, "/media/b.mp3", &b), 0);
    EXPECT_EQ(0u, a);
    EXPECT_EQ(1u, b);
    zoTime_AdvanceTestClock(1000);
    ASSERT_GE(Add(*module, "/media/c.mp3", &c), 0);
    EXPECT_EQ(2u, c);
    ASSERT_EQ(1u, module->mRemoved.size());
    EXPECT_EQ("/media/a.mp3", module->mRemoved[0]);
    EXPECT_TRUE(Find(*module, PathOfID(*module, b)));
    EXPECT_TRUE(PathOfID(*module, a).empty());

    // B is served (its last use renewed) after C was made: D evicts C.
    zoTime_AdvanceTestClock(1000);
    std::string pathB = PathOfID(*module, b);
    Touch(*module, pathB);
    module->DoneStreaming(pathB.c_str());
    unsigned long d;
    ASSERT_GE(Add(*module, "/media/d.mp3", &d), 0);
    EXPECT_EQ(3u, d);
    ASSERT_EQ(2u, module->mRemoved.size());
    EXPECT_EQ("/media/c.mp3", module->mRemoved[1]);
    EXPECT_TRUE(Find(*module, pathB));
    EXPECT_EQ(2u, module->GetURICount());
}

TEST_F(PushControllerTableTest, CapacityOneInUseRefusesUntilTheAgentIsGone)
{
    PushControllerHost host("", 16, false);
    auto* module = new RecordingPushController(&host.Stack(), 1);
    unsigned long first;
    ASSERT_EQ(0, Add(*module, "/media/only.mp3", &first));
    std::string path = PathOfID(*module, first);
    Touch(*module, path);
    EXPECT_EQ(-1, Add(*module, "/media/next.mp3"));
    EXPECT_TRUE(module->mRemoved.empty());
    EXPECT_TRUE(Find(*module, path));
    module->DoneStreaming(path.c_str());
    unsigned long next;
    EXPECT_EQ(0, Add(*module, "/media/next.mp3", &next));
    EXPECT_EQ(1u, next); // the refused attempt took no ID
    EXPECT_FALSE(Find(*module, path));
}

TEST_F(PushControllerTableTest, RemovingAFilePathLeavesEntriesInUse)
{
    PushControllerHost host("", 16, false);
    auto* module = new RecordingPushController(&host.Stack(), 3);
    unsigned long a1, a2, b;
    ASSERT_GE(Add(*module, "/media/a.mp3", &a1), 0);
    ASSERT_GE(Add(*module, "/media/b.mp3", &b), 0);
    ASSERT_GE(Add(*module, "/media/a.mp3", &a2), 0);
    const std::string pathA1 = PathOfID(*module, a1), pathA2 = PathOfID(*module, a2);
    Touch(*module, pathA2);
    EXPECT_FALSE(module->RemoveFilePath("/media/a.mp3")) << "one of its entries is in use";
    EXPECT_FALSE(Find(*module, pathA1));
    EXPECT_TRUE(Find(*module, pathA2));
    EXPECT_EQ(2u, module->GetURICount());
    EXPECT_TRUE(module->RemoveFilePath("/media/none.mp3"));
    module->DoneStreaming(pathA2.c_str());
    EXPECT_TRUE(module->RemoveFilePath("/media/a.mp3"));
    EXPECT_EQ(1u, module->GetURICount());
    EXPECT_TRUE(module->mRemoved.empty()) << "a removal is no eviction";
    // The freed slots take new entries before anything is evicted.
    ASSERT_GE(Add(*module, "/media/c.mp3"), 0);
    ASSERT_GE(Add(*module, "/media/d.mp3"), 0);
    EXPECT_TRUE(module->mRemoved.empty());
    EXPECT_TRUE(Find(*module, PathOfID(*module, b)));
    EXPECT_EQ(3u, module->GetURICount());
}

TEST_F(PushControllerTableTest, CapacityZeroIsTakenAsOne)
{
    PushControllerHost host("", 16, false);
    LogCapture log;
    auto* module = new RecordingPushController(&host.Stack(), 0);
    EXPECT_EQ(1u, module->GetMaxURIs());
    EXPECT_EQ(1u, log.Count("a capacity of 0 is taken as 1"));
    EXPECT_EQ(0, Add(*module, "/media/a.mp3"));
    EXPECT_EQ(0, Add(*module, "/media/b.mp3"));
    EXPECT_EQ(1u, module->mRemoved.size());
}

TEST_F(PushControllerTableTest, SortAnswers)
{
    PushControllerURIEntry* a = PushControllerURIEntry_New(1, "/a", "", 0);
    PushControllerURIEntry* b = PushControllerURIEntry_New(2, "/b", "", 0);
    PushControllerURIEntry* none = nullptr;
    EXPECT_EQ(1, PushControllerURIEntry_Sort(&none, &none));
    EXPECT_EQ(1, PushControllerURIEntry_Sort(&none, &a));
    EXPECT_EQ(-1, PushControllerURIEntry_Sort(&a, &none));
    EXPECT_EQ(1, PushControllerURIEntry_Sort(&a, &b)); // equal counts, equal seconds
    EXPECT_EQ(1, PushControllerURIEntry_Sort(&b, &a));
    b->mLastUse = a->mLastUse + 1;
    EXPECT_EQ(-1, PushControllerURIEntry_Sort(&b, &a));
    EXPECT_EQ(1, PushControllerURIEntry_Sort(&a, &b));
    a->mUseCount = 1;
    EXPECT_EQ(-1, PushControllerURIEntry_Sort(&a, &b)); // in use first, whatever the last use
    b->mUseCount = 3;
    EXPECT_EQ(1, PushControllerURIEntry_Sort(&a, &b));
    PushControllerURIEntry_Delete(a);
    PushControllerURIEntry_Delete(b);
    PushControllerURIEntry_Delete(nullptr);
}

TEST_F(PushControllerTableTest, NewEntriesCarryDistinctRandomTokens)
{
    PushControllerURIEntry* a = PushControllerURIEntry_New(0, "/a", "", 0);
    PushControllerURIEntry* b = PushControllerURIEntry_New(0, "/a", "", 0);
    std::string ta = a->mToken, tb = b->mToken;
    EXPECT_EQ(16u, ta.size());
    EXPECT_EQ(std::string::npos, ta.find_first_not_of("0123456789abcdef"));
    EXPECT_NE(ta, tb);
    EXPECT_EQ(kPushController_NoIFO, a->mIFOID);
    EXPECT_EQ(0, a->mUseCount);
    EXPECT_EQ(0, a->mDownloadedSize);
    PushControllerURIEntry_Delete(a);
    PushControllerURIEntry_Delete(b);
}

TEST_F(PushControllerTableTest, OnlyTheExactPathOfALiveEntryMatches)
{
    PushControllerHost host("", 16, false);
    auto* module = new RecordingPushController(&host.Stack(), 8);
    unsigned long ids[8];
    for (unsigned long& id : ids)
        ASSERT_GE(Add(*module, "/media/song.mp3", &id), 0);
    EXPECT_EQ(0u, ids[0]);
    std::string seven = PathOfID(*module, 7);
    std::string token = seven.substr(seven.rfind('/') + 1, 16);
    std::string prefix = module->GetInstancePrefix().c_str();
    std::string otherToken = token;
    otherToken[0] = otherToken[0] == 'a' ? 'b' : 'a';

    struct Case {
        std::string path;
        bool found;
    } cases[] = {
        {seven, true},
        {"http://192.0.2.1:4000" + seven, true},
        {seven + "?x=1#frag", true},
        {seven + "?u=http://192.0.2.9/_pc1_1/7/x", true},
        {"/_pc" + prefix + "/7/" + token, true},
        {"/_pc" + prefix + "/7/" + token + ".avi", true}, // the extension is not compared
        {"/_pc" + prefix + "/7/" + otherToken + ".mp3", false},
        {"/_pc" + prefix + "/7.mp3", false},
        {"/_pc999_1/7/" + token + ".mp3", false},
        {"/7", false},
        {"/7/3.mp3", false},
        {"/_pc" + prefix + "/07/" + token + ".mp3", false},
        {"/_pc" + prefix + "/8/" + token + ".mp3", false},
        {"/_pc" + prefix + "/7/" + token + "x", false},
        {"/_pc" + prefix + "/7/" + token + ".mp3/x", false},
        {"/_pc" + prefix + "/7/" + token.substr(0, 15), false},
        {"/_pc" + prefix + "/7/../7/" + token + ".mp3", false},
        {"/_pc" + prefix + "/%37/" + token + ".mp3", false},
        {"/_pc" + prefix + "/7/%2e%2e/" + token, false},
        {"/_pc" + prefix + "//7/" + token, false},
        {"/_pc" + prefix + "/99999999999999999999/" + token, false},
        {"/_pc1.5_2/7", false},
        {"", false},
    };
    for (const Case& c : cases) {
        unsigned long id = 99;
        EXPECT_EQ(c.found, Find(*module, c.path, &id)) << c.path;
        if (c.found) {
            EXPECT_EQ(7u, id) << c.path;
        }
    }
}

TEST_F(PushControllerTableTest, GetNextUInt32TakesOneComponent)
{
    zoCString rest("12/abc/7");
    unsigned long value = 0;
    EXPECT_TRUE(PushControllerModule::GetNextUInt32(rest, &value));
    EXPECT_EQ(12u, value);
    EXPECT_STREQ("abc/7", rest.c_str());
    EXPECT_FALSE(PushControllerModule::GetNextUInt32(rest, &value));
    EXPECT_STREQ("7", rest.c_str());
    EXPECT_TRUE(PushControllerModule::GetNextUInt32(rest, &value));
    EXPECT_EQ(7u, value);
    EXPECT_TRUE(rest.IsEmpty());
}

TEST_F(PushControllerTableTest, ASecondModuleOfTheSameNameServesNothing)
{
    PushControllerHost host("", 16, false);
    auto* second = new PushControllerModule(&host.Stack(), nullptr, nullptr, "Push.ini", 4, "PushController");
    EXPECT_EQ(nullptr, second->GetStreamingEngine());
    EXPECT_NE(nullptr, host.Module().GetStreamingEngine());
}

} // namespace
