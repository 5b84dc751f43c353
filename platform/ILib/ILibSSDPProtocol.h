#ifndef ILIB_ILIBSSDPPROTOCOL_H
#define ILIB_ILIBSSDPPROTOCOL_H

#include <cstdint>

// SSDP constants shared by the SSDP clients, the message parser and the
// control-point engine.

#define ILibSSDP_MulticastAddress "239.255.255.250"
#define ILibSSDP_Port 1900
#define ILibSSDP_PortText "1900"
// The HOST value of multicast messages.
#define ILibSSDP_Host ILibSSDP_MulticastAddress ":" ILibSSDP_PortText

enum : uint32_t {
    // Default max-age of a manual (no-SSDP) device, seconds.
    ILibSSDP_DefaultMaxAge = 1800,
    // A known device that announces another location is fetched again from
    // it this long after the announcement...
    ILibSSDP_RelocationDelayMs = 7000,
    // ...at most once in this many seconds.
    ILibSSDP_RelocationIntervalSeconds = 11,
    // An advertisement without a max-age counts this many seconds.
    ILibSSDP_AssumedMaxAge = 1800,
    // Defaults of the SSDP client's record: distinct UDNs tracked, datagrams
    // read per socket and pass, and the longest max-age taken.
    ILibSSDP_DefaultMaxUDNs = 256,
    ILibSSDP_DefaultMaxPacketsPerPass = 64,
    ILibSSDP_DefaultMaxAgeLimit = 86400
};

#endif
