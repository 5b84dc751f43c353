#ifndef UPNP_CONTROLPOINT_RENDERINGCONTROL_ONDEX_RENDERINGCONTROL_H
#define UPNP_CONTROLPOINT_RENDERINGCONTROL_ONDEX_RENDERINGCONTROL_H

// RenderingControl layer of media renderers: the discovery probe that builds
// the first connection's channel table and reads each channel's volume and
// mute (connections added later get the same table), the SetVolume and
// SetMute commands, the volume mapping between the host's 0..100 and the
// renderer's "Volume" range, and the LastChange event.
//
// The command channel is "Master" when the table lists it, else the first
// channel in description order. The probe and the event run on the
// event-loop thread; the commands on the performing thread, their answers on
// the loop.

#include "UPnP/ControlPoint/ConnectionManager/Ondex_ConnectionManager_Renderer.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "platform/zoLog/zoExport.h"

#include <cstdint>

struct ILibXMLNode;
class CmdSetVolume;
class CmdSetMute;

// The probe record (name "RenderingControl"); no data of its own.
struct UPnPRenderingControlInfo {
    UPnPServiceInfo mHead;
};

// A volume or mute walk over the channels at discovery.
struct Ondex_RenderingControl_Walk {
    MediaRendererConnection* mConnection;
    uint32_t mIndex;
};

UPnPServiceInfo* UPnPRenderingControlInfo_New();
void UPnPRenderingControlInfo_Free(UPnPServiceInfo* anInfo);
void UPnPRenderingControlInfo_StartDiscovery(UPnPDevice* aDevice);

void Ondex_RenderingControl_GetVolumeAndMuteAtDiscovery(MediaRendererConnection* aConnection);
// Channel table from the allowed values of "A_ARG_TYPE_Channel", in
// description order: volume 100, mute 0 each.
void Ondex_RenderingControl_InitChannels(UPnPService* aService, MediaRendererConnection* aConnection);
// The channel table of a connection that an event adds, before it is linked:
// volumes and mutes of a linked connection of the same RenderingControl
// instance, else the presets.
void Ondex_RenderingControl_InitAddedConnection(MediaRendererConnection* aConnection);
void Ondex_RenderingControl_GetVolumeAtDiscovery(UPnPService* aService, MediaRendererConnection* aConnection);
void Ondex_RenderingControl_GetMuteAtDiscovery(UPnPService* aService, MediaRendererConnection* aConnection);
void Ondex_CB_RenderingControl_GetVolumeAtDiscovery(UPnPService* aService, int aError, void* aUser,
                                                              uint32_t aCurrentVolume);
void Ondex_CB_RenderingControl_GetMuteAtDiscovery(UPnPService* aService, int aError, void* aUser,
                                                            int aCurrentMute);

// Renderer commands 0x2006 and 0x2007 on the first connection (null: the
// command completes with -4 and nothing is sent).
void Ondex_RenderingControl_SetVolume(UPnPDevice* aDevice, MediaRendererConnection* aConnection,
                                                CmdSetVolume* aCommand);
void Ondex_RenderingControl_SetMute(UPnPDevice* aDevice, MediaRendererConnection* aConnection,
                                              CmdSetMute* aCommand);
// Completes the command of the callback data and deletes the data.
void Ondex_CB_RenderingControl_Set(UPnPService* aService, int aError, void* aUser);

uint16_t Ondex_RenderingControl_GetMaxVolume(UPnPService* aService);
uint16_t Ondex_RenderingControl_GetMinVolume(UPnPService* aService);
// Host 0..100 to the device range, and back. Inputs are clamped to their
// range, results to the other; an empty or inverted range passes 0..100.
uint16_t Ondex_RenderingControl_ToDeviceVolume(UPnPService* aService, uint16_t aVolume);
uint16_t Ondex_RenderingControl_FromDeviceVolume(UPnPService* aService, uint16_t aVolume);
// The mapping itself, for a range.
uint16_t Ondex_RenderingControl_MapToDevice(uint16_t aMin, uint16_t aMax, uint16_t aVolume);
uint16_t Ondex_RenderingControl_MapFromDevice(uint16_t aMin, uint16_t aMax, uint16_t aVolume);

// The renderer event table's RenderingControl variables.
extern const GenericCP_EventVariable Ondex_RenderingControl_Event[];

void Ondex_EventCB_RenderingControl_LastChange(UPnPService* aService, const char* aValue);
// Applies one InstanceID element to every connection of that instance; the
// state change carries the first of them.
void Ondex_RenderingControl_ProcessLastChange(UPnPDevice* aDevice, ILibXMLNode* anInstance, uint32_t anID);

#endif
