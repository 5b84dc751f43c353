#ifndef UPNP_CONTROLPOINT_X_SERVICEMANAGER_ONDEX_X_SERVICEMANAGER_H
#define UPNP_CONTROLPOINT_X_SERVICEMANAGER_ONDEX_X_SERVICEMANAGER_H

// The vendor service manager of media servers: the wrappers of its three
// actions (called on the thread that performs the command; the answer
// completes the command on the event loop) and the handler of its evented
// "ServiceManagerInfo".

#include "platform/zoLog/zoExport.h"

struct UPnPDevice;
struct UPnPService;
class CmdXServiceManagerPerformAction;
class CmdXServiceManagerSetProperty;
class CmdXServiceManagerGetProperty;

void Ondex_X_ServiceManager_PerformAction(UPnPDevice* aDevice, CmdXServiceManagerPerformAction* aCommand);
void Ondex_X_ServiceManager_SetProperty(UPnPDevice* aDevice, CmdXServiceManagerSetProperty* aCommand);
void Ondex_X_ServiceManager_GetProperty(UPnPDevice* aDevice, CmdXServiceManagerGetProperty* aCommand);

void Ondex_CB_X_ServiceManager_Action(UPnPService* aService, int aError, void* aData);
void Ondex_CB_X_ServiceManager_GetProperty(UPnPService* aService, int aError, void* aData, const char* aValue);

// Each well-formed "updating=<n>" piece of the comma-separated value posts
// one Updating command (1 when n is not 0 or not a number).
void Ondex_EventCB_X_ServiceManager_Info(UPnPService* aService, const char* aValue);

#endif
