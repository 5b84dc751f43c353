// The fake printer found by SSDP inside a network namespace made by
// run-in-netns.sh: its alive advertisement, the probe and the announcement.

#include <gtest/gtest.h>

#include <string>

#include "UPnP/ControlPoint/Printer/Printer.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "netns/NetnsPeers.h"
#include "support/PrinterHost.h"

namespace {

// Plays both sides of a printer discovery over SSDP: the test has the fake device multicast the
// text that Alive builds, and pumps the host until one printer is added. It then checks the result
// of the probe, subscribes, and lets the device notify a state that must reach the printer object.
// PrinterHost holds both ends, so each wait goes through its Pump or WaitFor.
std::string Alive(const std::string& aLocation)
{
    return "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nCACHE-CONTROL: max-age=1800\r\nLOCATION: " + aLocation +
           "\r\nNT: " + kFakePrinterType + "\r\nNTS: ssdp:alive\r\nSERVER: Linux/1.0 UPnP/1.0 Fake/1.0\r\nUSN: uuid:" +
           kFakePrinterUDN + "::" + kFakePrinterType + "\r\n\r\n";
}

TEST(PrinterNetnsTest, FakePrinterFoundBySSDPIsProbedAndAnnounced)
{
    if (!netns::InOwnNamespace())
        GTEST_SKIP() << "SKIPPED: not in a network namespace of its own (run through run-in-netns.sh)";
    FakePrinterOptions options;
    options.mSSDP = true;
    PrinterHost host(options);
    ASSERT_TRUE(host.Ok()) << host.Error();
    bool added = false;
    // UDP may lose a datagram, so the same advertisement goes out up to ten times, with up to a
    // second of pumping after each. The count must be exactly 1 for the loop to end.
    for (int i = 0; i < 10 && !added; ++i) {
        ASSERT_TRUE(host.Device().SendDatagram("239.255.255.250", 1900, Alive(host.Location())));
        added = host.Pump([&] { return host.Count(kCmdPrinterAdded_ID) == 1; }, 1000);
    }
    ASSERT_TRUE(added);
    EXPECT_EQ(kOndexStatus_OK, host.Last(kCmdPrinterAdded_ID)->mError);
    UPnPPrinter* printer = host.Printer();
    ASSERT_NE(nullptr, printer);
    EXPECT_STREQ("Enhanced desk printer", printer->mDisplayName.c_str());
    // Attributes, media list and the five pairs' margins.
    EXPECT_EQ(7u, host.Actions().size());
    EXPECT_EQ(kOndexStatus_OK, host.WaitFor(printer->SubscribeToEvents()->mUniqueID)->mError);
    EXPECT_EQ(200, host.Notify({{"PrinterState", "stopped"}}));
    ASSERT_TRUE(host.Pump([&] { return host.Count(kCmdPrinterEvent_ID) == 1; }));
    EXPECT_STREQ("stopped", printer->mState.mPrinterState.c_str());
}

} // namespace
