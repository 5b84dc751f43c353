#include "UPnP/ControlPoint/ContentDirectory/Ondex_ContentDirectory.h"

#include <cstring>
#include <strings.h>
#include <vector>

#include "UPnP/ControlPoint/MediaServer/CmdBrowseSearch.h"
#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/MediaServer/ContentServerCommands.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ContentDirectory.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/ServiceCallbackData.h"
#include "UPnP/Utilities/UPnPHook.h"
#include "platform/ILib/ILibXML.h"
#include "platform/UPnPUtil/UPnPDIDL.h"
#include "platform/zoLog/zoConvert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

namespace {
enum { kLogModule = 5, kFirstUPnPError = 300 };

const char kInfoName[] = "ContentDirectory";
const char kSortSpecMarker[] = "zolt:sortspec";

UPnPContentDirectoryInfo* InfoOf(UPnPDevice* aDevice)
{
    return reinterpret_cast<UPnPContentDirectoryInfo*>(
        UPnPDeviceInfo_GetServiceInfo(aDevice->mServiceInfo, kInfoName));
}

void Store(char** aField, const char* aValue)
{
    zoFree(*aField);
    *aField = (aValue != nullptr && aValue[0] != '\0') ? zoStrdup(aValue) : nullptr;
}

// No answer, a refused action and the like end the probe and drop the
// server; a UPnP or HTTP error lets the chain go on, and so does an answer
// that lacks its out-argument (-2): the server answered, just not as asked.
bool EndsProbe(int anError)
{
    return anError != kOndexStatus_OK && anError < kFirstUPnPError && anError != kOndexStatus_MissingArgument;
}

// The name of an element, as a whole and ignoring case.
bool NameIs(const ILibXMLNode* aNode, const char* aName)
{
    size_t length = strlen(aName);
    return aNode->NameLength == (int)length && strncasecmp(aNode->Name, aName, length) == 0;
}

bool IsMetadataBrowse(const CmdBrowseSearch* aCommand)
{
    return aCommand->mCommandID == kCmdBrowse2_ID && aCommand->mMaxResults == 0;
}
} // namespace

// ---- probe ----

UPnPContentDirectoryInfo* UPnPContentDirectoryInfo_New()
{
    UPnPContentDirectoryInfo* info =
        static_cast<UPnPContentDirectoryInfo*>(zoMallocZeroed(sizeof(UPnPContentDirectoryInfo)));
    info->mHeader.mName = kInfoName;
    info->mHeader.mFree = &UPnPContentDirectoryInfo_Free;
    info->mHeader.mStart = &UPnPContentDirectoryInfo_StartDiscovery;
    return info;
}

void UPnPContentDirectoryInfo_Free(UPnPServiceInfo* anInfo)
{
    UPnPContentDirectoryInfo* info = reinterpret_cast<UPnPContentDirectoryInfo*>(anInfo);
    if (info == nullptr)
        return;
    zoFree(info->mSearchCaps);
    zoFree(info->mSortCaps);
    zoFree(info->mSupportedUploadProfiles);
    zoFree(info->mFeatureList);
    zoFree(info);
}

void UPnPContentDirectoryInfo_StartDiscovery(UPnPDevice* aDevice)
{
    if (CP_GetService_ContentDirectory(aDevice) == nullptr) {
        UPnPDeviceInfo_EndOfDiscovery(aDevice, kOndexStatus_NoSuchService);
        return;
    }
    Ondex_ContentDirectory_GetSystemUpdateIDAtDiscovery(aDevice);
}

void Ondex_ContentDirectory_GetSystemUpdateIDAtDiscovery(UPnPDevice* aDevice)
{
    UPnPService* service = CP_GetService_ContentDirectory(aDevice);
    if (service == nullptr) {
        Ondex_ContentDirectory_GetSearchCapabilitiesAtDiscovery(aDevice);
        return;
    }
    CPInvoke_ContentDirectory_GetSystemUpdateID(service, &Ondex_CB_ContentDirectory_GetSystemUpdateIDAtDiscovery,
                                                aDevice);
}

void Ondex_CB_ContentDirectory_GetSystemUpdateIDAtDiscovery(UPnPService*, int aError, void* aUser, uint32_t anID)
{
    UPnPDevice* device = static_cast<UPnPDevice*>(aUser);
    if (aError == kOndexStatus_OK)
        InfoOf(device)->mSystemUpdateID = anID;
    if (EndsProbe(aError)) {
        UPnPDeviceInfo_EndOfDiscovery(device, aError);
        return;
    }
    Ondex_ContentDirectory_GetSearchCapabilitiesAtDiscovery(device);
}

void Ondex_ContentDirectory_GetSearchCapabilitiesAtDiscovery(UPnPDevice* aDevice)
{
    UPnPService* service = CP_GetService_ContentDirectory(aDevice);
    if (service == nullptr) {
        Ondex_ContentDirectory_GetSortCapabilitiesAtDiscovery(aDevice, nullptr);
        return;
    }
    CPInvoke_ContentDirectory_GetSearchCapabilities(
        service, &Ondex_CB_ContentDirectory_GetSearchCapabilitiesAtDiscovery, aDevice);
}

void Ondex_CB_ContentDirectory_GetSearchCapabilitiesAtDiscovery(UPnPService*, int aError, void* aUser,
                                                                const char* aSearchCaps)
{
    UPnPDevice* device = static_cast<UPnPDevice*>(aUser);
    UPnPContentDirectoryInfo* info = InfoOf(device);
    if (aError == kOndexStatus_OK)
        Store(&info->mSearchCaps, aSearchCaps);
    if (EndsProbe(aError)) {
        UPnPDeviceInfo_EndOfDiscovery(device, aError);
        return;
    }
    Ondex_ContentDirectory_GetSortCapabilitiesAtDiscovery(device,
                                                          aError == kOndexStatus_OK ? info->mSearchCaps : nullptr);
}

void Ondex_ContentDirectory_GetSortCapabilitiesAtDiscovery(UPnPDevice* aDevice, const char* aSearchCaps)
{
    UPnPService* service = CP_GetService_ContentDirectory(aDevice);
    if (service == nullptr) {
        UPnPDeviceInfo_EndOfDiscovery(aDevice, kOndexStatus_OK);
        return;
    }
    if (aSearchCaps != nullptr && strstr(aSearchCaps, kSortSpecMarker) != nullptr) {
        char* spec = nullptr;
        UPnPHook_Hook(aDevice->mCP->mHook, kUPnPHook_WebLinkState, "", &spec);
        CPInvoke_ContentDirectory_GetSortCapabilitiesSpec(
            service, &Ondex_CB_ContentDirectory_GetSortCapabilitiesAtDiscovery, aDevice, spec != nullptr ? spec : "");
        zoFree(spec);
        return;
    }
    CPInvoke_ContentDirectory_GetSortCapabilities(service, &Ondex_CB_ContentDirectory_GetSortCapabilitiesAtDiscovery,
                                                  aDevice);
}

void Ondex_CB_ContentDirectory_GetSortCapabilitiesAtDiscovery(UPnPService*, int aError, void* aUser,
                                                              const char* aSortCaps)
{
    UPnPDevice* device = static_cast<UPnPDevice*>(aUser);
    if (aError == kOndexStatus_OK)
        Store(&InfoOf(device)->mSortCaps, aSortCaps);
    if (EndsProbe(aError)) {
        UPnPDeviceInfo_EndOfDiscovery(device, aError);
        return;
    }
    Ondex_ContentDirectory_GetUploadProfilesAtDiscovery(device);
}

void Ondex_ContentDirectory_GetUploadProfilesAtDiscovery(UPnPDevice* aDevice)
{
    UPnPService* service = CP_GetService_ContentDirectory(aDevice);
    if (service == nullptr || !GenericCP_HasAction(service, "X_GetDLNAUploadProfiles")) {
        // Without this action the feature list is not asked for either.
        UPnPDeviceInfo_EndOfDiscovery(aDevice, kOndexStatus_OK);
        return;
    }
    CPInvoke_ContentDirectory_X_GetDLNAUploadProfiles(
        service, &Ondex_CB_ContentDirectory_GetUploadProfilesAtDiscovery, aDevice, "");
}

void Ondex_CB_ContentDirectory_GetUploadProfilesAtDiscovery(UPnPService*, int aError, void* aUser,
                                                            const char* aProfiles)
{
    UPnPDevice* device = static_cast<UPnPDevice*>(aUser);
    if (aError == kOndexStatus_OK)
        Store(&InfoOf(device)->mSupportedUploadProfiles, aProfiles);
    if (EndsProbe(aError)) {
        UPnPDeviceInfo_EndOfDiscovery(device, aError);
        return;
    }
    Ondex_ContentDirectory_GetFeatureListAtDiscovery(device);
}

void Ondex_ContentDirectory_GetFeatureListAtDiscovery(UPnPDevice* aDevice)
{
    UPnPService* service = CP_GetService_ContentDirectory(aDevice);
    if (service == nullptr || !GenericCP_HasAction(service, "GetFeatureList")) {
        UPnPDeviceInfo_EndOfDiscovery(aDevice, kOndexStatus_OK);
        return;
    }
    CPInvoke_ContentDirectory_GetFeatureList(service, &Ondex_CB_ContentDirectory_GetFeatureListAtDiscovery, aDevice);
}

void Ondex_CB_ContentDirectory_GetFeatureListAtDiscovery(UPnPService*, int aError, void* aUser,
                                                         const char* aFeatureList)
{
    UPnPDevice* device = static_cast<UPnPDevice*>(aUser);
    if (aError == kOndexStatus_OK)
        Store(&InfoOf(device)->mFeatureList, aFeatureList);
    UPnPDeviceInfo_EndOfDiscovery(device, aError == kOndexStatus_MissingArgument ? kOndexStatus_OK : aError);
}

// ---- browse and search ----

void Ondex_ContentDirectory_Browse(UPnPDevice* aDevice, CmdBrowse2* aCommand)
{
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    bool metadata = aCommand->mMaxResults == 0;
    CPInvoke_ContentDirectory_Browse(CP_GetService_ContentDirectory(aDevice), &Ondex_CB_ContentDirectory_BrowseOrSearch,
                                     data, aCommand->mObjectID.c_str(),
                                     metadata ? "BrowseMetadata" : "BrowseDirectChildren", aCommand->mFilter.c_str(),
                                     metadata ? 0 : aCommand->mStartIndex, metadata ? 1 : aCommand->mMaxResults,
                                     aCommand->mSortCriteria.c_str());
}

void Ondex_ContentDirectory_Search(UPnPDevice* aDevice, CmdSearch* aCommand)
{
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    CPInvoke_ContentDirectory_Search(CP_GetService_ContentDirectory(aDevice), &Ondex_CB_ContentDirectory_BrowseOrSearch,
                                     data, aCommand->mObjectID.c_str(), aCommand->mSearchCriteria.c_str(),
                                     aCommand->mFilter.c_str(), aCommand->mStartIndex, aCommand->mMaxResults,
                                     aCommand->mSortCriteria.c_str());
}

int Ondex_ContentDirectory_ParseResult(const char* aLocationURL, const char* aResult, uint32_t aLimit,
                                       zoPtrList* anEntries, zoPtrList* aResources, uint32_t* aParsed)
{
    const uint32_t limit = aLimit;
    *aParsed = 0;
    ILibXMLNode* list = ILibParseXML(const_cast<char*>(aResult), 0, (int)strlen(aResult));
    if (ILibProcessXMLNodeList(list) != 0) {
        ILibDestructXMLNodeList(list);
        return kOndexStatus_BadDIDL;
    }
    ILibXMLNode* node = list;
    std::vector<ILibXMLAttribute> attributes(8); // reused from object to object
    while (node != nullptr) {
        if (!node->StartTag) {
            node = node->Next;
            continue;
        }
        zoPackedData_t* entry = nullptr;
        zoPackedData_t* resources = nullptr;
        ILibXMLNode* next;
        if (NameIs(node, "container") || NameIs(node, "item")) {
            UPnPDIDL_Parse(aLocationURL, node, ILibGetXMLAttributesIn(node, attributes),
                           NameIs(node, "item") ? 1 : 0, &entry, &resources);
            next = node->Next;
        } else if (NameIs(node, "DIDL-Lite")) {
            next = node->Next;
        } else if (node->Peer != nullptr) {
            next = node->Peer;
        } else if (node->Parent != nullptr) {
            next = node->Parent->Peer;
        } else {
            next = node->Next;
        }
        if (entry != nullptr) {
            zoPtrList_Append(anEntries, entry);
            zoPtrList_Append(aResources, resources);
            ++*aParsed;
            if (limit != 0 && *aParsed >= limit)
                break;
        } else {
            zoPackedData_Free(resources);
        }
        node = next;
    }
    ILibDestructXMLNodeList(list);
    return kOndexStatus_OK;
}

void Ondex_CB_ContentDirectory_BrowseOrSearch(UPnPService*, int aError, void* aData, const char* aResult,
                                              uint32_t aNumberReturned, uint32_t aTotalMatches, uint32_t anUpdateID)
{
    UPnPServiceCallbackData* data = static_cast<UPnPServiceCallbackData*>(aData);
    CmdBrowseSearch* command = static_cast<CmdBrowseSearch*>(data->GetCommand());
    if (command == nullptr) {
        delete data;
        return;
    }
    bool metadata = IsMetadataBrowse(command);
    int error = aError;
    zoLog(kzoLog_Info, kLogModule, "Browse/Search result: (returned=%lu) (total matched=%lu) (updateID=%lu) (error=%d)\n",
          (unsigned long)aNumberReturned, (unsigned long)aTotalMatches, (unsigned long)anUpdateID, aError);
    if (error == kOndexStatus_OK && aResult != nullptr && command->mData != nullptr && command->mResInfo != nullptr) {
        uint32_t parsed = 0;
        // A server that sends more than asked for cannot make the request grow.
        error = Ondex_ContentDirectory_ParseResult(data->GetDevice()->mLocationURL, aResult,
                                                   metadata ? 1 : command->mMaxResults, command->mData,
                                                   command->mResInfo, &parsed);
        if (metadata && parsed != 1) {
            error = kOndexStatus_MissingArgument;
        } else if (error == kOndexStatus_OK || !metadata) {
            command->mNumberReturned = parsed;
            command->mTotalMatches = metadata ? 1 : aTotalMatches;
            command->mUpdateID = anUpdateID;
            if (parsed != aNumberReturned)
                zoLog(kzoLog_Error, kLogModule,
                      "Browse: Detected mismatch with number of objects returned=%lu and parsed=%lu\n",
                      (unsigned long)aNumberReturned, (unsigned long)parsed);
        }
    } else if (error == kOndexStatus_OK && metadata) {
        // A metadata answer without an object.
        error = kOndexStatus_MissingArgument;
    }
    data->SetCompleted(error);
    delete data;
}

// ---- free-form query and upload profiles ----

void Ondex_ContentDirectory_FreeFormQuery(UPnPDevice* aDevice, CmdFreeFormQuery* aCommand)
{
    UPnPService* service = CP_GetService_ContentDirectory(aDevice);
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    int status = kOndexStatus_OK;
    if (service == nullptr)
        status = kOndexStatus_NoSuchService;
    else if (!GenericCP_HasAction(service, "FreeFormQuery"))
        status = kOndexStatus_ActionNotInSCPD;
    if (status != kOndexStatus_OK) {
        Ondex_CB_ContentDirectory_FreeFormQuery(service, status, data, nullptr, 0);
        return;
    }
    CPInvoke_ContentDirectory_FreeFormQuery(service, &Ondex_CB_ContentDirectory_FreeFormQuery, data,
                                            aCommand->mContainerID.c_str(), aCommand->mCDSView,
                                            aCommand->mQueryRequest.c_str());
}

void Ondex_CB_ContentDirectory_FreeFormQuery(UPnPService*, int aError, void* aData, const char* aQueryResult,
                                             uint32_t anUpdateID)
{
    UPnPServiceCallbackData* data = static_cast<UPnPServiceCallbackData*>(aData);
    CmdFreeFormQuery* command = static_cast<CmdFreeFormQuery*>(data->GetCommand());
    if (command != nullptr) {
        zoLog(kzoLog_Info, kLogModule, "FreeFormQuery result: '%s' (error = %d)\n",
              aQueryResult != nullptr ? aQueryResult : "", aError);
        if (aError == kOndexStatus_OK) {
            command->mQueryResult = aQueryResult != nullptr ? aQueryResult : "";
            command->mUpdateID = anUpdateID;
        }
        data->SetCompleted(aError);
    }
    delete data;
}

void Ondex_ContentDirectory_GetSupportedDLNAUploadProfiles(UPnPDevice* aDevice,
                                                           CmdGetSupportedDLNAUploadProfiles* aCommand)
{
    UPnPService* service = CP_GetService_ContentDirectory(aDevice);
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    int status = kOndexStatus_OK;
    if (service == nullptr)
        status = kOndexStatus_NoSuchService;
    else if (!GenericCP_HasAction(service, "X_GetDLNAUploadProfiles"))
        status = kOndexStatus_ActionNotInSCPD;
    if (status != kOndexStatus_OK) {
        Ondex_CB_ContentDirectory_GetSupportedDLNAUploadProfiles(service, status, data, nullptr);
        return;
    }
    CPInvoke_ContentDirectory_X_GetDLNAUploadProfiles(service, &Ondex_CB_ContentDirectory_GetSupportedDLNAUploadProfiles,
                                                      data, aCommand->mUploadProfiles.c_str());
}

void Ondex_CB_ContentDirectory_GetSupportedDLNAUploadProfiles(UPnPService*, int aError, void* aData,
                                                              const char* aProfiles)
{
    UPnPServiceCallbackData* data = static_cast<UPnPServiceCallbackData*>(aData);
    CmdGetSupportedDLNAUploadProfiles* command = static_cast<CmdGetSupportedDLNAUploadProfiles*>(data->GetCommand());
    if (command != nullptr) {
        zoLog(kzoLog_Info, kLogModule, "GetDLNAUploadProfiles result: '%s' (error = %d)\n",
              aProfiles != nullptr ? aProfiles : "", aError);
        if (aError == kOndexStatus_OK)
            command->mSupportedUploadProfiles = aProfiles != nullptr ? aProfiles : "";
        data->SetCompleted(aError);
    }
    delete data;
}

// ---- events ----

void Ondex_EventCB_ContentDirectory_SystemUpdateID(UPnPService* aService, const char* aValue)
{
    uint32_t number = 0;
    if (aService == nullptr || aValue == nullptr || zoConvert_strntouint32(aValue, strlen(aValue), &number) != 0)
        return;
    Ondex_ContentDirectory_ProcessEvent(aService, number, nullptr);
}

void Ondex_EventCB_ContentDirectory_ContainerUpdateIDs(UPnPService* aService, const char* aValue)
{
    if (aService == nullptr)
        return;
    Ondex_ContentDirectory_ProcessEvent(aService, 0, aValue != nullptr ? aValue : "");
}

void Ondex_ContentDirectory_ProcessEvent(UPnPService* aService, uint32_t aSystemUpdateID,
                                         const char* aContainerUpdateIDs)
{
    UPnPDevice* device = aService->mDevice;
    UPnPCommand* command = OndexContext::GetNewCommand(device, kCmdContentServerUpdated_ID);
    if (command == nullptr)
        return;
    CmdContentServerUpdated* updated = static_cast<CmdContentServerUpdated*>(command);
    if (aContainerUpdateIDs != nullptr) {
        zoLog(kzoLog_Info, kLogModule, "Event from %s/ContentDirectory/ContainerUpdateIDs: %s\n", device->mFriendlyName,
              aContainerUpdateIDs);
        updated->mContainerUpdateIDs = aContainerUpdateIDs;
    } else {
        zoLog(kzoLog_Info, kLogModule, "Event from %s/ContentDirectory/SystemUpdateID: %lu\n", device->mFriendlyName,
              (unsigned long)aSystemUpdateID);
        updated->mfHasSystemUpdateID = 1;
        updated->mSystemUpdateID = aSystemUpdateID;
    }
    OndexContext::SetCommandCompleted(device, command, kOndexStatus_OK, true);
}
