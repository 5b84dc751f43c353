#ifndef UPNP_CONTROLPOINT_SCHEDULEDRECORDING_UPNPSCHEDULEDRECORDINGINFO_H
#define UPNP_CONTROLPOINT_SCHEDULEDRECORDING_UPNPSCHEDULEDRECORDINGINFO_H

// The ScheduledRecording probe of a media server's discovery: whether the
// server has the service, and its sort capabilities and state update ID.

#include <cstdint>

#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/GenericCP_DeviceInfo.h"
#include "platform/zoLog/zoExport.h"

// Found in the probe set under "ScheduledRecording".
struct UPnPScheduledRecordingInfo {
    UPnPServiceInfo mHeader;
    uint32_t mfServicePresent;
    uint32_t mStateUpdateID;
    char* mSortCaps;  // owned, or none
    uint32_t mSortLevelCap;
};

ONDEX_API UPnPScheduledRecordingInfo* UPnPScheduledRecordingInfo_New();

// The variables of the ScheduledRecording row of the media-server event
// table. LastChange is recognised; its parser belongs to the recording layer.
extern const GenericCP_EventVariable Ondex_ScheduledRecording_Event[];

#endif
