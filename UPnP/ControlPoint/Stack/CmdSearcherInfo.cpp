#include "UPnP/ControlPoint/Stack/CmdSearcherInfo.h"

CmdSearcherInfo::CmdSearcherInfo(UPnPStack* aStack) : UPnPCommand(aStack, nullptr, kCmdSearcherInfo_ID)
{
    pushCommand();
}
