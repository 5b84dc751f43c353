#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_X_ServiceManager.h"

#include "UPnP/ControlPoint/ServiceStubs/CPInvokeTyped.h"

// Sinks of the actions without out-arguments, exported by name.
CPINVOKE_DEFINE_SINK(CPInvoke_X_ServiceManager_PerformAction_Sink)
CPINVOKE_DEFINE_SINK(CPInvoke_X_ServiceManager_SetProperty_Sink)

namespace {

constexpr CPInvokeService kService = {
    "urn:schemas-zolt-com:service:X_ServiceManager:1", "urn:schemas-zolt-com:service:X_ServiceManager", 0};

constexpr CPInvokeArgument kGetPropertyIn[] = {
    {"ServiceID", kCPInvoke_Text}, {"Property", kCPInvoke_Text}, {"Parameters", kCPInvoke_Text}};
constexpr CPInvokeArgument kGetPropertyOut[] = {{"Value", kCPInvoke_Text}};
constexpr CPInvokeAction kGetProperty = {
    &kService, "GetProperty", kGetPropertyIn, 3, kGetPropertyOut, 1, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kPerformActionIn[] = {
    {"ServiceID", kCPInvoke_Text}, {"ActionID", kCPInvoke_Text}, {"Parameter", kCPInvoke_Text}};
constexpr CPInvokeAction kPerformAction = {
    &kService, "PerformAction", kPerformActionIn, 3, nullptr, 0, &CPInvoke_X_ServiceManager_PerformAction_Sink};

constexpr CPInvokeArgument kSetPropertyIn[] = {{"ServiceID", kCPInvoke_Text},
                                               {"PropertyID", kCPInvoke_Text},
                                               {"Parameter", kCPInvoke_Text},
                                               {"PropertyValue", kCPInvoke_Text}};
constexpr CPInvokeAction kSetProperty = {
    &kService, "SetProperty", kSetPropertyIn, 4, nullptr, 0, &CPInvoke_X_ServiceManager_SetProperty_Sink};

} // namespace

UPnPService* CP_GetService_X_ServiceManager(UPnPDevice* aDevice)
{
    return CPInvoke_GetService(aDevice, &kService);
}

const char* CP_GetServiceName_X_ServiceManager()
{
    return kService.mTypeNoVersion;
}

GenericCP_CP* X_ServiceManager_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* aInit)
{
    return CPInvoke_CreateControlPoint(aChain, aInit);
}

void CPInvoke_X_ServiceManager_GetProperty(UPnPService* aService,
                                           CPInvoke_X_ServiceManager_GetProperty_Callback aCallback, void* aUser,
                                           const char* aServiceID, const char* aProperty, const char* aParameters)
{
    CPInvoke_Call<kGetProperty>(aService, aCallback, aUser, aServiceID, aProperty, aParameters);
}

void CPInvoke_X_ServiceManager_PerformAction(UPnPService* aService,
                                             CPInvoke_X_ServiceManager_PerformAction_Callback aCallback, void* aUser,
                                             const char* aServiceID, const char* aActionID, const char* aParameter)
{
    CPInvoke_Call<kPerformAction>(aService, aCallback, aUser, aServiceID, aActionID, aParameter);
}

void CPInvoke_X_ServiceManager_SetProperty(UPnPService* aService,
                                           CPInvoke_X_ServiceManager_SetProperty_Callback aCallback, void* aUser,
                                           const char* aServiceID, const char* aPropertyID, const char* aParameter,
                                           const char* aPropertyValue)
{
    CPInvoke_Call<kSetProperty>(aService, aCallback, aUser, aServiceID, aPropertyID, aParameter, aPropertyValue);
}
