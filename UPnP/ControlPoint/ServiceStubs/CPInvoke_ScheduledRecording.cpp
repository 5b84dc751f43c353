#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ScheduledRecording.h"

#include "UPnP/ControlPoint/ServiceStubs/CPInvokeTyped.h"

// Sinks of the actions without out-arguments, exported by name.
CPINVOKE_DEFINE_SINK(CPInvoke_ScheduledRecording_DeleteRecordSchedule_Sink)
CPINVOKE_DEFINE_SINK(CPInvoke_ScheduledRecording_DeleteRecordTask_Sink)
CPINVOKE_DEFINE_SINK(CPInvoke_ScheduledRecording_DisableRecordSchedule_Sink)
CPINVOKE_DEFINE_SINK(CPInvoke_ScheduledRecording_DisableRecordTask_Sink)
CPINVOKE_DEFINE_SINK(CPInvoke_ScheduledRecording_EnableRecordSchedule_Sink)
CPINVOKE_DEFINE_SINK(CPInvoke_ScheduledRecording_EnableRecordTask_Sink)
CPINVOKE_DEFINE_SINK(CPInvoke_ScheduledRecording_ResetRecordTask_Sink)

namespace {

constexpr CPInvokeService kService = {
    "urn:schemas-upnp-org:service:ScheduledRecording:1", "urn:schemas-upnp-org:service:ScheduledRecording", 0};

constexpr CPInvokeArgument kBrowseRecordSchedulesIn[] = {{"Filter", kCPInvoke_Text},
                                                         {"StartingIndex", kCPInvoke_U32},
                                                         {"RequestedCount", kCPInvoke_U32},
                                                         {"SortCriteria", kCPInvoke_Text}};
constexpr CPInvokeArgument kBrowseRecordSchedulesOut[] = {{"Result", kCPInvoke_Text},
                                                          {"NumberReturned", kCPInvoke_U32},
                                                          {"TotalMatches", kCPInvoke_U32},
                                                          {"UpdateID", kCPInvoke_U32}};
constexpr CPInvokeAction kBrowseRecordSchedules = {&kService,
                                                   "BrowseRecordSchedules",
                                                   kBrowseRecordSchedulesIn,
                                                   4,
                                                   kBrowseRecordSchedulesOut,
                                                   4,
                                                   &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kBrowseRecordTasksIn[] = {{"RecordScheduleID", kCPInvoke_Text},
                                                     {"Filter", kCPInvoke_Text},
                                                     {"StartingIndex", kCPInvoke_U32},
                                                     {"RequestedCount", kCPInvoke_U32},
                                                     {"SortCriteria", kCPInvoke_Text}};
constexpr CPInvokeArgument kBrowseRecordTasksOut[] = {{"Result", kCPInvoke_Text},
                                                      {"NumberReturned", kCPInvoke_U32},
                                                      {"TotalMatches", kCPInvoke_U32},
                                                      {"UpdateID", kCPInvoke_U32}};
constexpr CPInvokeAction kBrowseRecordTasks = {
    &kService, "BrowseRecordTasks", kBrowseRecordTasksIn, 5, kBrowseRecordTasksOut, 4, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kCreateRecordScheduleIn[] = {{"Elements", kCPInvoke_Text}};
constexpr CPInvokeArgument kCreateRecordScheduleOut[] = {
    {"RecordScheduleID", kCPInvoke_Text}, {"Result", kCPInvoke_Text}, {"UpdateID", kCPInvoke_U32}};
constexpr CPInvokeAction kCreateRecordSchedule = {
    &kService, "CreateRecordSchedule", kCreateRecordScheduleIn, 1, kCreateRecordScheduleOut, 3, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kDeleteRecordScheduleIn[] = {{"RecordScheduleID", kCPInvoke_Text}};
constexpr CPInvokeAction kDeleteRecordSchedule = {&kService,
                                                  "DeleteRecordSchedule",
                                                  kDeleteRecordScheduleIn,
                                                  1,
                                                  nullptr,
                                                  0,
                                                  &CPInvoke_ScheduledRecording_DeleteRecordSchedule_Sink};

constexpr CPInvokeArgument kDeleteRecordTaskIn[] = {{"RecordTaskID", kCPInvoke_Text}};
constexpr CPInvokeAction kDeleteRecordTask = {&kService,
                                              "DeleteRecordTask",
                                              kDeleteRecordTaskIn,
                                              1,
                                              nullptr,
                                              0,
                                              &CPInvoke_ScheduledRecording_DeleteRecordTask_Sink};

constexpr CPInvokeArgument kDisableRecordScheduleIn[] = {{"RecordScheduleID", kCPInvoke_Text}};
constexpr CPInvokeAction kDisableRecordSchedule = {&kService,
                                                   "DisableRecordSchedule",
                                                   kDisableRecordScheduleIn,
                                                   1,
                                                   nullptr,
                                                   0,
                                                   &CPInvoke_ScheduledRecording_DisableRecordSchedule_Sink};

constexpr CPInvokeArgument kDisableRecordTaskIn[] = {{"RecordTaskID", kCPInvoke_Text}};
constexpr CPInvokeAction kDisableRecordTask = {&kService,
                                               "DisableRecordTask",
                                               kDisableRecordTaskIn,
                                               1,
                                               nullptr,
                                               0,
                                               &CPInvoke_ScheduledRecording_DisableRecordTask_Sink};

constexpr CPInvokeArgument kEnableRecordScheduleIn[] = {{"RecordScheduleID", kCPInvoke_Text}};
constexpr CPInvokeAction kEnableRecordSchedule = {&kService,
                                                  "EnableRecordSchedule",
                                                  kEnableRecordScheduleIn,
                                                  1,
                                                  nullptr,
                                                  0,
                                                  &CPInvoke_ScheduledRecording_EnableRecordSchedule_Sink};

constexpr CPInvokeArgument kEnableRecordTaskIn[] = {{"RecordTaskID", kCPInvoke_Text}};
constexpr CPInvokeAction kEnableRecordTask = {&kService,
                                              "EnableRecordTask",
                                              kEnableRecordTaskIn,
                                              1,
                                              nullptr,
                                              0,
                                              &CPInvoke_ScheduledRecording_EnableRecordTask_Sink};

constexpr CPInvokeArgument kGetAllowedValuesIn[] = {{"DataTypeID", kCPInvoke_Text}, {"Filter", kCPInvoke_Text}};
constexpr CPInvokeArgument kGetAllowedValuesOut[] = {{"PropertyInfo", kCPInvoke_Text}};
constexpr CPInvokeAction kGetAllowedValues = {
    &kService, "GetAllowedValues", kGetAllowedValuesIn, 2, kGetAllowedValuesOut, 1, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kGetPropertyListIn[] = {{"DataTypeID", kCPInvoke_Text}};
constexpr CPInvokeArgument kGetPropertyListOut[] = {{"PropertyList", kCPInvoke_Text}};
constexpr CPInvokeAction kGetPropertyList = {
    &kService, "GetPropertyList", kGetPropertyListIn, 1, kGetPropertyListOut, 1, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kGetRecordScheduleIn[] = {{"RecordScheduleID", kCPInvoke_Text}, {"Filter", kCPInvoke_Text}};
constexpr CPInvokeArgument kGetRecordScheduleOut[] = {{"Result", kCPInvoke_Text}, {"UpdateID", kCPInvoke_U32}};
constexpr CPInvokeAction kGetRecordSchedule = {
    &kService, "GetRecordSchedule", kGetRecordScheduleIn, 2, kGetRecordScheduleOut, 2, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kGetRecordScheduleConflictsIn[] = {{"RecordScheduleID", kCPInvoke_Text}};
constexpr CPInvokeArgument kGetRecordScheduleConflictsOut[] = {{"RecordScheduleConflictIDList", kCPInvoke_Text},
                                                               {"UpdateID", kCPInvoke_U32}};
constexpr CPInvokeAction kGetRecordScheduleConflicts = {&kService,
                                                        "GetRecordScheduleConflicts",
                                                        kGetRecordScheduleConflictsIn,
                                                        1,
                                                        kGetRecordScheduleConflictsOut,
                                                        2,
                                                        &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kGetRecordTaskIn[] = {{"RecordTaskID", kCPInvoke_Text}, {"Filter", kCPInvoke_Text}};
constexpr CPInvokeArgument kGetRecordTaskOut[] = {{"Result", kCPInvoke_Text}, {"UpdateID", kCPInvoke_U32}};
constexpr CPInvokeAction kGetRecordTask = {
    &kService, "GetRecordTask", kGetRecordTaskIn, 2, kGetRecordTaskOut, 2, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kGetRecordTaskConflictsIn[] = {{"RecordTaskID", kCPInvoke_Text}};
constexpr CPInvokeArgument kGetRecordTaskConflictsOut[] = {{"RecordTaskConflictIDList", kCPInvoke_Text},
                                                           {"UpdateID", kCPInvoke_U32}};
constexpr CPInvokeAction kGetRecordTaskConflicts = {&kService,
                                                    "GetRecordTaskConflicts",
                                                    kGetRecordTaskConflictsIn,
                                                    1,
                                                    kGetRecordTaskConflictsOut,
                                                    2,
                                                    &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kGetSortCapabilitiesOut[] = {{"SortCaps", kCPInvoke_Text}, {"SortLevelCap", kCPInvoke_U32}};
constexpr CPInvokeAction kGetSortCapabilities = {
    &kService, "GetSortCapabilities", nullptr, 0, kGetSortCapabilitiesOut, 2, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kGetStateUpdateIDOut[] = {{"Id", kCPInvoke_U32}};
constexpr CPInvokeAction kGetStateUpdateID = {
    &kService, "GetStateUpdateID", nullptr, 0, kGetStateUpdateIDOut, 1, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kResetRecordTaskIn[] = {{"RecordTaskID", kCPInvoke_Text}};
constexpr CPInvokeAction kResetRecordTask = {
    &kService, "ResetRecordTask", kResetRecordTaskIn, 1, nullptr, 0, &CPInvoke_ScheduledRecording_ResetRecordTask_Sink};

} // namespace

UPnPService* CP_GetService_ScheduledRecording(UPnPDevice* aDevice)
{
    return CPInvoke_GetService(aDevice, &kService);
}

const char* CP_GetServiceName_ScheduledRecording()
{
    return kService.mTypeNoVersion;
}

GenericCP_CP* ScheduledRecording_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* aInit)
{
    return CPInvoke_CreateControlPoint(aChain, aInit);
}

void CPInvoke_ScheduledRecording_BrowseRecordSchedules(
    UPnPService* aService, CPInvoke_ScheduledRecording_BrowseRecordSchedules_Callback aCallback, void* aUser,
    const char* aFilter, uint32_t aStartingIndex, uint32_t aRequestedCount, const char* aSortCriteria)
{
    CPInvoke_Call<kBrowseRecordSchedules>(
        aService, aCallback, aUser, aFilter, aStartingIndex, aRequestedCount, aSortCriteria);
}

void CPInvoke_ScheduledRecording_BrowseRecordTasks(UPnPService* aService,
                                                   CPInvoke_ScheduledRecording_BrowseRecordTasks_Callback aCallback,
                                                   void* aUser, const char* aRecordScheduleID, const char* aFilter,
                                                   uint32_t aStartingIndex, uint32_t aRequestedCount,
                                                   const char* aSortCriteria)
{
    CPInvoke_Call<kBrowseRecordTasks>(
        aService, aCallback, aUser, aRecordScheduleID, aFilter, aStartingIndex, aRequestedCount, aSortCriteria);
}

void CPInvoke_ScheduledRecording_CreateRecordSchedule(
    UPnPService* aService, CPInvoke_ScheduledRecording_CreateRecordSchedule_Callback aCallback, void* aUser,
    const char* aElements)
{
    CPInvoke_Call<kCreateRecordSchedule>(aService, aCallback, aUser, aElements);
}

void CPInvoke_ScheduledRecording_DeleteRecordSchedule(
    UPnPService* aService, CPInvoke_ScheduledRecording_DeleteRecordSchedule_Callback aCallback, void* aUser,
    const char* aRecordScheduleID)
{
    CPInvoke_Call<kDeleteRecordSchedule>(aService, aCallback, aUser, aRecordScheduleID);
}

void CPInvoke_ScheduledRecording_DeleteRecordTask(UPnPService* aService,
                                                  CPInvoke_ScheduledRecording_DeleteRecordTask_Callback aCallback,
                                                  void* aUser, const char* aRecordTaskID)
{
    CPInvoke_Call<kDeleteRecordTask>(aService, aCallback, aUser, aRecordTaskID);
}

void CPInvoke_ScheduledRecording_DisableRecordSchedule(
    UPnPService* aService, CPInvoke_ScheduledRecording_DisableRecordSchedule_Callback aCallback, void* aUser,
    const char* aRecordScheduleID)
{
    CPInvoke_Call<kDisableRecordSchedule>(aService, aCallback, aUser, aRecordScheduleID);
}

void CPInvoke_ScheduledRecording_DisableRecordTask(UPnPService* aService,
                                                   CPInvoke_ScheduledRecording_DisableRecordTask_Callback aCallback,
                                                   void* aUser, const char* aRecordTaskID)
{
    CPInvoke_Call<kDisableRecordTask>(aService, aCallback, aUser, aRecordTaskID);
}

void CPInvoke_ScheduledRecording_EnableRecordSchedule(
    UPnPService* aService, CPInvoke_ScheduledRecording_EnableRecordSchedule_Callback aCallback, void* aUser,
    const char* aRecordScheduleID)
{
    CPInvoke_Call<kEnableRecordSchedule>(aService, aCallback, aUser, aRecordScheduleID);
}

void CPInvoke_ScheduledRecording_EnableRecordTask(UPnPService* aService,
                                                  CPInvoke_ScheduledRecording_EnableRecordTask_Callback aCallback,
                                                  void* aUser, const char* aRecordTaskID)
{
    CPInvoke_Call<kEnableRecordTask>(aService, aCallback, aUser, aRecordTaskID);
}

void CPInvoke_ScheduledRecording_GetAllowedValues(UPnPService* aService,
                                                  CPInvoke_ScheduledRecording_GetAllowedValues_Callback aCallback,
                                                  void* aUser, const char* aDataTypeID, const char* aFilter)
{
    CPInvoke_Call<kGetAllowedValues>(aService, aCallback, aUser, aDataTypeID, aFilter);
}

void CPInvoke_ScheduledRecording_GetPropertyList(UPnPService* aService,
                                                 CPInvoke_ScheduledRecording_GetPropertyList_Callback aCallback,
                                                 void* aUser, const char* aDataTypeID)
{
    CPInvoke_Call<kGetPropertyList>(aService, aCallback, aUser, aDataTypeID);
}

void CPInvoke_ScheduledRecording_GetRecordSchedule(UPnPService* aService,
                                                   CPInvoke_ScheduledRecording_GetRecordSchedule_Callback aCallback,
                                                   void* aUser, const char* aRecordScheduleID, const char* aFilter)
{
    CPInvoke_Call<kGetRecordSchedule>(aService, aCallback, aUser, aRecordScheduleID, aFilter);
}

void CPInvoke_ScheduledRecording_GetRecordScheduleConflicts(
    UPnPService* aService, CPInvoke_ScheduledRecording_GetRecordScheduleConflicts_Callback aCallback, void* aUser,
    const char* aRecordScheduleID)
{
    CPInvoke_Call<kGetRecordScheduleConflicts>(aService, aCallback, aUser, aRecordScheduleID);
}

void CPInvoke_ScheduledRecording_GetRecordTask(UPnPService* aService,
                                               CPInvoke_ScheduledRecording_GetRecordTask_Callback aCallback,
                                               void* aUser, const char* aRecordTaskID, const char* aFilter)
{
    CPInvoke_Call<kGetRecordTask>(aService, aCallback, aUser, aRecordTaskID, aFilter);
}

void CPInvoke_ScheduledRecording_GetRecordTaskConflicts(
    UPnPService* aService, CPInvoke_ScheduledRecording_GetRecordTaskConflicts_Callback aCallback, void* aUser,
    const char* aRecordTaskID)
{
    CPInvoke_Call<kGetRecordTaskConflicts>(aService, aCallback, aUser, aRecordTaskID);
}

void CPInvoke_ScheduledRecording_GetSortCapabilities(UPnPService* aService,
                                                     CPInvoke_ScheduledRecording_GetSortCapabilities_Callback aCallback,
                                                     void* aUser)
{
    CPInvoke_Call<kGetSortCapabilities>(aService, aCallback, aUser);
}

void CPInvoke_ScheduledRecording_GetStateUpdateID(UPnPService* aService,
                                                  CPInvoke_ScheduledRecording_GetStateUpdateID_Callback aCallback,
                                                  void* aUser)
{
    CPInvoke_Call<kGetStateUpdateID>(aService, aCallback, aUser);
}

void CPInvoke_ScheduledRecording_ResetRecordTask(UPnPService* aService,
                                                 CPInvoke_ScheduledRecording_ResetRecordTask_Callback aCallback,
                                                 void* aUser, const char* aRecordTaskID)
{
    CPInvoke_Call<kResetRecordTask>(aService, aCallback, aUser, aRecordTaskID);
}
