// The bytes an invoker puts on the wire, against hand-written requests.

#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_AVTransport.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ConnectionManager.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ContentDirectory.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_PrintBasic.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_PrintEnhanced.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_RemoteUIServer.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ScheduledRecording.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_X_MS_MediaReceiverRegistrar.h"
#include "platform/ILib/ILibXML.h"
#include "support/LogCapture.h"
#include "support/SoapTestSupport.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <functional>
#include <string>

namespace {

const char kHead[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
                     "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
                     "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:";
const char kTail[] = "></s:Body></s:Envelope>";

// Every control path answers 200 with an empty body.
const char kAnswerEverything[] =
    "{\"/ctl/AVTransport\": {\"*\": [{}]}, \"/ctl/ContentDirectory\": {\"*\": [{}]}, "
    "\"/ctl/ConnectionManager\": {\"*\": [{}]}, \"/ctl/X_MS_MediaReceiverRegistrar\": {\"*\": [{}]}, "
    "\"/ctl/RemoteUIServer\": {\"*\": [{}]}, \"/ctl/PrintBasic\": {\"*\": [{}]}, "
    "\"/ctl/PrintEnhanced\": {\"*\": [{}]}, \"/ctl/ScheduledRecording\": {\"*\": [{}]}}";

std::string Header(uint16_t aPort, const std::string& aPath, const std::string& aSoapAction, size_t aLength)
{
    return "POST " + aPath + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(aPort) +
           "\r\nUser-Agent: OndexTest/1.0 UPnP/1.0\r\nSOAPACTION: \"" + aSoapAction +
           "\"\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: " + std::to_string(aLength) +
           "\r\n\r\n";
}

struct WireCase {
    const char* mName;
    const char* mPath;
    const char* mSoapAction;
    std::string mBody;   // the whole body
    std::function<void(EveryServiceDevice&, SoapOutcome*)> mInvoke;
};

const unsigned char kMessage[] = {0x00, 0x01, 0x00, 0xff, '<', '&'};

// Whether a strict XML 1.0 parser (libxml2) reads the body as well formed.
bool WellFormed(const std::string& aBody)
{
    xmlDocPtr document = xmlReadMemory(aBody.data(), (int)aBody.size(), "request.xml", nullptr,
                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlFreeDoc(document);
    return document != nullptr;
}

const char kDropped[] = "characters XML does not allow dropped from text arguments";

} // namespace

TEST(CPInvokeWire, RequestsMatchHandWrittenBytes)
{
    const std::string avt = "urn:schemas-upnp-org:service:AVTransport";
    const std::string cds = "urn:schemas-upnp-org:service:ContentDirectory";
    const WireCase cases[] = {
        {"Play on AVTransport:2 keeps :1", "/ctl/AVTransport", "urn:schemas-upnp-org:service:AVTransport:1#Play",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
         "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
         "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:Play "
         "xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\"><InstanceID>0</InstanceID><Speed>1</Speed></u:Play>"
         "</s:Body></s:Envelope>",
         [](EveryServiceDevice& d, SoapOutcome* o) {
             CPInvoke_AVTransport_Play(CP_GetService_AVTransport(d.Record()), &SoapRecord, o, 0, "1");
         }},
        {"Seek", "/ctl/AVTransport", "urn:schemas-upnp-org:service:AVTransport:1#Seek",
         std::string(kHead) + "Seek xmlns:u=\"" + avt +
             ":1\"><InstanceID>0</InstanceID><Unit>REL_TIME</Unit><Target>0:01:30</Target></u:Seek" + kTail,
         [](EveryServiceDevice& d, SoapOutcome* o) {
             CPInvoke_AVTransport_Seek(CP_GetService_AVTransport(d.Record()), &SoapRecord, o, 0, "REL_TIME",
                                       "0:01:30");
         }},
        {"SetAVTransportURI escapes the DIDL-Lite text", "/ctl/AVTransport",
         "urn:schemas-upnp-org:service:AVTransport:1#SetAVTransportURI",
         std::string(kHead) + "SetAVTransportURI xmlns:u=\"" + avt +
             ":1\"><InstanceID>0</InstanceID><CurrentURI>http://h/a?x=1&amp;y=2</CurrentURI><CurrentURIMetaData>"
             "&lt;DIDL-Lite xmlns=&quot;urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/&quot;&gt;&lt;item "
             "id=&apos;1&apos;&gt;Tom &amp;amp; Jerry&lt;/item&gt;&lt;/DIDL-Lite&gt;</CurrentURIMetaData>"
             "</u:SetAVTransportURI" +
             kTail,
         [](EveryServiceDevice& d, SoapOutcome* o) {
             CPInvoke_AVTransport_SetAVTransportURI(
                 CP_GetService_AVTransport(d.Record()), &SoapRecord, o, 0, "http://h/a?x=1&y=2",
                 "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\"><item id='1'>Tom &amp; "
                 "Jerry</item></DIDL-Lite>");
         }},
        {"InstanceID -1 as 4294967295", "/ctl/AVTransport", "urn:schemas-upnp-org:service:AVTransport:1#Stop",
         std::string(kHead) + "Stop xmlns:u=\"" + avt + ":1\"><InstanceID>4294967295</InstanceID></u:Stop" + kTail,
         [](EveryServiceDevice& d, SoapOutcome* o) {
             CPInvoke_AVTransport_Stop(CP_GetService_AVTransport(d.Record()), &SoapRecord, o, (uint32_t)-1);
         }},
        {"Browse of 0 with an empty SortCriteria", "/ctl/ContentDirectory",
         "urn:schemas-upnp-org:service:ContentDirectory:1#Browse",
         std::string(kHead) + "Browse xmlns:u=\"" + cds +
             ":1\"><ObjectID>0</ObjectID><BrowseFlag>BrowseDirectChildren</BrowseFlag><Filter>*</Filter>"
             "<StartingIndex>0</StartingIndex><RequestedCount>10</RequestedCount><SortCriteria></SortCriteria>"
             "</u:Browse" +
             kTail,
         [](EveryServiceDevice& d, SoapOutcome* o) {
             CPInvoke_ContentDirectory_Browse(CP_GetService_ContentDirectory(d.Record()), &SoapRecord, o, "0",
                                              "BrowseDirectChildren", "*", 0, 10, "");
         }},
        {"FreeFormQuery", "/ctl/ContentDirectory", "urn:schemas-upnp-org:service:ContentDirectory:1#FreeFormQuery",
         std::string(kHead) + "FreeFormQuery xmlns:u=\"" + cds +
             ":1\"><ContainerID>12</ContainerID><CDSView>3</CDSView><QueryRequest>//item[@id=&quot;a&quot;]"
             "</QueryRequest></u:FreeFormQuery" +
             kTail,
         [](EveryServiceDevice& d, SoapOutcome* o) {
             CPInvoke_ContentDirectory_FreeFormQuery(CP_GetService_ContentDirectory(d.Record()), &SoapRecord, o,
                                                     "12", 3, "//item[@id=\"a\"]");
         }},
        {"GetSystemUpdateID", "/ctl/ContentDirectory",
         "urn:schemas-upnp-org:service:ContentDirectory:1#GetSystemUpdateID",
         std::string(kHead) + "GetSystemUpdateID xmlns:u=\"" + cds + ":1\"></u:GetSystemUpdateID" + kTail,
         [](EveryServiceDevice& d, SoapOutcome* o) {
             CPInvoke_ContentDirectory_GetSystemUpdateID(CP_GetService_ContentDirectory(d.Record()), &SoapRecord, o);
         }},
        {"GetProtocolInfo", "/ctl/ConnectionManager",
         "urn:schemas-upnp-org:service:ConnectionManager:1#GetProtocolInfo",
         std::string(kHead) +
             "GetProtocolInfo xmlns:u=\"urn:schemas-upnp-org:service:ConnectionManager:1\"></u:GetProtocolInfo" +
             kTail,
         [](EveryServiceDevice& d, SoapOutcome* o) {
             CPInvoke_ConnectionManager_GetProtocolInfo(CP_GetService_ConnectionManager(d.Record()), &SoapRecord, o);
         }},
        {"RegisterDevice sends Base64, not escaped", "/ctl/X_MS_MediaReceiverRegistrar",
         "urn:microsoft.com:service:X_MS_MediaReceiverRegistrar:1#RegisterDevice",
         std::string(kHead) +
             "RegisterDevice xmlns:u=\"urn:microsoft.com:service:X_MS_MediaReceiverRegistrar:1\">"
             "<RegistrationReqMsg>AAEA/zwm</RegistrationReqMsg></u:RegisterDevice" +
             kTail,
         [](EveryServiceDevice& d, SoapOutcome* o) {
             CPInvoke_X_MS_MediaReceiverRegistrar_RegisterDevice(CP_GetService_X_MS_MediaReceiverRegistrar(d.Record()),
                                                                 &SoapRecordBytes, o, kMessage, sizeof kMessage);
         }},
        {"SetUILifetime with -1", "/ctl/RemoteUIServer", "urn:schemas-upnp-org:service:RemoteUIServer:1#SetUILifetime",
         std::string(kHead) +
             "SetUILifetime xmlns:u=\"urn:schemas-upnp-org:service:RemoteUIServer:1\"><UI>ui&lt;1&gt;</UI>"
             "<Lifetime>-1</Lifetime></u:SetUILifetime" +
             kTail,
         [](EveryServiceDevice& d, SoapOutcome* o) {
             CPInvoke_RemoteUIServer_SetUILifetime(CP_GetService_RemoteUIServer(d.Record()), &SoapRecord, o, "ui<1>",
                                                   -1);
         }},
        {"CancelJob writes %d", "/ctl/PrintBasic", "urn:schemas-upnp-org:service:PrintBasic:1#CancelJob",
         std::string(kHead) +
             "CancelJob xmlns:u=\"urn:schemas-upnp-org:service:PrintBasic:1\"><JobId>-7</JobId></u:CancelJob" + kTail,
         [](EveryServiceDevice& d, SoapOutcome* o) {
             CPInvoke_PrintBasic_CancelJob(CP_GetService_PrintBasic(d.Record()), &SoapRecord, o, -7);
         }},
        {"CreateURIJob keeps the twelve elements in order", "/ctl/PrintEnhanced",
         "urn:schemas-upnp-org:service:PrintEnhanced:1#CreateURIJob",
         std::string(kHead) +
             "CreateURIJob xmlns:u=\"urn:schemas-upnp-org:service:PrintEnhanced:1\"><JobName>a&amp;b</JobName>"
             "<JobOriginatingUserName>u</JobOriginatingUserName><DocumentFormat>image/jpeg</DocumentFormat>"
             "<Copies>2</Copies><Sides>one-sided</Sides><NumberUp>1</NumberUp><OrientationRequested>portrait"
             "</OrientationRequested><MediaSize>iso_a4_210x297mm</MediaSize><MediaType>stationery</MediaType>"
             "<PrintQuality>normal</PrintQuality><CriticalAttributesList></CriticalAttributesList><SourceURI>"
             "http://h/p.jpg?a=1&amp;b=&lt;2&gt;</SourceURI></u:CreateURIJob" +
             kTail,
         [](EveryServiceDevice& d, SoapOutcome* o) {
             CPInvoke_PrintEnhanced_CreateURIJob(CP_GetService_PrintEnhanced(d.Record()), &SoapRecord, o, "a&b", "u",
                                                 "image/jpeg", 2, "one-sided", "1", "portrait", "iso_a4_210x297mm",
                                                 "stationery", "normal", "", "http://h/p.jpg?a=1&b=<2>");
         }},
        {"C0 controls other than TAB, LF and CR are dropped from texts", "/ctl/AVTransport",
         "urn:schemas-upnp-org:service:AVTransport:1#Seek",
         std::string(kHead) + "Seek xmlns:u=\"" + avt +
             ":1\"><InstanceID>0</InstanceID><Unit>a\tb\nc\rd</Unit><Target>x&amp;y\x7f</Target></u:Seek" + kTail,
         [](EveryServiceDevice& d, SoapOutcome* o) {
             CPInvoke_AVTransport_Seek(CP_GetService_AVTransport(d.Record()), &SoapRecord, o, 0,
                                       "\x01" "a\tb\x0b\nc\x0c\rd\x1f", "\x08x&y\x7f\x1b");
         }},
        {"BrowseRecordTasks sends 4294967295 as such", "/ctl/ScheduledRecording",
         "urn:schemas-upnp-org:service:ScheduledRecording:1#BrowseRecordTasks",
         std::string(kHead) +
             "BrowseRecordTasks xmlns:u=\"urn:schemas-upnp-org:service:ScheduledRecording:1\"><RecordScheduleID>"
             "s&quot;1</RecordScheduleID><Filter>*</Filter><StartingIndex>0</StartingIndex><RequestedCount>"
             "4294967295</RequestedCount><SortCriteria></SortCriteria></u:BrowseRecordTasks" +
             kTail,
         [](EveryServiceDevice& d, SoapOutcome* o) {
             CPInvoke_ScheduledRecording_BrowseRecordTasks(CP_GetService_ScheduledRecording(d.Record()), &SoapRecord,
                                                           o, "s\"1", "*", 0, 4294967295u, "");
         }},
    };
    EveryServiceDevice device(kAnswerEverything);
    ASSERT_TRUE(device.Ready());
    size_t sent = 0;
    for (const WireCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SoapOutcome outcome;
        c.mInvoke(device, &outcome);
        ASSERT_TRUE(outcome.Wait());
        ASSERT_TRUE(device.WaitSoapRequests(++sent));
        const std::string expected = Header(device.Device().Port(), c.mPath, c.mSoapAction, c.mBody.size()) + c.mBody;
        EXPECT_EQ(expected, device.SoapRequests().at(sent - 1));
        EXPECT_TRUE(WellFormed(c.mBody));
    }
}

// One record per action for the controls dropped from all its texts; texts
// without any, Base64 bytes and other bytes (invalid UTF-8 too) pass as
// they are.
TEST(CPInvokeWire, ForbiddenControlsAreDroppedWithOneRecordPerAction)
{
    EveryServiceDevice device(kAnswerEverything);
    ASSERT_TRUE(device.Ready());
    struct Case {
        const char* mName;
        std::function<void(SoapOutcome*)> mInvoke;
        const char* mSent;   // a part of the request
        size_t mRecords;
        bool mWellFormed;
    };
    const Case cases[] = {
        {"two texts, one record",
         [&](SoapOutcome* o) {
             CPInvoke_AVTransport_Seek(CP_GetService_AVTransport(device.Record()), &SoapRecord, o, 0, "\x02R\x03",
                                       "\x04T");
         },
         "<Unit>R</Unit><Target>T</Target>", 1, true},
        {"nothing to drop",
         [&](SoapOutcome* o) {
             CPInvoke_AVTransport_Seek(CP_GetService_AVTransport(device.Record()), &SoapRecord, o, 0, "R", "T");
         },
         "<Unit>R</Unit>", 0, true},
        {"Base64 bytes untouched",
         [&](SoapOutcome* o) {
             CPInvoke_X_MS_MediaReceiverRegistrar_RegisterDevice(
                 CP_GetService_X_MS_MediaReceiverRegistrar(device.Record()), &SoapRecordBytes, o, kMessage,
                 sizeof kMessage);
         },
         "<RegistrationReqMsg>AAEA/zwm</RegistrationReqMsg>", 0, true},
        {"invalid UTF-8 passes",
         [&](SoapOutcome* o) {
             CPInvoke_AVTransport_Seek(CP_GetService_AVTransport(device.Record()), &SoapRecord, o, 0, "\xff\xc3",
                                       "T");
         },
         "<Unit>\xff\xc3</Unit>", 0, false},
    };
    size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        LogCapture log;
        SoapOutcome outcome;
        c.mInvoke(&outcome);
        ASSERT_TRUE(outcome.Wait());
        ASSERT_TRUE(device.WaitSoapRequests(++sent));
        const std::string raw = device.SoapRequests().at(sent - 1);
        EXPECT_NE(std::string::npos, raw.find(c.mSent));
        EXPECT_EQ(c.mRecords, log.Count(kDropped));
        EXPECT_EQ(c.mWellFormed, WellFormed(raw.substr(raw.find("\r\n\r\n") + 4)));
    }
}

// Texts with every XML special, control characters and 1 MiB still make a
// well-formed envelope whose elements give the texts back (less the controls
// XML does not allow).
TEST(CPInvokeWire, HostileTextsStayInsideTheirElements)
{
    EveryServiceDevice device(kAnswerEverything);
    ASSERT_TRUE(device.Ready());
    std::string specials = "<>&\"' </u:Seek></s:Body>]]><!-- <![CDATA[ &amp; &#0; \t\r\n\x01\x1f\x7f";
    std::string big(1024 * 1024, 'x');
    big.replace(100, specials.size(), specials);
    const std::string texts[] = {specials, big, ""};
    size_t sent = 0;
    for (const std::string& text : texts) {
        SoapOutcome outcome;
        CPInvoke_AVTransport_Seek(CP_GetService_AVTransport(device.Record()), &SoapRecord, &outcome, 0, text.c_str(),
                                  "t");
        ASSERT_TRUE(outcome.Wait(10000));
        EXPECT_EQ(0, outcome.mError);
        ASSERT_TRUE(device.WaitSoapRequests(++sent, 10000));
        std::string raw = device.SoapRequests().at(sent - 1);
        size_t bodyAt = raw.find("\r\n\r\n");
        ASSERT_NE(std::string::npos, bodyAt);
        std::string body = raw.substr(bodyAt + 4);
        EXPECT_NE(std::string::npos, raw.find("Content-Length: " + std::to_string(body.size()) + "\r\n"));
        ILibXMLNode* nodes = ILibParseXML(&body[0], 0, (int)body.size());
        ASSERT_NE(nullptr, nodes);
        EXPECT_EQ(0, ILibProcessXMLNodeList(nodes));
        ILibXMLNode* unit = nodes;
        while (unit != nullptr && ILibXMLNode_Is(unit, "Unit") != 0)
            unit = unit->Next;
        ASSERT_NE(nullptr, unit);
        char* inner = nullptr;
        int length = ILibReadInnerXML(unit, &inner);
        std::string back(inner != nullptr ? inner : "", (size_t)length);
        back.resize((size_t)ILibInPlaceXmlUnEscapeLength(&back[0], (int)back.size()));
        // Less the C0 controls XML does not allow.
        std::string kept;
        for (char ch : text) {
            if ((unsigned char)ch >= 0x20 || ch == '\t' || ch == '\n' || ch == '\r')
                kept += ch;
        }
        EXPECT_TRUE(back == kept) << "text of " << text.size() << " bytes came back as " << back.size();
        EXPECT_TRUE(WellFormed(body));
        EXPECT_EQ(0, ILibXMLNode_Is(unit->Peer, "Target"));
        ILibDestructXMLNodeList(nodes);
    }
}
