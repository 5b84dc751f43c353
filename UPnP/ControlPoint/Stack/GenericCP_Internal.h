#ifndef UPNP_CONTROLPOINT_STACK_GENERICCP_INTERNAL_H
#define UPNP_CONTROLPOINT_STACK_GENERICCP_INTERNAL_H

// Declarations shared by the engine's files; not for the layers above.

#include "UPnP/ControlPoint/Stack/GenericCP.h"

#include "platform/ILib/ILibWebClient.h"
#include "platform/zoLog/zoAssert.h"

#include <cstddef>
#include <cstdint>

struct ILibXMLNode;
struct ILibLinkedList;

enum { kGenericCP_LogModule = 5, kGenericCP_EventLogModule = 3 };

// Tags of the values stored under UDN keys of the device table.
enum : int32_t {
    kGenericCP_Tag_Device = 0x44455643,   // a UPnPDevice
    kGenericCP_Tag_Request = 0x52515354   // a pending description request
};

enum {
    kGenericCP_TrackerSlots = 100,
    // Documents from the network larger than this are refused.
    kGenericCP_MaxDocumentSize = 1024 * 1024,
    // Probing states (UDNs under discovery) kept at once.
    kGenericCP_MaxProbingStates = 256,
    // Locations kept per probing state.
    kGenericCP_MaxLocations = 16,
    // Largest max-age taken from an advertisement, in seconds.
    kGenericCP_MaxAgeLimit = 86400,
    // Service-description reads of one device in flight at once.
    kGenericCP_MaxSCPDReadsPerDevice = 4
};

extern const char* const kGenericCP_SourcePath;

#define GENERICCP_CHECK_DEVICE(d)                                                                          \
    zoAssertText(((d) != NULL) && ((d)->_mMagicNumber == (0xCAFECAFE)),                                    \
                 "((aDevice) != NULL) && ((aDevice)->_mMagicNumber == (0xCAFECAFE))", kGenericCP_SourcePath, \
                 __LINE__)
#define GENERICCP_CHECK_THE_DEVICE(d)                                                                          \
    zoAssertText(((d) != NULL) && ((d)->_mMagicNumber == (0xCAFECAFE)),                                        \
                 "((theDevice) != NULL) && ((theDevice)->_mMagicNumber == (0xCAFECAFE))", kGenericCP_SourcePath, \
                 __LINE__)

// Text for logs: "" for null.
inline const char* GenericCP_Text(const char* aText)
{
    return aText != nullptr ? aText : "";
}

// One location announced for a UDN under discovery.
struct GenericCP_Location {
    char* mURL;
    uint32_t mRetries;
    uint32_t mTimeout;   // doubled after each failed try
};

// Discovery state of one UDN ("duplicate UDN table"). While its description
// is fetched, the UDN key of the device table holds &mRequestTag.
struct GenericCP_ProbingState {
    int32_t mRequestTag;            // kGenericCP_Tag_Request
    void* mRequest;                 // the HTTP client's request token
    char* mUDN;
    uint32_t mMaxAge;
    GenericCP_Location* mCurrent;
    ILibLinkedList* mLocations;     // of GenericCP_Location*; new ones at the head
    int32_t mfCancelled;            // dropped by a bye-bye; its answer only frees it
    uint32_t mOrder;                // creation order: a full table displaces the oldest unconfirmed UDN
};

// ---- Device record (GenericCP_Device) ----

// Frees the device and everything it owns. With aCPAvailable the expiry
// timer must be gone and the tracker slot is cleared.
void GenericCP_DestructDevice(UPnPDevice* aDevice, int aCPAvailable);
// The reference count, read under the control point's lock (the host's
// thread may drop a reference meanwhile). Takes no other lock.
int GenericCP_ReferenceCount(UPnPDevice* aDevice);

GenericCP_DeviceTracker* GenericCP_DeviceTracker_Init();
// Takes the lowest free slot; a full tracker logs and leaves the device
// unregistered (mfRegistered stays 0).
void GenericCP_DeviceTracker_Register(GenericCP_DeviceTracker* aTracker, UPnPDevice* aDevice);
// Clears the device's slot; a registered device in no slot stops the process.
void GenericCP_DeviceTracker_Unregister(GenericCP_DeviceTracker* aTracker, UPnPDevice* aDevice);
// Logs every device still registered and frees the tracker.
void GenericCP_DeviceTracker_Check(GenericCP_DeviceTracker* aTracker);
// Number of occupied slots.
int GenericCP_DeviceTracker_Count(GenericCP_DeviceTracker* aTracker);

// ---- Descriptions (GenericCP_Description) ----

// Builds the record of the device element carrying aUDN (root or embedded),
// without publishing it. Null when the document is refused; the log says why.
UPnPDevice* GenericCP_ParseDescription(GenericCP_CP* aCP, const char* aBody, int aBodyLength,
                                       const char* aLocationURL, uint32_t aLocalAddress, uint32_t aMaxAge,
                                       const char* aUDN, const char* aServerText);
// Parses, publishes and starts the SCPD fetches (or announces a device
// without services). 0 accepted, -1 refused, or the announcement's 1.
int GenericCP_ProcessDeviceXML(GenericCP_CP* aCP, const char* aServerText, const char* aBody, int aBodyLength,
                               const char* aLocationURL, uint32_t aLocalAddress, uint32_t aMaxAge,
                               const char* aUDN);
UPnPDevice* GenericCP_ProcessDeviceNode(ILibXMLNode* aDeviceNode, GenericCP_CP* aCP, const char* aBaseURL,
                                        uint32_t aMaxAge, uint32_t aLocalAddress, const char* aServerText,
                                        const char* aUDN);
char* GenericCP_JoinXMLString(ILibXMLNode* aNode, int aFlag, char* aEarlier);
// Replaces the device's icon bytes with those of the iconList element.
void GenericCP_ProcessIconList(UPnPDevice* aDevice, ILibXMLNode* aIconList);

// ---- SCPDs (GenericCP_SCPD) ----

void GenericCP_CountServices(UPnPDevice* aDevice);
void GenericCP_FetchSCPDs(UPnPDevice* aDevice);
void GenericCP_ProcessSCPD(const char* aBody, int aLength, UPnPService* aService);

// ---- Events (GenericCP_Events, GenericCP_Subscription) ----

enum {
    // Early events kept at once, and their body bytes in total.
    kGenericCP_MaxEarlyEvents = 64,
    kGenericCP_MaxEarlyEventBytes = 1024 * 1024,
    // A NOTIFY body larger than this is refused.
    kGenericCP_MaxEventBody = 256 * 1024
};

// One notification that arrived before its SID was known.
struct CPEventData {
    char* mSID;
    char* mBody;
    uint32_t mLength;
    uint32_t mDeadline;   // arrival second + 30
};

CPEventData* CPEventData_New(GenericCP_CP* aCP, const char* aSID, const char* aBody, unsigned aLength);
void CPEventData_Delete(CPEventData* aData);
// Appends to the early-event list, dropping entries past their deadline and
// the oldest ones beyond the bounds.
void GenericCP_QueueEarlyEvent(GenericCP_CP* aCP, CPEventData* aData);
// Reads a SUBSCRIBE answer's first SID (a new text in *aSID, fresh
// subscriptions only; null when absent or empty) and first TIMEOUT (the
// renewal delay it gives, seconds). Non-zero when a TIMEOUT was there.
int GenericCP_ReadSubscribeAnswer(const packetheader* aHeader, int aRenewal, char** aSID, uint32_t* aRenewalSeconds);
void GenericCP_ProcessEvent(GenericCP_CP* aCP, const char* aSID, char* aBody, unsigned aLength);
void GenericCP_OnWebSession(ILibWebServer_Session* aSession, void* aCP);
// Renewal timer callback (keyed by the service).
void GenericCP_RenewEvents(void* aService);
// Resets the subscription bookkeeping of a device being removed.
void GenericCP_ForgetSubscriptions(UPnPDevice* aDevice);

// ---- Discovery and removal ----

void GenericCP_DiscoverySink(void* aClient, const char* aUDN, int aAlive, const char* aLocation, int aMaxAge,
                             int aKind, void* aCP);
void GenericCP_SearcherInfoSink(void* aClient, const char* aSearcher, const char* aTarget, void* aCP);
void GenericCP_AliveInfoSink(GenericCP_CP* aCP, const char* aUDN, const char* aDeviceType);
// Frees a probing state that is no longer in the probing table.
void GenericCP_FreeProbingState(GenericCP_ProbingState* aState);

// ---- Requests of a device (GenericCP_DeviceRequest) ----

struct GenericCP_DeviceRequest;
// GET (or another method) request head for the path, with Host and User-Agent.
packetheader* GenericCP_BuildGetPacket(GenericCP_CP* aCP, const char* aIP, unsigned short aPort, const char* aPath,
                                       const char* aMethod);

// Queues a request of the device on the control point's HTTP client, from any
// thread; the client takes the packet (also when false is returned). The
// request holds a device reference of its own until its handler's final call,
// and is remembered with the device, so that the device's removal cancels it:
// a request in flight or queued while the device is being removed then reaches
// its handler once, with kILibError_Cancelled and no header, on the loop thread
// at a pass after the removal has finished. The handler sees user1 and user2 as
// given; a reference the caller took for it is the handler's to give back.
// aQOS is the HTTP client's queue class. False when the host is not an IPv4
// address: nothing is queued and the handler is not called.
bool GenericCP_QueueDeviceRequest(UPnPDevice* aDevice, const char* aHost, unsigned short aPort, packetheader* aPacket,
                                  ILibWebClient_OnResponse aHandler, void* aUser1, void* aUser2, int aQOS = 0);
// The same for a ready head (ending with an empty line) and body, both
// zoMalloc'd and taken (also when false is returned); the body may be null.
bool GenericCP_QueueDeviceRequestEx(UPnPDevice* aDevice, const char* aHost, unsigned short aPort, char* aHeader,
                                    int aHeaderLength, char* aBody, int aBodyLength, int aQOS,
                                    ILibWebClient_OnResponse aHandler, void* aUser1, void* aUser2);
// Loop thread: requests of the device not yet at their final call.
int GenericCP_CountDeviceRequests(UPnPDevice* aDevice);
// Loop thread, during the removal: cancels every request of the device (see
// GenericCP_QueueDeviceRequest for how each one ends).
void GenericCP_CancelDeviceRequests(UPnPDevice* aDevice);
// Seconds on the event loop's clock.
uint32_t GenericCP_NowSeconds(GenericCP_CP* aCP);
void GenericCP_AddDeviceToTable(GenericCP_CP* aCP, UPnPDevice* aDevice);
int GenericCP_AnnounceDevice(GenericCP_CP* aCP, UPnPDevice* aDevice);
void GenericCP_RemoveDevice(GenericCP_CP* aCP, UPnPDevice* aDevice, int aKeepInTable, int aReason);

#endif
