// SOAP invokers against Debian's minidlna (loopback) and gmediarender (a veth
// pair), inside the network namespace that run-in-netns.sh makes.

#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_AVTransport.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ConnectionManager.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ContentDirectory.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_RenderingControl.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_X_MS_MediaReceiverRegistrar.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "support/GenericCPTestSupport.h"
#include "support/MiniDlna.h"
#include "support/SoapTestSupport.h"
#include "netns/NetnsPeers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Runs curl through the shell and collects what it prints. The exit status is ignored, so a
// refused connection or the two-second limit gives an empty or short string, and callers must look
// for the text they expect. The URL sits in single quotes and so must not contain one.
std::string Fetch(const std::string& aUrl)
{
    std::string out;
    FILE* f = popen(("curl -s -m 2 '" + aUrl + "'").c_str(), "r");
    if (f == nullptr)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    pclose(f);
    return out;
}

// Cuts the first UDN out of a device description, without its "uuid:" prefix. Gives an empty
// string when there is none.
std::string UDNOf(const std::string& aDescription)
{
    size_t at = aDescription.find("<UDN>uuid:");
    if (at == std::string::npos)
        return "";
    // Skips the 10 characters of "<UDN>uuid:". With "<UDN>uuid:ab</UDN>" at the start of the text,
    // at goes from 0 to 10, the next '<' is at 12, and substr(10, 2) gives "ab".
    at += 10;
    return aDescription.substr(at, aDescription.find('<', at) - at);
}

// The peers are separate processes that answer in real time, so the control point has to run on
// the real clock as well.
RunningControlPoint::Options RealClock()
{
    RunningControlPoint::Options o;
    o.mRealClock = true;
    return o;
}

// Invokes and waits; the outcome's error and values.
template <typename F> std::pair<int, std::string> Call(F aInvoke)
{
    SoapOutcome outcome;
    aInvoke(&outcome);
    // 99999 matches no result the tests expect, so a callback that does not come fails the next
    // check on r.first, and "no callback" shows up where r.second is printed.
    if (!outcome.Wait(10000))
        return {99999, "no callback"};
    return {outcome.mError, outcome.Joined()};
}

} // namespace

TEST(SoapNetnsTest, MiniDlnaAnswersTheContentDirectoryActions)
{
    if (!netns::InOwnNamespace())
        GTEST_SKIP() << "SKIPPED: not in a network namespace of its own (run through run-in-netns.sh)";
    MiniDlna server;
    if (!server.Start())
        GTEST_SKIP() << "SKIPPED: " << server.Error();
    // Waits for the scan before the first request, so that the answers do not depend on how far
    // minidlna has got with its media.
    server.WaitForScan();
    std::string udn = UDNOf(Fetch(server.DescriptionUrl()));
    ASSERT_FALSE(udn.empty());
    RunningControlPoint cp(RealClock());
    // The description's address is handed over directly instead of being searched for. This test
    // is about SOAP calls, so it does not depend on SSDP.
    cp.Advertise(udn, server.DescriptionUrl());
    ASSERT_TRUE(cp.WaitAdded(1, 10000));
    UPnPDevice* d = cp.Device(udn);
    ASSERT_NE(nullptr, d);
    UPnPService* cds = CP_GetService_ContentDirectory(d);
    ASSERT_NE(nullptr, cds);

    auto r = Call([&](SoapOutcome* o) { CPInvoke_ContentDirectory_GetSystemUpdateID(cds, &SoapRecord, o); });
    EXPECT_EQ(0, r.first);
    r = Call([&](SoapOutcome* o) { CPInvoke_ContentDirectory_GetSearchCapabilities(cds, &SoapRecord, o); });
    EXPECT_EQ(0, r.first);
    EXPECT_NE(std::string::npos, r.second.find("dc:title")) << r.second;
    r = Call([&](SoapOutcome* o) { CPInvoke_ContentDirectory_GetSortCapabilities(cds, &SoapRecord, o); });
    EXPECT_EQ(0, r.first);
    EXPECT_NE(std::string::npos, r.second.find("dc:title")) << r.second;
    r = Call([&](SoapOutcome* o) {
        CPInvoke_ContentDirectory_Browse(cds, &SoapRecord, o, "0", "BrowseDirectChildren", "*", 0, 10, "");
    });
    EXPECT_EQ(0, r.first);
    EXPECT_NE(std::string::npos, r.second.find("<DIDL-Lite")) << r.second;   // unescaped once
    EXPECT_EQ(std::string::npos, r.second.find("&lt;DIDL-Lite")) << r.second;
    // In ContentDirectory a requested count of 0 asks for all matches, unlike the 10 given to
    // Browse above.
    r = Call([&](SoapOutcome* o) {
        CPInvoke_ContentDirectory_Search(cds, &SoapRecord, o, "0", "upnp:class derivedfrom \"object.item\"", "*", 0, 0,
                                         "");
    });
    EXPECT_EQ(0, r.first) << r.second;
    r = Call([&](SoapOutcome* o) {
        CPInvoke_ContentDirectory_Browse(cds, &SoapRecord, o, "no-such-object", "BrowseMetadata", "*", 0, 0, "");
    });
    // 701 is ContentDirectory's own code for an object that does not exist. It reaches the
    // callback unchanged, not turned into one of the stack's own status values.
    EXPECT_EQ(701, r.first);
    // On an error the four out values still arrive: the missing Result text is joined as "null"
    // and the three numbers as 0.
    EXPECT_EQ("null|0|0|0", r.second);
    r = Call([&](SoapOutcome* o) {
        CPInvoke_ConnectionManager_GetProtocolInfo(CP_GetService_ConnectionManager(d), &SoapRecord, o);
    });
    EXPECT_EQ(0, r.first);
    EXPECT_NE(std::string::npos, r.second.find("http-get:*:")) << r.second.substr(0, 200);
    UPnPService* registrar = CP_GetService_X_MS_MediaReceiverRegistrar(d);
    r = Call([&](SoapOutcome* o) {
        CPInvoke_X_MS_MediaReceiverRegistrar_IsAuthorized(registrar, &SoapRecord, o, "");
    });
    EXPECT_EQ(0, r.first);
    EXPECT_EQ("1", r.second);
    r = Call([&](SoapOutcome* o) {
        CPInvoke_X_MS_MediaReceiverRegistrar_IsValidated(registrar, &SoapRecord, o, "");
    });
    EXPECT_EQ(0, r.first);
    EXPECT_EQ("1", r.second);
    // The services were obtained from d, so it is released only after the last call on them, and
    // before the control point stops.
    GenericCP_Release(d);
    cp.Stop();
}

TEST(SoapNetnsTest, GmediarenderAnswersTheRendererActions)
{
    if (!netns::InOwnNamespace())
        GTEST_SKIP() << "SKIPPED: not in a network namespace of its own (run through run-in-netns.sh)";
    const char* binary = "/usr/bin/gmediarender";
    if (!netns::Installed(binary))
        GTEST_SKIP() << "SKIPPED: gmediarender is not installed";
    // Puts a 127.x address on a veth interface. The kernel normally refuses to route loopback
    // addresses outside lo, and route_localnet lifts that for v0. Multicast is switched on because
    // SSDP needs it.
    ASSERT_EQ(0, netns::Shell("ip link add v0 type veth peer name v1 && ip addr add 127.10.0.1/24 dev v0 && "
                              "ip link set v0 up && ip link set v1 up && ip link set v0 multicast on && "
                              "sysctl -qw net.ipv4.conf.all.route_localnet=1 net.ipv4.conf.v0.route_localnet=1"));
    // Deleting v0 removes v1 too, since a veth pair goes together. The guards are declared before
    // renderer, so on an early return renderer is destroyed first, then removeDir and last
    // undoLink.
    netns::ShellAtEnd undoLink("ip link del v0");
    const char* uuid = "0de0c0de-5e4e-4e4e-8e4e-000000000016";
    std::string dir = netns::TempDir();
    ASSERT_FALSE(dir.empty());
    netns::ShellAtEnd removeDir("rm -rf '" + dir + "'");
    netns::Process renderer;
    // The fakesink pipes throw audio and video away, so no sound device or display is needed. The
    // fixed uuid lets the loop below tell that it is this renderer that answers.
    ASSERT_TRUE(renderer.Start({binary, "-I", "v0", "-p", "49494", "-u", uuid, "-f", "Ondex SOAP renderer",
                                "--gstout-audiopipe", "fakesink sync=true", "--gstout-videopipe",
                                "fakesink sync=true"},
                               dir + "/gmediarender.log"));
    const std::string location = "http://127.10.0.1:49494/description.xml";
    bool up = false;
    // Tries up to 30 times with 300 ms between, about 9 seconds of sleep plus the time of the
    // fetches. It ends early if the process has exited, as no answer can come then.
    for (int i = 0; i < 30 && !up && renderer.Running(); ++i) {
        up = Fetch(location).find(uuid) != std::string::npos;
        if (!up)
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    if (!up) {
        std::string log = renderer.Log();
        // Shows the last 300 characters of the log: a log of 1000 starts at 700. The size test
        // keeps the unsigned subtraction from wrapping on a shorter log.
        GTEST_SKIP() << "SKIPPED: gmediarender does not start here: "
                     << log.substr(log.size() > 300 ? log.size() - 300 : 0);
    }
    RunningControlPoint cp(RealClock());
    cp.Advertise(uuid, location);
    ASSERT_TRUE(cp.WaitAdded(1, 10000));
    UPnPDevice* d = cp.Device(uuid);
    ASSERT_NE(nullptr, d);
    UPnPService* avt = CP_GetService_AVTransport(d);
    UPnPService* cm = CP_GetService_ConnectionManager(d);
    UPnPService* rc = CP_GetService_RenderingControl(d);
    ASSERT_TRUE(avt != nullptr && cm != nullptr && rc != nullptr);

    auto r = Call([&](SoapOutcome* o) { CPInvoke_ConnectionManager_GetProtocolInfo(cm, &SoapRecord, o); });
    EXPECT_EQ(0, r.first);
    // rfind with position 0 can match only at the very start, so this checks that the joined
    // values begin with "null|".
    EXPECT_EQ(0u, r.second.rfind("null|", 0)) << r.second.substr(0, 100);   // Source empty: no text
    EXPECT_NE(std::string::npos, r.second.find("http-get:*:")) << r.second.substr(0, 100);
    r = Call([&](SoapOutcome* o) { CPInvoke_ConnectionManager_GetCurrentConnectionInfo(cm, &SoapRecord, o, 0); });
    EXPECT_EQ(0, r.first) << r.second;
    r = Call([&](SoapOutcome* o) { CPInvoke_AVTransport_GetTransportInfo(avt, &SoapRecord, o, 0); });
    EXPECT_EQ(0, r.first);
    EXPECT_NE(std::string::npos, r.second.find("STOPPED")) << r.second;
    r = Call([&](SoapOutcome* o) { CPInvoke_RenderingControl_GetVolume(rc, &SoapRecord, o, 0, "Master"); });
    EXPECT_EQ(0, r.first) << r.second;
    // Its answer is an empty response element: the three texts are missing.
    r = Call([&](SoapOutcome* o) { CPInvoke_AVTransport_GetDeviceCapabilities(avt, &SoapRecord, o, 0); });
    // The call was answered, so the callback does come, but with the stack's own error for the
    // values it could not find.
    EXPECT_EQ(kOndexStatus_MissingArgument, r.first);
    EXPECT_EQ("null|null|null", r.second);
    // Its SCPD lacks Next: refused before the invoker returns.
    EXPECT_EQ(0, GenericCP_HasAction(avt, "Next"));
    // Call is not used here because it waits, and would hide whether the callback came before the
    // invoker returned. Calls is checked at once, with no wait in between.
    SoapOutcome next;
    CPInvoke_AVTransport_Next(avt, &SoapRecord, &next, 0);
    EXPECT_EQ(1, next.Calls());
    EXPECT_EQ(kOndexStatus_NoSuchService, next.mError);
    GenericCP_Release(d);
    cp.Stop();
    renderer.Stop(SIGTERM);
}
