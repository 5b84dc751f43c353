#include "UPnP/ControlPoint/Stack/Command.h"

#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "UPnP/ControlPoint/Stack/Device.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"

enum { kLogModule = 5 };

UPnPCommand::UPnPCommand(UPnPStack* aStack, void* aDeviceHandle, unsigned long aCommandID)
    : UPnPCommand(aStack, aDeviceHandle, aCommandID, 0)
{
}

UPnPCommand::UPnPCommand(UPnPStack* aStack, void* aDeviceHandle, unsigned long aCommandID, unsigned long aUniqueID)
    : mUniqueID(0),
      mCommandID((uint32_t)aCommandID),
      mError(0),
      mfRemoveInProgress(0),
      mDeviceHandle(aDeviceHandle),
      mStack(aStack),
      mCompletedActions(nullptr),
      mfNotify(1),
      mfAllowMultipleCompletion(0),
      mfCompleted(0),
      mfForce(0)
{
    zoAssert(aStack != nullptr);
    mUniqueID = (uint32_t)(aUniqueID != 0 ? aUniqueID : aStack->GetNextUniqueID());
}

UPnPCommand::UPnPCommand(UPnPDeviceBase* aDevice, unsigned long aCommandID, unsigned long aUniqueID)
    : UPnPCommand(aDevice->getStack(), aDevice->getEngineHandle(), aCommandID, aUniqueID)
{
    // A device without engine record (released, or detached by a stop) is
    // on its way out: the command is refused like one on a device being
    // removed.
    mfRemoveInProgress = aDevice->IsRemoveInProgress() || mDeviceHandle == nullptr ? 1 : 0;
}

UPnPDeviceBase* UPnPCommand::getDevice(int aKind)
{
    return mStack->getDevice(mDeviceHandle, aKind);
}

bool UPnPCommand::isFromDevice(UPnPDeviceBase* aDevice)
{
    return aDevice != nullptr && mDeviceHandle != nullptr && aDevice->getEngineHandle() == mDeviceHandle;
}

void UPnPCommand::addDevice(UPnPDeviceBase* aDevice)
{
    mStack->addDevice(aDevice);
}

void UPnPCommand::deviceRemoved(UPnPDeviceBase* aDevice)
{
    mStack->deviceRemoved(aDevice);
}

void UPnPCommand::DeleteCompletedActions()
{
    UPnPCommandCompletedAction* action = mCompletedActions;
    mCompletedActions = nullptr;
    while (action != nullptr) {
        UPnPCommandCompletedAction* next = action->mNextAction;
        delete action;
        action = next;
    }
}

void UPnPCommand::LogHandled()
{
    zoLog(kzoLog_Debug, kLogModule, "Handled command '%s' (uniqueID = %lu) \n", GetName(), (unsigned long)mUniqueID);
}

void UPnPCommand::SetCompletionError(int aError)
{
    if (mfCompleted && !mfAllowMultipleCompletion)
        return;
    mError = (mCommandID & kUPnPCommandFlag_NoError) ? 0 : aError;
    mfCompleted = 1;
    if (mError != 0)
        zoLog(kzoLog_Debug, kLogModule, "Returning error %d for command '%s'\n", (int)mError, GetName());
}

void UPnPCommand::performCommand()
{
    mStack->performCommand(this);
}

void UPnPCommand::pushCommand()
{
    mStack->pushCommand(this);
}

void UPnPCommand::executeCommand()
{
    mStack->executeCommand(this);
}

const char* UPnPCommand::GetName()
{
    return mStack->GetCommandName(this);
}

void UPnPCommand::AddCommandCompletedAction(UPnPCommandCompletedAction* aAction)
{
    zoAssertText(aAction->mNextAction == nullptr, "aCommandCompletedAction->mNextAction == NULL", __FILE__,
                 __LINE__);
    if (mCompletedActions == nullptr) {
        mCompletedActions = aAction;
        return;
    }
    UPnPCommandCompletedAction* last = mCompletedActions;
    while (last->mNextAction != nullptr)
        last = last->mNextAction;
    last->mNextAction = aAction;
}

void UPnPCommand::TakeOverCompletedActions(UPnPCommand* aPrevious)
{
    if (aPrevious == nullptr || aPrevious == this || aPrevious->mCompletedActions == nullptr)
        return;
    UPnPCommandCompletedAction* chain = aPrevious->mCompletedActions;
    aPrevious->mCompletedActions = nullptr;
    if (mCompletedActions == nullptr) {
        mCompletedActions = chain;
        return;
    }
    UPnPCommandCompletedAction* last = mCompletedActions;
    while (last->mNextAction != nullptr)
        last = last->mNextAction;
    last->mNextAction = chain;
}

bool UPnPCommand::ExecuteCommandCompletedActionHandlers()
{
    bool consumed = false;
    for (UPnPCommandCompletedAction* action = mCompletedActions; action != nullptr; action = action->mNextAction) {
        if (action->HandleCompleted(this) != 0)
            consumed = true;
    }
    return consumed;
}
