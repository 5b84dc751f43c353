/*
 * Runs the control point's printer module against a scripted printer on the loopback interface.
 * The constructor turns the options into XML descriptions and SOAP answers, packs them into one
 * JSON script for the fake device, then makes the stack and its printer module. The stack's
 * completions arrive in sCompletion, which flattens them into mSeen; Discover, Count, Last and
 * WaitFor work from that record. Actions, Requests and Notify work from the other side, on the
 * requests the fake device received. XDG_RUNTIME_DIR is changed for the whole process until the
 * destructor restores it, so hosts alive together share the latest setting.
 */
#include "support/PrinterHost.h"
#include "support/HostPump.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "UPnP/ControlPoint/Printer/Printer.h"
#include "UPnP/ControlPoint/Printer/PrinterControlPointModule.h"
#include "UPnP/ControlPoint/Stack/Stack.h"

// Kept without the "uuid:" prefix: Description adds it in the XML, while addDevice and
// getDeviceByUDN are given the bare form.
const char* const kFakePrinterUDN = "0de0e5e5-0000-4000-8000-000000000091";
const char* const kFakePrinterType = "urn:schemas-upnp-org:device:Printer:1";

namespace {

// The subscription IDs the fake device hands out in its SUBSCRIBE answers. Notify sends the same
// ones back, so an event carries the ID of the subscription it belongs to.
const char* const kBasicSID = "uuid:printer-basic-sub";
const char* const kEnhancedSID = "uuid:printer-enhanced-sub";

// Works character by character on the input, so the ampersands it writes itself are not escaped
// again. Apostrophes pass unchanged, so the result fits element text and double-quoted attributes.
std::string Escape(const std::string& aText)
{
    std::string out;
    for (char c : aText) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

// The three relative URLs must agree with the paths the constructor scripts: /ctl/ keys in "soap",
// /evt/ in EventRoute and /scpd/ with an .xml ending in the routes. PrintBasic, for example, is
// described at /scpd/PrintBasic.xml.
std::string Service(const char* aName)
{
    return std::string("<service><serviceType>urn:schemas-upnp-org:service:") + aName +
           ":1</serviceType><serviceId>urn:upnp-org:serviceId:" + aName + "</serviceId><controlURL>/ctl/" + aName +
           "</controlURL><eventSubURL>/evt/" + aName + "</eventSubURL><SCPDURL>/scpd/" + aName +
           ".xml</SCPDURL></service>";
}

// Only the services switched on in the options are announced here; with both off the service list
// is empty.
std::string Description(const FakePrinterOptions& anOptions)
{
    std::string services;
    if (anOptions.mBasic)
        services += Service("PrintBasic");
    if (anOptions.mEnhanced)
        services += Service("PrintEnhanced");
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
                       "<specVersion><major>1</major><minor>0</minor></specVersion><device><deviceType>") +
           kFakePrinterType +
           "</deviceType><friendlyName>Desk printer</friendlyName><manufacturer>Ondex tests</manufacturer>"
           "<modelName>Photo printer</modelName><modelNumber>2</modelNumber><UDN>uuid:" +
           kFakePrinterUDN + "</UDN><serviceList>" + services + "</serviceList></device></root>";
}

std::string Variable(const std::string& aName, const std::string& aType, const std::string& anInner,
                     bool anEvented = false)
{
    return "<stateVariable sendEvents=\"" + std::string(anEvented ? "yes" : "no") + "\"><name>" + aName +
           "</name><dataType>" + aType + "</dataType>" + anInner + "</stateVariable>";
}

// The default is written ahead of the allowed values and is left out entirely when empty. It is
// not checked against the list.
std::string Allowed(const std::vector<std::string>& aValues, const std::string& aDefault)
{
    std::string inner = aDefault.empty() ? "" : "<defaultValue>" + aDefault + "</defaultValue>";
    inner += "<allowedValueList>";
    for (const std::string& v : aValues)
        inner += "<allowedValue>" + v + "</allowedValue>";
    return inner + "</allowedValueList>";
}

std::string Scpd(const FakePrinterOptions& anOptions, bool anEnhanced)
{
    // Hides the namespace function of the same name so that the calls below honour mVariables. An
    // override replaces the inner XML but keeps the data type, and the first entry with a matching
    // name wins. Names that are never passed through here have no effect; a new variable belongs
    // in mExtraVariables.
    auto Variable = [&](const std::string& aName, const std::string& aType, const std::string& anInner) {
        for (const auto& v : anOptions.mVariables)
            if (v.first == aName)
                return ::Variable(aName, aType, v.second);
        return ::Variable(aName, aType, anInner);
    };
    std::vector<std::string> actions = {"CancelJob", "CreateJob", "GetJobAttributes", "GetPrinterAttributes"};
    if (anEnhanced)
        for (const char* a : {"CreateJobV2", "CreateURIJob", "GetMargins", "GetMediaList", "GetPrinterAttributesV2"})
            actions.push_back(a);
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><scpd xmlns=\"urn:schemas-upnp-org:service-1-0\">"
                      "<specVersion><major>1</major><minor>0</minor></specVersion><actionList>";
    for (const std::string& a : actions)
        xml += "<action><name>" + a + "</name></action>";
    xml += "</actionList><serviceStateTable>";
    xml += Variable("CharRepSupported", "string", Allowed({"UTF-8", "US-ASCII"}, "UTF-8"));
    xml += Variable("ColorSupported", "boolean", "<defaultValue>1</defaultValue>");
    // An empty mCopies drops the variable altogether, and an override of "Copies" in mVariables
    // cannot bring it back.
    if (!anOptions.mCopies.empty())
        xml += Variable("Copies", "i4", anOptions.mCopies);
    xml += Variable("CriticalAttributesSupported", "string", Allowed({"MediaSize", "MediaType"}, ""));
    xml += Variable("DeviceId", "string", "<defaultValue>MFG:Ondex;MDL:Desk;CMD:XHTML-PRINT;</defaultValue>");
    xml += Variable("DocumentFormat", "string",
                    Allowed({"application/xhtml-print", "image/jpeg"}, "application/xhtml-print"));
    xml += Variable("DocumentUTF16Supported", "string", Allowed({"none"}, ""));
    xml += Variable("MediaSize", "string",
                    Allowed({"na_letter_8.5x11in", "iso_a4_210x297mm", "na_index-4x6_4x6in"}, "iso_a4_210x297mm"));
    xml += Variable("MediaType", "string", Allowed({"stationery", "photographic", "photographic-glossy"}, "stationery"));
    xml += Variable("NumberUp", "string", Allowed({"1", "2", "4"}, "1"));
    xml += Variable("OrientationRequested", "string", Allowed({"portrait", "landscape"}, "portrait"));
    xml += Variable("PrinterLocation", "string", "<defaultValue>Study</defaultValue>");
    // The one state variable whose value differs between the two SCPDs, so it shows which
    // service's description a value was read from.
    xml += Variable("PrinterName", "string",
                    std::string("<defaultValue>") + (anEnhanced ? "Enhanced" : "Basic") + " desk printer</defaultValue>");
    xml += Variable("PrintQuality", "string", Allowed({"draft", "normal", "high"}, "normal"));
    xml += Variable("Sides", "string", Allowed({"one-sided", "two-sided-long-edge"}, "one-sided"));
    xml += Variable("XHTMLImageSupported", "string", Allowed({"image/jpeg", "image/png"}, ""));
    // The qualified call goes past the lambda above, so mVariables cannot override the evented
    // variables. They get an empty inner part: no default and no allowed values.
    for (const char* evented : {"PrinterState", "PrinterStateReasons", "JobIdList", "JobEndState",
                                "JobMediaSheetsCompleted", "ContentCompleteList", "JobAbortState"})
        xml += ::Variable(evented, "string", "", true);
    xml += anOptions.mExtraVariables;
    return xml + "</serviceStateTable></scpd>";
}

std::string Route(const std::string& aPath, const std::string& aBody)
{
    return FakeDevice::Quote(aPath) + ": {\"body\": " + FakeDevice::Quote(aBody) + "}";
}

// Answers a SUBSCRIBE with headers alone: the fixed subscription ID and a lifetime of 1800
// seconds.
std::string EventRoute(const char* aName, const char* aSID)
{
    return "\"/evt/" + std::string(aName) + "\": {\"headers\": [[\"SID\", \"" + aSID +
           "\"], [\"TIMEOUT\", \"Second-1800\"]]}";
}

} // namespace

// Two layers are needed because the text travels as XML inside a SOAP argument, which itself sits
// in a JSON script. The XML escape has to come first; the JSON quoting then wraps the escaped
// text.
std::string FakePrinterXmlValue(const std::string& aText)
{
    return FakeDevice::Quote(Escape(aText));
}

// Names are quoted here, but values are inserted as they are and must already be JSON, such as the
// result of Quote or FakePrinterXmlValue. The pair JobId and "17" (quotes included) gives
// {"response": [["JobId", "17"]]}. An array of pairs keeps the arguments in the given order.
std::string FakePrinterAnswer(const std::vector<std::pair<std::string, std::string>>& aResponse)
{
    std::string pairs;
    for (const auto& p : aResponse) {
        if (!pairs.empty())
            pairs += ", ";
        pairs += "[" + FakeDevice::Quote(p.first) + ", " + p.second + "]";
    }
    return "{\"response\": [" + pairs + "]}";
}

// The types of one size are joined by single spaces, for example "stationery photographic". The
// result is plain XML and still has to go through FakePrinterXmlValue before it can be an answer's
// value.
std::string FakePrinterMediaList(const std::vector<std::pair<std::string, std::vector<std::string>>>& aSizes)
{
    std::string xml;
    for (const auto& size : aSizes) {
        xml += "<MediaType MediaSize=\"" + size.first + "\">";
        for (size_t i = 0; i < size.second.size(); ++i)
            xml += (i > 0 ? " " : "") + size.second[i];
        xml += "</MediaType>";
    }
    return xml;
}

std::string PrinterHost::CreateURIJobAnswer(const FakePrinterOptions& anOptions)
{
    std::string answer = FakePrinterAnswer({{"JobId", FakeDevice::Quote(anOptions.mCreateURIJobId)}});
    // Inserting before the last character puts the member inside the answer's outer object, next
    // to "response": {"response": [...]} becomes {"response": [...], "fetch_to": "..."}. This
    // relies on FakePrinterAnswer ending in exactly one closing brace of that object.
    if (anOptions.mFetch)
        answer.insert(answer.size() - 1, ", \"fetch_to\": " + FakeDevice::Quote(FetchDir()));
    return answer;
}

// The text of mConfig follows the ControlPoint section, so its lines belong to that section unless
// it opens another one first.
PrinterHost::PrinterHost(const FakePrinterOptions& anOptions)
    : mConfig("[upnp]\nallip=1\nInterfaces=lo\n[ControlPoint]\n" +
              std::string(anOptions.mSSDP ? "" : "DisableSSDP=1\n") + anOptions.mControlPointConfig +
              anOptions.mConfig)
{
    const std::string attributes = FakePrinterAnswer({{"PrinterState", "\"idle\""},
                                                      {"PrinterStateReasons", "\"none\""},
                                                      {"JobIdList", "\"\""},
                                                      {"JobId", "\"0\""}});
    const std::string mediaList =
        anOptions.mMediaList.empty()
            ? FakePrinterMediaList({{"na_letter_8.5x11in", {"stationery", "photographic"}},
                                    {"iso_a4_210x297mm", {"stationery", "photographic", "photographic-glossy"}}})
            : anOptions.mMediaList;
    // A scripted text replaces the standard answers of its control path as a whole; the two are
    // not merged, so it must list every action the test expects to be answered.
    const std::string basicSoap =
        !anOptions.mBasicSoap.empty()
            ? anOptions.mBasicSoap
            : "{\"GetPrinterAttributes\": [" + attributes + "], \"CancelJob\": [{\"response\": {}}]}";
    // mMediaList, mPageMargins and mCreateURIJobId take effect only in the standard answers. With
    // mEnhancedSoap set they are ignored, and so is the fetching part of mFetch, since "fetch_to"
    // is added only to the standard CreateURIJob answer.
    const std::string enhancedSoap =
        !anOptions.mEnhancedSoap.empty()
            ? anOptions.mEnhancedSoap
            : "{\"GetPrinterAttributesV2\": [" +
                  FakePrinterAnswer({{"PrinterState", "\"idle\""},
                                     {"PrinterStateReasons", "\"none\""},
                                     {"JobIdList", "\"\""},
                                     {"JobId", "\"0\""},
                                     {"InternetConnectState", "\"connected\""}}) +
                  "], \"GetMediaList\": [" + FakePrinterAnswer({{"MediaList", FakePrinterXmlValue(mediaList)}}) +
                  "], \"GetMargins\": [" +
                  FakePrinterAnswer({{"PageMargins", FakeDevice::Quote(anOptions.mPageMargins)},
                                     {"FullBleedSupported", "\"1\""}}) +
                  "], \"CancelJob\": [{\"response\": {}}], \"CreateURIJob\": [" + CreateURIJobAnswer(anOptions) +
                  "]}";
    // Both SCPDs and both event paths are routed whatever the options say. A service that is
    // switched off is missing from the device description, not from the device.
    std::string routes = Route("/rootDesc.xml", Description(anOptions));
    routes += ", " + Route("/scpd/PrintBasic.xml", Scpd(anOptions, false));
    routes += ", " + Route("/scpd/PrintEnhanced.xml", Scpd(anOptions, true));
    routes += ", " + EventRoute("PrintBasic", kBasicSID) + ", " + EventRoute("PrintEnhanced", kEnhancedSID);
    for (const auto& served : anOptions.mServedFiles)
        routes += ", " + FakeDevice::Quote(served.first) + ": {\"body_path\": " + FakeDevice::Quote(served.second) + "}";
    const std::string script = "{\"routes\": {" + routes + "}, \"soap\": {\"/ctl/PrintBasic\": " + basicSoap +
                             ", \"/ctl/PrintEnhanced\": " + enhancedSoap + "}}";
    // Print files of this host stay in its own folder.
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    // Remembers whether the variable existed, as an unset variable and an empty one have to be
    // restored differently. The value is copied because the setenv below may invalidate the
    // pointer getenv returned.
    mfHadRuntimeDir = runtime != nullptr;
    mRuntimeDir = runtime != nullptr ? runtime : "";
    setenv("XDG_RUNTIME_DIR", mConfig.Path().c_str(), 1);
    for (const auto& file : anOptions.mConfigFiles) {
        std::filesystem::path path = std::filesystem::path(mConfig.Path()) / file.first;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream is closed at the end of the statement, so the contents are on file
        // before the module is made further down.
        std::ofstream(path, std::ios::binary) << file.second;
    }
    if (anOptions.mFetch)
        std::filesystem::create_directories(FetchDir());
    // The device is started before the stack, so its address is known and it can answer by the
    // time a test calls Discover.
    mStarted = mDevice.Start(script);
    // The host passes itself as the user pointer, which sCompletion casts back. The host must
    // therefore stay at the same address for as long as the stack lives.
    mStack.reset(new UPnPStack(&sWakeUp, &sCompletion, this, "Stack.ini"));
    mModule = new UPnPPrinterControlPointModule(mStack.get(), zoCString("tv"), nullptr, nullptr,
                                                zoCString("Stack.ini"));
    // The stack is not started when the fake device failed to start; Ok() then reports false for
    // either failure.
    mStarted = mStarted && mStack->start();
}

// The stack is stopped and destroyed while the fake device still runs, so requests it makes on the
// way down can still be answered. The environment is restored and the folder emptied only after
// both are gone.
PrinterHost::~PrinterHost()
{
    mStack->stop();
    mStack.reset();
    mDevice.Stop();
    if (mfHadRuntimeDir)
        setenv("XDG_RUNTIME_DIR", mRuntimeDir.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    // Everything but the two files the folder's owner removes.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(mConfig.Path(), ignored)) {
        const std::string name = entry.path().filename().string();
        if (name != "ConfigPath.ini" && name != "Stack.ini")
            std::filesystem::remove_all(entry.path(), ignored);
    }
}

// Copies what tests look at out of the command, so that mSeen does not depend on the command's
// lifetime. The command ID decides which type the command is cast to, so a new case must pair the
// ID with its own class. Other commands are recorded with just their IDs and error.
void PrinterHost::sCompletion(UPnPCommand* aCommand, void* aUser)
{
    PrinterHost* self = static_cast<PrinterHost*>(aUser);
    PrinterSeen seen;
    seen.mCommandID = aCommand->mCommandID;
    seen.mUniqueID = aCommand->mUniqueID;
    seen.mError = aCommand->mError;
    switch (aCommand->mCommandID) {
    case kCmdPrinterEvent_ID: {
        auto* event = static_cast<CmdPrinterEvent*>(aCommand);
        seen.mMask = event->mMask;
        seen.mSheets = event->mJobMediaSheetsCompleted;
        // The event texts are joined without a separator, so a test should send one text variable
        // at a time or use mMask to tell them apart.
        seen.mText = std::string(event->mPrinterState.c_str()) + event->mPrinterStateReasons.c_str() +
                     event->mJobIdList.c_str() + event->mJobEndState.c_str() +
                     event->mContentCompleteList.c_str() + event->mJobAbortState.c_str();
        break;
    }
    case kCmdPrinterGetAttributes_ID: {
        auto* command = static_cast<CmdPrinterGetAttributes*>(aCommand);
        seen.mJobId = command->mJobId;
        seen.mText = std::string(command->mPrinterState.c_str()) + "|" + command->mPrinterStateReasons.c_str() + "|" +
                     command->mJobIdList.c_str() + "|" + command->mInternetConnectState.c_str();
        break;
    }
    case kCmdPrinterCreateURIJob_ID:
        seen.mJobId = static_cast<CmdPrinterCreateURIJob*>(aCommand)->mJobId;
        break;
    case kCmdPrinterGetMargins_ID: {
        auto* command = static_cast<CmdPrinterGetMargins*>(aCommand);
        for (unsigned i = 0; i < command->mPageMargins.GetCount(); ++i)
            seen.mList.push_back(command->mPageMargins.Get(i).c_str());
        seen.mFullBleed = command->mFullBleedSupported;
        break;
    }
    case kCmdPrinterRemoved_ID:
        seen.mfRunning = static_cast<CmdPrinterRemoved*>(aCommand)->mfRunning;
        break;
    default:
        break;
    }
    // Recorded before the callback runs, so mOnCompletion already finds this completion at the end
    // of mSeen. Appending may move the vector's elements, so a pointer to an earlier element must
    // not be kept across further pumping.
    self->mSeen.push_back(seen);
    if (self->mOnCompletion)
        self->mOnCompletion(aCommand);
}

bool PrinterHost::Pump(const std::function<bool()>& aDone, int aTimeoutMs)
{
    return PumpStack(*mStack, aDone, aTimeoutMs);
}

bool PrinterHost::Discover(int aTimeoutMs)
{
    size_t before = Count(kCmdPrinterAdded_ID);
    mStack->addDevice(kFakePrinterUDN, Location().c_str(), kFakePrinterType);
    // Counts from the value before the call, so an earlier discovery does not satisfy the wait.
    // Exactly one more added command is required, and the printer must also be found by its UDN.
    return Pump([&] { return Count(kCmdPrinterAdded_ID) == before + 1 && Printer() != nullptr; }, aTimeoutMs);
}

UPnPPrinter* PrinterHost::Printer(bool anEvenIfRemoving)
{
    return static_cast<UPnPPrinter*>(mStack->getDeviceByUDN(kFakePrinterUDN, kUPnPDevice_Printer, anEvenIfRemoving));
}

size_t PrinterHost::Count(unsigned long aCommandID) const
{
    return CountSeen(mSeen, aCommandID);
}

const PrinterSeen* PrinterHost::Last(unsigned long aCommandID) const
{
    return LastSeen(mSeen, aCommandID);
}

const PrinterSeen* PrinterHost::WaitFor(unsigned long aUniqueID, int aTimeoutMs)
{
    return WaitForSeen(*mStack, mSeen, aUniqueID, aTimeoutMs);
}

// Takes the text between '#' and the closing quote of the SOAPACTION header: a value ending in
// "PrintEnhanced:1#GetMargins" gives "GetMargins". Requests without that header, such as GET or
// SUBSCRIBE, are skipped.
std::vector<std::string> PrinterHost::Actions() const
{
    std::vector<std::string> actions;
    for (const std::string& r : mDevice.Requests()) {
        size_t at = r.find("SOAPACTION: \"");
        if (at == std::string::npos)
            continue;
        size_t hash = r.find('#', at);
        size_t quote = r.find('"', hash);
        if (hash != std::string::npos && quote != std::string::npos)
            actions.push_back(r.substr(hash + 1, quote - hash - 1));
    }
    return actions;
}

// Matches the start of the raw request, so "SUBSCRIBE " with its space finds subscriptions but not
// UNSUBSCRIBE. An empty start matches every request.
std::vector<std::string> PrinterHost::Requests(const std::string& aStart) const
{
    std::vector<std::string> found;
    for (const std::string& r : mDevice.Requests())
        if (r.compare(0, aStart.size(), aStart) == 0)
            found.push_back(r);
    return found;
}

// Returns -1 without sending when no usable subscription has arrived; otherwise the result is the
// fake device's.
int PrinterHost::Notify(const std::vector<std::pair<std::string, std::string>>& aVariables)
{
    std::string callback;
    std::string sid;
    for (const std::string& r : Requests("SUBSCRIBE ")) {
        size_t at = r.find("CALLBACK: <http://");
        if (at == std::string::npos)
            at = r.find("Callback: <http://");
        // Renewals carry a SID and no CALLBACK, so they are passed over and the last address seen
        // stays in force.
        if (at == std::string::npos)
            continue;
        callback = r.substr(at + 18, r.find('>', at) - at - 18);
        // 25 is the length of the compared text. Anything but PrintBasic counts as PrintEnhanced,
        // so the ID follows the service of the last subscription.
        sid = r.compare(0, 25, "SUBSCRIBE /evt/PrintBasic") == 0 ? kBasicSID : kEnhancedSID;
    }
    if (callback.empty())
        return -1;
    std::string body = "<?xml version=\"1.0\"?><e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\">";
    for (const auto& v : aVariables)
        body += "<e:property><" + v.first + ">" + Escape(v.second) + "</" + v.first + "></e:property>";
    body += "</e:propertyset>";
    const size_t colon = callback.find(':');
    const size_t slash = callback.find('/');
    const uint16_t port = (uint16_t)std::stoi(callback.substr(colon + 1, slash - colon - 1));
    return mDevice.Notify(port, callback.substr(slash), sid, body);
}
