#include "UPnP/ControlPoint/Stack/CmdResolveHostName.h"

CmdResolveHostName::CmdResolveHostName(UPnPStack* aStack, const zoCString& aHostName)
    : UPnPCommand(aStack, nullptr, kCmdResolveHostName_ID), mHostName(aHostName), mIPAddress(0)
{
    performCommand();
}

CmdResolveHostName::~CmdResolveHostName()
{
}
