#include "UPnP/ControlPoint/Stack/CmdSearchDevices.h"

CmdSearchDevices::CmdSearchDevices(UPnPStack* aStack) : UPnPCommand(aStack, nullptr, kCmdSearchDevices_ID)
{
    mfNotify = 0;
    mfAllowMultipleCompletion = 1;
    performCommand();
}
