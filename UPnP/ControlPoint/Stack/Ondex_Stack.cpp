#include "UPnP/ControlPoint/Stack/Ondex_Stack.h"

#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/CmdDeviceAlive.h"
#include "UPnP/ControlPoint/Stack/CmdManuallyAddDevice.h"
#include "UPnP/ControlPoint/Stack/CmdManuallyRemoveDevice.h"
#include "UPnP/ControlPoint/Stack/CmdSearcherInfo.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "platform/zoLog/zoLog.h"

enum { kLogModule = 5 };

namespace {

const char* Text(const char* aText)
{
    return aText != nullptr ? aText : "";
}

// The stack's context behind a control point's owner value.
OndexContext* ContextOf(void* anOwner)
{
    return static_cast<OndexContext*>(anOwner);
}

} // namespace

// ---- Discovery owned by the stack ----

void Ondex_Stack_DeviceSeen(UPnPDevice* aDevice)
{
    UPnPCommand* command = OndexContext::GetNewCommand(aDevice, kCmdDeviceFound_ID);
    if (command == nullptr)
        return;
    OndexContext::SetCommandCompleted(aDevice, command, kOndexStatus_OK, true);
}

void Ondex_Stack_DeviceLost(UPnPDevice* aDevice)
{
    OndexContext* context = OndexContext::GetContext(aDevice);
    if (context == nullptr)
        return;
    UPnPCommand* command = context->GetNewCommand(kCmdDeviceLost_ID, aDevice);
    if (command == nullptr)
        return;
    context->SetCommandCompletedNoDevice(command, kOndexStatus_OK, true);
}

// ---- Control-point callbacks ----

void Ondex_Stack_DeviceAliveSink(void* aContext, const char* aUDN, const char* aDeviceType)
{
    OndexContext* context = ContextOf(aContext);
    if (context == nullptr)
        return;
    UPnPCommand* command = context->GetNewCommand(kCmdDeviceAlive_ID, nullptr);
    if (command == nullptr)
        return;
    CmdDeviceAlive* alive = static_cast<CmdDeviceAlive*>(command);
    alive->mUDN = Text(aUDN);
    alive->mDeviceType = Text(aDeviceType);
    context->SetCommandCompletedNoDevice(command, kOndexStatus_OK, true);
}

void Ondex_Stack_SearcherInfoSink(void* aContext, const char* aFirst, const char* aSecond)
{
    OndexContext* context = ContextOf(aContext);
    if (context == nullptr)
        return;
    UPnPCommand* command = context->GetNewCommand(kCmdSearcherInfo_ID, nullptr);
    if (command == nullptr)
        return;
    CmdSearcherInfo* info = static_cast<CmdSearcherInfo*>(command);
    info->mFirst = Text(aFirst);
    info->mSecond = Text(aSecond);
    context->SetCommandCompletedNoDevice(command, kOndexStatus_OK, true);
}

// ---- Manual discovery ----

int OndexStack_ManuallyAddDevice(GenericCP_CP* aCP, CmdManuallyAddDevice* aCommand)
{
    int status = GenericCP_AddDeviceNoSSDP(aCP, aCommand->mFirst.c_str(), aCommand->mSecond.c_str(),
                                           aCommand->mThird.c_str());
    if (status != kOndexStatus_OK)
        zoLog(kzoLog_Warning, kLogModule, "Cannot add device '%s' (%s) by hand (error = %d)\n",
              aCommand->mFirst.c_str(), aCommand->mSecond.c_str(), status);
    return status;
}

int OndexStack_ManuallyRemoveDevice(GenericCP_CP* aCP, CmdManuallyRemoveDevice* aCommand)
{
    int status = GenericCP_RemoveDeviceNoSSDP(aCP, aCommand->mFirst.c_str(), aCommand->mSecond.c_str());
    if (status != kOndexStatus_OK)
        zoLog(kzoLog_Warning, kLogModule, "Cannot remove device '%s' (%s) by hand (error = %d)\n",
              aCommand->mFirst.c_str(), aCommand->mSecond.c_str(), status);
    return status;
}

// ---- URL retrieval and HTTP POST upload ----
