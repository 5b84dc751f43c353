/*
 * Runs the SSDP client, the address monitor and the socket policy over real sockets, with minidlna
 * and gmediarender as live peers. Discovery callbacks arrive while the test thread sleeps; they
 * are stored as timestamped reports under a mutex, and the test polls copies of that history until
 * a predicate holds or a deadline passes. Modules are put on the chain before the runner starts,
 * so they are in place when traffic or address changes begin. Links and addresses are changed by
 * shell commands, with guards declared to undo them. On the normal path a test stops the runner
 * before it deletes the policy its modules were created with.
 */
#include "platform/ILib/ILibSSDPClient.h"
#include "platform/UPnPUtil/UPnPIPAddressMonitor.h"
#include "platform/zo/zoSocketPolicy.h"
#include "platform/zoLog/zoMemory.h"
#include "support/ChainRunner.h"
#include "support/MiniDlna.h"
#include "netns/NetnsPeers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// These tests run inside a network namespace made by run-in-netns.sh: only
// loopback (and the veth pairs they make) exist, so no packet leaves it.

namespace {

using Clock = std::chrono::steady_clock;

// One callback, copied into owned strings because the callback's pointers need not outlast the
// call. An absent location is stored as an empty string, arrival is in network byte order like the
// result of inet_addr, and when lets a test tell old reports from new ones.
struct Report {
    std::string udn;
    int alive;
    std::string location;
    int maxAge;
    int kind;
    uint32_t arrival;
    Clock::time_point when;
};

// The object's own address is the callback's user value, so it must neither move nor be destroyed
// while callbacks can still come.
class Discovery {
public:
    Discovery(ILibBaseChain_t* aChain, zoSocketPolicy_t* aPolicy, const char* aTarget, uint16_t aPort = 0)
    {
        UPnPSSDPConfig config;
        UPnPConfig_FetchSSDPConfig(&config, nullptr, "SSDP", aPolicy);
        // The override has to sit between fetching the configuration and creating the client. Port
        // 0 keeps the fetched port; a port of its own keeps a test's messages apart from ordinary
        // SSDP traffic.
        if (aPort != 0)
            config.mPort = aPort;
        mClient = ILibCreateSSDPClientModule(aChain, &config, aTarget, Sink, this);
        UPnPConfig_FreeSSDPConfig(&config);
    }
    void* Client() const { return mClient; }
    // Returns a copy, so callers can loop over the reports without holding the mutex while the
    // callback appends more.
    std::vector<Report> Reports()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mReports;
    }
    // Waits until a report satisfies aPred; at most aSeconds.
    template <typename Pred> bool WaitFor(Pred aPred, int aSeconds, Report* aFound = nullptr)
    {
        // Each pass rescans the whole history from the oldest report, so one that came before the
        // call matches too, and the earliest match wins. A caller that wants something new has to
        // say so in its predicate, by time or by a fresh UDN. With aSeconds 0 the loop body never
        // runs and the result is false.
        Clock::time_point end = Clock::now() + std::chrono::seconds(aSeconds);
        while (Clock::now() < end) {
            for (const Report& r : Reports())
                if (aPred(r)) {
                    // r refers into the temporary copy made for this loop, so the match is copied
                    // out before returning.
                    if (aFound != nullptr)
                        *aFound = r;
                    return true;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

private:
    static void Sink(void* aClient, const char* aUDN, int aAlive, const char* aLocation, int aMaxAge, int aKind,
                     void* aUser)
    {
        Discovery* self = static_cast<Discovery*>(aUser);
        // A std::string cannot be built from a null pointer, hence the test on aLocation; aUDN has
        // to be non-null. The arrival address is asked for here, inside the callback and before
        // the mutex is taken, so the lock covers only the append.
        Report r{aUDN, aAlive, aLocation != nullptr ? aLocation : "", aMaxAge, aKind,
                 ILibSSDP_GetArrivalAddress(aClient, aUDN), Clock::now()};
        std::lock_guard<std::mutex> lock(self->mMutex);
        self->mReports.push_back(r);
    }

    void* mClient = nullptr;
    std::mutex mMutex;
    std::vector<Report> mReports;
};

class DiscoveryNetnsTest : public ::testing::Test {
protected:
    // A skip raised in SetUp makes GoogleTest leave out the test body, so no ip or sysctl command
    // of a test runs on the host's own network.
    void SetUp() override
    {
        // Links, addresses and routes change below: never in a shared namespace.
        if (!netns::InOwnNamespace())
            GTEST_SKIP() << "SKIPPED: not in a network namespace of its own (run through run-in-netns.sh)";
    }
};

// Follows one server through search answer, periodic refresh and goodbye. The UDN of the search
// answer is the reference for all later checks.
TEST_F(DiscoveryNetnsTest, MediaServerSearchAliveAndByeBye)
{
    MiniDlna server;
    MiniDlna::Options options;
    // With a round every 5 seconds, two rounds fit into the 10 second waits below.
    options.notifyInterval = 5;
    if (!server.Start(options))
        GTEST_SKIP() << "SKIPPED: " << server.Error();

    zoSocketPolicy_t* policy = zoSocketPolicy_New(0, nullptr);
    ChainRunner runner(false);
    Discovery discovery(runner.Chain(), policy, "urn:schemas-upnp-org:device:MediaServer:1");
    ASSERT_NE(nullptr, discovery.Client());
    runner.Start();

    Report answer;
    bool answered = false;
    // Datagrams can be lost and the server may still be starting, so the search is repeated: up to
    // ten tries of one second each.
    for (int i = 0; i < 10 && !answered; ++i) {
        ILibSSDPClientModule_SearchAgain(discovery.Client());
        answered = discovery.WaitFor(
            [](const Report& r) { return r.kind == ILibSSDP_KindSearchResponse && r.alive == 1; }, 1, &answer);
    }
    ASSERT_TRUE(answered);
    EXPECT_FALSE(answer.udn.empty());
    // The client reports the bare identifier, without the prefix that the messages carry.
    EXPECT_EQ(std::string::npos, answer.udn.find("uuid:"));
    EXPECT_EQ(server.DescriptionUrl(), answer.location);
    EXPECT_GT(answer.maxAge, 0);
    EXPECT_EQ(inet_addr("127.0.0.1"), answer.arrival);

    // Periodic NOTIFY refreshes: two alive rounds at least 4 s apart.
    Report first;
    ASSERT_TRUE(discovery.WaitFor([](const Report& r) { return r.kind == ILibSSDP_KindNotify && r.alive == 1; }, 10,
                                  &first));
    EXPECT_EQ(answer.udn, first.udn);
    EXPECT_EQ(server.DescriptionUrl(), first.location);
    EXPECT_TRUE(discovery.WaitFor(
        [&](const Report& r) {
            // The messages of one round follow each other closely, so a gap of 4 seconds can only
            // be met by a later round: with first at 1 s, the round at about 6 s matches, its
            // siblings at 1 s do not.
            return r.kind == ILibSSDP_KindNotify && r.alive == 1 && r.when - first.when >= std::chrono::seconds(4);
        },
        10));

    // SIGTERM (Stop): the server says goodbye.
    Clock::time_point stopped = Clock::now();
    server.Stop();
    EXPECT_TRUE(discovery.WaitFor(
        [&](const Report& r) {
            // The time in stopped is read before Stop is called, so a goodbye that arrives while
            // Stop is still waiting for the process counts as well.
            return r.alive == 0 && r.kind == ILibSSDP_KindNotify && r.udn == answer.udn && r.when >= stopped;
        },
        5));

    for (const Report& r : discovery.Reports())
        EXPECT_EQ(answer.udn, r.udn);
    runner.Stop();
    zoSocketPolicy_Delete(policy);
}

TEST_F(DiscoveryNetnsTest, RendererOverASecondInterface)
{
    const char* binary = "/usr/bin/gmediarender";
    if (!netns::Installed(binary))
        GTEST_SKIP() << "SKIPPED: gmediarender is not installed";
    // A veth pair with a loopback-range address and the multicast route: the
    // renderer advertises on v0 only, while the group is also joined on lo.
    ASSERT_EQ(0, netns::Shell("ip link add v0 type veth peer name v1 && ip addr add 127.10.0.1/24 dev v0 && "
                              "ip link set v0 up && ip link set v1 up && ip link set v0 multicast on && "
                              "sysctl -qw net.ipv4.conf.all.route_localnet=1 net.ipv4.conf.v0.route_localnet=1 && "
                              "ip route replace 239.0.0.0/8 dev v0"));
    // Deleting v0 also removes its peer v1 and the routes through it, so the multicast route has
    // to be put back on lo for the tests that follow.
    netns::ShellAtEnd undoLink("ip link del v0; ip route replace 239.0.0.0/8 dev lo");
    const char* uuid = "0de0c0de-5e4e-4e4e-8e4e-000000000002";
    const char* target = "urn:schemas-upnp-org:device:MediaRenderer:1";
    // Both clients listen before the renderer starts and sends its first
    // NOTIFYs: one on every address, one on lo alone.
    zoSocketPolicy_t* everywhere = zoSocketPolicy_New(0, nullptr);
    zoSocketPolicy_t* loOnly = zoSocketPolicy_New(0, nullptr);
    zoSocketPolicy_SetFilter(loOnly, "lo", 1);
    ChainRunner runner(false);
    Discovery discovery(runner.Chain(), everywhere, target);
    Discovery onLo(runner.Chain(), loOnly, target);
    ASSERT_NE(nullptr, discovery.Client());
    ASSERT_NE(nullptr, onLo.Client());
    runner.Start();

    std::string dir = netns::TempDir();
    ASSERT_FALSE(dir.empty());
    // Declared before the renderer, so it is destroyed after it: the directory holds the
    // renderer's log.
    netns::ShellAtEnd removeDir("rm -rf '" + dir + "'");
    netns::Process renderer;
    ASSERT_TRUE(renderer.Start({binary, "-I", "v0", "-p", "49494", "-u", uuid, "-f", "Ondex test renderer",
                                "--gstout-audiosink", "fakesink", "--gstout-videosink", "fakesink"},
                               dir + "/gmediarender.log"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // The pause above gives a renderer that cannot start time to exit. The skip returns from the
    // test at once, so this branch does the cleanup that otherwise stands at the end.
    if (!renderer.Running()) {
        std::string log = renderer.Log();
        runner.Stop();
        zoSocketPolicy_Delete(everywhere);
        zoSocketPolicy_Delete(loOnly);
        // Shows the last 300 characters of the log: from 700 for a log of 1000, from 0 for a
        // shorter one. The condition also keeps the unsigned subtraction from wrapping.
        GTEST_SKIP() << "SKIPPED: gmediarender does not start here (its GStreamer player needs the playbin element "
                        "of gstreamer1.0-plugins-base): "
                     << log.substr(log.size() > 300 ? log.size() - 300 : 0);
    }

    Report notify;
    EXPECT_TRUE(discovery.WaitFor(
        [&](const Report& r) { return r.alive == 1 && r.udn == uuid && r.kind == ILibSSDP_KindNotify; }, 10, &notify))
        << renderer.Log();
    // rfind with position 0 tests for a prefix: it gives 0 if the text starts with the URL and
    // npos otherwise. The port is left open.
    EXPECT_EQ(0u, notify.location.rfind("http://127.10.0.1:", 0)) << notify.location;
    EXPECT_EQ(inet_addr("127.10.0.1"), notify.arrival); // the interface it faces, not lo
    Report answer;
    bool answered = false;
    for (int i = 0; i < 5 && !answered; ++i) {
        ILibSSDPClientModule_SearchAgain(discovery.Client());
        answered = discovery.WaitFor(
            [&](const Report& r) { return r.udn == uuid && r.kind == ILibSSDP_KindSearchResponse; }, 1, &answer);
    }
    EXPECT_TRUE(answered);
    EXPECT_EQ(inet_addr("127.10.0.1"), answer.arrival);
    for (const Report& r : discovery.Reports())
        EXPECT_NE(inet_addr("127.0.0.1"), r.arrival) << r.udn << " " << r.location;
    // The NOTIFYs went out on v0: the client joined on lo alone never takes them.
    for (const Report& r : onLo.Reports())
        EXPECT_NE(ILibSSDP_KindNotify, r.kind) << r.udn << " " << r.location;
    runner.Stop();
    renderer.Stop(SIGTERM);
    zoSocketPolicy_Delete(everywhere);
    zoSocketPolicy_Delete(loOnly);
}

// The count is atomic because the test thread reads it while the chain is running.
void CountChange(void* aUser)
{
    ++*static_cast<std::atomic<int>*>(aUser);
}

TEST_F(DiscoveryNetnsTest, AddressAddedInTheNamespace)
{
    zoSocketPolicy_t* policy = zoSocketPolicy_New(0, nullptr);
    std::atomic<int> changes{0};
    ChainRunner runner(false);
    ASSERT_NE(nullptr, UPnPIPAddressMonitor_Create(runner.Chain(), CountChange, &changes, policy));
    runner.Start();
    ASSERT_EQ(0, netns::Shell("ip addr add 127.30.0.1/32 dev lo"));
    // Matters when the test returns early. On the normal path the address is already gone by then,
    // so the error message is thrown away.
    netns::ShellAtEnd undoAddress("ip addr del 127.30.0.1/32 dev lo 2>/dev/null");
    // Waits at most 60 times 50 ms, 3 seconds, and leaves as soon as a change is counted.
    for (int i = 0; i < 60 && changes.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(1, changes.load()); // from the netlink event, well before the periodic check

    uint32_t* list = nullptr;
    // The caller owns the returned list and frees it with zoFree; only the first count entries may
    // be read.
    int count = zoSocketPolicy_GetIPAddressList(policy, &list, 0);
    bool listed = false;
    for (int i = 0; i < count; ++i)
        listed = listed || list[i] == inet_addr("127.30.0.1");
    zoFree(list);
    EXPECT_TRUE(listed);

    ASSERT_EQ(0, netns::Shell("ip addr del 127.30.0.1/32 dev lo"));
    // Waits for the count to leave 1. The removal must add exactly one change, which makes 2.
    for (int i = 0; i < 60 && changes.load() == 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(2, changes.load());
    runner.Stop();
    zoSocketPolicy_Delete(policy);
}

// The policy's list, switched by the test.
struct TwoAddresses {
    std::atomic<bool> second{false}; // only the second address is left
    static int Get(zoSocketPolicy_t* aPolicy, uint32_t** aList, int)
    {
        TwoAddresses* self = static_cast<TwoAddresses*>(zoSocketPolicy_GetUserData(aPolicy));
        *aList = static_cast<uint32_t*>(zoMalloc(2 * sizeof(uint32_t)));
        if (self->second.load()) {
            (*aList)[0] = inet_addr("127.0.0.2");
            return 1;
        }
        (*aList)[0] = inet_addr("127.0.0.1");
        (*aList)[1] = inet_addr("127.0.0.2");
        return 2;
    }
};

// A NOTIFY sent to the group out of lo.
void SendAlive(uint16_t aPort, const std::string& aUDN, const char* aOut = "127.0.0.1")
{
    // The client takes the UDN from between the prefix and the double colon of the USN: for "both"
    // the header reads uuid:both::upnp:rootdevice and the report says "both".
    std::string text = "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nCACHE-CONTROL: max-age=60\r\n"
                       "LOCATION: http://127.0.0.1:8200/rootDesc.xml\r\nNT: upnp:rootdevice\r\nUSN: uuid:" +
                       aUDN + "::upnp:rootdevice\r\nNTS: ssdp:alive\r\n\r\n";
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    struct in_addr out;
    out.s_addr = inet_addr(aOut);
    // Picks the outgoing interface by one of its addresses, whatever the multicast route says.
    // Multicast is looped back to members on the same host by default, which is how the client
    // here receives it.
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &out, sizeof(out));
    struct sockaddr_in to;
    memset(&to, 0, sizeof(to));
    to.sin_family = AF_INET;
    to.sin_port = htons(aPort);
    to.sin_addr.s_addr = inet_addr("239.255.255.250");
    EXPECT_EQ((ssize_t)text.size(),
              sendto(fd, text.data(), text.size(), 0, reinterpret_cast<struct sockaddr*>(&to), sizeof(to)));
    close(fd);
}

// NOTIFYs out of aOut, a second apart, until the client reports aUDN (ten at most).
bool SeenAfterAlive(Discovery& aDiscovery, uint16_t aPort, const char* aUDN, const char* aOut = "127.0.0.1")
{
    // aUDN must be new to this client. WaitFor searches the whole history, so a UDN that was seen
    // before would match at once and prove nothing about the present group membership.
    for (int i = 0; i < 10; ++i) {
        SendAlive(aPort, aUDN, aOut);
        if (aDiscovery.WaitFor([&](const Report& r) { return r.udn == aUDN; }, 1))
            return true;
    }
    return false;
}

// Tells the client its address list changed and waits for one full pass: the sockets follow the list.
void ApplyAddressListChange(ChainRunner& aRunner, Discovery& aDiscovery)
{
    // The change is announced from the test thread, so the sockets may still be the old ones when
    // this call returns. The two empty tasks run on the chain one after the other before the test
    // sends anything.
    ILibSSDP_IPAddressListChanged(aDiscovery.Client());
    aRunner.Run([] {});
    aRunner.Run([] {});
}

// Two addresses on lo share one group membership: when the one that joined
// leaves the list, the other keeps the interface in the group.
TEST_F(DiscoveryNetnsTest, GroupKeptWhenAnotherAddressOfTheInterfaceLeaves)
{
    ASSERT_EQ(0, netns::Shell("ip addr add 127.0.0.2/8 dev lo"));
    netns::ShellAtEnd undoAddress("ip addr del 127.0.0.2/8 dev lo");
    const uint16_t port = 41900;
    // The policy keeps a pointer to this struct, so it is declared before the policy and the
    // runner and outlives both.
    TwoAddresses list;
    zoSocketPolicy_t* policy = zoSocketPolicy_New(0, &list);
    zoSocketPolicy_SetFunc(policy, nullptr, TwoAddresses::Get, nullptr);
    ChainRunner runner(false);
    Discovery discovery(runner.Chain(), policy, "upnp:rootdevice", port);
    EXPECT_NE(nullptr, discovery.Client());
    runner.Start();
    auto seen = [&](const char* aUDN) { return SeenAfterAlive(discovery, port, aUDN); };
    EXPECT_TRUE(seen("both"));

    // Set before the change is announced, so the client finds the shorter list when it reads it
    // again.
    list.second.store(true);
    ApplyAddressListChange(runner, discovery);
    EXPECT_TRUE(seen("second"));
    runner.Stop();
    zoSocketPolicy_Delete(policy);
}

// An address that moves to another interface keeps its place in the list:
// the group is joined on the new interface and its NOTIFYs are taken there.
TEST_F(DiscoveryNetnsTest, AddressMovedToAnotherInterface)
{
    // The peer ends are brought up too, because a veth end has a carrier only while both are up.
    ASSERT_EQ(0, netns::Shell("ip link add d0 type veth peer name d0p && ip link add d1 type veth peer name d1p && "
                              "ip link set d0p up && ip link set d1p up && ip link set d0 multicast on up && "
                              "ip link set d1 multicast on up && ip addr add 10.77.0.1/24 dev d0"));
    netns::ShellAtEnd undoLinks("ip link del d0; ip link del d1");
    const uint16_t port = 41901;
    zoSocketPolicy_t* policy = zoSocketPolicy_New(0, nullptr);
    // Narrows the list to this one address. Before and after the move it holds the same single
    // value; only the interface behind it differs.
    zoSocketPolicy_SetFilter(policy, "10.77.0.1", 0);
    ChainRunner runner(false);
    Discovery discovery(runner.Chain(), policy, "upnp:rootdevice", port);
    EXPECT_NE(nullptr, discovery.Client());
    runner.Start();
    // The sender names the interface by this address, so the same call sends out of d0 before the
    // move and out of d1 after it.
    auto seen = [&](const char* aUDN) { return SeenAfterAlive(discovery, port, aUDN, "10.77.0.1"); };
    EXPECT_TRUE(seen("on-d0"));

    ASSERT_EQ(0, netns::Shell("ip addr del 10.77.0.1/24 dev d0 && ip addr add 10.77.0.1/24 dev d1"));
    ApplyAddressListChange(runner, discovery);
    EXPECT_TRUE(seen("on-d1"));
    runner.Stop();
    zoSocketPolicy_Delete(policy);
}

} // namespace
