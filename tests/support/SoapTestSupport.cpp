/*
 * Serves a device with many services from a fake HTTP device and lets a real control point
 * discover it, so tests can invoke SOAP actions on it. The Services table drives the setup: each
 * entry yields an SCPD route, and their number tells how many requests belong to discovery.
 * SoapRequests and WaitSoapRequests use that number to hide the discovery traffic. The object
 * keeps one reference to the discovered record until DropRecord or the destructor gives it up.
 */
#include "support/SoapTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

const char* const EveryServiceDevice::kUDN = "0de0e5e5-0000-4000-8000-000000000016";

namespace {

struct ServiceActions {
    const char* mName;
    std::vector<std::string> mActions;
};

// Every action of the family, less the three the tests find missing.
const std::vector<ServiceActions>& Services()
{
    // Each entry must match a service in the description whose SCPD is fetched from /scpd/ plus
    // mName plus .xml. An entry that is never fetched would make the discovery count in the
    // constructor too high.
    static const std::vector<ServiceActions> kServices = {
        {"AVTransport",
         {"GetCurrentTransportActions", "GetDeviceCapabilities", "GetMediaInfo", "GetPositionInfo", "GetTransportInfo",
          "GetTransportSettings", "Next", "Pause", "Play", "Previous", "Seek", "SetAVTransportURI",
          "SetNextAVTransportURI", "SetPlayMode", "Stop"}},
        {"ConnectionManager", {"GetCurrentConnectionIDs", "GetCurrentConnectionInfo", "GetProtocolInfo"}},
        {"ContentDirectory",
         {"Browse", "CreateObject", "DestroyObject", "FreeFormQuery", "GetFeatureList",
          "GetFreeFormQueryCapabilities", "GetSearchCapabilities", "GetSortCapabilities", "GetSystemUpdateID",
          "Search", "X_GetDLNAUploadProfiles"}},
        {"RenderingControl", {"GetMute", "GetVolume", "ListPresets", "SelectPreset", "SetMute", "SetVolume"}},
        {"X_ServiceManager", {"GetProperty", "PerformAction", "SetProperty"}},
        {"X_MS_MediaReceiverRegistrar", {"IsAuthorized", "IsValidated", "RegisterDevice"}},
        {"X_GroupService", {"GetGroupCapabilities", "GetGroupInfo", "SetGroupInfo"}},
        {"PrintBasic", {"CancelJob", "CreateJob", "GetJobAttributes", "GetPrinterAttributes"}},
        {"PrintEnhanced",
         {"CancelJob", "CreateJob", "CreateJobV2", "CreateURIJob", "GetJobAttributes", "GetMargins", "GetMediaList",
          "GetPrinterAttributes", "GetPrinterAttributesV2"}},
        {"ScheduledRecording",
         {"BrowseRecordSchedules", "BrowseRecordTasks", "CreateRecordSchedule", "DeleteRecordSchedule",
          "DeleteRecordTask", "DisableRecordSchedule", "DisableRecordTask", "EnableRecordSchedule",
          "EnableRecordTask", "GetAllowedValues", "GetPropertyList", "GetRecordSchedule",
          "GetRecordScheduleConflicts", "GetRecordTask", "GetRecordTaskConflicts", "GetSortCapabilities",
          "GetStateUpdateID", "ResetRecordTask"}},
        {"RemoteUIServer", {"GetCompatibleUIs", "SetUILifetime"}}};
    return kServices;
}

} // namespace

void SoapRecordBytes(UPnPService* aService, int aError, void* aUser, const unsigned char* aBytes, int aLength)
{
    // Two lowercase digits per byte: the bytes 0x0a 0xff give "0aff" and a length of "2", which
    // Joined shows as "0aff|2". A null pointer is recorded as "null", an empty buffer as "".
    std::string hex;
    for (int i = 0; aBytes != nullptr && i < aLength; ++i) {
        char two[3];
        snprintf(two, sizeof two, "%02x", aBytes[i]);
        hex += two;
    }
    static_cast<SoapOutcome*>(aUser)->Set(aService, aError,
                                          {aBytes != nullptr ? hex : "null", std::to_string(aLength)});
}

std::string SoapScpd(const std::vector<std::string>& aActions)
{
    // Actions carry a name but no argument list, and the state table is empty. Names go in
    // unescaped, so they must be valid XML text.
    std::string out = "<?xml version=\"1.0\"?><scpd xmlns=\"urn:schemas-upnp-org:service-1-0\"><specVersion><major>1"
                      "</major><minor>0</minor></specVersion><actionList>";
    for (const std::string& a : aActions)
        out += "<action><name>" + a + "</name></action>";
    return out + "</actionList><serviceStateTable/></scpd>";
}

std::string SoapResponse(const std::string& aAction, const std::string& aServiceType, const std::string& aInner)
{
    // aInner is inserted as it stands, so it must already be well-formed XML with its text
    // escaped. For the action Stop the element is u:StopResponse.
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:" +
           aAction + "Response xmlns:u=\"" + aServiceType + "\">" + aInner + "</u:" + aAction +
           "Response></s:Body></s:Envelope>";
}

EveryServiceDevice::EveryServiceDevice(const std::string& aSoap, const RunningControlPoint::Options& aOptions)
    : mCP(aOptions)
{
    std::vector<std::string> routes;
    for (const ServiceActions& s : Services())
        routes.push_back("\"/scpd/" + std::string(s.mName) + ".xml\": {\"body\": " +
                         FakeDevice::Quote(SoapScpd(s.mActions)) + "}");
    std::string spec = FakeDeviceSpec({{"/desc.xml", "handmade/every-service.xml"}}, routes);
    // Reopens the JSON object by cutting off its last character, which must be the closing brace:
    // {"a": 1} becomes {"a": 1, "soap": ...}.
    if (!aSoap.empty())
        spec = spec.substr(0, spec.size() - 1) + ", \"soap\": " + aSoap + "}";
    if (!mDevice.Start(spec)) {
        // ADD_FAILURE records the failure but does not end the test. After this return mRecord is
        // still null, so a test has to check Ready() before using the record.
        ADD_FAILURE() << mDevice.Error();
        return;
    }
    // The device must already be serving, because the advertisement makes the control point fetch
    // the description from this URL.
    mCP.Advertise(kUDN, mDevice.Url("/desc.xml"));
    if (!mCP.WaitAdded(1)) {
        ADD_FAILURE() << "the device was not announced";
        return;
    }
    mRecord = mCP.Device(kUDN);
    // One description plus one SCPD per service: 1 + 11 = 12. Waiting for all of them keeps a late
    // SCPD fetch from being taken for a SOAP request.
    mDiscoveryRequests = 1 + Services().size();
    mDevice.WaitForRequests(mDiscoveryRequests);
}

EveryServiceDevice::~EveryServiceDevice()
{
    // The reference is released while the control point that the record belongs to is still
    // running.
    DropRecord();
    mCP.Stop();
}

void EveryServiceDevice::DropRecord()
{
    if (mRecord != nullptr)
        GenericCP_Release(mRecord);
    // Clearing the pointer makes a second call harmless, so a test may drop the record early and
    // leave the destructor to call this again. Ready() is false from then on.
    mRecord = nullptr;
}

std::vector<std::string> EveryServiceDevice::SoapRequests()
{
    std::vector<std::string> all = mDevice.Requests();
    // Guards the iterator arithmetic below when nothing has followed discovery. With 12 discovery
    // requests and 14 recorded, the last two are returned.
    if (all.size() <= mDiscoveryRequests)
        return {};
    return std::vector<std::string>(all.begin() + (long)mDiscoveryRequests, all.end());
}

bool EveryServiceDevice::WaitSoapRequests(size_t aCount, int aTimeoutMs)
{
    // aCount covers SOAP requests alone: asking for 2 waits until the device has seen 12 + 2 = 14.
    return mDevice.WaitForRequests(mDiscoveryRequests + aCount, aTimeoutMs);
}

int EveryServiceDevice::ReferenceCount()
{
    int count = 0;
    // The count is read under the control point's lock, since other threads may change it. The
    // record must still be held, as mRecord is dereferenced without a check.
    GenericCP_LockControlPoint(mCP.CP());
    count = mRecord->mReferenceCount;
    GenericCP_UnlockControlPoint(mCP.CP());
    return count;
}
