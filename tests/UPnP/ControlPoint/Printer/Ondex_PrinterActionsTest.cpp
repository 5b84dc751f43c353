// The printer actions and events against the fake printer: subscriptions,
// CancelJob, CreateURIJob, GetAttributes, GetMargins, the bytes they send,
// and the evented variables that reach the host and move the jobs.
#include "UPnP/ControlPoint/Printer/Ondex_Printer.h"

#include "UPnP/ControlPoint/Printer/Printer.h"
#include "UPnP/ControlPoint/Printer/PrinterControlPointModule.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_PrintEnhanced.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "support/LogCapture.h"
#include "support/PrinterHost.h"
#include "support/StackTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// The SOAP requests after discovery.
std::vector<std::string> ActionRequests(PrinterHost& aHost, size_t aSkip)
{
    // Discovery sends actions to the same control paths. Callers note how many there were and pass
    // that as aSkip, so index 0 of the result is the first action of the test itself.
    std::vector<std::string> all = aHost.Requests("POST /ctl/");
    // The size is compared first, because an iterator moved past the end would be undefined
    // behaviour.
    return all.size() > aSkip ? std::vector<std::string>(all.begin() + (long)aSkip, all.end())
                              : std::vector<std::string>();
}

std::string Body(const std::string& aRequest)
{
    // The first empty line ends the HTTP header. Its four characters are skipped, and a request
    // without one gives an empty body.
    size_t at = aRequest.find("\r\n\r\n");
    return at == std::string::npos ? "" : aRequest.substr(at + 4);
}

const PrinterSeen* Perform(PrinterHost& aHost, UPnPCommand* aCommand)
{
    // Only the ID is read from the command; the caller gets the host's record of it and does not
    // use the command again. Some callers test the result for null before they use it.
    return aHost.WaitFor(aCommand->mUniqueID);
}

FakePrinterOptions NoMedia()
{
    FakePrinterOptions options;
    options.mMediaList = " ";
    return options;
}

TEST(OndexPrinterActions, OneSubscriptionToPrintEnhancedAndItsSevenVariables)
{
    PrinterHost host(NoMedia());
    ASSERT_TRUE(host.Ok()) << host.Error();
    ASSERT_TRUE(host.Discover());
    UPnPPrinter* printer = host.Printer();
    // The fake printer offers both print services unless told otherwise. PrintEnhanced is
    // preferred, so a single SUBSCRIBE must go out, and not one for each service.
    const PrinterSeen* seen = Perform(host, printer->SubscribeToEvents());
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(kOndexStatus_OK, seen->mError);
    ASSERT_EQ(1u, host.Requests("SUBSCRIBE ").size());
    // Position 0 means that the request begins with this line, not merely that it contains it.
    EXPECT_EQ(0u, host.Requests("SUBSCRIBE ")[0].find("SUBSCRIBE /evt/PrintEnhanced HTTP/1.1\r\n"));

    LogCapture log(4);
    // All seven go out in one notification but reach the host as seven commands, one for each
    // variable.
    const std::vector<std::pair<std::string, std::string>> variables = {
        {"PrinterState", "processing"},
        {"PrinterStateReasons", "media-low"},
        {"JobIdList", "4,5"},
        {"JobEndState", "3,a,tv,1,successful"},
        {"JobMediaSheetsCompleted", "3"},
        {"ContentCompleteList", "4"},
        {"JobAbortState", "2,b,tv,0,aborted"},
    };
    ASSERT_EQ(200, host.Notify(variables));
    ASSERT_TRUE(host.Pump([&] { return host.Count(kCmdPrinterEvent_ID) == 7; }));
    std::vector<uint32_t> masks;
    std::vector<std::string> texts;
    for (const PrinterSeen& s : host.mSeen) {
        if (s.mCommandID != kCmdPrinterEvent_ID)
            continue;
        masks.push_back(s.mMask);
        texts.push_back(s.mText);
        // The sheet count arrives as a number in its own field, so this event has no text; that is
        // the empty fifth entry in the list below.
        if (s.mMask == kPrinterEvent_JobMediaSheetsCompleted) {
            EXPECT_EQ(3, s.mSheets);
        }
    }
    // One bit for each variable, doubling from 1 to 64 in the order in which they were sent.
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 4, 8, 16, 32, 64}), masks);
    EXPECT_EQ((std::vector<std::string>{"processing", "media-low", "4,5", "3,a,tv,1,successful", "", "4",
                                        "2,b,tv,0,aborted"}),
              texts);
    EXPECT_EQ(1u, log.Count("Event from PrintEnhanced/Desk printer/PrinterState: processing\r\n"));
    // The value is also kept in the printer's own state, not only passed on to the host.
    EXPECT_STREQ("processing", printer->mState.mPrinterState.c_str());

    // A sheets value that is not a number still sets the bit.
    ASSERT_EQ(200, host.Notify({{"JobMediaSheetsCompleted", "x"}}));
    ASSERT_TRUE(host.Pump([&] { return host.Count(kCmdPrinterEvent_ID) == 8; }));
    EXPECT_EQ(kPrinterEvent_JobMediaSheetsCompleted, host.Last(kCmdPrinterEvent_ID)->mMask);
    // -1 stands for a count that could not be read, so the host can tell it from zero sheets.
    EXPECT_EQ(-1, host.Last(kCmdPrinterEvent_ID)->mSheets);

    // A null value gives nothing.
    UPnPService* service = CP_GetService_PrintEnhanced(static_cast<UPnPDevice*>(printer->getEngineHandle()));
    // The service handle is needed because the callback is called directly below, with a null
    // value in place of one taken from a notification.
    ASSERT_NE(nullptr, service);
    Ondex_Printer_CB_Event(service, "PrinterState", nullptr);
    // The condition is never true, so the pump runs its whole 100 ms. Checking the count at once
    // could pass merely because an event was still on its way.
    host.Pump([] { return false; }, 100);
    EXPECT_EQ(8u, host.Count(kCmdPrinterEvent_ID));

    seen = Perform(host, printer->UnSubscribeToEvents());
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(kOndexStatus_OK, seen->mError);
    ASSERT_EQ(1u, host.Requests("UNSUBSCRIBE ").size());
    EXPECT_EQ(0u, host.Requests("UNSUBSCRIBE ")[0].find("UNSUBSCRIBE /evt/PrintEnhanced HTTP/1.1\r\n"));
}

TEST(OndexPrinterActions, PrintBasicPrinter)
{
    FakePrinterOptions options;
    // Only PrintBasic is left, so subscription and actions have to fall back to it.
    options.mEnhanced = false;
    // JobId is given twice with the same value; the answer must still be accepted and give 9.
    options.mBasicSoap = "{\"GetPrinterAttributes\": [" +
                         // A repeated element is no error.
                         FakePrinterAnswer({{"PrinterState", "\"idle\""},
                                            {"PrinterStateReasons", "\"none\""},
                                            {"JobIdList", "\"8,9\""},
                                            {"JobId", "\"9\""},
                                            {"JobId", "\"9\""}}) +
                         "], \"CancelJob\": [{\"response\": {}}]}";
    PrinterHost host(options);
    ASSERT_TRUE(host.Ok()) << host.Error();
    ASSERT_TRUE(host.Discover());
    UPnPPrinter* printer = host.Printer();
    // Counted before the test sends anything, so the probes made during discovery can be left out
    // later.
    const size_t discovery = host.Requests("POST /ctl/").size();

    EXPECT_EQ(kOndexStatus_OK, Perform(host, printer->SubscribeToEvents())->mError);
    ASSERT_EQ(1u, host.Requests("SUBSCRIBE ").size());
    EXPECT_EQ(0u, host.Requests("SUBSCRIBE ")[0].find("SUBSCRIBE /evt/PrintBasic HTTP/1.1\r\n"));
    LogCapture log(4);
    ASSERT_EQ(200, host.Notify({{"JobIdList", "8"}}));
    ASSERT_TRUE(host.Pump([&] { return host.Count(kCmdPrinterEvent_ID) == 1; }));
    EXPECT_EQ(1u, log.Count("Event from PrintBasic/Desk printer/JobIdList: 8"));

    const PrinterSeen* seen = Perform(host, new CmdPrinterGetAttributes(printer));
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(kOndexStatus_OK, seen->mError);
    // The text joins state, reasons, job list and connection state with bars. This answer has no
    // connection state, which leaves the last part at "unknown".
    EXPECT_EQ("idle|none|8,9|unknown", seen->mText);
    EXPECT_EQ(9, seen->mJobId);

    // A negative ID is not rejected on the way; it reaches the wire unchanged, as the body check
    // at the end shows.
    seen = Perform(host, host.Module()->CancelJob(printer, -5));
    EXPECT_EQ(kOndexStatus_OK, seen->mError);

    // PrintBasic has no CreateURIJob and no GetMargins: -4, nothing sent.
    zoRef<UPnPPrinterJob> job = printer->NewJob(host.Module());
    seen = Perform(host, new CmdPrinterCreateURIJob(printer, job));
    EXPECT_EQ(kOndexStatus_NoSuchService, seen->mError);
    // No job was created, so the job ID stays at -1.
    EXPECT_EQ(-1, seen->mJobId);
    seen = Perform(host, new CmdPrinterGetMargins(printer, "stationery", "iso_a4_210x297mm"));
    EXPECT_EQ(kOndexStatus_NoSuchService, seen->mError);

    const std::vector<std::string> sent = ActionRequests(host, discovery);
    // GetPrinterAttributes and CancelJob are the two. The commands for the missing actions were
    // answered without a request, and sent[1] is therefore the cancel.
    ASSERT_EQ(2u, sent.size());
    EXPECT_NE(std::string::npos,
              sent[1].find("SOAPACTION: \"urn:schemas-upnp-org:service:PrintBasic:1#CancelJob\"\r\n"));
    EXPECT_NE(std::string::npos, Body(sent[1]).find("<JobId>-5</JobId></u:CancelJob>"));
}

TEST(OndexPrinterActions, PrinterWithoutPrintServiceAnswersFromThisLayer)
{
    FakePrinterOptions options;
    options.mBasic = false;
    options.mEnhanced = false;
    PrinterHost host(options);
    ASSERT_TRUE(host.Ok()) << host.Error();
    ASSERT_TRUE(host.Discover());
    UPnPPrinter* printer = host.Printer();
    ASSERT_NE(nullptr, printer);
    // Announced with empty probe values.
    EXPECT_EQ(-1, printer->mState.mJobId);
    // The command is still answered, with an error made on this side, so a host waiting for its ID
    // does not wait in vain.
    EXPECT_EQ(kOndexStatus_SubscribeFailed, Perform(host, printer->SubscribeToEvents())->mError);
    // An unsubscription reaches this layer only for a subscribed printer.
    printer->mfSubscribed = 1;
    EXPECT_EQ(kOndexStatus_UnsubscribeFailed, Perform(host, printer->UnSubscribeToEvents())->mError);
    EXPECT_EQ(kOndexStatus_NoSuchService, Perform(host, host.Module()->CancelJob(printer, 1))->mError);
    EXPECT_EQ(kOndexStatus_NoSuchService, Perform(host, new CmdPrinterGetAttributes(printer))->mError);
    EXPECT_TRUE(host.Requests("SUBSCRIBE ").empty());
    EXPECT_TRUE(host.Requests("UNSUBSCRIBE ").empty());
    // Not even discovery sent an action, since there was no service to ask.
    EXPECT_TRUE(host.Requests("POST ").empty());
}

TEST(OndexPrinterActions, EnhancedActionsAndTheirWireForms)
{
    FakePrinterOptions options = NoMedia();
    // The scripted answers cover one outcome each: CancelJob gives a fault, and CreateURIJob
    // succeeds first and then answers without its JobId.
    options.mEnhancedSoap =
        "{\"GetPrinterAttributesV2\": [" +
        FakePrinterAnswer({{"PrinterState", "\"idle\""},
                           {"PrinterStateReasons", "\"none\""},
                           {"JobIdList", "\"\""},
                           {"JobId", "\"0\""},
                           {"InternetConnectState", "\"connected\""}}) +
        "], \"GetMediaList\": [" + FakePrinterAnswer({{"MediaList", "\"\""}}) + "], \"CancelJob\": [{\"fault\": 704}]" +
        ", \"CreateURIJob\": [" + FakePrinterAnswer({{"JobId", "\"17\""}}) + ", {\"response\": {}}]" +
        ", \"GetMargins\": [" + FakePrinterAnswer({{"PageMargins", "\"10,20,30,40\""}, {"FullBleedSupported", "\"false\""}}) +
        "]}";
    PrinterHost host(options);
    ASSERT_TRUE(host.Ok()) << host.Error();
    ASSERT_TRUE(host.Discover());
    UPnPPrinter* printer = host.Printer();
    const size_t discovery = host.Requests("POST /ctl/").size();

    const PrinterSeen* seen = Perform(host, new CmdPrinterGetAttributes(printer));
    EXPECT_EQ(kOndexStatus_OK, seen->mError);
    // The empty job list leaves nothing between its two bars, and this service does report a
    // connection state.
    EXPECT_EQ("idle|none||connected", seen->mText);

    seen = Perform(host, host.Module()->CancelJob(printer, 42));
    // The printer's own fault code is passed through as the error of the command, not replaced by
    // a general one.
    EXPECT_EQ(704, seen->mError);

    zoRef<UPnPPrinterJob> job = printer->NewJob(host.Module());
    // Holds all five characters that XML has to escape, so the expected body below covers each of
    // them.
    job->GetJobState().mJobName = "A & <b> \"c\" 'd'";
    job->SetURI(zoCString("http://127.0.0.1:9/job.xhtml?a=1&b=2"));
    ASSERT_TRUE(job->SetCopies(3));
    ASSERT_TRUE(job->Register());
    seen = Perform(host, new CmdPrinterCreateURIJob(printer, job));
    EXPECT_EQ(kOndexStatus_OK, seen->mError);
    EXPECT_EQ(17, seen->mJobId);
    // The ID from the answer is stored in the job as well as in the command; later printer events
    // name the job by it.
    EXPECT_EQ(17, job->GetJobState().mJobId);
    // Answered without JobId: -2 and the preset -1.
    zoRef<UPnPPrinterJob> second = printer->NewJob(host.Module());
    seen = Perform(host, new CmdPrinterCreateURIJob(printer, second));
    EXPECT_EQ(kOndexStatus_MissingArgument, seen->mError);
    EXPECT_EQ(-1, seen->mJobId);

    seen = Perform(host, new CmdPrinterGetMargins(printer, "photographic", "iso_a4_210x297mm"));
    EXPECT_EQ(kOndexStatus_OK, seen->mError);
    // The single PageMargins string is split at its commas into four texts, kept in the order
    // sent.
    EXPECT_EQ((std::vector<std::string>{"10", "20", "30", "40"}), seen->mList);
    EXPECT_FALSE(seen->mFullBleed);

    const std::vector<std::string> sent = ActionRequests(host, discovery);
    // In order: GetPrinterAttributesV2, CancelJob, CreateURIJob twice, GetMargins. The fixed
    // indexes below depend on this order.
    ASSERT_EQ(5u, sent.size());
    EXPECT_NE(std::string::npos, Body(sent[1]).find("<JobId>42</JobId>"));
    const std::string& create = sent[2];
    EXPECT_NE(std::string::npos,
              create.find("SOAPACTION: \"urn:schemas-upnp-org:service:PrintEnhanced:1#CreateURIJob\"\r\n"));
    // Written as one string so that the order of the arguments is checked too, with nothing
    // between them. The job's settings are read from its getters, so the test does not repeat
    // their defaults; only name, user, copies and URI are spelled out, the name and URI in their
    // escaped form.
    const std::string expected =
        "<u:CreateURIJob xmlns:u=\"urn:schemas-upnp-org:service:PrintEnhanced:1\">"
        "<JobName>A &amp; &lt;b&gt; &quot;c&quot; &apos;d&apos;</JobName>"
        "<JobOriginatingUserName>tv</JobOriginatingUserName>"
        "<DocumentFormat>" + std::string(job->GetDocumentFormat().c_str()) + "</DocumentFormat>"
        "<Copies>3</Copies>"
        "<Sides>" + job->GetSides().c_str() + "</Sides>"
        "<NumberUp>" + job->GetNumberUp().c_str() + "</NumberUp>"
        "<OrientationRequested>" + job->GetOrientation().c_str() + "</OrientationRequested>"
        "<MediaSize>" + job->GetMediaSize().c_str() + "</MediaSize>"
        "<MediaType>" + job->GetMediaType().c_str() + "</MediaType>"
        "<PrintQuality>" + job->GetQuality().c_str() + "</PrintQuality>"
        "<CriticalAttributesList>" + job->GetCriticalAttributesList().c_str() + "</CriticalAttributesList>"
        "<SourceURI>http://127.0.0.1:9/job.xhtml?a=1&amp;b=2</SourceURI></u:CreateURIJob>";
    EXPECT_NE(std::string::npos, Body(create).find(expected)) << Body(create);
    // The command takes the media type first and then the size, while the wire has the size first.
    // Swapped values would show up here.
    EXPECT_NE(std::string::npos,
              Body(sent[4]).find("<MediaSize>iso_a4_210x297mm</MediaSize><MediaType>photographic</MediaType>"));
}

TEST(OndexPrinterActions, JobsMoveThroughPrinterEvents)
{
    PrinterHost host(NoMedia());
    ASSERT_TRUE(host.Ok()) << host.Error();
    ASSERT_TRUE(host.Discover());
    UPnPPrinter* printer = host.Printer();
    // The subscription has to be in place first, because the job's later steps come only from the
    // printer's events.
    ASSERT_EQ(kOndexStatus_OK, Perform(host, printer->SubscribeToEvents())->mError);
    zoRef<UPnPPrinterJob> job = printer->NewJob(host.Module());
    ASSERT_TRUE(job->Register());
    ASSERT_EQ(kOndexStatus_OK, Perform(host, new CmdPrinterCreateURIJob(printer, job))->mError);
    EXPECT_EQ(17, job->GetJobState().mJobId);
    EXPECT_EQ(kUPnPPrinterJob_Queuing, job->GetState());
    ASSERT_TRUE(host.Pump([&] { return host.Count(kCmdPrinterJobChanged_ID) >= 2; }));
    // Lets commands still on their way arrive before the counts are taken; a late one would
    // otherwise be mistaken for an effect of the next event.
    host.Pump([] { return false; }, 50);
    const size_t changed = host.Count(kCmdPrinterJobChanged_ID);
    const size_t states = host.Count(kCmdPrinterStateChanged_ID);

    // The job is found by its ID inside a list: 17 is the second entry, and 16 belongs to no job
    // made here.
    ASSERT_EQ(200, host.Notify({{"ContentCompleteList", "16,17"}}));
    ASSERT_TRUE(host.Pump([&] { return host.Count(kCmdPrinterStateChanged_ID) == states + 1; }));
    host.Pump([] { return false; }, 50);
    EXPECT_EQ(kUPnPPrinterJob_Queued, job->GetState());
    // Checked after another 50 ms of pumping, so that a surplus command would be counted as well.
    // Together with the state this fixes the exact number of commands for one event.
    EXPECT_EQ(changed + 2, host.Count(kCmdPrinterJobChanged_ID));
    EXPECT_EQ(states + 1, host.Count(kCmdPrinterStateChanged_ID));

    ASSERT_EQ(200, host.Notify({{"JobEndState", "17,tv-JOB-1,tv,2,successful"}}));
    ASSERT_TRUE(host.Pump([&] { return job->GetState() == kUPnPPrinterJob_Printed; }));
    // A finished job leaves the printer's list. The zoRef held by the test keeps the object alive,
    // so its state can still be read afterwards.
    EXPECT_EQ(0u, printer->GetJobCount());
    // The 2 is the fourth field of the JobEndState value.
    EXPECT_EQ(2, job->GetJobState().mMediaSheetsCompleted);
}

// Host commands on one thread while the printer's events arrive on the loop.
TEST(OndexPrinterActions, HostCommandsWhileEventsArrive)
{
    PrinterHost host(NoMedia());
    ASSERT_TRUE(host.Ok()) << host.Error();
    ASSERT_TRUE(host.Discover());
    UPnPPrinter* printer = host.Printer();
    ASSERT_EQ(kOndexStatus_OK, Perform(host, printer->SubscribeToEvents())->mError);
    // Shared between the two threads without a lock, hence atomic. done lets the notifier stop
    // before its 40 rounds are over.
    std::atomic<bool> done{false};
    std::atomic<int> notified{0};
    // Only notifications answered with 200 are counted, so the final check expects events for
    // exactly those.
    std::thread notifier([&] {
        for (int i = 0; i < 40 && !done; ++i)
            if (host.Notify({{"PrinterState", i % 2 ? "idle" : "processing"}, {"JobIdList", std::to_string(i)}}) ==
                200)
                ++notified;
    });
    // IDs are kept instead of pointers, as the commands are handed to the stack and answered while
    // the loop is still making new ones.
    std::vector<unsigned long> ids;
    for (int i = 0; i < 20; ++i) {
        ids.push_back((new CmdPrinterGetAttributes(printer))->mUniqueID);
        ids.push_back(host.Module()->CancelJob(printer, i)->mUniqueID);
        // A short pump in each round mixes the handling of answers with the events arriving from
        // the other thread.
        host.Pump([] { return false; }, 5);
    }
    // EXPECT and not ASSERT: a return from here would destroy the thread while it is still
    // joinable, and that terminates the program.
    for (unsigned long id : ids)
        EXPECT_NE(nullptr, host.WaitFor(id));
    done = true;
    // Joined before notified is read, so the number is final.
    notifier.join();
    // Each notification carries two variables and so gives two events; 40 accepted ones would make
    // 80.
    ASSERT_TRUE(host.Pump([&] { return host.Count(kCmdPrinterEvent_ID) == (size_t)notified * 2; }));
}

} // namespace

// The context gives no added command (no printer module on the stack): the
// announcement is taken back.
TEST(OndexPrinterControlPoint, NoAddedCommandTakesTheAnnouncementBack)
{
    TestConfigFolder config;
    UPnPStack stack("Stack.ini");
    FakeEngineDevice device(stack.GetOndexContext());
    // Taken before discovery ends, as the level the count must return to once the announcement is
    // taken back.
    const int references = device.ReferenceCount();
    LogCapture log(4);
    // Called directly with a good status, so it is the lack of a command, not a failed discovery,
    // that stops the announcement.
    Ondex_Printer_EndOfDiscovery(device.Get(), kOndexStatus_OK);
    EXPECT_EQ(1u, log.Count("Cannot add '"));
    // Nothing may stay attached to the device, since the removal that follows would otherwise
    // treat it as an announced printer.
    EXPECT_EQ(nullptr, device.Get()->mUpperLayerObject);
    // An unequal count would mean that a reference taken for the announcement was kept, or that
    // one was released too often.
    EXPECT_EQ(references, device.ReferenceCount());
    // Never announced: its going posts nothing.
    Ondex_Printer_DeviceRemoved(device.Get());
    EXPECT_EQ(0u, log.Count("Printer removed"));
}
