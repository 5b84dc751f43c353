/*
 * Clears the notify flag, then performs the command while still being constructed.
 */
#include "UPnP/ControlPoint/Stack/EvtIPAddressChanged.h"

EvtIPAddressChanged::EvtIPAddressChanged(UPnPStack* aStack) : UPnPCommand(aStack, nullptr, kEvtIPAddressChanged_ID)
{
    mfNotify = 0;
    performCommand();
}
