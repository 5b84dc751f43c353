#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"

#include "UPnP/ControlPoint/AVTransport/Ondex_AVTransport.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "platform/zo/zoCustomHashTable.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

namespace {

enum { kLogModule = 72 };

zoPackedData_t* Duplicate(const zoPackedData_t* aData)
{
    return aData != nullptr ? zoPackedData_Duplicate(aData) : nullptr;
}

} // namespace

// ---- UPnPRenderer ----

UPnPRenderer::UPnPRenderer(UPnPStack* aStack, void* aDevice, zoPackedData_t* anIcons, CmdRendererAdded* anAdded)
    : UPnPDeviceBase(aStack, kUPnPDevice_Renderer, aDevice, anAdded, anIcons),
      mDescriptionPlaySpeeds(anAdded->mTransportPlaySpeeds),
      mPlayModes(anAdded->mCurrentPlayModes),
      mMaxBGMCount(anAdded->mMaxBGMCount),
      mVolume(kRendererFullVolume),
      mUpdatePositionDelay(anAdded->mUpdatePositionDelay),
      mfInterpolatePosition(anAdded->mfInterpolatePosition != 0),
      mSinkProtocolInfo(zoDLNAProtocolInfoList_New(anAdded->mSinkProtocolInfo.c_str())),
      mSourceProtocolInfo(zoDLNAProtocolInfoList_New(anAdded->mSourceProtocolInfo.c_str()))
{
    char* protocols = zoDLNAProtocolInfoList_GetSupportedProtocolList(mSinkProtocolInfo);
    mSupportedProtocols = protocols != nullptr ? protocols : "";
    zoFree(protocols);
}

UPnPRenderer::~UPnPRenderer()
{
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

// ---- Renderer commands ----

CmdRendererSubscribe::CmdRendererSubscribe(UPnPRenderer* aRenderer)
    : CmdDeviceSubscribe(aRenderer, kCmdRendererSubscribe_ID, kUPnPDevice_Renderer)
{
}

CmdRendererUnSubscribe::CmdRendererUnSubscribe(UPnPRenderer* aRenderer)
    : CmdDeviceUnSubscribe(aRenderer, kCmdRendererUnSubscribe_ID, kUPnPDevice_Renderer)
{
}

CmdSetURI2::CmdSetURI2(UPnPRenderer* aRenderer, const zoCString& aURI, zoPackedData_t* anEntry,
                       zoPackedData_t* aResources, bool aPlay)
    : CmdSetURI2(aRenderer, aURI, anEntry, aResources, 0, aPlay)
{
}

CmdSetURI2::CmdSetURI2(UPnPRenderer* aRenderer, const zoCString& aURI, zoPackedData_t* anEntry,
                       zoPackedData_t* aResources, unsigned long aUniqueID, bool aPlay)
    : UPnPCommand(aRenderer, kCmdSetURI2_ID, aUniqueID),
      mURI(aURI),
      mEntry(Duplicate(anEntry)),
      mResources(Duplicate(aResources)),
      mfPlay(aPlay),
      mfRetried(false)
{
    performCommand();
}

CmdSetURI2::~CmdSetURI2()
{
    zoPackedData_Free(mEntry);
    zoPackedData_Free(mResources);
}

void CmdSetURI2::completed()
{
    UPnPRenderer* renderer = static_cast<UPnPRenderer*>(getDevice(kUPnPDevice_Renderer));
    if (mError == kOndexStatus_OK && renderer != nullptr)
        renderer->setLatestURI(mURI);
}

CmdSetNextURI2::CmdSetNextURI2(UPnPRenderer* aRenderer, const zoCString& aURI, zoPackedData_t* anEntry,
                               zoPackedData_t* aResources)
    : UPnPCommand(aRenderer, kCmdSetNextURI2_ID, 0), mURI(aURI), mEntry(anEntry), mResources(aResources)
{
    performCommand();
    // The records are the caller's: read only while performing.
    mEntry = nullptr;
    mResources = nullptr;
}

CmdPlayMedia::CmdPlayMedia(UPnPRenderer* aRenderer, long aSpeed)
    : UPnPCommand(aRenderer, kCmdPlayMedia_ID, 0), mSpeed((int32_t)aSpeed)
{
    performCommand();
}

CmdPlayMedia::CmdPlayMedia(UPnPRenderer* aRenderer, const zoCString& aSpeed)
    : UPnPCommand(aRenderer, kCmdPlayMedia_ID, 0), mSpeed(0), mSpeedText(aSpeed)
{
    performCommand();
}

CmdPauseMedia::CmdPauseMedia(UPnPRenderer* aRenderer) : UPnPCommand(aRenderer, kCmdPauseMedia_ID, 0)
{
    performCommand();
}

CmdStopMedia::CmdStopMedia(UPnPRenderer* aRenderer)
    : UPnPCommand(aRenderer, kCmdStopMedia_ID, 0),
      mSetURIUniqueID(0),
      mfPlay(false),
      mEntry(nullptr),
      mResources(nullptr),
      mfThenSetURI(false)
{
    performCommand();
}

CmdStopMedia::~CmdStopMedia()
{
    zoPackedData_Free(mEntry);
    zoPackedData_Free(mResources);
}

CmdPrev::CmdPrev(UPnPRenderer* aRenderer) : UPnPCommand(aRenderer, kCmdPrev_ID, 0)
{
    performCommand();
}

CmdNext::CmdNext(UPnPRenderer* aRenderer) : UPnPCommand(aRenderer, kCmdNext_ID, 0)
{
    performCommand();
}

CmdSeek::CmdSeek(UPnPRenderer* aRenderer, const zouint64& aByteOffset)
    : UPnPCommand(aRenderer, kCmdSeek_ID, 0), mfByteSeek(1), mSeconds(0), mByteOffset(aByteOffset)
{
    performCommand();
}

CmdSeek::CmdSeek(UPnPRenderer* aRenderer, long aSeconds)
    : UPnPCommand(aRenderer, kCmdSeek_ID, 0), mfByteSeek(0), mSeconds(aSeconds < 0 ? 0 : (int32_t)aSeconds)
{
    performCommand();
}

CmdSetPlayMode::CmdSetPlayMode(UPnPRenderer* aRenderer, UPnPPlayMode aMode)
    : UPnPCommand(aRenderer, kCmdSetPlayMode_ID, 0), mPlayMode(aMode)
{
    mPlayModeText = UPnPPlayModes::ValidatePlayMode(aRenderer->mPlayModes, UPnPPlayModes::GetPlayModeStr(aMode));
    mPlayMode = UPnPPlayModes::GetPlayModeValue(mPlayModeText.c_str());
    performCommand();
}

CmdSetPlayMode::CmdSetPlayMode(UPnPRenderer* aRenderer, const char* aMode)
    : UPnPCommand(aRenderer, kCmdSetPlayMode_ID, 0), mPlayMode(kUPnPPlayMode_Normal)
{
    mPlayModeText = UPnPPlayModes::ValidatePlayMode(aRenderer->mPlayModes, zoCString(aMode));
    performCommand();
}

CmdGetPosition::CmdGetPosition(UPnPRenderer* aRenderer, bool aNotify)
    : UPnPCommand(aRenderer, kCmdGetPosition_ID, 0),
      mRelativeTime(-1),
      mAbsoluteTime(0),
      mRelativeCount(0),
      mAbsoluteCount(0),
      mTrackDuration(0)
{
    mfNotify = aNotify ? 1 : 0;
    performCommand();
}

CmdGetBytePosition::CmdGetBytePosition(UPnPRenderer* aRenderer, bool aNotify)
    : UPnPCommand(aRenderer, kCmdGetBytePosition_ID, 0),
      mRelativeBytePosition(kzouint64_Max),
      mAbsoluteBytePosition(kzouint64_Max),
      mTrackSize(0)
{
    mfNotify = aNotify ? 1 : 0;
    performCommand();
}

CmdGetParameterNextValue::CmdGetParameterNextValue(UPnPRenderer* aRenderer, const char* aName, long aCurrent,
                                                   bool anUpwards)
    : UPnPCommand(aRenderer, kCmdGetParameterNextValue_ID, 0),
      mName(aName),
      mCurrentValue((int32_t)aCurrent),
      mfUpwards(anUpwards ? 1 : 0),
      mNextValue(0),
      mfFound(0)
{
    mfNotify = 0;
    executeCommand();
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

CmdSetVolume::CmdSetVolume(UPnPRenderer* aRenderer, long aValue, int aMode)
    : UPnPCommand(aRenderer, kCmdSetVolume_ID, 0), mVolume(0)
{
    long volume = aValue;
    if (aMode == kCmdSetVolume_Relative)
        volume += aRenderer != nullptr ? (long)aRenderer->mVolume : (long)kRendererFullVolume;
    if (volume < 0)
        volume = 0;
    if (volume > (long)kRendererFullVolume)
        volume = kRendererFullVolume;
    mVolume = (uint32_t)volume;
    performCommand();
}

CmdSetMute::CmdSetMute(UPnPRenderer* aRenderer) : UPnPCommand(aRenderer, kCmdSetMute_ID, 0)
{
    performCommand();
}
