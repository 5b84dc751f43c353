/*
 * Connects the command system to the remote-UI server layer in both directions. Start creates the
 * layer's context; Perform routes a command to the matching call by its ID; NewCommand goes the
 * other way and makes the command for something the layer reports. Perform and NewCommand both
 * have to tell "not mine" from "mine, but it failed", so that a command or report is neither lost
 * nor handled twice.
 */
#include "UPnP/ControlPoint/RemoteUIServerDevice/RUIServerControlPointModule.h"

#include "UPnP/ControlPoint/RemoteUIServer/Ondex_RUIServer.h"
#include "UPnP/ControlPoint/RemoteUIServerDevice/Ondex_RUIServerDevice.h"
#include "UPnP/ControlPoint/RemoteUIServerDevice/RUIServer.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/CmdManuallyAddDevice.h"
#include "UPnP/ControlPoint/Stack/CmdManuallyRemoveDevice.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/Ondex_Stack.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/ILib/ILibSSDPClient.h"
#include "platform/zoLog/zoConfig.h"
#include "platform/zoLog/zoLog.h"

namespace {

enum { kRUIServer_LogModule = 95 };

struct CommandName {
    unsigned long mID;
    const char* mName;
};

// A command ID without an entry here has no name, and GetCommandName returns null for it.
const CommandName kCommandNames[] = {
    {kCmdRUIServerSubscribe_ID, "RUIServerSubscribe"},
    {kCmdRUIServerUnSubscribe_ID, "RUIServerUnSubscribe"},
    {kCmdRUIServerAdded_ID, "RUIServerAdded"},
    {kCmdRUIServerRemoved_ID, "RUIServerRemoved"},
    {kCmdRUIServerRelease_ID, "RUIServerRelease"},
    {kCmdRUIServerGetCompatibleUIs_ID, "RUIServerGetCompatibleUIs"},
    {kCmdRUIServerSetUILifetime_ID, "RUIServerSetUILifetime"},
    {kCmdRUIServerUIListingUpdate_ID, "RUIServerUIListingUpdate"},
};

} // namespace

// The two IDs passed to the base are the command range of this module. Registration with the stack
// comes last, once the base and the null context are set.
UPnPRUIServerControlPointModule::UPnPRUIServerControlPointModule(UPnPStack* aStack, const zoCString& aConfigFile)
    : UPnPControlPointModule(aStack, kUPnPRemoteUIFirstCommandID, kUPnPRemoteUILastCommandID, "RUIServer",
                             aConfigFile),
      mRUISContext(nullptr)
{
    AddModuleToStack(aStack);
}

void UPnPRUIServerControlPointModule::Start(UPnPStack* aStack, ILibBaseChain_t* aChain)
{
    zoConfig config(aStack->getConfigReadOnlyPath(), aStack->getConfigReadWritePath(), GetConfigFile());
    zoLog(kzoLog_Info, kRUIServer_LogModule, "Starting RUI Server control point module\n");
    Ondex_RUIS_Info info;
    info.mConfigFile = config.GetConfigFile();
    info.mSocketPolicy = aStack->getSocketPolicy();
    info.mHook = aStack->getUPnPHook();
    info.mContext = aStack->GetOndexContext();
    mRUISContext = Ondex_RUIS_Init(aChain, &info);
}

bool UPnPRUIServerControlPointModule::Perform(UPnPStack* aStack, UPnPCommand* aCommand)
{
    // The only path that returns false. Past this point the command counts as taken, even when it
    // fails.
    if (!IsModuleCommand(aCommand, false))
        return false;
    // Null until Start has stored a context, so a command performed earlier reaches the stack call
    // with a null control point.
    GenericCP_CP* cp = mRUISContext != nullptr ? mRUISContext->mControlPoint : nullptr;
    // The stack commands handed on to every module: carried out here,
    // completed by the stack's module.
    if (OndexStack_PerformStackCommand(cp, aCommand))
        return true;
    UPnPDevice* device = static_cast<UPnPDevice*>(aCommand->mDeviceHandle);
    if (device != nullptr) {
        zoLog(kzoLog_Info, kRUIServer_LogModule, "Sending command '%s' to RUI server '%s' (UniqueID=%lu)\n",
              aCommand->GetName(), device->mFriendlyName != nullptr ? device->mFriendlyName : "",
              (unsigned long)aCommand->mUniqueID);
        // The ID is what makes each cast valid: every class named here passes its own ID to its
        // base constructor. An unlisted ID goes on to the error path below, as a null device does.
        switch (aCommand->mCommandID) {
        case kCmdRUIServerSubscribe_ID:
            Ondex_RUIS_Subscribe(device, static_cast<CmdRUIServerSubscribe*>(aCommand));
            return true;
        case kCmdRUIServerUnSubscribe_ID:
            Ondex_RUIS_UnSubscribe(device, static_cast<CmdRUIServerUnSubscribe*>(aCommand));
            return true;
        case kCmdRUIServerGetCompatibleUIs_ID:
            Ondex_RemoteUIServer_GetCompatibleUIs(device, static_cast<CmdRUIServerGetCompatibleUIs*>(aCommand));
            return true;
        case kCmdRUIServerSetUILifetime_ID:
            Ondex_RemoteUIServer_SetUILifetime(device, static_cast<CmdRUIServerSetUILifetime*>(aCommand));
            return true;
        default:
            break;
        }
    }
    zoLog(kzoLog_Error, kRUIServer_LogModule, "Unable to perform RUI server command (ID=%p) (Device=%p)\n",
          (void*)(uintptr_t)aCommand->mCommandID, (void*)device);
    // The command is still completed, with a status, so whoever issued it gets an answer.
    // Returning true then keeps it from being treated as not taken.
    aStack->GetOndexContext()->SetCommandCompletedNoDevice(aCommand, kOndexStatus_NoSuchService, false);
    return true;
}

UPnPCommand* UPnPRUIServerControlPointModule::NewCommand(UPnPStack* aStack, unsigned long aCommandID,
                                                         void* aDeviceHandle, bool* aHandled)
{
    // Looked up for each ID but used only by the listing update. A server being announced need not
    // have a device object yet, and the removal command finds its own when it completes.
    UPnPDeviceBase* server = aStack->getDevice(aDeviceHandle, kUPnPDevice_RUIServer);
    *aHandled = true;
    switch (aCommandID) {
    case kCmdRUIServerUIListingUpdate_ID:
        // Null with aHandled true means that the event belongs here but the handle has no server
        // object, so it is dropped. The default case also returns null, but with aHandled false.
        if (server == nullptr)
            return nullptr;
        return new CmdRUIServerUIListingUpdate(static_cast<UPnPRUIServer*>(server));
    case kCmdRUIServerRemoved_ID:
        return new CmdRUIServerRemoved(aStack, aDeviceHandle);
    case kCmdRUIServerAdded_ID:
        return new CmdRUIServerAdded(aStack, aDeviceHandle);
    default:
        *aHandled = false;
        return nullptr;
    }
}

const char* UPnPRUIServerControlPointModule::GetCommandName(UPnPCommand* aCommand)
{
    // The cast gives both sides of the comparison the same unsigned type.
    for (const CommandName& entry : kCommandNames)
        if ((unsigned long)aCommand->mCommandID == entry.mID)
            return entry.mName;
    return nullptr;
}
