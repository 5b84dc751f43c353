/*
 * Turns service-manager commands into service calls and the answers into command completions. Each
 * wrapper ties device and command together in a heap-allocated callback record and passes it as
 * the call's user pointer; the matching callback completes the command through that record and
 * then deletes it. The event handler takes a separate path: it has no waiting command, so it
 * creates new ones from the event text and posts them already completed.
 */
#include "UPnP/ControlPoint/X_ServiceManager/Ondex_X_ServiceManager.h"

#include <cstring>

#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_X_ServiceManager.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/ServiceCallbackData.h"
#include "UPnP/ControlPoint/X_ServiceManager/X_ServiceManagerCommands.h"
#include "platform/ILib/ILibStringParsers.h"
#include "platform/zoLog/zoConvert.h"
#include "platform/zoLog/zoLog.h"

namespace {
enum { kLogModule = 5 };

// The length is taken with sizeof minus 1, so this must stay an array and not become a pointer.
const char kUpdating[] = "updating";
} // namespace

void Ondex_X_ServiceManager_PerformAction(UPnPDevice* aDevice, CmdXServiceManagerPerformAction* aCommand)
{
    // Ownership passes to the callback, which deletes the record, so nothing here may use it after
    // the invoke call.
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    CPInvoke_X_ServiceManager_PerformAction(CP_GetService_X_ServiceManager(aDevice), Ondex_CB_X_ServiceManager_Action,
                                            data, aCommand->mServiceID.c_str(), aCommand->mActionID.c_str(),
                                            aCommand->mParameter.c_str());
}

void Ondex_X_ServiceManager_SetProperty(UPnPDevice* aDevice, CmdXServiceManagerSetProperty* aCommand)
{
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    // Setting a property has no result text, so it shares its callback with PerformAction.
    CPInvoke_X_ServiceManager_SetProperty(CP_GetService_X_ServiceManager(aDevice), Ondex_CB_X_ServiceManager_Action,
                                          data, aCommand->mServiceID.c_str(), aCommand->mPropertyID.c_str(),
                                          aCommand->mParameter.c_str(), aCommand->mPropertyValue.c_str());
}

void Ondex_X_ServiceManager_GetProperty(UPnPDevice* aDevice, CmdXServiceManagerGetProperty* aCommand)
{
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    CPInvoke_X_ServiceManager_GetProperty(CP_GetService_X_ServiceManager(aDevice),
                                          Ondex_CB_X_ServiceManager_GetProperty, data, aCommand->mServiceID.c_str(),
                                          aCommand->mProperty.c_str(), aCommand->mParameters.c_str());
}

void Ondex_CB_X_ServiceManager_Action(UPnPService*, int aError, void* aData)
{
    UPnPServiceCallbackData* data = static_cast<UPnPServiceCallbackData*>(aData);
    data->SetCompleted(aError);
    delete data;
}

void Ondex_CB_X_ServiceManager_GetProperty(UPnPService*, int aError, void* aData, const char* aValue)
{
    UPnPServiceCallbackData* data = static_cast<UPnPServiceCallbackData*>(aData);
    UPnPCommand* command = data->GetCommand();
    if (command != nullptr) {
        // The value is stored before the completion, so a receiver of the completed command finds
        // it. A null value leaves mValue as it was, and the command still completes with aError.
        if (aValue != nullptr)
            static_cast<CmdXServiceManagerGetProperty*>(command)->mValue = aValue;
        data->SetCompleted(aError);
    }
    // Outside the test on purpose: the record must also be released when it no longer yields a
    // command.
    delete data;
}

void Ondex_EventCB_X_ServiceManager_Info(UPnPService* aService, const char* aValue)
{
    if (aService == nullptr || aValue == nullptr)
        return;
    UPnPDevice* device = aService->mDevice;
    // The fields point into aValue and are not zero-terminated, hence the explicit lengths below.
    ILibParserResults* pieces = ILibParseStringAdv(aValue, 0, (int)strlen(aValue), ",", 1);
    if (pieces == nullptr)
        return;
    for (ILibParserResultField* piece = pieces->FirstResult; piece != nullptr; piece = piece->NextResult) {
        ILibParserResults* parts = ILibParseStringAdv(piece->data, 0, piece->datalength, "=", 1);
        if (parts == nullptr)
            continue;
        ILibParserResultField* name = parts->FirstResult;
        // A lone "updating" has one part and "updating=1=2" has three, so both are skipped. The
        // name must match in length (8) and in case.
        if (parts->NumResults == 2 && name->datalength == (int)(sizeof(kUpdating) - 1) &&
            memcmp(name->data, kUpdating, sizeof(kUpdating) - 1) == 0) {
            zoLog(kzoLog_Info, kLogModule, "Event from %s/ServiceManager/Info: %s\n", device->mFriendlyName, aValue);
            ILibParserResultField* value = name->NextResult;
            uint32_t number = 0;
            uint32_t updating = 1;
            // A failed conversion leaves the preset 1: "updating=0" gives 0, "updating=5" and
            // "updating=yes" give 1.
            if (zoConvert_strntouint32(value->data, (size_t)value->datalength, &number) == 0)
                updating = number != 0 ? 1 : 0;
            UPnPCommand* command = OndexContext::GetNewCommand(device, kCmdContentServerUpdating_ID);
            if (command != nullptr) {
                static_cast<CmdContentServerUpdating*>(command)->mUpdating = updating;
                // Nobody issued this command, so it is completed with OK at once to deliver the
                // news.
                OndexContext::SetCommandCompleted(device, command, kOndexStatus_OK, true);
            }
        }
        ILibDestructParserResults(parts);
    }
    ILibDestructParserResults(pieces);
}
