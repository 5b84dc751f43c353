#ifndef ILIB_ILIBNOSSDPCLIENT_H
#define ILIB_ILIBNOSSDPCLIENT_H

#include "platform/ILib/ILibChain.h"
#include "platform/ILib/ILibSSDPClient.h"

// No-SSDP (manual discovery) client module: devices added by hand are
// reported through the same sink as the SSDP client's (kind
// ILibSSDP_KindNotify, max-age from the "NOSSDP" record) and re-reported
// after half their max-age until removed. Reports run on the event-loop
// thread.

void* ILibCreateNoSSDPClientModule(ILibBaseChain_t* aChain, const UPnPNoSSDPConfig* aConfig, const char* aSearchTarget,
                                   ILibSSDPClientSink aSink, void* aUser);
void ILibNoSSDPClient_SetID(void* aClient, const char* aID);

// Adds a device: its UDN (with or without "uuid:"), its description URL
// ("http://host[:port]/path") and its device type. Only a device type that
// answers the client's search target is taken. Any thread. Returns 0 when the
// device was taken (reported on the event loop soon after), -1 otherwise
// (bad texts, other device type, already added, table full).
int ILibNoSSDPClient_AddDevice(void* aClient, const char* aUDN, const char* aLocation, const char* aDeviceType);
// Removes a device added before: reported as a byebye. An empty or null
// location removes the UDN whatever its location. Any thread. Returns 0, or -1
// when no such device was added.
int ILibNoSSDPClient_RemoveDevice(void* aClient, const char* aUDN, const char* aLocation);

#endif
