#include "UPnP/ControlPoint/X_MS_MediaReceiverRegistrar/Ondex_X_MS_MediaReceiverRegistrar.h"

#include <cstring>

#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/MediaServer/ContentServerCommands.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_X_MS_MediaReceiverRegistrar.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/ServiceCallbackData.h"
#include "platform/zoLog/zoConvert.h"
#include "platform/zoLog/zoLog.h"

namespace {
enum { kLogModule = 5 };

enum Position { kGranted, kDenied, kSucceeded, kRevoked };

void OnEvent(UPnPService* aService, const char* aValue, Position aPosition, const char* aFormat)
{
    if (aService == nullptr || aValue == nullptr)
        return;
    zoLog(kzoLog_Info, kLogModule, aFormat, aService->mDevice->mFriendlyName, aValue);
    uint32_t number = 0;
    if (zoConvert_strntouint32(aValue, strlen(aValue), &number) != 0)
        return;
    Ondex_X_MS_MediaReceiverRegistrar_ProcessEvent(aService, aPosition == kGranted ? &number : nullptr,
                                                   aPosition == kDenied ? &number : nullptr,
                                                   aPosition == kSucceeded ? &number : nullptr,
                                                   aPosition == kRevoked ? &number : nullptr);
}
} // namespace

void Ondex_X_MS_MediaReceiverRegistrar_IsAuthorized(UPnPDevice* aDevice, CmdIsAuthorized* aCommand)
{
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    CPInvoke_X_MS_MediaReceiverRegistrar_IsAuthorized(CP_GetService_X_MS_MediaReceiverRegistrar(aDevice),
                                                      Ondex_CB_X_MS_MediaReceiverRegistrar_IsAuthorized, data,
                                                      aCommand->mDeviceID.c_str());
}

void Ondex_X_MS_MediaReceiverRegistrar_IsValidated(UPnPDevice* aDevice, CmdIsValidated* aCommand)
{
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    CPInvoke_X_MS_MediaReceiverRegistrar_IsValidated(CP_GetService_X_MS_MediaReceiverRegistrar(aDevice),
                                                     Ondex_CB_X_MS_MediaReceiverRegistrar_IsValidated, data,
                                                     aCommand->mDeviceID.c_str());
}

void Ondex_CB_X_MS_MediaReceiverRegistrar_IsAuthorized(UPnPService*, int aError, void* aData, int32_t aResult)
{
    UPnPServiceCallbackData* data = static_cast<UPnPServiceCallbackData*>(aData);
    UPnPCommand* command = data->GetCommand();
    if (command != nullptr) {
        static_cast<CmdIsAuthorized*>(command)->mResult = aResult;
        data->SetCompleted(aError);
    }
    delete data;
}

void Ondex_CB_X_MS_MediaReceiverRegistrar_IsValidated(UPnPService*, int aError, void* aData, int32_t aResult)
{
    UPnPServiceCallbackData* data = static_cast<UPnPServiceCallbackData*>(aData);
    UPnPCommand* command = data->GetCommand();
    if (command != nullptr) {
        static_cast<CmdIsValidated*>(command)->mResult = aResult;
        data->SetCompleted(aError);
    }
    delete data;
}

void Ondex_EventCB_X_MS_MediaReceiverRegistrar_AuthorizationGrantedUpdateID(UPnPService* aService, const char* aValue)
{
    OnEvent(aService, aValue, kGranted, "Event from %s/X_MSMediaReceiverRegistrar/AuthorizationGrantedUpdateID: %s\n");
}

void Ondex_EventCB_X_MS_MediaReceiverRegistrar_AuthorizationDeniedUpdateID(UPnPService* aService, const char* aValue)
{
    OnEvent(aService, aValue, kDenied, "Event from %s/X_MSMediaReceiverRegistrar/AuthorizationDeniedUpdateID: %s\n");
}

void Ondex_EventCB_X_MS_MediaReceiverRegistrar_ValidationSucceededUpdateID(UPnPService* aService, const char* aValue)
{
    OnEvent(aService, aValue, kSucceeded,
            "Event from %s/X_MSMediaReceiverRegistrar/ValidationSucceededUpdateID: %s\n");
}

void Ondex_EventCB_X_MS_MediaReceiverRegistrar_ValidationRevokedUpdateID(UPnPService* aService, const char* aValue)
{
    OnEvent(aService, aValue, kRevoked, "Event from %s/X_MSMediaReceiverRegistrar/ValidationRevokedUpdateID: %s\n");
}

void Ondex_X_MS_MediaReceiverRegistrar_ProcessEvent(UPnPService* aService, const uint32_t* aGranted,
                                                    const uint32_t* aDenied, const uint32_t* aSucceeded,
                                                    const uint32_t* aRevoked)
{
    UPnPDevice* device = aService->mDevice;
    UPnPCommand* command = OndexContext::GetNewCommand(device, kCmdContentServerMediaReceiverRegistrarUpdated_ID);
    if (command == nullptr)
        return;
    CmdContentServerMediaReceiverRegistrarUpdated* update =
        static_cast<CmdContentServerMediaReceiverRegistrarUpdated*>(command);
    if (aGranted != nullptr) {
        update->mAuthorizationGrantedUpdateID = *aGranted;
        update->mEventIDs |= CmdContentServerMediaReceiverRegistrarUpdated::kGranted;
    }
    if (aDenied != nullptr) {
        update->mAuthorizationDeniedUpdateID = *aDenied;
        update->mEventIDs |= CmdContentServerMediaReceiverRegistrarUpdated::kDenied;
    }
    if (aSucceeded != nullptr) {
        update->mValidationSucceededUpdateID = *aSucceeded;
        update->mEventIDs |= CmdContentServerMediaReceiverRegistrarUpdated::kSucceeded;
    }
    if (aRevoked != nullptr) {
        update->mValidationRevokedUpdateID = *aRevoked;
        update->mEventIDs |= CmdContentServerMediaReceiverRegistrarUpdated::kRevoked;
    }
    OndexContext::SetCommandCompleted(device, command, kOndexStatus_OK, true);
}
