// A control point under attack by a hostile device or neighbour: it keeps
// answering, finding and fetching the honest ones.

#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "support/FakeDevice.h"
#include "support/GenericCPTestSupport.h"
#include "support/LogCapture.h"
#include "support/TcpClient.h"
#include "support/TestTime.h"

#include "platform/ILib/ILibHashTree.h"
#include "platform/zo/zoSocketPolicy.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HOSTILE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HOSTILE_SANITIZED 1
#endif
#endif

namespace {

using Clock = std::chrono::steady_clock;

size_t CountOf(const std::string& aText, const std::string& aWhat)
{
    size_t count = 0;
    for (size_t at = aText.find(aWhat); at != std::string::npos; at = aText.find(aWhat, at + aWhat.size()))
        ++count;
    return count;
}

long RssKiB()
{
    FILE* f = fopen("/proc/self/status", "r");
    if (f == nullptr)
        return -1;
    char line[256];
    long kib = -1;
    while (fgets(line, sizeof line, f) != nullptr)
        if (strncmp(line, "VmRSS:", 6) == 0)
            kib = strtol(line + 6, nullptr, 10);
    fclose(f);
    return kib;
}

std::string NotifyRequest(const std::string& aBody, const std::string& aContentLength = "")
{
    return "NOTIFY /evt HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\nNT: upnp:event\r\n"
           "NTS: upnp:propchange\r\nSID: uuid:pipelined\r\nSEQ: 0\r\nContent-Length: " +
           (aContentLength.empty() ? std::to_string(aBody.size()) : aContentLength) + "\r\n\r\n" + aBody;
}

} // namespace

TEST(GenericCPHostile, PipelinedNotifiesInOneWriteAreAllAnswered)
{
    RunningControlPoint cp;
    const std::string body = FakeDevice::PropertySet("SystemUpdateID", "1");
    for (size_t count : {5u, 1000u}) {
        TcpClient c;
        ASSERT_TRUE(c.Connect(cp.EventPort()));
        std::string batch;
        for (size_t i = 0; i < count; ++i)
            batch += NotifyRequest(body);
        ASSERT_TRUE(c.Send(batch));
        std::string got;
        auto end = Clock::now() + ScaledMs(1000);
        while (CountOf(got, "HTTP/1.1 200 ") < count && Clock::now() < end && !c.PeerClosed())
            got += c.ReadFor(50);
        EXPECT_EQ(count, CountOf(got, "HTTP/1.1 200 ")) << count << " pipelined NOTIFYs answered within 1 s";
    }
}

namespace {

// 64 sessions from four addresses, each announcing a 300 KiB NOTIFY body and
// sending all of it but the last KiB. Returns the open sockets; *aRefused
// counts the sessions answered 413.
std::vector<int> AnnounceOversizedBodies(uint16_t aPort, size_t* aRefused)
{
    const char* const attackers[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
    const std::string announced = std::to_string(300 * 1024);
    const std::string part(299 * 1024, 'x');
    std::vector<int> sessions;
    for (const char* attacker : attackers)
        for (int k = 0; k < 16; ++k) {
            int fd = ConnectFrom(attacker, aPort);
            if (fd < 0)
                continue;
            SendAll(fd, NotifyRequest("", announced));
            SendAll(fd, part); // the body never ends
            sessions.push_back(fd);
        }
    *aRefused = 0;
    for (int fd : sessions) {
        pollfd p{fd, POLLIN, 0};
        char buffer[512];
        if (poll(&p, 1, 100) > 0) {
            ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0 && std::string(buffer, (size_t)n).find("HTTP/1.1 413 ") == 0)
                ++*aRefused;
        }
    }
    return sessions;
}

} // namespace

TEST(GenericCPHostile, OversizedEventBodiesAreRefusedAtTheHead)
{
    RunningControlPoint cp;
    size_t refused = 0;
    std::vector<int> sessions = AnnounceOversizedBodies(cp.EventPort(), &refused);
    EXPECT_EQ(sessions.size(), 64u);
    EXPECT_EQ(sessions.size(), refused);
    // An honest notification is still answered.
    FakeDevice honest;
    ASSERT_TRUE(honest.Start("{}")) << honest.Error();
    EXPECT_EQ(200, honest.Notify(cp.EventPort(), "/evt", "uuid:honest", FakeDevice::PropertySet("SystemUpdateID", "2")));
    for (int fd : sessions)
        close(fd);
}

TEST(GenericCPHostile, OversizedEventBodiesKeepTheResidentSetBounded)
{
#ifdef HOSTILE_SANITIZED
    GTEST_SKIP() << "resident-set figures mean nothing under a sanitizer's allocator";
#endif
    RunningControlPoint cp;
    long before = RssKiB();
    size_t refused = 0;
    std::vector<int> sessions = AnnounceOversizedBodies(cp.EventPort(), &refused);
    long after = RssKiB();
    std::printf("64 sessions announcing 300 KiB bodies: %zu refused with 413, RSS %ld KiB -> %ld KiB\n", refused,
                before, after);
    EXPECT_LT(after - before, 8 * 1024) << "resident set grew by " << (after - before) << " KiB";
    for (int fd : sessions)
        close(fd);
}

namespace {

// Listening sockets that never accept or answer.
struct SilentPorts {
    std::vector<int> mFds;
    std::vector<uint16_t> mPorts;

    explicit SilentPorts(const char* aAddress, size_t aCount)
    {
        for (size_t i = 0; i < aCount; ++i) {
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            inet_pton(AF_INET, aAddress, &a.sin_addr);
            socklen_t length = sizeof a;
            if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4096) != 0 ||
                getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
                if (fd >= 0)
                    close(fd);
                continue;
            }
            mFds.push_back(fd);
            mPorts.push_back(ntohs(a.sin_port));
        }
    }
    ~SilentPorts()
    {
        for (int fd : mFds)
            close(fd);
    }
};

// A description of aUDN listing aServices services whose SCPDs are on the silent ports.
std::string HostileDescription(const std::string& aUDN, size_t aServices, const std::vector<uint16_t>& aPorts,
                               size_t aEmbedded = 0)
{
    std::string d = "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\"><device>"
                    "<deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType>"
                    "<friendlyName>Hostile</friendlyName><UDN>uuid:" +
                    aUDN + "</UDN><serviceList>";
    for (size_t i = 0; i < aServices; ++i) {
        std::string n = std::to_string(i);
        d += "<service><serviceType>urn:schemas-upnp-org:service:S" + n + ":1</serviceType><serviceId>urn:x:" + n +
             "</serviceId><SCPDURL>http://127.0.0.2:" + std::to_string(aPorts[i % aPorts.size()]) + "/s" + n +
             ".xml</SCPDURL><controlURL>/c" + n + "</controlURL><eventSubURL>/e" + n + "</eventSubURL></service>";
    }
    d += "</serviceList><deviceList>";
    for (size_t i = 0; i < aEmbedded; ++i)
        d += "<device><UDN>uuid:embedded-" + std::to_string(i) + "</UDN></device>";
    return d + "</deviceList></device></root>";
}

size_t ServiceCount(UPnPDevice* aDevice)
{
    size_t count = 0;
    for (UPnPService* s = aDevice->mFirstService; s != nullptr; s = s->mNext)
        ++count;
    return count;
}

} // namespace

TEST(GenericCPHostile, AHostileDescriptionDoesNotStarveAnHonestDevice)
{
    SilentPorts silent("127.0.0.2", 64);
    ASSERT_EQ(silent.mPorts.size(), 64u);
    const std::string hostileUDN = "hostile-description";
    FakeDevice hostile;
    ASSERT_TRUE(hostile.Start("{\"routes\": {\"/desc.xml\": {\"body\": " +
                                  FakeDevice::Quote(HostileDescription(hostileUDN, 2000, silent.mPorts)) + "}}}",
                              "127.0.0.2"))
        << hostile.Error();
    FakeDevice honest;
    ASSERT_TRUE(honest.Start(FakeDeviceSpec({{"/rootDesc.xml", "minidlna/rootDesc.xml"},
                                             {"/ContentDir.xml", "minidlna/ContentDir.xml"},
                                             {"/ConnectionMgr.xml", "minidlna/ConnectionMgr.xml"},
                                             {"/X_MS_MediaReceiverRegistrar.xml",
                                              "minidlna/X_MS_MediaReceiverRegistrar.xml"}})))
        << honest.Error();
    LogCapture log;
    RunningControlPoint cp; // test clock: the silent ports never time out
    cp.Advertise(hostileUDN, hostile.Url("/desc.xml"));
    ASSERT_TRUE(hostile.WaitForRequests(1));
    // The hostile record is published with its capped service list, its SCPD fetches pending.
    UPnPDevice* record = nullptr;
    for (int i = 0; i < 100 && record == nullptr; ++i) {
        record = cp.Device(hostileUDN);
        if (record == nullptr)
            usleep(20 * 1000);
    }
    ASSERT_NE(record, nullptr);
    size_t services = ServiceCount(record);
    GenericCP_Release(record);
    auto start = Clock::now();
    cp.Advertise("4d696e69-444c-164e-9d41-b827eb000001", honest.Url("/rootDesc.xml"));
    bool found = cp.WaitAdded(1, 3000);
    long ms = (long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    std::printf("hostile description of 2000 services: %zu kept; honest device %s after %ld ms\n", services,
                found ? "announced" : "NOT announced", ms);
    EXPECT_TRUE(found) << "the honest device's description and SCPDs were not fetched";
    EXPECT_EQ(services, 64u);
    EXPECT_EQ(log.Count("Device '" + hostileUDN + "' lists more than 64 services: the rest are skipped"), 1u);
    cp.Stop();
}

TEST(GenericCPHostile, EmbeddedDevicesSearchedPerDeviceAreCapped)
{
    BareControlPoint cp;
    std::vector<uint16_t> ports{1};
    LogCapture log;
    // The advertised UDN stands past the cap: it is not searched for.
    UPnPDevice* d = cp.Parse(HostileDescription("root", 0, ports, 100), "embedded-99");
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(log.Count("Device 'root' lists more than 64 embedded devices: the rest are skipped"), 1u);
    d = cp.Parse(HostileDescription("root", 0, ports, 100), "embedded-63");
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->mUDN, "embedded-63");
    DestroyTestDevice(d);
}

namespace {

uint16_t FreeUdpPort()
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    close(fd);
    return ntohs(a.sin_port);
}

std::string AliveText(const std::string& aUDN, const std::string& aLocation)
{
    const std::string nt = "urn:schemas-upnp-org:device:MediaServer:1";
    return "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nCACHE-CONTROL: max-age=86400\r\nLOCATION: " +
           aLocation + "\r\nSERVER: Linux UPnP/1.0 Hostile/1\r\nNT: " + nt + "\r\nUSN: uuid:" + aUDN + "::" + nt +
           "\r\nNTS: ssdp:alive\r\n\r\n";
}

// Sends advertisements to the SSDP client's port on 127.0.0.1.
class Advertiser {
public:
    explicit Advertiser(uint16_t aPort) : mFd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        mTo.sin_family = AF_INET;
        mTo.sin_port = htons(aPort);
        mTo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~Advertiser() { close(mFd); }
    void Send(const std::string& aText)
    {
        sendto(mFd, aText.data(), aText.size(), 0, reinterpret_cast<const sockaddr*>(&mTo), sizeof mTo);
    }

private:
    int mFd;
    sockaddr_in mTo{};
};

} // namespace

TEST(GenericCPHostile, ADiscoveryFloodDoesNotHideANewDevice)
{
    const char* const kKnownUDN = "4d696e69-444c-164e-9d41-b827eb000001";
    const char* const kNewUDN = "6d656469-6172-656e-6465-720000000001";
    SilentPorts silent("127.0.0.2", 64);
    ASSERT_EQ(silent.mPorts.size(), 64u);
    FakeDevice known;
    ASSERT_TRUE(known.Start(FakeDeviceSpec({{"/rootDesc.xml", "minidlna/rootDesc.xml"},
                                            {"/ContentDir.xml", "minidlna/ContentDir.xml"},
                                            {"/ConnectionMgr.xml", "minidlna/ConnectionMgr.xml"},
                                            {"/X_MS_MediaReceiverRegistrar.xml",
                                             "minidlna/X_MS_MediaReceiverRegistrar.xml"}})))
        << known.Error();
    FakeDevice fresh;
    ASSERT_TRUE(fresh.Start(FakeDeviceSpec({{"/d.xml", "gmediarender/description.xml"},
                                            {"/upnp/rendertransportSCPD.xml", "gmediarender/transport.xml"},
                                            {"/upnp/renderconnmgrSCPD.xml", "gmediarender/connmgr.xml"},
                                            {"/upnp/rendercontrolSCPD.xml", "gmediarender/control.xml"}})))
        << fresh.Error();
    zoSocketPolicy_t* policy = zoSocketPolicy_New(0, nullptr);
    zoSocketPolicy_SetFilter(policy, "127.0.0.1", 1);
    for (size_t flood : {256u, 10000u}) {
        RunningControlPoint::Options o;
        o.mNoSSDP = false;
        o.mPolicy = policy;
        o.mSSDPPort = FreeUdpPort();
        RunningControlPoint cp(o); // test clock: the silent fetches never time out
        Advertiser ssdp(o.mSSDPPort);
        ssdp.Send(AliveText(kKnownUDN, known.Url("/rootDesc.xml")));
        ASSERT_TRUE(cp.WaitAdded(1));
        auto full = [&] { return ILibHashTree_GetCount(static_cast<ILibHashTree*>(cp.CP()->mProbingTable)) >= 255; };
        // A datagram the loop had no room for on a loaded machine is made up
        // for by further ones (bounded) until the flood has filled the table.
        size_t sent = 0;
        while (sent < flood || (sent < flood + 1024 && !cp.Runner().WaitFor(full, 500))) {
            for (int i = 0; i < 16; ++i, ++sent) {
                char udn[64];
                snprintf(udn, sizeof udn, "%08x-flood-%zu", (unsigned)rand(), sent);
                ssdp.Send(AliveText(udn, "http://127.0.0.2:" + std::to_string(silent.mPorts[sent % 64]) + "/d.xml"));
            }
            usleep(2000); // let the loop drain the socket, as a flood over the network would arrive
        }
        ASSERT_TRUE(cp.Runner().WaitFor(full, 10000))
            << cp.ProbingTableCount() << " probing, " << cp.DeviceTableCount() << " device-table keys after "
            << sent << " UDNs";
        usleep(200 * 1000);
        auto start = Clock::now();
        ssdp.Send(AliveText(kNewUDN, fresh.Url("/d.xml")));
        bool found = cp.WaitAdded(2, 3000);
        long ms = (long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        std::printf("flood of %zu unconfirmed UDNs: new device %s after %ld ms\n", flood,
                    found ? "announced" : "NOT announced", ms);
        EXPECT_TRUE(found) << flood << " flooding UDNs hid the new device";
        EXPECT_TRUE(cp.Removed().empty());
        UPnPDevice* stays = cp.Device(kKnownUDN);
        EXPECT_NE(stays, nullptr) << "a known device was displaced";
        if (stays != nullptr)
            GenericCP_Release(stays);
        cp.Stop();
    }
    zoSocketPolicy_Delete(policy);
}
