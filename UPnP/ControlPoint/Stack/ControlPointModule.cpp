#include "UPnP/ControlPoint/Stack/ControlPointModule.h"

#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/ControlPoint/Stack/StackControlPointModule.h"
#include "platform/zoLog/zoLog.h"

enum { kLogModule = 5 };

UPnPCommandCompletedAction::UPnPCommandCompletedAction(UPnPCommandCompletedActionHandler* aHandler, unsigned long aID)
    : mNextAction(nullptr), mHandler(aHandler), mID((uint32_t)aID)
{
}

UPnPControlPointModule::UPnPControlPointModule(UPnPStack*, unsigned long aFirstID, unsigned long aLastID,
                                               const zoCString& aName, const zoCString& aConfigFile)
    : mFirstID((uint32_t)(aFirstID & kUPnPCommandIDMask)),
      mLastID((uint32_t)(aLastID & kUPnPCommandIDMask)),
      mName(aName),
      mConfigFile(aConfigFile)
{
}

bool UPnPControlPointModule::AddModuleToStack(UPnPStack* aStack)
{
    return aStack->AddControlPointModule(this);
}

bool UPnPControlPointModule::IsModuleCommand(UPnPCommand* aCommand, bool aExact)
{
    uint32_t id = aCommand->mCommandID & kUPnPCommandIDMask;
    if (!aExact && id >= kUPnPStackFirstCommandID && id <= kUPnPStackLastCommandID)
        return true;
    return id >= mFirstID && id <= mLastID;
}

bool UPnPControlPointModule::DoPerform(UPnPStack* aStack, UPnPCommand* aCommand)
{
    if (!IsModuleCommand(aCommand, false))
        return false;
    UPnPDevice* device = static_cast<UPnPDevice*>(aCommand->mDeviceHandle);
    if (device != nullptr) {
        bool release = (aCommand->mCommandID & kUPnPCommandFlag_Release) != 0;
        OndexContext* context = aStack->GetOndexContext();
        if (!release && GenericCP_DeviceIsBeingRemoved(device)) {
            const char* name = GetCommandName(aCommand);
            zoLog(kzoLog_Error, kLogModule, "Device is being removed: cannot perform '%s' (command ID = %p) (Ptr=%p)\n",
                  name != nullptr ? name : "Unknown", (void*)(uintptr_t)aCommand->mCommandID, (void*)device);
            context->SetCommandCompletedNoDevice(aCommand, kOndexStatus_DeviceRemoved, false);
            return true;
        }
        if (release) {
            // Once a stop has ended the event loop, the control point went
            // with it: the record is released without its lock.
            if (context == nullptr || aStack->areDevicesDetached())
                GenericCP_ReleaseWhenStackStopped(device);
            else
                GenericCP_Release(device);
            if (context != nullptr)
                context->SetCommandCompletedNoDevice(aCommand, kOndexStatus_OK, false);
            return true;
        }
    }
    return Perform(aStack, aCommand);
}

bool UPnPControlPointModule::PerformStackCommand(UPnPStack* aStack, UPnPCommand* aCommand)
{
    return aStack->doPerformCommand(aCommand, true);
}
