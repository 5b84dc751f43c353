#include "UPnP/ControlPoint/RemoteUIServer/Ondex_RUIServer.h"

#include "UPnP/ControlPoint/RemoteUIServerDevice/RUIServer.h"
#include "UPnP/ControlPoint/RemoteUIServerDevice/RUIServerApplicationList.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_RemoteUIServer.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/ServiceCallbackData.h"
#include "platform/zoLog/zoLog.h"

#include <cstring>

namespace {
enum { kRUIServer_LogModule = 95 };
}

const GenericCP_EventVariable Ondex_RUIServer_Event[] = {
    {"UIListingUpdate", 15, &Ondex_RemoteUIServer_CB_Event_UIListingUpdate}, {nullptr, 0, nullptr}};

void Ondex_RemoteUIServer_GetCompatibleUIs(UPnPDevice* aDevice, CmdRUIServerGetCompatibleUIs* aCommand)
{
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    CPInvoke_RemoteUIServer_GetCompatibleUIs(CP_GetService_RemoteUIServer(aDevice),
                                             &Ondex_RemoteUIServer_CB_GetCompatibleUIs, data,
                                             aCommand->mInputDeviceProfile.c_str(), aCommand->mUIFilter.c_str());
}

void Ondex_RemoteUIServer_SetUILifetime(UPnPDevice* aDevice, CmdRUIServerSetUILifetime* aCommand)
{
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    // Sent signed: 0xFFFFFFFF goes out as -1.
    const int32_t lifetime = (int32_t)(uint32_t)aCommand->mLifetime;
    CPInvoke_RemoteUIServer_SetUILifetime(CP_GetService_RemoteUIServer(aDevice),
                                          &Ondex_RemoteUIServer_CB_SetUILifetime, data, aCommand->mUI.c_str(),
                                          lifetime);
}

void Ondex_RemoteUIServer_CB_GetCompatibleUIs(UPnPService* aService, int anError, void* aUser,
                                              const char* aUIListing)
{
    UPnPServiceCallbackData* data = static_cast<UPnPServiceCallbackData*>(aUser);
    CmdRUIServerGetCompatibleUIs* command = static_cast<CmdRUIServerGetCompatibleUIs*>(data->GetCommand());
    if (command == nullptr) {
        delete data;
        return;
    }
    if (anError == kOndexStatus_OK) {
        // Already unescaped once by the answer reader: the listing as the
        // server wrote it, whose own entities the parser decodes.
        command->mUIListing = aUIListing != nullptr ? aUIListing : "";
        const char* base = aService != nullptr && aService->mDevice != nullptr ? aService->mDevice->mLocationURL
                                                                               : nullptr;
        command->mApplicationList = new RUIServerApplicationList(command->mUIListing.c_str(), base);
    }
    data->SetCompleted(anError);
    delete data;
}

void Ondex_RemoteUIServer_CB_SetUILifetime(UPnPService*, int anError, void* aUser)
{
    UPnPServiceCallbackData* data = static_cast<UPnPServiceCallbackData*>(aUser);
    data->SetCompleted(anError);
    delete data;
}

void Ondex_RemoteUIServer_CB_Event_UIListingUpdate(UPnPService* aService, const char* aValue)
{
    UPnPDevice* device = aService->mDevice;
    const char* value = aValue != nullptr ? aValue : "";
    zoLog(kzoLog_Info, kRUIServer_LogModule, "Event from %s/RemoteUIServer/UIListingUpdate: %s\n",
          device->mFriendlyName != nullptr ? device->mFriendlyName : "", value);
    UPnPCommand* command = OndexContext::GetNewCommand(device, kCmdRUIServerUIListingUpdate_ID);
    if (command == nullptr)
        return;
    size_t length = strlen(value);
    if (length > kCmdRUIServerUIListingUpdate_MaxValue)
        length = kCmdRUIServerUIListingUpdate_MaxValue;
    static_cast<CmdRUIServerUIListingUpdate*>(command)->mUIListingUpdate = zoCString(value, (unsigned)length);
    OndexContext::SetCommandCompleted(device, command, kOndexStatus_OK, true);
}
