#include "UPnP/ControlPoint/AVTransport/Ondex_AVTransport.h"

#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_AVTransport.h"
#include "UPnP/ControlPoint/Stack/ServiceCallbackData.h"
#include "UPnP/Utilities/UPnPHook.h"
#include "platform/ILib/ILibStringParsers.h"
#include "platform/UPnPUtil/UPnPDIDL.h"
#include "platform/zo/zoPrintf.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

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
