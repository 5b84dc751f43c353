#include "UPnP/ControlPoint/ConnectionManager/Ondex_LastChange.h"

#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "platform/ILib/ILibXML.h"
#include "platform/zo/zoCustomHashTable.h"
#include "platform/zo/zoMutexLocker.h"
#include "platform/zoLog/zoConvert.h"
#include "platform/zoLog/zoMemory.h"

#include <cstdint>
#include <cstring>
#include <strings.h>

namespace {

const char* Text(const char* aText)
{
    return aText != nullptr ? aText : "";
}

} // namespace

bool Ondex_LastChange_Walk(UPnPService* aService, const char* aValue, Ondex_LastChange_InstanceHandler aHandler)
{
    if (aValue == nullptr)
        return false;
    size_t length = strlen(aValue);
    if (length == 0 || length > (size_t)INT32_MAX)
        return false;
    char* buffer = zoStrdup(aValue);
    ILibXMLNode* root = ILibParseXML(buffer, 0, (int)length);
    bool valid = root != nullptr && ILibProcessXMLNodeList(root) == 0 && root->Next != nullptr &&
                 root->Next->StartTag != 0;
    if (valid) {
        UPnPDevice* device = aService != nullptr ? aService->mDevice : nullptr;
        for (ILibXMLNode* node = root->Next; node != nullptr && device != nullptr; node = node->Next) {
            if (node->StartTag == 0 || node->NameLength != 10 || memcmp(node->Name, "InstanceID", 10) != 0)
                continue;
            char* val = Ondex_LastChange_GetAttribute(node, "val");
            uint32_t id = 0;
            if (val != nullptr && zoConvert_strntouint32(val, strlen(val), &id) == 0)
                aHandler(device, node, id);
            zoFree(val);
        }
    }
    ILibDestructXMLNodeList(root);
    zoFree(buffer);
    return valid;
}

char* Ondex_LastChange_GetAttribute(ILibXMLNode* anElement, const char* aName, bool anAnyCase)
{
    ILibXMLAttribute* list = ILibGetXMLAttributes(anElement);
    size_t nameLength = strlen(aName);
    char* value = nullptr;
    for (ILibXMLAttribute* a = list; a != nullptr; a = a->Next) {
        if (a->PrefixLength != 0 || (size_t)a->NameLength != nameLength)
            continue;
        bool same = anAnyCase ? strncasecmp(a->Name, aName, nameLength) == 0 : memcmp(a->Name, aName, nameLength) == 0;
        if (!same)
            continue;
        value = static_cast<char*>(zoMalloc((size_t)a->ValueLength + 1));
        memcpy(value, a->Value, (size_t)a->ValueLength);
        value[a->ValueLength] = '\0';
        break;
    }
    ILibDestructXMLAttributeList(list);
    return value;
}

int32_t Ondex_LastChange_CommandChannel(const MediaRendererConnection* aConnection)
{
    if (aConnection == nullptr || aConnection->mChannelCount == 0 || aConnection->mChannels == nullptr)
        return -1;
    for (uint32_t i = 0; i < aConnection->mChannelCount; ++i) {
        if (aConnection->mChannels[i] != nullptr && strcmp(aConnection->mChannels[i], "Master") == 0)
            return (int32_t)i;
    }
    return 0;
}

bool Ondex_LastChange_PostStateChange(UPnPDevice* aDevice, MediaRendererConnection* aConnection,
                                      Ondex_LastChange_Filler aFill, void* aUser)
{
    UPnPCommand* command = OndexContext::GetNewCommand(aDevice, kCmdStateChange_ID);
    if (command == nullptr)
        return false;
    CmdStateChange* state = static_cast<CmdStateChange*>(command);
    if (aFill != nullptr)
        aFill(state, aUser);
    {
        UPnPConnectionManagerInfo_Renderer* info = Ondex_ConnectionManager_GetRendererInfo(aDevice);
        zoMutexLocker locker(info != nullptr ? info->mLock : nullptr);
        int32_t channel = Ondex_LastChange_CommandChannel(aConnection);
        if (channel >= 0) {
            state->mVolume = aConnection->mVolumes[channel];
            state->mMute = aConnection->mMutes[channel] != 0 ? 1 : 0;
        }
    }
    const char* status = Text(aConnection->mTransportStatus);
    state->mTransportState = aConnection->mTransportState;
    state->mfTransportError = strcmp(status, "OK") != 0 ? 1 : 0;
    state->mTransportStatus = status;
    state->mTrackDuration = aConnection->mCurrentTrackDuration;
    state->mMediaDuration = aConnection->mCurrentMediaDuration;
    state->mAVTransportURI = Text(aConnection->mAVTransportURI);
    state->mNextAVTransportURI = Text(aConnection->mNextAVTransportURI);
    state->mActiveKeys = Text(aConnection->mActiveKeys);
    state->mCurrentTrackURI = Text(aConnection->mCurrentTrackURI);
    state->mPlaySpeed = aConnection->mTransportPlaySpeed != nullptr ? aConnection->mTransportPlaySpeed : "1";
    state->mPlayMode = (UPnPPlayMode)aConnection->mPlayMode;
    if (aConnection->mCurrentPlayMode != nullptr)
        state->mPlayModeText = aConnection->mCurrentPlayMode;
    state->mCurrentTrack = aConnection->mCurrentTrack;
    state->mNumberOfTracks = aConnection->mNumberOfTracks;
    if (aConnection->mTransportActions != nullptr)
        state->mTransportActions = zoCustomHashTable_Duplicate(aConnection->mTransportActions);
    // The connection's mResult belongs to its information queries: a faulted
    // query must not turn every later state change into a failure.
    OndexContext::SetCommandCompleted(aDevice, command, kOndexStatus_OK, true);
    return true;
}
