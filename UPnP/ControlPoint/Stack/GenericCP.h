#ifndef UPNP_CONTROLPOINT_STACK_GENERICCP_H
#define UPNP_CONTROLPOINT_STACK_GENERICCP_H

// The generic control point: one per device kind, living on the event loop.
// It discovers devices (SSDP or manual), fetches and parses their
// descriptions and SCPDs, keeps them in a table with reference counts,
// subscribes to their events and removes them when they go.
//
// Threads: everything runs on the event-loop thread except where a comment
// says otherwise. Reference counts change under the control-point lock.

#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "platform/ILib/ILibChain.h"
#include "platform/ILib/ILibLifeTime.h"
#include "platform/ILib/ILibWebClient.h"
#include "platform/ILib/ILibWebServer.h"
#include "platform/UPnPUtil/UPnPConfig.h"

#include <cstdint>

struct UPnPHook;
struct ILibHashTree;
struct ILibLinkedList;
struct zoSemaphore;
struct GenericCP_DeviceTracker;
struct UPnPDeviceInfo;
struct GenericCP_CP;
struct UPnPDevice;
struct UPnPService;

enum : uint32_t { kGenericCP_DeviceMagic = 0xCAFECAFEu };

// Removal reasons stored in UPnPDevice::mRemovalReason.
enum {
    kGenericCP_Removal_SCPDFailed = 1,
    kGenericCP_Removal_ByeBye = 2,
    kGenericCP_Removal_Expired = 3,
    kGenericCP_Removal_AddressGone = 4,
    kGenericCP_Removal_Stopping = 5,
    kGenericCP_Removal_RenewalFailed = 6
};

typedef void (*GenericCP_DeviceCallback)(UPnPDevice* aDevice);
typedef void (*GenericCP_SearcherInfoCallback)(void* aOwner, const char* aFirst, const char* aSecond);
typedef void (*GenericCP_AliveCallback)(void* aOwner, const char* aUDN, const char* aDeviceType);
// Event variable handler; aValue is valid during the call only (never null).
typedef void (*GenericCP_EventHandler)(UPnPService* aService, const char* aValue);
// Subscription result: aSuccess 1 when the request achieved its aim, else 0.
typedef void (*GenericCP_SubscribeCallback)(UPnPService* aService, void* aUserData, int aSuccess);

// One action name of a service's SCPD.
struct UPnPAction {
    char* mName;          // owned; never null once stored
    UPnPAction* mNext;
};

// One state variable of a service's SCPD; all texts owned, null when absent.
struct UPnPStateVariable {
    UPnPStateVariable* mNext;
    UPnPService* mService;
    char* mName;
    char* mDefaultValue;
    char** mAllowedValues;          // reverse description order
    uint32_t mAllowedValueCount;
    char* mMinimum;
    char* mMaximum;
    char* mStep;
};

struct UPnPService {
    uint32_t mMaxVersion;           // "MaxVersion" attribute, 1 by default
    char* mServiceType;             // with version
    char* mServiceTypeNoVersion;    // cut before the last colon
    char* mServiceID;               // "" when absent
    char* mControlURL;              // absolute
    char* mEventURL;                // absolute
    char* mSCPDURL;                 // absolute
    char* mSID;                     // null while not subscribed (loop thread only)
    char* mSpare;                   // owned when set; unused by the engine
    UPnPAction* mActions;
    UPnPStateVariable* mStateVariables;
    UPnPDevice* mDevice;
    UPnPService* mNext;
    int32_t mSubscriptionState;     // kGenericCP_Subscription_*; loop thread only
    int32_t mfTiedReference;        // this service holds a device reference for its SID
};

// Subscription states of a service.
enum {
    kGenericCP_Subscription_None = 0,
    kGenericCP_Subscription_Subscribing = 1,
    kGenericCP_Subscription_Subscribed = 2,
    kGenericCP_Subscription_Renewing = 3,
    kGenericCP_Subscription_Unsubscribing = 4
};

// The engine's record of one discovered device. Texts are owned copies;
// texts a description lacks are "" where logs and copies read them.
struct UPnPDevice {
    int32_t mTableTag;              // tells a device from a pending request in the table
    GenericCP_CP* mCP;
    uint32_t _mMagicNumber;         // kGenericCP_DeviceMagic while alive
    char* mDLNACapabilities;
    char* mDLNADocuments;           // X_DLNADOC values joined by commas
    char* mDeviceType;
    char* mUDN;                     // without "uuid:"
    GenericCP_DeviceCallback mDestroyHook;  // called during destruction (no engine lock held)
    char* mLocationURL;
    char* mPresentationURL;
    char* mFriendlyName;
    char* mManufacturer;
    char* mManufacturerURL;
    char* mSerialNumber;
    char* mUPC;
    uint32_t mMaxBGMCount;
    char* mModelName;
    char* mModelDescription;
    char* mModelNumber;
    char* mModelURL;
    uint32_t mMaxVersion;
    void* mIconData;                // flat bytes of the icon packed-data record
    int32_t mSCPDError;             // 0, 1 fetch failed, 2 not usable XML
    int32_t mSCPDsLeft;
    UPnPService* mSCPDNext;         // the next service whose SCPD is to be read
    int32_t mSCPDsInFlight;
    int32_t mReferenceCount;
    int32_t mReferenceTiedToEvents;
    char* mLocalInterfaceAddress;   // dotted text of the local address
    uint32_t mMaxAge;
    UPnPDeviceInfo* mServiceInfo;   // not owned here
    int32_t mfAnnounced;
    uint32_t mLastLocationTime;     // seconds
    char* mPendingLocation;
    void* mUpperLayerObject;
    int32_t mfRemoving;             // read from any thread
    int32_t mRemovalReason;
    char* mServerText;              // "SERVER" header of the description answer
    UPnPService* mFirstService;
    void* mGroupCapabilities;       // owned renderer-group capabilities record
    void* mGroupInfo;               // owned renderer-group information record
    uint8_t mfRegistered;           // held by the device tracker
    ILibLinkedList* mRequests;      // GenericCP_DeviceRequest*s in flight for this device (loop thread)
};

// One evented variable of an event-table entry; the list ends with a null name.
struct GenericCP_EventVariable {
    const char* mName;
    uint32_t mNameLength;
    GenericCP_EventHandler mHandler;  // null: recognised and ignored
};

// One entry of a device kind's event table; the table ends with a null prefix.
struct GenericCP_EventTableEntry {
    const char* mPrefix;              // service type up to the colon before the version
    uint32_t mPrefixLength;
    const GenericCP_EventVariable* mVariables;
};

// The generic control point. Allocated zero-filled by the device kind's
// create function, filled by GenericCP_InitControlPoint; an object of the
// event loop, which frees it after its destroy hook.
struct GenericCP_CP {
    ILibChain_Link mChainLink;        // must stay first
    GenericCP_DeviceCallback mDeviceAdded;
    GenericCP_DeviceCallback mDeviceRemoved;
    GenericCP_SearcherInfoCallback mSearcherInfo;
    GenericCP_AliveCallback mAlive;
    ILibWebServer_OnSession mEventRequestHandler;  // session handler of the GENA server
    void (*mAddDeviceToTable)(GenericCP_CP* aCP, UPnPDevice* aDevice);
    ILibLifeTime_t* mLifeTimeMonitor;
    ILibWebClient_Module* mHTTPClient;
    void* mSSDPClient;                // the SSDP client module (its API takes void*)
    ILibWebServer_ServerToken mGENAServer;
    void* mNoSSDPClient;              // the no-SSDP client module (its API takes void*)
    zoSemaphore* mLock;               // of count 1
    ILibHashTree* mSIDTable;          // SID -> UPnPService*
    ILibHashTree* mDeviceTable;       // UDN or location -> entry
    ILibHashTree* mProbingTable;      // UDN -> probing state
    ILibLinkedList* mEarlyEvents;     // of CPEventData*
    int32_t mfAddressListChanged;     // atomic access only
    int32_t mAddressCount;
    uint32_t* mAddresses;             // network order; owned
    char* mDeviceTypeURN;
    uint32_t mURNLength;
    const GenericCP_EventTableEntry* mEventTable;
    void* mUpperLayerObject;          // the device kind's; never read here
    zoSocketPolicy_t* mSocketPolicy;  // not owned
    UPnPHook* mHook;                  // not owned
    char* mUserAgent;
    void* mOwner1;                    // the stack's context in every kind
    void* mOwner2;
    uint32_t mDescriptionRetries;
    uint32_t mDescriptionTimeout;
    int32_t mfKind1Refresh;
    GenericCP_DeviceTracker* mTracker;
    int32_t mfStackOwnsDiscovery;
};

// What a device kind hands to GenericCP_InitControlPoint; read during the
// call only. The configuration records are fetched by the kind's glue.
struct GenericCP_InitRecord {
    GenericCP_DeviceCallback mDeviceAdded;
    GenericCP_DeviceCallback mDeviceRemoved;
    GenericCP_SearcherInfoCallback mSearcherInfo;
    GenericCP_AliveCallback mAlive;
    const GenericCP_EventTableEntry* mEventTable;
    void* mOwner1;
    void* mOwner2;
    const char* mDeviceType;         // also the search target
    UPnPControlPointConfig mControlPoint;
    UPnPSSDPConfig mSSDP;
    UPnPNoSSDPConfig mNoSSDP;
    ILibWebClient_Config mWebClient;
    ILibWebServer_Config mWebServer;
};

// Reads the five configuration records of a device-kind control point from
// the sections "ControlPoint", "WebClient", "WebServer", "SSDP" and "NOSSDP".
void GenericCP_FetchInitConfig(GenericCP_InitRecord* anInit, zoConfigFile_t* aConfigFile, zoSocketPolicy_t* aPolicy,
                               UPnPHook* aHook);
// Frees what those records hold once the control point is made (it copies
// what it keeps; the WebClient and NOSSDP records own no memory).
void GenericCP_FreeInitConfig(GenericCP_InitRecord* anInit);

// Fills a zero-filled record and adds it to the event loop. Returns what
// adding to the loop returns.
int GenericCP_InitControlPoint(GenericCP_CP* aCP, ILibBaseChain_t* aChain, const GenericCP_InitRecord* aInit);

// ---- Reference counts and look-ups (any thread unless noted) ----

void GenericCP_AddRef(UPnPDevice* aDevice);
// Drops a reference; at 0 the device is destroyed (outside the lock) and 1 is
// returned, else 0.
int GenericCP_Release(UPnPDevice* aDevice);
// Destroys a device whose control point is stopped or gone; the caller holds
// the last reference.
void GenericCP_ReleaseWhenStackStopped(UPnPDevice* aDevice);
// The removal flag (no lock).
int GenericCP_DeviceIsBeingRemoved(UPnPDevice* aDevice);
// The device published under aUDN (without "uuid:") with one reference taken
// for the caller, or null. The caller drops it with GenericCP_Release.
UPnPDevice* GenericCP_GetDeviceAtUDN(GenericCP_CP* aCP, const char* aUDN);

void GenericCP_DestructUPnPService(UPnPService* aService);
// Unlinks and destroys the service; one not in the list is left alone.
void GenericCP_RemoveServiceFromDevice(UPnPDevice* aDevice, UPnPService* aService);

// ---- Descriptions ----

// Absolute URL of a service URL reference against a base ending in "/".
char* GenericCP_MakeAbsoluteURL(const char* aBaseURL, const char* aReference, int aLength);
char* GenericCP_CopyString(const char* aText, int aLength);

// ---- Service queries (caller holds a device reference) ----

UPnPService* GenericCP_GetService(UPnPDevice* aDevice, const char* aType);
UPnPService* GenericCP_GetServiceFull(UPnPDevice* aDevice, const char* aType, int aLength);
UPnPStateVariable* GenericCP_GetStateVariable(UPnPService* aService, const char* aName);
int GenericCP_HasStateVariable(UPnPService* aService, const char* aName);
const char* GenericCP_GetStateVariableAsString(UPnPService* aService, const char* aName);
int GenericCP_GetStateVariableAsBool(UPnPService* aService, const char* aName);
uint16_t GenericCP_GetUInt16VariableMinValue(UPnPService* aService, const char* aName, uint16_t aDefault);
uint16_t GenericCP_GetUInt16VariableMaxValue(UPnPService* aService, const char* aName, uint16_t aDefault);
uint16_t GenericCP_GetUInt16VariableStepValue(UPnPService* aService, const char* aName, uint16_t aDefault);
// New text of the allowed values joined by "," (a "," inside a value as
// "\,"); null when the variable is absent. aDefaultValue gets the variable's
// default (not a copy) when given.
char* GenericCP_GetAllowedValueList(UPnPService* aService, const char* aName, const char** aDefaultValue);
int GenericCP_IsAllowedValue(UPnPService* aService, const char* aName, const char* aValue);
// 1 when a next value was found (written to aResult), else 0.
int GenericCP_GetNextValidParameterValue(UPnPService* aService, const char* aName, long aCurrent, int aUp,
                                         long* aResult);
void GenericCP_PrintUPnPDevice(int aIndent, UPnPDevice* aDevice);

// Icons. The record has one entry per "icon" element, items 4 url, 0
// mimetype (texts), 1 width, 2 height, 3 depth (32-bit numbers).
struct ILibXMLNode;
struct zoPackedData;
zoPackedData* GenericCP_ProcessIconXML(ILibXMLNode* aIconList);
// The URL of the preferred icon among the first eight (preferences: 1 png,
// else 2 jpeg; then 4 small, else 8 large), combined with aBaseURL; its size
// goes to the outs when given. Null when aIconData is null. New text.
char* GenericCP_GetIconURL(const void* aIconData, const char* aBaseURL, uint32_t aPreferences, uint32_t* aWidth,
                           uint32_t* aHeight);

// ---- SOAP support ----

// UPnP errorCode of a SOAP fault body (500 when not a number from 1 to
// INT32_MAX), else aDefault.
int GenericCP_GetErrorCode(int aDefaultCode, const char* aBody, int aLength);
// -1 when the service's SCPD lists the action, else 0 (also for null).
int GenericCP_HasAction(UPnPService* aService, const char* aAction);
// kOndexStatus_OK may invoke, kOndexStatus_NoSuchService (-4) no service,
// kOndexStatus_ActionNotInSCPD (-13) action not in the SCPD.
int GenericCP_ValidateServiceAction(UPnPService* aService, const char* aAction);

// ---- Control point ----

void GenericCP_LockControlPoint(GenericCP_CP* aCP);
void GenericCP_UnlockControlPoint(GenericCP_CP* aCP);
void GenericCP_DumpDeviceList(GenericCP_CP* aCP);
// Event-loop hooks of the control point.
void GenericCP_Perform(void* aCP, ILibChain_PollSet* aSet, int* aBlockTimeMs);
void GenericCP_StopCP(void* aCP);
void GenericCP_DestroyCP(void* aCP);
// Any thread: marks the local address list as changed and wakes the loop.
void GenericCP_IPAddressListChanged(GenericCP_CP* aCP);
// Manual discovery: kOndexStatus_ManualDiscoveryUnavailable (-1) without no-SSDP client or while the loop is being
// destroyed, else 0.
int GenericCP_AddDeviceNoSSDP(GenericCP_CP* aCP, const char* aFirst, const char* aSecond, const char* aThird);
int GenericCP_RemoveDeviceNoSSDP(GenericCP_CP* aCP, const char* aFirst, const char* aSecond);
// Removes a device as if its max-age ran out (reason 3).
void GenericCP_DeviceExpired(UPnPDevice* aDevice);

// ---- Events (any thread; the work is done on the loop thread) ----

void GenericCP_SubscribeForUPnPEvents(UPnPService* aService, GenericCP_SubscribeCallback aCallback, void* aUserData);
void GenericCP_UnSubscribeUPnPEvents(UPnPService* aService, GenericCP_SubscribeCallback aCallback, void* aUserData);

#endif
