/*
 * Takes a control point through whole discoveries: advertisements go in, descriptions are fetched
 * from a fake HTTP device, and the tests watch devices being added and removed. After the
 * description come the service descriptions (SCPDs), and only then is the device announced. Timers
 * are driven with Advance, so that ages and delays up to a day can be tested, while the waits on
 * requests and callbacks follow the real exchange. Where several advertisements must be in before
 * any answer is handled, a test calls GenericCP_DiscoverySink repeatedly inside one Run. Whoever
 * gets a device from cp.Device has to release it.
 */
#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/zoLog/zoMemory.h"
#include "support/FakeDevice.h"
#include "support/GenericCPTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include "platform/ILib/ILibHashTree.h"
#include <algorithm>

#include <string>
#include <vector>

namespace {

const char* const kServerUDN = "4d696e69-444c-164e-9d41-b827eb000001";

// Pairs of the path served and the file that answers it: the device description and its three
// SCPDs.
std::vector<std::pair<std::string, std::string>> MiniDlnaFiles()
{
    return {{"/rootDesc.xml", "minidlna/rootDesc.xml"},
            {"/ContentDir.xml", "minidlna/ContentDir.xml"},
            {"/ConnectionMgr.xml", "minidlna/ConnectionMgr.xml"},
            {"/X_MS_MediaReceiverRegistrar.xml", "minidlna/X_MS_MediaReceiverRegistrar.xml"}};
}

std::string FirstLine(const std::string& aRequest)
{
    // Without a line end, find gives npos and the whole request comes back.
    return aRequest.substr(0, aRequest.find("\r\n"));
}

} // namespace

TEST(GenericCPDiscovery, MiniDlnaIsDescribedAndAnnouncedWithItsServices)
{
    FakeDevice device;
    ASSERT_TRUE(device.Start(FakeDeviceSpec(MiniDlnaFiles()))) << device.Error();
    RunningControlPoint cp;
    cp.Advertise(kServerUDN, device.Url("/rootDesc.xml"));
    ASSERT_TRUE(cp.WaitAdded(1));
    EXPECT_EQ(cp.Added(), std::vector<std::string>{kServerUDN});

    std::vector<std::string> requests = device.Requests();
    // One request for the description and one for each of the three services.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0], "GET /rootDesc.xml HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(device.Port()) +
                               "\r\nUser-Agent: OndexTest/1.0 UPnP/1.0\r\n\r\n");
    std::vector<std::string> scpds;
    for (size_t i = 1; i < requests.size(); ++i)
        scpds.push_back(FirstLine(requests[i]));
    // Only the description has a fixed place; sorting keeps the test independent of the order in
    // which the SCPDs are requested.
    std::sort(scpds.begin(), scpds.end());
    EXPECT_EQ(scpds, (std::vector<std::string>{"GET /ConnectionMgr.xml HTTP/1.1", "GET /ContentDir.xml HTTP/1.1",
                                               "GET /X_MS_MediaReceiverRegistrar.xml HTTP/1.1"}));

    UPnPDevice* d = cp.Device(kServerUDN);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->mLocalInterfaceAddress, "127.0.0.1");
    EXPECT_STREQ(d->mServerText, "");
    EXPECT_EQ(d->mfAnnounced, 1);
    UPnPService* cds = GenericCP_GetService(d, "urn:schemas-upnp-org:service:ContentDirectory:1");
    ASSERT_NE(cds, nullptr);
    EXPECT_NE(GenericCP_HasAction(cds, "Browse"), 0);
    EXPECT_STREQ(cds->mControlURL, device.Url("/ctl/ContentDir").c_str());
    // Table: UDN and location keys, each device with its table and upper-layer references.
    EXPECT_EQ(cp.DeviceTableCount(), 2);
    EXPECT_EQ(cp.ProbingTableCount(), 0);
    // The table's reference, the upper layer's and the one that cp.Device took for this test.
    EXPECT_EQ(d->mReferenceCount, 3);
    GenericCP_Release(d);

    // Stopping reports devices that are still announced as removed, with a reason of its own.
    cp.Stop();
    EXPECT_EQ(cp.Removed(), (std::vector<std::pair<std::string, int>>{{kServerUDN, kGenericCP_Removal_Stopping}}));
}

TEST(GenericCPDiscovery, AdvertisementsThatChangeNothing)
{
    RunningControlPoint cp;
    // An empty UDN, an empty location and a maximum age of zero or less each make an advertisement
    // void. Had one been accepted, the tables checked below would hold an entry.
    cp.Advertise("", "http://127.0.0.1:1/d.xml");
    cp.Advertise("u-1", "");
    cp.Advertise("u-1", "http://127.0.0.1:1/d.xml", 0);
    cp.Advertise("u-1", "http://127.0.0.1:1/d.xml", -5);
    cp.ByeBye("unknown");
    EXPECT_EQ(cp.DeviceTableCount(), 0);
    EXPECT_EQ(cp.ProbingTableCount(), 0);
    EXPECT_EQ(GenericCP_AddDeviceNoSSDP(cp.CP(), "uuid:x", "http://127.0.0.1:1/", "urn:x"), -1);
    EXPECT_EQ(GenericCP_RemoveDeviceNoSSDP(cp.CP(), "uuid:x", ""), -1);
}

TEST(GenericCPDiscovery, SecondLocationIsFetchedWhenTheFirstFails)
{
    FakeDevice device;
    ASSERT_TRUE(device.Start(FakeDeviceSpec(
        {{"/b/rootDesc.xml", "minidlna/rootDesc.xml"}},
        {"\"/a/rootDesc.xml\": {\"status\": 500, \"reason\": \"Internal Server Error\"}"})))
        << device.Error();
    RunningControlPoint cp;
    // Both announced before any answer can be handled (one loop pass).
    cp.Runner().Run([&] {
        std::string a = device.Url("/a/rootDesc.xml"), b = device.Url("/b/rootDesc.xml");
        // Locations are tried in the order they were advertised, so /a, which answers 500, is
        // fetched before /b.
        GenericCP_DiscoverySink(nullptr, kServerUDN, 1, a.c_str(), 1800, 2, cp.CP());
        GenericCP_DiscoverySink(nullptr, kServerUDN, 1, b.c_str(), 1800, 2, cp.CP());
    });
    ASSERT_TRUE(cp.WaitAdded(1));
    std::vector<std::string> requests = device.Requests();
    // At least two, because SCPD requests follow the two descriptions.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(FirstLine(requests[0]), "GET /a/rootDesc.xml HTTP/1.1");
    EXPECT_EQ(FirstLine(requests[1]), "GET /b/rootDesc.xml HTTP/1.1");
    UPnPDevice* d = cp.Device(kServerUDN);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::string(d->mLocationURL), device.Url("/b/rootDesc.xml"));
    GenericCP_Release(d);
    EXPECT_EQ(cp.ProbingTableCount(), 0);
    // UDN and the location that worked; the failed location is forgotten.
    EXPECT_EQ(cp.DeviceTableCount(), 2);
}

TEST(GenericCPDiscovery, FailedFetchIsRetriedWithDoubledTimeOut)
{
    FakeDevice device;
    ASSERT_TRUE(device.Start(FakeDeviceSpec(
        {}, {}, "[{\"status\": 503}, {\"status\": 503}, {\"file\": \"handmade/broken-service.xml\"}]")))
        << device.Error();
    RunningControlPoint::Options options;
    // Two retries make three tries in all. Each failure takes one retry away and doubles the
    // time-out: 2 and 4 become 1 and 8, then 0 and 16, as the log lines below show.
    options.mRetries = 2;
    options.mTimeout = 4;
    RunningControlPoint cp(options);
    LogCapture capture;
    std::string location = device.Url("/desc.xml");
    cp.Advertise("broken-0001", location);
    ASSERT_TRUE(cp.WaitAdded(1));
    EXPECT_EQ(device.Requests().size(), 3u + 2u);  // three tries, then two SCPDs
    EXPECT_GE(capture.Count("      |-- Location=" + location + " Retries=1 Timeout=8\n"), 1u);
    EXPECT_GE(capture.Count("      |-- Location=" + location + " Retries=0 Timeout=16\n"), 1u);
    // The third try succeeds, so only two failures are logged.
    EXPECT_EQ(capture.Count("Unable to get device description while discovering device (UDN=broken-0001)"), 2u);
}

TEST(GenericCPDiscovery, FetchIsGivenUpAfterItsRetries)
{
    FakeDevice device;
    ASSERT_TRUE(device.Start("{\"default\": {\"status\": 404, \"reason\": \"Not Found\"}}")) << device.Error();
    RunningControlPoint::Options options;
    // One retry means two requests before the location is given up.
    options.mRetries = 1;
    RunningControlPoint cp(options);
    cp.Advertise("u-gone", device.Url("/desc.xml"));
    ASSERT_TRUE(device.WaitForRequests(2));
    // The second request reaching the peer does not mean that its answer has been handled; the
    // probe leaves the table only after that.
    ASSERT_TRUE(cp.Runner().WaitFor([&] { return ILibHashTree_GetCount(cp.CP()->mProbingTable) == 0; }));
    EXPECT_EQ(cp.DeviceTableCount(), 0);
    EXPECT_TRUE(cp.Added().empty());
    // A later advertisement starts afresh.
    cp.Advertise("u-gone", device.Url("/desc.xml"));
    // Two requests came from the first discovery, so a third can only belong to the new one.
    EXPECT_TRUE(device.WaitForRequests(3));
}

TEST(GenericCPDiscovery, ByeByeDuringTheFetchDropsItWithoutRetry)
{
    FakeDevice device;
    ASSERT_TRUE(device.Start(FakeDeviceSpec({}, {"\"/slow.xml\": {\"delay_ms\": 3000, \"body\": \"<root/>\"}"})))
        << device.Error();
    RunningControlPoint::Options options;
    // Retries left over and a second location are two reasons to fetch again, and the byebye has
    // to stop both.
    options.mRetries = 3;
    RunningControlPoint cp(options);
    cp.Runner().Run([&] {
        std::string a = device.Url("/slow.xml"), b = device.Url("/other.xml");
        GenericCP_DiscoverySink(nullptr, "u-bye", 1, a.c_str(), 1800, 2, cp.CP());
        GenericCP_DiscoverySink(nullptr, "u-bye", 1, b.c_str(), 1800, 2, cp.CP());
    });
    // The byebye must find the fetch in flight; the answer is held back for 3 seconds.
    ASSERT_TRUE(device.WaitForRequests(1));
    cp.ByeBye("u-bye");
    EXPECT_EQ(cp.DeviceTableCount(), 0);
    EXPECT_EQ(cp.ProbingTableCount(), 0);
    // The cancelled answer arrives and nothing is fetched again.
    cp.Runner().Advance(100);
    // Waits a short while for a second request that must not come.
    EXPECT_FALSE(device.WaitForRequests(2, 200));
    EXPECT_TRUE(cp.Added().empty());
}

// Each case gives the ConnectionManager SCPD a different answer while ContentDirectory gets a good
// one, so the outcome depends on that one answer alone.
TEST(GenericCPDiscovery, ServiceDescriptionAnswers)
{
    struct Case {
        const char* mName;
        // Raw JSON, pasted into the route as it stands.
        const char* mCMAnswer;   // answer for the ConnectionManager SCPD
        bool mAnnounced;
    } cases[] = {
        {"404 counts as a service without SCPD", "{\"status\": 404, \"reason\": \"Not Found\"}", true},
        {"500 removes the device", "{\"status\": 500, \"reason\": \"Internal Server Error\"}", false},
        {"not XML removes the device", "{\"body\": \"<scpd><actionList>\"}", false},
        {"empty 2xx body is accepted", "{\"body\": \"\"}", true},
        {"connection reset removes the device", "{\"reset\": true}", false},
    };
    // One device serves every case under its own directory.
    std::vector<std::string> routes;
    int n = 0;
    for (const auto& c : cases) {
        std::string dir = "/case" + std::to_string(n++) + "/";
        // The UDN is the directory without its slashes: "/case0/" has 7 characters, and 5 from
        // index 1 on give "case0". The SCPD addresses are relative, so they resolve to the
        // directory of their own description.
        std::string desc =
            "<root><device><UDN>uuid:" + dir.substr(1, dir.size() - 2) + "</UDN><serviceList>"
            "<service><serviceType>urn:schemas-upnp-org:service:ContentDirectory:1</serviceType>"
            "<SCPDURL>cd.xml</SCPDURL><controlURL>cd</controlURL><eventSubURL>cde</eventSubURL></service>"
            "<service><serviceType>urn:schemas-upnp-org:service:ConnectionManager:1</serviceType>"
            "<SCPDURL>cm.xml</SCPDURL><controlURL>cm</controlURL><eventSubURL>cme</eventSubURL></service>"
            "</serviceList></device></root>";
        routes.push_back("\"" + dir + "desc.xml\": {\"body\": " + FakeDevice::Quote(desc) + "}");
        routes.push_back("\"" + dir + "cd.xml\": {\"file\": \"minidlna/ContentDir.xml\"}");
        routes.push_back("\"" + dir + "cm.xml\": " + c.mCMAnswer);
    }
    FakeDevice device;
    ASSERT_TRUE(device.Start(FakeDeviceSpec({}, routes))) << device.Error();
    RunningControlPoint cp;
    // Counts again from zero to meet the same directories in the same order.
    n = 0;
    size_t announced = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        std::string udn = "case" + std::to_string(n++);
        cp.Advertise(udn, device.Url("/" + udn + "/desc.xml"));
        // Every case takes three requests, a description and two SCPDs, and n has already been
        // advanced: the first case waits for 3, the second for 6.
        ASSERT_TRUE(device.WaitForRequests((size_t)n * 3));
        if (c.mAnnounced) {
            ASSERT_TRUE(cp.WaitAdded(++announced));
            UPnPDevice* d = cp.Device(udn);
            ASSERT_NE(d, nullptr);
            UPnPService* cm = GenericCP_GetService(d, "urn:schemas-upnp-org:service:ConnectionManager:1");
            ASSERT_NE(cm, nullptr);
            // The service is kept but has neither actions nor state variables, while the other one
            // still has its Browse action.
            EXPECT_EQ(cm->mActions, nullptr);
            EXPECT_EQ(cm->mStateVariables, nullptr);
            EXPECT_NE(GenericCP_HasAction(GenericCP_GetService(d, "urn:schemas-upnp-org:service:ContentDirectory:1"),
                                          "Browse"),
                      0);
            GenericCP_Release(d);
        } else {
            // Devices announced by earlier cases stay tracked, so the count has to fall back to
            // their number and not to zero.
            ASSERT_TRUE(cp.Runner().WaitFor([&] {
                return ILibHasEntry(cp.CP()->mDeviceTable, udn.c_str(), (int)udn.size()) == 0 &&
                       GenericCP_DeviceTracker_Count(cp.CP()->mTracker) == (int)announced;
            }));
            EXPECT_EQ(cp.Added().size(), announced);
            // A device that was never announced must not be reported as removed either.
            EXPECT_TRUE(cp.Removed().empty());
        }
    }
}

TEST(GenericCPDiscovery, MaxAgeExpiryRemovesWithReasonThree)
{
    FakeDevice device;
    ASSERT_TRUE(device.Start(FakeDeviceSpec({{"/d.xml", "gmediarender/description.xml"}},
                                            {"\"/upnp/rendertransportSCPD.xml\": {\"file\": "
                                             "\"gmediarender/transport.xml\"}"},
                                            "")))
        << device.Error();
    RunningControlPoint cp;
    const char* udn = "6d656469-6172-656e-6465-720000000001";
    // The maximum age is in seconds, while Advance counts milliseconds.
    cp.Advertise(udn, device.Url("/d.xml"), 100);
    ASSERT_TRUE(cp.WaitAdded(1));
    cp.Runner().Advance(60 * 1000);
    // A refresh re-arms the timer.
    cp.Advertise(udn, device.Url("/d.xml"), 100);
    // 120 s after the first advertisement but only 60 s after the refresh, so the device must
    // still be there.
    cp.Runner().Advance(60 * 1000);
    EXPECT_TRUE(cp.Removed().empty());
    // Brings the time since the refresh to exactly 100 s.
    cp.Runner().Advance(40 * 1000);
    ASSERT_TRUE(cp.WaitRemoved(1));
    EXPECT_EQ(cp.Removed()[0].second, kGenericCP_Removal_Expired);
    EXPECT_EQ(cp.DeviceTableCount(), 0);
}

TEST(GenericCPDiscovery, HugeMaxAgeIsClampedToADay)
{
    FakeDevice device;
    ASSERT_TRUE(device.Start(FakeDeviceSpec({{"/d.xml", "handmade/embedded.xml"}}))) << device.Error();
    RunningControlPoint cp;
    // This many seconds would overflow a 32-bit count of milliseconds.
    cp.Advertise("deep-0003", device.Url("/d.xml"), 0x7FFFFFFF);
    ASSERT_TRUE(cp.WaitAdded(1));
    // A time-out that had overflowed could fire at once, so the device is first checked after one
    // second. A full day more must then be enough to expire it.
    cp.Runner().Advance(1000);
    EXPECT_TRUE(cp.Removed().empty());
    cp.Runner().Advance(86400ull * 1000);
    ASSERT_TRUE(cp.WaitRemoved(1));
    EXPECT_EQ(cp.Removed()[0].second, kGenericCP_Removal_Expired);
}

TEST(GenericCPDiscovery, RelocationAfterElevenSecondsAndSevenSecondsLater)
{
    FakeDevice device;
    ASSERT_TRUE(device.Start(FakeDeviceSpec({{"/a.xml", "handmade/embedded.xml"}, {"/b.xml", "handmade/embedded.xml"}})))
        << device.Error();
    RunningControlPoint cp;
    const std::string a = device.Url("/a.xml"), b = device.Url("/b.xml");
    cp.Advertise("deep-0003", a);
    ASSERT_TRUE(cp.WaitAdded(1));
    // Within 11 s of the last advertisement at the known location: ignored.
    cp.Runner().Advance(5000);
    // Only 5 s have passed since the advertisement from the known location, so this one arms
    // nothing. Had it done so, the 8 s that follow would have run past the 7 s delay.
    cp.Advertise("deep-0003", b);
    cp.Runner().Advance(8000);
    EXPECT_TRUE(cp.Removed().empty());
    // 13 s later: re-discovered there 7 s later.
    cp.Advertise("deep-0003", b);
    // One millisecond short of the delay, so that the next step shows the exact limit.
    cp.Runner().Advance(6999);
    EXPECT_TRUE(cp.Removed().empty());
    cp.Runner().Advance(1);
    ASSERT_TRUE(cp.WaitRemoved(1));
    // The move is reported as a byebye followed by a second announcement, this time with the new
    // location.
    EXPECT_EQ(cp.Removed()[0].second, kGenericCP_Removal_ByeBye);
    ASSERT_TRUE(cp.WaitAdded(2));
    UPnPDevice* d = cp.Device("deep-0003");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::string(d->mLocationURL), b);
    GenericCP_Release(d);
}

TEST(GenericCPDiscovery, KnownLocationWithinSevenSecondsCancelsTheRelocation)
{
    FakeDevice device;
    ASSERT_TRUE(device.Start(FakeDeviceSpec({{"/a.xml", "handmade/embedded.xml"}}))) << device.Error();
    RunningControlPoint cp;
    const std::string a = device.Url("/a.xml");
    cp.Advertise("deep-0003", a);
    ASSERT_TRUE(cp.WaitAdded(1));
    // Past the 11 s limit, so the advertisement from elsewhere does arm the relocation.
    cp.Runner().Advance(12000);
    cp.Advertise("deep-0003", device.Url("/elsewhere.xml"));
    cp.Runner().Advance(3000);
    // Comes 3 s into the 7 s delay, and the old location being alive calls the move off. The 10 s
    // after it would have covered the rest of the delay.
    cp.Advertise("deep-0003", a);
    cp.Runner().Advance(10000);
    EXPECT_TRUE(cp.Removed().empty());
    EXPECT_EQ(cp.Added().size(), 1u);
}

TEST(GenericCPDiscovery, ByeByeRemovesAnnouncedDeviceWithReasonTwo)
{
    FakeDevice device;
    ASSERT_TRUE(device.Start(FakeDeviceSpec({{"/a.xml", "handmade/embedded.xml"}}))) << device.Error();
    RunningControlPoint cp;
    cp.Advertise("deep-0003", device.Url("/a.xml"));
    ASSERT_TRUE(cp.WaitAdded(1));
    cp.ByeBye("deep-0003");
    ASSERT_TRUE(cp.WaitRemoved(1));
    EXPECT_EQ(cp.Removed()[0].second, kGenericCP_Removal_ByeBye);
    EXPECT_EQ(cp.DeviceTableCount(), 0);
    // The byebye dropped the last reference, so the tracker has let go of the device too.
    EXPECT_EQ(GenericCP_DeviceTracker_Count(cp.CP()->mTracker), 0);
    // A second removal request only logs.
    cp.ByeBye("deep-0003");
    EXPECT_EQ(cp.Removed().size(), 1u);
}

TEST(GenericCPDiscovery, DevicesUnderDiscoveryAreBounded)
{
    FakeDevice device;
    // Slow answers keep the probes open while the flood comes in.
    ASSERT_TRUE(device.Start("{\"default\": {\"delay_ms\": 3000, \"body\": \"<root/>\"}}")) << device.Error();
    RunningControlPoint cp;
    LogCapture capture;
    cp.Runner().Run([&] {
        // Goes 20 over the limit, so many-0 to many-19 have to give way.
        for (int i = 0; i < kGenericCP_MaxProbingStates + 20; ++i) {
            std::string udn = "many-" + std::to_string(i);
            std::string location = device.Url("/" + udn + ".xml");
            GenericCP_DiscoverySink(nullptr, udn.c_str(), 1, location.c_str(), 1800, 2, cp.CP());
        }
    });
    EXPECT_EQ(cp.ProbingTableCount(), (int)kGenericCP_MaxProbingStates);
    // Unconfirmed UDNs give way, oldest first, to new ones.
    EXPECT_EQ(capture.Count("Too many devices under discovery, dropping unconfirmed"), 20u);
    // Both start with the value that fails, so the checks cannot pass unless the lookups ran. The
    // name many-275 is the last one only with a limit of 256 and has to follow the constant if
    // that changes; 6 and 8 are the key lengths.
    bool oldestKept = true, newestKept = false;
    cp.Runner().Run([&] {
        ILibHashTree* probing = static_cast<ILibHashTree*>(cp.CP()->mProbingTable);
        oldestKept = ILibHasEntry(probing, "many-0", 6) != 0;
        newestKept = ILibHasEntry(probing, "many-275", 8) != 0;
    });
    EXPECT_FALSE(oldestKept);
    EXPECT_TRUE(newestKept);
}

TEST(GenericCPDiscovery, LocationsOfOneDeviceAreBounded)
{
    // A flood of locations for one UDN, under discovery or known, keeps a
    // bounded number of them.
    FakeDevice device;
    ASSERT_TRUE(device.Start("{\"default\": {\"delay_ms\": 3000, \"body\": \"<root/>\"}}")) << device.Error();
    RunningControlPoint cp;
    cp.Runner().Run([&] {
        for (int i = 0; i < 200; ++i) {
            std::string location = device.Url("/flood-" + std::to_string(i) + ".xml");
            GenericCP_DiscoverySink(nullptr, "u-flood", 1, location.c_str(), 1800, 2, cp.CP());
        }
    });
    // All 200 locations belong to one UDN and share a single probe.
    EXPECT_EQ(cp.ProbingTableCount(), 1);
    // One entry for the UDN, and one for each location that is kept.
    EXPECT_LE(cp.DeviceTableCount(), 1 + (int)kGenericCP_MaxLocations);
}

TEST(GenericCPDiscovery, ByeByeWhileServiceDescriptionsAreFetchedRemovesSilently)
{
    FakeDevice device;
    ASSERT_TRUE(device.Start(FakeDeviceSpec(
        {{"/rootDesc.xml", "minidlna/rootDesc.xml"}},
        {"\"/ContentDir.xml\": {\"delay_ms\": 3000, \"file\": \"minidlna/ContentDir.xml\"}",
         "\"/ConnectionMgr.xml\": {\"delay_ms\": 3000, \"file\": \"minidlna/ConnectionMgr.xml\"}",
         "\"/X_MS_MediaReceiverRegistrar.xml\": {\"delay_ms\": 3000, \"file\": "
         "\"minidlna/X_MS_MediaReceiverRegistrar.xml\"}"})))
        << device.Error();
    RunningControlPoint cp;
    cp.Advertise(kServerUDN, device.Url("/rootDesc.xml"));
    ASSERT_TRUE(device.WaitForRequests(2));
    // The probe's entry goes once the description has been handled, so from here on the byebye
    // meets the device itself and not its probe.
    ASSERT_TRUE(cp.Runner().WaitFor([&] { return ILibHashTree_GetCount(cp.CP()->mProbingTable) == 0; }));
    cp.ByeBye(kServerUDN);
    // No callback and no stored reason; every request's reference is gone.
    ASSERT_TRUE(cp.Runner().WaitFor([&] { return GenericCP_DeviceTracker_Count(cp.CP()->mTracker) == 0; }));
    // Since the device was never announced, its removal is not reported either.
    EXPECT_TRUE(cp.Added().empty());
    EXPECT_TRUE(cp.Removed().empty());
    EXPECT_EQ(cp.DeviceTableCount(), 0);
}

TEST(GenericCPDiscovery, UnusableLocationLeadsToTheNextOne)
{
    // The first fetch fails with a retry left; the next location in turn has
    // an address that cannot be used, so the retry follows at once.
    FakeDevice device;
    // Successive answers: the first fetch gets a 500, the second a usable description.
    ASSERT_TRUE(device.Start(FakeDeviceSpec({}, {}, "[{\"status\": 500}, {\"file\": \"handmade/embedded.xml\"}]")))
        << device.Error();
    RunningControlPoint::Options options;
    options.mRetries = 1;
    RunningControlPoint cp(options);
    cp.Runner().Run([&] {
        std::string a = device.Url("/a.xml");
        GenericCP_DiscoverySink(nullptr, "deep-0003", 1, a.c_str(), 1800, 2, cp.CP());
        // 999 does not fit in an IPv4 octet, so no request can be sent to this address. The retry
        // therefore goes back to /a.xml, which now gets the second answer.
        GenericCP_DiscoverySink(nullptr, "deep-0003", 1, "http://999.1.1.1:80/b.xml", 1800, 2, cp.CP());
    });
    ASSERT_TRUE(cp.WaitAdded(1));
    EXPECT_EQ(cp.ProbingTableCount(), 0);
    // The UDN and the one location that worked.
    EXPECT_EQ(cp.DeviceTableCount(), 2);
}

// With a maximum age of 100 s and an advertisement of kind 1 at 60 s, the device is gone at 120 s
// if the flag is off. With the flag on it would last until 160 s.
TEST(GenericCPDiscovery, KindOneAdvertisementsRefreshOnlyWithTheirFlag)
{
    FakeDevice device;
    ASSERT_TRUE(device.Start(FakeDeviceSpec({{"/d.xml", "handmade/embedded.xml"}}))) << device.Error();
    for (int flag : {0, 1}) {
        SCOPED_TRACE(flag);
        RunningControlPoint cp;
        // Set on the loop thread before the first advertisement arrives.
        cp.Runner().Run([&] { cp.CP()->mfKind1Refresh = flag; });
        // Adds the device with the default kind, so the two rounds differ only in how the later
        // advertisement is treated.
        cp.Advertise("deep-0003", device.Url("/d.xml"), 100);
        ASSERT_TRUE(cp.WaitAdded(1));
        cp.Runner().Advance(60 * 1000);
        cp.Advertise("deep-0003", device.Url("/d.xml"), 100, 1);
        cp.Runner().Advance(60 * 1000);
        if (flag == 0) {
            ASSERT_TRUE(cp.WaitRemoved(1));
            EXPECT_EQ(cp.Removed()[0].second, kGenericCP_Removal_Expired);
        } else {
            EXPECT_TRUE(cp.Removed().empty());
        }
    }
}

// Without services there are no SCPDs to wait for, so the announcement comes while the description
// is still being handled, and the callback removes the device within that step.
TEST(GenericCPDiscovery, DeviceWithoutServicesRemovedInItsOwnAnnouncementIsAnnouncedOnce)
{
    FakeDevice device;
    ASSERT_TRUE(device.Start(FakeDeviceSpec(
        {}, {"\"/bare.xml\": {\"body\": " +
             FakeDevice::Quote("<root><device><UDN>uuid:bare-0001</UDN><friendlyName>Bare</friendlyName>"
                               "</device></root>") +
             "}"})))
        << device.Error();
    RunningControlPoint::Options options;
    // With retries left, a removal mistaken for a failed fetch would show up as a second request.
    options.mRetries = 2;
    options.mOnAdded = [](UPnPDevice* aDevice) {
        GenericCP_RemoveDevice(aDevice->mCP, aDevice, 0, kGenericCP_Removal_ByeBye);
    };
    RunningControlPoint cp(options);
    cp.Advertise("bare-0001", device.Url("/bare.xml"));
    ASSERT_TRUE(cp.WaitAdded(1));
    // Whatever a second fetch would bring has had its time.
    EXPECT_FALSE(device.WaitForRequests(2, 500));
    // A second announcement would mean that the removed device had been taken up again.
    EXPECT_FALSE(cp.WaitAdded(2, 300));
    EXPECT_EQ(cp.Added().size(), 1u);
    EXPECT_EQ(cp.ProbingTableCount(), 0);
    EXPECT_EQ(cp.DeviceTableCount(), 0);
}
