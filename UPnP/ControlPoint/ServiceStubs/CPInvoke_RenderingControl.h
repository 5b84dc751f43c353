#ifndef UPNP_CONTROLPOINT_SERVICESTUBS_CPINVOKE_RENDERINGCONTROL_H
#define UPNP_CONTROLPOINT_SERVICESTUBS_CPINVOKE_RENDERINGCONTROL_H

// SOAP invokers of RenderingControl, a renderer's volume, mute and presets.
// Service type "urn:schemas-upnp-org:service:RenderingControl:1" (version 1 or higher), queue class 0.
// Callbacks, threads and errors: see CPInvoke.h.

#include "UPnP/ControlPoint/ServiceStubs/CPInvoke.h"

#include <cstdint>

// The device's RenderingControl service, or null.
UPnPService* CP_GetService_RenderingControl(UPnPDevice* aDevice);
// "urn:schemas-upnp-org:service:RenderingControl", the name under which subscriptions keep the service.
const char* CP_GetServiceName_RenderingControl();
// A control point for this service type alone.
GenericCP_CP* RenderingControl_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* aInit);

// GetMute. In: InstanceID (u32), Channel (text). Out: CurrentMute (boolean).
typedef void (*CPInvoke_RenderingControl_GetMute_Callback)(UPnPService* aService, int aError, void* aUser,
                                                           int aCurrentMute);
void CPInvoke_RenderingControl_GetMute(UPnPService* aService,
                                                 CPInvoke_RenderingControl_GetMute_Callback aCallback, void* aUser,
                                                 uint32_t aInstanceID, const char* aChannel);

// GetVolume. In: InstanceID (u32), Channel (text). Out: CurrentVolume (u32).
typedef void (*CPInvoke_RenderingControl_GetVolume_Callback)(UPnPService* aService, int aError, void* aUser,
                                                             uint32_t aCurrentVolume);
void CPInvoke_RenderingControl_GetVolume(UPnPService* aService,
                                                   CPInvoke_RenderingControl_GetVolume_Callback aCallback, void* aUser,
                                                   uint32_t aInstanceID, const char* aChannel);

// ListPresets. In: InstanceID (u32). Out: CurrentPresetNameList (text).
typedef void (*CPInvoke_RenderingControl_ListPresets_Callback)(UPnPService* aService, int aError, void* aUser,
                                                               const char* aCurrentPresetNameList);
void CPInvoke_RenderingControl_ListPresets(UPnPService* aService,
                                                     CPInvoke_RenderingControl_ListPresets_Callback aCallback,
                                                     void* aUser, uint32_t aInstanceID);

// SelectPreset. In: InstanceID (u32), PresetName (text). Out: none.
typedef void (*CPInvoke_RenderingControl_SelectPreset_Callback)(UPnPService* aService, int aError, void* aUser);
void CPInvoke_RenderingControl_SelectPreset(UPnPService* aService,
                                                      CPInvoke_RenderingControl_SelectPreset_Callback aCallback,
                                                      void* aUser, uint32_t aInstanceID, const char* aPresetName);
CPInvokeSink CPInvoke_RenderingControl_SelectPreset_Sink;

// SetMute. In: InstanceID (u32), Channel (text), DesiredMute (u32). Out: none.
typedef void (*CPInvoke_RenderingControl_SetMute_Callback)(UPnPService* aService, int aError, void* aUser);
void CPInvoke_RenderingControl_SetMute(UPnPService* aService,
                                                 CPInvoke_RenderingControl_SetMute_Callback aCallback, void* aUser,
                                                 uint32_t aInstanceID, const char* aChannel, uint32_t aDesiredMute);
CPInvokeSink CPInvoke_RenderingControl_SetMute_Sink;

// SetVolume. In: InstanceID (u32), Channel (text), DesiredVolume (u32). Out: none.
typedef void (*CPInvoke_RenderingControl_SetVolume_Callback)(UPnPService* aService, int aError, void* aUser);
void CPInvoke_RenderingControl_SetVolume(UPnPService* aService,
                                                   CPInvoke_RenderingControl_SetVolume_Callback aCallback, void* aUser,
                                                   uint32_t aInstanceID, const char* aChannel, uint32_t aDesiredVolume);
CPInvokeSink CPInvoke_RenderingControl_SetVolume_Sink;

#endif
