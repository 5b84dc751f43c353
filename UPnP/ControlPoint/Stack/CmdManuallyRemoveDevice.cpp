#include "UPnP/ControlPoint/Stack/CmdManuallyRemoveDevice.h"

CmdManuallyRemoveDevice::CmdManuallyRemoveDevice(UPnPStack* aStack, const char* aFirst, const char* aSecond)
    : UPnPCommand(aStack, nullptr, kCmdManuallyRemoveDevice_ID),
      mFirst(aFirst != nullptr ? aFirst : ""),
      mSecond(aSecond != nullptr ? aSecond : "")
{
    mfNotify = 0;
    performCommand();
}
