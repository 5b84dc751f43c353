/*
 * Runs a control point against fake HTTP devices and checks when devices are added and removed,
 * which requests a removal cancels, what stopping leaves behind and where the event server
 * listens. A test advertises a UDN with a description URL, then waits for the added or removed
 * callbacks, because the work happens on the loop thread. Changes to the control point's own
 * records go through Runner().Run for the same reason. Device() hands out a counted reference that
 * the test has to release.
 */
#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibHashTree.h"
#include "platform/zo/zoSocketPolicy.h"
#include "platform/zoLog/zoMemory.h"
#include "support/FakeDevice.h"
#include "support/GenericCPTestSupport.h"
#include "support/LogCapture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

// Local address list of the test policy; changed by the tests.
std::atomic<int> gListVariant{0};

// Follows the policy's address list callback: the array comes from zoMalloc, goes out through
// aList and is not freed here, and the count is returned. Variant 0 gives two loopback addresses,
// 1 gives just the second, and other values give none. The spare element keeps the allocation size
// above zero even then.
int TestAddressList(zoSocketPolicy_t*, uint32_t** aList, int)
{
    std::vector<uint32_t> list;
    if (gListVariant.load() == 0)
        list = {inet_addr("127.0.0.1"), inet_addr("127.0.0.2")};
    else if (gListVariant.load() == 1)
        list = {inet_addr("127.0.0.2")};
    *aList = static_cast<uint32_t*>(zoMalloc(sizeof(uint32_t) * (list.size() + 1)));
    for (size_t i = 0; i < list.size(); ++i)
        (*aList)[i] = list[i];
    return (int)list.size();
}

// The UDN doubles as the friendly name, so a device can be recognized by either. The single
// service makes the control point fetch one SCPD per device, at a path the test chooses.
std::string Description(const std::string& aUDN, const std::string& aSCPD)
{
    return "<root><device><UDN>uuid:" + aUDN + "</UDN><friendlyName>" + aUDN + "</friendlyName><serviceList>"
           "<service><serviceType>urn:schemas-upnp-org:service:ConnectionManager:1</serviceType>"
           "<SCPDURL>" + aSCPD + "</SCPDURL><controlURL>/c</controlURL><eventSubURL>/e</eventSubURL></service>"
           "</serviceList></device></root>";
}

std::string Route(const std::string& aPath, const std::string& aAnswer)
{
    return "\"" + aPath + "\": " + aAnswer;
}

// aMore is raw JSON placed after the quoted body, so it must start with a comma. With ',
// "delay_ms": 3000' the answer becomes an object with the two keys body and delay_ms.
std::string Body(const std::string& aText, const std::string& aMore = "")
{
    return "{\"body\": " + FakeDevice::Quote(aText) + aMore + "}";
}

} // namespace

TEST(GenericCP, DevicesReachedThroughAVanishedAddressAreRemovedWithReasonFour)
{
    gListVariant = 0;
    zoSocketPolicy_t* policy = zoSocketPolicy_New(0, nullptr);
    zoSocketPolicy_SetFunc(policy, nullptr, &TestAddressList, nullptr);
    {
        FakeDevice one;
        ASSERT_TRUE(one.Start(FakeDeviceSpec({{"/d.xml", "handmade/embedded.xml"}}))) << one.Error();
        RunningControlPoint::Options o;
        o.mPolicy = policy;
        RunningControlPoint cp(o);
        EXPECT_EQ(cp.CP()->mAddressCount, 2);
        // A change without effect on any device only replaces the list.
        GenericCP_IPAddressListChanged(cp.CP());
        cp.Runner().Advance(0);
        // Both UDNs live in the same description document, and each advertisement produces a
        // device of its own.
        cp.Advertise("deep-0003", one.Url("/d.xml"));
        cp.Advertise("server-0002", one.Url("/d.xml"));
        ASSERT_TRUE(cp.WaitAdded(2));
        UPnPDevice* second = cp.Device("server-0002");
        ASSERT_NE(second, nullptr);
        EXPECT_STREQ(second->mLocalInterfaceAddress, "127.0.0.1");
        // As if its answers had come in through the other local address.
        cp.Runner().Run([&] {
            // Swapped on the loop thread, which works with this record. The new text comes from
            // zoStrdup so that it can be released with zoFree like the old one.
            zoFree(second->mLocalInterfaceAddress);
            second->mLocalInterfaceAddress = zoStrdup("127.0.0.2");
        });
        GenericCP_Release(second);

        gListVariant = 1;
        GenericCP_IPAddressListChanged(cp.CP());
        ASSERT_TRUE(cp.WaitRemoved(1));
        EXPECT_EQ(cp.Removed()[0], std::make_pair(std::string("deep-0003"), (int)kGenericCP_Removal_AddressGone));
        // The list is replaced on the loop thread after the removals.
        int addressCount = 0;
        cp.Runner().Run([&] { addressCount = cp.CP()->mAddressCount; });
        EXPECT_EQ(addressCount, 1);
        cp.Runner().Advance(0);
        EXPECT_EQ(cp.Removed().size(), 1u);
        UPnPDevice* kept = cp.Device("server-0002");
        EXPECT_NE(kept, nullptr);
        if (kept != nullptr)
            GenericCP_Release(kept);
    }
    // The block above has already destroyed the control point that was given this policy.
    zoSocketPolicy_Delete(policy);
}

TEST(GenericCP, RemovalCancelsOnlyTheRequestsOfItsOwnDevice)
{
    // Two devices behind one address and port. The first one's SCPD hangs;
    // the second device's requests to the same destination come after it.
    FakeDevice device;
    ASSERT_TRUE(device.Start(FakeDeviceSpec(
        {}, {Route("/a/d.xml", Body(Description("dev-a", "/a/cm.xml"))),
             Route("/b/d.xml", Body(Description("dev-b", "/b/cm.xml"))),
             Route("/a/cm.xml", Body("<scpd/>", ", \"delay_ms\": 3000")),
             Route("/b/cm.xml", Body("<scpd/>"))})))
        << device.Error();
    RunningControlPoint cp;
    cp.Advertise("dev-a", device.Url("/a/d.xml"));
    // The two requests are dev-a's description and its SCPD, so the hanging request is under way
    // before dev-b appears.
    ASSERT_TRUE(device.WaitForRequests(2));
    UPnPDevice* a = cp.Device("dev-a");
    ASSERT_NE(a, nullptr);
    // Still unannounced, because its SCPD has not been answered.
    EXPECT_EQ(a->mfAnnounced, 0);
    GenericCP_Release(a);
    cp.Advertise("dev-b", device.Url("/b/d.xml"));
    cp.ByeBye("dev-a");
    // If the goodbye cancelled by destination instead of by device, dev-b's requests would be lost
    // too and this wait would fail.
    ASSERT_TRUE(cp.WaitAdded(1));
    EXPECT_EQ(cp.Added(), std::vector<std::string>{"dev-b"});
    // The first was never announced: no device-removed callback, no reason.
    EXPECT_TRUE(cp.Removed().empty());
    // dev-a's record is dropped on the loop thread some time after the goodbye, so the count is
    // waited for and not read once.
    ASSERT_TRUE(cp.Runner().WaitFor([&] { return GenericCP_DeviceTracker_Count(cp.CP()->mTracker) == 1; }));
}

TEST(GenericCP, StopRemovesAnnouncedDevicesAndDestroyFreesEverything)
{
    FakeDevice device;
    ASSERT_TRUE(device.Start(FakeDeviceSpec(
        {}, {Route("/a/d.xml", Body(Description("dev-a", "/a/cm.xml"))),
             Route("/b/d.xml", Body(Description("dev-b", "/b/cm.xml"))),
             Route("/a/cm.xml", Body("<scpd/>")),
             Route("/b/cm.xml", Body("<scpd/>", ", \"delay_ms\": 2000"))})))
        << device.Error();
    FakeDevice slow;
    ASSERT_TRUE(slow.Start(FakeDeviceSpec({}, {Route("/slow.xml", Body("<root/>", ", \"delay_ms\": 2000"))})))
        << slow.Error();
    LogCapture capture(3);
    UPnPDevice* held = nullptr;
    {
        RunningControlPoint cp;
        cp.Advertise("dev-a", device.Url("/a/d.xml"));
        ASSERT_TRUE(cp.WaitAdded(1));
        cp.Advertise("dev-b", device.Url("/b/d.xml"));
        cp.Advertise("dev-c", slow.Url("/slow.xml"));
        // Four requests are two descriptions and two SCPDs, the last of them delayed. Together
        // with dev-c, which still waits for its description, the stop meets devices in three
        // stages: announced, waiting for an SCPD, and not yet described.
        ASSERT_TRUE(device.WaitForRequests(4));
        ASSERT_TRUE(slow.WaitForRequests(1));
        held = cp.Device("dev-a");
        ASSERT_NE(held, nullptr);
        cp.Stop();
        // Only the announced device reaches the upper layer, with reason 5.
        EXPECT_EQ(cp.Removed(), (std::vector<std::pair<std::string, int>>{{"dev-a", kGenericCP_Removal_Stopping}}));
    }
    // The test's reference outlived the control point.
    EXPECT_EQ(capture.Count("Device may be lost 'dev-a'"), 1u);
    EXPECT_EQ(capture.Count("Device may be lost 'dev-b'"), 0u);
    // The remaining reference is the test's own. It is given back through the call for a stopped
    // stack, since the control point no longer exists.
    ASSERT_EQ(held->mReferenceCount, 1);
    GenericCP_ReleaseWhenStackStopped(held);
}

// True when a TCP connection to aAddress:aPort is accepted.
bool Accepts(const char* aAddress, uint16_t aPort)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(aPort);
    to.sin_addr.s_addr = inet_addr(aAddress);
    bool connected = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    close(fd);
    return connected;
}

TEST(GenericCP, TheEventServerListensOnTheAddressesOfThePolicy)
{
    // A device that reaches the control point through another local address
    // (the veth of a namespace) can deliver its events there.
    gListVariant = 0;
    zoSocketPolicy_t* policy = zoSocketPolicy_New(0, nullptr);
    zoSocketPolicy_SetFunc(policy, nullptr, TestAddressList, nullptr);
    {
        RunningControlPoint::Options o;
        o.mPolicy = policy;
        RunningControlPoint cp(o);
        EXPECT_TRUE(Accepts("127.0.0.1", cp.EventPort()));
        EXPECT_TRUE(Accepts("127.0.0.2", cp.EventPort()));
    }
    {
        RunningControlPoint cp;
        EXPECT_TRUE(Accepts("127.0.0.1", cp.EventPort()));
        // Without a policy the server is bound to one address. On Linux the whole 127 block is
        // loopback, so a listener on the wildcard address would have accepted this connection.
        EXPECT_FALSE(Accepts("127.0.0.2", cp.EventPort()));
    }
    zoSocketPolicy_Delete(policy);
}
