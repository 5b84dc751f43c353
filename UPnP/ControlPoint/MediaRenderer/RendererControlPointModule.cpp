/*
 * Connects the stack to the renderer control point in both directions. Start() creates the chain
 * object that holds the control point, and Stop() forgets it. For events, NewCommand() builds the
 * command object that matches an ID. For the host's requests, Perform() tries the stack's general
 * commands first, then Dispatch() by command ID with the device and its first connection, and
 * completes with an error whatever neither of them served.
 */
#include "UPnP/ControlPoint/MediaRenderer/RendererControlPointModule.h"

#include "UPnP/ControlPoint/AVTransport/Ondex_AVTransport.h"
#include "UPnP/ControlPoint/RenderingControl/Ondex_RenderingControl.h"
#include "UPnP/ControlPoint/ConnectionManager/Ondex_ConnectionManager_Renderer.h"
#include "UPnP/ControlPoint/MediaRenderer/Ondex_Renderer.h"
#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/CmdManuallyAddDevice.h"
#include "UPnP/ControlPoint/Stack/CmdManuallyRemoveDevice.h"
#include "UPnP/ControlPoint/Stack/Ondex_Stack.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/ILib/ILibSSDPClient.h"
#include "platform/zoLog/zoConfig.h"
#include "platform/zoLog/zoLog.h"

namespace {

enum { kLogModule = 72 };

// Pairs a command ID with the short name used in the log.
struct CommandName {
    unsigned long mID;
    const char* mName;
};

// Serves naming only: an entry here does not make a command performable. The state change, for
// example, has a name but no case in Dispatch(), because it is an event built by NewCommand(). A
// new host command needs a case there as well as a name here.
const CommandName kCommandNames[] = {
    {kCmdSetNextURI2_ID, "SetNextURI2"},
    {kCmdRendererSubscribe_ID, "RendererSubscribe"},
    {kCmdPlayMedia_ID, "Play"},
    {kCmdPauseMedia_ID, "Pause"},
    {kCmdStopMedia_ID, "Stop"},
    {kCmdSetVolume_ID, "SetVolume"},
    {kCmdSetMute_ID, "SetMute"},
    {kCmdGetPosition_ID, "GetPosition"},
    {kCmdStateChange_ID, "StateChange"},
    {kCmdPrev_ID, "Prev"},
    {kCmdNext_ID, "Next"},
    {kCmdSeek_ID, "Seek"},
    {kCmdKeyPressed_ID, "KeyPressed"},
    {kCmdSetPlayMode_ID, "SetPlayMode"},
    {kCmdGetParameterNextValue_ID, "GetParamNextValue"},
    {kCmdSetURI2_ID, "SetURI2"},
    {kCmdRendererAdded_ID, "RendererAdded"},
    {kCmdRendererProtocolInfo_ID, "ProtocolInfo"},
    {kCmdRendererUnSubscribe_ID, "RendererUnSubscribe"},
    {kCmdGetBytePosition_ID, "GetBytePosition"},
    {kCmdRendererRelease_ID, "RendererRelease"},
    {kCmdRendererRemoved_ID, "RendererRemoved"}};

// Performs a command of the AV access layer; false for an ID it does not
// serve.
bool Dispatch(UPnPDevice* aDevice, MediaRendererConnection* aConnection, UPnPCommand* aCommand)
{
    // The ID is the only evidence of the command's class, and the casts below are not checked at
    // run time. An ID must therefore stay tied to one class, or the called function would read the
    // wrong fields.
    switch (aCommand->mCommandID) {
    case kCmdSetNextURI2_ID:
        Ondex_AVTransport_SetNextURI2(aDevice, aConnection, static_cast<CmdSetNextURI2*>(aCommand));
        // True says that the ID was served, not that the action succeeded; the outcome is reported
        // in the command itself.
        return true;
    case kCmdRendererSubscribe_ID:
        // Subscribing and unsubscribing concern the device as a whole, so they take no connection
        // and need no cast to a derived class.
        Ondex_DMR_Subscribe(aDevice, aCommand);
        return true;
    case kCmdPlayMedia_ID:
        Ondex_AVTransport_Play(aDevice, aConnection, static_cast<CmdPlayMedia*>(aCommand));
        return true;
    case kCmdPauseMedia_ID:
        Ondex_AVTransport_Pause(aDevice, aConnection, static_cast<CmdPauseMedia*>(aCommand));
        return true;
    case kCmdStopMedia_ID:
        Ondex_AVTransport_Stop(aDevice, aConnection, static_cast<CmdStopMedia*>(aCommand));
        return true;
    case kCmdGetPosition_ID:
        Ondex_AVTransport_GetPosition(aDevice, aConnection, static_cast<CmdGetPosition*>(aCommand));
        return true;
    case kCmdPrev_ID:
        Ondex_AVTransport_Prev(aDevice, aConnection, static_cast<CmdPrev*>(aCommand));
        return true;
    case kCmdNext_ID:
        Ondex_AVTransport_Next(aDevice, aConnection, static_cast<CmdNext*>(aCommand));
        return true;
    case kCmdSeek_ID:
        Ondex_AVTransport_Seek(aDevice, aConnection, static_cast<CmdSeek*>(aCommand));
        return true;
    case kCmdSetPlayMode_ID:
        Ondex_AVTransport_SetPlayMode(aDevice, aConnection, static_cast<CmdSetPlayMode*>(aCommand));
        return true;
    case kCmdGetParameterNextValue_ID:
        Ondex_Renderer_GetParameterNextValue(aDevice, static_cast<CmdGetParameterNextValue*>(aCommand));
        return true;
    case kCmdSetURI2_ID:
        Ondex_AVTransport_SetURI2(aDevice, aConnection, static_cast<CmdSetURI2*>(aCommand));
        return true;
    case kCmdRendererUnSubscribe_ID:
        Ondex_DMR_UnSubscribe(aDevice, aCommand);
        return true;
    case kCmdSetVolume_ID:
        Ondex_RenderingControl_SetVolume(aDevice, aConnection, static_cast<CmdSetVolume*>(aCommand));
        return true;
    case kCmdSetMute_ID:
        Ondex_RenderingControl_SetMute(aDevice, aConnection, static_cast<CmdSetMute*>(aCommand));
        return true;
    case kCmdGetBytePosition_ID:
        Ondex_AVTransport_GetBytePosition(aDevice, aConnection, static_cast<CmdGetBytePosition*>(aCommand));
        return true;
    default:
        // Leaves the command untouched, and Perform() then completes it with an error.
        return false;
    }
}

} // namespace

// The group flag selects the module's name here and the device type in Start(); the range of
// command IDs is the same for both kinds.
UPnPRendererControlPointModule::UPnPRendererControlPointModule(UPnPStack* aStack, const zoCString& aConfigFile,
                                                               bool aGroup)
    : UPnPControlPointModule(aStack, kUPnPRendererFirstCommandID, kUPnPRendererLastCommandID,
                             aGroup ? "RendererGroup" : "Renderer", aConfigFile),
      mChainObject(nullptr),
      mfGroup(aGroup)
{
    AddModuleToStack(aStack);
}

UPnPRendererControlPointModule::~UPnPRendererControlPointModule() {}

// Null before Start() and again after Stop(), as the control point is reached only through the
// chain object.
GenericCP_CP* UPnPRendererControlPointModule::GetControlPoint() const
{
    return mChainObject != nullptr ? mChainObject->mControlPoint : nullptr;
}

void UPnPRendererControlPointModule::Start(UPnPStack* aStack, ILibBaseChain_t* aChain)
{
    zoConfig config(aStack->getConfigReadOnlyPath(), aStack->getConfigReadWritePath(), GetConfigFile());
    zoLog(kzoLog_Info, kLogModule, "Starting Renderer control point module\n");
    // This structure is a local that ends with the method, so the control point cannot keep a
    // pointer to it. The group flag decides which device type is looked for.
    Ondex_DMR_Info info = {config.GetConfigFile(), aStack->getSocketPolicy(), aStack->getUPnPHook(),
                           aStack->GetOndexContext(), mfGroup ? kOndex_DMR_GroupDeviceType : kOndex_DMR_DeviceType};
    mChainObject = Ondex_DMR_Init(aChain, &info);
}

void UPnPRendererControlPointModule::Stop(UPnPStack*)
{
    // The event loop frees the chain object and the control point.
    mChainObject = nullptr;
}

// The flag and the result have to be read together. Null with the flag true means that the ID
// belongs here but the event is dropped, as for a state change of a renderer the host does not
// hold; null with the flag false means that the ID is not one this method builds.
UPnPCommand* UPnPRendererControlPointModule::NewCommand(UPnPStack* aStack, unsigned long aCommandID, void* aDevice,
                                                        bool* aHandled)
{
    *aHandled = true;
    switch (aCommandID) {
    case kCmdRendererAdded_ID:
        return new CmdRendererAdded(aStack, aDevice);
    case kCmdRendererProtocolInfo_ID:
        return new CmdRendererProtocolInfo(aStack, aDevice);
    case kCmdRendererRemoved_ID:
        return new CmdRendererRemoved(aStack, aDevice);
    case kCmdStateChange_ID:
        // Only for a renderer the host has been told about.
        if (aStack->getDevice(aDevice, kUPnPDevice_Renderer) == nullptr)
            return nullptr;
        return new CmdStateChange(aStack, aDevice);
    default:
        *aHandled = false;
        return nullptr;
    }
}

// Returns false only for a command that is not this module's. Once the command is accepted the
// result is true even on failure, because it has then been completed with an error.
bool UPnPRendererControlPointModule::Perform(UPnPStack* aStack, UPnPCommand* aCommand)
{
    if (!IsModuleCommand(aCommand, false))
        return false;
    GenericCP_CP* cp = GetControlPoint();
    // Comes first because the general stack commands have no case in Dispatch() and would
    // otherwise end in the error below.
    if (OndexStack_PerformStackCommand(cp, aCommand))
        return true;
    UPnPDevice* device = static_cast<UPnPDevice*>(aCommand->mDeviceHandle);
    // The comparison uses the masked ID, so bits outside the mask cannot lift a low ID over the
    // bound. Dispatch() compares the full ID. A null device skips this block and ends in the error
    // path.
    if (device != nullptr && (aCommand->mCommandID & kUPnPCommandIDMask) >= kUPnPRendererFirstCommandID) {
        const char* name = GetCommandName(aCommand);
        // Missing names are replaced by empty text, since a null pointer for %s is undefined
        // behaviour.
        zoLog(kzoLog_Info, kLogModule, "Sending command '%s' to renderer '%s' (UniqueID=%lu)\n",
              name != nullptr ? name : "", device->mFriendlyName != nullptr ? device->mFriendlyName : "",
              (unsigned long)aCommand->mUniqueID);
        // Passed on without a test, so the case of a renderer with no connection is left to the
        // functions that Dispatch() calls.
        MediaRendererConnection* connection = Ondex_ConnectionManager_GetFirstConnection(device);
        if (Dispatch(device, connection, aCommand))
            return true;
    }
    zoLog(kzoLog_Error, kLogModule, "Unable to perform renderer command (ID=%p) (Device=%p)\n",
          (void*)(uintptr_t)aCommand->mCommandID, (void*)device);
    // The command still has to be completed, or the host would wait for an answer that never
    // comes. This call is not given the device, which may be null here.
    aStack->GetOndexContext()->SetCommandCompletedNoDevice(aCommand, kOndexStatus_NoSuchService, false);
    return true;
}

// Searches the table from the start for an exact match of the full, unmasked ID.
const char* UPnPRendererControlPointModule::GetCommandNameOfID(unsigned long aCommandID)
{
    for (const CommandName& entry : kCommandNames) {
        if (entry.mID == aCommandID)
            return entry.mName;
    }
    // Callers have to expect null for an ID without an entry, as the log call in Perform() does.
    return nullptr;
}

const char* UPnPRendererControlPointModule::GetCommandName(UPnPCommand* aCommand)
{
    return GetCommandNameOfID(aCommand->mCommandID);
}
