#ifndef UPNP_CONTROLPOINT_STACK_ONDEX_STACK_H
#define UPNP_CONTROLPOINT_STACK_ONDEX_STACK_H

// Procedural glue of the stack commands: what the engine's control points
// call when the stack owns discovery, their alive and searcher-information
// callbacks, and manual discovery on a device kind's control point.
//
// The sinks run on the event-loop thread. Each takes its command through the
// context's look-up, which leaves the command-list lock held, and gives the
// lock back by completing the command.

#include "platform/zoLog/zoExport.h"

struct GenericCP_CP;
struct UPnPDevice;
class CmdManuallyAddDevice;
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

// ---- URL retrieval and HTTP POST upload ----

} // extern "C"

#endif
