#ifndef UPNP_CONTROLPOINT_SCHEDULEDRECORDING_SCHEDULEDRECORDINGCONTROLPOINTMODULE_H
#define UPNP_CONTROLPOINT_SCHEDULEDRECORDING_SCHEDULEDRECORDINGCONTROLPOINTMODULE_H

// Scheduled recording on media servers: one command per ScheduledRecording
// action (0xB000 to 0xB011), the state-change event command (0xB012) and the
// module that performs them (range 0xB000 to 0xB1FF). The service is found
// and subscribed with the content server; this module opens no control point.

#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

class UPnPContentServer;

// Each command performs itself when constructed; the stack owns it from then
// on. In-fields are the constructor's arguments; out-fields start empty and 0
// and are written from the answer just before the command completes (empty
// and 0 when the action failed). The fields follow the action table of
// ScheduledRecordingActions.h, which the definitions are generated from.
// Completion codes: those of a SOAP action (Command.h: -4 also for a server
// without the ScheduledRecording service), the service's fault codes among
// them (such as 701 no such record schedule, 702 no such record task, 704
// invalid value); -3 and -7 as for every command.
class ONDEX_API CmdSRSCreateRecordSchedule : public UPnPCommand {
public:
    explicit CmdSRSCreateRecordSchedule(UPnPContentServer* aServer, const zoCString& aElements);

    zoCString mElements;
    zoCString mRecordScheduleID;
    zoCString mResult;
    unsigned long mUpdateID;
};

class ONDEX_API CmdSRSGetRecordSchedule : public UPnPCommand {
public:
    explicit CmdSRSGetRecordSchedule(UPnPContentServer* aServer, const zoCString& aRecordScheduleID,
                                     const zoCString& aFilter);

    zoCString mRecordScheduleID;
    zoCString mFilter;
    zoCString mResult;
    unsigned long mUpdateID;
};

class ONDEX_API CmdSRSDeleteRecordSchedule : public UPnPCommand {
public:
    explicit CmdSRSDeleteRecordSchedule(UPnPContentServer* aServer, const zoCString& aRecordScheduleID);

    zoCString mRecordScheduleID;
};

class ONDEX_API CmdSRSEnableRecordSchedule : public UPnPCommand {
public:
    explicit CmdSRSEnableRecordSchedule(UPnPContentServer* aServer, const zoCString& aRecordScheduleID);

    zoCString mRecordScheduleID;
};

class ONDEX_API CmdSRSDisableRecordSchedule : public UPnPCommand {
public:
    explicit CmdSRSDisableRecordSchedule(UPnPContentServer* aServer, const zoCString& aRecordScheduleID);

    zoCString mRecordScheduleID;
};

class ONDEX_API CmdSRSGetRecordTask : public UPnPCommand {
public:
    explicit CmdSRSGetRecordTask(UPnPContentServer* aServer, const zoCString& aRecordTaskID, const zoCString& aFilter);

    zoCString mRecordTaskID;
    zoCString mFilter;
    zoCString mResult;
    unsigned long mUpdateID;
};

class ONDEX_API CmdSRSDeleteRecordTask : public UPnPCommand {
public:
    explicit CmdSRSDeleteRecordTask(UPnPContentServer* aServer, const zoCString& aRecordTaskID);

    zoCString mRecordTaskID;
};

class ONDEX_API CmdSRSResetRecordTask : public UPnPCommand {
public:
    explicit CmdSRSResetRecordTask(UPnPContentServer* aServer, const zoCString& aRecordTaskID);

    zoCString mRecordTaskID;
};

class ONDEX_API CmdSRSEnableRecordTask : public UPnPCommand {
public:
    explicit CmdSRSEnableRecordTask(UPnPContentServer* aServer, const zoCString& aRecordTaskID);

    zoCString mRecordTaskID;
};

class ONDEX_API CmdSRSDisableRecordTask : public UPnPCommand {
public:
    explicit CmdSRSDisableRecordTask(UPnPContentServer* aServer, const zoCString& aRecordTaskID);

    zoCString mRecordTaskID;
};

class ONDEX_API CmdSRSGetRecordTaskConflicts : public UPnPCommand {
public:
    explicit CmdSRSGetRecordTaskConflicts(UPnPContentServer* aServer, const zoCString& aRecordTaskID);

    zoCString mRecordTaskID;
    zoCString mRecordTaskConflictIDList;
    unsigned long mUpdateID;
};

class ONDEX_API CmdSRSGetRecordScheduleConflicts : public UPnPCommand {
public:
    explicit CmdSRSGetRecordScheduleConflicts(UPnPContentServer* aServer, const zoCString& aRecordScheduleID);

    zoCString mRecordScheduleID;
    zoCString mRecordScheduleConflictIDList;
    unsigned long mUpdateID;
};

class ONDEX_API CmdSRSBrowseRecordTasks : public UPnPCommand {
public:
    explicit CmdSRSBrowseRecordTasks(UPnPContentServer* aServer, const zoCString& aRecordScheduleID,
                                     const zoCString& aFilter, unsigned long aStartingIndex,
                                     unsigned long aRequestedCount, const zoCString& aSortCriteria);

    zoCString mResult;
    unsigned long mNumberReturned;
    unsigned long mTotalMatches;
    unsigned long mUpdateID;
    zoCString mRecordScheduleID;
    zoCString mFilter;
    unsigned long mFirstIndex;
    unsigned long mRequestedCount;
    zoCString mSortCriteria;
};

class ONDEX_API CmdSRSBrowseRecordSchedules : public UPnPCommand {
public:
    explicit CmdSRSBrowseRecordSchedules(UPnPContentServer* aServer, const zoCString& aFilter,
                                         unsigned long aStartingIndex, unsigned long aRequestedCount,
                                         const zoCString& aSortCriteria);

    zoCString mResult;
    unsigned long mNumberReturned;
    unsigned long mTotalMatches;
    unsigned long mUpdateID;
    zoCString mFilter;
    unsigned long mFirstIndex;
    unsigned long mRequestedCount;
    zoCString mSortCriteria;
};

class ONDEX_API CmdSRSGetSortCapabilities : public UPnPCommand {
public:
    explicit CmdSRSGetSortCapabilities(UPnPContentServer* aServer);

    zoCString mSortCaps;
    unsigned long mSortLevelCap;
};

class ONDEX_API CmdSRSGetStateUpdateID : public UPnPCommand {
public:
    explicit CmdSRSGetStateUpdateID(UPnPContentServer* aServer);

    unsigned long mStateUpdateID;
};

class ONDEX_API CmdSRSGetAllowedValues : public UPnPCommand {
public:
    explicit CmdSRSGetAllowedValues(UPnPContentServer* aServer, const zoCString& aDataTypeID, const zoCString& aFilter);

    zoCString mDataTypeID;
    zoCString mFilter;
    zoCString mPropertyInfo;
};

class ONDEX_API CmdSRSGetPropertyList : public UPnPCommand {
public:
    explicit CmdSRSGetPropertyList(UPnPContentServer* aServer, const zoCString& aDataTypeID);

    zoCString mDataTypeID;
    zoCString mPropertyList;
};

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

class ONDEX_API UPnPScheduledRecordingControlPointModule : public UPnPControlPointModule {
public:
    UPnPScheduledRecordingControlPointModule(UPnPStack* aStack, const zoCString& aConfigFile);

    UPnPCommand* NewCommand(UPnPStack* aStack, unsigned long aCommandID, void* aDeviceHandle, bool* aHandled) override;
    bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) override;
    void Start(UPnPStack* aStack, ILibBaseChain_t* aChain) override;
    const char* GetCommandName(UPnPCommand* aCommand) override;

    // One factory per action but GetStateUpdateID (construct
    // CmdSRSGetStateUpdateID to ask the server).
    CmdSRSCreateRecordSchedule* CreateRecordSchedule(UPnPContentServer* aServer, const zoCString& aElements);
    CmdSRSGetRecordSchedule* GetRecordSchedule(UPnPContentServer* aServer, const zoCString& aRecordScheduleID,
                                               const zoCString& aFilter);
    CmdSRSDeleteRecordSchedule* DeleteRecordSchedule(UPnPContentServer* aServer, const zoCString& aRecordScheduleID);
    CmdSRSEnableRecordSchedule* EnableRecordSchedule(UPnPContentServer* aServer, const zoCString& aRecordScheduleID);
    CmdSRSDisableRecordSchedule* DisableRecordSchedule(UPnPContentServer* aServer, const zoCString& aRecordScheduleID);
    CmdSRSGetRecordTask* GetRecordTask(UPnPContentServer* aServer, const zoCString& aRecordTaskID,
                                       const zoCString& aFilter);
    CmdSRSDeleteRecordTask* DeleteRecordTask(UPnPContentServer* aServer, const zoCString& aRecordTaskID);
    CmdSRSResetRecordTask* ResetRecordTask(UPnPContentServer* aServer, const zoCString& aRecordTaskID);
    CmdSRSEnableRecordTask* EnableRecordTask(UPnPContentServer* aServer, const zoCString& aRecordTaskID);
    CmdSRSDisableRecordTask* DisableRecordTask(UPnPContentServer* aServer, const zoCString& aRecordTaskID);
    CmdSRSGetRecordTaskConflicts* GetRecordTaskConflicts(UPnPContentServer* aServer, const zoCString& aRecordTaskID);
    CmdSRSGetRecordScheduleConflicts* GetRecordScheduleConflicts(UPnPContentServer* aServer,
                                                                 const zoCString& aRecordScheduleID);
    CmdSRSBrowseRecordTasks* BrowseRecordTasks(UPnPContentServer* aServer, const zoCString& aRecordScheduleID,
                                               const zoCString& aFilter, unsigned long aStartingIndex,
                                               unsigned long aRequestedCount, const zoCString& aSortCriteria);
    CmdSRSBrowseRecordSchedules* BrowseRecordSchedules(UPnPContentServer* aServer, const zoCString& aFilter,
                                                       unsigned long aStartingIndex, unsigned long aRequestedCount,
                                                       const zoCString& aSortCriteria);
    CmdSRSGetSortCapabilities* GetSortCapabilities(UPnPContentServer* aServer);
    CmdSRSGetAllowedValues* GetAllowedValues(UPnPContentServer* aServer, const zoCString& aDataTypeID,
                                             const zoCString& aFilter);
    CmdSRSGetPropertyList* GetPropertyList(UPnPContentServer* aServer, const zoCString& aDataTypeID);

    // Read what discovery and state changes left; nothing is sent.
    unsigned long GetStateUpdateID(UPnPContentServer* aServer);
    zoCString GetSortCapabilities(UPnPContentServer* aServer, unsigned long* aSortLevelCap);
};

#endif
