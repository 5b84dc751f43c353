#ifndef UPNP_CONTROLPOINT_SCHEDULEDRECORDING_ONDEX_SCHEDULEDRECORDING_H
#define UPNP_CONTROLPOINT_SCHEDULEDRECORDING_ONDEX_SCHEDULEDRECORDING_H

// The ScheduledRecording service of media servers: the probe of a media
// server's discovery (whether the server has the service, its sort
// capabilities and state update ID), the LastChange event handler and one
// wrapper per action with its result callback.

#include <cstdint>

#include "UPnP/ControlPoint/ScheduledRecording/ScheduledRecordingActions.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/GenericCP_DeviceInfo.h"
#include "platform/zoLog/zoExport.h"

struct ILibXMLNode;

// Found in the probe set under "ScheduledRecording". The probe never costs
// the server: a failed action leaves its value unset (0 or null) and the
// discovery goes on.
struct UPnPScheduledRecordingInfo {
    UPnPServiceInfo mHeader;
    uint32_t mfServicePresent;
    uint32_t mStateUpdateID;
    char* mSortCaps;  // owned, or none
    uint32_t mSortLevelCap;
};

UPnPScheduledRecordingInfo* UPnPScheduledRecordingInfo_New();
void UPnPScheduledRecordingInfo_Start(UPnPDevice* aDevice);
void UPnPScheduledRecordingInfo_Delete(UPnPScheduledRecordingInfo* anInfo);
void Ondex_SRS_CB_DiscoverySortCapabilities(UPnPService* aService, int anError, void* aDevice, const char* aSortCaps,
                                            uint32_t aSortLevelCap);
void Ondex_SRS_CB_DiscoveryStateUpdateID(UPnPService* aService, int anError, void* aDevice, uint32_t anID);

// The variables of the ScheduledRecording row of the media-server event table.
extern const GenericCP_EventVariable Ondex_ScheduledRecording_Event[];

// Most StateEvent elements of one LastChange value that are processed, and
// the longest objectID taken.
enum { kOndexSRS_MaxStateEvents = 64, kOndexSRS_MaxObjectIDLength = 1024 };

// Each StateEvent element of the value posts one CmdSRSStateChange per kind
// it reports, in the order schedules created, modified, deleted, tasks
// created, modified, deleted.
void Ondex_SRS_CB_Event_LastChange(UPnPService* aService, const char* aValue);
void Ondex_SRS_ProcessStateEvent(UPnPService* aService, ILibXMLNode* aFirstChild);

// Wrappers: Ondex_SRS_<Action>(device, command) sends the action (or
// completes the command with -4 at once without the service);
// Ondex_SRS_CB_<Action> writes the answer into the command and completes it.
#define ONDEX_SRS_CB_PARAM_O(t, f) , ONDEX_SRS_WIRE_##t
#define ONDEX_SRS_DECLARE_WRAPPER(A, name, factory)                              \
    class CmdSRS##A;                                                             \
    void Ondex_SRS_##A(UPnPDevice* aDevice, CmdSRS##A* aCommand);      \
    void Ondex_SRS_CB_##A(UPnPService* aService, int anError,                    \
                          void* aData ONDEX_SRS_FIELDS_##A(ONDEX_SRS_NONE, ONDEX_SRS_CB_PARAM_O));
ONDEX_SRS_ACTIONS(ONDEX_SRS_DECLARE_WRAPPER)
#undef ONDEX_SRS_DECLARE_WRAPPER

#endif
