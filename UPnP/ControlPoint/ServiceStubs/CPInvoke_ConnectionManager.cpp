#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ConnectionManager.h"

#include "UPnP/ControlPoint/ServiceStubs/CPInvokeTyped.h"

namespace {

constexpr CPInvokeService kService = {
    "urn:schemas-upnp-org:service:ConnectionManager:1", "urn:schemas-upnp-org:service:ConnectionManager", 0};

constexpr CPInvokeArgument kGetCurrentConnectionIDsOut[] = {{"ConnectionIDs", kCPInvoke_Text}};
constexpr CPInvokeAction kGetCurrentConnectionIDs = {
    &kService, "GetCurrentConnectionIDs", nullptr, 0, kGetCurrentConnectionIDsOut, 1, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kGetCurrentConnectionInfoIn[] = {{"ConnectionID", kCPInvoke_I32}};
constexpr CPInvokeArgument kGetCurrentConnectionInfoOut[] = {{"RcsID", kCPInvoke_I32},
                                                             {"AVTransportID", kCPInvoke_I32},
                                                             {"ProtocolInfo", kCPInvoke_Text},
                                                             {"PeerConnectionManager", kCPInvoke_Text},
                                                             {"PeerConnectionID", kCPInvoke_I32},
                                                             {"Direction", kCPInvoke_Text},
                                                             {"Status", kCPInvoke_Text}};
constexpr CPInvokeAction kGetCurrentConnectionInfo = {&kService,
                                                      "GetCurrentConnectionInfo",
                                                      kGetCurrentConnectionInfoIn,
                                                      1,
                                                      kGetCurrentConnectionInfoOut,
                                                      7,
                                                      &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kGetProtocolInfoOut[] = {{"Source", kCPInvoke_Text}, {"Sink", kCPInvoke_Text}};
constexpr CPInvokeAction kGetProtocolInfo = {
    &kService, "GetProtocolInfo", nullptr, 0, kGetProtocolInfoOut, 2, &CPInvoke_ResponseSink};

} // namespace

UPnPService* CP_GetService_ConnectionManager(UPnPDevice* aDevice)
{
    return CPInvoke_GetService(aDevice, &kService);
}

const char* CP_GetServiceName_ConnectionManager()
{
    return kService.mTypeNoVersion;
}

GenericCP_CP* ConnectionManager_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* aInit)
{
    return CPInvoke_CreateControlPoint(aChain, aInit);
}

void CPInvoke_ConnectionManager_GetCurrentConnectionIDs(
    UPnPService* aService, CPInvoke_ConnectionManager_GetCurrentConnectionIDs_Callback aCallback, void* aUser)
{
    CPInvoke_Call<kGetCurrentConnectionIDs>(aService, aCallback, aUser);
}

void CPInvoke_ConnectionManager_GetCurrentConnectionInfo(
    UPnPService* aService, CPInvoke_ConnectionManager_GetCurrentConnectionInfo_Callback aCallback, void* aUser,
    int32_t aConnectionID)
{
    CPInvoke_Call<kGetCurrentConnectionInfo>(aService, aCallback, aUser, aConnectionID);
}

void CPInvoke_ConnectionManager_GetProtocolInfo(UPnPService* aService,
                                                CPInvoke_ConnectionManager_GetProtocolInfo_Callback aCallback,
                                                void* aUser)
{
    CPInvoke_Call<kGetProtocolInfo>(aService, aCallback, aUser);
}
