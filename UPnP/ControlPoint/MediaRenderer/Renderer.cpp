#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"

#include "UPnP/ControlPoint/AVTransport/Ondex_AVTransport.h"
#include "UPnP/ControlPoint/MediaRenderer/GetPositionTask.h"
#include "UPnP/ControlPoint/MediaRenderer/UPnPPlaySpeed.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "platform/zo/zoCStringParser.h"
#include "platform/zo/zoCustomHashTable.h"
#include "platform/zo/zoDLNAProtocolInfo.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

namespace {

enum { kLogModule = 72 };

} // namespace

// ---- UPnPRendererState ----

UPnPRendererState::UPnPRendererState()
    : mVolume(0),
      mfMute(false),
      mTransportState(kUPnPPlayState_Other),
      mfTransportError(1),
      mPlaySpeed("1"),
      mPlayMode(kUPnPPlayMode_Normal),
      mTrackDuration(0),
      mCurrentTrack(0),
      mNumberOfTracks(0),
      mMediaDuration(0),
      mCurrentTrackEntry(new CDSEntryInfo()),
      mCurrentTrackResource(new CDSResourceInfo()),
      mAVTransportURIEntry(new CDSEntryInfo()),
      mAVTransportURIResource(new CDSResourceInfo()),
      mNextAVTransportURIEntry(new CDSEntryInfo()),
      mNextAVTransportURIResource(new CDSResourceInfo()),
      mTransportActions(zoCustomHashTable_New_String_String()),
      mTransportStatus("ERROR_OCCURRED")
{
}

UPnPRendererState::~UPnPRendererState()
{
    delete mCurrentTrackEntry;
    delete mCurrentTrackResource;
    delete mAVTransportURIEntry;
    delete mAVTransportURIResource;
    delete mNextAVTransportURIEntry;
    delete mNextAVTransportURIResource;
    zoCustomHashTable_Delete(mTransportActions);
}

// ---- UPnPRenderer ----

UPnPRenderer::UPnPRenderer(UPnPStack* aStack, void* aDevice, zoPackedData_t* anIcons, CmdRendererAdded* anAdded)
    : UPnPDeviceBase(aStack, kUPnPDevice_Renderer, aDevice, anAdded, anIcons),
      mDescriptionPlaySpeeds(UPnPPlaySpeed::GetSortedPlaySpeedList(anAdded->mTransportPlaySpeeds,
                                                                   UPnPPlaySpeed::kFlag_AddNormal)),
      mPlayModes(UPnPPlayModes::GetSortedPlayModeList(anAdded->mCurrentPlayModes)),
      mMaxBGMCount(anAdded->mMaxBGMCount),
      mUpdatePositionDelay(anAdded->mUpdatePositionDelay),
      mfInterpolatePosition(anAdded->mfInterpolatePosition != 0),
      mSinkProtocolInfo(zoDLNAProtocolInfoList_New(anAdded->mSinkProtocolInfo.c_str())),
      mSourceProtocolInfo(zoDLNAProtocolInfoList_New(anAdded->mSourceProtocolInfo.c_str())),
      mPositionTask(nullptr)
{
    char* protocols = zoDLNAProtocolInfoList_GetSupportedProtocolList(mSinkProtocolInfo);
    mSupportedProtocols = protocols != nullptr ? protocols : "";
    zoFree(protocols);
    mPositionTask = new GetPositionTask(aStack, this, 5);
    SetUpdatePositionDelay(anAdded->mUpdatePositionDelay);
    SetInterpolatePosition(anAdded->mfInterpolatePosition != 0);
}

UPnPRenderer::~UPnPRenderer()
{
    delete mPositionTask;
    zoDLNAProtocolInfoList_Delete(mSinkProtocolInfo);
    zoDLNAProtocolInfoList_Delete(mSourceProtocolInfo);
}

UPnPCommand* UPnPRenderer::SubscribeToEvents()
{
    return new CmdRendererSubscribe(this);
}

UPnPCommand* UPnPRenderer::UnSubscribeToEvents()
{
    return new CmdRendererUnSubscribe(this);
}

void UPnPRenderer::removed()
{
    mPositionTask->Stop();
}

RendererPosition* UPnPRenderer::GetPosition()
{
    mPosition.autoUpdate();
    return &mPosition;
}

void UPnPRenderer::updatePosition(int aState, unsigned long aDuration)
{
    switch (aState) {
    case kUPnPPlayState_Playing:
        mPositionTask->Start();
        break;
    case kUPnPPlayState_PausedPlayback:
    case kUPnPPlayState_PausedRecording:
        mPositionTask->Stop();
        break;
    case kUPnPPlayState_Transitioning:
        break;
    default: // STOPPED, RECORDING, NO_MEDIA_PRESENT and any other
        mPositionTask->Stop();
        mPosition.reset();
        break;
    }
    mState.mTransportState = aState;
    mPosition.SetDuration(aDuration);
}

void UPnPRenderer::SetUpdatePositionDelay(long aSeconds)
{
    long delay = aSeconds >= 0 ? aSeconds * 1000 : -1;
    if (delay == mPositionTask->getDelay())
        return;
    mUpdatePositionDelay = (int32_t)(aSeconds < 0 ? -1 : aSeconds);
    mPositionTask->setDelay(aSeconds);
    if (aSeconds < 0)
        mPositionTask->Stop();
    else
        updatePosition(mState.mTransportState, mState.mTrackDuration);
}

void UPnPRenderer::SetInterpolatePosition(bool anInterpolate)
{
    mfInterpolatePosition = anInterpolate;
    mPosition.mfInterpolate = anInterpolate;
}

zoCString UPnPRenderer::GetNextPlaySpeed(const zoCString& aCurrent) const
{
    return UPnPPlaySpeed::GetNextPlaySpeed(mState.mPlaySpeeds, aCurrent);
}

zoCString UPnPRenderer::GetPreviousPlaySpeed(const zoCString& aCurrent) const
{
    return UPnPPlaySpeed::GetPreviousPlaySpeed(mState.mPlaySpeeds, aCurrent);
}

bool UPnPRenderer::SupportTransportAction(const zoCString& anAction) const
{
    if (mState.mTransportActions == nullptr)
        return false;
    zoCString upper(anAction);
    upper.Upper();
    return zoCustomHashTable_Has(mState.mTransportActions, upper.c_str());
}

zoCString UPnPRenderer::GetSinkProtocolInfo(const zoCString& aPattern) const
{
    zoDLNAProtocolInfoList_t* list = zoDLNAProtocolInfoList_New("");
    uint32_t count = zoDLNAProtocolInfoList_GetCount(mSinkProtocolInfo);
    for (uint32_t i = 0; i < count; ++i) {
        const zoDLNAProtocolInfo_t* entry = zoDLNAProtocolInfoList_GetAt(mSinkProtocolInfo, i);
        const char* profile = entry != nullptr ? zoDLNAProtocolInfo_GetProfile(entry) : nullptr;
        if (profile == nullptr || profile[0] == '\0')
            continue;
        if (zoCStringParser_Match(aPattern.c_str(), profile) == 1)
            zoDLNAProtocolInfoList_Add(list, zoDLNAProtocolInfo_Duplicate(entry), -1);
    }
    char* text = zoDLNAProtocolInfoList_GetStr(list);
    zoCString result(text != nullptr ? text : "");
    zoFree(text);
    zoDLNAProtocolInfoList_Delete(list);
    return result;
}

int UPnPRenderer::GetBestResourceIndex(zoPackedData_t* aResources, bool* aFirstPass, const zoCString& aSchemeOrder)
{
    return CDSResourceInfo::GetBestResourceIndexEx(mSinkProtocolInfo, mSupportedProtocols, aResources, aFirstPass,
                                                   aSchemeOrder, GetIPAddress(), false, 8);
}

void UPnPRenderer::UpdateProtocolInfo(unsigned long aFlags, const zoCString& aSink, const zoCString& aSource)
{
    if ((aFlags & kProtocolInfoEvent_Sink) != 0) {
        zoDLNAProtocolInfoList_Update(mSinkProtocolInfo, aSink.c_str());
        char* protocols = zoDLNAProtocolInfoList_GetSupportedProtocolList(mSinkProtocolInfo);
        mSupportedProtocols = protocols != nullptr ? protocols : "";
        zoFree(protocols);
    }
    if ((aFlags & kProtocolInfoEvent_Source) != 0)
        zoDLNAProtocolInfoList_Update(mSourceProtocolInfo, aSource.c_str());
}

// ---- Event commands ----

CmdRendererAdded::CmdRendererAdded(UPnPStack* aStack, void* aDevice)
    : CmdDeviceAdded(aStack, aDevice, kCmdRendererAdded_ID),
      mRenderer(nullptr),
      mMaxBGMCount(0),
      mUpdatePositionDelay(5),
      mfInterpolatePosition(1)
{
}

UPnPDeviceBase* CmdRendererAdded::NewDevice(zoPackedData_t* anIcons)
{
    zoLog(kzoLog_Info, kLogModule, "CmdRendererAdded '%s', '%s' (Ptr=%p)\n", mUDN.c_str(), mFriendlyName.c_str(),
          mDeviceHandle);
    mRenderer = new UPnPRenderer(mStack, mDeviceHandle, anIcons, this);
    return mRenderer;
}

CmdRendererRemoved::CmdRendererRemoved(UPnPStack* aStack, void* aDevice)
    : CmdDeviceRemoved(aStack, aDevice, kCmdRendererRemoved_ID, kUPnPDevice_Renderer, kCmdRendererRelease_ID),
      mRenderer(nullptr)
{
}

void CmdRendererRemoved::completed()
{
    CmdDeviceRemoved::completed();
    mRenderer = static_cast<UPnPRenderer*>(mDevice != nullptr ? mDevice : getDevice(kUPnPDevice_Renderer));
}

void CmdRendererRemoved::handled()
{
    // The poller's triggers make polls on the event loop from the engine
    // handle: Stop waits for a running one and lets no other start, so none
    // is on its way when the release frees the engine record.
    if (mRenderer != nullptr)
        mRenderer->GetPoller()->Stop();
    CmdDeviceRemoved::handled();
}

CmdRendererProtocolInfo::CmdRendererProtocolInfo(UPnPStack* aStack, void* aDevice)
    : UPnPProtocolInfoEventCommand(aStack, aDevice, kCmdRendererProtocolInfo_ID), mRenderer(nullptr)
{
    pushCommand();
}

void CmdRendererProtocolInfo::completed()
{
    mRenderer = static_cast<UPnPRenderer*>(getDevice(kUPnPDevice_Renderer));
    if (mError == kOndexStatus_OK && mRenderer != nullptr)
        mRenderer->UpdateProtocolInfo(mMask, mSink, mSource);
}

// ---- Position polls ----

CmdGetPosition::CmdGetPosition(UPnPRenderer* aRenderer, bool aNotify, uint32_t* anUniqueID)
    : UPnPCommand(aRenderer, kCmdGetPosition_ID, 0),
      mRelativeTime(kRendererPosition_UnknownTime),
      mAbsoluteTime(0),
      mRelativeCount(0),
      mAbsoluteCount(0),
      mTrackDuration(0)
{
    mfNotify = aNotify ? 1 : 0;
    if (anUniqueID != nullptr)
        *anUniqueID = mUniqueID;
    performCommand();
}

void CmdGetPosition::completed()
{
    UPnPRenderer* renderer = static_cast<UPnPRenderer*>(getDevice(kUPnPDevice_Renderer));
    if (renderer == nullptr)
        return;
    if (mError == 0) {
        renderer->GetPosition()->update(this, renderer->mState.mTransportState);
        renderer->GetPoller()->GetPositionCompleted(this);
    } else {
        renderer->GetPoller()->Stop();
        renderer->GetPoller()->ReleaseCmdGetPosition(this);
    }
}

CmdGetBytePosition::CmdGetBytePosition(UPnPRenderer* aRenderer, bool aNotify, uint32_t* anUniqueID)
    : UPnPCommand(aRenderer, kCmdGetBytePosition_ID, 0),
      mRelativeBytePosition(kzouint64_Max),
      mAbsoluteBytePosition(kzouint64_Max),
      mTrackSize(0)
{
    mfNotify = aNotify ? 1 : 0;
    if (anUniqueID != nullptr)
        *anUniqueID = mUniqueID;
    performCommand();
}

void CmdGetBytePosition::completed()
{
    UPnPRenderer* renderer = static_cast<UPnPRenderer*>(getDevice(kUPnPDevice_Renderer));
    if (renderer == nullptr)
        return;
    if (mError == 0) {
        renderer->GetPosition()->update(this, renderer->mState.mTransportState);
        renderer->GetPoller()->GetBytePositionCompleted(this);
    } else {
        renderer->GetPoller()->ReleaseCmdGetBytePosition(this);
    }
}

// ---- State and volume ----

CmdStateChange::CmdStateChange(UPnPStack* aStack, void* aDevice)
    : UPnPCommand(aStack, aDevice, kCmdStateChange_ID),
      mVolume(kRendererFullVolume),
      mMute(0),
      mTransportState(kUPnPPlayState_Other),
      mfTransportError(0),
      mPlayMode(kUPnPPlayMode_Normal),
      mPlayModeText("NORMAL"),
      mTrackDuration(0),
      mCurrentTrack(0),
      mNumberOfTracks(0),
      mMediaDuration(0),
      mCurrentTrackEntry(nullptr),
      mCurrentTrackResource(nullptr),
      mAVTransportURIEntry(nullptr),
      mAVTransportURIResource(nullptr),
      mNextAVTransportURIEntry(nullptr),
      mNextAVTransportURIResource(nullptr),
      mTransportActions(nullptr),
      mTransportStatus("OK")
{
    pushCommand();
}

CmdStateChange::~CmdStateChange()
{
    delete mCurrentTrackResource;
    delete mCurrentTrackEntry;
    delete mAVTransportURIResource;
    delete mAVTransportURIEntry;
    delete mNextAVTransportURIResource;
    delete mNextAVTransportURIEntry;
    zoCustomHashTable_Delete(mTransportActions);
}

void CmdStateChange::ReplaceCDSEntryInfo(CDSEntryInfo** aTarget, CDSEntryInfo** aSource)
{
    if (*aSource == nullptr)
        return;
    delete *aTarget;
    *aTarget = *aSource;
    *aSource = nullptr;
}

void CmdStateChange::ReplaceCDSResourceInfo(CDSResourceInfo** aTarget, CDSResourceInfo** aSource)
{
    if (*aSource == nullptr)
        return;
    delete *aTarget;
    *aTarget = *aSource;
    *aSource = nullptr;
}

void CmdStateChange::completed()
{
    UPnPRenderer* renderer = static_cast<UPnPRenderer*>(getDevice(kUPnPDevice_Renderer));
    if (mError != 0 || renderer == nullptr)
        return;
    UPnPRendererState& state = renderer->mState;
    ReplaceCDSEntryInfo(&state.mCurrentTrackEntry, &mCurrentTrackEntry);
    ReplaceCDSEntryInfo(&state.mAVTransportURIEntry, &mAVTransportURIEntry);
    ReplaceCDSEntryInfo(&state.mNextAVTransportURIEntry, &mNextAVTransportURIEntry);
    if (state.mCurrentTrackEntry != nullptr) {
        state.mTitle = state.mCurrentTrackEntry->GetInfoAsCString(0);
        state.mCreator = state.mCurrentTrackEntry->GetInfoAsCString(1);
    }
    ReplaceCDSResourceInfo(&state.mCurrentTrackResource, &mCurrentTrackResource);
    ReplaceCDSResourceInfo(&state.mAVTransportURIResource, &mAVTransportURIResource);
    ReplaceCDSResourceInfo(&state.mNextAVTransportURIResource, &mNextAVTransportURIResource);

    state.mfMute = mMute != 0;
    state.mVolume = mVolume;
    state.mTrackDuration = mTrackDuration;
    state.mMediaDuration = mMediaDuration;
    state.mPlayMode = mPlayMode;
    state.mPlayModeText = mPlayModeText;
    state.mCurrentTrack = mCurrentTrack;
    state.mNumberOfTracks = mNumberOfTracks;
    state.mPlaySpeed = mPlaySpeed;
    state.mfTransportError = mfTransportError;
    state.mTransportStatus = mTransportStatus;

    renderer->updatePosition(mTransportState, mTrackDuration);

    state.mAVTransportURI = mAVTransportURI;
    state.mNextAVTransportURI = mNextAVTransportURI;
    state.mActiveKeys = mActiveKeys;
    state.mCurrentTrackURI = mCurrentTrackURI;

    RendererPosition* position = renderer->GetPosition();
    if (position->mTrackDuration != 0)
        state.mTrackDuration = position->mTrackDuration;

    zoCustomHashTable_Delete(state.mTransportActions);
    state.mTransportActions = mTransportActions;
    mTransportActions = nullptr;

    const char* speeds = state.mTransportActions != nullptr
                             ? static_cast<const char*>(zoCustomHashTable_Get(state.mTransportActions, "X_DLNA_PS"))
                             : nullptr;
    zoCString playSpeeds(speeds != nullptr ? speeds : "");
    if (playSpeeds.IsEmpty())
        playSpeeds = renderer->mDescriptionPlaySpeeds;
    state.mPlaySpeeds = UPnPPlaySpeed::GetSortedPlaySpeedList(playSpeeds, UPnPPlaySpeed::kFlag_AddNormal);

    // A new speed needs a poll only while the renderer moves through the track.
    bool moving = mTransportState == kUPnPPlayState_Playing || mTransportState == kUPnPPlayState_Transitioning;
    if (position->SetPlaySpeed(mPlaySpeed) && moving)
        renderer->GetPoller()->Start();
}
