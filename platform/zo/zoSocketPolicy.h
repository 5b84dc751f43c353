#ifndef ZO_ZOSOCKETPOLICY_H
#define ZO_ZOSOCKETPOLICY_H

#include "platform/zoLog/zoExport.h"

#include <cstdint>

#include "platform/zoLog/zoConfigFile.h"

// Which local IPv4 addresses the protocol components bind, advertise and
// accept connections on. Addresses are 32-bit values in network order.
// Address lists are allocated with malloc (zoMalloc); the caller frees them
// with free or zoFree.

typedef struct zoSocketPolicy zoSocketPolicy_t;

// Answers the number of addresses and stores a new array of them in *aList
// (null when the count is 0). aFlags is passed through unchanged (0).
typedef int (*zoSocketPolicy_GetIPAddressListFunc)(zoSocketPolicy_t* aPolicy, uint32_t** aList, int aFlags);
// Non-zero when a connection between local address aLocal and peer address
// aPeer may be used.
typedef int (*zoSocketPolicy_AcceptConnectionFunc)(zoSocketPolicy_t* aPolicy, uint32_t aLocal, uint32_t aPeer);
// The address to use when connecting to aAddress.
typedef uint32_t (*zoSocketPolicy_MapAddressFunc)(zoSocketPolicy_t* aPolicy, uint32_t aAddress);

// A policy with the default functions and no configuration (every address of
// every interface that is up, loopback included). aFlags: reserved, 0.
ONDEX_API zoSocketPolicy_t* zoSocketPolicy_New(int aFlags, void* aUserData);
ONDEX_API void zoSocketPolicy_Delete(zoSocketPolicy_t* aPolicy);

// Reads the policy's keys from a section of a configuration file (the handle
// that zoConfig::GetConfigFile gives):
//   "Interfaces"  comma-separated interface names or dotted addresses to use;
//                 empty (default) = every interface that is up
//   "Loopback"    1 (default): loopback addresses belong to the list; 0: never
// Returns 0; -1 when the file or section is null.
ONDEX_API int zoSocketPolicy_Configure(zoSocketPolicy_t* aPolicy, zoConfigFile_t* aConfigFile, const char* aSection);
// Test and embedding form of Configure with the two values given directly
// (aInterfaces may be null or empty).
ONDEX_API void zoSocketPolicy_SetFilter(zoSocketPolicy_t* aPolicy, const char* aInterfaces, int aLoopback);

// Replaces the three functions; a null function keeps the default one.
ONDEX_API void zoSocketPolicy_SetFunc(zoSocketPolicy_t* aPolicy, zoSocketPolicy_AcceptConnectionFunc aAccept,
                                      zoSocketPolicy_GetIPAddressListFunc aGetList,
                                      zoSocketPolicy_MapAddressFunc aMapLocal);
ONDEX_API void* zoSocketPolicy_GetUserData(zoSocketPolicy_t* aPolicy);

// Through the installed functions. A null policy behaves like a default one.
ONDEX_API int zoSocketPolicy_GetIPAddressList(zoSocketPolicy_t* aPolicy, uint32_t** aList, int aFlags);
ONDEX_API int zoSocketPolicy_AcceptConnection(zoSocketPolicy_t* aPolicy, uint32_t aLocal, uint32_t aPeer);
ONDEX_API uint32_t zoSocketPolicy_MapLocalIPAddress(zoSocketPolicy_t* aPolicy, uint32_t aAddress);

// The defaults.
// IPv4 addresses of the interfaces that are up, filtered by the configuration,
// in interface order, without duplicates.
ONDEX_API int zoSocketPolicy_Default_GetIPAddressList(zoSocketPolicy_t* aPolicy, uint32_t** aList, int aFlags);
// Non-zero when aLocal is 0 (any) or one of the policy's addresses (through the
// installed list function) and aPeer is a unicast address (not 0, not
// 255.255.255.255, not multicast).
ONDEX_API int zoSocketPolicy_Default_AcceptConnection(zoSocketPolicy_t* aPolicy, uint32_t aLocal, uint32_t aPeer);
// 127.0.0.1 when aAddress is one of this host's own addresses, else aAddress.
ONDEX_API uint32_t zoSocketPolicy_Default_MapLocalIPAddressToLoopBack(zoSocketPolicy_t* aPolicy, uint32_t aAddress);

#endif
