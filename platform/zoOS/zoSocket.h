#ifndef ZOOS_ZOSOCKET_H
#define ZOOS_ZOSOCKET_H

#include <cstdint>

#include "platform/zo/zoSocketPolicy.h"

// Socket layer set-up and IPv4 address helpers. Addresses are 32-bit values
// in network order; 0 means none.

// Counted: the first Init makes the process ignore SIGPIPE (writes to a closed
// socket then fail with EPIPE instead of ending the process); the last UnInit
// restores the previous disposition.
void zoSocket_Init();
void zoSocket_UnInit();

// One IPv4 address of a network interface.
struct zoSocketInterface {
    char mName[16];        // interface name, e.g. "eth0"
    unsigned mIndex;       // interface index
    uint32_t mAddress;
    uint32_t mMask;
    int mfUp;
    int mfLoopback;
    int mfMulticast;
};
// Every IPv4 address of every interface (up or not), in the order the kernel
// lists them. Returns the count and a new array in *aList (free with zoFree),
// or -1 when the list cannot be read.
int zoSocketGetInterfaceList(zoSocketInterface** aList);

// The address of a dotted-quad text ("192.168.1.2"); 0 for a host name or any
// other text.
uint32_t zoSocketGetAddressFromDotForm(const char* aHost);

// Non-zero when aHost (dotted form) is a loopback address or an address of one
// of this machine's interfaces.
int zoSocketIsLocalIPAddress(const char* aHost);

// Name resolution. A dotted host is answered directly; others go to the
// resolver: the system's (getaddrinfo, IPv4) unless a test installed its own.
typedef int (*zoSocketResolver)(const char* aName, uint32_t* aAddress, void* aUser);
// Installs a resolver (null restores the system's). The resolver answers 0 and
// writes the address, or answers -1.
void zoSocket_SetResolver(zoSocketResolver aResolver, void* aUser);
// Writes the address of aName into *aAddress, or leaves *aAddress unchanged (0
// when the caller zeroed it) when the name does not resolve; aCaller labels the
// log records. Returns 0 when resolved, -1 otherwise.
int zoSocketGetAddressInfo_Debug(const char* aName, uint32_t* aAddress, const char* aCaller);
// The address of aName, 0 when it does not resolve.
uint32_t zoSocketGetAddressByName(const char* aName);

// The local host's addresses: the loopback-range (127.0.0.0/8) addresses of
// the interfaces that are up, whatever the policy's filter (it never calls the
// policy's installed list function, so a LOCAL-mode list function may call
// it). Returns the count and a new array in *aList.
int zoSocketGetLocalHostIPAddressList(zoSocketPolicy_t* aPolicy, uint32_t** aList);
// The policy's addresses with their netmasks and network addresses (address
// AND mask): three new arrays of the returned count.
int zoSocketGetIPAddressListAndMask(zoSocketPolicy_t* aPolicy, uint32_t** aAddresses, uint32_t** aMasks,
                                    uint32_t** aNetworks, int aFlags);

#endif
