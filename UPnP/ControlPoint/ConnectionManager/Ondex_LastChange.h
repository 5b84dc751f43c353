#ifndef UPNP_CONTROLPOINT_CONNECTIONMANAGER_ONDEX_LASTCHANGE_H
#define UPNP_CONTROLPOINT_CONNECTIONMANAGER_ONDEX_LASTCHANGE_H

// What the AVTransport and RenderingControl LastChange handlers share: the
// walk over a LastChange document's InstanceID elements, the val attribute of
// a variable element, and the state-change command that carries a
// connection's whole state to the host. Event-loop thread only.

#include "UPnP/ControlPoint/ConnectionManager/Ondex_ConnectionManager_Renderer.h"
#include "platform/zoLog/zoExport.h"

#include <cstdint>

struct ILibXMLNode;
class CmdStateChange;

// Called for each InstanceID element with a numeric val, in document order.
typedef void (*Ondex_LastChange_InstanceHandler)(UPnPDevice* aDevice, ILibXMLNode* anInstance, uint32_t anID);

// Parses a LastChange document (a copy of aValue) and hands every InstanceID
// element to aHandler. False (nothing handled) when the document is not XML,
// or holds no element after the root; the caller logs it.
bool Ondex_LastChange_Walk(UPnPService* aService, const char* aValue, Ondex_LastChange_InstanceHandler aHandler);

// The raw value of the element's first attribute named exactly aName (no
// prefix) as a new zero-terminated text (zoFree); null without one. The
// name compares without regard to case when aAnyCase is set.
char* Ondex_LastChange_GetAttribute(ILibXMLNode* anElement, const char* aName, bool aAnyCase = false);

// The connection's first channel named "Master", else its first channel;
// -1 without channels. Callers hold the connection lock.
int32_t Ondex_LastChange_CommandChannel(const MediaRendererConnection* aConnection);

// Fills a command made for the connection before its state is copied in.
typedef void (*Ondex_LastChange_Filler)(CmdStateChange* aCommand, void* aUser);

// Asks for a state-change command of the device; when one comes, aFill (may
// be null) runs first, then the connection's state is copied in and the
// command completes with 0. False when no command could be made.
bool Ondex_LastChange_PostStateChange(UPnPDevice* aDevice, MediaRendererConnection* aConnection,
                                                Ondex_LastChange_Filler aFill, void* aUser);

#endif
