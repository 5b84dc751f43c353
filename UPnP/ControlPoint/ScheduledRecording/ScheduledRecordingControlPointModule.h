#ifndef UPNP_CONTROLPOINT_SCHEDULEDRECORDING_SCHEDULEDRECORDINGCONTROLPOINTMODULE_H
#define UPNP_CONTROLPOINT_SCHEDULEDRECORDING_SCHEDULEDRECORDINGCONTROLPOINTMODULE_H

// Scheduled recording on media servers: one command per ScheduledRecording
// action (0xB000 to 0xB011), the state-change event command (0xB012) and the
// module that performs them (range 0xB000 to 0xB1FF). The service is found
// and subscribed with the content server; this module opens no control point.

#include "UPnP/ControlPoint/ScheduledRecording/ScheduledRecordingActions.h"
#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

class UPnPContentServer;

#define ONDEX_SRS_DECLARE_FIELD_I(t, f, a) ONDEX_SRS_TYPE_##t f;
#define ONDEX_SRS_DECLARE_FIELD_O(t, f) ONDEX_SRS_TYPE_##t f;
#define ONDEX_SRS_CTOR_PARAM_I(t, f, a) , ONDEX_SRS_PARAM_##t a

// Each command performs itself when constructed; the stack owns it from then
// on. In-fields are the constructor's arguments; out-fields start empty and 0
// and are written from the answer just before the command completes (empty
// and 0 when the action failed).
#define ONDEX_SRS_DECLARE_COMMAND(A, name, factory)                                              \
    class ONDEX_API CmdSRS##A : public UPnPCommand {                                            \
    public:                                                                                      \
        explicit CmdSRS##A(UPnPContentServer* aServer ONDEX_SRS_FIELDS_##A(ONDEX_SRS_CTOR_PARAM_I, \
                                                                            ONDEX_SRS_NONE));    \
        ONDEX_SRS_FIELDS_##A(ONDEX_SRS_DECLARE_FIELD_I, ONDEX_SRS_DECLARE_FIELD_O)               \
    };
ONDEX_SRS_ACTIONS(ONDEX_SRS_DECLARE_COMMAND)
#undef ONDEX_SRS_DECLARE_COMMAND

// A change the server's LastChange event reported: mEventName is one of
// "RecordScheduleCreated", "RecordScheduleModified", "RecordScheduleDeleted",
// "RecordTaskCreated", "RecordTaskModified", "RecordTaskDeleted". Handled with
// error 0, it raises the server's stored StateUpdateID to mUpdateID.
class ONDEX_API CmdSRSStateChange : public UPnPCommand {
public:
    explicit CmdSRSStateChange(UPnPContentServer* aServer);
    void completed() override;

    zoCString mEventName;
    zoCString mObjectID;
    unsigned long mUpdateID;
};

#define ONDEX_SRS_FACTORY_1(A)                                                                               \
    CmdSRS##A* A(UPnPContentServer* aServer ONDEX_SRS_FIELDS_##A(ONDEX_SRS_CTOR_PARAM_I, ONDEX_SRS_NONE));
#define ONDEX_SRS_FACTORY_0(A)
#define ONDEX_SRS_DECLARE_FACTORY(A, name, factory) ONDEX_SRS_FACTORY_##factory(A)

class ONDEX_API UPnPScheduledRecordingControlPointModule : public UPnPControlPointModule {
public:
    UPnPScheduledRecordingControlPointModule(UPnPStack* aStack, const zoCString& aConfigFile);

    UPnPCommand* NewCommand(UPnPStack* aStack, unsigned long aCommandID, void* aDeviceHandle,
                            bool* aHandled) override;
    bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) override;
    void Start(UPnPStack* aStack, ILibBaseChain_t* aChain) override;
    const char* GetCommandName(UPnPCommand* aCommand) override;

    // One factory per action but GetStateUpdateID (construct
    // CmdSRSGetStateUpdateID to ask the server).
    ONDEX_SRS_ACTIONS(ONDEX_SRS_DECLARE_FACTORY)

    // Read what discovery and state changes left; nothing is sent.
    unsigned long GetStateUpdateID(UPnPContentServer* aServer);
    zoCString GetSortCapabilities(UPnPContentServer* aServer, unsigned long* aSortLevelCap);
};

#undef ONDEX_SRS_DECLARE_FACTORY

#endif
