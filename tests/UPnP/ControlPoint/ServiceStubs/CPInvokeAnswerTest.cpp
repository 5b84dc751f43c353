// How invokers read answers: one table of answers from the scripted device.

#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_AVTransport.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ConnectionManager.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ContentDirectory.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_PrintBasic.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_PrintEnhanced.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_RenderingControl.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ScheduledRecording.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_X_GroupService.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_X_MS_MediaReceiverRegistrar.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_X_ServiceManager.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "platform/ILib/ILibError.h"
#include "support/SoapTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

typedef std::function<void(UPnPDevice*, SoapOutcome*)> Invoke;

// One call: the control path, the answer (fake-device JSON), the call, and
// what the callback must see.
struct AnswerCase {
    const char* mName;
    const char* mPath;
    std::string mAnswer;
    Invoke mInvoke;
    int mError;
    const char* mValues;   // joined by "|"
};

std::string Response(const std::string& aMembers)
{
    return "{\"response\": " + aMembers + "}";
}

std::string Raw(const std::string& aBody, int aStatus = 200)
{
    return "{\"status\": " + std::to_string(aStatus) + ", \"body\": " + FakeDevice::Quote(aBody) + "}";
}

const Invoke kPositionInfo = [](UPnPDevice* d, SoapOutcome* o) {
    CPInvoke_AVTransport_GetPositionInfo(CP_GetService_AVTransport(d), &SoapRecord, o, 0);
};
const Invoke kMediaInfo = [](UPnPDevice* d, SoapOutcome* o) {
    CPInvoke_AVTransport_GetMediaInfo(CP_GetService_AVTransport(d), &SoapRecord, o, 0);
};
const Invoke kGetMute = [](UPnPDevice* d, SoapOutcome* o) {
    CPInvoke_RenderingControl_GetMute(CP_GetService_RenderingControl(d), &SoapRecord, o, 0, "Master");
};
const Invoke kMargins = [](UPnPDevice* d, SoapOutcome* o) {
    CPInvoke_PrintEnhanced_GetMargins(CP_GetService_PrintEnhanced(d), &SoapRecord, o, "a4", "plain");
};
const Invoke kBrowse = [](UPnPDevice* d, SoapOutcome* o) {
    CPInvoke_ContentDirectory_Browse(CP_GetService_ContentDirectory(d), &SoapRecord, o, "0", "BrowseMetadata", "*",
                                     0, 0, "");
};
const Invoke kRecordTask = [](UPnPDevice* d, SoapOutcome* o) {
    CPInvoke_ScheduledRecording_GetRecordTask(CP_GetService_ScheduledRecording(d), &SoapRecord, o, "t1", "*");
};
const Invoke kCancelJob = [](UPnPDevice* d, SoapOutcome* o) {
    CPInvoke_PrintBasic_CancelJob(CP_GetService_PrintBasic(d), &SoapRecord, o, 3);
};
const Invoke kRegister = [](UPnPDevice* d, SoapOutcome* o) {
    static const unsigned char kMessage[] = {1, 2, 3};
    CPInvoke_X_MS_MediaReceiverRegistrar_RegisterDevice(CP_GetService_X_MS_MediaReceiverRegistrar(d),
                                                        &SoapRecordBytes, o, kMessage, 3);
};

const char kPosition[] = "[[\"Track\", \"2\"], [\"TrackDuration\", \"0:03:00\"], [\"TrackMetaData\", \"\"], "
                         "[\"TrackURI\", \"http://h/t.mp3\"], [\"RelTime\", \"0:00:10\"], "
                         "[\"AbsTime\", \"NOT_IMPLEMENTED\"]";

std::string MuteCase(const std::string& aText)
{
    return Response("{\"CurrentMute\": " + FakeDevice::Quote(aText) + "}");
}

std::string MarginCase(const std::string& aText)
{
    return Response("{\"PageMargins\": \"1,2,3,4\", \"FullBleedSupported\": " + FakeDevice::Quote(aText) + "}");
}

std::vector<AnswerCase> Cases()
{
    std::vector<AnswerCase> c = {
        {"every GetPositionInfo value", "/ctl/AVTransport",
         Response(std::string(kPosition) + ", [\"RelCount\", \"-5\"], [\"AbsCount\", \"2147483647\"]]"), kPositionInfo,
         0, "2|0:03:00|null|http://h/t.mp3|0:00:10|NOT_IMPLEMENTED|-5|2147483647"},
        {"RelCount NOT_IMPLEMENTED counts and reads 0", "/ctl/AVTransport",
         Response(std::string(kPosition) + ", [\"RelCount\", \"NOT_IMPLEMENTED\"], [\"AbsCount\", \"7\"]]"),
         kPositionInfo, 0, "2|0:03:00|null|http://h/t.mp3|0:00:10|NOT_IMPLEMENTED|0|7"},
        {"AbsCount missing gives -2 and nothing", "/ctl/AVTransport",
         Response(std::string(kPosition) + ", [\"RelCount\", \"1\"]]"), kPositionInfo, -2, "0|null|null|null|null|null|0|0"},
        {"RelCount and AbsCount missing", "/ctl/AVTransport", Response(std::string(kPosition) + "]"), kPositionInfo, -2,
         "0|null|null|null|null|null|0|0"},
        {"a repeated RelCount cannot hide the missing AbsCount", "/ctl/AVTransport",
         Response(std::string(kPosition) + ", [\"RelCount\", \"1\"], [\"RelCount\", \"2\"]]"), kPositionInfo, -2,
         "0|null|null|null|null|null|0|0"},
        {"a repeated element: its last usable value counts", "/ctl/AVTransport",
         Response(std::string(kPosition) +
                  ", [\"RelCount\", \"1\"], [\"RelCount\", \"4\"], [\"RelCount\", \"x\"], [\"AbsCount\", \"3\"]]"),
         kPositionInfo, 0, "2|0:03:00|null|http://h/t.mp3|0:00:10|NOT_IMPLEMENTED|4|3"},
        {"NrTracks NOT_IMPLEMENTED gives 0 with error 0", "/ctl/AVTransport",
         Response("[[\"NrTracks\", \"NOT_IMPLEMENTED\"], [\"MediaDuration\", \"\"], [\"CurrentURI\", \"u&amp;v\"], "
                  "[\"CurrentURIMetaData\", \"&lt;DIDL-Lite/&gt;\"], [\"NextURI\", \"\"], [\"NextURIMetaData\", \"\"], "
                  "[\"PlayMedium\", \"NETWORK\"], [\"RecordMedium\", \"NOT_IMPLEMENTED\"], [\"WriteStatus\", "
                  "\"NOT_IMPLEMENTED\"]]"),
         kMediaInfo, 0, "0|null|u&v|<DIDL-Lite/>|null|null|NETWORK|NOT_IMPLEMENTED|NOT_IMPLEMENTED"},
        {"fault 701", "/ctl/ContentDirectory", "{\"fault\": 701}", kBrowse, 701, "null|0|0|0"},
        {"fault 704 of a printer", "/ctl/PrintBasic", "{\"fault\": 704}", kCancelJob, 704, ""},
        {"fault 704 of a recording service", "/ctl/ScheduledRecording", "{\"fault\": 704}", kRecordTask, 704,
         "null|0"},
        {"a fault whose code is not a number gives 500", "/ctl/ContentDirectory",
         Raw("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault><detail>"
             "<UPnPError><errorCode>x</errorCode></UPnPError></detail></s:Fault></s:Body></s:Envelope>",
             500),
         kBrowse, 500, "null|0|0|0"},
        {"404 without a fault", "/ctl/ContentDirectory", Raw("", 404), kBrowse, 404, "null|0|0|0"},
        {"404 without a fault, no out-arguments", "/ctl/PrintBasic", Raw("not found", 404), kCancelJob, 404, ""},
        {"Browse without UpdateID", "/ctl/ContentDirectory",
         Response("{\"Result\": \"&lt;DIDL-Lite/&gt;\", \"NumberReturned\": \"1\", \"TotalMatches\": \"1\"}"), kBrowse,
         -2, "null|0|0|0"},
        {"Browse with an empty Result", "/ctl/ContentDirectory",
         Response("{\"Result\": \"\", \"NumberReturned\": \"0\", \"TotalMatches\": \"0\", \"UpdateID\": \"9\"}"),
         kBrowse, 0, "null|0|0|9"},
        {"Browse whose UpdateID is too big for 32 bits", "/ctl/ContentDirectory",
         Response("{\"Result\": \"r\", \"NumberReturned\": \"1\", \"TotalMatches\": \"1\", \"UpdateID\": "
                  "\"4294967296\"}"),
         kBrowse, 0, "r|1|1|0"},
        {"GetRecordTask repeating UpdateID: the last one counts", "/ctl/ScheduledRecording",
         Response("[[\"Result\", \"r\"], [\"UpdateID\", \"5\"], [\"UpdateID\", \"6\"]]"), kRecordTask, 0, "r|6"},
        {"GetRecordTask: UpdateID twice and no Result", "/ctl/ScheduledRecording",
         Response("[[\"UpdateID\", \"5\"], [\"UpdateID\", \"6\"]]"), kRecordTask, -2, "null|0"},
        {"no response element", "/ctl/ContentDirectory",
         Raw(SoapResponse("Search", "urn:schemas-upnp-org:service:ContentDirectory:1",
                          "<Result>r</Result><NumberReturned>1</NumberReturned><TotalMatches>1</TotalMatches>"
                          "<UpdateID>1</UpdateID>")),
         kBrowse, -2, "null|0|0|0"},
        {"arguments outside the response element do not count", "/ctl/ContentDirectory",
         Raw("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:BrowseResponse/><Result>r"
             "</Result><NumberReturned>1</NumberReturned><TotalMatches>1</TotalMatches><UpdateID>1</UpdateID>"
             "</s:Body></s:Envelope>"),
         kBrowse, -2, "null|0|0|0"},
        {"an answer that is not well formed", "/ctl/ContentDirectory",
         Raw("<s:Envelope><s:Body><u:BrowseResponse><Result>r</Result><NumberReturned>1</NumberReturned>"
             "<TotalMatches>1<UpdateID>1</UpdateID"),
         kBrowse, -2, "null|0|0|0"},
        {"an empty 200 answer", "/ctl/ContentDirectory", Raw(""), kBrowse, -2, "null|0|0|0"},
        {"200 without out-arguments ignores the body", "/ctl/PrintBasic", Raw("<<<"), kCancelJob, 0, ""},
        {"Base64 answer with its exact length", "/ctl/X_MS_MediaReceiverRegistrar",
         Response("{\"RegistrationRespMsg\": \"AAEAAv8=\"}"), kRegister, 0, "00010002ff|5"},
        {"Base64 answer that is not Base64", "/ctl/X_MS_MediaReceiverRegistrar",
         Response("{\"RegistrationRespMsg\": \"@@\"}"), kRegister, 0, "null|0"},
        {"RegisterDevice without RegistrationRespMsg", "/ctl/X_MS_MediaReceiverRegistrar", Response("{}"), kRegister,
         -2, "null|0"},
    };
    // GetMute and FullBleedSupported texts.
    const std::vector<std::pair<std::string, const char*>> truth = {
        {"0", "0"},      {"no", "0"},  {"No", "0"},  {"false", "0"}, {"FALSE", "0"}, {"nope", "0"},  {"0x1", "0"},
        {"False!", "0"}, {"", "0"},    {"1", "1"},   {"true", "1"},  {"yes", "1"},   {"TRUE", "1"},  {" 0", "1"},
        {"n", "1"},      {"fals", "1"}};
    for (const auto& t : truth) {
        c.push_back({"GetMute", "/ctl/RenderingControl", MuteCase(t.first), kGetMute, 0, t.second});
        c.push_back({"FullBleedSupported", "/ctl/PrintEnhanced", MarginCase(t.first), kMargins, 0,
                     t.second[0] == '0' ? "1,2,3,4|0" : "1,2,3,4|1"});
    }
    return c;
}

} // namespace

TEST(CPInvokeAnswer, TableOfAnswers)
{
    const std::vector<AnswerCase> cases = Cases();
    // One answer list per control path and action, given in the table's order.
    std::map<std::string, std::string> perPath;
    for (const AnswerCase& c : cases) {
        std::string& list = perPath[c.mPath];
        list += (list.empty() ? "" : ", ") + c.mAnswer;
    }
    std::string soap;
    for (const auto& p : perPath)
        soap += (soap.empty() ? "{" : ", ") + FakeDevice::Quote(p.first) + ": {\"*\": [" + p.second + "]}";
    soap += "}";
    EveryServiceDevice device(soap);
    ASSERT_TRUE(device.Ready());
    const int references = device.ReferenceCount();
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(std::string(c.mName) + " / " + c.mAnswer);
        SoapOutcome outcome;
        c.mInvoke(device.Record(), &outcome);
        ASSERT_TRUE(outcome.Wait());
        EXPECT_EQ(c.mError, outcome.mError);
        EXPECT_EQ(c.mValues, outcome.Joined());
        EXPECT_NE(std::this_thread::get_id(), outcome.mThread);
    }
    EXPECT_TRUE(device.CP().Runner().WaitFor([&] { return device.ReferenceCount() == references; }));
}

// The other services' out-values reach their callbacks in their tables' order.
TEST(CPInvokeAnswer, OutValuesInTableOrder)
{
    const std::string soap =
        "{\"/ctl/ConnectionManager\": {\"GetCurrentConnectionInfo\": [" +
        Response("[[\"Status\", \"OK\"], [\"Direction\", \"Input\"], [\"PeerConnectionID\", \"-1\"], "
                 "[\"PeerConnectionManager\", \"\"], [\"ProtocolInfo\", \"http-get:*:*:*\"], "
                 "[\"AVTransportID\", \"3\"], [\"RcsID\", \"4\"]]") +
        "]}, \"/ctl/X_GroupService\": {\"GetGroupInfo\": [" + Response("{\"GroupInfo\": \"&lt;g/&gt;\"}") +
        "]}, \"/ctl/X_ServiceManager\": {\"GetProperty\": [" + Response("{\"Value\": \"v\"}") +
        "]}, \"/ctl/ScheduledRecording\": {\"GetSortCapabilities\": [" +
        Response("{\"SortCaps\": \"\", \"SortLevelCap\": \"2\"}") + "], \"GetStateUpdateID\": [" +
        Response("{\"Id\": \"abc\"}") + "]}}";
    EveryServiceDevice device(soap);
    ASSERT_TRUE(device.Ready());
    UPnPDevice* d = device.Record();
    struct Row {
        std::function<void(SoapOutcome*)> mInvoke;
        const char* mValues;
    };
    const Row rows[] = {
        {[&](SoapOutcome* o) {
             CPInvoke_ConnectionManager_GetCurrentConnectionInfo(CP_GetService_ConnectionManager(d), &SoapRecord, o, 0);
         },
         "4|3|http-get:*:*:*|null|-1|Input|OK"},
        {[&](SoapOutcome* o) {
             CPInvoke_X_GroupService_GetGroupInfo(CP_GetService_X_GroupService(d), &SoapRecord, o, "party");
         },
         "<g/>"},
        {[&](SoapOutcome* o) {
             CPInvoke_X_ServiceManager_GetProperty(CP_GetService_X_ServiceManager(d), &SoapRecord, o, "s", "p", "");
         },
         "v"},
        {[&](SoapOutcome* o) {
             CPInvoke_ScheduledRecording_GetSortCapabilities(CP_GetService_ScheduledRecording(d), &SoapRecord, o);
         },
         "null|2"},
        {[&](SoapOutcome* o) {
             CPInvoke_ScheduledRecording_GetStateUpdateID(CP_GetService_ScheduledRecording(d), &SoapRecord, o);
         },
         "0"},
    };
    for (const Row& r : rows) {
        SoapOutcome outcome;
        r.mInvoke(&outcome);
        ASSERT_TRUE(outcome.Wait());
        EXPECT_EQ(0, outcome.mError);
        EXPECT_EQ(r.mValues, outcome.Joined());
    }
}

// Failures of the transport: refused connection, no answer, an answer too
// large for the client's action-body limit.
TEST(CPInvokeAnswer, TransportFailures)
{
    RunningControlPoint::Options options;
    options.mMaxActionBody = 4096;
    const std::string big = "{\"response\": {\"Result\": " + FakeDevice::Quote(std::string(256 * 1024, 'r')) +
                            ", \"NumberReturned\": \"1\", \"TotalMatches\": \"1\", \"UpdateID\": \"1\"}}";
    EveryServiceDevice device("{\"/ctl/ContentDirectory\": {\"Search\": [{\"no_answer\": true}], \"Browse\": [" +
                                  big + "]}, \"/ctl/PrintBasic\": {\"CancelJob\": [{\"reset\": true}]}}",
                              options);
    ASSERT_TRUE(device.Ready());
    UPnPDevice* d = device.Record();
    {
        SCOPED_TRACE("closed without an answer");
        SoapOutcome outcome;
        CPInvoke_ContentDirectory_Search(CP_GetService_ContentDirectory(d), &SoapRecord, &outcome, "0", "*", "*", 0, 1,
                                         "");
        ASSERT_TRUE(outcome.Wait());
        // The client's code: closed, or reset when the peer left data unread.
        EXPECT_TRUE(outcome.mError == kILibError_ConnectionClosed || outcome.mError == kILibError_ConnectionReset)
            << outcome.mError;
        EXPECT_EQ("null|0|0|0", outcome.Joined());
    }
    {
        SCOPED_TRACE("beyond the action-body limit");
        SoapOutcome outcome;
        kBrowse(d, &outcome);
        ASSERT_TRUE(outcome.Wait());
        EXPECT_EQ(kILibError_TooLarge, outcome.mError);
        EXPECT_EQ("null|0|0|0", outcome.Joined().substr(0, 20));
    }
    {
        SCOPED_TRACE("reset, no out-arguments");
        SoapOutcome outcome;
        kCancelJob(d, &outcome);
        ASSERT_TRUE(outcome.Wait());
        EXPECT_EQ(kOndexStatus_NoAnswer, outcome.mError);
    }
    // The device goes away: its port refuses connections.
    device.Device().Stop();
    {
        SCOPED_TRACE("refused, out-arguments: the client's code");
        SoapOutcome outcome;
        kBrowse(d, &outcome);
        ASSERT_TRUE(outcome.Wait());
        EXPECT_EQ(kILibError_ConnectFailed, outcome.mError);
        EXPECT_EQ("null|0|0|0", outcome.Joined());
    }
    {
        SCOPED_TRACE("refused, no out-arguments: -1");
        SoapOutcome outcome;
        kCancelJob(d, &outcome);
        ASSERT_TRUE(outcome.Wait());
        EXPECT_EQ(kOndexStatus_NoAnswer, outcome.mError);
    }
}
