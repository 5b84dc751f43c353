/*
 * Builds the host's requests to a renderer and reacts to their answers. The constructors store the
 * arguments first and hand the command over last; the completed() overrides later act on the
 * result by recording the URI, starting the position poller or chaining another command. The
 * longest path is the set-URI retry: a CmdSetURI2 refused with 705 goes back to pending, a
 * CmdStopMedia linked to it by a pair of pointers runs, and that stop's completion performs the
 * set-URI again or ends it.
 */
#include "UPnP/ControlPoint/MediaRenderer/RendererCommands.h"

#include "UPnP/ControlPoint/MediaRenderer/GetPositionTask.h"
#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"

namespace {

enum { kLogModule = 72 };

// The transport is locked (AVTransport error code).
enum { kAVTransportError_TransportLocked = 705 };

// Null stays null, so a record remains optional. A copy belongs to the command that asked for it,
// whose destructor frees it.
zoPackedData_t* Duplicate(const zoPackedData_t* aData)
{
    return aData != nullptr ? zoPackedData_Duplicate(aData) : nullptr;
}

// Looks the renderer up again when the completion runs, because the object given to the
// constructor may be gone by then. The result can be null and has to be tested.
UPnPRenderer* RendererOf(UPnPCommand* aCommand)
{
    return static_cast<UPnPRenderer*>(aCommand->getDevice(kUPnPDevice_Renderer));
}

} // namespace

// ---- Subscriptions ----

CmdRendererSubscribe::CmdRendererSubscribe(UPnPRenderer* aRenderer)
    : CmdDeviceSubscribe(aRenderer, kCmdRendererSubscribe_ID, kUPnPDevice_Renderer)
{
}

CmdRendererUnSubscribe::CmdRendererUnSubscribe(UPnPRenderer* aRenderer)
    : CmdDeviceUnSubscribe(aRenderer, kCmdRendererUnSubscribe_ID, kUPnPDevice_Renderer)
{
}

// ---- Set URI and its retry ----

CmdSetURI2::CmdSetURI2(UPnPRenderer* aRenderer, const zoCString& aURI, zoPackedData_t* anEntry,
                       zoPackedData_t* aResources, bool aPlay)
    : CmdSetURI2(aRenderer, aURI, anEntry, aResources, 0, aPlay)
{
}

// Copies both records because a retry performs this command again long after the constructor has
// returned. The shorter form comes through here with ID 0.
CmdSetURI2::CmdSetURI2(UPnPRenderer* aRenderer, const zoCString& aURI, zoPackedData_t* anEntry,
                       zoPackedData_t* aResources, unsigned long aUniqueID, bool aPlay)
    : UPnPCommand(aRenderer, kCmdSetURI2_ID, aUniqueID),
      mURI(aURI),
      mEntry(Duplicate(anEntry)),
      mResources(Duplicate(aResources)),
      mfPlay(aPlay),
      mfRetried(false),
      mRetryStop(nullptr)
{
    performCommand();
}

CmdSetURI2::~CmdSetURI2()
{
    // Unlinks a stop that is still under way, so that its completion finds null and returns
    // instead of reaching this deleted object.
    if (mRetryStop != nullptr)
        mRetryStop->mSetURI = nullptr;
    zoPackedData_Free(mEntry);
    zoPackedData_Free(mResources);
}

void CmdSetURI2::completed()
{
    UPnPRenderer* renderer = RendererOf(this);
    // Without a renderer there is no state to update and nothing to stop, so even a 705 is left as
    // the final error.
    if (renderer == nullptr)
        return;
    if (mError == kOndexStatus_OK) {
        renderer->setLatestURI(mURI);
        if (mfPlay)
            new CmdPlayMedia(renderer, 1L);
    } else if (mError == kAVTransportError_TransportLocked && !mfRetried) {
        // Runs at most once per command. Example: the first attempt gets 705 and mfRetried is
        // false, so a stop is issued; the stop's completion sets mfRetried, and a second 705 then
        // matches neither branch and stands as the result.
        zoLog(kzoLog_Info, kLogModule, "SetURI2: transport locked, stopping and trying again (UniqueID=%lu)\n",
              (unsigned long)mUniqueID);
        // Takes its completion back: the command stays listed and pending
        // until the stop's completion ends or continues the retry.
        OndexContext* context = mStack->GetOndexContext();
        // The error and the completed flag change together under the context's lock, so no other
        // holder of the lock sees a pending command with an old error.
        context->Lock();
        mError = kOndexStatus_OK;
        mfCompleted = 0;
        context->Unlock();
        // The constructor already hands the stop over, and the link back is set only afterwards.
        // The stop's completion must therefore not run before the next line, or it would find no
        // set-URI to continue.
        mRetryStop = new CmdStopMedia(renderer, mURI, mEntry, mResources, mUniqueID, mfPlay);
        mRetryStop->mSetURI = this;
    }
}

// Needs no renderer, as that may be the very thing that went. The caller sets mfRetried first, so
// ending with 705 does not start another stop.
void CmdSetURI2::EndRetry(int anError)
{
    zoLog(kzoLog_Warning, kLogModule, "SetURI2 retry ended without a second attempt (UniqueID=%lu) (error = %d)\n",
          (unsigned long)mUniqueID, anError);
    mStack->GetOndexContext()->SetCommandCompletedNoDevice(this, anError, false);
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

// ---- Transport ----

CmdPlayMedia::CmdPlayMedia(UPnPRenderer* aRenderer, long aSpeed)
    : UPnPCommand(aRenderer, kCmdPlayMedia_ID, 0), mSpeed((int32_t)aSpeed)
{
    performCommand();
}

// Sets the number to 0, which is what makes the text count.
CmdPlayMedia::CmdPlayMedia(UPnPRenderer* aRenderer, const zoCString& aSpeed)
    : UPnPCommand(aRenderer, kCmdPlayMedia_ID, 0), mSpeed(0), mSpeedText(aSpeed)
{
    performCommand();
}

// A refused play leaves the poller as it was.
void CmdPlayMedia::completed()
{
    UPnPRenderer* renderer = RendererOf(this);
    if (mError == kOndexStatus_OK && renderer != nullptr)
        renderer->GetPoller()->Start();
}

CmdPauseMedia::CmdPauseMedia(UPnPRenderer* aRenderer) : UPnPCommand(aRenderer, kCmdPauseMedia_ID, 0)
{
    performCommand();
}

// With mfThenSetURI false, completed() returns at once and the other members stay unused.
CmdStopMedia::CmdStopMedia(UPnPRenderer* aRenderer)
    : UPnPCommand(aRenderer, kCmdStopMedia_ID, 0),
      mSetURIUniqueID(0),
      mfPlay(false),
      mEntry(nullptr),
      mResources(nullptr),
      mfThenSetURI(false),
      mSetURI(nullptr)
{
    performCommand();
}

// mSetURI is still null here; the CmdSetURI2 that builds this stop fills it in right after
// construction.
CmdStopMedia::CmdStopMedia(UPnPRenderer* aRenderer, const zoCString& aURI, zoPackedData_t* anEntry,
                           zoPackedData_t* aResources, unsigned long aSetURIUniqueID, bool aPlay)
    : UPnPCommand(aRenderer, kCmdStopMedia_ID, 0),
      mURI(aURI),
      mSetURIUniqueID((uint32_t)aSetURIUniqueID),
      mfPlay(aPlay),
      mEntry(Duplicate(anEntry)),
      mResources(Duplicate(aResources)),
      mfThenSetURI(true),
      mSetURI(nullptr)
{
    performCommand();
}

CmdStopMedia::~CmdStopMedia()
{
    if (mSetURI != nullptr)
        mSetURI->mRetryStop = nullptr;
    zoPackedData_Free(mEntry);
    zoPackedData_Free(mResources);
}

void CmdStopMedia::completed()
{
    // The second test covers a set-URI that was deleted while the stop was under way.
    if (!mfThenSetURI || mSetURI == nullptr)
        return;
    // The set-URI under mSetURIUniqueID is still pending: it completes once,
    // after this stop.
    CmdSetURI2* setURI = mSetURI;
    // Both links are cut before the set-URI goes on, since otherwise the destructor of one could
    // later write into the other after its deletion.
    mSetURI = nullptr;
    setURI->mRetryStop = nullptr;
    setURI->StartRecurse();
    // A stop ended by -7 went with its renderer (or with the stack).
    UPnPRenderer* renderer = RendererOf(this);
    // Removal is tested before the stop's own error, so a stop that failed because the renderer
    // went reports -7 and not 705.
    if (renderer == nullptr || renderer->IsRemoveInProgress() || mError == kOndexStatus_DeviceRemoved)
        setURI->EndRetry(kOndexStatus_DeviceRemoved);
    else if (mError != kOndexStatus_OK)
        setURI->EndRetry(kAVTransportError_TransportLocked);
    else
        mStack->performListedCommand(setURI);
}

CmdPrev::CmdPrev(UPnPRenderer* aRenderer) : UPnPCommand(aRenderer, kCmdPrev_ID, 0)
{
    performCommand();
}

CmdNext::CmdNext(UPnPRenderer* aRenderer) : UPnPCommand(aRenderer, kCmdNext_ID, 0)
{
    performCommand();
}

// ---- Seek ----

CmdSeek::CmdSeek(UPnPRenderer* aRenderer, const zouint64& aByteOffset)
    : UPnPCommand(aRenderer, kCmdSeek_ID, 0), mfByteSeek(1), mSeconds(0), mByteOffset(aByteOffset)
{
    Start(aRenderer);
}

// Clamps to the int32_t range: -5 becomes 0 and, where long has 64 bits, 3000000000 becomes
// 2147483647.
CmdSeek::CmdSeek(UPnPRenderer* aRenderer, long aSeconds)
    : UPnPCommand(aRenderer, kCmdSeek_ID, 0),
      mfByteSeek(0),
      mSeconds(aSeconds < 0 ? 0 : aSeconds > (long)INT32_MAX ? INT32_MAX : (int32_t)aSeconds)
{
    Start(aRenderer);
}

CmdSeek::CmdSeek(UPnPRenderer* aRenderer, long /*aMode*/, long aSeconds)
    : UPnPCommand(aRenderer, kCmdSeek_ID, 0),
      mfByteSeek(0),
      mSeconds(aSeconds < 0 ? 0 : aSeconds > (long)INT32_MAX ? INT32_MAX : (int32_t)aSeconds)
{
    zoLog(kzoLog_Warning, kLogModule, "CmdSeek(UPnPRenderer *aRenderer, int32 aMode, int32 aSeconds) is obsolete\n");
    Start(aRenderer);
}

// The poller is stopped after the command is handed over, and completed() starts it again, so the
// completion has to come after this method for polling to resume.
void CmdSeek::Start(UPnPRenderer* aRenderer)
{
    performCommand();
    aRenderer->GetPoller()->Stop();
}

// mError is not tested, because Start() stopped the poller whatever the outcome.
void CmdSeek::completed()
{
    UPnPRenderer* renderer = RendererOf(this);
    if (renderer != nullptr)
        renderer->GetPoller()->Start();
}

// ---- Play mode and next value ----

CmdSetPlayMode::CmdSetPlayMode(UPnPRenderer* aRenderer, UPnPPlayMode aMode)
    : UPnPCommand(aRenderer, kCmdSetPlayMode_ID, 0), mPlayMode(aMode)
{
    // The mode goes in by address, so validation can change mPlayMode together with the text it
    // returns.
    mPlayModeText = UPnPPlayModes::ValidatePlayMode(aRenderer->mPlayModes, &mPlayMode);
    performCommand();
}

CmdSetPlayMode::CmdSetPlayMode(UPnPRenderer* aRenderer, const char* aMode)
    : UPnPCommand(aRenderer, kCmdSetPlayMode_ID, 0), mPlayMode(kUPnPPlayMode_Normal)
{
    // A null mode is validated as empty text. mPlayMode stays at normal in this form whatever the
    // text says, so read mPlayModeText for the chosen mode.
    mPlayModeText = UPnPPlayModes::ValidatePlayMode(aRenderer->mPlayModes, zoCString(aMode != nullptr ? aMode : ""));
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
    if (mfRemoveInProgress) {
        // The renderer is going: nothing to ask (never listed, so no lock).
        SetCompletionError(kOndexStatus_DeviceRemoved);
        return;
    }
    executeCommand();
}

// ---- Rendering ----

CmdSetVolume::CmdSetVolume(UPnPRenderer* aRenderer, long aMode, long aValue)
    : UPnPCommand(aRenderer, kCmdSetVolume_ID, 0), mMode((int32_t)aMode), mVolume(0)
{
    zoAssertText(aMode == kCmdSetVolume_Relative || aMode == kCmdSetVolume_Absolute, "CmdSetVolume", __FILE__,
                 __LINE__);
    mfNotify = 0;
    UPnPRendererState& state = aRenderer->mState;
    long long volume = aValue;
    // Examples from a volume of 95: a relative 10 gives 105 and is cut to 100, a relative -100
    // gives -5 and is raised to 0, an absolute 40 stays 40.
    if (aMode == kCmdSetVolume_Relative)
        volume += state.mVolume;
    if (volume < 0)
        volume = 0;
    if (volume > kRendererFullVolume)
        volume = kRendererFullVolume;
    // Stored before the renderer answers, so quick steps add up: from 50, two steps of 5 send 55
    // and then 60.
    state.mVolume = (int32_t)volume;
    mVolume = state.mVolume;
    performCommand();
}

CmdSetMute::CmdSetMute(UPnPRenderer* aRenderer) : UPnPCommand(aRenderer, kCmdSetMute_ID, 0)
{
    // Unlike the volume, the mfMute of the renderer's state is not touched here and still shows
    // the old value when the constructor returns.
    mfNotify = 0;
    performCommand();
}
