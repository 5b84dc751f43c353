// The stack owns discovery: the test device kind's control point on the
// media-server type meets Debian's minidlna over SSDP on loopback, inside a
// network namespace made by run-in-netns.sh.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UPnP/ControlPoint/Stack/CmdDeviceAlive.h"
#include "UPnP/ControlPoint/Stack/Device.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "netns/NetnsPeers.h"
#include "support/KindStack.h"
#include "support/MiniDlna.h"

namespace {

TEST(StackDiscoveryNetnsTest, MiniDlnaFoundAliveAndLost)
{
    if (!netns::InOwnNamespace())
        GTEST_SKIP() << "SKIPPED: not in a network namespace of its own (run through run-in-netns.sh)";
    MiniDlna server;
    MiniDlna::Options options;
    // minidlna counts this interval in seconds, so at 5 two re-advertisements fit into the 15000
    // ms wait for alive further down.
    options.notifyInterval = 5;
    if (!server.Start(options))
        GTEST_SKIP() << "SKIPPED: " << server.Error();

    KindStack kind("[upnp]\nallip=1\nInterfaces=lo\n[ControlPoint]\nStackOwnsDiscovery=1\n");
    std::vector<std::string> texts;
    std::string foundUDN;
    std::vector<std::pair<std::string, std::string>> alive;
    std::vector<std::string> lost;
    // Runs for every completed command and copies the texts out as strings, so the checks below do
    // not depend on how long a command lives. It is set before start, so that no early command is
    // missed.
    kind.mOnCompletion = [&](UPnPCommand* aCommand) {
        if (aCommand->mCommandID == kCmdDeviceFound_ID) {
            CmdDeviceFound* f = static_cast<CmdDeviceFound*>(aCommand);
            // The order here fixes the indexes used in the checks: 0 is the friendly name, 10 the
            // UDN and 14 the device type. A field put in the middle shifts all that follow it.
            const zoCString* all[] = {&f->mFriendlyName, &f->mLocationURL, &f->mManufacturerURL, &f->mManufacturer,
                                      &f->mSerialNumber, &f->mModelName,   &f->mModelDescription, &f->mModelNumber,
                                      &f->mModelURL,     &f->mUPC,         &f->mUDN,              &f->mLocalInterface,
                                      &f->mServer,       &f->mPresentationURL, &f->mDeviceType};
            // Cleared first, so that a second found command would replace the texts and not append
            // to them. The separate count of found commands is what shows a repeat.
            texts.clear();
            for (const zoCString* t : all)
                texts.push_back(t->c_str());
            foundUDN = f->mUDN.c_str();
        } else if (aCommand->mCommandID == kCmdDeviceAlive_ID) {
            CmdDeviceAlive* a = static_cast<CmdDeviceAlive*>(aCommand);
            alive.emplace_back(a->mUDN.c_str(), a->mDeviceType.c_str());
        } else if (aCommand->mCommandID == kCmdDeviceLost_ID) {
            lost.push_back(static_cast<CmdDeviceLost*>(aCommand)->mUDN.c_str());
        }
    };
    ASSERT_TRUE(kind.Stack().start());
    bool found = false;
    // Searches again up to ten times, since SSDP messages travel over UDP and can be lost.
    for (int i = 0; i < 10 && !found; ++i) {
        kind.Stack().searchDevices();
        found = kind.Pump([&] { return kind.Count(kCmdDeviceFound_ID) >= 1; }, 1000);
    }
    ASSERT_TRUE(found);
    // Repeated searches and several answers from one device must still give a single found
    // command.
    EXPECT_EQ(1u, kind.Count(kCmdDeviceFound_ID));
    ASSERT_EQ(15u, texts.size());
    EXPECT_EQ("Ondex test server", texts[0]);
    EXPECT_EQ(server.DescriptionUrl(), texts[1]);
    EXPECT_FALSE(texts[2].empty());                  // manufacturer URL
    EXPECT_FALSE(texts[3].empty());                  // manufacturer
    EXPECT_FALSE(texts[5].empty());                  // model name
    EXPECT_FALSE(texts[7].empty());                  // model number
    // The UDN is reported without its "uuid:" prefix, and the alive and lost commands are compared
    // with it in that form.
    EXPECT_EQ(std::string::npos, texts[10].find("uuid:"));
    EXPECT_FALSE(texts[10].empty());
    EXPECT_EQ("127.0.0.1", texts[11]);               // local interface
    EXPECT_NE(std::string::npos, texts[12].find("MiniDLNA")); // SERVER header
    EXPECT_EQ("urn:schemas-upnp-org:device:MediaServer:1", texts[14]);
    // No device object: the host owns what it found.
    EXPECT_EQ(0u, kind.Stack().getDeviceCount());

    // Each re-advertisement reports the device alive.
    ASSERT_TRUE(kind.Pump([&] { return alive.size() >= 2; }, 15000));
    for (const auto& a : alive) {
        EXPECT_EQ(foundUDN, a.first);
        EXPECT_FALSE(a.second.empty());
    }
    // Still one: a re-advertisement of a known device counts as alive and not as found again.
    EXPECT_EQ(1u, kind.Count(kCmdDeviceFound_ID));

    // SIGTERM: its bye-bye makes the device lost.
    server.Stop();
    ASSERT_TRUE(kind.Pump([&] { return !lost.empty(); }, 10000));
    EXPECT_EQ(foundUDN, lost[0]);
    // SSDP sends a bye-bye for each advertised type of a device, yet the device must be reported
    // lost only once.
    EXPECT_EQ(1u, lost.size());
    // Stopped while the strings and vectors that the callback writes to still exist.
    kind.Stack().stop();
}

} // namespace
