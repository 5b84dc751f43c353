#ifndef UPNP_CONTROLPOINT_AVTRANSPORT_ONDEX_AVTRANSPORT_H
#define UPNP_CONTROLPOINT_AVTRANSPORT_ONDEX_AVTRANSPORT_H

// AVTransport command wrappers: each sends one action for a renderer command
// on the renderer's first connection and returns; the answer completes the
// command. Without a connection (or an AVTransport service, or the action in
// its SCPD) the command completes with -4 before the wrapper returns and
// nothing is sent. Wrappers run on the performing thread, answers on the
// event-loop thread.

#include "UPnP/ControlPoint/AVTransport/UPnPPlayState.h"
#include "platform/zoLog/zoExport.h"

#include <cstdint>

struct UPnPDevice;
struct UPnPService;
struct UPnPServiceInfo;
struct GenericCP_EventVariable;
struct MediaRendererConnection;

class CmdPlayMedia;
class CmdPauseMedia;
class CmdStopMedia;
class CmdNext;
class CmdPrev;
class CmdSeek;
class CmdSetPlayMode;
class CmdSetURI2;
class CmdSetNextURI2;
class CmdGetPosition;
class CmdGetBytePosition;

ONDEX_API void Ondex_AVTransport_Play(UPnPDevice* aDevice, MediaRendererConnection* aConnection,
                                      CmdPlayMedia* aCommand);
ONDEX_API void Ondex_AVTransport_Pause(UPnPDevice* aDevice, MediaRendererConnection* aConnection,
                                       CmdPauseMedia* aCommand);
ONDEX_API void Ondex_AVTransport_Stop(UPnPDevice* aDevice, MediaRendererConnection* aConnection,
                                      CmdStopMedia* aCommand);
ONDEX_API void Ondex_AVTransport_Next(UPnPDevice* aDevice, MediaRendererConnection* aConnection, CmdNext* aCommand);
ONDEX_API void Ondex_AVTransport_Prev(UPnPDevice* aDevice, MediaRendererConnection* aConnection, CmdPrev* aCommand);
ONDEX_API void Ondex_AVTransport_Seek(UPnPDevice* aDevice, MediaRendererConnection* aConnection, CmdSeek* aCommand);
ONDEX_API void Ondex_AVTransport_SetPlayMode(UPnPDevice* aDevice, MediaRendererConnection* aConnection,
                                             CmdSetPlayMode* aCommand);
ONDEX_API void Ondex_AVTransport_SetURI2(UPnPDevice* aDevice, MediaRendererConnection* aConnection,
                                         CmdSetURI2* aCommand);
ONDEX_API void Ondex_AVTransport_SetNextURI2(UPnPDevice* aDevice, MediaRendererConnection* aConnection,
                                             CmdSetNextURI2* aCommand);
ONDEX_API void Ondex_AVTransport_GetPosition(UPnPDevice* aDevice, MediaRendererConnection* aConnection,
                                             CmdGetPosition* aCommand);
ONDEX_API void Ondex_AVTransport_GetBytePosition(UPnPDevice* aDevice, MediaRendererConnection* aConnection,
                                                 CmdGetBytePosition* aCommand);

// Answer callbacks (the user pointer is the UPnPServiceCallbackData).
void Ondex_CB_AVTransport_Result(UPnPService* aService, int aError, void* aUser);
void Ondex_CB_AVTransport_GetPosition(UPnPService* aService, int aError, void* aUser, uint32_t aTrack,
                                                const char* aTrackDuration, const char* aTrackMetaData,
                                                const char* aTrackURI, const char* aRelTime, const char* anAbsTime,
                                                int32_t aRelCount, int32_t anAbsCount);
void Ondex_CB_AVTransport_GetBytePosition(UPnPService* aService, int aError, void* aUser,
                                                    const char* aTrackSize, const char* aRelByte,
                                                    const char* anAbsByte);

// The Seek target of a time seek: "%02d:%02d:%02d" (hours not bounded); a
// new text.
ONDEX_API char* Ondex_AVTransport_FormatSeekTime(long aSeconds);

// ---- Discovery probe and events ----

struct ILibXMLNode;
class CDSEntryInfo;
class CDSResourceInfo;

// The renderer's AVTransport probe (name "AVTransport"), run after the
// ConnectionManager probe: five actions fill the first connection's media
// lists, URIs, track, play mode and transport actions.
struct UPnPAVTransportInfo;

UPnPServiceInfo* UPnPAVTransportInfo_New();
void UPnPAVTransportInfo_Free(UPnPServiceInfo* anInfo);
void UPnPAVTransportInfo_StartDiscovery(UPnPDevice* aDevice);

// Probe answers (the user pointer is the first connection).
void Ondex_CB_AVTransport_GetDeviceCapabilitiesAtDiscovery(UPnPService* aService, int aError, void* aUser,
                                                                     const char* aPlayMedia, const char* aRecMedia,
                                                                     const char* aRecQualityModes);
void Ondex_CB_AVTransport_GetMediaInfoAtDiscovery(UPnPService* aService, int aError, void* aUser,
                                                            uint32_t aNrTracks, const char* aMediaDuration,
                                                            const char* aCurrentURI, const char* aCurrentURIMetaData,
                                                            const char* aNextURI, const char* aNextURIMetaData,
                                                            const char* aPlayMedium, const char* aRecordMedium,
                                                            const char* aWriteStatus);
void Ondex_CB_AVTransport_GetPositionInfoAtDiscovery(UPnPService* aService, int aError, void* aUser,
                                                               uint32_t aTrack, const char* aTrackDuration,
                                                               const char* aTrackMetaData, const char* aTrackURI,
                                                               const char* aRelTime, const char* anAbsTime,
                                                               int32_t aRelCount, int32_t anAbsCount);
void Ondex_CB_AVTransport_GetTransportSettingsAtDiscovery(UPnPService* aService, int aError, void* aUser,
                                                                    const char* aPlayMode,
                                                                    const char* aRecQualityMode);
void Ondex_CB_AVTransport_GetCurrentTransportActionsAtDiscovery(UPnPService* aService, int aError,
                                                                          void* aUser, const char* anActions);

// Refills the connection's transport-actions table from a
// CurrentTransportActions text (null or empty: an empty table).
ONDEX_API void Ondex_AVTransport_ParseTransportActions(MediaRendererConnection* aConnection, const char* aText);
// The UPnPPlayState of a TransportState text (7 for any other text).
ONDEX_API int Ondex_AVTransport_GetTransportStateValue(const char* aText);

// The renderer event table's AVTransport variables.
extern const GenericCP_EventVariable Ondex_AVTransport_Event[];

void Ondex_EventCB_AVTransport_LastChange(UPnPService* aService, const char* aValue);
ONDEX_API void Ondex_AVTransport_ProcessLastChange(UPnPDevice* aDevice, ILibXMLNode* anInstance, uint32_t anInstanceID);
// Reads a metadata variable: 1 with new entry and resource flat data (empty
// ones for an empty or "NOT_IMPLEMENTED" value), 0 when nothing was read.
ONDEX_API int Ondex_AVTransport_ParseMetaData(ILibXMLNode* anElement, char** anEntry, char** aResource);
// Turns held flat data into records; each pointer taken is cleared.
ONDEX_API void Ondex_AVTransport_UpdateMetaData(char** anEntry, char** aResource, CDSEntryInfo** anEntryInfo,
                                                CDSResourceInfo** aResourceInfo);

#endif
