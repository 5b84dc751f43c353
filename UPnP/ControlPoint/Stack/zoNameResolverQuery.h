#ifndef UPNP_CONTROLPOINT_STACK_ZONAMERESOLVERQUERY_H
#define UPNP_CONTROLPOINT_STACK_ZONAMERESOLVERQUERY_H

#include <cstdint>

#include "platform/zo/zoCString.h"
#include "platform/zo/zoQuery.h"

class UPnPStack;

// One queued look-up of the name resolver. It keeps the command's unique ID,
// never the command: Done finds the command again and completes it.
class zoNameResolverQuery : public zoQuery {
public:
    zoNameResolverQuery(unsigned long aUniqueID, const zoCString& aHostName, UPnPStack* aStack);
    ~zoNameResolverQuery() override;

    // Resolver thread: completes the command (when it still exists) with 0
    // and the address, or -22 without one; then ends the query.
    void Done() override;

    // Resolver thread: looks the host up unless it is no host name.
    void Resolve();

    // Host-name syntax: 1 to 253 characters of letters, digits, '-', '_' and
    // '.'.
    static bool IsHostName(const char* aHostName);

    uint32_t mUniqueID;
    zoCString mHostName;
    UPnPStack* mStack;
    uint32_t mIPAddress;
};

#endif
