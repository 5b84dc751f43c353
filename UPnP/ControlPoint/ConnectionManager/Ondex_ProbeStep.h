#ifndef UPNP_CONTROLPOINT_CONNECTIONMANAGER_ONDEX_PROBESTEP_H
#define UPNP_CONTROLPOINT_CONNECTIONMANAGER_ONDEX_PROBESTEP_H

// How a discovery probe step reads an answer's error: 0 and UPnP or HTTP
// errors (300 or more) let the chain go on; an out-argument missing from the
// answer (-2) counts like such an action error; the other codes below 300
// end the device's discovery.

#include "UPnP/ControlPoint/Stack/OndexStatus.h"

enum { kOndex_ProbeStep_FirstActionError = 300 };

// The error the step goes on with: -2 becomes 0 (the step keeps its reset
// values), every other error is kept.
inline int Ondex_ProbeStep_Error(int anError)
{
    return anError == kOndexStatus_MissingArgument ? kOndexStatus_OK : anError;
}

// The answer ends the device's discovery.
inline bool Ondex_ProbeStep_IsFatal(int anError)
{
    int error = Ondex_ProbeStep_Error(anError);
    return error != kOndexStatus_OK && error < kOndex_ProbeStep_FirstActionError;
}

#endif
