/*
 * Exercises the control point from discovery to removal, against minidlna and against a scripted
 * HTTP device. Devices enter by real multicast, by hand, or by a direct call of the discovery sink
 * on the chain; the tests then read the lists of added and removed devices and the sizes of the
 * internal tables. Subscription callbacks append lines to a global list that the test polls. Where
 * a test supplies a socket policy, the control point lives in an inner block, so it is destroyed
 * before the policy is deleted.
 */
#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibSSDPClient.h"
#include "platform/zo/zoSocketPolicy.h"
#include "platform/zoLog/zoMemory.h"
#include "support/FakeDevice.h"
#include "support/GenericCPTestSupport.h"
#include "support/MiniDlna.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

// The control-point engine against Debian's minidlna, inside the network
// namespace that run-in-netns.sh makes (loopback only).

namespace {

const char* const kCDS = "urn:schemas-upnp-org:service:ContentDirectory:1";

// Guards gResults, which callbacks fill while a test waits. The list is global and keeps its lines
// until a test clears it.
std::mutex gMutex;
std::vector<std::string> gResults;

// Writes one line per callback: the tag passed as user value, the success flag and the
// subscription ID, or "-" if the service has none. A successful unsubscribe tagged "unsubscribe"
// thus gives "unsubscribe 1 -". aUser must point to a C string.
void OnResult(UPnPService* aService, void* aUser, int aSuccess)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gResults.push_back(std::string(static_cast<const char*>(aUser)) + " " + std::to_string(aSuccess) + " " +
                       (aService->mSID != nullptr ? aService->mSID : "-"));
}

size_t ResultCount()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gResults.size();
}

// Looks past the device itself: a service has actions only after its own description was fetched
// and parsed, so this shows that the whole chain of requests has finished.
void ExpectMediaServer(UPnPDevice* aDevice)
{
    ASSERT_NE(aDevice, nullptr);
    int services = 0;
    for (UPnPService* s = aDevice->mFirstService; s != nullptr; s = s->mNext) {
        ++services;
        EXPECT_NE(s->mActions, nullptr) << s->mServiceType;
    }
    EXPECT_EQ(services, 3);
    EXPECT_NE(GenericCP_HasAction(GenericCP_GetService(aDevice, kCDS), "Browse"), 0);
    EXPECT_STREQ(aDevice->mLocalInterfaceAddress, "127.0.0.1");
    EXPECT_NE(std::string(aDevice->mServerText).find("MiniDLNA"), std::string::npos);
}

} // namespace

TEST(GenericCPNetnsTest, MediaServerFoundBySSDPAndRemovedWhenStopped)
{
    MiniDlna server;
    MiniDlna::Options options;
    options.notifyInterval = 5;
    if (!server.Start(options))
        GTEST_SKIP() << "SKIPPED: " << server.Error();
    zoSocketPolicy_t* policy = zoSocketPolicy_New(0, nullptr);
    {
        RunningControlPoint::Options o;
        o.mNoSSDP = false;
        // The server sends its NOTIFYs in real time, so the control point's clock has to run along
        // with it.
        o.mRealClock = true;
        o.mPolicy = policy;
        RunningControlPoint cp(o);
        ASSERT_NE(cp.CP()->mSSDPClient, nullptr);
        bool added = false;
        // Search datagrams can be lost, so the search is repeated up to ten times, each with a
        // wait of one second.
        for (int i = 0; i < 10 && !added; ++i) {
            ILibSSDPClientModule_SearchAgain(cp.CP()->mSSDPClient);
            added = cp.WaitAdded(1, 1000);
        }
        ASSERT_TRUE(added);
        std::string udn = cp.Added()[0];
        UPnPDevice* d = cp.Device(udn);
        ExpectMediaServer(d);
        EXPECT_EQ(std::string(d->mLocationURL), server.DescriptionUrl());
        // Balances the reference obtained through cp.Device, so that the test does not keep the
        // device alive past its removal.
        GenericCP_Release(d);
        // Further alive messages refresh it without a second announcement.
        std::this_thread::sleep_for(std::chrono::seconds(6));
        // The 6 second sleep is longer than the 5 second notify interval, so at least one more
        // round has arrived by now.
        EXPECT_EQ(cp.Added().size(), 1u);
        server.Stop();
        ASSERT_TRUE(cp.WaitRemoved(1, 5000));
        // The recorded reason tells a goodbye message from a device that merely expired.
        EXPECT_EQ(cp.Removed()[0], std::make_pair(udn, (int)kGenericCP_Removal_ByeBye));
        EXPECT_EQ(cp.DeviceTableCount(), 0);
    }
    zoSocketPolicy_Delete(policy);
}

TEST(GenericCPNetnsTest, MediaServerAddedByHandAcceptsSubscribeRenewalAndUnsubscribe)
{
    MiniDlna server;
    if (!server.Start())
        GTEST_SKIP() << "SKIPPED: " << server.Error();
    RunningControlPoint::Options o;
    // Enables the client for devices added by hand. The clock is left at its default, so the
    // renewal below can be reached with Advance instead of real waiting.
    o.mNoManual = false;
    RunningControlPoint cp(o);
    ASSERT_NE(cp.CP()->mNoSSDPClient, nullptr);
    // The call itself succeeds even with a wrong UDN. The mismatch shows only after the
    // description has been fetched, so the test has to wait and see that nothing is added.
    ASSERT_EQ(GenericCP_AddDeviceNoSSDP(cp.CP(), "uuid:unknown", server.DescriptionUrl().c_str(),
                                        "urn:schemas-upnp-org:device:MediaServer:1"),
              0);
    // A wrong UDN is refused by the description check; the right one is read
    // from the server's description.
    ASSERT_FALSE(cp.WaitAdded(1, 500));
    std::string description;
    {
        FILE* f = popen(("curl -s " + server.DescriptionUrl()).c_str(), "r");
        ASSERT_NE(f, nullptr);
        char buffer[4096];
        size_t n;
        // fread does not terminate the buffer, so each block is appended with its length. A return
        // of 0 ends the loop.
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            description.append(buffer, n);
        pclose(f);
    }
    size_t at = description.find("<UDN>uuid:");
    ASSERT_NE(at, std::string::npos);
    // The opening tag and the prefix are 5 characters each, hence 10. With the tag at 100 and the
    // closing tag at 146, the text starts at 110 and is 36 characters long, the length of a UUID.
    std::string udn = description.substr(at + 10, description.find("</UDN>", at) - at - 10);
    // This call takes the UDN with its prefix, while cp.Device looks it up without.
    ASSERT_EQ(GenericCP_AddDeviceNoSSDP(cp.CP(), ("uuid:" + udn).c_str(), server.DescriptionUrl().c_str(),
                                        "urn:schemas-upnp-org:device:MediaServer:1"),
              0);
    ASSERT_TRUE(cp.WaitAdded(1));
    UPnPDevice* d = cp.Device(udn);
    ExpectMediaServer(d);
    UPnPService* cds = GenericCP_GetService(d, kCDS);
    {
        // Results are checked by index below, so lines from earlier use must be gone before the
        // first callback.
        std::lock_guard<std::mutex> lock(gMutex);
        gResults.clear();
    }
    // The tag is a string literal, so it is still valid when the callback comes later; the cast is
    // harmless because OnResult only reads it.
    GenericCP_SubscribeForUPnPEvents(cds, &OnResult, const_cast<char*>("subscribe"));
    ASSERT_TRUE(cp.Runner().WaitFor([] { return ResultCount() >= 1; }));
    std::string sid = cds->mSID != nullptr ? cds->mSID : "";
    EXPECT_EQ(gResults[0], "subscribe 1 " + sid);
    EXPECT_EQ(sid.compare(0, 5, "uuid:"), 0);
    // Renewal after half of the granted time; minidlna grants it again.
    cp.Runner().Advance(90 * 1000);
    ASSERT_TRUE(cp.Runner().WaitFor([&] { return cds->mSubscriptionState == kGenericCP_Subscription_Subscribed; }));
    // The same subscription ID shows that the subscription was renewed and not replaced by a new
    // one.
    EXPECT_STREQ(cds->mSID, sid.c_str());
    // A live subscription holds one reference to the device, which keeps it in existence while
    // events can arrive. It is given back after the unsubscribe, where the count is 0.
    EXPECT_EQ(d->mReferenceTiedToEvents, 1);
    EXPECT_TRUE(cp.Removed().empty());
    GenericCP_UnSubscribeUPnPEvents(cds, &OnResult, const_cast<char*>("unsubscribe"));
    ASSERT_TRUE(cp.Runner().WaitFor([] { return ResultCount() >= 2; }));
    EXPECT_EQ(gResults[1], "unsubscribe 1 -");
    EXPECT_EQ(d->mReferenceTiedToEvents, 0);
    // Comes after the last use of cds, which belongs to this device.
    GenericCP_Release(d);
    EXPECT_EQ(GenericCP_RemoveDeviceNoSSDP(cp.CP(), ("uuid:" + udn).c_str(), ""), 0);
    ASSERT_TRUE(cp.WaitRemoved(1));
    // Removal by hand is reported with the same reason as a goodbye, although no such message was
    // received.
    EXPECT_EQ(cp.Removed()[0].second, kGenericCP_Removal_ByeBye);
}

namespace {

std::string Alive(const std::string& aUDN, const std::string& aLocation)
{
    return "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nCACHE-CONTROL: max-age=1800\r\nLOCATION: " + aLocation +
           "\r\nNT: urn:schemas-upnp-org:device:MediaServer:1\r\nNTS: ssdp:alive\r\nSERVER: Linux/1.0 UPnP/1.0 "
           "Fake/1.0\r\nUSN: uuid:" + aUDN + "::urn:schemas-upnp-org:device:MediaServer:1\r\n\r\n";
}

// Builds one route entry for FakeDevice: JSON with a minimal description inside. aUDN is inserted
// without escaping, so it must be free of quotes and markup. The description names no services, so
// nothing further has to be fetched before the device can be added.
std::string Root(const std::string& aUDN)
{
    return "{\"body\": \"<root><device><UDN>uuid:" + aUDN + "</UDN><friendlyName>" + aUDN +
           "</friendlyName></device></root>\"}";
}

} // namespace

TEST(GenericCPNetnsTest, DeviceMaximumRefusesFurtherDevicesWithoutKeepingState)
{
    FakeDevice device;
    ASSERT_TRUE(device.Start("{\"routes\": {\"/one.xml\": " + Root("one") + ", \"/two.xml\": " + Root("two") + "}}"))
        << device.Error();
    zoSocketPolicy_t* policy = zoSocketPolicy_New(0, nullptr);
    {
        RunningControlPoint::Options o;
        o.mNoSSDP = false;
        o.mRealClock = true;
        o.mPolicy = policy;
        o.mMaxDevices = 1;
        RunningControlPoint cp(o);
        ASSERT_NE(cp.CP()->mSSDPClient, nullptr);
        bool added = false;
        // Sent again on each try, because a datagram may be lost or arrive before the group is
        // joined.
        for (int i = 0; i < 10 && !added; ++i) {
            ASSERT_TRUE(device.SendDatagram("239.255.255.250", 1900, Alive("one", device.Url("/one.xml"))));
            added = cp.WaitAdded(1, 500);
        }
        ASSERT_TRUE(added);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(device.SendDatagram("239.255.255.250", 1900, Alive("two", device.Url("/two.xml"))));
        // Only time can show that nothing happens: a fetch of the second description would have
        // reached the device by the end of this wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // The refusal must come before any HTTP request, so the device may never be asked for the
        // second description.
        for (const std::string& request : device.Requests())
            EXPECT_EQ(request.find("/two.xml"), std::string::npos);
        // One admitted device takes two entries in the table, so 2 means that the first is there
        // and the second left nothing behind.
        EXPECT_EQ(cp.DeviceTableCount(), 2);
        EXPECT_EQ(cp.ProbingTableCount(), 0);
    }
    zoSocketPolicy_Delete(policy);
}

TEST(GenericCPNetnsTest, DeviceMaximumDoesNotRefuseTheNextLocationOfAnAdmittedDevice)
{
    // The first location fails and keeps a retry; the second location of the
    // same device is still fetched although its keys reach the maximum.
    FakeDevice device;
    // The delay keeps the first request open for 100 ms, so the second location arrives while the
    // first is still being tried.
    ASSERT_TRUE(device.Start("{\"routes\": {\"/a.xml\": {\"status\": 500, \"delay_ms\": 100}, \"/b.xml\": " +
                             Root("one") + "}}"))
        << device.Error();
    zoSocketPolicy_t* policy = zoSocketPolicy_New(0, nullptr);
    {
        RunningControlPoint::Options o;
        o.mNoSSDP = false;
        o.mRealClock = true;
        o.mPolicy = policy;
        o.mMaxDevices = 1;
        o.mRetries = 1;
        RunningControlPoint cp(o);
        ASSERT_NE(cp.CP()->mSSDPClient, nullptr);
        // Both announcements are made inside one task on the chain, so no answer to the first can
        // be handled between them.
        cp.Runner().Run([&] {
            std::string a = device.Url("/a.xml"), b = device.Url("/b.xml");
            GenericCP_DiscoverySink(nullptr, "one", 1, a.c_str(), 1800, 2, cp.CP());
            GenericCP_DiscoverySink(nullptr, "one", 1, b.c_str(), 1800, 2, cp.CP());
        });
        ASSERT_TRUE(cp.WaitAdded(1));
        // The failed location and its retry must be cleared as well once the device has been added
        // through the other one.
        EXPECT_EQ(cp.ProbingTableCount(), 0);
        EXPECT_EQ(cp.DeviceTableCount(), 2);
    }
    zoSocketPolicy_Delete(policy);
}

namespace {

// Never reset between the two rounds of the test, which therefore compares differences. Atomic
// because the list may be read on the chain while the test looks at the count.
std::atomic<int> gListReads{0};

// Returns a newly allocated one-entry list on each call, which the reader frees. As the address
// never changes, the reads are caused by the notification alone.
int CountingList(zoSocketPolicy_t*, uint32_t** aList, int)
{
    ++gListReads;
    *aList = static_cast<uint32_t*>(zoMalloc(sizeof(uint32_t)));
    (*aList)[0] = inet_addr("127.0.0.1");
    return 1;
}

} // namespace

TEST(GenericCPNetnsTest, AnAddressChangeReachesTheSSDPClient)
{
    // Each reader of the policy's list counts: the control point itself, and
    // the SSDP client once the control point passes the change on.
    int reads[2] = {0, 0};
    // The first round runs without an SSDP client and gives the baseline; the second differs only
    // in having one.
    for (bool ssdp : {false, true}) {
        zoSocketPolicy_t* policy = zoSocketPolicy_New(0, nullptr);
        zoSocketPolicy_SetFunc(policy, nullptr, CountingList, nullptr);
        {
            RunningControlPoint::Options o;
            o.mNoSSDP = !ssdp;
            o.mPolicy = policy;
            RunningControlPoint cp(o);
            ASSERT_EQ(cp.CP()->mSSDPClient != nullptr, ssdp);
            // Lets reads that belong to the start finish first, so they are not counted as a
            // result of the change.
            cp.Runner().Advance(0);
            int before = gListReads.load();
            GenericCP_IPAddressListChanged(cp.CP());
            // Two passes, because the SSDP client hears of the change through the control point
            // and may read the list only on a later pass.
            cp.Runner().Advance(0);
            cp.Runner().Advance(0);
            reads[ssdp ? 1 : 0] = gListReads.load() - before;
        }
        zoSocketPolicy_Delete(policy);
    }
    EXPECT_EQ(reads[0], 1);
    // One read is the control point's own, so anything above the baseline comes from the client.
    EXPECT_GT(reads[1], reads[0]);
}
