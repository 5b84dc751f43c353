#ifndef UPNP_CONTROLPOINT_STACK_CMDSEARCHERINFO_H
#define UPNP_CONTROLPOINT_STACK_CMDSEARCHERINFO_H

#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

// What an SSDP client reported about a searcher (the two texts as the client
// gives them). Made through the stack module's NewCommand on the event loop,
// pushed, filled and completed by the glue; reaches the host.
class ONDEX_API CmdSearcherInfo : public UPnPCommand {
public:
    explicit CmdSearcherInfo(UPnPStack* aStack);

    zoCString mFirst;
    zoCString mSecond;
};

#endif
