#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_AVTransport.h"

#include "UPnP/ControlPoint/ServiceStubs/CPInvokeTyped.h"

// Sinks of the actions without out-arguments, exported by name.
CPINVOKE_DEFINE_SINK(CPInvoke_AVTransport_Next_Sink)
CPINVOKE_DEFINE_SINK(CPInvoke_AVTransport_Pause_Sink)
CPINVOKE_DEFINE_SINK(CPInvoke_AVTransport_Play_Sink)
CPINVOKE_DEFINE_SINK(CPInvoke_AVTransport_Previous_Sink)
CPINVOKE_DEFINE_SINK(CPInvoke_AVTransport_Seek_Sink)
CPINVOKE_DEFINE_SINK(CPInvoke_AVTransport_SetAVTransportURI_Sink)
CPINVOKE_DEFINE_SINK(CPInvoke_AVTransport_SetNextAVTransportURI_Sink)
CPINVOKE_DEFINE_SINK(CPInvoke_AVTransport_SetPlayMode_Sink)
CPINVOKE_DEFINE_SINK(CPInvoke_AVTransport_Stop_Sink)

namespace {

constexpr CPInvokeService kService = {
    "urn:schemas-upnp-org:service:AVTransport:1", "urn:schemas-upnp-org:service:AVTransport", 4};

constexpr CPInvokeArgument kGetCurrentTransportActionsIn[] = {{"InstanceID", kCPInvoke_U32}};
constexpr CPInvokeArgument kGetCurrentTransportActionsOut[] = {{"Actions", kCPInvoke_Text}};
constexpr CPInvokeAction kGetCurrentTransportActions = {&kService,
                                                        "GetCurrentTransportActions",
                                                        kGetCurrentTransportActionsIn,
                                                        1,
                                                        kGetCurrentTransportActionsOut,
                                                        1,
                                                        &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kGetDeviceCapabilitiesIn[] = {{"InstanceID", kCPInvoke_U32}};
constexpr CPInvokeArgument kGetDeviceCapabilitiesOut[] = {
    {"PlayMedia", kCPInvoke_Text}, {"RecMedia", kCPInvoke_Text}, {"RecQualityModes", kCPInvoke_Text}};
constexpr CPInvokeAction kGetDeviceCapabilities = {&kService,
                                                   "GetDeviceCapabilities",
                                                   kGetDeviceCapabilitiesIn,
                                                   1,
                                                   kGetDeviceCapabilitiesOut,
                                                   3,
                                                   &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kGetMediaInfoIn[] = {{"InstanceID", kCPInvoke_U32}};
constexpr CPInvokeArgument kGetMediaInfoOut[] = {{"NrTracks", kCPInvoke_U32},
                                                 {"MediaDuration", kCPInvoke_Text},
                                                 {"CurrentURI", kCPInvoke_Text},
                                                 {"CurrentURIMetaData", kCPInvoke_Text},
                                                 {"NextURI", kCPInvoke_Text},
                                                 {"NextURIMetaData", kCPInvoke_Text},
                                                 {"PlayMedium", kCPInvoke_Text},
                                                 {"RecordMedium", kCPInvoke_Text},
                                                 {"WriteStatus", kCPInvoke_Text}};
constexpr CPInvokeAction kGetMediaInfo = {
    &kService, "GetMediaInfo", kGetMediaInfoIn, 1, kGetMediaInfoOut, 9, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kGetPositionInfoIn[] = {{"InstanceID", kCPInvoke_U32}};
constexpr CPInvokeArgument kGetPositionInfoOut[] = {{"Track", kCPInvoke_U32},
                                                    {"TrackDuration", kCPInvoke_Text},
                                                    {"TrackMetaData", kCPInvoke_Text},
                                                    {"TrackURI", kCPInvoke_Text},
                                                    {"RelTime", kCPInvoke_Text},
                                                    {"AbsTime", kCPInvoke_Text},
                                                    {"RelCount", kCPInvoke_I32},
                                                    {"AbsCount", kCPInvoke_I32}};
constexpr CPInvokeAction kGetPositionInfo = {
    &kService, "GetPositionInfo", kGetPositionInfoIn, 1, kGetPositionInfoOut, 8, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kGetTransportInfoIn[] = {{"InstanceID", kCPInvoke_U32}};
constexpr CPInvokeArgument kGetTransportInfoOut[] = {{"CurrentTransportState", kCPInvoke_Text},
                                                     {"CurrentTransportStatus", kCPInvoke_Text},
                                                     {"CurrentSpeed", kCPInvoke_Text}};
constexpr CPInvokeAction kGetTransportInfo = {
    &kService, "GetTransportInfo", kGetTransportInfoIn, 1, kGetTransportInfoOut, 3, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kGetTransportSettingsIn[] = {{"InstanceID", kCPInvoke_U32}};
constexpr CPInvokeArgument kGetTransportSettingsOut[] = {{"PlayMode", kCPInvoke_Text},
                                                         {"RecQualityMode", kCPInvoke_Text}};
constexpr CPInvokeAction kGetTransportSettings = {
    &kService, "GetTransportSettings", kGetTransportSettingsIn, 1, kGetTransportSettingsOut, 2, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kNextIn[] = {{"InstanceID", kCPInvoke_U32}};
constexpr CPInvokeAction kNext = {&kService, "Next", kNextIn, 1, nullptr, 0, &CPInvoke_AVTransport_Next_Sink};

constexpr CPInvokeArgument kPauseIn[] = {{"InstanceID", kCPInvoke_U32}};
constexpr CPInvokeAction kPause = {&kService, "Pause", kPauseIn, 1, nullptr, 0, &CPInvoke_AVTransport_Pause_Sink};

constexpr CPInvokeArgument kPlayIn[] = {{"InstanceID", kCPInvoke_U32}, {"Speed", kCPInvoke_Text}};
constexpr CPInvokeAction kPlay = {&kService, "Play", kPlayIn, 2, nullptr, 0, &CPInvoke_AVTransport_Play_Sink};

constexpr CPInvokeArgument kPreviousIn[] = {{"InstanceID", kCPInvoke_U32}};
constexpr CPInvokeAction kPrevious = {
    &kService, "Previous", kPreviousIn, 1, nullptr, 0, &CPInvoke_AVTransport_Previous_Sink};

constexpr CPInvokeArgument kSeekIn[] = {
    {"InstanceID", kCPInvoke_U32}, {"Unit", kCPInvoke_Text}, {"Target", kCPInvoke_Text}};
constexpr CPInvokeAction kSeek = {&kService, "Seek", kSeekIn, 3, nullptr, 0, &CPInvoke_AVTransport_Seek_Sink};

constexpr CPInvokeArgument kSetAVTransportURIIn[] = {
    {"InstanceID", kCPInvoke_U32}, {"CurrentURI", kCPInvoke_Text}, {"CurrentURIMetaData", kCPInvoke_Text}};
constexpr CPInvokeAction kSetAVTransportURI = {
    &kService, "SetAVTransportURI", kSetAVTransportURIIn, 3, nullptr, 0, &CPInvoke_AVTransport_SetAVTransportURI_Sink};

constexpr CPInvokeArgument kSetNextAVTransportURIIn[] = {
    {"InstanceID", kCPInvoke_U32}, {"NextURI", kCPInvoke_Text}, {"NextURIMetaData", kCPInvoke_Text}};
constexpr CPInvokeAction kSetNextAVTransportURI = {&kService,
                                                   "SetNextAVTransportURI",
                                                   kSetNextAVTransportURIIn,
                                                   3,
                                                   nullptr,
                                                   0,
                                                   &CPInvoke_AVTransport_SetNextAVTransportURI_Sink};

constexpr CPInvokeArgument kSetPlayModeIn[] = {{"InstanceID", kCPInvoke_U32}, {"NewPlayMode", kCPInvoke_Text}};
constexpr CPInvokeAction kSetPlayMode = {
    &kService, "SetPlayMode", kSetPlayModeIn, 2, nullptr, 0, &CPInvoke_AVTransport_SetPlayMode_Sink};

constexpr CPInvokeArgument kStopIn[] = {{"InstanceID", kCPInvoke_U32}};
constexpr CPInvokeAction kStop = {&kService, "Stop", kStopIn, 1, nullptr, 0, &CPInvoke_AVTransport_Stop_Sink};

constexpr CPInvokeArgument kX_DLNA_GetBytePositionInfoIn[] = {{"InstanceID", kCPInvoke_U32}};
constexpr CPInvokeArgument kX_DLNA_GetBytePositionInfoOut[] = {
    {"TrackSize", kCPInvoke_Text}, {"RelByte", kCPInvoke_Text}, {"AbsByte", kCPInvoke_Text}};
constexpr CPInvokeAction kX_DLNA_GetBytePositionInfo = {&kService,
                                                        "X_DLNA_GetBytePositionInfo",
                                                        kX_DLNA_GetBytePositionInfoIn,
                                                        1,
                                                        kX_DLNA_GetBytePositionInfoOut,
                                                        3,
                                                        &CPInvoke_ResponseSink};

} // namespace

UPnPService* CP_GetService_AVTransport(UPnPDevice* aDevice)
{
    return CPInvoke_GetService(aDevice, &kService);
}

const char* CP_GetServiceName_AVTransport()
{
    return kService.mTypeNoVersion;
}

GenericCP_CP* AVTransport_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* aInit)
{
    return CPInvoke_CreateControlPoint(aChain, aInit);
}

void CPInvoke_AVTransport_GetCurrentTransportActions(UPnPService* aService,
                                                     CPInvoke_AVTransport_GetCurrentTransportActions_Callback aCallback,
                                                     void* aUser, uint32_t aInstanceID)
{
    CPInvoke_Call<kGetCurrentTransportActions>(aService, aCallback, aUser, aInstanceID);
}

void CPInvoke_AVTransport_GetDeviceCapabilities(UPnPService* aService,
                                                CPInvoke_AVTransport_GetDeviceCapabilities_Callback aCallback,
                                                void* aUser, uint32_t aInstanceID)
{
    CPInvoke_Call<kGetDeviceCapabilities>(aService, aCallback, aUser, aInstanceID);
}

void CPInvoke_AVTransport_GetMediaInfo(UPnPService* aService, CPInvoke_AVTransport_GetMediaInfo_Callback aCallback,
                                       void* aUser, uint32_t aInstanceID)
{
    CPInvoke_Call<kGetMediaInfo>(aService, aCallback, aUser, aInstanceID);
}

void CPInvoke_AVTransport_GetPositionInfo(UPnPService* aService,
                                          CPInvoke_AVTransport_GetPositionInfo_Callback aCallback, void* aUser,
                                          uint32_t aInstanceID)
{
    CPInvoke_Call<kGetPositionInfo>(aService, aCallback, aUser, aInstanceID);
}

void CPInvoke_AVTransport_GetTransportInfo(UPnPService* aService,
                                           CPInvoke_AVTransport_GetTransportInfo_Callback aCallback, void* aUser,
                                           uint32_t aInstanceID)
{
    CPInvoke_Call<kGetTransportInfo>(aService, aCallback, aUser, aInstanceID);
}

void CPInvoke_AVTransport_GetTransportSettings(UPnPService* aService,
                                               CPInvoke_AVTransport_GetTransportSettings_Callback aCallback,
                                               void* aUser, uint32_t aInstanceID)
{
    CPInvoke_Call<kGetTransportSettings>(aService, aCallback, aUser, aInstanceID);
}

void CPInvoke_AVTransport_Next(UPnPService* aService, CPInvoke_AVTransport_Next_Callback aCallback, void* aUser,
                               uint32_t aInstanceID)
{
    CPInvoke_Call<kNext>(aService, aCallback, aUser, aInstanceID);
}

void CPInvoke_AVTransport_Pause(UPnPService* aService, CPInvoke_AVTransport_Pause_Callback aCallback, void* aUser,
                                uint32_t aInstanceID)
{
    CPInvoke_Call<kPause>(aService, aCallback, aUser, aInstanceID);
}

void CPInvoke_AVTransport_Play(UPnPService* aService, CPInvoke_AVTransport_Play_Callback aCallback, void* aUser,
                               uint32_t aInstanceID, const char* aSpeed)
{
    CPInvoke_Call<kPlay>(aService, aCallback, aUser, aInstanceID, aSpeed);
}

void CPInvoke_AVTransport_Previous(UPnPService* aService, CPInvoke_AVTransport_Previous_Callback aCallback, void* aUser,
                                   uint32_t aInstanceID)
{
    CPInvoke_Call<kPrevious>(aService, aCallback, aUser, aInstanceID);
}

void CPInvoke_AVTransport_Seek(UPnPService* aService, CPInvoke_AVTransport_Seek_Callback aCallback, void* aUser,
                               uint32_t aInstanceID, const char* aUnit, const char* aTarget)
{
    CPInvoke_Call<kSeek>(aService, aCallback, aUser, aInstanceID, aUnit, aTarget);
}

void CPInvoke_AVTransport_SetAVTransportURI(UPnPService* aService,
                                            CPInvoke_AVTransport_SetAVTransportURI_Callback aCallback, void* aUser,
                                            uint32_t aInstanceID, const char* aCurrentURI,
                                            const char* aCurrentURIMetaData)
{
    CPInvoke_Call<kSetAVTransportURI>(aService, aCallback, aUser, aInstanceID, aCurrentURI, aCurrentURIMetaData);
}

void CPInvoke_AVTransport_SetNextAVTransportURI(UPnPService* aService,
                                                CPInvoke_AVTransport_SetNextAVTransportURI_Callback aCallback,
                                                void* aUser, uint32_t aInstanceID, const char* aNextURI,
                                                const char* aNextURIMetaData)
{
    CPInvoke_Call<kSetNextAVTransportURI>(aService, aCallback, aUser, aInstanceID, aNextURI, aNextURIMetaData);
}

void CPInvoke_AVTransport_SetPlayMode(UPnPService* aService, CPInvoke_AVTransport_SetPlayMode_Callback aCallback,
                                      void* aUser, uint32_t aInstanceID, const char* aNewPlayMode)
{
    CPInvoke_Call<kSetPlayMode>(aService, aCallback, aUser, aInstanceID, aNewPlayMode);
}

void CPInvoke_AVTransport_Stop(UPnPService* aService, CPInvoke_AVTransport_Stop_Callback aCallback, void* aUser,
                               uint32_t aInstanceID)
{
    CPInvoke_Call<kStop>(aService, aCallback, aUser, aInstanceID);
}

void CPInvoke_AVTransport_X_DLNA_GetBytePositionInfo(UPnPService* aService,
                                                     CPInvoke_AVTransport_X_DLNA_GetBytePositionInfo_Callback aCallback,
                                                     void* aUser, uint32_t aInstanceID)
{
    CPInvoke_Call<kX_DLNA_GetBytePositionInfo>(aService, aCallback, aUser, aInstanceID);
}
