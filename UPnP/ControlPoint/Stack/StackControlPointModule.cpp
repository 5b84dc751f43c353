#include "UPnP/ControlPoint/Stack/StackControlPointModule.h"

#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/Stack.h"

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

bool UPnPStackControlPointModule::Perform(UPnPStack*, UPnPCommand*)
{
    // No stack command is served yet: every module is offered them in turn.
    return false;
}

const char* UPnPStackControlPointModule::GetCommandName(UPnPCommand*)
{
    return nullptr;
}

int UPnPStackControlPointModule::HandleCompletedUPnPCommand(UPnPCommand*, UPnPCommandCompletedAction*)
{
    return 0;
}
