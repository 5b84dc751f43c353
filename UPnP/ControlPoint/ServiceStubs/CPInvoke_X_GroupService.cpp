#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_X_GroupService.h"

#include "UPnP/ControlPoint/ServiceStubs/CPInvokeTyped.h"

// The response parsers, exported by name.
CPINVOKE_DEFINE_SINK(CPInvoke_X_GroupService_GetGroupCapabilities_Sink)
CPINVOKE_DEFINE_SINK(CPInvoke_X_GroupService_GetGroupInfo_Sink)
CPINVOKE_DEFINE_SINK(CPInvoke_X_GroupService_SetGroupInfo_Sink)

namespace {

constexpr CPInvokeService kService = {
    "urn:schemas-zolt-com:service:X_GroupService:1", "urn:schemas-zolt-com:service:X_GroupService", 0};

constexpr CPInvokeArgument kGetGroupCapabilitiesIn[] = {{"GroupID", kCPInvoke_Text}};
constexpr CPInvokeArgument kGetGroupCapabilitiesOut[] = {{"Capabilities", kCPInvoke_Text}};
constexpr CPInvokeAction kGetGroupCapabilities = {
    &kService, "GetGroupCapabilities", kGetGroupCapabilitiesIn, 1, kGetGroupCapabilitiesOut, 1,
    &CPInvoke_X_GroupService_GetGroupCapabilities_Sink};

constexpr CPInvokeArgument kGetGroupInfoIn[] = {{"GroupID", kCPInvoke_Text}};
constexpr CPInvokeArgument kGetGroupInfoOut[] = {{"GroupInfo", kCPInvoke_Text}};
constexpr CPInvokeAction kGetGroupInfo = {
    &kService, "GetGroupInfo", kGetGroupInfoIn, 1, kGetGroupInfoOut, 1, &CPInvoke_X_GroupService_GetGroupInfo_Sink};

constexpr CPInvokeArgument kSetGroupInfoIn[] = {{"GroupID", kCPInvoke_Text}, {"GroupInfo", kCPInvoke_Text}};
constexpr CPInvokeAction kSetGroupInfo = {
    &kService, "SetGroupInfo", kSetGroupInfoIn, 2, nullptr, 0, &CPInvoke_X_GroupService_SetGroupInfo_Sink};

} // namespace

UPnPService* CP_GetService_X_GroupService(UPnPDevice* aDevice)
{
    return CPInvoke_GetService(aDevice, &kService);
}

const char* CP_GetServiceName_X_GroupService()
{
    return kService.mTypeNoVersion;
}

GenericCP_CP* X_GroupService_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* aInit)
{
    return CPInvoke_CreateControlPoint(aChain, aInit);
}

void CPInvoke_X_GroupService_GetGroupCapabilities(UPnPService* aService,
                                                  CPInvoke_X_GroupService_GetGroupCapabilities_Callback aCallback,
                                                  void* aUser, const char* aGroupID)
{
    CPInvoke_Call<kGetGroupCapabilities>(aService, aCallback, aUser, aGroupID);
}

void CPInvoke_X_GroupService_GetGroupInfo(UPnPService* aService,
                                          CPInvoke_X_GroupService_GetGroupInfo_Callback aCallback, void* aUser,
                                          const char* aGroupID)
{
    CPInvoke_Call<kGetGroupInfo>(aService, aCallback, aUser, aGroupID);
}

void CPInvoke_X_GroupService_SetGroupInfo(UPnPService* aService,
                                          CPInvoke_X_GroupService_SetGroupInfo_Callback aCallback, void* aUser,
                                          const char* aGroupID, const char* aGroupInfo)
{
    CPInvoke_Call<kSetGroupInfo>(aService, aCallback, aUser, aGroupID, aGroupInfo);
}
