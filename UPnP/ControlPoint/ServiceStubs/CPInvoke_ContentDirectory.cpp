#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ContentDirectory.h"

#include "UPnP/ControlPoint/ServiceStubs/CPInvokeTyped.h"

// Sinks of the actions without out-arguments, exported by name.
CPINVOKE_DEFINE_SINK(CPInvoke_ContentDirectory_DestroyObject_Sink)
CPINVOKE_DEFINE_SINK(CPInvoke_ContentDirectory_UpdateObject_Sink)

namespace {

constexpr CPInvokeService kService = {
    "urn:schemas-upnp-org:service:ContentDirectory:1", "urn:schemas-upnp-org:service:ContentDirectory", 0};

constexpr CPInvokeArgument kBrowseIn[] = {{"ObjectID", kCPInvoke_Text},
                                          {"BrowseFlag", kCPInvoke_Text},
                                          {"Filter", kCPInvoke_Text},
                                          {"StartingIndex", kCPInvoke_U32},
                                          {"RequestedCount", kCPInvoke_U32},
                                          {"SortCriteria", kCPInvoke_Text}};
constexpr CPInvokeArgument kBrowseOut[] = {{"Result", kCPInvoke_Text},
                                           {"NumberReturned", kCPInvoke_U32},
                                           {"TotalMatches", kCPInvoke_U32},
                                           {"UpdateID", kCPInvoke_U32}};
constexpr CPInvokeAction kBrowse = {&kService, "Browse", kBrowseIn, 6, kBrowseOut, 4, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kCreateObjectIn[] = {{"ContainerID", kCPInvoke_Text}, {"Elements", kCPInvoke_Text}};
constexpr CPInvokeArgument kCreateObjectOut[] = {{"ObjectID", kCPInvoke_Text}, {"Result", kCPInvoke_Text}};
constexpr CPInvokeAction kCreateObject = {
    &kService, "CreateObject", kCreateObjectIn, 2, kCreateObjectOut, 2, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kDestroyObjectIn[] = {{"ObjectID", kCPInvoke_Text}};
constexpr CPInvokeAction kDestroyObject = {
    &kService, "DestroyObject", kDestroyObjectIn, 1, nullptr, 0, &CPInvoke_ContentDirectory_DestroyObject_Sink};

constexpr CPInvokeArgument kFreeFormQueryIn[] = {
    {"ContainerID", kCPInvoke_Text}, {"CDSView", kCPInvoke_U32}, {"QueryRequest", kCPInvoke_Text}};
constexpr CPInvokeArgument kFreeFormQueryOut[] = {{"QueryResult", kCPInvoke_Text}, {"UpdateID", kCPInvoke_U32}};
constexpr CPInvokeAction kFreeFormQuery = {
    &kService, "FreeFormQuery", kFreeFormQueryIn, 3, kFreeFormQueryOut, 2, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kGetFeatureListOut[] = {{"FeatureList", kCPInvoke_Text}};
constexpr CPInvokeAction kGetFeatureList = {
    &kService, "GetFeatureList", nullptr, 0, kGetFeatureListOut, 1, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kGetFreeFormQueryCapabilitiesOut[] = {{"FFQCapabilities", kCPInvoke_Text}};
constexpr CPInvokeAction kGetFreeFormQueryCapabilities = {
    &kService, "GetFreeFormQueryCapabilities", nullptr, 0, kGetFreeFormQueryCapabilitiesOut, 1, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kGetSearchCapabilitiesOut[] = {{"SearchCaps", kCPInvoke_Text}};
constexpr CPInvokeAction kGetSearchCapabilities = {
    &kService, "GetSearchCapabilities", nullptr, 0, kGetSearchCapabilitiesOut, 1, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kGetSortCapabilitiesOut[] = {{"SortCaps", kCPInvoke_Text}};
constexpr CPInvokeAction kGetSortCapabilities = {
    &kService, "GetSortCapabilities", nullptr, 0, kGetSortCapabilitiesOut, 1, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kGetSortCapabilitiesSpecIn[] = {{"SortCapsSpec", kCPInvoke_Text}};
constexpr CPInvokeArgument kGetSortCapabilitiesSpecOut[] = {{"SortCaps", kCPInvoke_Text}};
constexpr CPInvokeAction kGetSortCapabilitiesSpec = {&kService,
                                                     "GetSortCapabilitiesSpec",
                                                     kGetSortCapabilitiesSpecIn,
                                                     1,
                                                     kGetSortCapabilitiesSpecOut,
                                                     1,
                                                     &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kGetSystemUpdateIDOut[] = {{"Id", kCPInvoke_U32}};
constexpr CPInvokeAction kGetSystemUpdateID = {
    &kService, "GetSystemUpdateID", nullptr, 0, kGetSystemUpdateIDOut, 1, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kSearchIn[] = {{"ContainerID", kCPInvoke_Text},
                                          {"SearchCriteria", kCPInvoke_Text},
                                          {"Filter", kCPInvoke_Text},
                                          {"StartingIndex", kCPInvoke_U32},
                                          {"RequestedCount", kCPInvoke_U32},
                                          {"SortCriteria", kCPInvoke_Text}};
constexpr CPInvokeArgument kSearchOut[] = {{"Result", kCPInvoke_Text},
                                           {"NumberReturned", kCPInvoke_U32},
                                           {"TotalMatches", kCPInvoke_U32},
                                           {"UpdateID", kCPInvoke_U32}};
constexpr CPInvokeAction kSearch = {&kService, "Search", kSearchIn, 6, kSearchOut, 4, &CPInvoke_ResponseSink};

constexpr CPInvokeArgument kUpdateObjectIn[] = {
    {"ObjectID", kCPInvoke_Text}, {"CurrentTagValue", kCPInvoke_Text}, {"NewTagValue", kCPInvoke_Text}};
constexpr CPInvokeAction kUpdateObject = {
    &kService, "UpdateObject", kUpdateObjectIn, 3, nullptr, 0, &CPInvoke_ContentDirectory_UpdateObject_Sink};

constexpr CPInvokeArgument kX_GetDLNAUploadProfilesIn[] = {{"UploadProfiles", kCPInvoke_Text}};
constexpr CPInvokeArgument kX_GetDLNAUploadProfilesOut[] = {{"SupportedUploadProfiles", kCPInvoke_Text}};
constexpr CPInvokeAction kX_GetDLNAUploadProfiles = {&kService,
                                                     "X_GetDLNAUploadProfiles",
                                                     kX_GetDLNAUploadProfilesIn,
                                                     1,
                                                     kX_GetDLNAUploadProfilesOut,
                                                     1,
                                                     &CPInvoke_ResponseSink};

} // namespace

UPnPService* CP_GetService_ContentDirectory(UPnPDevice* aDevice)
{
    return CPInvoke_GetService(aDevice, &kService);
}

const char* CP_GetServiceName_ContentDirectory()
{
    return kService.mTypeNoVersion;
}

GenericCP_CP* ContentDirectory_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* aInit)
{
    return CPInvoke_CreateControlPoint(aChain, aInit);
}

void CPInvoke_ContentDirectory_Browse(UPnPService* aService, CPInvoke_ContentDirectory_Browse_Callback aCallback,
                                      void* aUser, const char* aObjectID, const char* aBrowseFlag, const char* aFilter,
                                      uint32_t aStartingIndex, uint32_t aRequestedCount, const char* aSortCriteria)
{
    CPInvoke_Call<kBrowse>(
        aService, aCallback, aUser, aObjectID, aBrowseFlag, aFilter, aStartingIndex, aRequestedCount, aSortCriteria);
}

void CPInvoke_ContentDirectory_CreateObject(UPnPService* aService,
                                            CPInvoke_ContentDirectory_CreateObject_Callback aCallback, void* aUser,
                                            const char* aContainerID, const char* aElements)
{
    CPInvoke_Call<kCreateObject>(aService, aCallback, aUser, aContainerID, aElements);
}

void CPInvoke_ContentDirectory_DestroyObject(UPnPService* aService,
                                             CPInvoke_ContentDirectory_DestroyObject_Callback aCallback, void* aUser,
                                             const char* aObjectID)
{
    CPInvoke_Call<kDestroyObject>(aService, aCallback, aUser, aObjectID);
}

void CPInvoke_ContentDirectory_FreeFormQuery(UPnPService* aService,
                                             CPInvoke_ContentDirectory_FreeFormQuery_Callback aCallback, void* aUser,
                                             const char* aContainerID, uint32_t aCDSView, const char* aQueryRequest)
{
    CPInvoke_Call<kFreeFormQuery>(aService, aCallback, aUser, aContainerID, aCDSView, aQueryRequest);
}

void CPInvoke_ContentDirectory_GetFeatureList(UPnPService* aService,
                                              CPInvoke_ContentDirectory_GetFeatureList_Callback aCallback, void* aUser)
{
    CPInvoke_Call<kGetFeatureList>(aService, aCallback, aUser);
}

void CPInvoke_ContentDirectory_GetFreeFormQueryCapabilities(
    UPnPService* aService, CPInvoke_ContentDirectory_GetFreeFormQueryCapabilities_Callback aCallback, void* aUser)
{
    CPInvoke_Call<kGetFreeFormQueryCapabilities>(aService, aCallback, aUser);
}

void CPInvoke_ContentDirectory_GetSearchCapabilities(UPnPService* aService,
                                                     CPInvoke_ContentDirectory_GetSearchCapabilities_Callback aCallback,
                                                     void* aUser)
{
    CPInvoke_Call<kGetSearchCapabilities>(aService, aCallback, aUser);
}

void CPInvoke_ContentDirectory_GetSortCapabilities(UPnPService* aService,
                                                   CPInvoke_ContentDirectory_GetSortCapabilities_Callback aCallback,
                                                   void* aUser)
{
    CPInvoke_Call<kGetSortCapabilities>(aService, aCallback, aUser);
}

void CPInvoke_ContentDirectory_GetSortCapabilitiesSpec(
    UPnPService* aService, CPInvoke_ContentDirectory_GetSortCapabilitiesSpec_Callback aCallback, void* aUser,
    const char* aSortCapsSpec)
{
    CPInvoke_Call<kGetSortCapabilitiesSpec>(aService, aCallback, aUser, aSortCapsSpec);
}

void CPInvoke_ContentDirectory_GetSystemUpdateID(UPnPService* aService,
                                                 CPInvoke_ContentDirectory_GetSystemUpdateID_Callback aCallback,
                                                 void* aUser)
{
    CPInvoke_Call<kGetSystemUpdateID>(aService, aCallback, aUser);
}

void CPInvoke_ContentDirectory_Search(UPnPService* aService, CPInvoke_ContentDirectory_Search_Callback aCallback,
                                      void* aUser, const char* aContainerID, const char* aSearchCriteria,
                                      const char* aFilter, uint32_t aStartingIndex, uint32_t aRequestedCount,
                                      const char* aSortCriteria)
{
    CPInvoke_Call<kSearch>(aService,
                           aCallback,
                           aUser,
                           aContainerID,
                           aSearchCriteria,
                           aFilter,
                           aStartingIndex,
                           aRequestedCount,
                           aSortCriteria);
}

void CPInvoke_ContentDirectory_UpdateObject(UPnPService* aService,
                                            CPInvoke_ContentDirectory_UpdateObject_Callback aCallback, void* aUser,
                                            const char* aObjectID, const char* aCurrentTagValue,
                                            const char* aNewTagValue)
{
    CPInvoke_Call<kUpdateObject>(aService, aCallback, aUser, aObjectID, aCurrentTagValue, aNewTagValue);
}

void CPInvoke_ContentDirectory_X_GetDLNAUploadProfiles(
    UPnPService* aService, CPInvoke_ContentDirectory_X_GetDLNAUploadProfiles_Callback aCallback, void* aUser,
    const char* aUploadProfiles)
{
    CPInvoke_Call<kX_GetDLNAUploadProfiles>(aService, aCallback, aUser, aUploadProfiles);
}
