#ifndef UPNP_CONTROLPOINT_STACK_ONDEX_STACK_H
#define UPNP_CONTROLPOINT_STACK_ONDEX_STACK_H

// Procedural glue of the stack commands: what the engine's control points
// call when the stack owns discovery, their alive and searcher-information
// callbacks, and manual discovery on a device kind's control point.
//
// The sinks run on the event-loop thread. Each takes its command through the
// context's look-up, which leaves the command-list lock held, and gives the
// lock back by completing the command.

#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

class OndexContext;
class CmdRetrieveURL;
class CmdPostURL;
struct ILibWebClient_Module;
struct GenericCP_CP;
struct UPnPDevice;
class CmdManuallyAddDevice;
class UPnPCommand;
class CmdManuallyRemoveDevice;

extern "C" {

// ---- Discovery owned by the stack ----

// A CmdDeviceFound for the engine record, completed with 0 (-7 when the
// device is being removed).
ONDEX_API void Ondex_Stack_DeviceSeen(UPnPDevice* aDevice);
// A CmdDeviceLost for the engine record, completed with 0.
ONDEX_API void Ondex_Stack_DeviceLost(UPnPDevice* aDevice);

// ---- Control-point callbacks (the init record's alive and searcher sinks) ----

// aContext is the control point's first owner value, the stack's
// OndexContext. A CmdDeviceAlive with the UDN and the device type.
ONDEX_API void Ondex_Stack_DeviceAliveSink(void* aContext, const char* aUDN, const char* aDeviceType);
// A CmdSearcherInfo with the two texts of the SSDP client.
ONDEX_API void Ondex_Stack_SearcherInfoSink(void* aContext, const char* aFirst, const char* aSecond);

// ---- Manual discovery ----

// The engine's answer: -1 without manual client or while the event loop is
// being destroyed (logged at level 2), else 0.
ONDEX_API int OndexStack_ManuallyAddDevice(GenericCP_CP* aCP, CmdManuallyAddDevice* aCommand);
ONDEX_API int OndexStack_ManuallyRemoveDevice(GenericCP_CP* aCP, CmdManuallyRemoveDevice* aCommand);
// A device kind's module's share of the four stack commands (manual add and
// remove, search, address change) on its own control point (NULL: nothing to
// do); the stack's module completes them. False for any other command.
ONDEX_API bool OndexStack_PerformStackCommand(GenericCP_CP* aCP, UPnPCommand* aCommand);

// ---- URL retrieval and HTTP POST upload ----

// URL retrieval: builds the GET of the command and queues it on the client.
// The answer's bytes reach the command's data callback on the event-loop
// thread; the command completes there. A URL that cannot be requested (the
// URI parser refuses it, or no address is known) ends the same way, without
// connecting: final call -1, completion -9. Without a client (the stack is
// gone) it ends on the calling thread.
ONDEX_API void Ondex_Stack_RetrieveURL(OndexContext* aContext, CmdRetrieveURL* aCommand,
                                       ILibWebClient_Module* aClient);

// HTTP POST upload: builds the streamed, chunked POST of the command and
// queues it on the client; the body is asked from the data callback as the
// client can take it. A URL without usable address ends as refused (-9).
ONDEX_API void Ondex_Stack_PostURL(OndexContext* aContext, CmdPostURL* aCommand, ILibWebClient_Module* aClient);

} // extern "C"

// The URL as logged: without user information and without query (also one
// opened by "%3F") or fragment.
zoCString Ondex_Stack_URLForLog(const char* aURL);

#endif
