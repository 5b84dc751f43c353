#ifndef ILIB_ILIBSSDPCLIENT_H
#define ILIB_ILIBSSDPCLIENT_H

#include "platform/ILib/ILibChain.h"
#include "platform/UPnPUtil/UPnPConfig.h"

// SSDP client module: an object of the event loop ("chain") that searches for
// one device type and listens to advertisements on every address of the
// socket policy. All callbacks run on the event-loop thread.

// Message kinds reported to the sink.
enum {
    ILibSSDP_KindSearchResponse = 1, // unicast answer to our M-SEARCH
    ILibSSDP_KindNotify = 2          // multicast NOTIFY (alive or byebye)
};

// The discovery sink: aUDN without "uuid:"; aAlive 0 for a byebye, 1 for an
// advertisement; aLocation the LOCATION (null for a byebye); aMaxAge seconds
// (0 for a byebye); aKind one of the kinds above. Called once per message
// whose NT or ST matches the search target.
typedef void (*ILibSSDPClientSink)(void* aClient, const char* aUDN, int aAlive, const char* aLocation,
                                   int aMaxAge, int aKind, void* aUser);
// Searcher information: an M-SEARCH of another control point was seen.
// aSearcher is its "address:port", aTarget its ST.
typedef void (*ILibSSDPSearcherInfoSink)(void* aClient, const char* aSearcher, const char* aTarget,
                                         void* aUser);

// Creates the module on the chain with the "SSDP" record (copied; the record
// may be freed after the call) and a copy of the search target. It joins the
// multicast group on every address of the socket policy at once and sends
// its first search when the chain runs. A max-age above the record's limit
// is cut to it; an advertisement without one counts 1800 s. Returns the
// module (owned by the chain), or null when the arguments are unusable.
void* ILibCreateSSDPClientModule(ILibBaseChain_t* aChain, const UPnPSSDPConfig* aConfig, const char* aSearchTarget,
                                 ILibSSDPClientSink aSink, void* aUser);
// An identifying text kept by the module (its log records name it). Before
// the chain runs.
void ILibSSDPClientModule_SetID(void* aClient, const char* aID);
// Searches again (M-SEARCH repeated as configured). Any thread.
void ILibSSDPClientModule_SearchAgain(void* aClient);
void ILibSSDP_SetMSEARCHInfoCallback(void* aClient, ILibSSDPSearcherInfoSink aSink, void* aUser);
// The socket policy's address list changed: sockets are remade for the new
// list and a search is sent on new addresses. Any thread.
void ILibSSDP_IPAddressListChanged(void* aClient);
// The configured device maximum; 0 = no limit (also for a no-SSDP client
// handle: the ILibSSDP_* calls answer nothing for objects that are not SSDP
// client modules).
int ILibSSDP_GetMaxDevices(void* aClient);
// The description of aUDN was fetched and parsed: the UDN is confirmed and
// keeps its place for its whole max-age. Until then it is unconfirmed: it
// holds its place a few minutes at most, and when the table is full a new UDN
// displaces the oldest unconfirmed one (never a confirmed one). Event-loop
// thread.
void ILibSSDP_ConfirmUDN(void* aClient, const char* aUDN);
// The local address (network order) on which the last reported message of
// aUDN arrived, 0 when unknown. Event-loop thread.
uint32_t ILibSSDP_GetArrivalAddress(void* aClient, const char* aUDN);

#endif
