#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_X_MS_MediaReceiverRegistrar.h"

#include "UPnP/ControlPoint/ServiceStubs/CPInvokeTyped.h"

namespace {

constexpr CPInvokeService kService = {"urn:microsoft.com:service:X_MS_MediaReceiverRegistrar:1",
                                      "urn:microsoft.com:service:X_MS_MediaReceiverRegistrar",
                                      0};

constexpr CPInvokeArgument kIsAuthorizedIn[] = {{"DeviceID", kCPInvoke_Text}};
constexpr CPInvokeArgument kIsAuthorizedOut[] = {{"Result", kCPInvoke_I32}};
constexpr CPInvokeAction kIsAuthorized = {
    &kService, "IsAuthorized", kIsAuthorizedIn, 1, kIsAuthorizedOut, 1, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kIsValidatedIn[] = {{"DeviceID", kCPInvoke_Text}};
constexpr CPInvokeArgument kIsValidatedOut[] = {{"Result", kCPInvoke_I32}};
constexpr CPInvokeAction kIsValidated = {
    &kService, "IsValidated", kIsValidatedIn, 1, kIsValidatedOut, 1, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kRegisterDeviceIn[] = {{"RegistrationReqMsg", kCPInvoke_Base64}};
constexpr CPInvokeArgument kRegisterDeviceOut[] = {{"RegistrationRespMsg", kCPInvoke_Base64}};
constexpr CPInvokeAction kRegisterDevice = {
    &kService, "RegisterDevice", kRegisterDeviceIn, 1, kRegisterDeviceOut, 1, &CPInvoke_ResponseSink};

} // namespace

UPnPService* CP_GetService_X_MS_MediaReceiverRegistrar(UPnPDevice* aDevice)
{
    return CPInvoke_GetService(aDevice, &kService);
}

const char* CP_GetServiceName_X_MS_MediaReceiverRegistrar()
{
    return kService.mTypeNoVersion;
}

GenericCP_CP* X_MS_MediaReceiverRegistrar_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* aInit)
{
    return CPInvoke_CreateControlPoint(aChain, aInit);
}

void CPInvoke_X_MS_MediaReceiverRegistrar_IsAuthorized(
    UPnPService* aService, CPInvoke_X_MS_MediaReceiverRegistrar_IsAuthorized_Callback aCallback, void* aUser,
    const char* aDeviceID)
{
    CPInvoke_Call<kIsAuthorized>(aService, aCallback, aUser, aDeviceID);
}

void CPInvoke_X_MS_MediaReceiverRegistrar_IsValidated(
    UPnPService* aService, CPInvoke_X_MS_MediaReceiverRegistrar_IsValidated_Callback aCallback, void* aUser,
    const char* aDeviceID)
{
    CPInvoke_Call<kIsValidated>(aService, aCallback, aUser, aDeviceID);
}

void CPInvoke_X_MS_MediaReceiverRegistrar_RegisterDevice(
    UPnPService* aService, CPInvoke_X_MS_MediaReceiverRegistrar_RegisterDevice_Callback aCallback, void* aUser,
    const unsigned char* aRegistrationReqMsg, int aRegistrationReqMsgLength)
{
    CPInvoke_Call<kRegisterDevice>(aService, aCallback, aUser, aRegistrationReqMsg, aRegistrationReqMsgLength);
}
