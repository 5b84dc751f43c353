#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_PrintEnhanced.h"

#include "UPnP/ControlPoint/ServiceStubs/CPInvokeTyped.h"

// Sinks of the actions without out-arguments, exported by name.
CPINVOKE_DEFINE_SINK(CPInvoke_PrintEnhanced_CancelJob_Sink)

namespace {

constexpr CPInvokeService kService = {
    "urn:schemas-upnp-org:service:PrintEnhanced:1", "urn:schemas-upnp-org:service:PrintEnhanced", 0};

constexpr CPInvokeArgument kCancelJobIn[] = {{"JobId", kCPInvoke_I32}};
constexpr CPInvokeAction kCancelJob = {
    &kService, "CancelJob", kCancelJobIn, 1, nullptr, 0, &CPInvoke_PrintEnhanced_CancelJob_Sink};

constexpr CPInvokeArgument kCreateJobIn[] = {{"JobName", kCPInvoke_Text},
                                             {"JobOriginatingUserName", kCPInvoke_Text},
                                             {"DocumentFormat", kCPInvoke_Text},
                                             {"Copies", kCPInvoke_I32},
                                             {"Sides", kCPInvoke_Text},
                                             {"NumberUp", kCPInvoke_Text},
                                             {"OrientationRequested", kCPInvoke_Text},
                                             {"MediaSize", kCPInvoke_Text},
                                             {"MediaType", kCPInvoke_Text},
                                             {"PrintQuality", kCPInvoke_Text}};
constexpr CPInvokeArgument kCreateJobOut[] = {{"JobId", kCPInvoke_I32}, {"DataSink", kCPInvoke_Text}};
constexpr CPInvokeAction kCreateJob = {
    &kService, "CreateJob", kCreateJobIn, 10, kCreateJobOut, 2, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kCreateJobV2In[] = {{"JobName", kCPInvoke_Text},
                                               {"JobOriginatingUserName", kCPInvoke_Text},
                                               {"DocumentFormat", kCPInvoke_Text},
                                               {"Copies", kCPInvoke_I32},
                                               {"Sides", kCPInvoke_Text},
                                               {"NumberUp", kCPInvoke_Text},
                                               {"OrientationRequested", kCPInvoke_Text},
                                               {"MediaSize", kCPInvoke_Text},
                                               {"MediaType", kCPInvoke_Text},
                                               {"PrintQuality", kCPInvoke_Text},
                                               {"CriticalAttributesList", kCPInvoke_Text}};
constexpr CPInvokeArgument kCreateJobV2Out[] = {{"JobId", kCPInvoke_I32}, {"DataSink", kCPInvoke_Text}};
constexpr CPInvokeAction kCreateJobV2 = {
    &kService, "CreateJobV2", kCreateJobV2In, 11, kCreateJobV2Out, 2, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kCreateURIJobIn[] = {{"JobName", kCPInvoke_Text},
                                                {"JobOriginatingUserName", kCPInvoke_Text},
                                                {"DocumentFormat", kCPInvoke_Text},
                                                {"Copies", kCPInvoke_I32},
                                                {"Sides", kCPInvoke_Text},
                                                {"NumberUp", kCPInvoke_Text},
                                                {"OrientationRequested", kCPInvoke_Text},
                                                {"MediaSize", kCPInvoke_Text},
                                                {"MediaType", kCPInvoke_Text},
                                                {"PrintQuality", kCPInvoke_Text},
                                                {"CriticalAttributesList", kCPInvoke_Text},
                                                {"SourceURI", kCPInvoke_Text}};
constexpr CPInvokeArgument kCreateURIJobOut[] = {{"JobId", kCPInvoke_I32}};
constexpr CPInvokeAction kCreateURIJob = {
    &kService, "CreateURIJob", kCreateURIJobIn, 12, kCreateURIJobOut, 1, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kGetJobAttributesIn[] = {{"JobId", kCPInvoke_I32}};
constexpr CPInvokeArgument kGetJobAttributesOut[] = {{"JobName", kCPInvoke_Text},
                                                     {"JobOriginatingUserName", kCPInvoke_Text},
                                                     {"JobMediaSheetsCompleted", kCPInvoke_I32}};
constexpr CPInvokeAction kGetJobAttributes = {
    &kService, "GetJobAttributes", kGetJobAttributesIn, 1, kGetJobAttributesOut, 3, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kGetMarginsIn[] = {{"MediaSize", kCPInvoke_Text}, {"MediaType", kCPInvoke_Text}};
constexpr CPInvokeArgument kGetMarginsOut[] = {{"PageMargins", kCPInvoke_Text}, {"FullBleedSupported", kCPInvoke_Bool}};
constexpr CPInvokeAction kGetMargins = {
    &kService, "GetMargins", kGetMarginsIn, 2, kGetMarginsOut, 2, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kGetMediaListIn[] = {{"MediaSize", kCPInvoke_Text}, {"MediaType", kCPInvoke_Text}};
constexpr CPInvokeArgument kGetMediaListOut[] = {{"MediaList", kCPInvoke_Text}};
constexpr CPInvokeAction kGetMediaList = {
    &kService, "GetMediaList", kGetMediaListIn, 2, kGetMediaListOut, 1, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kGetPrinterAttributesOut[] = {{"PrinterState", kCPInvoke_Text},
                                                         {"PrinterStateReasons", kCPInvoke_Text},
                                                         {"JobIdList", kCPInvoke_Text},
                                                         {"JobId", kCPInvoke_I32}};
constexpr CPInvokeAction kGetPrinterAttributes = {
    &kService, "GetPrinterAttributes", nullptr, 0, kGetPrinterAttributesOut, 4, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kGetPrinterAttributesV2Out[] = {{"PrinterState", kCPInvoke_Text},
                                                           {"PrinterStateReasons", kCPInvoke_Text},
                                                           {"JobIdList", kCPInvoke_Text},
                                                           {"JobId", kCPInvoke_I32},
                                                           {"InternetConnectState", kCPInvoke_Text}};
constexpr CPInvokeAction kGetPrinterAttributesV2 = {
    &kService, "GetPrinterAttributesV2", nullptr, 0, kGetPrinterAttributesV2Out, 5, &CPInvoke_ResponseSink};

} // namespace

UPnPService* CP_GetService_PrintEnhanced(UPnPDevice* aDevice)
{
    return CPInvoke_GetService(aDevice, &kService);
}

const char* CP_GetServiceName_PrintEnhanced()
{
    return kService.mTypeNoVersion;
}

GenericCP_CP* PrintEnhanced_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* aInit)
{
    return CPInvoke_CreateControlPoint(aChain, aInit);
}

void CPInvoke_PrintEnhanced_CancelJob(UPnPService* aService, CPInvoke_PrintEnhanced_CancelJob_Callback aCallback,
                                      void* aUser, int32_t aJobId)
{
    CPInvoke_Call<kCancelJob>(aService, aCallback, aUser, aJobId);
}

void CPInvoke_PrintEnhanced_CreateJob(UPnPService* aService, CPInvoke_PrintEnhanced_CreateJob_Callback aCallback,
                                      void* aUser, const char* aJobName, const char* aJobOriginatingUserName,
                                      const char* aDocumentFormat, int32_t aCopies, const char* aSides,
                                      const char* aNumberUp, const char* aOrientationRequested, const char* aMediaSize,
                                      const char* aMediaType, const char* aPrintQuality)
{
    CPInvoke_Call<kCreateJob>(aService,
                              aCallback,
                              aUser,
                              aJobName,
                              aJobOriginatingUserName,
                              aDocumentFormat,
                              aCopies,
                              aSides,
                              aNumberUp,
                              aOrientationRequested,
                              aMediaSize,
                              aMediaType,
                              aPrintQuality);
}

void CPInvoke_PrintEnhanced_CreateJobV2(UPnPService* aService, CPInvoke_PrintEnhanced_CreateJobV2_Callback aCallback,
                                        void* aUser, const char* aJobName, const char* aJobOriginatingUserName,
                                        const char* aDocumentFormat, int32_t aCopies, const char* aSides,
                                        const char* aNumberUp, const char* aOrientationRequested,
                                        const char* aMediaSize, const char* aMediaType, const char* aPrintQuality,
                                        const char* aCriticalAttributesList)
{
    CPInvoke_Call<kCreateJobV2>(aService,
                                aCallback,
                                aUser,
                                aJobName,
                                aJobOriginatingUserName,
                                aDocumentFormat,
                                aCopies,
                                aSides,
                                aNumberUp,
                                aOrientationRequested,
                                aMediaSize,
                                aMediaType,
                                aPrintQuality,
                                aCriticalAttributesList);
}

void CPInvoke_PrintEnhanced_CreateURIJob(UPnPService* aService, CPInvoke_PrintEnhanced_CreateURIJob_Callback aCallback,
                                         void* aUser, const char* aJobName, const char* aJobOriginatingUserName,
                                         const char* aDocumentFormat, int32_t aCopies, const char* aSides,
                                         const char* aNumberUp, const char* aOrientationRequested,
                                         const char* aMediaSize, const char* aMediaType, const char* aPrintQuality,
                                         const char* aCriticalAttributesList, const char* aSourceURI)
{
    CPInvoke_Call<kCreateURIJob>(aService,
                                 aCallback,
                                 aUser,
                                 aJobName,
                                 aJobOriginatingUserName,
                                 aDocumentFormat,
                                 aCopies,
                                 aSides,
                                 aNumberUp,
                                 aOrientationRequested,
                                 aMediaSize,
                                 aMediaType,
                                 aPrintQuality,
                                 aCriticalAttributesList,
                                 aSourceURI);
}

void CPInvoke_PrintEnhanced_GetJobAttributes(UPnPService* aService,
                                             CPInvoke_PrintEnhanced_GetJobAttributes_Callback aCallback, void* aUser,
                                             int32_t aJobId)
{
    CPInvoke_Call<kGetJobAttributes>(aService, aCallback, aUser, aJobId);
}

void CPInvoke_PrintEnhanced_GetMargins(UPnPService* aService, CPInvoke_PrintEnhanced_GetMargins_Callback aCallback,
                                       void* aUser, const char* aMediaSize, const char* aMediaType)
{
    CPInvoke_Call<kGetMargins>(aService, aCallback, aUser, aMediaSize, aMediaType);
}

void CPInvoke_PrintEnhanced_GetMediaList(UPnPService* aService, CPInvoke_PrintEnhanced_GetMediaList_Callback aCallback,
                                         void* aUser, const char* aMediaSize, const char* aMediaType)
{
    CPInvoke_Call<kGetMediaList>(aService, aCallback, aUser, aMediaSize, aMediaType);
}

void CPInvoke_PrintEnhanced_GetPrinterAttributes(UPnPService* aService,
                                                 CPInvoke_PrintEnhanced_GetPrinterAttributes_Callback aCallback,
                                                 void* aUser)
{
    CPInvoke_Call<kGetPrinterAttributes>(aService, aCallback, aUser);
}

void CPInvoke_PrintEnhanced_GetPrinterAttributesV2(UPnPService* aService,
                                                   CPInvoke_PrintEnhanced_GetPrinterAttributesV2_Callback aCallback,
                                                   void* aUser)
{
    CPInvoke_Call<kGetPrinterAttributesV2>(aService, aCallback, aUser);
}
