/*
 * Drives the client that is told of devices by direct calls and reports them through the same kind
 * of sink as the SSDP client. Adding a device queues an alive report on the chain, a timer repeats
 * it at half the max-age, and removing the device queues a byebye. The fixture turns each report
 * into one line of text, so that tests compare plain strings. Further tests cover calls that
 * overtake the loop, devices left at shutdown and a chain that takes no more modules.
 */
#include "platform/ILib/ILibNoSSDPClient.h"

#include "support/ChainRunner.h"
#include "support/ChainTeardown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The type the client is created for. Version 1 is the least it takes: below, version 0 is refused
// and version 2 accepted.
const char* const kServer = "urn:schemas-upnp-org:device:MediaServer:1";

class ILibNoSSDPClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The max-age in seconds, which sets both the value reported and the refresh period.
        UPnPNoSSDPConfig config = {60};
        mClient = ILibCreateNoSSDPClientModule(mRunner.Chain(), &config, kServer, Sink, this);
        // The handle is stored before the loop starts, so Sink can compare it with the one it
        // receives.
        ASSERT_NE(nullptr, mClient);
        mRunner.Start();
    }
    void TearDown() override { mRunner.Stop(); }

    static void Sink(void* aClient, const char* aUDN, int aAlive, const char* aLocation, int aMaxAge, int aKind,
                     void* aUser)
    {
        ILibNoSSDPClientTest* self = static_cast<ILibNoSSDPClientTest*>(aUser);
        EXPECT_EQ(self->mClient, aClient);
        EXPECT_EQ(2, aKind);
        std::lock_guard<std::mutex> lock(self->mMutex);
        // A null location is written as "-", which keeps it apart from an empty one.
        self->mReports.push_back(std::string(aAlive ? "alive " : "byebye ") + aUDN + " " +
                                 (aLocation != nullptr ? aLocation : "-") + " " + std::to_string(aMaxAge));
    }
    std::vector<std::string> Reports()
    {
        mRunner.Run([] {}); // every queued report has run
        // The copy is made under the lock because Sink appends to the same vector.
        std::lock_guard<std::mutex> lock(mMutex);
        return mReports;
    }

    ChainRunner mRunner;
    void* mClient = nullptr;
    std::mutex mMutex;
    std::vector<std::string> mReports;
};

TEST_F(ILibNoSSDPClientTest, AddRefreshAndRemove)
{
    // The "uuid:" prefix is dropped: the report names dev-1, and the removal further down finds
    // the device by that name.
    ASSERT_EQ(0, ILibNoSSDPClient_AddDevice(mClient, "uuid:dev-1", "http://192.0.2.10:8200/rootDesc.xml", kServer));
    EXPECT_EQ((std::vector<std::string>{"alive dev-1 http://192.0.2.10:8200/rootDesc.xml 60"}), Reports());

    // Half of 60 s is 30000 ms. At 29999 there is still one report, one millisecond later the
    // second, and another 30000 brings the third, so the timer is set again after each refresh.
    mRunner.Advance(29999);
    EXPECT_EQ(1u, Reports().size());
    mRunner.Advance(1);
    EXPECT_EQ(2u, Reports().size()); // re-reported after half the max-age
    mRunner.Advance(30000);
    EXPECT_EQ(3u, Reports().size());

    // An empty location matches whatever location the device was added with, as does null in the
    // tests below.
    ASSERT_EQ(0, ILibNoSSDPClient_RemoveDevice(mClient, "dev-1", ""));
    std::vector<std::string> reports = Reports();
    ASSERT_EQ(4u, reports.size());
    EXPECT_EQ("byebye dev-1 - 0", reports[3]);
    // Four refresh periods pass, so a timer that outlived the removal would show.
    mRunner.Advance(120000);
    EXPECT_EQ(4u, Reports().size()); // no refresh after the removal
    // The entry went with the first removal, so the second finds nothing.
    EXPECT_EQ(-1, ILibNoSSDPClient_RemoveDevice(mClient, "dev-1", ""));
}

TEST_F(ILibNoSSDPClientTest, SSDPCallsOnThisSenderAnswerNothing)
{
    // The sink's sender may be handed to the SSDP client's calls.
    EXPECT_EQ(0, ILibSSDP_GetMaxDevices(mClient));
    EXPECT_EQ(0u, ILibSSDP_GetArrivalAddress(mClient, "x"));
    ILibSSDPClientModule_SearchAgain(mClient);
    ILibSSDP_IPAddressListChanged(mClient);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(ILibNoSSDPClientTest, RefusedTexts)
{
    // Each row spoils one argument and leaves the others usable, so a refusal points at the text
    // named in what.
    struct Case {
        const char* what;
        const char* udn;
        const char* location;
        const char* type;
    } cases[] = {
        {"other device type", "a", "http://192.0.2.1/d.xml", "urn:schemas-upnp-org:device:MediaRenderer:1"},
        {"lower version", "a", "http://192.0.2.1/d.xml", "urn:schemas-upnp-org:device:MediaServer:0"},
        {"empty UDN", "uuid:", "http://192.0.2.1/d.xml", kServer},
        {"UDN with a blank", "a b", "http://192.0.2.1/d.xml", kServer},
        {"not http", "a", "ftp://192.0.2.1/d.xml", kServer},
        {"header injection", "a", "http://192.0.2.1/d.xml\r\nX: y", kServer},
        {"null location", "a", nullptr, kServer},
        {"null type", "a", "http://192.0.2.1/d.xml", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(-1, ILibNoSSDPClient_AddDevice(mClient, c.udn, c.location, c.type)) << c.what;
    EXPECT_TRUE(Reports().empty());

    ASSERT_EQ(0, ILibNoSSDPClient_AddDevice(mClient, "b", "http://192.0.2.1/d.xml",
                                            "urn:schemas-upnp-org:device:MediaServer:2"));
    EXPECT_EQ(1u, Reports().size());
    // With or without "uuid:" it is the same device, and a different location does not make it a
    // new one.
    EXPECT_EQ(-1, ILibNoSSDPClient_AddDevice(mClient, "uuid:b", "http://192.0.2.2/d.xml", kServer)); // twice
    // A location that is given must match the stored one. The refused call leaves the device in
    // place, so the next one can still remove it.
    EXPECT_EQ(-1, ILibNoSSDPClient_RemoveDevice(mClient, "b", "http://192.0.2.2/d.xml"));         // other location
    EXPECT_EQ(0, ILibNoSSDPClient_RemoveDevice(mClient, "uuid:b", "http://192.0.2.1/d.xml"));
    EXPECT_EQ((std::vector<std::string>{"alive b http://192.0.2.1/d.xml 60", "byebye b - 0"}), Reports());
}

TEST_F(ILibNoSSDPClientTest, AddedAndRemovedBeforeTheLoopReports)
{
    // Both calls from this thread before the loop runs the first report: the
    // device is never reported alive, and its byebye still comes.
    mRunner.Run([&] {
        EXPECT_EQ(0, ILibNoSSDPClient_AddDevice(mClient, "c", "http://192.0.2.3/d.xml", kServer));
        EXPECT_EQ(0, ILibNoSSDPClient_RemoveDevice(mClient, "c", nullptr));
    });
    EXPECT_EQ((std::vector<std::string>{"byebye c - 0"}), Reports());
}

// Each device is removed on another thread the moment it is in the table,
// while its adding call may still be on its way. The loop starts afterwards
// and runs the queued reports in order: every byebye comes last and no
// device is touched once freed.
TEST(ILibNoSSDPClientThreadTest, RemovedOnAnotherThreadWhileBeingAdded)
{
    // Declared before the runner, this is destroyed after it, so the user pointer stays valid for
    // the runner's whole life.
    struct Sink {
        std::mutex mutex;
        std::vector<std::string> reports;
        static void Report(void*, const char* aUDN, int aAlive, const char*, int, int, void* aUser)
        {
            Sink* self = static_cast<Sink*>(aUser);
            std::lock_guard<std::mutex> lock(self->mutex);
            self->reports.push_back(std::string(aAlive ? "alive " : "byebye ") + aUDN);
        }
    } sink;
    ChainRunner runner;
    UPnPNoSSDPConfig config = {60};
    void* client = ILibCreateNoSSDPClientModule(runner.Chain(), &config, kServer, Sink::Report, &sink);
    ASSERT_NE(nullptr, client);
    const int kCount = 200;
    // Starts at -1 so that device 0 does not count as removed before it is.
    std::atomic<int> removed{-1};
    // Bounds the loops of both threads; without it, one failed add would leave the remover
    // spinning and the join waiting for good.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    std::thread remover([&] {
        for (int i = 0; i < kCount; ++i) {
            std::string udn = "r" + std::to_string(i);
            // The removal fails until the device is in the table, so retrying without a pause hits
            // the earliest moment it can succeed.
            while (ILibNoSSDPClient_RemoveDevice(client, udn.c_str(), nullptr) != 0)
                if (std::chrono::steady_clock::now() > deadline)
                    return;
            removed.store(i);
        }
    });
    for (int i = 0; i < kCount; ++i) {
        std::string udn = "r" + std::to_string(i);
        EXPECT_EQ(0, ILibNoSSDPClient_AddDevice(client, udn.c_str(), "http://192.0.2.5/d.xml", kServer));
        // Waiting here keeps the two threads on the same device, one index at a time.
        while (removed.load() < i && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }
    remover.join();
    EXPECT_EQ(kCount - 1, removed.load());
    runner.Start();
    runner.Run([] {});
    std::lock_guard<std::mutex> lock(sink.mutex);
    for (int i = 0; i < kCount; ++i) {
        std::string udn = "r" + std::to_string(i);
        std::vector<std::string> mine;
        // Picks the reports that end in a blank and this UDN. For "byebye r7" the comparison
        // starts at 9 - 2 - 1 = 6, the blank; the size test keeps that subtraction from wrapping.
        for (const std::string& r : sink.reports)
            if (r.size() > udn.size() && r.compare(r.size() - udn.size() - 1, std::string::npos, " " + udn) == 0)
                mine.push_back(r);
        // Removed before its report ran: the byebye alone.
        EXPECT_EQ(std::vector<std::string>{"byebye " + udn}, mine);
    }
}

TEST(ILibNoSSDPClientStopTest, DevicesLeftAtTheEndAreFreed)
{
    ChainRunner runner;
    UPnPNoSSDPConfig config = {0}; // unusable: the default max-age
    int reports = 0;
    // The lambda captures nothing so that it converts to the C callback type; the counter travels
    // through the user pointer.
    auto sink = [](void*, const char*, int, const char*, int aMaxAge, int, void* aUser) {
        EXPECT_EQ(1800, aMaxAge);
        ++*static_cast<int*>(aUser);
    };
    void* client = ILibCreateNoSSDPClientModule(runner.Chain(), &config, kServer, sink, &reports);
    runner.Start();
    ASSERT_EQ(0, ILibNoSSDPClient_AddDevice(client, "d", "http://192.0.2.4/d.xml", kServer));
    // The counter is a plain int, so it is read after this empty job has let the queued report
    // run.
    runner.Run([] {});
    EXPECT_EQ(1, reports);
    runner.Stop(); // the sanitizer build checks that nothing leaks
}

// A chain that refuses the module frees it at once: no handle comes back.
TEST(ILibNoSSDPClientCreateTest, AnswersNullOnAChainThatRefusesIt)
{
    UPnPNoSSDPConfig config = {60};
    auto sink = [](void*, const char*, int, const char*, int, int, void*) {};
    // Starts as non-null, so that a null afterwards can only come from the create call.
    void* client = &config;
    RunWhileChainIsDestroyed([&](ILibBaseChain_t* aChain) {
        client = ILibCreateNoSSDPClientModule(aChain, &config, kServer, sink, nullptr);
    });
    EXPECT_EQ(nullptr, client);
}

} // namespace
