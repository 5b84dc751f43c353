/*
 * Finds media servers on the network and reports their arrival and departure to the host as
 * commands. Ondex_DMS_Init builds the engine control point and gives it the sinks; a discovered
 * server is then probed for its services, and Ondex_DMS_EndOfDiscovery posts the added command
 * with what the probes found. The device's upper-layer word records whether the host was told, and
 * the removed sink posts a removal only for servers marked there. Where the stack owns discovery,
 * both sinks just pass the device on. Subscribing and unsubscribing walk one shared table of
 * services.
 */
#include "UPnP/ControlPoint/MediaServer/Ondex_Server.h"

#include "UPnP/ControlPoint/ConnectionManager/Ondex_ConnectionManager_Server.h"
#include "UPnP/ControlPoint/ContentDirectory/Ondex_ContentDirectory.h"
#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/ScheduledRecording/Ondex_ScheduledRecording.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ContentDirectory.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ConnectionManager.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ScheduledRecording.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_X_MS_MediaReceiverRegistrar.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_X_ServiceManager.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/GenericCP_DeviceInfo.h"
#include "UPnP/ControlPoint/Stack/Ondex_EventSubscription.h"
#include "UPnP/ControlPoint/Stack/Ondex_EventUnSubscription.h"
#include "UPnP/ControlPoint/Stack/Ondex_Stack.h"
#include "UPnP/ControlPoint/X_MS_MediaReceiverRegistrar/Ondex_X_MS_MediaReceiverRegistrar.h"
#include "UPnP/ControlPoint/X_ServiceManager/Ondex_X_ServiceManager.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

namespace {
// kFirstUPnPError splits probe errors in two: a lower code drops the server, while 300 and above
// still lets it be added. With 401 from a probe, for instance, the server is announced with
// whatever was learned.
enum { kLogModule = 73, kFirstUPnPError = 300, kServiceCount = 5 };

const char kMediaServerType[] = "urn:schemas-upnp-org:device:MediaServer:1";

// Device and probe strings may be null, and a null pointer must not reach a %s in the log calls.
const char* Text(const char* aText)
{
    return aText != nullptr ? aText : "";
}

// The announced flag of a server, in the engine record's upper-layer word.
void* const kAnnounced = reinterpret_cast<void*>(1);

// Each row gives a variable name, its length and its handler. The length is written by hand and
// must follow the name: "SystemUpdateID" has 14 characters. TransferIDs has no handler, and the
// null row ends the table.
const GenericCP_EventVariable Ondex_ContentDirectory_Event[] = {
    {"ContainerUpdateIDs", 18, &Ondex_EventCB_ContentDirectory_ContainerUpdateIDs},
    {"SystemUpdateID", 14, &Ondex_EventCB_ContentDirectory_SystemUpdateID},
    {"TransferIDs", 11, nullptr},
    {nullptr, 0, nullptr},
};

const GenericCP_EventVariable Ondex_X_ServiceManager_Event[] = {
    {"ServiceManagerInfo", 18, &Ondex_EventCB_X_ServiceManager_Info},
    {nullptr, 0, nullptr},
};

const GenericCP_EventVariable Ondex_X_MS_MediaReceiverRegistrar_Event[] = {
    {"AuthorizationGrantedUpdateID", 28, &Ondex_EventCB_X_MS_MediaReceiverRegistrar_AuthorizationGrantedUpdateID},
    {"AuthorizationDeniedUpdateID", 27, &Ondex_EventCB_X_MS_MediaReceiverRegistrar_AuthorizationDeniedUpdateID},
    {"ValidationSucceededUpdateID", 27, &Ondex_EventCB_X_MS_MediaReceiverRegistrar_ValidationSucceededUpdateID},
    {"ValidationRevokedUpdateID", 25, &Ondex_EventCB_X_MS_MediaReceiverRegistrar_ValidationRevokedUpdateID},
    {nullptr, 0, nullptr},
};

// Destroy hook set by the added sink. It frees the probe set made there and clears the pointer, so
// that the dying device does not keep a stale one.
void sOndex_DMS_DeviceDestroySink(UPnPDevice* aDevice)
{
    zoLog(kzoLog_Info, kLogModule, "Server removed (destroying it): %s (UDN=%s) (URI=%s)\n", Text(aDevice->mFriendlyName),
          Text(aDevice->mUDN), Text(aDevice->mLocationURL));
    UPnPDeviceInfo_Delete(aDevice->mServiceInfo);
    aDevice->mServiceInfo = nullptr;
}

void sOndex_DMS_DeviceAddedSink(UPnPDevice* aDevice)
{
    zoLog(kzoLog_Info, kLogModule, "Media server discovered: %s (%s) (%s) <<<<\n", Text(aDevice->mFriendlyName),
          Text(aDevice->mUDN), Text(aDevice->mLocationURL));
    // With discovery in the stack's hands no hook and no probes are set up here, and the removed
    // sink takes the matching branch.
    if (aDevice->mCP->mfStackOwnsDiscovery) {
        Ondex_Stack_DeviceSeen(aDevice);
        return;
    }
    // The hook is in place before the probe set exists, so the set has an owner from the moment it
    // is stored in the device.
    aDevice->mDestroyHook = &sOndex_DMS_DeviceDestroySink;
    UPnPDeviceInfo* probes = UPnPDeviceInfo_New(aDevice, &Ondex_DMS_EndOfDiscovery);
    aDevice->mServiceInfo = probes;
    // The set stores generic headers. FillFromProbes casts them back to the full records, which
    // works only while the header is the first member of each record.
    UPnPDeviceInfo_AddServiceInfo(probes, &UPnPContentDirectoryInfo_New()->mHeader);
    UPnPDeviceInfo_AddServiceInfo(probes, UPnPConnectionManagerInfo_Server_New());
    UPnPDeviceInfo_AddServiceInfo(probes, &UPnPScheduledRecordingInfo_New()->mHeader);
    // Started once the three probes are in the set, since its end callback reports on the set as a
    // whole.
    UPnPDeviceInfo_StartDiscovery(probes);
}

void sOndex_DMS_DeviceRemovedSink(UPnPDevice* aDevice)
{
    GenericCP_CP* cp = aDevice->mCP;
    if (cp->mfStackOwnsDiscovery) {
        Ondex_Stack_DeviceLost(aDevice);
        return;
    }
    // A server that was dropped during its probes, or whose added command could not be made, is
    // unknown to the host, so no removal is posted for it.
    if (aDevice->mUpperLayerObject != kAnnounced)
        return;
    // A device also goes away when the event loop shuts down; the flag tells the host which of the
    // two cases this is.
    bool running = !ILibIsChainBeingDestroyed(cp->mChainLink.Chain);
    zoLog(kzoLog_Info, kLogModule, "Media Server removed: %s (UDN=%s) (URI=%s)\n", Text(aDevice->mFriendlyName),
          Text(aDevice->mUDN), Text(aDevice->mLocationURL));
    // The mark is cleared before the command is made, so a second call for the same device stops
    // at the check above.
    aDevice->mUpperLayerObject = nullptr;
    UPnPCommand* command = OndexContext::GetNewCommand(aDevice, kCmdContentServerRemoved_ID);
    if (command != nullptr) {
        zoLog(kzoLog_Info, kLogModule, "Media server removed %s (UDN=%s) (URI=%s) (Running=%d)\n",
              Text(aDevice->mFriendlyName), Text(aDevice->mUDN), Text(aDevice->mLocationURL), running ? 1 : 0);
        CmdContentServerRemoved* removed = static_cast<CmdContentServerRemoved*>(command);
        removed->mfRunning = running ? 1 : 0;
        removed->mRemovalReason = (uint32_t)aDevice->mRemovalReason;
        OndexContext::SetCommandCompleted(aDevice, command, kOndexStatus_OK, true);
    } else {
        zoLog(kzoLog_Error, kLogModule, "Cannot remove server %s (UDN=%s) (URI=%s)\n", Text(aDevice->mFriendlyName),
              Text(aDevice->mUDN), Text(aDevice->mLocationURL));
    }
    // During shutdown the reference taken in Ondex_DMS_EndOfDiscovery is given back here. While
    // the loop runs, this function leaves it in place.
    if (!running)
        GenericCP_Release(aDevice);
}

// Copies the probe results into the added command. A missing probe set or record is skipped, and
// the command's fields then keep the values they had.
void FillFromProbes(UPnPDevice* aDevice, CmdContentServerAdded* anAdded)
{
    UPnPDeviceInfo* probes = aDevice->mServiceInfo;
    if (probes == nullptr)
        return;
    UPnPContentDirectoryInfo* cds =
        reinterpret_cast<UPnPContentDirectoryInfo*>(UPnPDeviceInfo_GetServiceInfo(probes, "ContentDirectory"));
    if (cds != nullptr) {
        anAdded->mSearchCaps = Text(cds->mSearchCaps);
        anAdded->mSortCaps = Text(cds->mSortCaps);
        anAdded->mSupportedUploadProfiles = Text(cds->mSupportedUploadProfiles);
        anAdded->mFeatureList = Text(cds->mFeatureList);
        anAdded->mSystemUpdateID = cds->mSystemUpdateID;
    }
    UPnPConnectionManagerInfo_Server* cm =
        reinterpret_cast<UPnPConnectionManagerInfo_Server*>(UPnPDeviceInfo_GetServiceInfo(probes, "ConnectionManager"));
    if (cm != nullptr) {
        anAdded->mSinkProtocolInfo = Text(cm->mSinkProtocolInfo);
        anAdded->mSourceProtocolInfo = Text(cm->mSourceProtocolInfo);
    }
    UPnPScheduledRecordingInfo* srs =
        reinterpret_cast<UPnPScheduledRecordingInfo*>(UPnPDeviceInfo_GetServiceInfo(probes, "ScheduledRecording"));
    // The recording probe is added for every server probed here, so its record alone proves
    // nothing; the flag says whether the server has the service.
    if (srs != nullptr && srs->mfServicePresent)
        anAdded->SetSRSInfo(srs->mStateUpdateID, Text(srs->mSortCaps), srs->mSortLevelCap);
}
} // namespace

// Maps a service type to its variable table. The stored length covers the type up to and including
// the last colon, without the version: 29 characters for "urn:schemas-upnp-org:service:" plus 17
// for "ContentDirectory:" make 46. A changed string needs a new count.
const GenericCP_EventTableEntry Ondex_DMS_Event[] = {
    {"urn:schemas-upnp-org:service:ContentDirectory:", 46, Ondex_ContentDirectory_Event},
    {"urn:schemas-upnp-org:service:ConnectionManager:", 47, Ondex_ConnectionManager_DMS_Event},
    {"urn:schemas-zolt-com:service:X_ServiceManager:", 46, Ondex_X_ServiceManager_Event},
    {"urn:microsoft.com:service:X_MS_MediaReceiverRegistrar:", 54, Ondex_X_MS_MediaReceiverRegistrar_Event},
    {"urn:schemas-upnp-org:service:ScheduledRecording:", 48, Ondex_ScheduledRecording_Event},
    {nullptr, 0, nullptr},
};

GenericCP_CP* MediaServer_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* anInit)
{
    // Zeroed memory gives the engine defined values in the fields that its initialisation does not
    // set.
    GenericCP_CP* cp = static_cast<GenericCP_CP*>(zoMallocZeroed(sizeof(GenericCP_CP)));
    GenericCP_InitControlPoint(cp, aChain, anInit);
    return cp;
}

Ondex_DMS_ChainObject* Ondex_DMS_Init(ILibBaseChain_t* aChain, const Ondex_DMS_Info* anInfo)
{
    Ondex_DMS_ChainObject* self = static_cast<Ondex_DMS_ChainObject*>(zoMallocZeroed(sizeof(Ondex_DMS_ChainObject)));
    GenericCP_InitRecord init = {};
    init.mDeviceAdded = &sOndex_DMS_DeviceAddedSink;
    init.mDeviceRemoved = &sOndex_DMS_DeviceRemovedSink;
    init.mSearcherInfo = &Ondex_Stack_SearcherInfoSink;
    init.mAlive = &Ondex_Stack_DeviceAliveSink;
    init.mEventTable = Ondex_DMS_Event;
    init.mOwner1 = anInfo->mContext;
    init.mDeviceType = kMediaServerType;
    // Adds the configured settings to the record. They have to last until the control point is
    // built, which is why they are freed only afterwards.
    GenericCP_FetchInitConfig(&init, anInfo->mConfigFile, anInfo->mSocketPolicy, anInfo->mHook);
    self->mControlPoint = MediaServer_CreateControlPoint(aChain, &init);
    // Lets code that holds only the control point get back to this handle.
    self->mControlPoint->mUpperLayerObject = self;
    GenericCP_FreeInitConfig(&init);
    // Added last, so that the event loop takes over a handle whose control point is already set.
    ILibAddToChain(aChain, self);
    return self;
}

void Ondex_DMS_EndOfDiscovery(UPnPDevice* aDevice, int anError)
{
    // A device on its way out is treated as removed even when its probes succeeded; otherwise the
    // host could be told of a server that is already leaving.
    if (GenericCP_DeviceIsBeingRemoved(aDevice))
        anError = kOndexStatus_DeviceRemoved;
    if (anError != kOndexStatus_OK && anError < kFirstUPnPError) {
        zoLog(kzoLog_Info, kLogModule, "Media server (removing before end of discovery, error = %d): %s (%s) (%s)\n",
              anError, Text(aDevice->mFriendlyName), Text(aDevice->mUDN), Text(aDevice->mLocationURL));
        // Expiring the device starts its removal, which is needed only while the loop runs; during
        // shutdown the stack removes it anyway.
        if (!ILibIsChainBeingDestroyed(aDevice->mCP->mChainLink.Chain))
            GenericCP_DeviceExpired(aDevice);
        else
            zoLog(kzoLog_Debug, kLogModule, "Stack will remove server while stopping (error = %d): %s (%s) (%s)\n",
                  anError, Text(aDevice->mFriendlyName), Text(aDevice->mUDN), Text(aDevice->mLocationURL));
        return;
    }
    zoLog(kzoLog_Info, kLogModule, "Media server adding '%s' (%s) (%s)\n", Text(aDevice->mFriendlyName),
          Text(aDevice->mUDN), Text(aDevice->mLocationURL));
    // The mark and the extra reference belong together: the mark makes the removed sink post a
    // removal later, and the reference keeps the device alive for the host in between. The failure
    // branch below undoes both.
    aDevice->mUpperLayerObject = kAnnounced;
    GenericCP_AddRef(aDevice);
    UPnPCommand* command = OndexContext::GetNewCommand(aDevice, kCmdContentServerAdded_ID);
    if (command == nullptr) {
        zoLog(kzoLog_Error, kLogModule, "Cannot add server %s (UDN=%s) (URI=%s)\n", Text(aDevice->mFriendlyName),
              Text(aDevice->mUDN), Text(aDevice->mLocationURL));
        // The host never had it: no removal is posted later.
        aDevice->mUpperLayerObject = nullptr;
        GenericCP_Release(aDevice);
        return;
    }
    zoLog(kzoLog_Info, kLogModule, "Media server added %s (UDN=%s) (URI=%s)\n", Text(aDevice->mFriendlyName),
          Text(aDevice->mUDN), Text(aDevice->mLocationURL));
    // The cast relies on GetNewCommand making the class that belongs to the requested ID.
    CmdContentServerAdded* added = static_cast<CmdContentServerAdded*>(command);
    // The icon buffer passes to the command, and the device's pointer is cleared so that the two
    // do not both hold it.
    added->SetIconData(static_cast<char*>(aDevice->mIconData));
    aDevice->mIconData = nullptr;
    added->FillFromEngineDevice(aDevice);
    FillFromProbes(aDevice, added);
    OndexContext::SetCommandCompleted(aDevice, command, kOndexStatus_OK, true);
}

namespace {
struct ServiceSlot {
    UPnPService* (*mGetService)(UPnPDevice*);
    const char* (*mName)();
};

// The order gives each service its index in the subscription records. kServiceCount sizes this
// table and both loops, so a new service needs a new row and a higher count.
const ServiceSlot kServerServices[kServiceCount] = {
    {&CP_GetService_ContentDirectory, &CP_GetServiceName_ContentDirectory},
    {&CP_GetService_X_ServiceManager, &CP_GetServiceName_X_ServiceManager},
    {&CP_GetService_ConnectionManager, &CP_GetServiceName_ConnectionManager},
    {&CP_GetService_X_MS_MediaReceiverRegistrar, &CP_GetServiceName_X_MS_MediaReceiverRegistrar},
    {&CP_GetService_ScheduledRecording, &CP_GetServiceName_ScheduledRecording},
};
} // namespace

int Ondex_DMS_Subscribe(UPnPDevice* aDevice, CmdContentServerSubscribe* aCommand)
{
    // One record collects the answers of the five services for a single command. The slots are
    // filled first, and FinishedSetup then closes the setup and gives the result.
    CPSubscribeEventInfo_t* info = CPSubscribeEventInfo_New(kServiceCount, aDevice, aCommand);
    for (unsigned i = 0; i < kServiceCount; ++i)
        CPSubscribeEventInfo_Setup(info, i, kServerServices[i].mGetService(aDevice), kServerServices[i].mName());
    return CPSubscribeEventInfo_FinishedSetup(info);
}

int Ondex_DMS_UnSubscribe(UPnPDevice* aDevice, CmdContentServerUnSubscribe* aCommand)
{
    // Walks the same table as the subscription, so the two cover the same services in the same
    // slots.
    CPUnSubscribeEventInfo_t* info = CPUnSubscribeEventInfo_New(kServiceCount, aDevice, aCommand);
    for (unsigned i = 0; i < kServiceCount; ++i)
        CPUnSubscribeEventInfo_Setup(info, i, kServerServices[i].mGetService(aDevice), kServerServices[i].mName());
    return CPUnSubscribeEventInfo_FinishedSetup(info);
}
