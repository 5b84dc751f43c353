/*
 * Expands the action table into the command constructors, the dispatch and the factories, so a new
 * table row reaches all three. Constructing an action command performs it; Perform then picks the
 * wrapper by command ID and either sends the action or completes the command with an error. State
 * changes take another path: NewCommand builds a CmdSRSStateChange, which is pushed rather than
 * performed and updates the content server's stored ID on completion. GetStateUpdateID and
 * GetSortCapabilities read from the server object and send nothing.
 */
#include "UPnP/ControlPoint/ScheduledRecording/ScheduledRecordingControlPointModule.h"

#include <cstdint>

#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/ScheduledRecording/Ondex_ScheduledRecording.h"
#include "UPnP/ControlPoint/ScheduledRecording/ScheduledRecordingActions.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/Device.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zoLog/zoLog.h"

namespace {
enum { kLogModule = 73 };
}

// The definitions match the declarations of the header field by field.
#define ONDEX_SRS_CTOR_PARAM_I(t, f, a) , ONDEX_SRS_PARAM_##t a
// Each entry brings its own leading comma because it follows the server argument or the base
// initialiser. An action without in-fields, such as GetSortCapabilities, therefore expands to
// nothing here and still compiles.
#define ONDEX_SRS_INIT_I(t, f, a) , f(a)
#define ONDEX_SRS_INIT_O_S(f) , f()
#define ONDEX_SRS_INIT_O_U(f) , f(0)
// The pasted type letter picks the start value: mUpdateID, type U, becomes mUpdateID(0), and
// mResult, type S, becomes mResult().
#define ONDEX_SRS_INIT_O(t, f) ONDEX_SRS_INIT_O_##t(f)
#define ONDEX_SRS_CALL_ARG_I(t, f, a) , a

// performCommand() stands in the body so that every field is initialised before the action can be
// sent.
#define ONDEX_SRS_DEFINE_COMMAND(A, name, factory)                                                             \
    CmdSRS##A::CmdSRS##A(UPnPContentServer* aServer ONDEX_SRS_FIELDS_##A(ONDEX_SRS_CTOR_PARAM_I, ONDEX_SRS_NONE)) \
        : UPnPCommand(aServer, kCmdSRS##A##_ID, 0) ONDEX_SRS_FIELDS_##A(ONDEX_SRS_INIT_I, ONDEX_SRS_INIT_O)      \
    {                                                                                                          \
        performCommand();                                                                                      \
    }
ONDEX_SRS_ACTIONS(ONDEX_SRS_DEFINE_COMMAND)

CmdSRSStateChange::CmdSRSStateChange(UPnPContentServer* aServer)
    : UPnPCommand(aServer, kCmdSRSStateChange_ID, 0), mUpdateID(0)
{
    // Pushed, not performed: Perform has no case for this ID and would complete it with
    // kOndexStatus_NoSuchService.
    pushCommand();
}

// Updates the server before the base class completes the command, so code run from there finds the
// new ID in place. After an error, or without a server object, the stored ID stays as it was.
void CmdSRSStateChange::completed()
{
    UPnPContentServer* server = static_cast<UPnPContentServer*>(getDevice(kUPnPDevice_ContentServer));
    if (server != nullptr && mError == kOndexStatus_OK)
        server->UpdateSRSStateUpdateID(mUpdateID);
    UPnPCommand::completed();
}

UPnPScheduledRecordingControlPointModule::UPnPScheduledRecordingControlPointModule(UPnPStack* aStack,
                                                                                   const zoCString& aConfigFile)
    : UPnPControlPointModule(aStack, kUPnPScheduledRecordingFirstCommandID, kUPnPScheduledRecordingLastCommandID,
                             "ScheduledRecording", aConfigFile)
{
    AddModuleToStack(aStack);
}

// Builds the state-change command alone; another ID, such as 0xB000, yields null with aHandled
// false. Null can thus mean "not mine" or "dropped", and only aHandled tells them apart.
UPnPCommand* UPnPScheduledRecordingControlPointModule::NewCommand(UPnPStack* aStack, unsigned long aCommandID,
                                                                  void* aDeviceHandle, bool* aHandled)
{
    UPnPContentServer* server =
        static_cast<UPnPContentServer*>(aStack->getDevice(aDeviceHandle, kUPnPDevice_ContentServer));
    if (aCommandID != kCmdSRSStateChange_ID) {
        *aHandled = false;
        return nullptr;
    }
    // Claimed even without a server object: the event is then dropped.
    *aHandled = true;
    return server != nullptr ? new CmdSRSStateChange(server) : nullptr;
}

// Returns false only when IsModuleCommand rejects the command. Past that check the result is true
// even on failure, because the command has then been completed with an error.
bool UPnPScheduledRecordingControlPointModule::Perform(UPnPStack* aStack, UPnPCommand* aCommand)
{
    if (!IsModuleCommand(aCommand, false))
        return false;
    uint32_t range = aCommand->mCommandID & kUPnPCommandIDMask;
    // Stack commands handed on to every module: completed by the stack's own module.
    if (range >= kUPnPStackFirstCommandID && range <= kUPnPStackLastCommandID)
        return true;
    UPnPDevice* device = static_cast<UPnPDevice*>(aCommand->mDeviceHandle);
    if (device != nullptr) {
        const char* name = GetCommandName(aCommand);
        switch (aCommand->mCommandID) {
// The downcast relies on the ID: each kCmdSRS ID in the table is passed to the base class by the
// matching command class. A null friendly name is logged as empty text, since %s needs a valid
// string.
#define ONDEX_SRS_DISPATCH(A, text, factory)                                                                  \
    case kCmdSRS##A##_ID:                                                                                     \
        zoLog(kzoLog_Info, kLogModule, "Sending SRS command '%s' to server '%s' (UniqueID=%lu)\n", name,       \
              device->mFriendlyName != nullptr ? device->mFriendlyName : "", (unsigned long)aCommand->mUniqueID); \
        Ondex_SRS_##A(device, static_cast<CmdSRS##A*>(aCommand));                                            \
        return true;
            ONDEX_SRS_ACTIONS(ONDEX_SRS_DISPATCH)
#undef ONDEX_SRS_DISPATCH
        default:
            break;
        }
    }
    zoLog(kzoLog_Error, kLogModule, "Unable to perform SRS command (ID=%p) (Device=%p)\n",
          (void*)(uintptr_t)aCommand->mCommandID, (void*)device);
    // Reached without a device or with an ID that has no case. Completing the command here gives
    // its issuer a result although nothing was sent.
    aStack->GetOndexContext()->SetCommandCompletedNoDevice(aCommand, kOndexStatus_NoSuchService, false);
    return true;
}

void UPnPScheduledRecordingControlPointModule::Start(UPnPStack*, ILibBaseChain_t*)
{
    zoLog(kzoLog_Info, kLogModule, "Starting Scheduled Recording Service control point module\n");
}

const char* UPnPScheduledRecordingControlPointModule::GetCommandName(UPnPCommand* aCommand)
{
    // Yields the table's text, which can differ from the class name: CmdSRSEnableRecordTask gives
    // "EnableTask". IDs outside the table, CmdSRSStateChange's among them, give null.
    switch (aCommand->mCommandID) {
#define ONDEX_SRS_NAME(A, text, factory) \
    case kCmdSRS##A##_ID:                \
        return text;
        ONDEX_SRS_ACTIONS(ONDEX_SRS_NAME)
#undef ONDEX_SRS_NAME
    default:
        return nullptr;
    }
}

#define ONDEX_SRS_DEFINE_FACTORY_1(A)                                                                      \
    CmdSRS##A* UPnPScheduledRecordingControlPointModule::A(                                                \
        UPnPContentServer* aServer ONDEX_SRS_FIELDS_##A(ONDEX_SRS_CTOR_PARAM_I, ONDEX_SRS_NONE))           \
    {                                                                                                      \
        return new CmdSRS##A(aServer ONDEX_SRS_FIELDS_##A(ONDEX_SRS_CALL_ARG_I, ONDEX_SRS_NONE));         \
    }
// Used by GetStateUpdateID, the one row with factory 0. Its factory would take just the server, as
// the reader of that name below does, and C++ cannot overload on the return type alone.
#define ONDEX_SRS_DEFINE_FACTORY_0(A)
#define ONDEX_SRS_DEFINE_FACTORY(A, text, factory) ONDEX_SRS_DEFINE_FACTORY_##factory(A)
ONDEX_SRS_ACTIONS(ONDEX_SRS_DEFINE_FACTORY)

unsigned long UPnPScheduledRecordingControlPointModule::GetStateUpdateID(UPnPContentServer* aServer)
{
    return aServer != nullptr ? aServer->GetSRSStateUpdateID() : 0;
}

// The second parameter sets this reader apart from the factory of the same name. Without a server,
// aSortLevelCap may be null and is then skipped.
zoCString UPnPScheduledRecordingControlPointModule::GetSortCapabilities(UPnPContentServer* aServer,
                                                                        unsigned long* aSortLevelCap)
{
    if (aServer == nullptr) {
        if (aSortLevelCap != nullptr)
            *aSortLevelCap = 0;
        return zoCString();
    }
    return aServer->GetSRSSortCapabilities(aSortLevelCap);
}
