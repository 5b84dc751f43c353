#ifndef UPNP_CONTROLPOINT_SERVICESTUBS_CPINVOKE_CONTENTDIRECTORY_H
#define UPNP_CONTROLPOINT_SERVICESTUBS_CPINVOKE_CONTENTDIRECTORY_H

// SOAP invokers of ContentDirectory, a media server's content: browse, search, queries, capabilities, objects.
// Service type "urn:schemas-upnp-org:service:ContentDirectory:1" (version 1 or higher), queue class 0.
// Callbacks, threads and errors: see CPInvoke.h.
// GetSortCapabilitiesSpec is sent even when the SCPD does not list it.

#include "UPnP/ControlPoint/ServiceStubs/CPInvoke.h"

#include <cstdint>

// The device's ContentDirectory service, or null.
ONDEX_API UPnPService* CP_GetService_ContentDirectory(UPnPDevice* aDevice);
// "urn:schemas-upnp-org:service:ContentDirectory", the name under which subscriptions keep the service.
ONDEX_API const char* CP_GetServiceName_ContentDirectory();
// A control point for this service type alone.
ONDEX_API GenericCP_CP* ContentDirectory_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* aInit);

// Browse. In: ObjectID (text), BrowseFlag (text), Filter (text), StartingIndex (u32), RequestedCount (u32),
// SortCriteria (text). Out: Result (text), NumberReturned (u32), TotalMatches (u32), UpdateID (u32).
typedef void (*CPInvoke_ContentDirectory_Browse_Callback)(UPnPService* aService, int aError, void* aUser,
                                                          const char* aResult, uint32_t aNumberReturned,
                                                          uint32_t aTotalMatches, uint32_t aUpdateID);
ONDEX_API void CPInvoke_ContentDirectory_Browse(UPnPService* aService,
                                                CPInvoke_ContentDirectory_Browse_Callback aCallback, void* aUser,
                                                const char* aObjectID, const char* aBrowseFlag, const char* aFilter,
                                                uint32_t aStartingIndex, uint32_t aRequestedCount,
                                                const char* aSortCriteria);

// CreateObject. In: ContainerID (text), Elements (text). Out: ObjectID (text), Result (text).
typedef void (*CPInvoke_ContentDirectory_CreateObject_Callback)(UPnPService* aService, int aError, void* aUser,
                                                                const char* aObjectID, const char* aResult);
ONDEX_API void CPInvoke_ContentDirectory_CreateObject(UPnPService* aService,
                                                      CPInvoke_ContentDirectory_CreateObject_Callback aCallback,
                                                      void* aUser, const char* aContainerID, const char* aElements);

// DestroyObject. In: ObjectID (text). Out: none.
typedef void (*CPInvoke_ContentDirectory_DestroyObject_Callback)(UPnPService* aService, int aError, void* aUser);
ONDEX_API void CPInvoke_ContentDirectory_DestroyObject(UPnPService* aService,
                                                       CPInvoke_ContentDirectory_DestroyObject_Callback aCallback,
                                                       void* aUser, const char* aObjectID);
ONDEX_API CPInvokeSink CPInvoke_ContentDirectory_DestroyObject_Sink;

// FreeFormQuery. In: ContainerID (text), CDSView (u32), QueryRequest (text). Out: QueryResult (text), UpdateID (u32).
typedef void (*CPInvoke_ContentDirectory_FreeFormQuery_Callback)(UPnPService* aService, int aError, void* aUser,
                                                                 const char* aQueryResult, uint32_t aUpdateID);
ONDEX_API void CPInvoke_ContentDirectory_FreeFormQuery(UPnPService* aService,
                                                       CPInvoke_ContentDirectory_FreeFormQuery_Callback aCallback,
                                                       void* aUser, const char* aContainerID, uint32_t aCDSView,
                                                       const char* aQueryRequest);

// GetFeatureList. In: none. Out: FeatureList (text).
typedef void (*CPInvoke_ContentDirectory_GetFeatureList_Callback)(UPnPService* aService, int aError, void* aUser,
                                                                  const char* aFeatureList);
ONDEX_API void CPInvoke_ContentDirectory_GetFeatureList(UPnPService* aService,
                                                        CPInvoke_ContentDirectory_GetFeatureList_Callback aCallback,
                                                        void* aUser);

// GetFreeFormQueryCapabilities. In: none. Out: FFQCapabilities (text).
typedef void (*CPInvoke_ContentDirectory_GetFreeFormQueryCapabilities_Callback)(UPnPService* aService, int aError,
                                                                                void* aUser,
                                                                                const char* aFFQCapabilities);
ONDEX_API void CPInvoke_ContentDirectory_GetFreeFormQueryCapabilities(
    UPnPService* aService, CPInvoke_ContentDirectory_GetFreeFormQueryCapabilities_Callback aCallback, void* aUser);

// GetSearchCapabilities. In: none. Out: SearchCaps (text).
typedef void (*CPInvoke_ContentDirectory_GetSearchCapabilities_Callback)(UPnPService* aService, int aError, void* aUser,
                                                                         const char* aSearchCaps);
ONDEX_API void CPInvoke_ContentDirectory_GetSearchCapabilities(
    UPnPService* aService, CPInvoke_ContentDirectory_GetSearchCapabilities_Callback aCallback, void* aUser);

// GetSortCapabilities. In: none. Out: SortCaps (text).
typedef void (*CPInvoke_ContentDirectory_GetSortCapabilities_Callback)(UPnPService* aService, int aError, void* aUser,
                                                                       const char* aSortCaps);
ONDEX_API void CPInvoke_ContentDirectory_GetSortCapabilities(
    UPnPService* aService, CPInvoke_ContentDirectory_GetSortCapabilities_Callback aCallback, void* aUser);

// GetSortCapabilitiesSpec. In: SortCapsSpec (text). Out: SortCaps (text).
typedef void (*CPInvoke_ContentDirectory_GetSortCapabilitiesSpec_Callback)(UPnPService* aService, int aError,
                                                                           void* aUser, const char* aSortCaps);
ONDEX_API void CPInvoke_ContentDirectory_GetSortCapabilitiesSpec(
    UPnPService* aService, CPInvoke_ContentDirectory_GetSortCapabilitiesSpec_Callback aCallback, void* aUser,
    const char* aSortCapsSpec);

// GetSystemUpdateID. In: none. Out: Id (u32).
typedef void (*CPInvoke_ContentDirectory_GetSystemUpdateID_Callback)(UPnPService* aService, int aError, void* aUser,
                                                                     uint32_t aId);
ONDEX_API void CPInvoke_ContentDirectory_GetSystemUpdateID(
    UPnPService* aService, CPInvoke_ContentDirectory_GetSystemUpdateID_Callback aCallback, void* aUser);

// Search. In: ContainerID (text), SearchCriteria (text), Filter (text), StartingIndex (u32), RequestedCount (u32),
// SortCriteria (text). Out: Result (text), NumberReturned (u32), TotalMatches (u32), UpdateID (u32).
typedef void (*CPInvoke_ContentDirectory_Search_Callback)(UPnPService* aService, int aError, void* aUser,
                                                          const char* aResult, uint32_t aNumberReturned,
                                                          uint32_t aTotalMatches, uint32_t aUpdateID);
ONDEX_API void CPInvoke_ContentDirectory_Search(UPnPService* aService,
                                                CPInvoke_ContentDirectory_Search_Callback aCallback, void* aUser,
                                                const char* aContainerID, const char* aSearchCriteria,
                                                const char* aFilter, uint32_t aStartingIndex, uint32_t aRequestedCount,
                                                const char* aSortCriteria);

// UpdateObject. In: ObjectID (text), CurrentTagValue (text), NewTagValue (text). Out: none.
typedef void (*CPInvoke_ContentDirectory_UpdateObject_Callback)(UPnPService* aService, int aError, void* aUser);
ONDEX_API void CPInvoke_ContentDirectory_UpdateObject(UPnPService* aService,
                                                      CPInvoke_ContentDirectory_UpdateObject_Callback aCallback,
                                                      void* aUser, const char* aObjectID, const char* aCurrentTagValue,
                                                      const char* aNewTagValue);
ONDEX_API CPInvokeSink CPInvoke_ContentDirectory_UpdateObject_Sink;

// X_GetDLNAUploadProfiles. In: UploadProfiles (text). Out: SupportedUploadProfiles (text).
typedef void (*CPInvoke_ContentDirectory_X_GetDLNAUploadProfiles_Callback)(UPnPService* aService, int aError,
                                                                           void* aUser,
                                                                           const char* aSupportedUploadProfiles);
ONDEX_API void CPInvoke_ContentDirectory_X_GetDLNAUploadProfiles(
    UPnPService* aService, CPInvoke_ContentDirectory_X_GetDLNAUploadProfiles_Callback aCallback, void* aUser,
    const char* aUploadProfiles);

#endif
