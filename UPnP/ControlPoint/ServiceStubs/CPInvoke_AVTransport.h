#ifndef UPNP_CONTROLPOINT_SERVICESTUBS_CPINVOKE_AVTRANSPORT_H
#define UPNP_CONTROLPOINT_SERVICESTUBS_CPINVOKE_AVTRANSPORT_H

// SOAP invokers of AVTransport, a media renderer's transport: play, pause, stop, seek, URIs, play modes, positions.
// Service type "urn:schemas-upnp-org:service:AVTransport:1" (version 1 or higher), queue class 4.
// Callbacks, threads and errors: see CPInvoke.h.

#include "UPnP/ControlPoint/ServiceStubs/CPInvoke.h"

#include <cstdint>

// The device's AVTransport service, or null.
UPnPService* CP_GetService_AVTransport(UPnPDevice* aDevice);
// "urn:schemas-upnp-org:service:AVTransport", the name under which subscriptions keep the service.
const char* CP_GetServiceName_AVTransport();
// A control point for this service type alone.
GenericCP_CP* AVTransport_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* aInit);

// GetCurrentTransportActions. In: InstanceID (u32). Out: Actions (text).
typedef void (*CPInvoke_AVTransport_GetCurrentTransportActions_Callback)(UPnPService* aService, int aError, void* aUser,
                                                                         const char* aActions);
void CPInvoke_AVTransport_GetCurrentTransportActions(
    UPnPService* aService, CPInvoke_AVTransport_GetCurrentTransportActions_Callback aCallback, void* aUser,
    uint32_t aInstanceID);

// GetDeviceCapabilities. In: InstanceID (u32). Out: PlayMedia (text), RecMedia (text), RecQualityModes (text).
typedef void (*CPInvoke_AVTransport_GetDeviceCapabilities_Callback)(UPnPService* aService, int aError, void* aUser,
                                                                    const char* aPlayMedia, const char* aRecMedia,
                                                                    const char* aRecQualityModes);
void CPInvoke_AVTransport_GetDeviceCapabilities(UPnPService* aService,
                                                          CPInvoke_AVTransport_GetDeviceCapabilities_Callback aCallback,
                                                          void* aUser, uint32_t aInstanceID);

// GetMediaInfo. In: InstanceID (u32). Out: NrTracks (u32), MediaDuration (text), CurrentURI (text), CurrentURIMetaData
// (text), NextURI (text), NextURIMetaData (text), PlayMedium (text), RecordMedium (text), WriteStatus (text).
typedef void (*CPInvoke_AVTransport_GetMediaInfo_Callback)(UPnPService* aService, int aError, void* aUser,
                                                           uint32_t aNrTracks, const char* aMediaDuration,
                                                           const char* aCurrentURI, const char* aCurrentURIMetaData,
                                                           const char* aNextURI, const char* aNextURIMetaData,
                                                           const char* aPlayMedium, const char* aRecordMedium,
                                                           const char* aWriteStatus);
void CPInvoke_AVTransport_GetMediaInfo(UPnPService* aService,
                                                 CPInvoke_AVTransport_GetMediaInfo_Callback aCallback, void* aUser,
                                                 uint32_t aInstanceID);

// GetPositionInfo. In: InstanceID (u32). Out: Track (u32), TrackDuration (text), TrackMetaData (text), TrackURI (text),
// RelTime (text), AbsTime (text), RelCount (i32), AbsCount (i32).
typedef void (*CPInvoke_AVTransport_GetPositionInfo_Callback)(UPnPService* aService, int aError, void* aUser,
                                                              uint32_t aTrack, const char* aTrackDuration,
                                                              const char* aTrackMetaData, const char* aTrackURI,
                                                              const char* aRelTime, const char* aAbsTime,
                                                              int32_t aRelCount, int32_t aAbsCount);
void CPInvoke_AVTransport_GetPositionInfo(UPnPService* aService,
                                                    CPInvoke_AVTransport_GetPositionInfo_Callback aCallback,
                                                    void* aUser, uint32_t aInstanceID);

// GetTransportInfo. In: InstanceID (u32). Out: CurrentTransportState (text), CurrentTransportStatus (text),
// CurrentSpeed (text).
typedef void (*CPInvoke_AVTransport_GetTransportInfo_Callback)(UPnPService* aService, int aError, void* aUser,
                                                               const char* aCurrentTransportState,
                                                               const char* aCurrentTransportStatus,
                                                               const char* aCurrentSpeed);
void CPInvoke_AVTransport_GetTransportInfo(UPnPService* aService,
                                                     CPInvoke_AVTransport_GetTransportInfo_Callback aCallback,
                                                     void* aUser, uint32_t aInstanceID);

// GetTransportSettings. In: InstanceID (u32). Out: PlayMode (text), RecQualityMode (text).
typedef void (*CPInvoke_AVTransport_GetTransportSettings_Callback)(UPnPService* aService, int aError, void* aUser,
                                                                   const char* aPlayMode, const char* aRecQualityMode);
void CPInvoke_AVTransport_GetTransportSettings(UPnPService* aService,
                                                         CPInvoke_AVTransport_GetTransportSettings_Callback aCallback,
                                                         void* aUser, uint32_t aInstanceID);

// Next. In: InstanceID (u32). Out: none.
typedef void (*CPInvoke_AVTransport_Next_Callback)(UPnPService* aService, int aError, void* aUser);
void CPInvoke_AVTransport_Next(UPnPService* aService, CPInvoke_AVTransport_Next_Callback aCallback,
                                         void* aUser, uint32_t aInstanceID);
CPInvokeSink CPInvoke_AVTransport_Next_Sink;

// Pause. In: InstanceID (u32). Out: none.
typedef void (*CPInvoke_AVTransport_Pause_Callback)(UPnPService* aService, int aError, void* aUser);
void CPInvoke_AVTransport_Pause(UPnPService* aService, CPInvoke_AVTransport_Pause_Callback aCallback,
                                          void* aUser, uint32_t aInstanceID);
CPInvokeSink CPInvoke_AVTransport_Pause_Sink;

// Play. In: InstanceID (u32), Speed (text). Out: none.
typedef void (*CPInvoke_AVTransport_Play_Callback)(UPnPService* aService, int aError, void* aUser);
void CPInvoke_AVTransport_Play(UPnPService* aService, CPInvoke_AVTransport_Play_Callback aCallback,
                                         void* aUser, uint32_t aInstanceID, const char* aSpeed);
CPInvokeSink CPInvoke_AVTransport_Play_Sink;

// Previous. In: InstanceID (u32). Out: none.
typedef void (*CPInvoke_AVTransport_Previous_Callback)(UPnPService* aService, int aError, void* aUser);
void CPInvoke_AVTransport_Previous(UPnPService* aService, CPInvoke_AVTransport_Previous_Callback aCallback,
                                             void* aUser, uint32_t aInstanceID);
CPInvokeSink CPInvoke_AVTransport_Previous_Sink;

// Seek. In: InstanceID (u32), Unit (text), Target (text). Out: none.
typedef void (*CPInvoke_AVTransport_Seek_Callback)(UPnPService* aService, int aError, void* aUser);
void CPInvoke_AVTransport_Seek(UPnPService* aService, CPInvoke_AVTransport_Seek_Callback aCallback,
                                         void* aUser, uint32_t aInstanceID, const char* aUnit, const char* aTarget);
CPInvokeSink CPInvoke_AVTransport_Seek_Sink;

// SetAVTransportURI. In: InstanceID (u32), CurrentURI (text), CurrentURIMetaData (text). Out: none.
typedef void (*CPInvoke_AVTransport_SetAVTransportURI_Callback)(UPnPService* aService, int aError, void* aUser);
void CPInvoke_AVTransport_SetAVTransportURI(UPnPService* aService,
                                                      CPInvoke_AVTransport_SetAVTransportURI_Callback aCallback,
                                                      void* aUser, uint32_t aInstanceID, const char* aCurrentURI,
                                                      const char* aCurrentURIMetaData);
CPInvokeSink CPInvoke_AVTransport_SetAVTransportURI_Sink;

// SetNextAVTransportURI. In: InstanceID (u32), NextURI (text), NextURIMetaData (text). Out: none.
typedef void (*CPInvoke_AVTransport_SetNextAVTransportURI_Callback)(UPnPService* aService, int aError, void* aUser);
void CPInvoke_AVTransport_SetNextAVTransportURI(UPnPService* aService,
                                                          CPInvoke_AVTransport_SetNextAVTransportURI_Callback aCallback,
                                                          void* aUser, uint32_t aInstanceID, const char* aNextURI,
                                                          const char* aNextURIMetaData);
CPInvokeSink CPInvoke_AVTransport_SetNextAVTransportURI_Sink;

// SetPlayMode. In: InstanceID (u32), NewPlayMode (text). Out: none.
typedef void (*CPInvoke_AVTransport_SetPlayMode_Callback)(UPnPService* aService, int aError, void* aUser);
void CPInvoke_AVTransport_SetPlayMode(UPnPService* aService,
                                                CPInvoke_AVTransport_SetPlayMode_Callback aCallback, void* aUser,
                                                uint32_t aInstanceID, const char* aNewPlayMode);
CPInvokeSink CPInvoke_AVTransport_SetPlayMode_Sink;

// Stop. In: InstanceID (u32). Out: none.
typedef void (*CPInvoke_AVTransport_Stop_Callback)(UPnPService* aService, int aError, void* aUser);
void CPInvoke_AVTransport_Stop(UPnPService* aService, CPInvoke_AVTransport_Stop_Callback aCallback,
                                         void* aUser, uint32_t aInstanceID);
CPInvokeSink CPInvoke_AVTransport_Stop_Sink;

// X_DLNA_GetBytePositionInfo. In: InstanceID (u32). Out: TrackSize (text), RelByte (text), AbsByte (text).
typedef void (*CPInvoke_AVTransport_X_DLNA_GetBytePositionInfo_Callback)(UPnPService* aService, int aError, void* aUser,
                                                                         const char* aTrackSize, const char* aRelByte,
                                                                         const char* aAbsByte);
void CPInvoke_AVTransport_X_DLNA_GetBytePositionInfo(
    UPnPService* aService, CPInvoke_AVTransport_X_DLNA_GetBytePositionInfo_Callback aCallback, void* aUser,
    uint32_t aInstanceID);

#endif
