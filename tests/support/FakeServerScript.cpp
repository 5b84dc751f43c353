#include "support/FakeServerScript.h"

const char* const kServerUDN = "4d696e69-444c-164e-9d41-b827eb000001";

FakeServerScript::FakeServerScript()
{
    mAnswers["/ctl/ContentDir#GetSystemUpdateID"] = Response({{"Id", "7"}});
    mAnswers["/ctl/ContentDir#GetSearchCapabilities"] = Response({{"SearchCaps", "dc:title,upnp:class"}});
    mAnswers["/ctl/ContentDir#GetSortCapabilities"] = Response({{"SortCaps", "dc:title,dc:date"}});
    mAnswers["/ctl/ContentDir#GetSortCapabilitiesSpec"] = Response({{"SortCaps", "dc:title,spec"}});
    mAnswers["/ctl/ContentDir#X_GetDLNAUploadProfiles"] = Response({{"SupportedUploadProfiles", "JPEG_LRG,MP3"}});
    mAnswers["/ctl/ContentDir#GetFeatureList"] =
        Response({{"FeatureList", XmlEscape("<Features><Feature name=\"EPG\" version=\"1\"/></Features>")}});
    mAnswers["/ctl/ContentDir#FreeFormQuery"] = Response({{"QueryResult", "answer"}, {"UpdateID", "11"}});
    mAnswers["/ctl/ConnectionMgr#GetProtocolInfo"] =
        Response({{"Source", "http-get:*:audio/mpeg:*"}, {"Sink", ""}});
    mAnswers["/ctl/ScheduledRecording#GetSortCapabilities"] =
        Response({{"SortCaps", "srs:title"}, {"SortLevelCap", "2"}});
    mAnswers["/ctl/ScheduledRecording#GetStateUpdateID"] = Response({{"Id", "9"}});
    mAnswers["/ctl/X_MS_MediaReceiverRegistrar#IsAuthorized"] = Response({{"Result", "1"}});
    mAnswers["/ctl/X_MS_MediaReceiverRegistrar#IsValidated"] = Response({{"Result", "1"}});
    mAnswers["/ctl/X_ServiceManager#GetProperty"] = Response({{"Value", "v1"}});
    mAnswers["/ctl/X_ServiceManager#*"] = Response({});
}

std::string FakeServerScript::Spec() const
{
    std::string routes = "\"/rootDesc.xml\": {\"file\": \"" + mRoot + "\"}, \"/ContentDir.xml\": {\"file\": \"" +
                         mContentDirectory +
                         "\"}, \"/ConnectionMgr.xml\": {\"file\": \"minidlna/ConnectionMgr.xml\"}, "
                         "\"/X_MS_MediaReceiverRegistrar.xml\": {\"file\": "
                         "\"minidlna/X_MS_MediaReceiverRegistrar.xml\"}, \"/X_ServiceManager.xml\": {\"file\": "
                         "\"mediaserver/X_ServiceManager.xml\"}, \"/ScheduledRecording.xml\": {\"file\": "
                         "\"mediaserver/ScheduledRecording.xml\"}";
    for (const std::string& r : mExtraRoutes)
        routes += ", " + r;
    std::map<std::string, std::string> paths;
    for (const auto& a : mAnswers) {
        std::string path = a.first.substr(0, a.first.find('#'));
        std::string action = a.first.substr(a.first.find('#') + 1);
        std::string list = a.second[0] == '[' ? a.second : "[" + a.second + "]";
        std::string& p = paths[path];
        p += (p.empty() ? "" : ", ") + FakeDevice::Quote(action) + ": " + list;
    }
    std::string soap;
    for (const auto& p : paths)
        soap += (soap.empty() ? "" : ", ") + FakeDevice::Quote(p.first) + ": {" + p.second + "}";
    return "{\"routes\": {" + routes + "}, \"soap\": {" + soap + "}}";
}

std::string Response(const std::vector<std::pair<std::string, std::string>>& aMembers)
{
    std::string list;
    for (const auto& m : aMembers)
        list += (list.empty() ? "[" : ", [") + FakeDevice::Quote(m.first) + ", " + FakeDevice::Quote(m.second) + "]";
    return "{\"response\": [" + list + "]}";
}

std::string Fault(int aCode)
{
    return "{\"fault\": " + std::to_string(aCode) + "}";
}

std::string ContentAnswer(const std::map<std::string, unsigned>& aContainers, unsigned aCap)
{
    std::string list;
    for (const auto& c : aContainers)
        list += (list.empty() ? "" : ", ") + FakeDevice::Quote(c.first) + ": " + std::to_string(c.second);
    return "{\"content\": {\"containers\": {" + list + "}, \"cap\": " + std::to_string(aCap) + "}}";
}

std::string XmlEscape(const std::string& aText)
{
    std::string out;
    for (char c : aText) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string ResultAnswer(const std::string& aDIDL, unsigned aReturned, unsigned aTotal, unsigned anUpdateID)
{
    return Response({{"Result", XmlEscape(aDIDL)},
                     {"NumberReturned", std::to_string(aReturned)},
                     {"TotalMatches", std::to_string(aTotal)},
                     {"UpdateID", std::to_string(anUpdateID)}});
}

std::string DIDL(const std::string& anObjects)
{
    return "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\">" +
           anObjects + "</DIDL-Lite>";
}

std::string Item(const std::string& anID, const std::string& aTitle, const std::string& anElement)
{
    bool container = anElement == "container" || anElement == "Container" || anElement == "CONTAINER";
    return "<" + anElement + " id=\"" + anID + "\" parentID=\"0\" restricted=\"1\"><dc:title>" + aTitle +
           "</dc:title><upnp:class>" + (container ? "object.container" : "object.item.audioItem.musicTrack") +
           "</upnp:class>" +
           (container ? std::string() : "<res protocolInfo=\"http-get:*:audio/mpeg:*\" size=\"1234\" "
                                        "duration=\"0:01:05.000\">http://127.0.0.1/" + anID + ".mp3</res>") +
           "</" + anElement + ">";
}
