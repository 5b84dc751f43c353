#ifndef UPNP_CONTROLPOINT_SERVICESTUBS_CPINVOKE_SCHEDULEDRECORDING_H
#define UPNP_CONTROLPOINT_SERVICESTUBS_CPINVOKE_SCHEDULEDRECORDING_H

// SOAP invokers of ScheduledRecording, the scheduled-recording service of media servers.
// Service type "urn:schemas-upnp-org:service:ScheduledRecording:1" (version 1 or higher), queue class 0.
// Callbacks, threads and errors: see CPInvoke.h.

#include "UPnP/ControlPoint/ServiceStubs/CPInvoke.h"

#include <cstdint>

// The device's ScheduledRecording service, or null.
UPnPService* CP_GetService_ScheduledRecording(UPnPDevice* aDevice);
// "urn:schemas-upnp-org:service:ScheduledRecording", the name under which subscriptions keep the service.
const char* CP_GetServiceName_ScheduledRecording();
// A control point for this service type alone.
GenericCP_CP* ScheduledRecording_CreateControlPoint(ILibBaseChain_t* aChain,
                                                              const GenericCP_InitRecord* aInit);

// BrowseRecordSchedules. In: Filter (text), StartingIndex (u32), RequestedCount (u32), SortCriteria (text). Out: Result
// (text), NumberReturned (u32), TotalMatches (u32), UpdateID (u32).
typedef void (*CPInvoke_ScheduledRecording_BrowseRecordSchedules_Callback)(UPnPService* aService, int aError,
                                                                           void* aUser, const char* aResult,
                                                                           uint32_t aNumberReturned,
                                                                           uint32_t aTotalMatches, uint32_t aUpdateID);
void CPInvoke_ScheduledRecording_BrowseRecordSchedules(
    UPnPService* aService, CPInvoke_ScheduledRecording_BrowseRecordSchedules_Callback aCallback, void* aUser,
    const char* aFilter, uint32_t aStartingIndex, uint32_t aRequestedCount, const char* aSortCriteria);

// BrowseRecordTasks. In: RecordScheduleID (text), Filter (text), StartingIndex (u32), RequestedCount (u32),
// SortCriteria (text). Out: Result (text), NumberReturned (u32), TotalMatches (u32), UpdateID (u32).
typedef void (*CPInvoke_ScheduledRecording_BrowseRecordTasks_Callback)(UPnPService* aService, int aError, void* aUser,
                                                                       const char* aResult, uint32_t aNumberReturned,
                                                                       uint32_t aTotalMatches, uint32_t aUpdateID);
void CPInvoke_ScheduledRecording_BrowseRecordTasks(
    UPnPService* aService, CPInvoke_ScheduledRecording_BrowseRecordTasks_Callback aCallback, void* aUser,
    const char* aRecordScheduleID, const char* aFilter, uint32_t aStartingIndex, uint32_t aRequestedCount,
    const char* aSortCriteria);

// CreateRecordSchedule. In: Elements (text). Out: RecordScheduleID (text), Result (text), UpdateID (u32).
typedef void (*CPInvoke_ScheduledRecording_CreateRecordSchedule_Callback)(UPnPService* aService, int aError,
                                                                          void* aUser, const char* aRecordScheduleID,
                                                                          const char* aResult, uint32_t aUpdateID);
void CPInvoke_ScheduledRecording_CreateRecordSchedule(
    UPnPService* aService, CPInvoke_ScheduledRecording_CreateRecordSchedule_Callback aCallback, void* aUser,
    const char* aElements);

// DeleteRecordSchedule. In: RecordScheduleID (text). Out: none.
typedef void (*CPInvoke_ScheduledRecording_DeleteRecordSchedule_Callback)(UPnPService* aService, int aError,
                                                                          void* aUser);
void CPInvoke_ScheduledRecording_DeleteRecordSchedule(
    UPnPService* aService, CPInvoke_ScheduledRecording_DeleteRecordSchedule_Callback aCallback, void* aUser,
    const char* aRecordScheduleID);
CPInvokeSink CPInvoke_ScheduledRecording_DeleteRecordSchedule_Sink;

// DeleteRecordTask. In: RecordTaskID (text). Out: none.
typedef void (*CPInvoke_ScheduledRecording_DeleteRecordTask_Callback)(UPnPService* aService, int aError, void* aUser);
void CPInvoke_ScheduledRecording_DeleteRecordTask(
    UPnPService* aService, CPInvoke_ScheduledRecording_DeleteRecordTask_Callback aCallback, void* aUser,
    const char* aRecordTaskID);
CPInvokeSink CPInvoke_ScheduledRecording_DeleteRecordTask_Sink;

// DisableRecordSchedule. In: RecordScheduleID (text). Out: none.
typedef void (*CPInvoke_ScheduledRecording_DisableRecordSchedule_Callback)(UPnPService* aService, int aError,
                                                                           void* aUser);
void CPInvoke_ScheduledRecording_DisableRecordSchedule(
    UPnPService* aService, CPInvoke_ScheduledRecording_DisableRecordSchedule_Callback aCallback, void* aUser,
    const char* aRecordScheduleID);
CPInvokeSink CPInvoke_ScheduledRecording_DisableRecordSchedule_Sink;

// DisableRecordTask. In: RecordTaskID (text). Out: none.
typedef void (*CPInvoke_ScheduledRecording_DisableRecordTask_Callback)(UPnPService* aService, int aError, void* aUser);
void CPInvoke_ScheduledRecording_DisableRecordTask(
    UPnPService* aService, CPInvoke_ScheduledRecording_DisableRecordTask_Callback aCallback, void* aUser,
    const char* aRecordTaskID);
CPInvokeSink CPInvoke_ScheduledRecording_DisableRecordTask_Sink;

// EnableRecordSchedule. In: RecordScheduleID (text). Out: none.
typedef void (*CPInvoke_ScheduledRecording_EnableRecordSchedule_Callback)(UPnPService* aService, int aError,
                                                                          void* aUser);
void CPInvoke_ScheduledRecording_EnableRecordSchedule(
    UPnPService* aService, CPInvoke_ScheduledRecording_EnableRecordSchedule_Callback aCallback, void* aUser,
    const char* aRecordScheduleID);
CPInvokeSink CPInvoke_ScheduledRecording_EnableRecordSchedule_Sink;

// EnableRecordTask. In: RecordTaskID (text). Out: none.
typedef void (*CPInvoke_ScheduledRecording_EnableRecordTask_Callback)(UPnPService* aService, int aError, void* aUser);
void CPInvoke_ScheduledRecording_EnableRecordTask(
    UPnPService* aService, CPInvoke_ScheduledRecording_EnableRecordTask_Callback aCallback, void* aUser,
    const char* aRecordTaskID);
CPInvokeSink CPInvoke_ScheduledRecording_EnableRecordTask_Sink;

// GetAllowedValues. In: DataTypeID (text), Filter (text). Out: PropertyInfo (text).
typedef void (*CPInvoke_ScheduledRecording_GetAllowedValues_Callback)(UPnPService* aService, int aError, void* aUser,
                                                                      const char* aPropertyInfo);
void CPInvoke_ScheduledRecording_GetAllowedValues(
    UPnPService* aService, CPInvoke_ScheduledRecording_GetAllowedValues_Callback aCallback, void* aUser,
    const char* aDataTypeID, const char* aFilter);

// GetPropertyList. In: DataTypeID (text). Out: PropertyList (text).
typedef void (*CPInvoke_ScheduledRecording_GetPropertyList_Callback)(UPnPService* aService, int aError, void* aUser,
                                                                     const char* aPropertyList);
void CPInvoke_ScheduledRecording_GetPropertyList(
    UPnPService* aService, CPInvoke_ScheduledRecording_GetPropertyList_Callback aCallback, void* aUser,
    const char* aDataTypeID);

// GetRecordSchedule. In: RecordScheduleID (text), Filter (text). Out: Result (text), UpdateID (u32).
typedef void (*CPInvoke_ScheduledRecording_GetRecordSchedule_Callback)(UPnPService* aService, int aError, void* aUser,
                                                                       const char* aResult, uint32_t aUpdateID);
void CPInvoke_ScheduledRecording_GetRecordSchedule(
    UPnPService* aService, CPInvoke_ScheduledRecording_GetRecordSchedule_Callback aCallback, void* aUser,
    const char* aRecordScheduleID, const char* aFilter);

// GetRecordScheduleConflicts. In: RecordScheduleID (text). Out: RecordScheduleConflictIDList (text), UpdateID (u32).
typedef void (*CPInvoke_ScheduledRecording_GetRecordScheduleConflicts_Callback)(
    UPnPService* aService, int aError, void* aUser, const char* aRecordScheduleConflictIDList, uint32_t aUpdateID);
void CPInvoke_ScheduledRecording_GetRecordScheduleConflicts(
    UPnPService* aService, CPInvoke_ScheduledRecording_GetRecordScheduleConflicts_Callback aCallback, void* aUser,
    const char* aRecordScheduleID);

// GetRecordTask. In: RecordTaskID (text), Filter (text). Out: Result (text), UpdateID (u32).
typedef void (*CPInvoke_ScheduledRecording_GetRecordTask_Callback)(UPnPService* aService, int aError, void* aUser,
                                                                   const char* aResult, uint32_t aUpdateID);
void CPInvoke_ScheduledRecording_GetRecordTask(UPnPService* aService,
                                                         CPInvoke_ScheduledRecording_GetRecordTask_Callback aCallback,
                                                         void* aUser, const char* aRecordTaskID, const char* aFilter);

// GetRecordTaskConflicts. In: RecordTaskID (text). Out: RecordTaskConflictIDList (text), UpdateID (u32).
typedef void (*CPInvoke_ScheduledRecording_GetRecordTaskConflicts_Callback)(UPnPService* aService, int aError,
                                                                            void* aUser,
                                                                            const char* aRecordTaskConflictIDList,
                                                                            uint32_t aUpdateID);
void CPInvoke_ScheduledRecording_GetRecordTaskConflicts(
    UPnPService* aService, CPInvoke_ScheduledRecording_GetRecordTaskConflicts_Callback aCallback, void* aUser,
    const char* aRecordTaskID);

// GetSortCapabilities. In: none. Out: SortCaps (text), SortLevelCap (u32).
typedef void (*CPInvoke_ScheduledRecording_GetSortCapabilities_Callback)(UPnPService* aService, int aError, void* aUser,
                                                                         const char* aSortCaps, uint32_t aSortLevelCap);
void CPInvoke_ScheduledRecording_GetSortCapabilities(
    UPnPService* aService, CPInvoke_ScheduledRecording_GetSortCapabilities_Callback aCallback, void* aUser);

// GetStateUpdateID. In: none. Out: Id (u32).
typedef void (*CPInvoke_ScheduledRecording_GetStateUpdateID_Callback)(UPnPService* aService, int aError, void* aUser,
                                                                      uint32_t aId);
void CPInvoke_ScheduledRecording_GetStateUpdateID(
    UPnPService* aService, CPInvoke_ScheduledRecording_GetStateUpdateID_Callback aCallback, void* aUser);

// ResetRecordTask. In: RecordTaskID (text). Out: none.
typedef void (*CPInvoke_ScheduledRecording_ResetRecordTask_Callback)(UPnPService* aService, int aError, void* aUser);
void CPInvoke_ScheduledRecording_ResetRecordTask(
    UPnPService* aService, CPInvoke_ScheduledRecording_ResetRecordTask_Callback aCallback, void* aUser,
    const char* aRecordTaskID);
CPInvokeSink CPInvoke_ScheduledRecording_ResetRecordTask_Sink;

#endif
