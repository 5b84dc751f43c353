#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_PrintBasic.h"

#include "UPnP/ControlPoint/ServiceStubs/CPInvokeTyped.h"

// Sinks of the actions without out-arguments, exported by name.
CPINVOKE_DEFINE_SINK(CPInvoke_PrintBasic_CancelJob_Sink)

namespace {

constexpr CPInvokeService kService = {
    "urn:schemas-upnp-org:service:PrintBasic:1", "urn:schemas-upnp-org:service:PrintBasic", 0};

constexpr CPInvokeArgument kCancelJobIn[] = {{"JobId", kCPInvoke_I32}};
constexpr CPInvokeAction kCancelJob = {
    &kService, "CancelJob", kCancelJobIn, 1, nullptr, 0, &CPInvoke_PrintBasic_CancelJob_Sink};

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

constexpr CPInvokeArgument kGetJobAttributesIn[] = {{"JobId", kCPInvoke_I32}};
constexpr CPInvokeArgument kGetJobAttributesOut[] = {{"JobName", kCPInvoke_Text},
                                                     {"JobOriginatingUserName", kCPInvoke_Text},
                                                     {"JobMediaSheetsCompleted", kCPInvoke_I32}};
constexpr CPInvokeAction kGetJobAttributes = {
    &kService, "GetJobAttributes", kGetJobAttributesIn, 1, kGetJobAttributesOut, 3, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kGetPrinterAttributesOut[] = {{"PrinterState", kCPInvoke_Text},
                                                         {"PrinterStateReasons", kCPInvoke_Text},
                                                         {"JobIdList", kCPInvoke_Text},
                                                         {"JobId", kCPInvoke_I32}};
constexpr CPInvokeAction kGetPrinterAttributes = {
    &kService, "GetPrinterAttributes", nullptr, 0, kGetPrinterAttributesOut, 4, &CPInvoke_ResponseSink};

} // namespace

UPnPService* CP_GetService_PrintBasic(UPnPDevice* aDevice)
{
    return CPInvoke_GetService(aDevice, &kService);
}

const char* CP_GetServiceName_PrintBasic()
{
    return kService.mTypeNoVersion;
}

GenericCP_CP* PrintBasic_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* aInit)
{
    return CPInvoke_CreateControlPoint(aChain, aInit);
}

GenericCP_CP* PrinterDevice_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* aInit)
{
    return CPInvoke_CreateControlPoint(aChain, aInit);
}

void CPInvoke_PrintBasic_CancelJob(UPnPService* aService, CPInvoke_PrintBasic_CancelJob_Callback aCallback, void* aUser,
                                   int32_t aJobId)
{
    CPInvoke_Call<kCancelJob>(aService, aCallback, aUser, aJobId);
}

void CPInvoke_PrintBasic_CreateJob(UPnPService* aService, CPInvoke_PrintBasic_CreateJob_Callback aCallback, void* aUser,
                                   const char* aJobName, const char* aJobOriginatingUserName,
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

void CPInvoke_PrintBasic_GetJobAttributes(UPnPService* aService,
                                          CPInvoke_PrintBasic_GetJobAttributes_Callback aCallback, void* aUser,
                                          int32_t aJobId)
{
    CPInvoke_Call<kGetJobAttributes>(aService, aCallback, aUser, aJobId);
}

void CPInvoke_PrintBasic_GetPrinterAttributes(UPnPService* aService,
                                              CPInvoke_PrintBasic_GetPrinterAttributes_Callback aCallback, void* aUser)
{
    CPInvoke_Call<kGetPrinterAttributes>(aService, aCallback, aUser);
}
