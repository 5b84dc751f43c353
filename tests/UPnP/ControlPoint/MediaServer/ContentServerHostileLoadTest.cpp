// Descriptions whose service-description links lead to silent ports on many
// addresses: discovery keeps to its share of the HTTP client, so an honest
// device is still found and a known server still answers.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "UPnP/ControlPoint/MediaServer/BrowseSearchCommands.h"
#include "UPnP/ControlPoint/MediaServer/CmdBrowseSearch.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "support/FakeContentServer.h"
#include "support/FakeServerScript.h"

namespace {

using Clock = std::chrono::steady_clock;

// Ports that take connections (the kernel accepts them into the backlog) and
// never read or answer.
class SilentPorts {
public:
    // Opens up to aCount listeners on one address. A port that can't be set up is skipped rather
    // than reported, so URLs() may hold fewer than aCount entries and the caller has to check the
    // number.
    SilentPorts(const std::string& anAddress, size_t aCount)
    {
        for (size_t i = 0; i < aCount; ++i) {
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            inet_pton(AF_INET, anAddress.c_str(), &a.sin_addr);
            // sin_port is still zero here, so bind() lets the kernel pick a free port, and
            // getsockname() writes the chosen port back into the same struct for the URL below.
            socklen_t length = sizeof a;
            if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4096) != 0 ||
                getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
                if (fd >= 0)
                    close(fd);
                continue;
            }
            mFds.push_back(fd);
            mURLs.push_back("http://" + anAddress + ":" + std::to_string(ntohs(a.sin_port)) + "/scpd.xml");
        }
    }
    // The sockets stay open for the object's lifetime. Once they are closed the kernel refuses
    // connections at once, and a refused connection no longer ties up the client.
    ~SilentPorts()
    {
        for (int fd : mFds)
            close(fd);
    }
    const std::vector<std::string>& URLs() const { return mURLs; }

private:
    std::vector<int> mFds;
    std::vector<std::string> mURLs;
};

std::string Description(const std::string& aUDN, const std::string& aServices)
{
    return "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\"><device>"
           "<deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType><friendlyName>" +
           aUDN + "</friendlyName><UDN>uuid:" + aUDN + "</UDN><serviceList>" + aServices +
           "</serviceList></device></root>";
}

std::string Service(const std::string& aType, const std::string& anSCPD, const std::string& aControl)
{
    return "<service><serviceType>urn:schemas-upnp-org:service:" + aType + ":1</serviceType><serviceId>urn:x:" +
           aType + "</serviceId><SCPDURL>" + anSCPD + "</SCPDURL><controlURL>" + aControl +
           "</controlURL><eventSubURL>/evt/" + aType + "</eventSubURL></service>";
}

// Gives one member of a JSON object: the quoted path, then an object holding the quoted body. The
// XML is full of double quotes, so it can't be pasted in as it is.
std::string Route(const std::string& aPath, const std::string& aBody)
{
    return FakeDevice::Quote(aPath) + ": {\"body\": " + FakeDevice::Quote(aBody) + "}";
}

const char* const kHonestUDN = "honest-second-server";

class ContentServerHostileLoadTest : public FakeContentServerTest {};

TEST_F(ContentServerHostileLoadTest, DeadServiceLinksLeaveRoomForAnHonestDeviceAndAKnownServer)
{
    // 64 silent ports on 8 addresses: each address is under the client's
    // per-host cap, together they are more than all its connections.
    std::vector<std::unique_ptr<SilentPorts>> silent;
    std::vector<std::string> links;
    // The last octet runs from 2 to 9. Linux serves the whole 127 block on loopback, so none of
    // these addresses needs setting up first.
    for (int address = 2; address <= 9; ++address) {
        silent.emplace_back(new SilentPorts("127.0.0." + std::to_string(address), 8));
        links.insert(links.end(), silent.back()->URLs().begin(), silent.back()->URLs().end());
    }
    // A port skipped by SilentPorts would lighten the load unnoticed, so the test stops unless all
    // 8 x 8 links exist.
    ASSERT_EQ(64u, links.size());
    const int hostileCount = 4;
    for (int h = 0; h < hostileCount; ++h) {
        std::string services;
        // The types S0 to S63 keep the services of one description distinct. The four descriptions
        // share the same links, which makes 4 x 64 = 256 dead references in total.
        for (size_t i = 0; i < links.size(); ++i)
            services += Service("S" + std::to_string(i), links[i], "/ctl/S" + std::to_string(i));
        mScript.mExtraRoutes.push_back(
            Route("/hostile" + std::to_string(h) + ".xml", Description("hostile-" + std::to_string(h), services)));
    }
    mScript.mExtraRoutes.push_back(
        Route("/honest.xml", Description(kHonestUDN, Service("ContentDirectory", "/ContentDir.xml", "/ctl/ContentDir") +
                                                         Service("ConnectionManager", "/ConnectionMgr.xml",
                                                                 "/ctl/ConnectionMgr"))));
    BrowseAnswers(ContentAnswer({{"1", 3}}, 0));
    Start(); // the known server

    // Counted after Start(), so the requests already made for the known server don't pass for the
    // four description reads awaited below.
    size_t before = mDevice.Requests().size();
    for (int h = 0; h < hostileCount; ++h)
        mHost->Add("hostile-" + std::to_string(h), mDevice.Url("/hostile" + std::to_string(h) + ".xml"));
    ASSERT_TRUE(mDevice.WaitForRequests(before + hostileCount));
    mHost->Pump([] { return false; }, 300); // the dead SCPD reads are sent meanwhile

    // One clock covers both the browse and the discovery, so they share a single budget of 5000
    // ms.
    auto start = Clock::now();
    mHost->Add(kHonestUDN, mDevice.Url("/honest.xml"));
    // The ID is copied before pumping, and the result is looked up by that ID afterwards, not
    // through the command pointer.
    CmdBrowse2* browse = new CmdBrowse2(mServer, "1", 0, 3, "*", "");
    unsigned long id = browse->mUniqueID;
    bool answered = mHost->Pump([&] { return mHost->ByUniqueID(id) != nullptr; }, 5000);
    long browseMs = (long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // The known server accounts for the first added notice, so the honest device should bring the
    // second. This wait gets what the browse left over: after 1200 ms it may take 3800 ms. The
    // lower bound of 1 keeps the time positive when the browse used up everything.
    bool found = mHost->Pump([&] { return mHost->Count(kCmdContentServerAdded_ID) >= 2; },
                             (int)std::max(1L, 5000 - browseMs));
    long foundMs = (long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    std::printf("%d descriptions with 64 dead links each: browse %s after %ld ms, honest device %s after %ld ms\n",
                hostileCount, answered ? "answered" : "NOT answered", browseMs, found ? "found" : "NOT found",
                foundMs);
    ASSERT_TRUE(answered) << "the browse to the known server got no connection";
    EXPECT_EQ(kOndexStatus_OK, mHost->ByUniqueID(id)->mError);
    EXPECT_EQ(3u, mHost->ByUniqueID(id)->mNumberReturned);
    ASSERT_TRUE(found) << "the honest device's description and SCPDs got no connection";
    // The count above doesn't tell which server was added, so the honest one is also looked up by
    // its UDN.
    EXPECT_NE(nullptr, mHost->Server(kHonestUDN));
    EXPECT_LT(foundMs, 5000);
}

} // namespace
