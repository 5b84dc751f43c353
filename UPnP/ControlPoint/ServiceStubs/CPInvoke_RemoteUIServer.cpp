#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_RemoteUIServer.h"

#include "UPnP/ControlPoint/ServiceStubs/CPInvokeTyped.h"

// Sinks of the actions without out-arguments, exported by name.
CPINVOKE_DEFINE_SINK(CPInvoke_RemoteUIServer_SetUILifetime_Sink)

namespace {

constexpr CPInvokeService kService = {
    "urn:schemas-upnp-org:service:RemoteUIServer:1", "urn:schemas-upnp-org:service:RemoteUIServer", 0};

constexpr CPInvokeArgument kGetCompatibleUIsIn[] = {{"InputDeviceProfile", kCPInvoke_Text},
                                                    {"UIFilter", kCPInvoke_Text}};
constexpr CPInvokeArgument kGetCompatibleUIsOut[] = {{"UIListing", kCPInvoke_Text}};
constexpr CPInvokeAction kGetCompatibleUIs = {
    &kService, "GetCompatibleUIs", kGetCompatibleUIsIn, 2, kGetCompatibleUIsOut, 1, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kSetUILifetimeIn[] = {{"UI", kCPInvoke_Text}, {"Lifetime", kCPInvoke_I32}};
constexpr CPInvokeAction kSetUILifetime = {
    &kService, "SetUILifetime", kSetUILifetimeIn, 2, nullptr, 0, &CPInvoke_RemoteUIServer_SetUILifetime_Sink};

} // namespace

UPnPService* CP_GetService_RemoteUIServer(UPnPDevice* aDevice)
{
    return CPInvoke_GetService(aDevice, &kService);
}

const char* CP_GetServiceName_RemoteUIServer()
{
    return kService.mTypeNoVersion;
}

GenericCP_CP* RemoteUIServer_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* aInit)
{
    return CPInvoke_CreateControlPoint(aChain, aInit);
}

GenericCP_CP* RemoteUIServerDevice_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* aInit)
{
    return CPInvoke_CreateControlPoint(aChain, aInit);
}

void CPInvoke_RemoteUIServer_GetCompatibleUIs(UPnPService* aService,
                                              CPInvoke_RemoteUIServer_GetCompatibleUIs_Callback aCallback, void* aUser,
                                              const char* aInputDeviceProfile, const char* aUIFilter)
{
    CPInvoke_Call<kGetCompatibleUIs>(aService, aCallback, aUser, aInputDeviceProfile, aUIFilter);
}

void CPInvoke_RemoteUIServer_SetUILifetime(UPnPService* aService,
                                           CPInvoke_RemoteUIServer_SetUILifetime_Callback aCallback, void* aUser,
                                           const char* aUI, int32_t aLifetime)
{
    CPInvoke_Call<kSetUILifetime>(aService, aCallback, aUser, aUI, aLifetime);
}
