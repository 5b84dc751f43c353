#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_RenderingControl.h"

#include "UPnP/ControlPoint/ServiceStubs/CPInvokeTyped.h"

// Sinks of the actions without out-arguments, exported by name.
CPINVOKE_DEFINE_SINK(CPInvoke_RenderingControl_SelectPreset_Sink)
CPINVOKE_DEFINE_SINK(CPInvoke_RenderingControl_SetMute_Sink)
CPINVOKE_DEFINE_SINK(CPInvoke_RenderingControl_SetVolume_Sink)

namespace {

constexpr CPInvokeService kService = {
    "urn:schemas-upnp-org:service:RenderingControl:1", "urn:schemas-upnp-org:service:RenderingControl", 0};

constexpr CPInvokeArgument kGetMuteIn[] = {{"InstanceID", kCPInvoke_U32}, {"Channel", kCPInvoke_Text}};
constexpr CPInvokeArgument kGetMuteOut[] = {{"CurrentMute", kCPInvoke_Bool}};
constexpr CPInvokeAction kGetMute = {&kService, "GetMute", kGetMuteIn, 2, kGetMuteOut, 1, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kGetVolumeIn[] = {{"InstanceID", kCPInvoke_U32}, {"Channel", kCPInvoke_Text}};
constexpr CPInvokeArgument kGetVolumeOut[] = {{"CurrentVolume", kCPInvoke_U32}};
constexpr CPInvokeAction kGetVolume = {
    &kService, "GetVolume", kGetVolumeIn, 2, kGetVolumeOut, 1, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kListPresetsIn[] = {{"InstanceID", kCPInvoke_U32}};
constexpr CPInvokeArgument kListPresetsOut[] = {{"CurrentPresetNameList", kCPInvoke_Text}};
constexpr CPInvokeAction kListPresets = {
    &kService, "ListPresets", kListPresetsIn, 1, kListPresetsOut, 1, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kSelectPresetIn[] = {{"InstanceID", kCPInvoke_U32}, {"PresetName", kCPInvoke_Text}};
constexpr CPInvokeAction kSelectPreset = {
    &kService, "SelectPreset", kSelectPresetIn, 2, nullptr, 0, &CPInvoke_RenderingControl_SelectPreset_Sink};

constexpr CPInvokeArgument kSetMuteIn[] = {
    {"InstanceID", kCPInvoke_U32}, {"Channel", kCPInvoke_Text}, {"DesiredMute", kCPInvoke_U32}};
constexpr CPInvokeAction kSetMute = {
    &kService, "SetMute", kSetMuteIn, 3, nullptr, 0, &CPInvoke_RenderingControl_SetMute_Sink};

constexpr CPInvokeArgument kSetVolumeIn[] = {
    {"InstanceID", kCPInvoke_U32}, {"Channel", kCPInvoke_Text}, {"DesiredVolume", kCPInvoke_U32}};
constexpr CPInvokeAction kSetVolume = {
    &kService, "SetVolume", kSetVolumeIn, 3, nullptr, 0, &CPInvoke_RenderingControl_SetVolume_Sink};

} // namespace

UPnPService* CP_GetService_RenderingControl(UPnPDevice* aDevice)
{
    return CPInvoke_GetService(aDevice, &kService);
}

const char* CP_GetServiceName_RenderingControl()
{
    return kService.mTypeNoVersion;
}

GenericCP_CP* RenderingControl_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* aInit)
{
    return CPInvoke_CreateControlPoint(aChain, aInit);
}

void CPInvoke_RenderingControl_GetMute(UPnPService* aService, CPInvoke_RenderingControl_GetMute_Callback aCallback,
                                       void* aUser, uint32_t aInstanceID, const char* aChannel)
{
    CPInvoke_Call<kGetMute>(aService, aCallback, aUser, aInstanceID, aChannel);
}

void CPInvoke_RenderingControl_GetVolume(UPnPService* aService, CPInvoke_RenderingControl_GetVolume_Callback aCallback,
                                         void* aUser, uint32_t aInstanceID, const char* aChannel)
{
    CPInvoke_Call<kGetVolume>(aService, aCallback, aUser, aInstanceID, aChannel);
}

void CPInvoke_RenderingControl_ListPresets(UPnPService* aService,
                                           CPInvoke_RenderingControl_ListPresets_Callback aCallback, void* aUser,
                                           uint32_t aInstanceID)
{
    CPInvoke_Call<kListPresets>(aService, aCallback, aUser, aInstanceID);
}

void CPInvoke_RenderingControl_SelectPreset(UPnPService* aService,
                                            CPInvoke_RenderingControl_SelectPreset_Callback aCallback, void* aUser,
                                            uint32_t aInstanceID, const char* aPresetName)
{
    CPInvoke_Call<kSelectPreset>(aService, aCallback, aUser, aInstanceID, aPresetName);
}

void CPInvoke_RenderingControl_SetMute(UPnPService* aService, CPInvoke_RenderingControl_SetMute_Callback aCallback,
                                       void* aUser, uint32_t aInstanceID, const char* aChannel, uint32_t aDesiredMute)
{
    CPInvoke_Call<kSetMute>(aService, aCallback, aUser, aInstanceID, aChannel, aDesiredMute);
}

void CPInvoke_RenderingControl_SetVolume(UPnPService* aService, CPInvoke_RenderingControl_SetVolume_Callback aCallback,
                                         void* aUser, uint32_t aInstanceID, const char* aChannel,
                                         uint32_t aDesiredVolume)
{
    CPInvoke_Call<kSetVolume>(aService, aCallback, aUser, aInstanceID, aChannel, aDesiredVolume);
}
