#ifndef UPNP_CONTROLPOINT_STACK_CMDSEARCHDEVICES_H
#define UPNP_CONTROLPOINT_STACK_CMDSEARCHDEVICES_H

#include "platform/zoLog/zoExport.h"

#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"

// Asks every module to search for devices again. Performs itself; never
// reaches the host (notify flag cleared). Multiple completion is allowed, so
// a module completing it early does not keep the stack module's completion
// out. Its ID records 0 whatever the error.
class ONDEX_API CmdSearchDevices : public UPnPCommand {
public:
    explicit CmdSearchDevices(UPnPStack* aStack);
};

#endif
