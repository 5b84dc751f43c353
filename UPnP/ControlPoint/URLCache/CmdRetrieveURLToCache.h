#ifndef UPNP_CONTROLPOINT_URLCACHE_CMDRETRIEVEURLTOCACHE_H
#define UPNP_CONTROLPOINT_URLCACHE_CMDRETRIEVEURLTOCACHE_H

#include "UPnP/ControlPoint/Stack/Command.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

// Reports one transfer of the URL cache to the host (0x20007000): completes
// with 0 once the whole body is in the cache, else with the transfer's error
// (-3 when the entry went or was no longer wanted, -6 for a body larger than
// the element maximum).
class ONDEX_API CmdRetrieveURLToCache : public UPnPCommand {
public:
    CmdRetrieveURLToCache(UPnPStack* aStack, const zoCString& aURL);
    ~CmdRetrieveURLToCache() override;

    zoCString mURL;
};

#endif
