#include "UPnP/ControlPoint/RemoteUIServerDevice/Ondex_RUIServerDevice.h"

#include "UPnP/ControlPoint/RemoteUIServer/Ondex_RUIServer.h"
#include "UPnP/ControlPoint/RemoteUIServerDevice/RUIServer.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_RemoteUIServer.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/Ondex_EventSubscription.h"
#include "UPnP/ControlPoint/Stack/Ondex_EventUnSubscription.h"
#include "UPnP/ControlPoint/Stack/Ondex_Stack.h"
#include "platform/ILib/ILibChain.h"
#include "platform/UPnPUtil/UPnPConfig.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cstring>

namespace {

enum { kRUIServer_LogModule = 95 };

// The device record's upper-layer marker: the server was announced and its
// removal not yet reported.
void* const kAnnounced = reinterpret_cast<void*>(1);

// The per-device record kept in the discovery-information slot.
struct RUISDeviceInfo {
    UPnPDevice* mDevice;
};

const GenericCP_EventTableEntry kServiceTable[] = {
    {kOndex_RemoteUIServer_ServicePrefix, (uint32_t)(sizeof(kOndex_RemoteUIServer_ServicePrefix) - 1),
     Ondex_RUIServer_Event},
    {nullptr, 0, nullptr}};

const char* Text(const char* aText)
{
    return aText != nullptr ? aText : "";
}

bool ChainBeingDestroyed(UPnPDevice* aDevice)
{
    return ILibIsChainBeingDestroyed(aDevice->mCP->mChainLink.Chain) != 0;
}

} // namespace

Ondex_RUIS_Context* Ondex_RUIS_Init(ILibBaseChain_t* aChain, Ondex_RUIS_Info* anInfo)
{
    Ondex_RUIS_Context* context = static_cast<Ondex_RUIS_Context*>(zoMallocZeroed(sizeof(Ondex_RUIS_Context)));
    GenericCP_InitRecord init;
    memset(&init, 0, sizeof init);
    init.mDeviceAdded = &Ondex_RUIS_DeviceAdded;
    init.mDeviceRemoved = &Ondex_RUIS_DeviceRemoved;
    init.mSearcherInfo = &Ondex_Stack_SearcherInfoSink;
    init.mAlive = &Ondex_Stack_DeviceAliveSink;
    init.mEventTable = kServiceTable;
    init.mOwner1 = anInfo->mContext;
    init.mDeviceType = kOndex_RUIS_DeviceType;
    GenericCP_FetchInitConfig(&init, anInfo->mConfigFile, anInfo->mSocketPolicy, anInfo->mHook);
    GenericCP_CP* cp = RemoteUIServerDevice_CreateControlPoint(aChain, &init);
    context->mControlPoint = cp;
    cp->mUpperLayerObject = context;
    GenericCP_FreeInitConfig(&init);
    ILibAddToChain(aChain, context);
    return context;
}

void Ondex_RUIS_DeviceAdded(UPnPDevice* aDevice)
{
    RUISDeviceInfo* info = static_cast<RUISDeviceInfo*>(zoMalloc(sizeof(RUISDeviceInfo)));
    info->mDevice = aDevice;
    zoLog(kzoLog_Info, kRUIServer_LogModule, "RUI server discovered: %s (%s) (%s) <<<<\n",
          Text(aDevice->mFriendlyName), Text(aDevice->mUDN), Text(aDevice->mLocationURL));
    zoFree(reinterpret_cast<RUISDeviceInfo*>(aDevice->mServiceInfo));
    aDevice->mServiceInfo = reinterpret_cast<UPnPDeviceInfo*>(info);
    aDevice->mDestroyHook = &Ondex_RUIS_DeviceInfoDestroyed;
    // No service is probed: every server is announced at once.
    Ondex_RUIS_EndOfDiscovery(aDevice, kOndexStatus_OK);
}

void Ondex_RUIS_EndOfDiscovery(UPnPDevice* aDevice, int anError)
{
    if (GenericCP_DeviceIsBeingRemoved(aDevice))
        anError = kOndexStatus_DeviceRemoved;
    const char* name = Text(aDevice->mFriendlyName);
    const char* udn = Text(aDevice->mUDN);
    const char* location = Text(aDevice->mLocationURL);
    if (anError != 0 && anError < 300) {
        zoLog(kzoLog_Info, kRUIServer_LogModule,
              "RUI server (removing before end of discovery, error = %d): %s (%s) (%s)\n", anError, name, udn,
              location);
        if (!ChainBeingDestroyed(aDevice))
            GenericCP_DeviceExpired(aDevice);
        else
            zoLog(kzoLog_Debug, kRUIServer_LogModule,
                  "Stack will remove RUI server while stopping (error = %d): %s (%s) (%s)\n", anError, name, udn,
                  location);
        return;
    }
    zoLog(kzoLog_Info, kRUIServer_LogModule, "RUI server adding '%s' (%s) (%s)\n", name, udn, location);
    aDevice->mUpperLayerObject = kAnnounced;
    // The host's device object holds this reference until its release.
    GenericCP_AddRef(aDevice);
    UPnPCommand* command = OndexContext::GetNewCommand(aDevice, kCmdRUIServerAdded_ID);
    if (command == nullptr) {
        zoLog(kzoLog_Error, kRUIServer_LogModule, "Cannot add RUI server %s (UDN=%s) (URI=%s)\n", name, udn,
              location);
        // Nothing will hold the reference nor report the removal.
        aDevice->mUpperLayerObject = nullptr;
        GenericCP_Release(aDevice);
        return;
    }
    zoLog(kzoLog_Info, kRUIServer_LogModule, "RUI server added %s (UDN=%s) (URI=%s)\n", name, udn, location);
    CmdDeviceAdded* added = static_cast<CmdDeviceAdded*>(command);
    // The command takes the icon data over; the record keeps none.
    added->SetIconData(static_cast<char*>(aDevice->mIconData));
    aDevice->mIconData = nullptr;
    added->FillFromEngineDevice(aDevice);
    OndexContext::SetCommandCompleted(aDevice, command, kOndexStatus_OK, true);
}

void Ondex_RUIS_DeviceRemoved(UPnPDevice* aDevice)
{
    const bool running = !ChainBeingDestroyed(aDevice);
    if (aDevice->mUpperLayerObject != kAnnounced)
        return;
    const char* name = Text(aDevice->mFriendlyName);
    const char* udn = Text(aDevice->mUDN);
    const char* location = Text(aDevice->mLocationURL);
    zoLog(kzoLog_Info, kRUIServer_LogModule, "RUI Server removed: %s (UDN=%s) (URI=%s)\n", name, udn, location);
    aDevice->mUpperLayerObject = nullptr;
    UPnPCommand* command = OndexContext::GetNewCommand(aDevice, kCmdRUIServerRemoved_ID);
    if (command != nullptr) {
        zoLog(kzoLog_Info, kRUIServer_LogModule, "RUI server removed %s (UDN=%s) (URI=%s) (Running=%d)\n", name,
              udn, location, running ? 1 : 0);
        CmdDeviceRemoved* removed = static_cast<CmdDeviceRemoved*>(command);
        removed->mfRunning = running ? 1 : 0;
        removed->mRemovalReason = (uint32_t)aDevice->mRemovalReason;
        OndexContext::SetCommandCompleted(aDevice, command, kOndexStatus_OK, true);
    } else {
        zoLog(kzoLog_Error, kRUIServer_LogModule, "Cannot remove RUI server %s (UDN=%s) (URI=%s)\n", name, udn,
              location);
    }
    // No release command will run while the loop is being destroyed.
    if (!running)
        GenericCP_Release(aDevice);
}

void Ondex_RUIS_DeviceInfoDestroyed(UPnPDevice* aDevice)
{
    zoLog(kzoLog_Info, kRUIServer_LogModule, "RUI Server removed (destroying it): %s (UDN=%s) (URI=%s)\n",
          Text(aDevice->mFriendlyName), Text(aDevice->mUDN), Text(aDevice->mLocationURL));
    zoFree(reinterpret_cast<RUISDeviceInfo*>(aDevice->mServiceInfo));
    aDevice->mServiceInfo = nullptr;
}

void Ondex_RUIS_Subscribe(UPnPDevice* aDevice, CmdRUIServerSubscribe* aCommand)
{
    UPnPService* service = CP_GetService_RemoteUIServer(aDevice);
    // A subscription set counts a lacking service as fine; here it is the only one.
    if (service == nullptr) {
        OndexContext::SetCommandCompleted(aDevice, aCommand, kOndexStatus_SubscribeFailed, false);
        return;
    }
    CPSubscribeEventInfo_t* info = CPSubscribeEventInfo_New(1, aDevice, aCommand);
    CPSubscribeEventInfo_Setup(info, 0, service, CP_GetServiceName_RemoteUIServer());
    CPSubscribeEventInfo_FinishedSetup(info);
}

void Ondex_RUIS_UnSubscribe(UPnPDevice* aDevice, CmdRUIServerUnSubscribe* aCommand)
{
    UPnPService* service = CP_GetService_RemoteUIServer(aDevice);
    if (service == nullptr) {
        OndexContext::SetCommandCompleted(aDevice, aCommand, kOndexStatus_UnsubscribeFailed, false);
        return;
    }
    CPUnSubscribeEventInfo_t* info = CPUnSubscribeEventInfo_New(1, aDevice, aCommand);
    CPUnSubscribeEventInfo_Setup(info, 0, service, CP_GetServiceName_RemoteUIServer());
    CPUnSubscribeEventInfo_FinishedSetup(info);
}
