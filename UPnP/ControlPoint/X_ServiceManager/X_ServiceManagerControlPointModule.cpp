/*
 * Routes service-manager commands from the stack to the wrapper for their ID. The constructor
 * registers the module for its ID range, and Perform then claims the commands in that range. A
 * claimed command either goes to its wrapper, whose callback completes it later, or is completed
 * here with an error.
 */
#include "UPnP/ControlPoint/X_ServiceManager/X_ServiceManagerControlPointModule.h"

#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/ControlPoint/X_ServiceManager/Ondex_X_ServiceManager.h"
#include "UPnP/ControlPoint/X_ServiceManager/X_ServiceManagerCommands.h"
#include "platform/zoLog/zoLog.h"

namespace {
enum { kLogModule = 5 };
}

X_ServiceManagerControlPointModule::X_ServiceManagerControlPointModule(UPnPStack* aStack)
    : UPnPControlPointModule(aStack, kUPnPServiceManagerFirstCommandID, kUPnPServiceManagerLastCommandID,
                             "X_ServiceManager", zoCString())
{
    AddModuleToStack(aStack);
}

// False means the command is not for this module; true means it was taken, even when it could not
// be carried out.
bool X_ServiceManagerControlPointModule::Perform(UPnPStack* aStack, UPnPCommand* aCommand)
{
    // Only the module's range: stack commands and events are not for it.
    if (!IsModuleCommand(aCommand, true))
        return false;
    UPnPDevice* device = static_cast<UPnPDevice*>(aCommand->mDeviceHandle);
    if (device != nullptr) {
        bool known = true;
        // This switch only decides whether the ID is known, so that the sending message is logged
        // for real commands alone. A new command needs a case here, one in the switch below and
        // one in GetCommandName.
        switch (aCommand->mCommandID) {
        case kCmdXServiceManagerSetProperty_ID:
        case kCmdXServiceManagerGetProperty_ID:
        case kCmdXServiceManagerPerformAction_ID:
            break;
        default:
            known = false;
            break;
        }
        if (known) {
            zoLog(kzoLog_Info, kLogModule, "Sending command '%s' to service X_ServiceManager of '%s' (UniqueID=%lu)\n",
                  GetCommandName(aCommand), device->mFriendlyName, (unsigned long)aCommand->mUniqueID);
            switch (aCommand->mCommandID) {
            case kCmdXServiceManagerSetProperty_ID:
                Ondex_X_ServiceManager_SetProperty(device, static_cast<CmdXServiceManagerSetProperty*>(aCommand));
                break;
            case kCmdXServiceManagerGetProperty_ID:
                Ondex_X_ServiceManager_GetProperty(device, static_cast<CmdXServiceManagerGetProperty*>(aCommand));
                break;
            // Only PerformAction can get here, since other IDs were sorted out above.
            default:
                Ondex_X_ServiceManager_PerformAction(device,
                                                     static_cast<CmdXServiceManagerPerformAction*>(aCommand));
                break;
            }
            return true;
        }
    }
    // Reached without a device or with an unassigned ID of the range, such as 0x3005, for which
    // the name is null.
    const char* name = GetCommandName(aCommand);
    zoLog(kzoLog_Error, kLogModule, "Unable to perform X_ServiceManager command '%s'(ID=%p) (Device=%p)\n",
          name != nullptr ? name : "", (void*)(uintptr_t)aCommand->mCommandID, (void*)device);
    // No wrapper ran, so no callback will complete the command; it has to be done here.
    aStack->GetOndexContext()->SetCommandCompletedNoDevice(aCommand, kOndexStatus_NoSuchService, false);
    return true;
}

const char* X_ServiceManagerControlPointModule::GetCommandName(UPnPCommand* aCommand)
{
    switch (aCommand->mCommandID) {
    case kCmdXServiceManagerSetProperty_ID:
        return "XServiceManagerSetProperty";
    case kCmdXServiceManagerGetProperty_ID:
        return "XServiceManagerGetProperty";
    case kCmdXServiceManagerPerformAction_ID:
        return "XServiceManagerPerformAction";
    default:
        return nullptr;
    }
}
