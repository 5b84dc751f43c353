/*
 * Feeds hand-written SSDP datagrams over loopback to a client running on a chain and checks what
 * it reports to its sink. Each fixture test adjusts the configuration, creates the client, sends
 * from a plain UDP socket and waits for the reports the loop thread collects under a mutex. The
 * tests cover which advertisements count, how the limited table of UDNs gives up places, and how
 * the sockets follow the policy's address list. The tests outside the fixture cover refused
 * arguments and the time an unconfirmed UDN keeps its place.
 */
#include "platform/ILib/ILibSSDPClient.h"

#include "platform/zo/zoSocketPolicy.h"
#include "platform/zoLog/zoMemory.h"
#include "support/ChainRunner.h"
#include "support/ChainTeardown.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Datagrams reach the client's multicast-port socket as unicast to
// 127.0.0.1, which needs no multicast routing on the host.
struct Report {
    std::string udn;
    int alive;
    // Empty when the sink was given a null location, as for a byebye.
    std::string location;
    int maxAge;
    int kind;
};

// Binding with port 0 makes the system choose a free port, and getsockname reads back which one.
// The socket is closed again so that the client can bind that port itself.
uint16_t FreeUdpPort()
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    struct sockaddr_in a;
    memset(&a, 0, sizeof(a));
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<struct sockaddr*>(&a), sizeof(a));
    socklen_t length = sizeof(a);
    getsockname(fd, reinterpret_cast<struct sockaddr*>(&a), &length);
    close(fd);
    return ntohs(a.sin_port);
}

// SetUp only prepares the configuration; a test changes what it needs in mConfig and then calls
// Create, which builds the client from it and starts the loop.
class ILibSSDPClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mPolicy = zoSocketPolicy_New(0, nullptr);
        zoSocketPolicy_SetFilter(mPolicy, "127.0.0.1", 1);
        memset(&mConfig, 0, sizeof(mConfig));
        mConfig.mSocketPolicy = mPolicy;
        mConfig.mMulticastAddress = const_cast<char*>("239.255.255.250");
        mConfig.mPort = FreeUdpPort();
        mConfig.mMX = 1;
        mConfig.mSearchCount = 1;
        mConfig.mTTL = 1;
        // Small on purpose, so that three devices already fill the table.
        mConfig.mMaxUDNs = 3;
        mConfig.mMaxPacketsPerPass = 8;
        mConfig.mMaxAgeLimit = 86400;
        mSender = socket(AF_INET, SOCK_DGRAM, 0);
    }
    void TearDown() override
    {
        // The loop is stopped first, because the client works with the policy deleted below.
        mRunner.Stop();
        close(mSender);
        zoSocketPolicy_Delete(mPolicy);
    }
    void Create()
    {
        mClient = ILibCreateSSDPClientModule(mRunner.Chain(), &mConfig, "urn:schemas-upnp-org:device:MediaServer:1",
                                             Sink, this);
        // mClient is set before the loop starts, so Sink has the final handle to compare with.
        ASSERT_NE(nullptr, mClient);
        mRunner.Start();
    }
    // Sends the text as one datagram to the client's port on loopback; a short or failed send ends
    // this helper with a failure.
    void Send(const std::string& aText)
    {
        struct sockaddr_in to;
        memset(&to, 0, sizeof(to));
        to.sin_family = AF_INET;
        to.sin_port = htons(mConfig.mPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ((ssize_t)aText.size(),
                  sendto(mSender, aText.data(), aText.size(), 0, reinterpret_cast<struct sockaddr*>(&to), sizeof(to)));
    }
    // Builds an advertisement whose USN joins the UDN and the NT, as in
    // "uuid:dev-1::upnp:rootdevice". Most headers have no blank after the colon, while other
    // datagrams in these tests do, so both spellings get read.
    static std::string Alive(const std::string& aUDN, const std::string& aNT, const char* aMaxAge = "max-age=20")
    {
        return "NOTIFY * HTTP/1.1\r\nHOST:239.255.255.250:1900\r\nCACHE-CONTROL:" + std::string(aMaxAge) +
               "\r\nLOCATION:http://127.0.0.1:8200/rootDesc.xml\r\nSERVER: Debian DLNADOC/1.50 UPnP/1.0 "
               "MiniDLNA/1.3.0\r\nNT:" + aNT + "\r\nUSN:uuid:" + aUDN + "::" + aNT + "\r\nNTS:ssdp:alive\r\n\r\n";
    }
    // Has neither LOCATION nor CACHE-CONTROL, so the report it leads to carries no location.
    static std::string ByeBye(const std::string& aUDN, const std::string& aNT)
    {
        return "NOTIFY * HTTP/1.1\r\nHOST:239.255.255.250:1900\r\nNT:" + aNT + "\r\nUSN:uuid:" + aUDN + "::" + aNT +
               "\r\nNTS:ssdp:byebye\r\n\r\n";
    }
    // Returns a copy, so that a test can look through it without holding the mutex the sink needs.
    std::vector<Report> Reports()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mReports;
    }
    // Answers true as soon as there are at least aCount reports, so a test that needs an exact
    // number has to check the size afterwards.
    bool WaitReports(size_t aCount)
    {
        return mRunner.WaitFor([&] { return Reports().size() >= aCount; }, 3000);
    }
    static void Sink(void* aClient, const char* aUDN, int aAlive, const char* aLocation, int aMaxAge, int aKind,
                     void* aUser)
    {
        ILibSSDPClientTest* self = static_cast<ILibSSDPClientTest*>(aUser);
        EXPECT_EQ(self->mClient, aClient);
        std::lock_guard<std::mutex> lock(self->mMutex);
        self->mReports.push_back({aUDN, aAlive, aLocation != nullptr ? aLocation : "", aMaxAge, aKind});
    }

    // Built with false here, unlike the hold test at the end, which takes the default to get a
    // clock it can advance.
    ChainRunner mRunner{false};
    zoSocketPolicy_t* mPolicy = nullptr;
    UPnPSSDPConfig mConfig;
    void* mClient = nullptr;
    int mSender = -1;
    std::mutex mMutex;
    std::vector<Report> mReports;
};

const std::string kServer = "urn:schemas-upnp-org:device:MediaServer:1";

TEST_F(ILibSSDPClientTest, ReportsMatchingAdvertisementsOnce)
{
    mConfig.mMaxDevices = 5;
    Create();
    EXPECT_EQ(5, ILibSSDP_GetMaxDevices(mClient));
    // The first two name dev-1 under other types and must stay silent. Their max-age is 20, so the
    // 1800 checked below shows that the third one, of the type searched for, made the report.
    Send(Alive("dev-1", "upnp:rootdevice"));
    Send(Alive("dev-1", "uuid:dev-1"));
    Send(Alive("dev-1", kServer, "max-age = 1800"));
    Send(Alive("dev-2", "urn:schemas-upnp-org:device:MediaRenderer:1"));
    Send("NOTIFY * HTTP/1.1\r\nNT: " + kServer + "\r\nNTS: ssdp:alive\r\n\r\n"); // malformed: no USN
    Send(Alive("dev-3", kServer, "max-age=999999999"));
    // The byebye for another type is ignored too; the one for the server type gives the third
    // report.
    Send(ByeBye("dev-1", "upnp:rootdevice"));
    Send(ByeBye("dev-1", kServer));
    ASSERT_TRUE(WaitReports(3));
    // Lets the loop take one more job before the exact count is checked, so that a surplus report
    // has a chance to show.
    mRunner.Run([] {});
    std::vector<Report> reports = Reports();
    ASSERT_EQ(3u, reports.size());
    EXPECT_EQ("dev-1", reports[0].udn);
    EXPECT_EQ(1, reports[0].alive);
    EXPECT_EQ("http://127.0.0.1:8200/rootDesc.xml", reports[0].location);
    EXPECT_EQ(1800, reports[0].maxAge);
    EXPECT_EQ(ILibSSDP_KindNotify, reports[0].kind);
    EXPECT_EQ("dev-3", reports[1].udn);
    EXPECT_EQ(86400, reports[1].maxAge); // cut to the configured limit
    EXPECT_EQ("dev-1", reports[2].udn);
    EXPECT_EQ(0, reports[2].alive);
    EXPECT_EQ("", reports[2].location);
    uint32_t arrival = 0;
    // The lookup runs as a job on the chain, like the other table calls in these tests. The
    // address is in network byte order, as inet_addr returns it.
    mRunner.Run([&] { arrival = ILibSSDP_GetArrivalAddress(mClient, "dev-3"); });
    EXPECT_EQ(inet_addr("127.0.0.1"), arrival);
}

TEST_F(ILibSSDPClientTest, BoundsDistinctDevices)
{
    Create();
    for (int i = 0; i < 3; ++i)
        Send(Alive("flood-" + std::to_string(i), kServer));
    ASSERT_TRUE(WaitReports(3));
    // Confirmed devices keep their places: further UDNs are ignored.
    mRunner.Run([&] {
        // The three devices have filled the table; confirming them means that none may be pushed
        // out by the UDNs sent next.
        for (int i = 0; i < 3; ++i)
            ILibSSDP_ConfirmUDN(mClient, ("flood-" + std::to_string(i)).c_str());
    });
    for (int i = 3; i < 10; ++i)
        Send(Alive("flood-" + std::to_string(i), kServer));
    // The result is not used: this gives the seven extra UDNs 300 ms to be reported by mistake.
    // The exact count and the check of names at the end would then fail.
    mRunner.WaitFor([&] { return Reports().size() >= 4; }, 300);
    // Gives report 4. The byebye of flood-1 is then the fifth, and "late", in the place it freed,
    // the sixth.
    Send(Alive("flood-0", kServer)); // a tracked device is still refreshed
    ASSERT_TRUE(WaitReports(4));
    Send(ByeBye("flood-1", kServer)); // frees a place
    Send(Alive("late", kServer));
    ASSERT_TRUE(WaitReports(6));
    mRunner.Run([] {});
    std::vector<Report> reports = Reports();
    ASSERT_EQ(6u, reports.size());
    EXPECT_EQ("flood-0", reports[3].udn);
    EXPECT_EQ("late", reports[5].udn);
    for (const Report& r : reports)
        EXPECT_TRUE(r.udn == "flood-0" || r.udn == "flood-1" || r.udn == "flood-2" || r.udn == "late") << r.udn;
}

TEST_F(ILibSSDPClientTest, AFloodOfUnconfirmedDevicesGivesWayToNewOnesNeverToConfirmedOnes)
{
    // One place more than the check needs: a stray datagram from a parallel
    // test that happened on the same port must not decide the outcome.
    mConfig.mMaxUDNs = 4;
    Create();
    // This device and the flood claim a full day, so no place comes free through expiry and the
    // later ones must displace earlier ones.
    Send(Alive("known", kServer, "max-age=86400"));
    ASSERT_TRUE(WaitReports(1));
    mRunner.Run([&] { ILibSSDP_ConfirmUDN(mClient, "known"); });
    for (int i = 0; i < 40; ++i) {
        Send(Alive("flood-" + std::to_string(i), kServer, "max-age=86400"));
        // After i = 7 there are eight flood reports and the one for "known", nine in all, which is
        // i + 2. Waiting here keeps the datagrams from piling up in the socket.
        if (i % 8 == 7) {
            ASSERT_TRUE(WaitReports((size_t)i + 2)); // at most eight datagrams per pass
        }
    }
    Send(Alive("honest", kServer));
    // One known device, forty from the flood and this one make 42.
    ASSERT_TRUE(WaitReports(42)) << "a new device was ignored behind the flood";
    EXPECT_EQ("honest", Reports().back().udn);
    // The oldest unconfirmed ones gave way; the confirmed device kept its place.
    uint32_t known = 0, newest = 0, oldest = 1;
    // With four places and one confirmed, the three latest unconfirmed ones remain: flood-38,
    // flood-39 and honest. The variables start at the opposite of what is expected, so a lookup
    // that never ran would fail the checks.
    mRunner.Run([&] {
        known = ILibSSDP_GetArrivalAddress(mClient, "known");
        newest = ILibSSDP_GetArrivalAddress(mClient, "flood-39");
        oldest = ILibSSDP_GetArrivalAddress(mClient, "flood-0");
    });
    EXPECT_NE(0u, known);
    EXPECT_NE(0u, newest);
    EXPECT_EQ(0u, oldest);
}

TEST_F(ILibSSDPClientTest, SearcherInformationAndSearchResponsesOnTheGroupPort)
{
    Create();
    // Collects searches as "address:port target" under its own mutex, since the callback adds to
    // the list while the test thread reads it.
    struct Searcher {
        std::mutex mutex;
        std::vector<std::string> seen;
        static void Sink(void*, const char* aSearcher, const char* aTarget, void* aUser)
        {
            Searcher* self = static_cast<Searcher*>(aUser);
            std::lock_guard<std::mutex> lock(self->mutex);
            self->seen.push_back(std::string(aSearcher) + " " + aTarget);
        }
    } searcher;
    ILibSSDP_SetMSEARCHInfoCallback(mClient, Searcher::Sink, &searcher);
    struct sockaddr_in own;
    memset(&own, 0, sizeof(own));
    own.sin_family = AF_INET;
    own.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding must come before the first Send, because sending on an unbound socket makes the
    // system bind it, and a later bind would fail. The port chosen is read back to build the
    // expected text.
    ASSERT_EQ(0, bind(mSender, reinterpret_cast<struct sockaddr*>(&own), sizeof(own)));
    socklen_t length = sizeof(own);
    getsockname(mSender, reinterpret_cast<struct sockaddr*>(&own), &length);
    Send("M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: 2\r\nST: ssdp:all\r\n\r\n");
    // A search response is only taken on the unicast sockets.
    Send("HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=20\r\nST: " + kServer +
         "\r\nUSN: uuid:x::" + kServer + "\r\nLOCATION: http://127.0.0.1:1/d.xml\r\n\r\n");
    ASSERT_TRUE(mRunner.WaitFor(
        [&] {
            std::lock_guard<std::mutex> lock(searcher.mutex);
            return !searcher.seen.empty();
        },
        3000));
    // The search has been seen; this gives the response sent after it a turn before the reports
    // are checked to be empty.
    mRunner.Run([] {});
    std::lock_guard<std::mutex> lock(searcher.mutex);
    // Comparing the whole vector also checks that the search was passed on exactly once.
    EXPECT_EQ(std::vector<std::string>{"127.0.0.1:" + std::to_string(ntohs(own.sin_port)) + " ssdp:all"}, searcher.seen);
    EXPECT_TRUE(Reports().empty());
}

// The policy's list drives the sockets: without an address nothing is taken,
// with it back the same datagram is reported again.
struct SwitchableList {
    // Atomic because the test thread switches it while the loop may be asking for the list.
    std::atomic<bool> empty{false};
    // The array is allocated and filled in both cases; it is the returned count, 0 or 1, that
    // makes the list empty.
    static int Get(zoSocketPolicy_t* aPolicy, uint32_t** aList, int)
    {
        SwitchableList* self = static_cast<SwitchableList*>(zoSocketPolicy_GetUserData(aPolicy));
        *aList = static_cast<uint32_t*>(zoMalloc(sizeof(uint32_t)));
        (*aList)[0] = htonl(INADDR_LOOPBACK);
        return self->empty.load() ? 0 : 1;
    }
};

TEST_F(ILibSSDPClientTest, FollowsAddressListChanges)
{
    SwitchableList list;
    // The client takes its policy from mConfig when it is created, so the exchange has to come
    // before Create. Storing the new policy in mPolicy leaves its deletion to TearDown.
    zoSocketPolicy_Delete(mPolicy);
    mPolicy = zoSocketPolicy_New(0, &list);
    zoSocketPolicy_SetFunc(mPolicy, nullptr, SwitchableList::Get, nullptr);
    mConfig.mSocketPolicy = mPolicy;
    Create();
    Send(Alive("a", kServer));
    ASSERT_TRUE(WaitReports(1));

    // The switch comes before the notice, so that a list fetched because of the notice is already
    // the empty one.
    list.empty.store(true);
    ILibSSDP_IPAddressListChanged(mClient);
    mRunner.Run([] {});
    mRunner.Run([] {}); // one full pass: the sockets follow the empty list
    Send(Alive("b", kServer));
    // The condition is never true, so this simply waits 200 ms for a report of "b" that must not
    // come.
    mRunner.WaitFor([] { return false; }, 200);
    EXPECT_EQ(1u, Reports().size());

    list.empty.store(false);
    ILibSSDP_IPAddressListChanged(mClient);
    mRunner.Run([] {});
    mRunner.Run([] {});
    Send(Alive("c", kServer));
    ASSERT_TRUE(WaitReports(2));
    // The second report has to be "c": what was sent while there was no address is not delivered
    // late.
    EXPECT_EQ("c", Reports()[1].udn);
}

TEST(ILibSSDPClientCreateTest, RefusesUnusableArguments)
{
    ChainRunner runner(false);
    UPnPSSDPConfig config;
    memset(&config, 0, sizeof(config));
    config.mMulticastAddress = const_cast<char*>("10.0.0.1");
    auto sink = [](void*, const char*, int, const char*, int, int, void*) {};
    EXPECT_EQ(nullptr, ILibCreateSSDPClientModule(runner.Chain(), &config, "urn:x:device:y:1", sink, nullptr));
    // Other tests here create clients with a null multicast address, so the refusals that follow
    // are down to the type, the sink and the chain.
    config.mMulticastAddress = nullptr;
    EXPECT_EQ(nullptr, ILibCreateSSDPClientModule(runner.Chain(), &config, "", sink, nullptr));
    EXPECT_EQ(nullptr, ILibCreateSSDPClientModule(runner.Chain(), &config, "urn:x:device:y:1", nullptr, nullptr));
    EXPECT_EQ(nullptr, ILibCreateSSDPClientModule(nullptr, &config, "urn:x:device:y:1", sink, nullptr));
}

// A chain that refuses the module frees it at once: no handle comes back.
TEST(ILibSSDPClientCreateTest, AnswersNullOnAChainThatRefusesIt)
{
    zoSocketPolicy_t* policy = zoSocketPolicy_New(0, nullptr);
    zoSocketPolicy_SetFilter(policy, "127.0.0.1", 1);
    UPnPSSDPConfig config;
    memset(&config, 0, sizeof(config));
    config.mSocketPolicy = policy;
    config.mPort = FreeUdpPort();
    auto sink = [](void*, const char*, int, const char*, int, int, void*) {};
    // Non-null at first, so that the check below cannot pass unless the create call ran and
    // answered null.
    void* client = &config;
    RunWhileChainIsDestroyed([&](ILibBaseChain_t* aChain) {
        client = ILibCreateSSDPClientModule(aChain, &config, kServer.c_str(), sink, nullptr);
    });
    EXPECT_EQ(nullptr, client);
    zoSocketPolicy_Delete(policy);
}

// The maximum is an int for the callers, who stop taking devices at any
// non-zero value: a large configured one must not turn negative.
TEST(ILibSSDPClientCreateTest, DeviceMaximumStaysPositive)
{
    // 0x7FFFFFFF is the largest int and passes unchanged; 0x80000000, one more, would turn
    // negative when converted and is reported as 0x7FFFFFFF instead. Zero must stay zero, as it
    // means no maximum.
    const struct {
        uint32_t configured;
        int reported;
    } cases[] = {{0, 0}, {5, 5}, {0x7FFFFFFFu, 0x7FFFFFFF}, {0x80000000u, 0x7FFFFFFF}, {0xFFFFFFFFu, 0x7FFFFFFF}};
    zoSocketPolicy_t* policy = zoSocketPolicy_New(0, nullptr);
    zoSocketPolicy_SetFilter(policy, "127.0.0.1", 1);
    ChainRunner runner(false);
    auto sink = [](void*, const char*, int, const char*, int, int, void*) {};
    for (const auto& c : cases) {
        UPnPSSDPConfig config;
        memset(&config, 0, sizeof(config));
        config.mSocketPolicy = policy;
        // All five clients live on the same chain until Stop, so each gets a port of its own.
        config.mPort = FreeUdpPort();
        config.mMaxDevices = c.configured;
        void* client = ILibCreateSSDPClientModule(runner.Chain(), &config, kServer.c_str(), sink, nullptr);
        ASSERT_NE(nullptr, client);
        EXPECT_EQ(c.reported, ILibSSDP_GetMaxDevices(client)) << c.configured;
    }
    // The clients share this policy, so the chain is stopped before it is deleted.
    runner.Stop();
    zoSocketPolicy_Delete(policy);
}

} // namespace

// An unconfirmed UDN holds its place a few minutes at most, whatever max-age
// it claims: re-advertised after that, it counts as new (and is no longer
// the first to give way).
TEST(ILibSSDPClientHoldTest, AnUnconfirmedUDNHoldsItsPlaceAFewMinutesAtMost)
{
    ChainRunner runner; // test clock
    zoSocketPolicy_t* policy = zoSocketPolicy_New(0, nullptr);
    zoSocketPolicy_SetFilter(policy, "127.0.0.1", 1);
    UPnPSSDPConfig config;
    memset(&config, 0, sizeof(config));
    config.mSocketPolicy = policy;
    config.mMulticastAddress = const_cast<char*>("239.255.255.250");
    config.mPort = FreeUdpPort();
    config.mMX = 1;
    config.mSearchCount = 1;
    config.mTTL = 1;
    // Three places: one for the confirmed device and two that the unconfirmed ones compete for.
    config.mMaxUDNs = 3;
    std::mutex mutex;
    std::vector<std::string> reported;
    // The sink is a lambda without captures, as the C callback needs, so both pointers reach it
    // through one user pointer.
    struct Seen {
        std::mutex* mMutex;
        std::vector<std::string>* mReported;
    } seen{&mutex, &reported};
    auto sink = [](void*, const char* aUDN, int, const char*, int, int, void* aUser) {
        Seen* s = static_cast<Seen*>(aUser);
        std::lock_guard<std::mutex> lock(*s->mMutex);
        s->mReported->push_back(aUDN);
    };
    void* client = ILibCreateSSDPClientModule(runner.Chain(), &config, kServer.c_str(), sink, &seen);
    ASSERT_NE(nullptr, client);
    runner.Start();
    int sender = socket(AF_INET, SOCK_DGRAM, 0);
    struct sockaddr_in to;
    memset(&to, 0, sizeof(to));
    to.sin_family = AF_INET;
    to.sin_port = htons(config.mPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Sends an advertisement and answers whether a report followed within 3 s. The count is taken
    // before sending; taken afterwards, it could already include a quick report, and the wait
    // would run out.
    auto alive = [&](const std::string& aUDN) {
        std::string text = "NOTIFY * HTTP/1.1\r\nHOST:239.255.255.250:1900\r\nCACHE-CONTROL:max-age=86400\r\n"
                           "LOCATION:http://127.0.0.1:8200/rootDesc.xml\r\nNT:" + kServer + "\r\nUSN:uuid:" + aUDN +
                           "::" + kServer + "\r\nNTS:ssdp:alive\r\n\r\n";
        size_t before = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            before = reported.size();
        }
        sendto(sender, text.data(), text.size(), 0, reinterpret_cast<struct sockaddr*>(&to), sizeof(to));
        return runner.WaitFor([&] {
            std::lock_guard<std::mutex> lock(mutex);
            return reported.size() > before;
        }, 3000);
    };
    auto tracked = [&](const char* aUDN) {
        uint32_t arrival = 0;
        runner.Run([&] { arrival = ILibSSDP_GetArrivalAddress(client, aUDN); });
        return arrival != 0;
    };
    ASSERT_TRUE(alive("confirmed"));
    runner.Run([&] { ILibSSDP_ConfirmUDN(client, "confirmed"); });
    ASSERT_TRUE(alive("first"));
    // Moving the clock makes "first" clearly older than "second", so the order in which they would
    // give way is fixed.
    runner.Advance(1000);
    ASSERT_TRUE(alive("second"));
    // Past the hold "first" starts again as new; "second" is now the oldest unconfirmed.
    runner.Advance(200 * 1000);
    ASSERT_TRUE(alive("second")); // refreshed past its hold too: new again, after...
    runner.Advance(1000);
    ASSERT_TRUE(alive("first")); // ...which "first" is newer still
    // By the test clock "second" started anew at 201 s and "first" at 202 s, so "second" gives
    // way. Had the refreshes kept the old start times, 0 s and 1 s, "first" would have gone
    // instead.
    ASSERT_TRUE(alive("third"));  // the table is full: the oldest unconfirmed gives way
    EXPECT_TRUE(tracked("confirmed"));
    EXPECT_TRUE(tracked("first"));
    EXPECT_TRUE(tracked("third"));
    EXPECT_FALSE(tracked("second"));
    // The loop ends before the policy its client uses is deleted.
    runner.Stop();
    close(sender);
    zoSocketPolicy_Delete(policy);
}
