/*
 * Reads a renderer's group capabilities and group information during discovery, and later runs the
 * group commands. Discovery is a chain: the start hook asks for the capabilities, their callback
 * asks for the information of the active one, and the last step reached ends the discovery. The
 * results are kept on the device, which owns them. Commands take a separate path, where a callback
 * data object links each request to its command and is deleted by the callback.
 */
#include "UPnP/ControlPoint/X_GroupService/Ondex_X_GroupService.h"

#include "UPnP/ControlPoint/ConnectionManager/Ondex_ProbeStep.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_X_GroupService.h"
#include "UPnP/ControlPoint/Stack/ServiceCallbackData.h"
#include "UPnP/ControlPoint/X_GroupService/X_GroupServiceCommands.h"
#include "platform/UPnPUtil/UPnPGroup.h"
#include "platform/zoLog/zoMemory.h"

namespace {

// The service record keeps a pointer to this text and its free function doesn't release it, so it
// must have static storage.
const char kServiceInfoName[] = "X_GroupService";

void SetCapabilities(UPnPDevice* aDevice, UPnPGroupCapabilities* aCapabilities)
{
    // The previous set is freed, so pointers into it, such as an active entry or a grouped UDN,
    // are invalid after this call.
    UPnPGroupCapabilities_Delete(static_cast<UPnPGroupCapabilities*>(aDevice->mGroupCapabilities));
    aDevice->mGroupCapabilities = aCapabilities;
}

void SetInfo(UPnPDevice* aDevice, UPnPGroupInfo* anInfo)
{
    // The device holds one group record at a time; a pointer taken from it earlier must not be
    // used after this.
    UPnPGroupInfo_Delete(static_cast<UPnPGroupInfo*>(aDevice->mGroupInfo));
    aDevice->mGroupInfo = anInfo;
}

} // namespace

UPnPServiceInfo* UPnPX_GroupServiceInfo_New()
{
    // Comes from the zo allocator, zeroed, and must go back through zoFree, not delete.
    UPnPX_GroupServiceInfo* info =
        static_cast<UPnPX_GroupServiceInfo*>(zoMallocZeroed(sizeof(UPnPX_GroupServiceInfo)));
    info->mHead.mName = kServiceInfoName;
    info->mHead.mFree = &UPnPX_GroupServiceInfo_Free;
    info->mHead.mStart = &UPnPX_GroupServiceInfo_Start;
    return &info->mHead;
}

void UPnPX_GroupServiceInfo_Free(UPnPServiceInfo* anInfo)
{
    // Gets the address of the head but frees the whole record, so mHead must stay its first
    // member.
    zoFree(anInfo);
}

void UPnPX_GroupServiceInfo_Start(UPnPDevice* aDevice)
{
    UPnPService* service = CP_GetService_X_GroupService(aDevice);
    // A renderer without the service is no failure: its step ends at once with OK, as no callback
    // will come to end it.
    if (service == nullptr) {
        UPnPDeviceInfo_EndOfDiscovery(aDevice, kOndexStatus_OK);
        return;
    }
    Ondex_X_GroupService_DiscoverGroupCapabilities(aDevice, service);
}

void Ondex_X_GroupService_DiscoverGroupCapabilities(UPnPDevice* aDevice, UPnPService* aService)
{
    // Discovery passes the device itself as user data, so its callbacks have nothing to delete,
    // unlike those of the commands.
    CPInvoke_X_GroupService_GetGroupCapabilities(aService, &Ondex_X_GroupService_CB_DiscoveryGroupCapabilities,
                                                 aDevice, "");
}

void Ondex_X_GroupService_DiscoverGroupInfo(UPnPDevice* aDevice, UPnPService* aService, const char* aGroupID)
{
    CPInvoke_X_GroupService_GetGroupInfo(aService, &Ondex_X_GroupService_CB_DiscoveryGroupInfo, aDevice, aGroupID);
}

void Ondex_X_GroupService_CB_DiscoveryGroupCapabilities(UPnPService* aService, int aError, void* aUser,
                                                        const char* aCapabilities)
{
    UPnPDevice* device = static_cast<UPnPDevice*>(aUser);
    if (aError == kOndexStatus_OK) {
        UPnPGroupCapabilities* capabilities = UPnPGroupCapabilities_New(aCapabilities);
        // Stored before the active entry is looked up, so the device owns the set that the entry
        // points into while the next request is made.
        SetCapabilities(device, capabilities);
        const UPnPGroupCapability* active = UPnPGroupCapabilities_GetActive(capabilities);
        // Without a named active capability there is no group to ask about, and discovery ends
        // below with the capabilities alone.
        if (active != nullptr && active->mName != nullptr) {
            Ondex_X_GroupService_DiscoverGroupInfo(device, aService, active->mName);
            // The information callback ends the discovery on this path; falling through would end
            // it here while that request is still open.
            return;
        }
    }
    // Reached on an error too, in which case the device keeps the capabilities it had.
    UPnPDeviceInfo_EndOfDiscovery(device, Ondex_ProbeStep_Error(aError));
}

void Ondex_X_GroupService_CB_DiscoveryGroupInfo(UPnPService*, int aError, void* aUser, const char* aGroupInfo)
{
    UPnPDevice* device = static_cast<UPnPDevice*>(aUser);
    if (aError == kOndexStatus_OK) {
        // Looked up again from the device, since the reply brings only the document. The
        // capability's name goes into the new record, where it later selects the grouped UDNs.
        const UPnPGroupCapability* active =
            UPnPGroupCapabilities_GetActive(static_cast<UPnPGroupCapabilities*>(device->mGroupCapabilities));
        SetInfo(device, UPnPGroupInfo_New(active != nullptr ? active->mName : nullptr, aGroupInfo));
    }
    UPnPDeviceInfo_EndOfDiscovery(device, Ondex_ProbeStep_Error(aError));
}

void Ondex_X_GroupService_GetGroupInfo(UPnPDevice* aDevice, CmdXGroupServiceGetGroupInfo* aCommand)
{
    // Carries the device and the command to the callback, which deletes it. Each request needs its
    // own object.
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    CPInvoke_X_GroupService_GetGroupInfo(CP_GetService_X_GroupService(aDevice), &Ondex_X_GroupService_CB_GetGroupInfo,
                                         data, aCommand->mGroupID.c_str());
}

void Ondex_X_GroupService_GetGroupCapabilities(UPnPDevice* aDevice, CmdXGroupServiceGetGroupCapabilities* aCommand)
{
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    // The callback casts the command to the type passed here, so each callback must stay paired
    // with its own request.
    CPInvoke_X_GroupService_GetGroupCapabilities(CP_GetService_X_GroupService(aDevice),
                                                 &Ondex_X_GroupService_CB_GetGroupCapabilities, data,
                                                 aCommand->mGroupID.c_str());
}

void Ondex_X_GroupService_SetGroupInfo(UPnPDevice* aDevice, CmdXGroupServiceSetGroupInfo* aCommand)
{
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    CPInvoke_X_GroupService_SetGroupInfo(CP_GetService_X_GroupService(aDevice), &Ondex_X_GroupService_CB_SetGroupInfo,
                                         data, aCommand->mGroupID.c_str(), aCommand->mGroupInfo.c_str());
}

void Ondex_X_GroupService_SetGroupInfoCommit(UPnPDevice* aDevice, CmdXGroupServiceSetGroupInfoCommit* aCommand)
{
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    // Sends the same action as SetGroupInfo and shares its callback; only the command type
    // differs.
    CPInvoke_X_GroupService_SetGroupInfo(CP_GetService_X_GroupService(aDevice), &Ondex_X_GroupService_CB_SetGroupInfo,
                                         data, aCommand->mGroupID.c_str(), aCommand->mGroupInfo.c_str());
}

void Ondex_X_GroupService_CB_GetGroupInfo(UPnPService*, int aError, void* aData, const char* aGroupInfo)
{
    UPnPServiceCallbackData* data = static_cast<UPnPServiceCallbackData*>(aData);
    UPnPCommand* command = data->GetCommand();
    // Without a command the reply is dropped, but the callback data must still be deleted.
    if (command != nullptr) {
        // The text is stored before the command completes, so whoever is told of the completion
        // finds it there. A null text leaves the field as it was.
        if (aGroupInfo != nullptr)
            static_cast<CmdXGroupServiceGetGroupInfo*>(command)->mGroupInfo = aGroupInfo;
        data->SetCompleted(aError);
    }
    delete data;
}

void Ondex_X_GroupService_CB_GetGroupCapabilities(UPnPService*, int aError, void* aData, const char* aCapabilities)
{
    UPnPServiceCallbackData* data = static_cast<UPnPServiceCallbackData*>(aData);
    UPnPCommand* command = data->GetCommand();
    if (command != nullptr) {
        // On an error without text the command still completes with that error, its capabilities
        // untouched.
        if (aCapabilities != nullptr)
            static_cast<CmdXGroupServiceGetGroupCapabilities*>(command)->mCapabilities = aCapabilities;
        data->SetCompleted(aError);
    }
    delete data;
}

void Ondex_X_GroupService_CB_SetGroupInfo(UPnPService*, int aError, void* aData)
{
    UPnPServiceCallbackData* data = static_cast<UPnPServiceCallbackData*>(aData);
    // The reply has no text to store, so the command's type doesn't matter and both set commands
    // can end here.
    data->SetCompleted(aError);
    delete data;
}
