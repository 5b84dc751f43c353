#ifndef UPNP_CONTROLPOINT_STACK_ONDEX_EVENTUNSUBSCRIPTION_H
#define UPNP_CONTROLPOINT_STACK_ONDEX_EVENTUNSUBSCRIPTION_H

// Device-wide unsubscription sets: the mirror of the subscription sets
// (Ondex_EventSubscription.h), with one GENA unsubscription per service and
// -14 when a service the device offers failed.

#include "UPnP/ControlPoint/Stack/Ondex_EventSubscription.h"

typedef CPEventInfo CPUnSubscribeEventInfo_t;

extern "C" {

ONDEX_API CPUnSubscribeEventInfo_t* CPUnSubscribeEventInfo_New(unsigned aCount, UPnPDevice* aDevice,
                                                               UPnPCommand* aCommand);
ONDEX_API void CPUnSubscribeEventInfo_Setup(CPUnSubscribeEventInfo_t* anInfo, unsigned aIndex,
                                            UPnPService* aService, const char* aName);
ONDEX_API int CPUnSubscribeEventInfo_FinishedSetup(CPUnSubscribeEventInfo_t* anInfo);
ONDEX_API void Ondex_CB_EventUnSubscribe(UPnPService* aService, void* anInfo, int aSuccess);
ONDEX_API int CPUnSubscribeEventInfo_CheckCompleted(CPUnSubscribeEventInfo_t* anInfo);
ONDEX_API void CPUnSubscribeEventInfo_Delete(CPUnSubscribeEventInfo_t* anInfo);

} // extern "C"

#endif
