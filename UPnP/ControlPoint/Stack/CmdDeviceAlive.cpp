#include "UPnP/ControlPoint/Stack/CmdDeviceAlive.h"

#include "UPnP/ControlPoint/Stack/Stack.h"

CmdDeviceAlive::CmdDeviceAlive(UPnPStack* aStack) : UPnPCommand(aStack, nullptr, kCmdDeviceAlive_ID)
{
    pushCommand();
}

void CmdDeviceAlive::completed()
{
    mStack->HandleSSDPAlive(mUDN.c_str(), mDeviceType.c_str());
}
