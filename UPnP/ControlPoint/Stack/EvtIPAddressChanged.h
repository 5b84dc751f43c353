#ifndef UPNP_CONTROLPOINT_STACK_EVTIPADDRESSCHANGED_H
#define UPNP_CONTROLPOINT_STACK_EVTIPADDRESSCHANGED_H

#include "platform/zoLog/zoExport.h"

#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"

// Tells every module that the host's addresses changed. Performs itself on
// the constructing thread (the IP-address monitor's: the event loop); never
// reaches the host. Its ID records 0 whatever the error.
class ONDEX_API EvtIPAddressChanged : public UPnPCommand {
public:
    explicit EvtIPAddressChanged(UPnPStack* aStack);
};

#endif
