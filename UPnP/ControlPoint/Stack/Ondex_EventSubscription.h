#ifndef UPNP_CONTROLPOINT_STACK_ONDEX_EVENTSUBSCRIPTION_H
#define UPNP_CONTROLPOINT_STACK_ONDEX_EVENTSUBSCRIPTION_H

// Device-wide subscription sets: one GENA subscription per service of a
// device, and one command completed once every service has answered.
//
// Calling order (the thread performing the command): New with the number of
// services, Setup for each index with the service the device offers (or NULL)
// and its versionless type, FinishedSetup. The set then completes its command
// and deletes itself, on whichever thread gives the last answer: inside
// FinishedSetup when every entry was done by then, otherwise inside the last
// engine callback on the event-loop thread. The caller must not touch the set
// after FinishedSetup.
//
// The command completes with 0 when every service the device offers
// answered with success (a service the device lacks counts as fine), else
// with -12; the device's removal turns the error into -7. It is completed
// exactly once: the completion is decided under the set's lock.

#include <cstdint>
#include <mutex>

#include "platform/zoLog/zoExport.h"

class UPnPCommand;
class UPnPServiceCallbackData;
struct UPnPDevice;
struct UPnPService;

// One service of a set.
struct CPEventInfoEntry {
    const char* mName;      // versionless service type; not copied
    uint32_t mSuccess;      // the engine's answer: 1 achieved, 0 not
    uint32_t mHasService;   // 0 when the device lacks the service
    uint32_t mDone;         // answered, or without service
};

// The common record of the subscription and unsubscription sets.
struct CPEventInfo {
    uint32_t _mMagicNumber;
    uint32_t mCount;
    uint8_t mfSetupFinished;
    UPnPServiceCallbackData* mCallbackData;
    CPEventInfoEntry** mEntries;
    // Guards the entries, the setup flag and the completion decision.
    std::mutex mLock;
    uint8_t mfCompleted;
};

typedef CPEventInfo CPSubscribeEventInfo_t;

extern "C" {

ONDEX_API CPSubscribeEventInfo_t* CPSubscribeEventInfo_New(unsigned aCount, UPnPDevice* aDevice,
                                                           UPnPCommand* aCommand);
// Entry aIndex (below the count); with a service, starts its subscription.
ONDEX_API void CPSubscribeEventInfo_Setup(CPSubscribeEventInfo_t* anInfo, unsigned aIndex, UPnPService* aService,
                                          const char* aName);
// Marks the setup finished and runs the completion check; 1 when the set
// completed here (the caller passes it on without interpreting it).
ONDEX_API int CPSubscribeEventInfo_FinishedSetup(CPSubscribeEventInfo_t* anInfo);
// The engine's result callback (event-loop thread): the first entry of the
// service's versionless type that is not done yet takes the answer.
ONDEX_API void Ondex_CB_EventSubscribe(UPnPService* aService, void* anInfo, int aSuccess);
// Completes and deletes the set once the setup is finished and every entry
// is done; 1 when it did.
ONDEX_API int CPSubscribeEventInfo_CheckCompleted(CPSubscribeEventInfo_t* anInfo);
// Null is ignored.
ONDEX_API void CPSubscribeEventInfo_Delete(CPSubscribeEventInfo_t* anInfo);

} // extern "C"

// ---- The common set, driven by the kind of set ----

// What tells the subscription and unsubscription sets apart.
struct CPEventInfoKind {
    uint32_t mMagic;
    const char* mMagicText;       // the assertion's text
    int mFailure;                 // completion error when a service failed
    void (*mStart)(UPnPService* aService, void (*aCallback)(UPnPService*, void*, int), void* anInfo);
    void (*mCallback)(UPnPService* aService, void* anInfo, int aSuccess);
};

CPEventInfo* CPEventInfo_New(const CPEventInfoKind* aKind, unsigned aCount, UPnPDevice* aDevice,
                             UPnPCommand* aCommand);
void CPEventInfo_Setup(const CPEventInfoKind* aKind, CPEventInfo* anInfo, unsigned aIndex, UPnPService* aService,
                       const char* aName);
int CPEventInfo_FinishedSetup(const CPEventInfoKind* aKind, CPEventInfo* anInfo);
void CPEventInfo_Answer(const CPEventInfoKind* aKind, UPnPService* aService, CPEventInfo* anInfo, int aSuccess);
int CPEventInfo_CheckCompleted(const CPEventInfoKind* aKind, CPEventInfo* anInfo);
void CPEventInfo_Delete(const CPEventInfoKind* aKind, CPEventInfo* anInfo);

#endif
