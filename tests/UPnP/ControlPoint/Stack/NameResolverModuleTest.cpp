/*
 * Tests host name resolution on a running stack, first through CmdResolveHostName alone and then
 * as a step of CmdRetrieveURL. Creating a command with the stack as argument already queues it;
 * the tests then pump the host until a completion with the command's ID shows up. Most tests swap
 * the system look-up for TableResolver, which answers by the first letters of the name and records
 * what was asked. An HttpPeer on the local machine shows whether a retrieval got as far as sending
 * a request.
 */
#include "UPnP/ControlPoint/Stack/NameResolverModule.h"

#include <arpa/inet.h>
#include <chrono>
#include <thread>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UPnP/ControlPoint/Stack/CmdResolveHostName.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "platform/zoOS/zoSocket.h"
#include "support/HttpPeer.h"
#include "support/LogCapture.h"
#include "support/TransferTestSupport.h"

namespace {

// Answers from a table, never from the network; records the names asked.
struct TableResolver {
    // Guards asked, which is written during look-ups and read by the test.
    std::mutex mutex;
    std::vector<std::string> asked;

    static int Resolve(const char* aName, uint32_t* anAddress, void* aUser)
    {
        TableResolver* self = static_cast<TableResolver*>(aUser);
        std::lock_guard<std::mutex> lock(self->mutex);
        // Recorded before the answer is chosen, so names that fail are counted as well.
        self->asked.push_back(aName);
        std::string name(aName);
        if (name.compare(0, 4, "slow") == 0) {
            // The lock is still held during this sleep, so Count() called meanwhile waits until
            // the slow look-up has ended.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            *anAddress = htonl(INADDR_LOOPBACK);
            return 0;
        }
        if (name.compare(0, 4, "host") == 0) {
            *anAddress = htonl(0x0A000000u + (uint32_t)name.size());
            return 0;
        }
        return -1;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return asked.size();
    }
};

class NameResolverTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mHost.Stack().start()); }
    // The resolver setting is global and points at this fixture's mTable, so it must be taken back
    // before the fixture is destroyed.
    void TearDown() override { zoSocket_SetResolver(nullptr, nullptr); }

    void UseTable() { zoSocket_SetResolver(TableResolver::Resolve, &mTable); }
    // Queues one resolution and pumps until its completion arrives. If none comes, the EXPECT
    // fails and a default TransferCompletion is returned, so callers still run their own checks.
    TransferCompletion Resolve(const std::string& aName)
    {
        CmdResolveHostName* command = new CmdResolveHostName(&mHost.Stack(), aName.c_str());
        // The completion is found by this ID, so the command pointer is not needed during the
        // pumping.
        unsigned long id = command->mUniqueID;
        TransferCompletion done;
        EXPECT_TRUE(mHost.Pump([&] {
            for (const TransferCompletion& c : mHost.Completions())
                if (c.uniqueID == id) {
                    done = c;
                    return true;
                }
            return false;
        }));
        return done;
    }

    // Declared before mHost and therefore destroyed after it, so the table is still there for a
    // look-up that runs while the host is taken down.
    TableResolver mTable;
    TransferStack mHost;
};

TEST_F(NameResolverTest, LocalhostResolvesToTheLoopbackAddress)
{
    TransferCompletion done = Resolve("localhost");
    EXPECT_EQ(kCmdResolveHostName_ID, done.commandID);
    EXPECT_EQ(0, done.error);
    EXPECT_EQ(htonl(INADDR_LOOPBACK), done.ipAddress);
}

TEST_F(NameResolverTest, UnknownNameCompletesWithMinus22AndNoAddress)
{
    UseTable();
    TransferCompletion done = Resolve("unknown.example");
    EXPECT_EQ(kOndexStatus_UnresolvedHost, done.error);
    EXPECT_EQ(0u, done.ipAddress);
    // One look-up shows that the name was really asked for, unlike the names refused for their
    // syntax, which leave the count at 0.
    EXPECT_EQ(1u, mTable.Count());
}

TEST_F(NameResolverTest, ResolutionsCompleteInTheOrderTheyWereQueued)
{
    UseTable();
    std::vector<unsigned long> ids;
    // "nohost" fails in the table because its first four letters are "noho". It sits in the middle
    // to show that a failure does not disturb the order.
    const char* names[] = {"host-a", "nohost", "host-bb", "host-ccc"};
    for (const char* name : names)
        ids.push_back((new CmdResolveHostName(&mHost.Stack(), name))->mUniqueID);
    ASSERT_TRUE(mHost.Pump([&] { return mHost.Completions().size() >= 4; }));
    // Copied as a whole, so that index i can be compared with the i-th queued command.
    std::vector<TransferCompletion> done = mHost.Completions();
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(ids[i], done[i].uniqueID);
    EXPECT_EQ(0, done[0].error);
    EXPECT_EQ(kOndexStatus_UnresolvedHost, done[1].error);
    EXPECT_EQ(htonl(0x0A000007u), done[2].ipAddress);
    std::lock_guard<std::mutex> lock(mTable.mutex);
    EXPECT_EQ((std::vector<std::string>{"host-a", "nohost", "host-bb", "host-ccc"}), mTable.asked);
}

// Texts that are no host names are refused without a look-up.
TEST_F(NameResolverTest, NamesOutsideHostNameSyntaxAreRefusedWithoutLookUp)
{
    UseTable();
    // All but the empty one begin with "host", so the table would have resolved them; their error
    // must come from the syntax check.
    const std::string names[] = {
        "host" + std::string(250, 'a'), // 254 characters
        "host name", "host\r\nX", "host/../x", "host%00", "",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(kOndexStatus_UnresolvedHost, Resolve(name).error);
    }
    // Has to be read before the 253-character name below, which is looked up and raises the count.
    EXPECT_EQ(0u, mTable.Count());
    // 253 characters is still a name.
    EXPECT_EQ(0, Resolve("host" + std::string(249, 'a')).error);
}

TEST_F(NameResolverTest, OtherCommandOfTheRangeCompletesWithMinus4)
{
    TestCommand* command = new TestCommand(&mHost.Stack(), 0x2000C001);
    unsigned long id = command->mUniqueID;
    // The predicate is true only for the expected error; with another one the pumping goes on
    // until it gives up and the ASSERT fails.
    ASSERT_TRUE(mHost.Pump([&] {
        for (const TransferCompletion& c : mHost.Completions())
            if (c.uniqueID == id)
                return c.error == kOndexStatus_NoSuchService;
        return false;
    }));
}

TEST_F(NameResolverTest, RestartKeepsOneModuleAndRestartsItsThread)
{
    // Kept to be compared after the restart: the same object must still be registered, with a new
    // thread.
    UPnPControlPointModule* first = mHost.Stack().GetModule(kNameResolverModuleName);
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(static_cast<NameResolverModule*>(first)->HasThread());
    // Created before the stop, so it covers the messages of both the stop and the new start.
    LogCapture log;
    mHost.Stack().stop();
    EXPECT_FALSE(static_cast<NameResolverModule*>(first)->HasThread());
    ASSERT_TRUE(mHost.Stack().start());
    EXPECT_EQ(first, mHost.Stack().GetModule(kNameResolverModuleName));
    // Neither message may appear: the restart must not even try to add the module a second time.
    EXPECT_EQ(0u, log.Count("Module NameResolverModule already in the stack"));
    EXPECT_EQ(0u, log.Count("Added module NameResolverModule"));
    EXPECT_TRUE(static_cast<NameResolverModule*>(first)->HasThread());
    EXPECT_EQ(0, Resolve("localhost").error);
}

TEST_F(NameResolverTest, ResolutionOnAStoppedStackCompletesWithMinus3)
{
    mHost.Stack().stop();
    // A command created after the stop still gets a completion, so Resolve returns normally
    // instead of pumping in vain.
    EXPECT_EQ(kOndexStatus_StackNotRunning, Resolve("localhost").error);
}

class RetrieveByNameTest : public NameResolverTest {
protected:
    void SetUp() override
    {
        // The base version starts the stack; without this call the override would leave it
        // stopped.
        NameResolverTest::SetUp();
        ASSERT_TRUE(mPeer.Start(R"({"default": {"status": 200, "body": "by name"}})")) << mPeer.Error();
    }
    HttpPeer mPeer;
};

TEST_F(RetrieveByNameTest, RetrievalByNameCompletesAndKeepsTheNameInItsHostHeader)
{
    RetrieveSink sink;
    // UseTable is not called here, so localhost goes through the default look-up and leads to the
    // peer's real port.
    std::string url = "http://localhost:" + std::to_string(mPeer.Port()) + "/n";
    CmdRetrieveURL* command = new CmdRetrieveURL(&mHost.Stack(), url.c_str(), RetrieveSink::Callback, &sink, nullptr);
    unsigned long id = command->mUniqueID;
    TransferCompletion done;
    ASSERT_TRUE(mHost.WaitFor(id, &done));
    EXPECT_EQ(0, done.error);
    EXPECT_EQ("by name", sink.body);
    ASSERT_TRUE(mPeer.WaitForRequests(1));
    // The header must carry the name and port from the URL, not the address the name was resolved
    // to.
    EXPECT_NE(std::string::npos,
              mPeer.Requests()[0].raw.find("HOST: localhost:" + std::to_string(mPeer.Port()) + "\r\n"));
    // The resolution itself never reaches the host.
    for (const TransferCompletion& c : mHost.Completions())
        EXPECT_NE(kCmdResolveHostName_ID, c.commandID);
}

TEST_F(RetrieveByNameTest, UnknownNameCompletesTheRetrievalWithMinus22WithoutDataCalls)
{
    UseTable();
    RetrieveSink sink;
    CmdRetrieveURL* command = new CmdRetrieveURL(&mHost.Stack(), "http://nowhere.test/x", RetrieveSink::Callback,
                                                 &sink, nullptr);
    TransferCompletion done;
    ASSERT_TRUE(mHost.WaitFor(command->mUniqueID, &done));
    EXPECT_EQ(kOndexStatus_UnresolvedHost, done.error);
    // The failure is reported through the completion alone; the sink sees neither data nor a final
    // call.
    EXPECT_EQ(0, sink.Finals());
    EXPECT_EQ(0, sink.chunkCalls);
    EXPECT_EQ(0u, mPeer.Requests().size());
}

// Retrievals still waiting for their names when the stack stops reach the
// host with an error; none is lost or completed twice.
TEST_F(RetrieveByNameTest, StopWhileNamesAreResolvedEndsEveryRetrieval)
{
    UseTable();
    RetrieveSink sinks[3];
    std::vector<unsigned long> ids;
    for (RetrieveSink& sink : sinks) {
        std::string url = "http://slow.test:" + std::to_string(mPeer.Port()) + "/s";
        ids.push_back((new CmdRetrieveURL(&mHost.Stack(), url.c_str(), RetrieveSink::Callback, &sink, nullptr))
                          ->mUniqueID);
    }
    // 100 ms is less than the 300 ms a slow look-up takes, so the stop comes before the first name
    // is resolved.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    mHost.Stack().stop();
    // Read without pumping, so stop() must have delivered all three completions before it
    // returned.
    std::vector<TransferCompletion> done = mHost.Completions();
    for (unsigned long id : ids) {
        int count = 0;
        for (const TransferCompletion& c : done)
            if (c.uniqueID == id) {
                ++count;
                EXPECT_NE(0, c.error);
            }
        EXPECT_EQ(1, count);
    }
    // A sink may get no final call at all, but not two.
    for (RetrieveSink& sink : sinks)
        EXPECT_LE(sink.finals, 1);
}

// A retrieval cancelled while its name is resolved is not started afterwards.
TEST_F(RetrieveByNameTest, RetrievalCancelledDuringResolutionIsNotStarted)
{
    UseTable();
    RetrieveSink sink;
    std::string url = "http://slow.test:" + std::to_string(mPeer.Port()) + "/s";
    CmdRetrieveURL* command = new CmdRetrieveURL(&mHost.Stack(), url.c_str(), RetrieveSink::Callback, &sink, nullptr);
    unsigned long id = command->mUniqueID;
    // Somebody else ends the command first.
    OndexContext* context = mHost.Stack().GetOndexContext();
    UPnPCommand* listed = context->GetEntryByUniqueID(id);
    // Makes sure that the retrieval is already listed in the context while its name is still
    // unresolved.
    ASSERT_EQ(command, listed);
    // Set before the signal, because the completion carries the error the command has at that
    // moment.
    listed->SetCompletionError(kOndexStatus_DeviceRemoved);
    context->SignalCommandCompleted(listed, true);
    TransferCompletion done;
    ASSERT_TRUE(mHost.WaitFor(id, &done));
    EXPECT_EQ(kOndexStatus_DeviceRemoved, done.error);
    // Let the resolution end and its completion be handled.
    ASSERT_TRUE(mHost.Pump([&] { return mTable.Count() == 1; }));
    // Longer than the 300 ms look-up, so its result has arrived by the time of the last pumping.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // The predicate is never true, so this pumps for the full 100 ms and handles whatever is left;
    // the false result is expected and ignored.
    mHost.Pump([] { return false; }, 100);
    EXPECT_EQ(0, sink.Finals());
    // No request at the peer shows that the late address did not start the ended retrieval.
    EXPECT_EQ(0u, mPeer.Requests().size());
}

} // namespace
