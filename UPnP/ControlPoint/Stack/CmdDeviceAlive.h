#ifndef UPNP_CONTROLPOINT_STACK_CMDDEVICEALIVE_H
#define UPNP_CONTROLPOINT_STACK_CMDDEVICEALIVE_H

#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

// A known device re-announced itself at its known location. Made through the
// stack module's NewCommand on the event loop, pushed, filled and completed by
// the glue. Its completion refreshes the device object's last-seen time; it
// then reaches the host.
class ONDEX_API CmdDeviceAlive : public UPnPCommand {
public:
    explicit CmdDeviceAlive(UPnPStack* aStack);

    // UPnPStack::HandleSSDPAlive with the UDN and the type.
    void completed() override;

    zoCString mUDN;
    zoCString mDeviceType;
};

#endif
