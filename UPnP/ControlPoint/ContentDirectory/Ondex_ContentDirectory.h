#ifndef UPNP_CONTROLPOINT_CONTENTDIRECTORY_ONDEX_CONTENTDIRECTORY_H
#define UPNP_CONTROLPOINT_CONTENTDIRECTORY_ONDEX_CONTENTDIRECTORY_H

// The ContentDirectory layer of media servers: the discovery probe (system
// update ID, search and sort capabilities, upload profiles, feature list),
// the wrappers of the content-server commands that turn DIDL-Lite answers
// into content records, and the handlers of its evented variables.
// Probe steps, answers and events run on the event-loop thread; the wrappers
// on the thread that performs the command.

#include <cstdint>

#include "UPnP/ControlPoint/Stack/GenericCP_DeviceInfo.h"
#include "platform/zo/zoPtrList.h"
#include "platform/zoLog/zoExport.h"

struct UPnPDevice;
struct UPnPService;
class CmdBrowse2;
class CmdSearch;
class CmdFreeFormQuery;
class CmdGetSupportedDLNAUploadProfiles;

// The probe record, found in the probe set under "ContentDirectory". Texts
// are owned; none when the step did not run, failed or got an empty value.
struct UPnPContentDirectoryInfo {
    UPnPServiceInfo mHeader;
    char* mSearchCaps;
    char* mSortCaps;
    char* mSupportedUploadProfiles;
    char* mFeatureList;
    uint32_t mSystemUpdateID;
};

UPnPContentDirectoryInfo* UPnPContentDirectoryInfo_New();
void UPnPContentDirectoryInfo_Free(UPnPServiceInfo* anInfo);
void UPnPContentDirectoryInfo_StartDiscovery(UPnPDevice* aDevice);

void Ondex_ContentDirectory_GetSystemUpdateIDAtDiscovery(UPnPDevice* aDevice);
void Ondex_ContentDirectory_GetSearchCapabilitiesAtDiscovery(UPnPDevice* aDevice);
void Ondex_ContentDirectory_GetSortCapabilitiesAtDiscovery(UPnPDevice* aDevice, const char* aSearchCaps);
void Ondex_ContentDirectory_GetUploadProfilesAtDiscovery(UPnPDevice* aDevice);
void Ondex_ContentDirectory_GetFeatureListAtDiscovery(UPnPDevice* aDevice);

void Ondex_CB_ContentDirectory_GetSystemUpdateIDAtDiscovery(UPnPService* aService, int aError, void* aUser,
                                                            uint32_t anID);
void Ondex_CB_ContentDirectory_GetSearchCapabilitiesAtDiscovery(UPnPService* aService, int aError, void* aUser,
                                                                const char* aSearchCaps);
void Ondex_CB_ContentDirectory_GetSortCapabilitiesAtDiscovery(UPnPService* aService, int aError, void* aUser,
                                                              const char* aSortCaps);
void Ondex_CB_ContentDirectory_GetUploadProfilesAtDiscovery(UPnPService* aService, int aError, void* aUser,
                                                            const char* aProfiles);
void Ondex_CB_ContentDirectory_GetFeatureListAtDiscovery(UPnPService* aService, int aError, void* aUser,
                                                         const char* aFeatureList);

void Ondex_ContentDirectory_Browse(UPnPDevice* aDevice, CmdBrowse2* aCommand);
void Ondex_ContentDirectory_Search(UPnPDevice* aDevice, CmdSearch* aCommand);
void Ondex_ContentDirectory_FreeFormQuery(UPnPDevice* aDevice, CmdFreeFormQuery* aCommand);
void Ondex_ContentDirectory_GetSupportedDLNAUploadProfiles(UPnPDevice* aDevice,
                                                                     CmdGetSupportedDLNAUploadProfiles* aCommand);

// Appends every object of a DIDL-Lite Result, at most aLimit (0: no limit),
// to anEntries with its resource list to aResources; the number of objects
// read goes to *aParsed. -5 when the Result is not well formed.
int Ondex_ContentDirectory_ParseResult(const char* aLocationURL, const char* aResult, uint32_t aLimit,
                                       zoPtrList* anEntries, zoPtrList* aResources, uint32_t* aParsed);
void Ondex_CB_ContentDirectory_BrowseOrSearch(UPnPService* aService, int aError, void* aData, const char* aResult,
                                              uint32_t aNumberReturned, uint32_t aTotalMatches, uint32_t anUpdateID);
void Ondex_CB_ContentDirectory_FreeFormQuery(UPnPService* aService, int aError, void* aData,
                                             const char* aQueryResult, uint32_t anUpdateID);
void Ondex_CB_ContentDirectory_GetSupportedDLNAUploadProfiles(UPnPService* aService, int aError, void* aData,
                                                              const char* aProfiles);

void Ondex_EventCB_ContentDirectory_SystemUpdateID(UPnPService* aService, const char* aValue);
void Ondex_EventCB_ContentDirectory_ContainerUpdateIDs(UPnPService* aService, const char* aValue);
// Posts the UpdateID command: the text when given, else the number.
void Ondex_ContentDirectory_ProcessEvent(UPnPService* aService, uint32_t aSystemUpdateID,
                                                   const char* aContainerUpdateIDs);

#endif
