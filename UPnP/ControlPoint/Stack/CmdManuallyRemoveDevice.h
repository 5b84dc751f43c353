#ifndef UPNP_CONTROLPOINT_STACK_CMDMANUALLYREMOVEDEVICE_H
#define UPNP_CONTROLPOINT_STACK_CMDMANUALLYREMOVEDEVICE_H

#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

// Removes a device added by hand from every device kind's manual-discovery
// client (UDN, description URL; an empty URL removes the UDN wherever it
// is). Performs itself; never reaches the host.
class ONDEX_API CmdManuallyRemoveDevice : public UPnPCommand {
public:
    CmdManuallyRemoveDevice(UPnPStack* aStack, const char* aFirst, const char* aSecond);

    zoCString mFirst;
    zoCString mSecond;
};

#endif
