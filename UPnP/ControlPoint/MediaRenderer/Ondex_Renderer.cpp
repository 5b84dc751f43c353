/*
 * Finds renderers through the engine, probes their services and turns their arrival and loss into
 * commands for the host. Ondex_DMR_Init wires the two device callbacks into the engine; a new
 * device gets a probe set whose end calls Ondex_DMR_EndOfDiscovery, which marks the device
 * announced and posts the added command. The removed callback posts a command only for a device
 * with that mark, so the host sees no removal without an addition. When the stack owns discovery,
 * both callbacks pass the device to it and stop. The rest builds subscription sets over three
 * services and answers a next-value query.
 */
#include "UPnP/ControlPoint/MediaRenderer/Ondex_Renderer.h"

#include "UPnP/ControlPoint/AVTransport/Ondex_AVTransport.h"
#include "UPnP/ControlPoint/ConnectionManager/Ondex_ConnectionManager_Renderer.h"
#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/RenderingControl/Ondex_RenderingControl.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_AVTransport.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ConnectionManager.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_RenderingControl.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/GenericCP_DeviceInfo.h"
#include "UPnP/ControlPoint/Stack/Ondex_EventSubscription.h"
#include "UPnP/ControlPoint/Stack/Ondex_EventUnSubscription.h"
#include "UPnP/ControlPoint/Stack/Ondex_Stack.h"
#include "UPnP/ControlPoint/X_GroupService/Ondex_X_GroupService.h"
#include "platform/UPnPUtil/UPnPConfig.h"
#include "platform/zoLog/zoConfigFile.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

namespace {

enum { kLogModule = 72, kRendererServiceCount = 3 };

// The engine's device record keeps the announced flag in its upper-layer word.
void* const kAnnounced = reinterpret_cast<void*>(1);

// The word is compared with the mark and not followed as a pointer, so nothing may be read through
// it while it holds the mark; null means not announced.
bool IsAnnounced(UPnPDevice* aDevice)
{
    return aDevice->mUpperLayerObject == kAnnounced;
}

void SetAnnounced(UPnPDevice* aDevice, bool anAnnounced)
{
    aDevice->mUpperLayerObject = anAnnounced ? kAnnounced : nullptr;
}

// Device texts go to %s in the log calls and into command strings, where a null pointer must not
// arrive.
const char* Text(const char* aText)
{
    return aText != nullptr ? aText : "";
}

// The engine's list is freed here once the string has been built from it, so the caller has
// nothing to release; a null list gives an empty text.
zoCString AllowedValues(UPnPService* aService, const char* aName)
{
    char* list = GenericCP_GetAllowedValueList(aService, aName, nullptr);
    zoCString text(list != nullptr ? list : "");
    zoFree(list);
    return text;
}

void sOndex_DMR_DeviceAddedSink(UPnPDevice* aDevice);
void sOndex_DMR_DeviceRemovedSink(UPnPDevice* aDevice);
void sOndex_DMR_DeviceDestroySink(UPnPDevice* aDevice);

void sOndex_DMR_DeviceAddedSink(UPnPDevice* aDevice)
{
    zoLog(kzoLog_Info, kLogModule, "Renderer discovered: %s (UDN=%s) (URI=%s) (Ptr=%p)\n", Text(aDevice->mFriendlyName),
          Text(aDevice->mUDN), Text(aDevice->mLocationURL), (void*)aDevice);
    // With discovery owned by the stack, no probes are created here and no destroy hook is set by
    // this function.
    if (aDevice->mCP->mfStackOwnsDiscovery) {
        Ondex_Stack_DeviceSeen(aDevice);
        return;
    }
    // Hooked up before the probe set is stored, because the hook is what deletes mServiceInfo when
    // the record is destroyed.
    aDevice->mDestroyHook = &sOndex_DMR_DeviceDestroySink;
    UPnPDeviceInfo* probes = UPnPDeviceInfo_New(aDevice, &Ondex_DMR_EndOfDiscovery);
    aDevice->mServiceInfo = probes;
    UPnPDeviceInfo_AddServiceInfo(probes, UPnPConnectionManagerInfo_Renderer_New());
    UPnPDeviceInfo_AddServiceInfo(probes, UPnPAVTransportInfo_New());
    UPnPDeviceInfo_AddServiceInfo(probes, UPnPRenderingControlInfo_New());
    UPnPDeviceInfo_AddServiceInfo(probes, UPnPX_GroupServiceInfo_New());
    // Started last, with all four probes in the set. X_GroupService is probed too, although it has
    // no row in the event table and no slot in the subscription sets below.
    UPnPDeviceInfo_StartDiscovery(probes);
}

void sOndex_DMR_DeviceRemovedSink(UPnPDevice* aDevice)
{
    GenericCP_CP* cp = aDevice->mCP;
    if (cp->mfStackOwnsDiscovery) {
        Ondex_Stack_DeviceLost(aDevice);
        return;
    }
    // No mark means that the probes did not end in an announcement or that the added command could
    // not be created; either way the host has nothing to remove.
    if (!IsAnnounced(aDevice))
        return;
    bool running = !ILibIsChainBeingDestroyed(cp->mChainLink.Chain);
    zoLog(kzoLog_Info, kLogModule, "Renderer removed '%s' (UDN=%s) (URI=%s)\n", Text(aDevice->mFriendlyName),
          Text(aDevice->mUDN), Text(aDevice->mLocationURL));
    // Cleared before the command is posted, so a second removal callback for the same device stops
    // at the check above.
    SetAnnounced(aDevice, false);
    UPnPCommand* command = OndexContext::GetNewCommand(aDevice, kCmdRendererRemoved_ID);
    if (command != nullptr) {
        zoLog(kzoLog_Info, kLogModule, "Renderer removed '%s' (UDN=%s) (URI=%s) (Ptr=%p) (Running=%d) \n",
              Text(aDevice->mFriendlyName), Text(aDevice->mUDN), Text(aDevice->mLocationURL), (void*)aDevice,
              running ? 1 : 0);
        CmdRendererRemoved* removed = static_cast<CmdRendererRemoved*>(command);
        removed->mfRunning = running ? 1 : 0;
        removed->mRemovalReason = (uint32_t)aDevice->mRemovalReason;
        OndexContext::SetCommandCompleted(aDevice, command, kOndexStatus_OK, true);
    } else {
        zoLog(kzoLog_Error, kLogModule, "Cannot remove renderer '%s' (UDN=%s) (URI=%s)\n",
              Text(aDevice->mFriendlyName), Text(aDevice->mUDN), Text(aDevice->mLocationURL));
    }
    // Gives back the reference taken in Ondex_DMR_EndOfDiscovery when the chain is being
    // destroyed; on a running loop this function leaves that reference in place.
    if (!running)
        GenericCP_Release(aDevice);
}

// Runs as the device's destroy hook. The pointer is nulled after the delete so that the record
// does not keep a dangling probe set.
void sOndex_DMR_DeviceDestroySink(UPnPDevice* aDevice)
{
    zoLog(kzoLog_Info, kLogModule, "Renderer removed (destroying it): %s (UDN=%s) (URI=%s)\n",
          Text(aDevice->mFriendlyName), Text(aDevice->mUDN), Text(aDevice->mLocationURL));
    UPnPDeviceInfo_Delete(aDevice->mServiceInfo);
    aDevice->mServiceInfo = nullptr;
}

} // namespace

const char* const kOndex_DMR_DeviceType = "urn:schemas-upnp-org:device:MediaRenderer:1";
const char* const kOndex_DMR_GroupDeviceType = "urn:schemas-zolt-com:device:MediaRenderer-group:1";

// The number beside each prefix is its length in characters, for example 4 + 17 + 8 + 12 = 41 for
// the AVTransport row, and must change with the text. A prefix stops at the colon before the
// version, so a row does not fix the service version. The null row ends the table.
const GenericCP_EventTableEntry Ondex_DMR_Event[] = {
    {"urn:schemas-upnp-org:service:ConnectionManager:", 47, Ondex_ConnectionManager_DMR_Event},
    {"urn:schemas-upnp-org:service:AVTransport:", 41, Ondex_AVTransport_Event},
    {"urn:schemas-upnp-org:service:RenderingControl:", 46, Ondex_RenderingControl_Event},
    {nullptr, 0, nullptr}};

GenericCP_CP* MediaRenderer_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* anInit)
{
    GenericCP_CP* cp = static_cast<GenericCP_CP*>(zoMallocZeroed(sizeof(GenericCP_CP)));
    GenericCP_InitControlPoint(cp, aChain, anInit);
    return cp;
}

Ondex_DMR_ChainObject* Ondex_DMR_Init(ILibBaseChain_t* aChain, const Ondex_DMR_Info* anInfo)
{
    Ondex_DMR_ChainObject* chain = static_cast<Ondex_DMR_ChainObject*>(zoMallocZeroed(sizeof(Ondex_DMR_ChainObject)));
    GenericCP_InitRecord init = {};
    init.mDeviceAdded = &sOndex_DMR_DeviceAddedSink;
    init.mDeviceRemoved = &sOndex_DMR_DeviceRemovedSink;
    init.mSearcherInfo = &Ondex_Stack_SearcherInfoSink;
    init.mAlive = &Ondex_Stack_DeviceAliveSink;
    init.mEventTable = Ondex_DMR_Event;
    init.mOwner1 = anInfo->mContext;
    init.mDeviceType = anInfo->mDeviceType;
    // Fills the record from the configuration; GenericCP_FreeInitConfig below is its counterpart
    // and must wait until the control point has been created from the record.
    GenericCP_FetchInitConfig(&init, anInfo->mConfigFile, anInfo->mSocketPolicy, anInfo->mHook);
    chain->mMultipleConnections =
        zoConfigFile_GetUInt32(anInfo->mConfigFile, "Renderer", "MultipleConnections", 0) != 0 ? 1 : 0;
    chain->mUpdatePositionDelay = zoConfigFile_GetInt32(anInfo->mConfigFile, "Renderer", "UpdatePositionDelay",
                                                        kOndex_DMR_DefaultUpdatePositionDelay);
    // Tests for more than 0, so a negative setting switches interpolation off just as 0 does; a
    // missing key leaves it on.
    chain->mInterpolatePosition =
        zoConfigFile_GetInt32(anInfo->mConfigFile, "Renderer", "InterpolatePosition", 1) > 0 ? 1 : 0;
    chain->mControlPoint = MediaRenderer_CreateControlPoint(aChain, &init);
    // This back link is what Ondex_DMR_GetChainObject follows from a device to the polling
    // settings; until it is set, the settings cannot be reached through a device.
    chain->mControlPoint->mUpperLayerObject = chain;
    GenericCP_FreeInitConfig(&init);
    ILibAddToChain(aChain, chain);
    return chain;
}

Ondex_DMR_ChainObject* Ondex_DMR_GetChainObject(UPnPDevice* aDevice)
{
    if (aDevice == nullptr || aDevice->mCP == nullptr)
        return nullptr;
    return static_cast<Ondex_DMR_ChainObject*>(aDevice->mCP->mUpperLayerObject);
}

void Ondex_DMR_EndOfDiscovery(UPnPDevice* aDevice, int anError)
{
    GenericCP_CP* cp = aDevice->mCP;
    // A device that is already on its way out counts as removed, even when its probes succeeded.
    int error = GenericCP_DeviceIsBeingRemoved(aDevice) ? (int)kOndexStatus_DeviceRemoved : anError;
    // Only errors below 300 drop the device. A probe run that ends with 299 expires the renderer,
    // while one that ends with 404 still goes on to be announced.
    if (error != kOndexStatus_OK && error < 300) {
        zoLog(kzoLog_Info, kLogModule, "Removing renderer before end of discovery (error = %d): %s (%s) (%s)\n", error,
              Text(aDevice->mFriendlyName), Text(aDevice->mUDN), Text(aDevice->mLocationURL));
        // Expiring the device is left out while the chain is being destroyed, since the stack then
        // removes its devices itself.
        if (!ILibIsChainBeingDestroyed(cp->mChainLink.Chain))
            GenericCP_DeviceExpired(aDevice);
        else
            zoLog(kzoLog_Debug, kLogModule, "Stack will remove renderer while stopping (error = %d): %s (%s) (%s)\n",
                  error, Text(aDevice->mFriendlyName), Text(aDevice->mUDN), Text(aDevice->mLocationURL));
        return;
    }
    zoLog(kzoLog_Info, kLogModule, "Adding renderer '%s' (%s) (%s)\n", Text(aDevice->mFriendlyName),
          Text(aDevice->mUDN), Text(aDevice->mLocationURL));
    // Mark and reference are taken together before the command exists, so that the removed
    // callback finds both; the failure branch below undoes both.
    SetAnnounced(aDevice, true);
    GenericCP_AddRef(aDevice);
    UPnPCommand* command = OndexContext::GetNewCommand(aDevice, kCmdRendererAdded_ID);
    if (command == nullptr) {
        zoLog(kzoLog_Error, kLogModule, "Cannot add renderer %s (UDN=%s) (URI=%s)\n", Text(aDevice->mFriendlyName),
              Text(aDevice->mUDN), Text(aDevice->mLocationURL));
        // The host never had it: no removal is posted later.
        SetAnnounced(aDevice, false);
        GenericCP_Release(aDevice);
        return;
    }
    zoLog(kzoLog_Info, kLogModule, "Renderer added '%s' (UDN=%s) (URI=%s) (Ptr=%p)\n", Text(aDevice->mFriendlyName),
          Text(aDevice->mUDN), Text(aDevice->mLocationURL), (void*)aDevice);
    CmdRendererAdded* added = static_cast<CmdRendererAdded*>(command);
    added->SetIconData(static_cast<char*>(aDevice->mIconData));
    // The icon data has moved to the command, and clearing the device's pointer leaves it with one
    // holder.
    aDevice->mIconData = nullptr;
    added->FillFromEngineDevice(aDevice);
    added->mMaxBGMCount = aDevice->mMaxBGMCount;
    UPnPService* avTransport = CP_GetService_AVTransport(aDevice);
    added->mTransportPlaySpeeds = AllowedValues(avTransport, "TransportPlaySpeed");
    added->mCurrentPlayModes = AllowedValues(avTransport, "CurrentPlayMode");
    Ondex_DMR_ChainObject* chain = Ondex_DMR_GetChainObject(aDevice);
    // Without a chain object the command keeps the delay and interpolation values it was created
    // with; the protocol info below is likewise filled only when the ConnectionManager probe left
    // a record.
    if (chain != nullptr) {
        added->mUpdatePositionDelay = chain->mUpdatePositionDelay;
        added->mfInterpolatePosition = chain->mInterpolatePosition != 0 ? 1 : 0;
    }
    UPnPConnectionManagerInfo_Renderer* connections = Ondex_ConnectionManager_GetRendererInfo(aDevice);
    if (connections != nullptr) {
        added->mSinkProtocolInfo = Text(connections->mSinkProtocolInfo);
        added->mSourceProtocolInfo = Text(connections->mSourceProtocolInfo);
    }
    // Posted last, after the fields have been filled, because completing the command hands it on
    // to the host.
    OndexContext::SetCommandCompleted(aDevice, command, kOndexStatus_OK, true);
}

int Ondex_DMR_Subscribe(UPnPDevice* aDevice, UPnPCommand* aCommand)
{
    // The count given here must equal the number of Setup calls, and the slots run from 0 to 2; a
    // further service needs a larger kRendererServiceCount and a slot in Ondex_DMR_UnSubscribe as
    // well.
    CPSubscribeEventInfo_t* info = CPSubscribeEventInfo_New(kRendererServiceCount, aDevice, aCommand);
    CPSubscribeEventInfo_Setup(info, 0, CP_GetService_AVTransport(aDevice), CP_GetServiceName_AVTransport());
    CPSubscribeEventInfo_Setup(info, 1, CP_GetService_RenderingControl(aDevice),
                               CP_GetServiceName_RenderingControl());
    CPSubscribeEventInfo_Setup(info, 2, CP_GetService_ConnectionManager(aDevice),
                               CP_GetServiceName_ConnectionManager());
    return CPSubscribeEventInfo_FinishedSetup(info);
}

int Ondex_DMR_UnSubscribe(UPnPDevice* aDevice, UPnPCommand* aCommand)
{
    // Uses the same services in the same slots as Ondex_DMR_Subscribe, so the two sets cover each
    // other.
    CPUnSubscribeEventInfo_t* info = CPUnSubscribeEventInfo_New(kRendererServiceCount, aDevice, aCommand);
    CPUnSubscribeEventInfo_Setup(info, 0, CP_GetService_AVTransport(aDevice), CP_GetServiceName_AVTransport());
    CPUnSubscribeEventInfo_Setup(info, 1, CP_GetService_RenderingControl(aDevice),
                                 CP_GetServiceName_RenderingControl());
    CPUnSubscribeEventInfo_Setup(info, 2, CP_GetService_ConnectionManager(aDevice),
                                 CP_GetServiceName_ConnectionManager());
    return CPUnSubscribeEventInfo_FinishedSetup(info);
}

void Ondex_Renderer_GetParameterNextValue(UPnPDevice* aDevice, CmdGetParameterNextValue* aCommand)
{
    long next = 0;
    int found = GenericCP_GetNextValidParameterValue(CP_GetService_AVTransport(aDevice), aCommand->mName,
                                                     (long)aCommand->mCurrentValue, aCommand->mfUpwards, &next);
    aCommand->mNextValue = (int32_t)next;
    // The caller has to look at this flag first: next starts at 0, so a value of 0 alone does not
    // tell whether a next value was found.
    aCommand->mfFound = found != 0 ? 1 : 0;
}
