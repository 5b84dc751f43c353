#include "UPnP/ControlPoint/Stack/CmdUserSpecific.h"

CmdUserSpecific::CmdUserSpecific(UPnPStack* aStack, const char* aText)
    : UPnPCommand(aStack, nullptr, kCmdUserSpecific_ID), mText(aText != nullptr ? aText : "")
{
    mfForce = 1;
}
