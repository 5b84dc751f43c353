#include "UPnP/ControlPoint/AVTransport/Ondex_AVTransport.h"

#include "UPnP/ControlPoint/ConnectionManager/Ondex_ConnectionManager_Renderer.h"
#include "UPnP/ControlPoint/ConnectionManager/Ondex_LastChange.h"
#include "UPnP/ControlPoint/ConnectionManager/Ondex_ProbeStep.h"
#include "UPnP/ControlPoint/MediaRenderer/PlayModes.h"
#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "platform/ILib/ILibXML.h"
#include "platform/UPnPUtil/UPnPUtil.h"
#include "platform/zo/zoArray.h"
#include "platform/zo/zoCStringParser.h"
#include "platform/zo/zoCustomHashTable.h"
#include "platform/zo/zoPackedData.h"
#include "platform/zo/zoStrReplace.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_AVTransport.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/GenericCP_DeviceInfo.h"
#include "UPnP/ControlPoint/Stack/ServiceCallbackData.h"
#include "UPnP/Utilities/UPnPHook.h"
#include "platform/ILib/ILibStringParsers.h"
#include "platform/UPnPUtil/UPnPDIDL.h"
#include "platform/zo/zoPrintf.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>

struct UPnPAVTransportInfo {
    UPnPServiceInfo mHead;   // name, free and start hooks; no data of its own
};

namespace {

enum { kLogModule = 5, kNoInstance = 0xFFFFFFFFu, kDIDLAllResources = 1 };

// The service and InstanceID of the first connection, copied under the
// connection lock; no service and InstanceID -1 without a connection.
struct Target {
    UPnPService* mService;
    uint32_t mInstanceID;
};

Target TargetOf(UPnPDevice* aDevice, MediaRendererConnection* aConnection)
{
    Target target = {nullptr, kNoInstance};
    int32_t avTransportID = 0;
    if (Ondex_ConnectionManager_GetInstanceIDs(aDevice, aConnection, &avTransportID, nullptr)) {
        target.mService = CP_GetService_AVTransport(aDevice);
        target.mInstanceID = (uint32_t)avTransportID;
    }
    return target;
}

// The DIDL-Lite of a set-URI command; null when none could be made.
char* MetaData(UPnPDevice* aDevice, const zoPackedData_t* anEntry, const zoPackedData_t* aResources,
               const char* aURI)
{
    int flag = 1;
    if (aDevice != nullptr && aDevice->mCP != nullptr && aDevice->mCP->mHook != nullptr)
        UPnPHook_Hook(aDevice->mCP->mHook, kUPnPHook_DIDLFlagOfManufacturer, aDevice->mManufacturer, &flag);
    return UPnPDIDL_Get(anEntry, aResources, kDIDLAllResources, flag != 0 ? 1 : 0, aURI);
}

} // namespace

void Ondex_AVTransport_Play(UPnPDevice* aDevice, MediaRendererConnection* aConnection, CmdPlayMedia* aCommand)
{
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    char* speed = aCommand->mSpeed != 0 ? zo_mnprintf("%ld", (long)aCommand->mSpeed)
                                        : zoStrdup(aCommand->mSpeedText.c_str());
    Target target = TargetOf(aDevice, aConnection);
    CPInvoke_AVTransport_Play(target.mService, &Ondex_CB_AVTransport_Result, data, target.mInstanceID, speed);
    zoFree(speed);
}

void Ondex_AVTransport_Pause(UPnPDevice* aDevice, MediaRendererConnection* aConnection, CmdPauseMedia* aCommand)
{
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    Target target = TargetOf(aDevice, aConnection);
    CPInvoke_AVTransport_Pause(target.mService, &Ondex_CB_AVTransport_Result, data, target.mInstanceID);
}

void Ondex_AVTransport_Stop(UPnPDevice* aDevice, MediaRendererConnection* aConnection, CmdStopMedia* aCommand)
{
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    Target target = TargetOf(aDevice, aConnection);
    CPInvoke_AVTransport_Stop(target.mService, &Ondex_CB_AVTransport_Result, data, target.mInstanceID);
}

void Ondex_AVTransport_Next(UPnPDevice* aDevice, MediaRendererConnection* aConnection, CmdNext* aCommand)
{
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    Target target = TargetOf(aDevice, aConnection);
    CPInvoke_AVTransport_Next(target.mService, &Ondex_CB_AVTransport_Result, data, target.mInstanceID);
}

void Ondex_AVTransport_Prev(UPnPDevice* aDevice, MediaRendererConnection* aConnection, CmdPrev* aCommand)
{
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    Target target = TargetOf(aDevice, aConnection);
    CPInvoke_AVTransport_Previous(target.mService, &Ondex_CB_AVTransport_Result, data, target.mInstanceID);
}

char* Ondex_AVTransport_FormatSeekTime(long aSeconds)
{
    long seconds = aSeconds < 0 ? 0 : aSeconds;
    return zo_mnprintf("%02d:%02d:%02d", (int)(seconds / 3600), (int)((seconds / 60) % 60), (int)(seconds % 60));
}

void Ondex_AVTransport_Seek(UPnPDevice* aDevice, MediaRendererConnection* aConnection, CmdSeek* aCommand)
{
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    const char* unit;
    char* seekTarget;
    if (aCommand->mfByteSeek) {
        unit = "X_DLNA_REL_BYTE";
        seekTarget = zoStrdup(aCommand->mByteOffset.ToCString().c_str());
    } else {
        unit = "REL_TIME";
        seekTarget = Ondex_AVTransport_FormatSeekTime(aCommand->mSeconds);
    }
    Target target = TargetOf(aDevice, aConnection);
    CPInvoke_AVTransport_Seek(target.mService, &Ondex_CB_AVTransport_Result, data, target.mInstanceID, unit,
                              seekTarget);
    zoFree(seekTarget);
}

void Ondex_AVTransport_SetPlayMode(UPnPDevice* aDevice, MediaRendererConnection* aConnection,
                                   CmdSetPlayMode* aCommand)
{
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    char* mode = zoStrdup(aCommand->mPlayModeText.c_str());
    Target target = TargetOf(aDevice, aConnection);
    CPInvoke_AVTransport_SetPlayMode(target.mService, &Ondex_CB_AVTransport_Result, data, target.mInstanceID, mode);
    zoFree(mode);
}

void Ondex_AVTransport_SetURI2(UPnPDevice* aDevice, MediaRendererConnection* aConnection, CmdSetURI2* aCommand)
{
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    char* uri = zoStrdup(aCommand->mURI.c_str());
    char* metadata = MetaData(aDevice, aCommand->mEntry, aCommand->mResources, uri);
    Target target = TargetOf(aDevice, aConnection);
    CPInvoke_AVTransport_SetAVTransportURI(target.mService, &Ondex_CB_AVTransport_Result, data, target.mInstanceID,
                                           uri, metadata != nullptr ? metadata : "");
    zoFree(metadata);
    zoFree(uri);
}

void Ondex_AVTransport_SetNextURI2(UPnPDevice* aDevice, MediaRendererConnection* aConnection,
                                   CmdSetNextURI2* aCommand)
{
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    char* uri = zoStrdup(aCommand->mURI.c_str());
    char* metadata = MetaData(aDevice, aCommand->mEntry, aCommand->mResources, uri);
    Target target = TargetOf(aDevice, aConnection);
    CPInvoke_AVTransport_SetNextAVTransportURI(target.mService, &Ondex_CB_AVTransport_Result, data,
                                               target.mInstanceID, uri, metadata != nullptr ? metadata : "");
    zoFree(metadata);
    zoFree(uri);
}

void Ondex_AVTransport_GetPosition(UPnPDevice* aDevice, MediaRendererConnection* aConnection,
                                   CmdGetPosition* aCommand)
{
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    Target target = TargetOf(aDevice, aConnection);
    CPInvoke_AVTransport_GetPositionInfo(target.mService, &Ondex_CB_AVTransport_GetPosition, data,
                                         target.mInstanceID);
}

void Ondex_AVTransport_GetBytePosition(UPnPDevice* aDevice, MediaRendererConnection* aConnection,
                                       CmdGetBytePosition* aCommand)
{
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    Target target = TargetOf(aDevice, aConnection);
    CPInvoke_AVTransport_X_DLNA_GetBytePositionInfo(target.mService, &Ondex_CB_AVTransport_GetBytePosition, data,
                                                    target.mInstanceID);
}

void Ondex_CB_AVTransport_Result(UPnPService*, int aError, void* aUser)
{
    UPnPServiceCallbackData* data = static_cast<UPnPServiceCallbackData*>(aUser);
    data->SetCompleted(aError);
    delete data;
}

void Ondex_CB_AVTransport_GetPosition(UPnPService*, int aError, void* aUser, uint32_t, const char* aTrackDuration,
                                      const char*, const char*, const char* aRelTime, const char* anAbsTime,
                                      int32_t aRelCount, int32_t anAbsCount)
{
    UPnPServiceCallbackData* data = static_cast<UPnPServiceCallbackData*>(aUser);
    CmdGetPosition* command = static_cast<CmdGetPosition*>(data->GetCommand());
    if (command != nullptr) {
        if (aError != kOndexStatus_OK) {
            zoLog(kzoLog_Info, kLogModule, "Position: error = %d\n", aError);
            command->mRelativeTime = -1;
            command->mAbsoluteTime = -1;
            command->mTrackDuration = -1;
            command->mRelativeCount = 0;
            command->mAbsoluteCount = 0;
        } else {
            command->mRelativeCount = aRelCount;
            command->mAbsoluteCount = anAbsCount;
            // An absent time reads as -1, as a text that is no time.
            command->mRelativeTime = ILibString_ParseTimeString(aRelTime);
            command->mAbsoluteTime = ILibString_ParseTimeString(anAbsTime);
            command->mTrackDuration = ILibString_ParseTimeString(aTrackDuration);
            zoLog(kzoLog_Info, kLogModule, "Position:  rel = %lu, abs = %lu, duration = %lu\n",
                  (unsigned long)(uint32_t)command->mRelativeTime, (unsigned long)(uint32_t)command->mAbsoluteTime,
                  (unsigned long)(uint32_t)command->mTrackDuration);
        }
        data->SetCompleted(aError);
    }
    delete data;
}

void Ondex_CB_AVTransport_GetBytePosition(UPnPService*, int aError, void* aUser, const char* aTrackSize,
                                          const char* aRelByte, const char* anAbsByte)
{
    UPnPServiceCallbackData* data = static_cast<UPnPServiceCallbackData*>(aUser);
    CmdGetBytePosition* command = static_cast<CmdGetBytePosition*>(data->GetCommand());
    if (command != nullptr) {
        if (aError != kOndexStatus_OK) {
            zoLog(kzoLog_Info, kLogModule, "Byte Position: error = %d\n", aError);
            command->mTrackSize = zouint64(0);
            command->mRelativeBytePosition = kzouint64_Max;
            command->mAbsoluteBytePosition = kzouint64_Max;
        } else {
            command->mRelativeBytePosition = zouint64::FromString(aRelByte, kzouint64_Max);
            command->mAbsoluteBytePosition = zouint64::FromString(anAbsByte, kzouint64_Max);
            command->mTrackSize = zouint64::FromString(aTrackSize, zouint64(0));
            zoLog(kzoLog_Info, kLogModule, "Byte Position: rel = %s, abs = %s, size = %s\n",
                  command->mRelativeBytePosition.ToCString().c_str(),
                  command->mAbsoluteBytePosition.ToCString().c_str(), command->mTrackSize.ToCString().c_str());
        }
        data->SetCompleted(aError);
    }
    delete data;
}

// ---- Discovery probe ----

namespace {

const char kAVTransportInfoName[] = "AVTransport";
const char kInvalidMedium[] = "__INVALID__";
const char* const kPlayStateNames[] = {"PLAYING",   "STOPPED",       "PAUSED_PLAYBACK", "PAUSED_RECORDING",
                                       "RECORDING", "TRANSITIONING", "NO_MEDIA_PRESENT", nullptr};

MediaRendererConnection* ProbeConnection(void* aUser)
{
    return static_cast<MediaRendererConnection*>(aUser);
}

// Ends the probe when the answer is fatal; true then.
bool EndsProbe(MediaRendererConnection* aConnection, int anError)
{
    if (!Ondex_ProbeStep_IsFatal(anError))
        return false;
    UPnPDeviceInfo_EndOfDiscovery(aConnection->mDevice, anError);
    return true;
}

void FreeList(char** aList, uint32_t aCount)
{
    for (uint32_t i = 0; i < aCount; ++i)
        zoFree(aList[i]);
    zoFree(aList);
}

// The items of a comma list, each kept when the state variable allows it
// exactly, else "__INVALID__".
void ParseMedia(UPnPService* aService, const char* aVariable, const char* aText, char*** aList, uint32_t* aCount)
{
    FreeList(*aList, *aCount);
    *aList = nullptr;
    *aCount = 0;
    ILibParserResults* parts = ILibParseString(aText, 0, (int)strlen(aText), ",", 1);
    if (parts == nullptr)
        return;
    *aList = static_cast<char**>(zoMallocZeroed(sizeof(char*) * (size_t)parts->NumResults));
    for (ILibParserResultField* f = parts->FirstResult; f != nullptr; f = f->NextResult) {
        char* item = GenericCP_CopyString(f->data, f->datalength);
        if (!GenericCP_IsAllowedValue(aService, aVariable, item)) {
            zoFree(item);
            item = zoStrdup(kInvalidMedium);
        }
        (*aList)[(*aCount)++] = item;
    }
    ILibDestructParserResults(parts);
}

char* CopyOrNull(const char* aText)
{
    return aText != nullptr && aText[0] != '\0' ? zoStrdup(aText) : nullptr;
}

bool IsBlank(char aChar)
{
    return aChar == ' ' || aChar == '\t' || aChar == '\r' || aChar == '\n';
}

std::string Trim(const std::string& aText)
{
    size_t start = 0;
    size_t end = aText.size();
    while (start < end && IsBlank(aText[start]))
        ++start;
    while (end > start && IsBlank(aText[end - 1]))
        --end;
    return aText.substr(start, end - start);
}

std::string Upper(std::string aText)
{
    for (char& c : aText)
        c = (char)toupper((unsigned char)c);
    return aText;
}

} // namespace

UPnPServiceInfo* UPnPAVTransportInfo_New()
{
    UPnPAVTransportInfo* info = static_cast<UPnPAVTransportInfo*>(zoMallocZeroed(sizeof(UPnPAVTransportInfo)));
    info->mHead.mName = kAVTransportInfoName;
    info->mHead.mFree = &UPnPAVTransportInfo_Free;
    info->mHead.mStart = &UPnPAVTransportInfo_StartDiscovery;
    return &info->mHead;
}

void UPnPAVTransportInfo_Free(UPnPServiceInfo* anInfo)
{
    zoFree(anInfo);
}

void UPnPAVTransportInfo_StartDiscovery(UPnPDevice* aDevice)
{
    UPnPService* service = CP_GetService_AVTransport(aDevice);
    MediaRendererConnection* connection = Ondex_ConnectionManager_GetFirstConnection(aDevice);
    if (service == nullptr || connection == nullptr) {
        UPnPDeviceInfo_EndOfDiscovery(aDevice, kOndexStatus_NoSuchService);
        return;
    }
    CPInvoke_AVTransport_GetDeviceCapabilities(service, &Ondex_CB_AVTransport_GetDeviceCapabilitiesAtDiscovery,
                                               connection, (uint32_t)connection->mAVTransportID);
}

void Ondex_CB_AVTransport_GetDeviceCapabilitiesAtDiscovery(UPnPService* aService, int anError, void* aUser,
                                                           const char* aPlayMedia, const char* aRecMedia,
                                                           const char*)
{
    MediaRendererConnection* connection = ProbeConnection(aUser);
    if (anError == kOndexStatus_OK) {
        if (aPlayMedia != nullptr)
            ParseMedia(aService, "PlaybackStorageMedium", aPlayMedia, &connection->mPlayMedia,
                       &connection->mPlayMediaCount);
        if (aRecMedia != nullptr)
            ParseMedia(aService, "RecordStorageMedium", aRecMedia, &connection->mRecMedia,
                       &connection->mRecMediaCount);
    }
    if (EndsProbe(connection, anError))
        return;
    CPInvoke_AVTransport_GetMediaInfo(aService, &Ondex_CB_AVTransport_GetMediaInfoAtDiscovery, connection,
                                      (uint32_t)connection->mAVTransportID);
}

void Ondex_CB_AVTransport_GetMediaInfoAtDiscovery(UPnPService* aService, int anError, void* aUser,
                                                  uint32_t aNrTracks, const char*, const char* aCurrentURI,
                                                  const char*, const char*, const char*, const char*, const char*,
                                                  const char*)
{
    MediaRendererConnection* connection = ProbeConnection(aUser);
    zoFree(connection->mAVTransportURI);
    connection->mAVTransportURI = nullptr;
    connection->mNumberOfTracks = 0;
    if (anError == kOndexStatus_OK) {
        connection->mAVTransportURI = CopyOrNull(aCurrentURI);
        connection->mNumberOfTracks = aNrTracks;
    }
    if (EndsProbe(connection, anError))
        return;
    CPInvoke_AVTransport_GetPositionInfo(aService, &Ondex_CB_AVTransport_GetPositionInfoAtDiscovery, connection,
                                         (uint32_t)connection->mAVTransportID);
}

void Ondex_CB_AVTransport_GetPositionInfoAtDiscovery(UPnPService* aService, int anError, void* aUser,
                                                     uint32_t aTrack, const char* aTrackDuration, const char*,
                                                     const char* aTrackURI, const char*, const char*, int32_t,
                                                     int32_t)
{
    MediaRendererConnection* connection = ProbeConnection(aUser);
    zoFree(connection->mCurrentTrackURI);
    connection->mCurrentTrackURI = nullptr;
    connection->mCurrentTrackDuration = -1;
    if (anError == kOndexStatus_OK) {
        connection->mCurrentTrackURI = CopyOrNull(aTrackURI);
        connection->mCurrentTrack = aTrack;
        if (aTrackDuration != nullptr && aTrackDuration[0] != '\0')
            connection->mCurrentTrackDuration = ILibString_ParseTimeString(aTrackDuration);
    }
    if (EndsProbe(connection, anError))
        return;
    CPInvoke_AVTransport_GetTransportSettings(aService, &Ondex_CB_AVTransport_GetTransportSettingsAtDiscovery,
                                              connection, (uint32_t)connection->mAVTransportID);
}

void Ondex_CB_AVTransport_GetTransportSettingsAtDiscovery(UPnPService* aService, int anError, void* aUser,
                                                          const char* aPlayMode, const char*)
{
    MediaRendererConnection* connection = ProbeConnection(aUser);
    if (anError == kOndexStatus_OK) {
        char* list = GenericCP_GetAllowedValueList(aService, "CurrentPlayMode", nullptr);
        zoCString mode = UPnPPlayModes::ValidatePlayMode(zoCString(list != nullptr ? list : ""),
                                                         zoCString(aPlayMode != nullptr ? aPlayMode : ""));
        zoFree(list);
        zoStrReplace(&connection->mCurrentPlayMode, mode.c_str());
        connection->mPlayMode = (int32_t)UPnPPlayModes::GetPlayModeValue(connection->mCurrentPlayMode);
    }
    if (EndsProbe(connection, anError))
        return;
    CPInvoke_AVTransport_GetCurrentTransportActions(
        aService, &Ondex_CB_AVTransport_GetCurrentTransportActionsAtDiscovery, connection,
        (uint32_t)connection->mAVTransportID);
}

void Ondex_CB_AVTransport_GetCurrentTransportActionsAtDiscovery(UPnPService*, int anError, void* aUser,
                                                                const char* anActions)
{
    MediaRendererConnection* connection = ProbeConnection(aUser);
    if (anError == kOndexStatus_OK)
        Ondex_AVTransport_ParseTransportActions(connection, anActions);
    // Without the action in the SCPD the renderer simply lists none.
    int error = anError == kOndexStatus_NoSuchService ? (int)kOndexStatus_OK : Ondex_ProbeStep_Error(anError);
    UPnPDeviceInfo_EndOfDiscovery(connection->mDevice, error);
}

void Ondex_AVTransport_ParseTransportActions(MediaRendererConnection* aConnection, const char* aText)
{
    zoCustomHashTable_Clear(aConnection->mTransportActions);
    if (aText == nullptr || aText[0] == '\0')
        return;
    zoArray_t* items = zoCStringParser_TokenizeEscaped(aText, ',', '\\');
    if (items == nullptr)
        return;
    zoLog(kzoLog_Info, kLogModule, "Supported Transport Actions:\n");
    uint32_t count = zoArray_GetCount(items);
    for (uint32_t i = 0; i < count; ++i) {
        std::string item = Trim(static_cast<const char*>(zoArray_At(items, i)));
        if (item.empty())
            continue;
        std::string name = item;
        std::string value;
        size_t equals = item.find('=');
        if (item.compare(0, 9, "X_DLNA_PS") == 0 && equals != std::string::npos) {
            name = Trim(item.substr(0, equals));
            for (char c : item.substr(equals + 1)) {
                if (!IsBlank(c))
                    value += c;
            }
            std::string speeds;
            for (size_t k = 0; k < value.size(); ++k) {
                if (value[k] == '\\' && k + 1 < value.size() && value[k + 1] == ',') {
                    speeds += ',';
                    ++k;
                } else {
                    speeds += value[k];
                }
            }
            value = speeds;
        }
        name = Upper(name);
        zoCustomHashTable_Add(aConnection->mTransportActions, name.c_str(), value.c_str());
        zoLog(kzoLog_Info, kLogModule, "Transport Action: %s = %s\n", name.c_str(), value.c_str());
    }
    zoArray_Delete(items);
}

int Ondex_AVTransport_GetTransportStateValue(const char* aText)
{
    int index = ILibFindEntryInTable(aText, kPlayStateNames);
    return index >= 0 ? index : (int)kUPnPPlayState_Other;
}

// ---- LastChange events ----

const GenericCP_EventVariable Ondex_AVTransport_Event[] = {
    {"LastChange", 10, &Ondex_EventCB_AVTransport_LastChange}, {nullptr, 0, nullptr}};

namespace {

// The metadata pairs one InstanceID element carried.
struct EventMetaData {
    char* mEntry[3];
    char* mResource[3];
};

enum { kMetaCurrentTrack = 0, kMetaAVTransportURI = 1, kMetaNextAVTransportURI = 2 };

void FillMetaData(CmdStateChange* aCommand, void* aUser)
{
    EventMetaData* meta = static_cast<EventMetaData*>(aUser);
    Ondex_AVTransport_UpdateMetaData(&meta->mEntry[kMetaCurrentTrack], &meta->mResource[kMetaCurrentTrack],
                                     &aCommand->mCurrentTrackEntry, &aCommand->mCurrentTrackResource);
    Ondex_AVTransport_UpdateMetaData(&meta->mEntry[kMetaAVTransportURI], &meta->mResource[kMetaAVTransportURI],
                                     &aCommand->mAVTransportURIEntry, &aCommand->mAVTransportURIResource);
    Ondex_AVTransport_UpdateMetaData(&meta->mEntry[kMetaNextAVTransportURI],
                                     &meta->mResource[kMetaNextAVTransportURI], &aCommand->mNextAVTransportURIEntry,
                                     &aCommand->mNextAVTransportURIResource);
}

bool Is(ILibXMLNode* aNode, const char* aName)
{
    return ILibXMLNode_Is(aNode, aName) == 0;
}

// TransportStatus is kept when the SCPD allows it or lists no values.
bool IsAllowedStatus(UPnPService* aService, const char* aText)
{
    UPnPStateVariable* variable = GenericCP_GetStateVariable(aService, "TransportStatus");
    if (variable == nullptr || variable->mAllowedValueCount == 0)
        return true;
    return GenericCP_IsAllowedValue(aService, "TransportStatus", aText) != 0;
}

} // namespace

void Ondex_EventCB_AVTransport_LastChange(UPnPService* aService, const char* aValue)
{
    if (!Ondex_LastChange_Walk(aService, aValue, &Ondex_AVTransport_ProcessLastChange))
        zoLog(kzoLog_Warning, kLogModule, "Cannot process AVTransport event: invalid XML\n");
}

void Ondex_AVTransport_ProcessLastChange(UPnPDevice* aDevice, ILibXMLNode* anInstance, uint32_t anInstanceID)
{
    UPnPConnectionManagerInfo_Renderer* info = Ondex_ConnectionManager_GetRendererInfo(aDevice);
    if (info == nullptr)
        return;
    MediaRendererConnection* connection = info->mFirstConnection;
    while (connection != nullptr && (uint32_t)connection->mAVTransportID != anInstanceID)
        connection = connection->mNext;
    if (connection == nullptr)
        return;
    UPnPService* service = CP_GetService_AVTransport(aDevice);
    EventMetaData meta = {};
    bool changed = false;
    for (ILibXMLNode* child = ILibXMLNode_FirstChild(anInstance); child != nullptr; child = child->Peer) {
        if (Is(child, "AVTransportURI")) {
            changed |= UPnPUtil_GetStrAttribute(child, &connection->mAVTransportURI) != 0;
        } else if (Is(child, "NextAVTransportURI")) {
            changed |= UPnPUtil_GetStrAttribute(child, &connection->mNextAVTransportURI) != 0;
        } else if (Is(child, "CurrentTrackURI")) {
            changed |= UPnPUtil_GetStrAttribute(child, &connection->mCurrentTrackURI) != 0;
        } else if (Is(child, "TransportStatus")) {
            char* status = nullptr;
            if (UPnPUtil_GetStrAttribute(child, &status) != 0 && IsAllowedStatus(service, status)) {
                zoStrReplace(&connection->mTransportStatus, status);
                changed = true;
            }
            zoFree(status);
        } else if (Is(child, "TransportState")) {
            char* state = nullptr;
            if (UPnPUtil_GetStrAttribute(child, &state) != 0) {
                int value = Ondex_AVTransport_GetTransportStateValue(state);
                if (value != connection->mTransportState) {
                    connection->mTransportState = value;
                    changed = true;
                }
            }
            zoFree(state);
        } else if (Is(child, "TransportPlaySpeed")) {
            changed |= UPnPUtil_GetStrAttribute(child, &connection->mTransportPlaySpeed) != 0;
        } else if (Is(child, "CurrentTrack")) {
            changed |= UPnPUtil_GetUInt32Attribute(child, &connection->mCurrentTrack) != 0;
        } else if (Is(child, "NumberOfTracks")) {
            changed |= UPnPUtil_GetUInt32Attribute(child, &connection->mNumberOfTracks) != 0;
        } else if (Is(child, "CurrentPlayMode")) {
            if (UPnPUtil_GetStrAttribute(child, &connection->mCurrentPlayMode) != 0) {
                connection->mPlayMode = (int32_t)UPnPPlayModes::GetPlayModeValue(connection->mCurrentPlayMode);
                changed = true;
            }
        } else if (Is(child, "CurrentTrackDuration")) {
            changed |= UPnPUtil_GetTimeAttribute(child, &connection->mCurrentTrackDuration, -1) != 0;
        } else if (Is(child, "CurrentMediaDuration")) {
            changed |= UPnPUtil_GetTimeAttribute(child, &connection->mCurrentMediaDuration, -1) != 0;
        } else if (Is(child, "CurrentTrackMetaData")) {
            changed |= Ondex_AVTransport_ParseMetaData(child, &meta.mEntry[kMetaCurrentTrack],
                                                       &meta.mResource[kMetaCurrentTrack]) != 0;
        } else if (Is(child, "CurrentTransportActions")) {
            char* actions = nullptr;
            UPnPUtil_GetStrAttribute(child, &actions);
            Ondex_AVTransport_ParseTransportActions(connection, actions);
            zoFree(actions);
            changed = true;
        } else if (Is(child, "AVTransportURIMetaData")) {
            changed |= Ondex_AVTransport_ParseMetaData(child, &meta.mEntry[kMetaAVTransportURI],
                                                       &meta.mResource[kMetaAVTransportURI]) != 0;
        } else if (Is(child, "NextAVTransportURIMetaData")) {
            changed |= Ondex_AVTransport_ParseMetaData(child, &meta.mEntry[kMetaNextAVTransportURI],
                                                       &meta.mResource[kMetaNextAVTransportURI]) != 0;
        }
    }
    if (changed)
        Ondex_LastChange_PostStateChange(aDevice, connection, &FillMetaData, &meta);
    for (int i = 0; i < 3; ++i) {
        zoFree(meta.mEntry[i]);
        zoFree(meta.mResource[i]);
    }
}

int Ondex_AVTransport_ParseMetaData(ILibXMLNode* anElement, char** anEntry, char** aResource)
{
    char* text = Ondex_LastChange_GetAttribute(anElement, "val");
    if (text == nullptr)
        return 0;
    zoFree(*anEntry);
    zoFree(*aResource);
    *anEntry = nullptr;
    *aResource = nullptr;
    ILibInPlaceXmlUnEscape(text);
    int result = 0;
    if (text[0] == '\0' || strcasecmp(text, "NOT_IMPLEMENTED") == 0) {
        *anEntry = zoPackedData_S_TakeEmptyData();
        *aResource = zoPackedData_S_TakeEmptyData();
        result = 1;
    } else {
        int kind = 0;
        result = UPnPDIDL_ParseElements(text, anEntry, aResource, &kind) == 0 ? 1 : 0;
    }
    zoFree(text);
    return result;
}

void Ondex_AVTransport_UpdateMetaData(char** anEntry, char** aResource, CDSEntryInfo** anEntryInfo,
                                      CDSResourceInfo** aResourceInfo)
{
    if (*anEntry == nullptr)
        return;
    delete *anEntryInfo;
    *anEntryInfo = new CDSEntryInfo(zoPackedData_NewData(*anEntry));
    *anEntry = nullptr;
    if (*aResource != nullptr) {
        delete *aResourceInfo;
        *aResourceInfo = new CDSResourceInfo(*aResource, (*anEntryInfo)->GetPackedData());
        *aResource = nullptr;
    }
}
