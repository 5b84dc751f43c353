#ifndef UPNP_CONTROLPOINT_AVTRANSPORT_ONDEX_AVTRANSPORT_H
#define UPNP_CONTROLPOINT_AVTRANSPORT_ONDEX_AVTRANSPORT_H

// AVTransport command wrappers: each sends one action for a renderer command
// on the renderer's first connection and returns; the answer completes the
// command. Without a connection (or an AVTransport service, or the action in
// its SCPD) the command completes with -4 before the wrapper returns and
// nothing is sent. Wrappers run on the performing thread, answers on the
// event-loop thread.

#include "UPnP/ControlPoint/ConnectionManager/Ondex_ConnectionManager_Renderer.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "platform/zoLog/zoExport.h"

#include <cstdint>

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
ONDEX_API void Ondex_CB_AVTransport_Result(UPnPService* aService, int aError, void* aUser);
ONDEX_API void Ondex_CB_AVTransport_GetPosition(UPnPService* aService, int aError, void* aUser, uint32_t aTrack,
                                                const char* aTrackDuration, const char* aTrackMetaData,
                                                const char* aTrackURI, const char* aRelTime, const char* anAbsTime,
                                                int32_t aRelCount, int32_t anAbsCount);
ONDEX_API void Ondex_CB_AVTransport_GetBytePosition(UPnPService* aService, int aError, void* aUser,
                                                    const char* aTrackSize, const char* aRelByte,
                                                    const char* anAbsByte);

// The Seek target of a time seek: "%02d:%02d:%02d" (hours not bounded); a
// new text.
ONDEX_API char* Ondex_AVTransport_FormatSeekTime(long aSeconds);

#endif
