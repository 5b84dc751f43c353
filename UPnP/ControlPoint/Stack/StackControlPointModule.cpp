#include "UPnP/ControlPoint/Stack/StackControlPointModule.h"

#include <cstdint>

#include "UPnP/ControlPoint/Stack/CmdSearchDevices.h"
#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/EvtIPAddressChanged.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zoLog/zoLog.h"

enum { kLogModule = 5 };

UPnPStackControlPointModule::UPnPStackControlPointModule(UPnPStack* aStack, const zoCString& aConfigFile)
    : UPnPControlPointModule(aStack, kUPnPStackFirstCommandID, kUPnPStackLastCommandID, "Stack", aConfigFile)
{
    AddModuleToStack(aStack);
}

UPnPStackControlPointModule::~UPnPStackControlPointModule()
{
}

UPnPCommand* UPnPStackControlPointModule::NewCommand(UPnPStack*, unsigned long, void*, bool* aHandled)
{
    // The stack's notification commands are not made here yet.
    *aHandled = false;
    return nullptr;
}

bool UPnPStackControlPointModule::Perform(UPnPStack* aStack, UPnPCommand* aCommand)
{
    if (!IsModuleCommand(aCommand, false))
        return false;
    switch (aCommand->mCommandID) {
    case 0x1002: // URL retrieval
    case 0x1004: // HTTP POST upload
    case 0x1005: // manual device addition
    case 0x1006: // manual device removal
    case 0x1009: // URL retrieval into a buffer
    case 0x2000100A: // user-specific
        // Not served by this module yet: left to the modules after it.
        return false;
    default:
        break;
    }
    const char* name = GetCommandName(aCommand);
    if (name == nullptr)
        name = "Unknown";
    zoLog(kzoLog_Debug, kLogModule, "Performing stack command '%s' (uniqueID = %lu)\n", name,
          (unsigned long)aCommand->mUniqueID);
    OndexContext* context = aStack->GetOndexContext();
    switch (aCommand->mCommandID) {
    case kCmdSearchDevices_ID:
    case kEvtIPAddressChanged_ID:
        if (aStack->isRunning()) {
            PerformStackCommand(aStack, aCommand);
            context->SetCommandCompletedNoDevice(aCommand, kOndexStatus_OK, false);
        } else {
            zoLog(kzoLog_Error, kLogModule, "Cannot perform command '%s' (uniqueID = %lu) because the stack is not running\n",
                  name, (unsigned long)aCommand->mUniqueID);
            context->SetCommandCompletedNoDevice(aCommand, kOndexStatus_StackEventNotRunning, false);
        }
        return true;
    default:
        zoLog(kzoLog_Error, kLogModule, "Unknown stack command to perform: command ID = %p\n",
              (void*)(uintptr_t)aCommand->mCommandID);
        context->SetCommandCompletedNoDevice(aCommand, kOndexStatus_NoSuchService, false);
        return true;
    }
}

const char* UPnPStackControlPointModule::GetCommandName(UPnPCommand* aCommand)
{
    switch (aCommand->mCommandID) {
    case kCmdSearchDevices_ID:
        return "SearchDevices";
    case kEvtIPAddressChanged_ID:
        return "IPAddressChanged_Event";
    default:
        return nullptr;
    }
}

int UPnPStackControlPointModule::HandleCompletedUPnPCommand(UPnPCommand*, UPnPCommandCompletedAction*)
{
    return kUPnPCompletion_Passed;
}
