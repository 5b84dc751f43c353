#include "UPnP/ControlPoint/ConnectionManager/Ondex_ConnectionManager_Renderer.h"

#include "UPnP/ControlPoint/ConnectionManager/Ondex_ProbeStep.h"
#include "UPnP/ControlPoint/ConnectionManager/ProtocolInfoEventCommand.h"
#include "UPnP/ControlPoint/MediaRenderer/Ondex_Renderer.h"
#include "UPnP/ControlPoint/RenderingControl/Ondex_RenderingControl.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ConnectionManager.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "platform/ILib/ILibHashTree.h"
#include "platform/ILib/ILibStack.h"
#include "platform/ILib/ILibStringParsers.h"
#include "platform/zo/zoCustomHashTable.h"
#include "platform/zo/zoMutex.h"
#include "platform/zo/zoMutexLocker.h"
#include "platform/zo/zoStrReplace.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// kMaxConnectionIDs: IDs read from one answer or event; each new one costs a
// request.
enum { kLogModule = 5, kInitialTransportState = 7, kQueryKeySize = 24, kMaxConnectionIDs = 64 };

const char kServiceInfoName[] = "ConnectionManager";

// The IDs of one GetCurrentConnectionIDs answer still to query.
struct ConnectionIDsQuery {
    UPnPDevice* mDevice;
    ILibStack* mIDs;          // of int32_t*, owned
    int32_t mCurrentID;
};

// One new ID of a CurrentConnectionIDs event.
struct NewConnectionQuery {
    UPnPDevice* mDevice;
    int32_t mID;
};

void FreeIDsQuery(ConnectionIDsQuery* aQuery)
{
    void* item;
    while ((item = ILibStack_Pop(aQuery->mIDs)) != nullptr)
        zoFree(item);
    ILibStack_Destroy(aQuery->mIDs);
    zoFree(aQuery);
}

bool PopID(ConnectionIDsQuery* aQuery)
{
    int32_t* item = static_cast<int32_t*>(ILibStack_Pop(aQuery->mIDs));
    if (item == nullptr)
        return false;
    aQuery->mCurrentID = *item;
    zoFree(item);
    return true;
}

// The leading decimal number of an item, blanks around it skipped; false for
// an item that does not start with one (or one outside 32 bits).
bool ParseID(const char* aText, int aLength, int32_t* anID)
{
    int i = 0;
    while (i < aLength && (aText[i] == ' ' || aText[i] == '\t' || aText[i] == '\r' || aText[i] == '\n'))
        ++i;
    bool negative = false;
    if (i < aLength && (aText[i] == '-' || aText[i] == '+')) {
        negative = aText[i] == '-';
        ++i;
    }
    if (i >= aLength || aText[i] < '0' || aText[i] > '9')
        return false;
    long long value = 0;
    while (i < aLength && aText[i] >= '0' && aText[i] <= '9') {
        value = value * 10 + (aText[i] - '0');
        if (value > (long long)INT32_MAX + 1)
            return false;
        ++i;
    }
    value = negative ? -value : value;
    if (value > INT32_MAX || value < INT32_MIN)
        return false;
    *anID = (int32_t)value;
    return true;
}

// The first kMaxConnectionIDs IDs of a comma-separated text, in order; items
// that are no number are skipped. The IDs dropped beyond are logged once.
std::vector<int32_t> ParseIDList(UPnPDevice* aDevice, const char* aText)
{
    std::vector<int32_t> ids;
    if (aText == nullptr || aText[0] == '\0')
        return ids;
    unsigned long dropped = 0;
    ILibParserResults* items = ILibParseString(aText, 0, (int)strlen(aText), ",", 1);
    for (ILibParserResultField* f = items != nullptr ? items->FirstResult : nullptr; f != nullptr;
         f = f->NextResult) {
        int32_t id;
        if (!ParseID(f->data, f->datalength, &id))
            continue;
        if (ids.size() < kMaxConnectionIDs)
            ids.push_back(id);
        else
            ++dropped;
    }
    ILibDestructParserResults(items);
    if (dropped != 0)
        zoLog(kzoLog_Warning, kLogModule, "Renderer %s lists more than %d connections: %lu dropped\n",
              aDevice != nullptr && aDevice->mUDN != nullptr ? aDevice->mUDN : "", (int)kMaxConnectionIDs, dropped);
    return ids;
}

int QueryKey(long anID, char* aKey)
{
    return snprintf(aKey, kQueryKeySize, "%ld", anID);
}

void ForgetQueriedID(UPnPConnectionManagerInfo_Renderer* anInfo, long anID)
{
    if (anInfo == nullptr || anInfo->mQueriedIDs == nullptr)
        return;
    char key[kQueryKeySize];
    int length = QueryKey(anID, key);
    ILibDeleteEntry(anInfo->mQueriedIDs, key, length);
}

// Connections added by events go last: the first connection stays the one
// commands and RenderingControl events use.
void LinkAtTail(UPnPConnectionManagerInfo_Renderer* anInfo, MediaRendererConnection* aConnection)
{
    zoMutexLocker locker(anInfo->mLock);
    aConnection->mNext = nullptr;
    aConnection->mPrevious = nullptr;
    MediaRendererConnection** link = &anInfo->mFirstConnection;
    while (*link != nullptr) {
        aConnection->mPrevious = *link;
        link = &(*link)->mNext;
    }
    *link = aConnection;
}

void LinkAtHead(UPnPConnectionManagerInfo_Renderer* anInfo, MediaRendererConnection* aConnection)
{
    zoMutexLocker locker(anInfo->mLock);
    aConnection->mPrevious = nullptr;
    aConnection->mNext = anInfo->mFirstConnection;
    if (anInfo->mFirstConnection != nullptr)
        anInfo->mFirstConnection->mPrevious = aConnection;
    anInfo->mFirstConnection = aConnection;
}

void FreeList(UPnPConnectionManagerInfo_Renderer* anInfo)
{
    MediaRendererConnection* first;
    {
        zoMutexLocker locker(anInfo->mLock);
        first = anInfo->mFirstConnection;
        anInfo->mFirstConnection = nullptr;
    }
    while (first != nullptr) {
        MediaRendererConnection* next = first->mNext;
        Ondex_ConnectionManager_FreeConnection(first);
        first = next;
    }
}

void FreeTextArray(char** anArray, uint32_t aCount)
{
    if (anArray == nullptr)
        return;
    for (uint32_t i = 0; i < aCount; ++i)
        zoFree(anArray[i]);
    zoFree(anArray);
}

void QueryConnection(UPnPService* aService, MediaRendererConnection* aConnection)
{
    CPInvoke_ConnectionManager_GetCurrentConnectionInfo(
        aService, &Ondex_CB_ConnectionManager_GetCurrentConnectionInfoAtDiscovery_Renderer, aConnection,
        aConnection->mConnectionID);
}

} // namespace

const GenericCP_EventVariable Ondex_ConnectionManager_DMR_Event[] = {
    {"SinkProtocolInfo", 16, &Ondex_EventCB_ConnectionManager_SinkProtocolInfo_Renderer},
    {"SourceProtocolInfo", 18, &Ondex_EventCB_ConnectionManager_SourceProtocolInfo_Renderer},
    {"CurrentConnectionIDs", 20, &Ondex_EventCB_ConnectionManager_CurrentConnectionIDs_Renderer},
    {nullptr, 0, nullptr}};

// ---- Records ----

MediaRendererConnection* Ondex_ConnectionManager_NewConnection(UPnPDevice* aDevice)
{
    MediaRendererConnection* connection =
        static_cast<MediaRendererConnection*>(zoMallocZeroed(sizeof(MediaRendererConnection)));
    connection->mDevice = aDevice;
    connection->mTransportPlaySpeed = zoStrdup("1");
    connection->mTransportStatus = zoStrdup("OK");
    connection->mTransportState = kInitialTransportState;
    connection->mTransportActions = zoCustomHashTable_New_String_String();
    return connection;
}

void Ondex_ConnectionManager_FreeConnection(MediaRendererConnection* aConnection)
{
    if (aConnection == nullptr)
        return;
    zoFree(aConnection->mAVTransportURI);
    zoFree(aConnection->mProtocolInfo);
    zoFree(aConnection->mNextAVTransportURI);
    zoFree(aConnection->mCurrentTrackURI);
    zoFree(aConnection->mTransportStatus);
    zoFree(aConnection->mCurrentPlayMode);
    zoFree(aConnection->mTransportPlaySpeed);
    zoFree(aConnection->mActiveKeys);
    FreeTextArray(aConnection->mRecMedia, aConnection->mRecMediaCount);
    FreeTextArray(aConnection->mPlayMedia, aConnection->mPlayMediaCount);
    zoFree(aConnection->mChannels);
    zoFree(aConnection->mVolumes);
    zoFree(aConnection->mMutes);
    zoCustomHashTable_Delete(aConnection->mTransportActions);
    zoFree(aConnection);
}

unsigned long Ondex_ConnectionManager_CountConnections(MediaRendererConnection* aFirst)
{
    unsigned long count = 0;
    for (MediaRendererConnection* c = aFirst; c != nullptr; c = c->mNext)
        ++count;
    return count;
}

UPnPServiceInfo* UPnPConnectionManagerInfo_Renderer_New()
{
    UPnPConnectionManagerInfo_Renderer* info = static_cast<UPnPConnectionManagerInfo_Renderer*>(
        zoMallocZeroed(sizeof(UPnPConnectionManagerInfo_Renderer)));
    info->mHead.mName = kServiceInfoName;
    info->mHead.mFree = &UPnPConnectionManagerInfo_Renderer_Free;
    info->mHead.mStart = &UPnPConnectionManagerInfo_Renderer_StartDiscovery;
    info->mQueriedIDs = ILibInitHashTree();
    info->mLock = new zoMutex();
    return &info->mHead;
}

void UPnPConnectionManagerInfo_Renderer_Free(UPnPServiceInfo* anInfo)
{
    if (anInfo == nullptr)
        return;
    UPnPConnectionManagerInfo_Renderer* info = reinterpret_cast<UPnPConnectionManagerInfo_Renderer*>(anInfo);
    FreeList(info);
    zoFree(info->mSinkProtocolInfo);
    zoFree(info->mSourceProtocolInfo);
    zoFree(info->mDeferredIDs);
    ILibDestroyHashTree(info->mQueriedIDs);
    delete info->mLock;
    zoFree(info);
}

void UPnPConnectionManagerInfo_Renderer_StartDiscovery(UPnPDevice* aDevice)
{
    Ondex_ConnectionManager_GetProtocolInfoAtDiscovery_Renderer(aDevice);
}

UPnPConnectionManagerInfo_Renderer* Ondex_ConnectionManager_GetRendererInfo(UPnPDevice* aDevice)
{
    if (aDevice == nullptr || aDevice->mServiceInfo == nullptr)
        return nullptr;
    return reinterpret_cast<UPnPConnectionManagerInfo_Renderer*>(
        UPnPDeviceInfo_GetServiceInfo(aDevice->mServiceInfo, kServiceInfoName));
}

MediaRendererConnection* Ondex_ConnectionManager_GetFirstConnection(UPnPDevice* aDevice)
{
    UPnPConnectionManagerInfo_Renderer* info = Ondex_ConnectionManager_GetRendererInfo(aDevice);
    if (info == nullptr)
        return nullptr;
    zoMutexLocker locker(info->mLock);
    return info->mFirstConnection;
}

bool Ondex_ConnectionManager_Lock(UPnPDevice* aDevice)
{
    UPnPConnectionManagerInfo_Renderer* info = Ondex_ConnectionManager_GetRendererInfo(aDevice);
    if (info == nullptr)
        return false;
    info->mLock->Lock();
    return true;
}

void Ondex_ConnectionManager_Unlock(UPnPDevice* aDevice)
{
    UPnPConnectionManagerInfo_Renderer* info = Ondex_ConnectionManager_GetRendererInfo(aDevice);
    if (info != nullptr)
        info->mLock->Unlock();
}

bool Ondex_ConnectionManager_GetInstanceIDs(UPnPDevice* aDevice, MediaRendererConnection* aConnection,
                                            int32_t* anAVTransportID, int32_t* aRcsID)
{
    if (aConnection == nullptr)
        return false;
    UPnPConnectionManagerInfo_Renderer* info = Ondex_ConnectionManager_GetRendererInfo(aDevice);
    if (info == nullptr)
        return false;
    zoMutexLocker locker(info->mLock);
    MediaRendererConnection* found = nullptr;
    for (MediaRendererConnection* c = info->mFirstConnection; c != nullptr; c = c->mNext) {
        if (c == aConnection) {
            found = c;
            break;
        }
    }
    if (found == nullptr)
        found = info->mFirstConnection;
    if (found == nullptr)
        return false;
    if (anAVTransportID != nullptr)
        *anAVTransportID = found->mAVTransportID;
    if (aRcsID != nullptr)
        *aRcsID = found->mRcsID;
    return true;
}

// ---- Discovery ----

void Ondex_ConnectionManager_GetProtocolInfoAtDiscovery_Renderer(UPnPDevice* aDevice)
{
    UPnPService* service = CP_GetService_ConnectionManager(aDevice);
    if (service == nullptr) {
        UPnPDeviceInfo_EndOfDiscovery(aDevice, kOndexStatus_OK);
        return;
    }
    CPInvoke_ConnectionManager_GetProtocolInfo(service, &Ondex_CB_ConnectionManager_Renderer_GetProtocolInfoAtDiscovery,
                                               aDevice);
}

void Ondex_CB_ConnectionManager_Renderer_GetProtocolInfoAtDiscovery(UPnPService* aService, int aError, void* aUser,
                                                                    const char* aSource, const char* aSink)
{
    UPnPDevice* device = static_cast<UPnPDevice*>(aUser);
    UPnPConnectionManagerInfo_Renderer* info = Ondex_ConnectionManager_GetRendererInfo(device);
    if (aError == kOndexStatus_OK && info != nullptr) {
        zoStrReplace(&info->mSinkProtocolInfo, aSink);
        zoStrReplace(&info->mSourceProtocolInfo, aSource);
    }
    if (Ondex_ProbeStep_IsFatal(aError) || info == nullptr) {
        UPnPDeviceInfo_EndOfDiscovery(device, info == nullptr ? kOndexStatus_NoSuchService : aError);
        return;
    }
    info->mfPrepareForConnection = GenericCP_HasAction(aService, "PrepareForConnection") != 0 ? 1 : 0;
    Ondex_DMR_ChainObject* chain = Ondex_DMR_GetChainObject(device);
    FreeList(info);
    if (info->mfPrepareForConnection && chain != nullptr && chain->mMultipleConnections) {
        CPInvoke_ConnectionManager_GetCurrentConnectionIDs(
            aService, &Ondex_CB_ConnectionManager_Connection_GetCurrentConnectionIDsAtDiscovery, device);
        return;
    }
    // One connection 0, whatever GetCurrentConnectionInfo answers about its IDs.
    MediaRendererConnection* connection = Ondex_ConnectionManager_NewConnection(device);
    LinkAtHead(info, connection);
    QueryConnection(aService, connection);
}

void Ondex_CB_ConnectionManager_Connection_GetCurrentConnectionIDsAtDiscovery(UPnPService* aService, int aError,
                                                                              void* aUser, const char* aConnectionIDs)
{
    UPnPDevice* device = static_cast<UPnPDevice*>(aUser);
    if (Ondex_ProbeStep_IsFatal(aError)) {
        UPnPDeviceInfo_EndOfDiscovery(device, aError);
        return;
    }
    std::vector<int32_t> ids = ParseIDList(device, aError == kOndexStatus_OK ? aConnectionIDs : nullptr);
    if (ids.empty()) {
        UPnPDeviceInfo_EndOfDiscovery(device, kOndexStatus_OK);
        return;
    }
    ConnectionIDsQuery* query = static_cast<ConnectionIDsQuery*>(zoMallocZeroed(sizeof(ConnectionIDsQuery)));
    query->mDevice = device;
    query->mIDs = ILibStack_Create();
    for (int32_t id : ids) {
        int32_t* item = static_cast<int32_t*>(zoMalloc(sizeof(int32_t)));
        *item = id;
        ILibStack_Push(query->mIDs, item);
    }
    if (!PopID(query)) {
        FreeIDsQuery(query);
        UPnPDeviceInfo_EndOfDiscovery(device, kOndexStatus_OK);
        return;
    }
    CPInvoke_ConnectionManager_GetCurrentConnectionInfo(aService, &Ondex_CB_ConnectionManager_GetConnectionInfo,
                                                        query, query->mCurrentID);
}

void Ondex_CB_ConnectionManager_GetConnectionInfo(UPnPService* aService, int aError, void* aUser, int32_t aRcsID,
                                                  int32_t anAVTransportID, const char* aProtocolInfo, const char*,
                                                  int32_t, const char*, const char*)
{
    ConnectionIDsQuery* query = static_cast<ConnectionIDsQuery*>(aUser);
    UPnPDevice* device = query->mDevice;
    if (Ondex_ProbeStep_IsFatal(aError)) {
        FreeIDsQuery(query);
        UPnPDeviceInfo_EndOfDiscovery(device, aError);
        return;
    }
    UPnPConnectionManagerInfo_Renderer* info = Ondex_ConnectionManager_GetRendererInfo(device);
    if (info == nullptr) {
        FreeIDsQuery(query);
        UPnPDeviceInfo_EndOfDiscovery(device, kOndexStatus_NoSuchService);
        return;
    }
    MediaRendererConnection* connection = Ondex_ConnectionManager_NewConnection(device);
    connection->mConnectionID = query->mCurrentID;
    if (aError == kOndexStatus_OK) {
        connection->mAVTransportID = anAVTransportID;
        connection->mRcsID = aRcsID;
    }
    connection->mProtocolInfo = zoStrdup(aError == kOndexStatus_OK && aProtocolInfo != nullptr ? aProtocolInfo : "");
    LinkAtHead(info, connection);
    if (PopID(query)) {
        CPInvoke_ConnectionManager_GetCurrentConnectionInfo(aService, &Ondex_CB_ConnectionManager_GetConnectionInfo,
                                                            query, query->mCurrentID);
        return;
    }
    FreeIDsQuery(query);
    MediaRendererConnection* head = info->mFirstConnection;
    if (head == nullptr) {
        UPnPDeviceInfo_EndOfDiscovery(device, kOndexStatus_OK);
        return;
    }
    head->mNextStep = &Ondex_ConnectionManager_NextConnectionInfoAtDiscovery;
    QueryConnection(aService, head);
}

void Ondex_ConnectionManager_NextConnectionInfoAtDiscovery(MediaRendererConnection* aConnection, int aError)
{
    aConnection->mNextStep = nullptr;
    aConnection->mResult = aError;
    MediaRendererConnection* next = aConnection->mNext;
    if (next == nullptr) {
        UPnPDeviceInfo_EndOfDiscovery(aConnection->mDevice, kOndexStatus_OK);
        return;
    }
    next->mNextStep = &Ondex_ConnectionManager_NextConnectionInfoAtDiscovery;
    QueryConnection(CP_GetService_ConnectionManager(next->mDevice), next);
}

void Ondex_CB_ConnectionManager_GetCurrentConnectionInfoAtDiscovery_Renderer(UPnPService*, int aError, void* aUser,
                                                                             int32_t, int32_t,
                                                                             const char* aProtocolInfo, const char*,
                                                                             int32_t, const char*, const char*)
{
    MediaRendererConnection* connection = static_cast<MediaRendererConnection*>(aUser);
    UPnPDevice* device = connection->mDevice;
    bool announcedByEvent = connection->mNextStep == &Ondex_ConnectionManager_AddConnection;
    if (announcedByEvent && aError != kOndexStatus_OK && aError < kOndex_ProbeStep_FirstActionError) {
        // After discovery: the connection is not linked yet; drop it, the
        // renderer stays.
        zoLog(kzoLog_Warning, kLogModule, "Cannot query connection %ld of renderer %s (error = %d)\n",
              (long)connection->mConnectionID, device->mFriendlyName, aError);
        ForgetQueriedID(Ondex_ConnectionManager_GetRendererInfo(device), connection->mConnectionID);
        Ondex_ConnectionManager_FreeConnection(connection);
        return;
    }
    if (aError == kOndexStatus_OK) {
        UPnPConnectionManagerInfo_Renderer* info = Ondex_ConnectionManager_GetRendererInfo(device);
        zoMutexLocker locker(info != nullptr ? info->mLock : nullptr);
        zoStrReplace(&connection->mProtocolInfo, aProtocolInfo != nullptr ? aProtocolInfo : "");
    }
    if (Ondex_ProbeStep_IsFatal(aError)) {
        UPnPDeviceInfo_EndOfDiscovery(device, aError);
        return;
    }
    int error = Ondex_ProbeStep_Error(aError);
    if (connection->mNextStep != nullptr)
        connection->mNextStep(connection, error);
    else
        UPnPDeviceInfo_EndOfDiscovery(device, error);
}

void Ondex_ConnectionManager_AddConnection(MediaRendererConnection* aConnection, int aError)
{
    UPnPDevice* device = aConnection->mDevice;
    unsigned long pendingID = 0;
    if (aConnection->mPendingQuery != nullptr) {
        pendingID = (unsigned long)static_cast<NewConnectionQuery*>(aConnection->mPendingQuery)->mID;
        zoFree(aConnection->mPendingQuery);
    }
    aConnection->mNextStep = nullptr;
    aConnection->mPendingQuery = nullptr;
    aConnection->mResult = aError;
    UPnPConnectionManagerInfo_Renderer* info = Ondex_ConnectionManager_GetRendererInfo(device);
    if (info == nullptr) {
        Ondex_ConnectionManager_FreeConnection(aConnection);
        return;
    }
    ForgetQueriedID(info, aConnection->mConnectionID);
    Ondex_RenderingControl_InitAddedConnection(aConnection);
    LinkAtTail(info, aConnection);
    if (info->mConnectionAdded != nullptr)
        info->mConnectionAdded(device, aConnection, aConnection->mResult, pendingID);
}

// ---- Events ----

void Ondex_EventCB_ConnectionManager_SinkProtocolInfo_Renderer(UPnPService* aService, const char* aValue)
{
    Ondex_ConnectionManager_ProcessProtocolInfoEvent(aService, nullptr, aValue);
}

void Ondex_EventCB_ConnectionManager_SourceProtocolInfo_Renderer(UPnPService* aService, const char* aValue)
{
    Ondex_ConnectionManager_ProcessProtocolInfoEvent(aService, aValue, nullptr);
}

void Ondex_EventCB_ConnectionManager_CurrentConnectionIDs_Renderer(UPnPService* aService, const char* aValue)
{
    if (aService == nullptr || aService->mDevice == nullptr)
        return;
    zoLog(kzoLog_Info, kLogModule, "Event from %s/ConnectionManager/CurrentConnectionIDs: %s\r\n",
          aService->mDevice->mFriendlyName, aValue);
    Ondex_ConnectionManager_ProcessConnectionIDEvents(aService->mDevice, aValue, 0);
}

void Ondex_ConnectionManager_ProcessConnectionIDEvents(UPnPDevice* aDevice, const char* aText,
                                                       unsigned long anExcludedID)
{
    UPnPConnectionManagerInfo_Renderer* info = Ondex_ConnectionManager_GetRendererInfo(aDevice);
    if (info == nullptr)
        return;
    long excluded = (long)(int32_t)anExcludedID;
    std::vector<int32_t> items = ParseIDList(aDevice, aText);
    std::vector<int32_t> added;
    for (int32_t id : items) {
        if (id == excluded)
            continue;
        bool known = false;
        for (MediaRendererConnection* c = info->mFirstConnection; c != nullptr && !known; c = c->mNext)
            known = c->mConnectionID == id;
        if (known)
            continue;
        char key[kQueryKeySize];
        int length = QueryKey(id, key);
        if (ILibHasEntry(info->mQueriedIDs, key, length))
            continue;
        ILibAddEntry(info->mQueriedIDs, key, length, nullptr);
        added.push_back(id);
    }
    std::vector<int32_t> vanished;
    bool hadConnections = info->mFirstConnection != nullptr;
    for (MediaRendererConnection* c = info->mFirstConnection; c != nullptr; c = c->mNext) {
        if (c->mConnectionID == excluded)
            continue;
        bool listed = false;
        for (int32_t id : items)
            listed = listed || id == c->mConnectionID;
        if (!listed)
            vanished.push_back(c->mConnectionID);
    }
    for (int32_t id : added)
        Ondex_ConnectionManager_QueryConnectionInfo(aDevice, id);
    for (int32_t id : vanished)
        Ondex_ConnectionManager_RemoveConnection(aDevice, id);
    if (hadConnections && !vanished.empty() && info->mFirstConnection == nullptr)
        zoLog(kzoLog_Warning, kLogModule, "Renderer %s has no connection left\n", aDevice->mFriendlyName);
}

void Ondex_ConnectionManager_ProcessProtocolInfoEvent(UPnPService* aService, const char* aSource, const char* aSink)
{
    if (aService == nullptr || aService->mDevice == nullptr)
        return;
    UPnPDevice* device = aService->mDevice;
    UPnPCommand* command = OndexContext::GetNewCommand(device, kCmdRendererProtocolInfo_ID);
    if (command == nullptr)
        return;
    UPnPProtocolInfoEventCommand* event = static_cast<UPnPProtocolInfoEventCommand*>(command);
    if (aSink != nullptr) {
        zoLog(kzoLog_Info, kLogModule, "Event from %s/ConnectionManager/SinkProtocolInfo: %s\r\n",
              device->mFriendlyName, aSink);
        event->mMask |= kProtocolInfoEvent_Sink;
        event->mSink = aSink;
    } else if (aSource != nullptr) {
        zoLog(kzoLog_Info, kLogModule, "Event from %s/ConnectionManager/SourceProtocolInfo: %s\r\n",
              device->mFriendlyName, aSource);
        event->mMask |= kProtocolInfoEvent_Source;
        event->mSource = aSource;
    }
    OndexContext::SetCommandCompleted(device, command, kOndexStatus_OK, true);
}

void Ondex_ConnectionManager_QueryConnectionInfo(UPnPDevice* aDevice, long anID)
{
    NewConnectionQuery* query = static_cast<NewConnectionQuery*>(zoMallocZeroed(sizeof(NewConnectionQuery)));
    query->mDevice = aDevice;
    query->mID = (int32_t)anID;
    CPInvoke_ConnectionManager_GetCurrentConnectionInfo(CP_GetService_ConnectionManager(aDevice),
                                                        &Ondex_CB_ConnectionManager_NewConnectionInfo, query,
                                                        query->mID);
}

void Ondex_CB_ConnectionManager_NewConnectionInfo(UPnPService* aService, int aError, void* aUser, int32_t aRcsID,
                                                  int32_t anAVTransportID, const char* aProtocolInfo, const char*,
                                                  int32_t, const char*, const char*)
{
    NewConnectionQuery* query = static_cast<NewConnectionQuery*>(aUser);
    UPnPDevice* device = query->mDevice;
    int32_t id = query->mID;
    zoFree(query);
    if (aError != kOndexStatus_OK) {
        zoLog(kzoLog_Warning, kLogModule, "Cannot query connection %ld of renderer %s (error = %d)\n", (long)id,
              device->mFriendlyName, aError);
        ForgetQueriedID(Ondex_ConnectionManager_GetRendererInfo(device), id);
        return;
    }
    MediaRendererConnection* connection = Ondex_ConnectionManager_NewConnection(device);
    connection->mConnectionID = id;
    connection->mAVTransportID = anAVTransportID;
    connection->mRcsID = aRcsID;
    connection->mProtocolInfo = zoStrdup(aProtocolInfo != nullptr ? aProtocolInfo : "");
    connection->mNextStep = &Ondex_ConnectionManager_AddConnection;
    QueryConnection(aService, connection);
}

void Ondex_ConnectionManager_RemoveConnection(UPnPDevice* aDevice, long anID)
{
    UPnPConnectionManagerInfo_Renderer* info = Ondex_ConnectionManager_GetRendererInfo(aDevice);
    if (info == nullptr)
        return;
    MediaRendererConnection* found = nullptr;
    {
        zoMutexLocker locker(info->mLock);
        for (MediaRendererConnection* c = info->mFirstConnection; c != nullptr; c = c->mNext) {
            if (c->mConnectionID == anID) {
                found = c;
                break;
            }
        }
        if (found == nullptr)
            return;
        if (found->mPrevious != nullptr)
            found->mPrevious->mNext = found->mNext;
        else
            info->mFirstConnection = found->mNext;
        if (found->mNext != nullptr)
            found->mNext->mPrevious = found->mPrevious;
        found->mNext = nullptr;
        found->mPrevious = nullptr;
    }
    if (info->mConnectionRemoved != nullptr)
        info->mConnectionRemoved(aDevice, found);
    Ondex_ConnectionManager_FreeConnection(found);
}
