#ifndef UPNP_CONTROLPOINT_REMOTEUISERVER_ONDEX_RUISERVER_H
#define UPNP_CONTROLPOINT_REMOTEUISERVER_ONDEX_RUISERVER_H

// The RemoteUIServer service layer: the GetCompatibleUIs and SetUILifetime
// actions with their result handlers, and the UIListingUpdate event.

#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "platform/zoLog/zoExport.h"

class CmdRUIServerGetCompatibleUIs;
class CmdRUIServerSetUILifetime;

// Prefix of the service type under which events are matched.
#define kOndex_RemoteUIServer_ServicePrefix "urn:schemas-upnp-org:service:RemoteUIServer:"

extern "C" {

// Evented variables of the service (ends with a null name).
extern const GenericCP_EventVariable Ondex_RUIServer_Event[];

// Thread that performs the command. -4 at once without the service or
// action; otherwise the answer completes the command on the event loop.
void Ondex_RemoteUIServer_GetCompatibleUIs(UPnPDevice* aDevice, CmdRUIServerGetCompatibleUIs* aCommand);
void Ondex_RemoteUIServer_SetUILifetime(UPnPDevice* aDevice, CmdRUIServerSetUILifetime* aCommand);

// Result handlers; aUser is the call's UPnPServiceCallbackData, deleted here.
// The UIListing arrives unescaped once by the answer reader and is kept as
// it is: the listing's own entities are the parser's to decode.
void Ondex_RemoteUIServer_CB_GetCompatibleUIs(UPnPService* aService, int anError, void* aUser,
                                                        const char* aUIListing);
void Ondex_RemoteUIServer_CB_SetUILifetime(UPnPService* aService, int anError, void* aUser);

// Event-loop thread: a CmdRUIServerUIListingUpdate carrying the value when
// the host holds the server.
void Ondex_RemoteUIServer_CB_Event_UIListingUpdate(UPnPService* aService, const char* aValue);

} // extern "C"

#endif
