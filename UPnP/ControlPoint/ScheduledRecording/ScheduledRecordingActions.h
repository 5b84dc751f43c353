#ifndef UPNP_CONTROLPOINT_SCHEDULEDRECORDING_SCHEDULEDRECORDINGACTIONS_H
#define UPNP_CONTROLPOINT_SCHEDULEDRECORDING_SCHEDULEDRECORDINGACTIONS_H

// The table of the ScheduledRecording actions. The command classes, the
// module's factories and dispatch, the action wrappers and their result
// callbacks are all generated from it.
//
// ONDEX_SRS_ACTIONS(X) calls X(Action, command name, has factory) once per
// action, in command-ID order (0xB000 upwards).
// ONDEX_SRS_FIELDS_<Action>(I, O) lists the command's fields in declaration
// order: I(type, field, constructor argument) for an in-field, sent as the
// action's in-argument at its place; O(type, field) for an out-field, filled
// from the answer's out-argument at its place. Types: S text (zoCString),
// U unsigned 32-bit number (unsigned long).

#define ONDEX_SRS_ACTIONS(X)                                     \
    X(CreateRecordSchedule, "CreateRecordSchedule", 1)           \
    X(GetRecordSchedule, "GetRecordSchedule", 1)                 \
    X(DeleteRecordSchedule, "DeleteRecordSchedule", 1)           \
    X(EnableRecordSchedule, "EnableRecordSchedule", 1)           \
    X(DisableRecordSchedule, "DisableRecordSchedule", 1)         \
    X(GetRecordTask, "GetRecordTask", 1)                         \
    X(DeleteRecordTask, "DeleteRecordTask", 1)                   \
    X(ResetRecordTask, "ResetRecordTask", 1)                     \
    X(EnableRecordTask, "EnableTask", 1)                         \
    X(DisableRecordTask, "DisableTask", 1)                       \
    X(GetRecordTaskConflicts, "GetRecordTaskConflicts", 1)       \
    X(GetRecordScheduleConflicts, "GetRecordScheduleConflicts", 1) \
    X(BrowseRecordTasks, "BrowseRecordTasks", 1)                 \
    X(BrowseRecordSchedules, "BrowseRecordSchedules", 1)         \
    X(GetSortCapabilities, "GetSortCapabilities", 1)             \
    X(GetStateUpdateID, "GetStateUpdateID", 0)                   \
    X(GetAllowedValues, "GetAllowedValues", 1)                   \
    X(GetPropertyList, "GetPropertyList", 1)

#define ONDEX_SRS_FIELDS_CreateRecordSchedule(I, O) \
    I(S, mElements, aElements) O(S, mRecordScheduleID) O(S, mResult) O(U, mUpdateID)
#define ONDEX_SRS_FIELDS_GetRecordSchedule(I, O) \
    I(S, mRecordScheduleID, aRecordScheduleID) I(S, mFilter, aFilter) O(S, mResult) O(U, mUpdateID)
#define ONDEX_SRS_FIELDS_DeleteRecordSchedule(I, O) I(S, mRecordScheduleID, aRecordScheduleID)
#define ONDEX_SRS_FIELDS_EnableRecordSchedule(I, O) I(S, mRecordScheduleID, aRecordScheduleID)
#define ONDEX_SRS_FIELDS_DisableRecordSchedule(I, O) I(S, mRecordScheduleID, aRecordScheduleID)
#define ONDEX_SRS_FIELDS_GetRecordTask(I, O) \
    I(S, mRecordTaskID, aRecordTaskID) I(S, mFilter, aFilter) O(S, mResult) O(U, mUpdateID)
#define ONDEX_SRS_FIELDS_DeleteRecordTask(I, O) I(S, mRecordTaskID, aRecordTaskID)
#define ONDEX_SRS_FIELDS_ResetRecordTask(I, O) I(S, mRecordTaskID, aRecordTaskID)
#define ONDEX_SRS_FIELDS_EnableRecordTask(I, O) I(S, mRecordTaskID, aRecordTaskID)
#define ONDEX_SRS_FIELDS_DisableRecordTask(I, O) I(S, mRecordTaskID, aRecordTaskID)
#define ONDEX_SRS_FIELDS_GetRecordTaskConflicts(I, O) \
    I(S, mRecordTaskID, aRecordTaskID) O(S, mRecordTaskConflictIDList) O(U, mUpdateID)
#define ONDEX_SRS_FIELDS_GetRecordScheduleConflicts(I, O) \
    I(S, mRecordScheduleID, aRecordScheduleID) O(S, mRecordScheduleConflictIDList) O(U, mUpdateID)
#define ONDEX_SRS_FIELDS_BrowseRecordTasks(I, O)                                                   \
    O(S, mResult) O(U, mNumberReturned) O(U, mTotalMatches) O(U, mUpdateID)                        \
    I(S, mRecordScheduleID, aRecordScheduleID) I(S, mFilter, aFilter) I(U, mFirstIndex, aStartingIndex) \
    I(U, mRequestedCount, aRequestedCount) I(S, mSortCriteria, aSortCriteria)
#define ONDEX_SRS_FIELDS_BrowseRecordSchedules(I, O)                                                \
    O(S, mResult) O(U, mNumberReturned) O(U, mTotalMatches) O(U, mUpdateID)                         \
    I(S, mFilter, aFilter) I(U, mFirstIndex, aStartingIndex) I(U, mRequestedCount, aRequestedCount) \
    I(S, mSortCriteria, aSortCriteria)
#define ONDEX_SRS_FIELDS_GetSortCapabilities(I, O) O(S, mSortCaps) O(U, mSortLevelCap)
#define ONDEX_SRS_FIELDS_GetStateUpdateID(I, O) O(U, mStateUpdateID)
#define ONDEX_SRS_FIELDS_GetAllowedValues(I, O) \
    I(S, mDataTypeID, aDataTypeID) I(S, mFilter, aFilter) O(S, mPropertyInfo)
#define ONDEX_SRS_FIELDS_GetPropertyList(I, O) I(S, mDataTypeID, aDataTypeID) O(S, mPropertyList)

// Building blocks for the expansions.
#define ONDEX_SRS_NONE(...)
#define ONDEX_SRS_TYPE_S zoCString
#define ONDEX_SRS_TYPE_U unsigned long
#define ONDEX_SRS_PARAM_S const zoCString&
#define ONDEX_SRS_PARAM_U unsigned long
#define ONDEX_SRS_WIRE_S const char*
#define ONDEX_SRS_WIRE_U uint32_t

#endif
