#ifndef UPNP_CONTROLPOINT_CONNECTIONMANAGER_ONDEX_CONNECTIONMANAGER_RENDERER_H
#define UPNP_CONTROLPOINT_CONNECTIONMANAGER_ONDEX_CONNECTIONMANAGER_RENDERER_H

// ConnectionManager layer of media renderers: the renderer's connections
// (MediaRendererConnection), the discovery probe that builds them and reads
// the protocol information, and the ConnectionManager event handlers.
//
// Everything here runs on the event-loop thread, except the locked readers
// that the command wrappers call on the performing thread. The connection
// list and the fields that commands read (instance IDs, channel names and
// mutes) are guarded by the lock of the renderer's record: the loop holds it
// while it links, unlinks, frees or writes them.

#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/GenericCP_DeviceInfo.h"
#include "platform/zoLog/zoExport.h"

#include <cstdint>

struct zoCustomHashTable;
struct ILibHashTree;
class zoMutex;

struct MediaRendererConnection;
typedef void (*MediaRendererConnection_NextStep)(MediaRendererConnection* aConnection, int aError);

// One connection of one renderer; zero-filled, owned texts are zoMalloc'd.
struct MediaRendererConnection {
    UPnPDevice* mDevice;                   // no reference held
    int32_t mConnectionID;
    int32_t mAVTransportID;                // InstanceID of AVTransport actions
    int32_t mRcsID;                        // InstanceID of RenderingControl actions
    MediaRendererConnection* mNext;
    MediaRendererConnection* mPrevious;
    MediaRendererConnection_NextStep mNextStep;  // run when the connection's information answer arrives
    void* mPendingQuery;                   // stays null
    int32_t mResult;                       // status of the connection's last information query
    char* mAVTransportURI;
    int32_t mCurrentMediaDuration;
    char* mProtocolInfo;
    char* mNextAVTransportURI;
    char* mCurrentTrackURI;
    int32_t mCurrentTrackDuration;         // -1 when the renderer gave none
    uint32_t mCurrentTrack;
    uint32_t mNumberOfTracks;
    char* mTransportStatus;                // "OK" at creation
    int32_t mTransportState;               // a UPnPPlayState; 7 at creation
    char* mCurrentPlayMode;
    int32_t mPlayMode;                     // a UPnPPlayMode
    char* mTransportPlaySpeed;             // "1" at creation
    zoCustomHashTable* mTransportActions;  // CurrentTransportActions, text to text
    char* mActiveKeys;
    char** mRecMedia;
    uint32_t mRecMediaCount;
    char** mPlayMedia;
    uint32_t mPlayMediaCount;
    uint32_t mChannelCount;
    const char** mChannels;                // the texts belong to the RenderingControl SCPD
    uint16_t* mVolumes;                    // 0..100 per channel
    uint32_t* mMutes;                      // 0 or 1 per channel
};

typedef void (*UPnPConnectionManagerInfo_ConnectionAdded)(UPnPDevice* aDevice, MediaRendererConnection* aConnection,
                                                          int aResult, unsigned long aPendingID);
typedef void (*UPnPConnectionManagerInfo_ConnectionRemoved)(UPnPDevice* aDevice,
                                                            MediaRendererConnection* aConnection);

// The renderer's ConnectionManager service information (name
// "ConnectionManager").
struct UPnPConnectionManagerInfo_Renderer {
    UPnPServiceInfo mHead;
    char* mSinkProtocolInfo;               // from GetProtocolInfo at discovery
    char* mSourceProtocolInfo;
    int32_t mfPrepareForConnection;
    int32_t mfDeferIDs;                    // stays clear
    char* mDeferredIDs;
    MediaRendererConnection* mFirstConnection;
    ILibHashTree* mQueriedIDs;             // IDs being queried, keyed by the decimal ID
    UPnPConnectionManagerInfo_ConnectionAdded mConnectionAdded;     // both null in this system
    UPnPConnectionManagerInfo_ConnectionRemoved mConnectionRemoved;
    zoMutex* mLock;                        // guards the list and the fields commands read
};

// ---- Records ----

// A new zero-filled connection of the device, not linked: play speed "1",
// status "OK", state 7, an empty transport-actions table.
MediaRendererConnection* Ondex_ConnectionManager_NewConnection(UPnPDevice* aDevice);
// Frees every owned part and the record; does not unlink. Null is ignored.
void Ondex_ConnectionManager_FreeConnection(MediaRendererConnection* aConnection);
unsigned long Ondex_ConnectionManager_CountConnections(MediaRendererConnection* aFirst);

UPnPServiceInfo* UPnPConnectionManagerInfo_Renderer_New();
void UPnPConnectionManagerInfo_Renderer_Free(UPnPServiceInfo* aInfo);
void UPnPConnectionManagerInfo_Renderer_StartDiscovery(UPnPDevice* aDevice);

// The renderer's record, or null when the device has no probe set or no
// such record.
UPnPConnectionManagerInfo_Renderer* Ondex_ConnectionManager_GetRendererInfo(UPnPDevice* aDevice);
// The first connection (under the record's lock it is only valid while
// locked). Null without one.
MediaRendererConnection* Ondex_ConnectionManager_GetFirstConnection(UPnPDevice* aDevice);
// Locks the record's lock; false (nothing locked) when the device has no
// record. Every lock is paired with Ondex_ConnectionManager_Unlock.
bool Ondex_ConnectionManager_Lock(UPnPDevice* aDevice);
void Ondex_ConnectionManager_Unlock(UPnPDevice* aDevice);
// Copies the instance IDs of aConnection when it is still linked, else of
// the current first connection; false when there is none (or aConnection is
// null). Takes the lock.
bool Ondex_ConnectionManager_GetInstanceIDs(UPnPDevice* aDevice, MediaRendererConnection* aConnection,
                                                      int32_t* anAVTransportID, int32_t* aRcsID);

// ---- Discovery ----

void Ondex_ConnectionManager_GetProtocolInfoAtDiscovery_Renderer(UPnPDevice* aDevice);
void Ondex_CB_ConnectionManager_Renderer_GetProtocolInfoAtDiscovery(UPnPService* aService, int aError,
                                                                               void* aUser, const char* aSource,
                                                                               const char* aSink);
void Ondex_CB_ConnectionManager_Connection_GetCurrentConnectionIDsAtDiscovery(UPnPService* aService,
                                                                                        int aError, void* aUser,
                                                                                        const char* aConnectionIDs);
void Ondex_CB_ConnectionManager_GetConnectionInfo(UPnPService* aService, int aError, void* aUser,
                                                            int32_t aRcsID, int32_t anAVTransportID,
                                                            const char* aProtocolInfo,
                                                            const char* aPeerConnectionManager,
                                                            int32_t aPeerConnectionID, const char* aDirection,
                                                            const char* aStatus);
void Ondex_CB_ConnectionManager_GetCurrentConnectionInfoAtDiscovery_Renderer(
    UPnPService* aService, int aError, void* aUser, int32_t aRcsID, int32_t anAVTransportID,
    const char* aProtocolInfo, const char* aPeerConnectionManager, int32_t aPeerConnectionID, const char* aDirection,
    const char* aStatus);
void Ondex_ConnectionManager_NextConnectionInfoAtDiscovery(MediaRendererConnection* aConnection,
                                                                     int aError);
void Ondex_ConnectionManager_AddConnection(MediaRendererConnection* aConnection, int aError);

// ---- Events ----

// The renderer event table's ConnectionManager variables.
extern const GenericCP_EventVariable Ondex_ConnectionManager_DMR_Event[];

void Ondex_EventCB_ConnectionManager_SinkProtocolInfo_Renderer(UPnPService* aService, const char* aValue);
void Ondex_EventCB_ConnectionManager_SourceProtocolInfo_Renderer(UPnPService* aService,
                                                                           const char* aValue);
void Ondex_EventCB_ConnectionManager_CurrentConnectionIDs_Renderer(UPnPService* aService,
                                                                             const char* aValue);
// Compares a CurrentConnectionIDs text with the device's connections:
// queries the new IDs and removes the vanished ones (aExcludedID is never
// either).
void Ondex_ConnectionManager_ProcessConnectionIDEvents(UPnPDevice* aDevice, const char* aText,
                                                                 unsigned long aExcludedID);
// Posts the renderer's protocol-information command; exactly one of
// aSource and aSink is given.
void Ondex_ConnectionManager_ProcessProtocolInfoEvent(UPnPService* aService, const char* aSource,
                                                                const char* aSink);
void Ondex_ConnectionManager_QueryConnectionInfo(UPnPDevice* aDevice, long anID);
void Ondex_CB_ConnectionManager_NewConnectionInfo(UPnPService* aService, int aError, void* aUser,
                                                            int32_t aRcsID, int32_t anAVTransportID,
                                                            const char* aProtocolInfo,
                                                            const char* aPeerConnectionManager,
                                                            int32_t aPeerConnectionID, const char* aDirection,
                                                            const char* aStatus);
void Ondex_ConnectionManager_RemoveConnection(UPnPDevice* aDevice, long anID);

#endif
