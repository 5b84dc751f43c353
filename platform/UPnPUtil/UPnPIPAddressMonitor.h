#ifndef UPNPUTIL_UPNPIPADDRESSMONITOR_H
#define UPNPUTIL_UPNPIPADDRESSMONITOR_H

#include "platform/ILib/ILibChain.h"
#include "platform/zo/zoSocketPolicy.h"

// Watches the host's IPv4 addresses (netlink address events, with a periodic
// check as fallback) and calls aCallback(aUser) on the event-loop thread each
// time the socket policy's address list changes. The monitor is an object of
// the chain and ends with it. Returns the monitor, or null for a null chain or
// callback.
typedef void (*UPnPIPAddressMonitor_Callback)(void* aUser);
void* UPnPIPAddressMonitor_Create(ILibBaseChain_t* aChain, UPnPIPAddressMonitor_Callback aCallback, void* aUser,
                                  zoSocketPolicy_t* aPolicy);

// Compares the policy's list with the one seen last and calls the callback
// when it differs. Done by the monitor itself; callable on the event-loop
// thread (tests).
void UPnPIPAddressMonitor_Check(void* aMonitor);

#endif
