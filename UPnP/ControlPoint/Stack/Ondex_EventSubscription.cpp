#include "UPnP/ControlPoint/Stack/Ondex_EventSubscription.h"

#include <cstring>

#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/ServiceCallbackData.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

enum { kLogModule = 5 };

namespace {

#define EVENTINFO_ASSERT(kind, info)                                                                          \
    zoAssertText((info) != nullptr && (info)->_mMagicNumber == (kind)->mMagic, (kind)->mMagicText, __FILE__,  \
                 __LINE__)

// Under the set's lock: true once, for the caller that is to complete the
// set; its error in *anError.
bool ClaimCompletion(const CPEventInfoKind* aKind, CPEventInfo* anInfo, int* anError)
{
    if (anInfo->mfCompleted || !anInfo->mfSetupFinished)
        return false;
    uint32_t done = 0;
    uint32_t fine = 0;
    for (uint32_t i = 0; i < anInfo->mCount; ++i) {
        const CPEventInfoEntry* entry = anInfo->mEntries[i];
        if (!entry->mDone)
            continue;
        ++done;
        if (entry->mSuccess != 0 || !entry->mHasService)
            ++fine;
    }
    if (done < anInfo->mCount)
        return false;
    anInfo->mfCompleted = 1;
    *anError = fine == done ? kOndexStatus_OK : aKind->mFailure;
    return true;
}

// Outside the lock: nobody else touches a set whose completion was claimed.
void Complete(const CPEventInfoKind* aKind, CPEventInfo* anInfo, int anError)
{
    anInfo->mCallbackData->SetCompleted(anError);
    CPEventInfo_Delete(aKind, anInfo);
}

void StartSubscription(UPnPService* aService, void (*aCallback)(UPnPService*, void*, int), void* anInfo)
{
    GenericCP_SubscribeForUPnPEvents(aService, aCallback, anInfo);
}

const CPEventInfoKind kSubscribeKind = {0xCBBCCBBC, "((theInfo) != NULL) && ((theInfo)->_mMagicNumber == (0xCBBCCBBC))",
                                        kOndexStatus_SubscribeFailed, StartSubscription, Ondex_CB_EventSubscribe};

} // namespace

// ---- The common set ----

CPEventInfo* CPEventInfo_New(const CPEventInfoKind* aKind, unsigned aCount, UPnPDevice* aDevice,
                             UPnPCommand* aCommand)
{
    CPEventInfo* info = new CPEventInfo();
    info->_mMagicNumber = aKind->mMagic;
    info->mCount = (uint32_t)aCount;
    info->mfSetupFinished = 0;
    info->mfCompleted = 0;
    info->mCallbackData = new UPnPServiceCallbackData(aDevice, aCommand);
    info->mEntries = aCount > 0 ? new CPEventInfoEntry*[aCount] : nullptr;
    for (unsigned i = 0; i < aCount; ++i)
        info->mEntries[i] = new CPEventInfoEntry();
    return info;
}

void CPEventInfo_Setup(const CPEventInfoKind* aKind, CPEventInfo* anInfo, unsigned aIndex, UPnPService* aService,
                       const char* aName)
{
    EVENTINFO_ASSERT(aKind, anInfo);
    zoAssertText(aIndex < anInfo->mCount, "aIndex < theInfo->mCount", __FILE__, __LINE__);
    {
        std::lock_guard<std::mutex> lock(anInfo->mLock);
        CPEventInfoEntry* entry = anInfo->mEntries[aIndex];
        entry->mName = aName;
        entry->mSuccess = 0;
        entry->mHasService = aService != nullptr ? 1 : 0;
        entry->mDone = aService != nullptr ? 0 : 1;
    }
    // Outside the lock: the engine may answer on this thread.
    if (aService != nullptr)
        aKind->mStart(aService, aKind->mCallback, anInfo);
}

int CPEventInfo_FinishedSetup(const CPEventInfoKind* aKind, CPEventInfo* anInfo)
{
    EVENTINFO_ASSERT(aKind, anInfo);
    int error = 0;
    bool complete;
    {
        std::lock_guard<std::mutex> lock(anInfo->mLock);
        anInfo->mfSetupFinished = 1;
        complete = ClaimCompletion(aKind, anInfo, &error);
    }
    if (!complete)
        return 0;
    Complete(aKind, anInfo, error);
    return 1;
}

void CPEventInfo_Answer(const CPEventInfoKind* aKind, UPnPService* aService, CPEventInfo* anInfo, int aSuccess)
{
    zoAssertText(aService != nullptr, "aService != NULL", __FILE__, __LINE__);
    EVENTINFO_ASSERT(aKind, anInfo);
    const char* type = aService->mServiceTypeNoVersion != nullptr ? aService->mServiceTypeNoVersion : "";
    int error = 0;
    bool complete;
    {
        std::lock_guard<std::mutex> lock(anInfo->mLock);
        for (uint32_t i = 0; i < anInfo->mCount; ++i) {
            CPEventInfoEntry* entry = anInfo->mEntries[i];
            if (entry->mDone || entry->mName == nullptr || strcmp(entry->mName, type) != 0)
                continue;
            entry->mSuccess = aSuccess != 0 ? 1 : 0;
            entry->mDone = 1;
            break;
        }
        complete = ClaimCompletion(aKind, anInfo, &error);
    }
    if (complete)
        Complete(aKind, anInfo, error);
}

int CPEventInfo_CheckCompleted(const CPEventInfoKind* aKind, CPEventInfo* anInfo)
{
    EVENTINFO_ASSERT(aKind, anInfo);
    int error = 0;
    bool complete;
    {
        std::lock_guard<std::mutex> lock(anInfo->mLock);
        complete = ClaimCompletion(aKind, anInfo, &error);
    }
    if (!complete)
        return 0;
    Complete(aKind, anInfo, error);
    return 1;
}

void CPEventInfo_Delete(const CPEventInfoKind* aKind, CPEventInfo* anInfo)
{
    if (anInfo == nullptr)
        return;
    EVENTINFO_ASSERT(aKind, anInfo);
    anInfo->_mMagicNumber = 0;
    for (uint32_t i = 0; i < anInfo->mCount; ++i)
        delete anInfo->mEntries[i];
    delete[] anInfo->mEntries;
    delete anInfo->mCallbackData;
    delete anInfo;
}

// ---- Subscription sets ----

CPSubscribeEventInfo_t* CPSubscribeEventInfo_New(unsigned aCount, UPnPDevice* aDevice, UPnPCommand* aCommand)
{
    return CPEventInfo_New(&kSubscribeKind, aCount, aDevice, aCommand);
}

void CPSubscribeEventInfo_Setup(CPSubscribeEventInfo_t* anInfo, unsigned aIndex, UPnPService* aService,
                                const char* aName)
{
    CPEventInfo_Setup(&kSubscribeKind, anInfo, aIndex, aService, aName);
}

int CPSubscribeEventInfo_FinishedSetup(CPSubscribeEventInfo_t* anInfo)
{
    return CPEventInfo_FinishedSetup(&kSubscribeKind, anInfo);
}

void Ondex_CB_EventSubscribe(UPnPService* aService, void* anInfo, int aSuccess)
{
    CPEventInfo_Answer(&kSubscribeKind, aService, static_cast<CPEventInfo*>(anInfo), aSuccess);
}

int CPSubscribeEventInfo_CheckCompleted(CPSubscribeEventInfo_t* anInfo)
{
    return CPEventInfo_CheckCompleted(&kSubscribeKind, anInfo);
}

void CPSubscribeEventInfo_Delete(CPSubscribeEventInfo_t* anInfo)
{
    CPEventInfo_Delete(&kSubscribeKind, anInfo);
}
