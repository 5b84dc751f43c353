// Discovery of a fake printer added by hand: the probe chain (attributes,
// media list, margins of each pair), its bounds, its failures, and the
// announcement and removal of the printer.
#include "UPnP/ControlPoint/Printer/Ondex_Printer.h"

#include "UPnP/ControlPoint/Printer/Printer.h"
#include "UPnP/ControlPoint/Printer/PrinterControlPointModule.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "support/LogCapture.h"
#include "support/PrinterHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Matches whole strings only, so duplicates add up while a longer action name that merely starts
// with the value adds nothing. A printer probed for five pairs gives 5 for "GetMargins".
size_t CountOf(const std::vector<std::string>& aList, const std::string& aValue)
{
    size_t n = 0;
    for (const std::string& s : aList)
        n += s == aValue ? 1 : 0;
    return n;
}

// The MediaSize and MediaType elements of each GetMargins request, in order.
std::vector<std::string> MarginPairs(PrinterHost& aHost)
{
    // Holds one entry per GetMargins request, in arrival order, so a test can compare the whole
    // vector and catch a missing, repeated or reordered pair at once.
    std::vector<std::string> pairs;
    for (const std::string& r : aHost.Requests("POST /ctl/PrintEnhanced")) {
        // The leading # and the closing quote pin the match to the complete action name, as it
        // stands at the end of a SOAPACTION header value. The other actions sent to the same
        // control URL are passed over.
        if (r.find("#GetMargins\"") == std::string::npos)
            continue;
        const size_t size = r.find("<MediaSize>");
        const size_t type = r.find("<MediaType>");
        // UPnP wants input arguments in the order the service declares them. A request that lacks
        // an element or has the type before the size still adds an entry, so the comparison in the
        // test fails instead of the request vanishing from the list.
        if (size == std::string::npos || type == std::string::npos || type < size) {
            pairs.push_back("bad order");
            continue;
        }
        // Both opening tags are 11 characters long, so the text starts 11 past the tag, and its
        // length is the position of the closing tag minus that start. The joined form is
        // "size/type", for example "iso_a4_210x297mm/stationery".
        pairs.push_back(r.substr(size + 11, r.find("</MediaSize>") - size - 11) + "/" +
                        r.substr(type + 11, r.find("</MediaType>") - type - 11));
    }
    return pairs;
}

// Looks a pair up in two steps: the outer table maps a size to an inner table, which maps a type
// to the margins record. Null comes back when there is no table, the size is unknown or the type
// is unknown under that size. The record still belongs to the printer's table, so callers must
// neither free it nor keep it beyond the printer.
UPnPPrinterMediaInfo* MediaInfo(UPnPPrinter* aPrinter, const char* aSize, const char* aType)
{
    zoCustomHashTable_t* table = aPrinter->mCapabilities.mMediaTable;
    if (table == nullptr)
        return nullptr;
    auto* types = static_cast<zoCustomHashTable_t*>(zoCustomHashTable_Get(table, aSize));
    return types != nullptr ? static_cast<UPnPPrinterMediaInfo*>(zoCustomHashTable_Get(types, aType)) : nullptr;
}

// Sums the entries of the inner tables, not the number of sizes: two types under letter and three
// under A4 give 5. A printer without a table gives 0, because the null check sits in the loop
// condition.
uint32_t PairCount(UPnPPrinter* aPrinter)
{
    zoCustomHashTable_t* table = aPrinter->mCapabilities.mMediaTable;
    uint32_t n = 0;
    for (uint32_t i = 0; table != nullptr && i < zoCustomHashTable_GetTupleCount(table); ++i)
        n += zoCustomHashTable_GetTupleCount(static_cast<zoCustomHashTable_t*>(zoCustomHashTable_GetValueAtIndex(table, i)));
    return n;
}

TEST(OndexPrinterDiscovery, EnhancedPrinterIsProbedPairByPairThenAnnounced)
{
    PrinterHost host;
    ASSERT_TRUE(host.Ok()) << host.Error();
    LogCapture log(4);
    ASSERT_TRUE(host.Discover());
    // The attributes come first, then the list, then one GetMargins for each pair of that list.
    // The margins cannot start earlier, since the list supplies their arguments.
    const std::vector<std::string> expected = {"GetPrinterAttributesV2", "GetMediaList", "GetMargins", "GetMargins",
                                               "GetMargins",             "GetMargins",   "GetMargins"};
    EXPECT_EQ(expected, host.Actions());
    // Asked of PrintEnhanced only, with "none" and "none" for the list.
    EXPECT_EQ(7u, host.Requests("POST /ctl/PrintEnhanced ").size());
    const std::vector<std::string> list = host.Requests("POST /ctl/PrintEnhanced ");
    // Stops the test before the next line indexes the second request, which is the media list one.
    ASSERT_GE(list.size(), 2u);
    EXPECT_NE(std::string::npos, list[1].find("<MediaSize>none</MediaSize><MediaType>none</MediaType>"));
    // Pairs are asked for size by size, with all types of one size before the next size begins:
    // two for letter, then three for A4.
    const std::vector<std::string> pairs = {"na_letter_8.5x11in/stationery", "na_letter_8.5x11in/photographic",
                                            "iso_a4_210x297mm/stationery", "iso_a4_210x297mm/photographic",
                                            "iso_a4_210x297mm/photographic-glossy"};
    EXPECT_EQ(pairs, MarginPairs(host));
    EXPECT_EQ(1u, log.Count("na_letter_8.5x11in ====== photographic"));
    EXPECT_EQ(1u, log.Count("Printer adding 'Desk printer' ("));

    UPnPPrinter* printer = host.Printer();
    ASSERT_NE(nullptr, printer);
    EXPECT_EQ(kOndexStatus_OK, host.Last(kCmdPrinterAdded_ID)->mError);
    EXPECT_STREQ("Desk printer", printer->mFriendlyName.c_str());
    EXPECT_STREQ("Ondex tests", printer->mManufacturer.c_str());
    EXPECT_STREQ(kFakePrinterType, printer->mDeviceType.c_str());
    EXPECT_STREQ("", printer->mDLNACapabilities.c_str());
    // The capabilities come from the PrintEnhanced description.
    EXPECT_STREQ("Enhanced desk printer", printer->mDisplayName.c_str());
    const UPnPPrinterCapabilities& caps = printer->mCapabilities;
    EXPECT_TRUE(caps.mColorSupported);
    ASSERT_NE(nullptr, caps.mCopies);
    EXPECT_EQ(1, caps.mCopies->mMinimum);
    EXPECT_EQ(99, caps.mCopies->mMaximum);
    EXPECT_EQ(1, caps.mCopies->mStep);
    ASSERT_NE(nullptr, caps.mMediaSizes);
    // The sizes here come from the MediaSize variable in the service description, while the media
    // table is built from the GetMediaList answer. The two are independent, which is why three
    // sizes stand here although only two were probed.
    EXPECT_EQ(3u, caps.mMediaSizes->GetList().GetCount());
    EXPECT_STREQ("iso_a4_210x297mm", caps.mMediaSizes->GetDefaultValue().c_str());
    ASSERT_NE(nullptr, caps.mDeviceIDs);
    EXPECT_STREQ("Desk", caps.mDeviceIDs->GetEntryValue("MDL").c_str());
    // The probed values.
    EXPECT_STREQ("idle", printer->mState.mPrinterState.c_str());
    EXPECT_STREQ("connected", printer->mState.mInternetConnectState.c_str());
    // Zero shows that the attributes answer was stored. When that action fails with a UPnP error
    // the field reads -1, as a later test checks.
    EXPECT_EQ(0, printer->mState.mJobId);
    EXPECT_EQ(5u, PairCount(printer));
    for (const char* type : {"stationery", "photographic", "photographic-glossy"}) {
        UPnPPrinterMediaInfo* info = MediaInfo(printer, "iso_a4_210x297mm", type);
        ASSERT_NE(nullptr, info) << type;
        EXPECT_STREQ("1,2,3,4", info->mMargins.c_str());
        EXPECT_TRUE(info->mFullBleedSupported);
    }
}

TEST(OndexPrinterDiscovery, PrintBasicOnlyAsksForTheAttributesAlone)
{
    FakePrinterOptions options;
    options.mEnhanced = false;
    PrinterHost host(options);
    ASSERT_TRUE(host.Ok()) << host.Error();
    ASSERT_TRUE(host.Discover());
    // Without PrintEnhanced the probe uses the plain action name, not the V2 one, and ends after
    // it: no media list is requested, so no margins can be either.
    EXPECT_EQ(std::vector<std::string>{"GetPrinterAttributes"}, host.Actions());
    EXPECT_EQ(1u, host.Requests("POST /ctl/PrintBasic ").size());
    UPnPPrinter* printer = host.Printer();
    ASSERT_NE(nullptr, printer);
    EXPECT_STREQ("Basic desk printer", printer->mDisplayName.c_str());
    EXPECT_STREQ("idle", printer->mState.mPrinterState.c_str());
    // The basic attributes bring no connection state, so the field stays empty while the printer
    // state next to it is filled.
    EXPECT_STREQ("", printer->mState.mInternetConnectState.c_str());
    EXPECT_EQ(0u, PairCount(printer));
}

TEST(OndexPrinterDiscovery, MediaListsWithoutUsablePairsAskNoMargins)
{
    // Each list fails at a different point: nothing in it, a closing tag that does not match, a
    // size under the wrong attribute name, entries one level too deep, and a size whose type text
    // is only blanks. All of them must end with no pair in the table.
    const struct {
        const char* mName;
        std::string mList;
    } kCases[] = {
        {"empty", ""},
        {"malformed", "<MediaType MediaSize=\"iso_a4_210x297mm\">stationery</MediaSize>"},
        {"no MediaSize attribute", "<MediaType Size=\"iso_a4_210x297mm\">stationery</MediaType>"},
        {"nested", "<List><MediaType MediaSize=\"iso_a4_210x297mm\">stationery</MediaType></List>"},
        {"no types", "<MediaType MediaSize=\"iso_a4_210x297mm\">   </MediaType>"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mName);
        FakePrinterOptions options;
        // The empty case is sent as a single space, the same list other tests here use to get a
        // printer that is announced without margin requests.
        options.mMediaList = c.mList.empty() ? " " : c.mList;
        PrinterHost host(options);
        ASSERT_TRUE(host.Ok()) << host.Error();
        // An unusable list is not a discovery failure: the printer is still announced, only
        // without pairs.
        ASSERT_TRUE(host.Discover());
        EXPECT_EQ(0u, CountOf(host.Actions(), "GetMargins"));
        EXPECT_EQ(1u, CountOf(host.Actions(), "GetMediaList"));
        ASSERT_NE(nullptr, host.Printer());
        EXPECT_EQ(0u, PairCount(host.Printer()));
    }
}

TEST(OndexPrinterDiscovery, UPnPErrorOnTheSecondPairStopsTheMarginsButAnnounces)
{
    // Margins that differ from the "1,2,3,4" seen in the other tests, so a match below can only
    // come from this scripted answer.
    const std::string margins =
        FakePrinterAnswer({{"PageMargins", "\"5,5,5,5\""}, {"FullBleedSupported", "\"1\""}});
    FakePrinterOptions options;
    // Each action name maps to a list of scripted answers used in turn. The attributes fail with
    // UPnP error 501, the list names three pairs, the first GetMargins succeeds and the second
    // fails with 600.
    options.mEnhancedSoap =
        "{\"GetPrinterAttributesV2\": [{\"fault\": 501}], \"GetMediaList\": [" +
        FakePrinterAnswer({{"MediaList", FakePrinterXmlValue(FakePrinterMediaList(
                                             {{"na_letter_8.5x11in", {"stationery", "photographic"}},
                                              {"iso_a4_210x297mm", {"stationery"}}}))}}) +
        "], \"GetMargins\": [" + margins + ", {\"fault\": 600}]}";
    PrinterHost host(options);
    ASSERT_TRUE(host.Ok()) << host.Error();
    ASSERT_TRUE(host.Discover());
    // The first pair is answered and the second refused, and the third is then never asked for.
    EXPECT_EQ(2u, CountOf(host.Actions(), "GetMargins"));
    UPnPPrinter* printer = host.Printer();
    ASSERT_NE(nullptr, printer);
    // The attributes' UPnP error stored nothing and the probing went on.
    EXPECT_EQ(-1, printer->mState.mJobId);
    // The table gets its entries from the media list before any margins are known, so all three
    // pairs exist even though only one was filled.
    EXPECT_EQ(3u, PairCount(printer));
    EXPECT_STREQ("5,5,5,5", MediaInfo(printer, "na_letter_8.5x11in", "stationery")->mMargins.c_str());
    EXPECT_TRUE(MediaInfo(printer, "na_letter_8.5x11in", "stationery")->mFullBleedSupported);
    // The refused pair and the one never asked for look the same afterwards: the record exists,
    // with empty margins and no full bleed.
    for (const auto& pair : {std::make_pair("na_letter_8.5x11in", "photographic"),
                             std::make_pair("iso_a4_210x297mm", "stationery")}) {
        UPnPPrinterMediaInfo* info = MediaInfo(printer, pair.first, pair.second);
        ASSERT_NE(nullptr, info);
        EXPECT_STREQ("", info->mMargins.c_str());
        EXPECT_FALSE(info->mFullBleedSupported);
    }
}

TEST(OndexPrinterDiscovery, FailuresBelowTheUPnPRangeDropThePrinter)
{
    const struct {
        const char* mName;
        std::string mSoap;
        // Number of actions the printer receives before discovery gives up. The last case reaches
        // 2 because its attributes fail with UPnP error 501, which lets the probe go on to the
        // media list.
        size_t mRequests;
    } kCases[] = {
        // Sent once: the description reads keep to a queue class of their
        // own, so the first action opens a connection of its own and is not
        // sent again when that one closes without answer.
        {"attributes without answer", "{\"GetPrinterAttributesV2\": [{\"no_answer\": true}]}", 1},
        {"attributes without JobId",
         "{\"GetPrinterAttributesV2\": [" +
             FakePrinterAnswer({{"PrinterState", "\"idle\""},
                                {"PrinterStateReasons", "\"none\""},
                                {"JobIdList", "\"\""},
                                {"InternetConnectState", "\"x\""}}) +
             "]}",
         1},
        {"media list HTTP 200 without element",
         "{\"GetPrinterAttributesV2\": [{\"fault\": 501}], \"GetMediaList\": [{\"response\": {}}]}", 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mName);
        FakePrinterOptions options;
        options.mEnhancedSoap = c.mSoap;
        PrinterHost host(options);
        ASSERT_TRUE(host.Ok()) << host.Error();
        LogCapture log(4);
        host.Stack().addDevice(kFakePrinterUDN, host.Location().c_str(), kFakePrinterType);
        // No announcement will come in these cases, so the wait is for the log line that ends the
        // failed discovery.
        ASSERT_TRUE(host.Pump([&] { return log.Count("before end of discovery") == 1; }));
        EXPECT_EQ(c.mRequests, host.Actions().size());
        // The condition never holds, so this only keeps the queue running for a while, giving a
        // late command the chance to show up before the counts are checked. The result is ignored
        // for that reason.
        host.Pump([] { return false; }, 200);
        EXPECT_EQ(0u, host.Count(kCmdPrinterAdded_ID));
        // A printer that was never announced must not be reported as removed either.
        EXPECT_EQ(0u, host.Count(kCmdPrinterRemoved_ID));
        EXPECT_EQ(nullptr, host.Printer(true));
    }
}

TEST(OndexPrinterDiscovery, CopiesVariableGivesTheRangeOrTheFallback)
{
    const struct {
        const char* mName;
        std::string mCopies;
        // Expected values in the order the case rows give them: minimum, maximum, step, default.
        // In the first row the default 3 lies between the steps 2 and 4 and is kept as it is, not
        // rounded.
        int32_t mMinimum, mMaximum, mStep, mDefault;
    } kCases[] = {
        {"range with step and default",
         "<defaultValue>3</defaultValue><allowedValueRange><minimum>2</minimum><maximum>50</maximum>"
         "<step>2</step></allowedValueRange>",
         2, 50, 2, 3},
        // Refused models leave the capability's fallback range.
        {"reversed", "<allowedValueRange><minimum>5</minimum><maximum>1</maximum></allowedValueRange>", 0, 2147483647,
         1, 1},
        {"default not a number",
         "<defaultValue>many</defaultValue><allowedValueRange><minimum>1</minimum><maximum>9</maximum>"
         "</allowedValueRange>",
         0, 2147483647, 1, 1},
        {"absent", "", 0, 2147483647, 1, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mName);
        FakePrinterOptions options;
        options.mCopies = c.mCopies;
        // A blank media list leaves no pairs to probe, so each case stays short and depends on the
        // description alone.
        options.mMediaList = " ";
        PrinterHost host(options);
        ASSERT_TRUE(host.Ok()) << host.Error();
        ASSERT_TRUE(host.Discover());
        const UPnPRangeVariable* copies = host.Printer()->mCapabilities.mCopies;
        // The range object exists even when the description says nothing usable about copies. One
        // bad part discards the whole model: with the default "many", the valid range 1 to 9 is
        // dropped too and 0 to 2147483647 applies.
        ASSERT_NE(nullptr, copies);
        EXPECT_EQ(c.mMinimum, copies->mMinimum);
        EXPECT_EQ(c.mMaximum, copies->mMaximum);
        EXPECT_EQ(c.mStep, copies->mStep);
        EXPECT_EQ(c.mDefault, copies->mDefaultValue);
    }
}

// Builds a media list of aSizes times aTypes pairs, named size0, size1 and so on, each size with
// the same types. The type length sets the size of the text without changing the number of pairs.
std::string Grid(int aSizes, int aTypes, int aTypeLength)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> sizes;
    for (int s = 0; s < aSizes; ++s) {
        std::vector<std::string> types;
        for (int t = 0; t < aTypes; ++t) {
            std::string type = "type" + std::to_string(t);
            // Pads with x to a fixed length, so type15 at length 12 becomes "type15xxxxxx". The
            // length must not be shorter than the longest name: at 5, type1 and type10 would both
            // be cut to "type1" and the pairs would collide.
            type.resize((size_t)aTypeLength, 'x');
            types.push_back(type);
        }
        sizes.push_back({"size" + std::to_string(s), types});
    }
    return FakePrinterMediaList(sizes);
}

TEST(OndexPrinterDiscovery, MarginRequestsAndMediaListAreBounded)
{
    {
        // 900 pairs in under 64 KiB: 256 requests, then the announcement.
        FakePrinterOptions options;
        options.mMediaList = Grid(30, 30, 12);
        // Keeps the two limits apart: the text has to stay below the size limit, otherwise the
        // list would be refused and the limit on pairs never reached.
        ASSERT_LT(options.mMediaList.size(), (size_t)kOndex_Printer_MaxMediaList);
        PrinterHost host(options);
        ASSERT_TRUE(host.Ok()) << host.Error();
        LogCapture log(4);
        // Allows more time than the other tests, because 256 requests are answered before the
        // announcement.
        ASSERT_TRUE(host.Discover(30000));
        EXPECT_EQ((size_t)kOndex_Printer_MaxMarginPairs, CountOf(host.Actions(), "GetMargins"));
        UPnPPrinter* printer = host.Printer();
        // The limit applies to the requests, not to the table, which still holds all 30 times 30
        // pairs.
        EXPECT_EQ(900u, PairCount(printer));
        // The first 256 pairs in table order are filled, the rest are not.
        EXPECT_STREQ("1,2,3,4", MediaInfo(printer, "size8", "type15xxxxxx")->mMargins.c_str());
        // With 30 types per size, size0 to size7 use up 240 requests and size8 gets the remaining
        // 16, type0 to type15. This is therefore the first pair left without margins.
        EXPECT_STREQ("", MediaInfo(printer, "size8", "type16xxxxxx")->mMargins.c_str());
        EXPECT_FALSE(MediaInfo(printer, "size29", "type29xxxxxx")->mFullBleedSupported);
        EXPECT_EQ(1u, log.Count("asked for the first 256 media only"));
    }
    {
        FakePrinterOptions options;
        options.mMediaList = Grid(30, 60, 40);
        // The type names alone make 30 * 60 * 40 = 72000 characters, so here the size limit is the
        // one that acts.
        ASSERT_GT(options.mMediaList.size(), (size_t)kOndex_Printer_MaxMediaList);
        PrinterHost host(options);
        ASSERT_TRUE(host.Ok()) << host.Error();
        LogCapture log(4);
        ASSERT_TRUE(host.Discover());
        EXPECT_EQ(0u, CountOf(host.Actions(), "GetMargins"));
        // An oversized list is dropped as a whole rather than cut, so no pair is stored, yet the
        // printer is announced.
        EXPECT_EQ(0u, PairCount(host.Printer()));
        EXPECT_EQ(1u, log.Count("Media list of "));
    }
}

TEST(OndexPrinterDiscovery, RemovalDuringProbingDropsThePrinterWithoutCommands)
{
    FakePrinterOptions options;
    // The 400 ms delay on the first margins answer leaves the probe waiting in the middle of the
    // chain, which gives the test time to remove the device.
    options.mEnhancedSoap =
        "{\"GetPrinterAttributesV2\": [{\"fault\": 501}], \"GetMediaList\": [" +
        FakePrinterAnswer({{"MediaList", FakePrinterXmlValue(FakePrinterMediaList({{"iso_a4_210x297mm", {"stationery", "photographic"}}}))}}) +
        "], \"GetMargins\": [{\"delay_ms\": 400, \"response\": {\"PageMargins\": \"1\", \"FullBleedSupported\": \"0\"}}]}";
    PrinterHost host(options);
    ASSERT_TRUE(host.Ok()) << host.Error();
    LogCapture log(4);
    host.Stack().addDevice(kFakePrinterUDN, host.Location().c_str(), kFakePrinterType);
    // Waits until the margins request has reached the printer. Removing the device earlier would
    // test a different step of the probe.
    ASSERT_TRUE(host.Pump([&] { return CountOf(host.Actions(), "GetMargins") == 1; }));
    host.Stack().removeDevice(kFakePrinterUDN, "");
    // The discovery has to end with its error before the printer is destroyed, so the two log
    // lines are awaited in that order.
    ASSERT_TRUE(host.Pump([&] { return log.Count("before end of discovery (error = -7)") == 1; }));
    ASSERT_TRUE(host.Pump([&] { return log.Count("Printer removed (destroying it)") == 1; }));
    // The list holds two pairs, so a count of one shows that the removal kept the second from
    // being requested.
    EXPECT_EQ(1u, CountOf(host.Actions(), "GetMargins"));
    EXPECT_EQ(0u, host.Count(kCmdPrinterAdded_ID));
    EXPECT_EQ(0u, host.Count(kCmdPrinterRemoved_ID));
}

TEST(OndexPrinterDiscovery, RemovalWhileRunningAndWhileTheStackStops)
{
    {
        PrinterHost host;
        ASSERT_TRUE(host.Ok()) << host.Error();
        LogCapture log(4);
        ASSERT_TRUE(host.Discover());
        host.Stack().removeDevice(kFakePrinterUDN, "");
        // An announced printer gets a removal command, unlike one removed while still being
        // probed. Its running flag tells the receiver that the stack is not stopping.
        ASSERT_TRUE(host.Pump([&] { return host.Count(kCmdPrinterRemoved_ID) == 1; }));
        EXPECT_EQ(1, host.Last(kCmdPrinterRemoved_ID)->mfRunning);
        EXPECT_EQ(1u, log.Count("(running = 1)"));
        // The host's release drops the announcement's reference.
        ASSERT_TRUE(host.Pump([&] { return log.Count("Printer removed (destroying it)") == 1; }));
        EXPECT_EQ(nullptr, host.Printer(true));
    }
    // A fresh capture, so that the lines logged by the first half do not count towards the exact
    // numbers below.
    LogCapture log(4);
    {
        PrinterHost host;
        ASSERT_TRUE(host.Ok()) << host.Error();
        ASSERT_TRUE(host.Discover());
        // The checks follow without pumping, so both the removal and the destruction must be
        // logged by the time stop returns.
        host.Stack().stop();
        EXPECT_EQ(1u, log.Count("(running = 0)"));
        EXPECT_EQ(1u, log.Count("Printer removed (destroying it)"));
    }
}

TEST(OndexPrinterDiscovery, LargeDescriptionsAndEventValuesAreReadWhole)
{
    std::string sizes = "<allowedValueList>";
    for (int i = 0; i < 10000; ++i)
        sizes += "<allowedValue>size-" + std::to_string(i) + "</allowedValue>";
    sizes += "</allowedValueList>";
    const std::string longName(100000, 'n');
    FakePrinterOptions options;
    options.mMediaList = " ";
    // The size list becomes the capability's allowed values and the default of PrinterName becomes
    // the display name, so both lengths can be checked on the printer itself.
    options.mVariables = {{"MediaSize", sizes}, {"PrinterName", "<defaultValue>" + longName + "</defaultValue>"}};
    PrinterHost host(options);
    ASSERT_TRUE(host.Ok()) << host.Error();
    ASSERT_TRUE(host.Discover(10000));
    UPnPPrinter* printer = host.Printer();
    ASSERT_NE(nullptr, printer->mCapabilities.mMediaSizes);
    EXPECT_EQ(10000u, printer->mCapabilities.mMediaSizes->GetList().GetCount());
    EXPECT_EQ(longName.size(), (size_t)printer->mDisplayName.length());

    // The subscription has to be confirmed before the notification is sent, since the events below
    // depend on it.
    ASSERT_EQ(kOndexStatus_OK, host.WaitFor(printer->SubscribeToEvents()->mUniqueID)->mError);
    std::string ids;
    // Joins the numbers with commas and without a leading one, giving "0,1,2" up to 4999.
    for (int i = 0; i < 5000; ++i)
        ids += (i > 0 ? "," : "") + std::to_string(i);
    // A hundred entries counting up from 7, so each value gives away its position: the first is 7
    // and the sixth is 12.
    std::string endState;
    for (int i = 0; i < 100; ++i)
        endState += (i > 0 ? "," : "") + std::to_string(i + 7);
    ASSERT_EQ(200, host.Notify({{"JobIdList", ids}, {"JobEndState", endState}}));
    // The single notification carries two variables, and one event command is expected for each.
    ASSERT_TRUE(host.Pump([&] { return host.Count(kCmdPrinterEvent_ID) == 2; }));
    EXPECT_EQ(5000u, printer->mState.mJobIdList.GetCount());
    // The first entry is read as the job number. The sixth keeps its text form, hence the string
    // comparison on the next line.
    EXPECT_EQ(7, printer->mState.mJobEndState.mJobId);
    EXPECT_STREQ("12", printer->mState.mJobEndState.mSixthEntry.c_str());
}

TEST(OndexPrinterDiscovery, WithTheStackOwningDiscoveryOnlyFoundAndLostArePosted)
{
    FakePrinterOptions options;
    // With this setting a device is only reported as found and lost, and the probe never starts.
    options.mControlPointConfig = "StackOwnsDiscovery=1\n";
    PrinterHost host(options);
    ASSERT_TRUE(host.Ok()) << host.Error();
    host.Stack().addDevice(kFakePrinterUDN, host.Location().c_str(), kFakePrinterType);
    // The device must be reported as found before it is removed, so that the lost command answers
    // a known device.
    ASSERT_TRUE(host.Pump([&] { return host.Count(kCmdDeviceFound_ID) == 1; }));
    host.Stack().removeDevice(kFakePrinterUDN, host.Location().c_str());
    ASSERT_TRUE(host.Pump([&] { return host.Count(kCmdDeviceLost_ID) == 1; }));
    // Not even the attributes were requested, so the printer saw no action at all.
    EXPECT_TRUE(host.Actions().empty());
    EXPECT_EQ(0u, host.Count(kCmdPrinterAdded_ID));
    EXPECT_EQ(0u, host.Count(kCmdPrinterRemoved_ID));
}

} // namespace
