#include "UPnP/ControlPoint/Stack/Ondex_EventUnSubscription.h"

#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"

namespace {

void StartUnSubscription(UPnPService* aService, void (*aCallback)(UPnPService*, void*, int), void* anInfo)
{
    GenericCP_UnSubscribeUPnPEvents(aService, aCallback, anInfo);
}

const CPEventInfoKind kUnSubscribeKind = {0xCAACCDDC,
                                          "((theInfo) != NULL) && ((theInfo)->_mMagicNumber == (0xCAACCDDC))",
                                          kOndexStatus_UnsubscribeFailed, StartUnSubscription,
                                          Ondex_CB_EventUnSubscribe};

} // namespace

CPUnSubscribeEventInfo_t* CPUnSubscribeEventInfo_New(unsigned aCount, UPnPDevice* aDevice, UPnPCommand* aCommand)
{
    return CPEventInfo_New(&kUnSubscribeKind, aCount, aDevice, aCommand);
}

void CPUnSubscribeEventInfo_Setup(CPUnSubscribeEventInfo_t* anInfo, unsigned aIndex, UPnPService* aService,
                                  const char* aName)
{
    CPEventInfo_Setup(&kUnSubscribeKind, anInfo, aIndex, aService, aName);
}

int CPUnSubscribeEventInfo_FinishedSetup(CPUnSubscribeEventInfo_t* anInfo)
{
    return CPEventInfo_FinishedSetup(&kUnSubscribeKind, anInfo);
}

void Ondex_CB_EventUnSubscribe(UPnPService* aService, void* anInfo, int aSuccess)
{
    CPEventInfo_Answer(&kUnSubscribeKind, aService, static_cast<CPEventInfo*>(anInfo), aSuccess);
}

int CPUnSubscribeEventInfo_CheckCompleted(CPUnSubscribeEventInfo_t* anInfo)
{
    return CPEventInfo_CheckCompleted(&kUnSubscribeKind, anInfo);
}

void CPUnSubscribeEventInfo_Delete(CPUnSubscribeEventInfo_t* anInfo)
{
    CPEventInfo_Delete(&kUnSubscribeKind, anInfo);
}
