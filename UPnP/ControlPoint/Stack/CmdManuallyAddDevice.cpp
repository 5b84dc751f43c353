#include "UPnP/ControlPoint/Stack/CmdManuallyAddDevice.h"

CmdManuallyAddDevice::CmdManuallyAddDevice(UPnPStack* aStack, const char* aFirst, const char* aSecond,
                                           const char* aThird)
    : UPnPCommand(aStack, nullptr, kCmdManuallyAddDevice_ID),
      mFirst(aFirst != nullptr ? aFirst : ""),
      mSecond(aSecond != nullptr ? aSecond : ""),
      mThird(aThird != nullptr ? aThird : "")
{
    mfNotify = 0;
    performCommand();
}
