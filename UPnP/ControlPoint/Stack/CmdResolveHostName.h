#ifndef UPNP_CONTROLPOINT_STACK_CMDRESOLVEHOSTNAME_H
#define UPNP_CONTROLPOINT_STACK_CMDRESOLVEHOSTNAME_H

#include <cstdint>

#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

// Resolves a host name to its IPv4 address on the name resolver's thread.
// Performs itself; completes with 0 and the address, -22 when the name does
// not resolve (or is not a host name), -4 when the resolver cannot take it,
// -3 on a stopped stack.
class ONDEX_API CmdResolveHostName : public UPnPCommand {
public:
    CmdResolveHostName(UPnPStack* aStack, const zoCString& aHostName);
    ~CmdResolveHostName() override;

    const zoCString& GetHostName() const { return mHostName; }
    // The four bytes in network order; 0 until resolved.
    uint32_t GetIPAddress() const { return mIPAddress; }

    zoCString mHostName;
    uint32_t mIPAddress;
};

#endif
