#ifndef UPNP_CONTROLPOINT_URLCACHE_CMDRETRIEVEURLTOCACHE_H
#define UPNP_CONTROLPOINT_URLCACHE_CMDRETRIEVEURLTOCACHE_H

#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/URLCache/CachedURL.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"
#include "zo/zo/Ref.h"

// Reports one transfer of the URL cache to the host (0x20007000): completes
// with 0 once the whole body is in the cache, else with the transfer's error
// (-3 when the entry went or was no longer wanted, -6 for a body larger than
// the element maximum or than the cache budget). A body reported with 0 is
// held locked until the host has handled the report, so Lock() gives it in
// the completion handler; the cache may let it go after that.
class ONDEX_API CmdRetrieveURLToCache : public UPnPCommand {
public:
    CmdRetrieveURLToCache(UPnPStack* aStack, const zoCString& aURL);
    // Lets the held body go when the host never handled the report.
    ~CmdRetrieveURLToCache() override;

    void handled() override;

    // Locks the entry's body until the report is handled (host's thread).
    void HoldEntry(const zoRef<UPnPCachedURL>& anEntry);

    zoCString mURL;

private:
    void LetEntryGo();

    zoRef<UPnPCachedURL> mHeldEntry;
};

#endif
