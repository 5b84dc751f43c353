#include "UPnP/ControlPoint/MediaRenderer/RendererPosition.h"

#include "UPnP/ControlPoint/AVTransport/Ondex_AVTransport.h"
#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "platform/zo/zoTime.h"
#include "platform/zoLog/zoConvert.h"

#include <cmath>

namespace {

int32_t NowSeconds()
{
    zotimeval now;
    zoTime_GetTimeOfDay(&now);
    return now.tv_sec;
}

} // namespace

RendererPosition::RendererPosition() : mfInterpolate(true)
{
    reset();
}

void RendererPosition::reset()
{
    mRelativeTime = kRendererPosition_UnknownTime;
    mAbsoluteTime = 0;
    mRelativeCount = 0;
    mAbsoluteCount = 0;
    mDuration = 0;
    mTrackDuration = 0;
    mfTimeReported = false;
    mRelativeBytePosition = kzouint64_Max;
    mAbsoluteBytePosition = kzouint64_Max;
    mTrackSize = 0;
    mfBytePositionReported = false;
    mKnownTrackSize = 0;
    mLastUpdate = -1;
    mPlaySpeed = 1.0;
}

int RendererPosition::update(CmdGetPosition* aPoll, int aTransportState)
{
    if (mLastUpdate == -1 && aTransportState == kUPnPPlayState_Playing)
        mLastUpdate = NowSeconds();
    mRelativeTime = aPoll->mRelativeTime;
    mAbsoluteTime = aPoll->mAbsoluteTime;
    mRelativeCount = aPoll->mRelativeCount;
    mAbsoluteCount = aPoll->mAbsoluteCount;
    mTrackDuration = aPoll->mTrackDuration;
    int zeroTime = 0;
    if (mRelativeTime == 0) {
        mRelativeTime = kRendererPosition_UnknownTime;
        zeroTime = 1;
    } else {
        mfTimeReported = true;
    }
    if (mTrackDuration == 0)
        mTrackDuration = mDuration;
    if (mTrackDuration != 0 && mRelativeTime != kRendererPosition_UnknownTime && mTrackDuration < mRelativeTime)
        mTrackDuration = mRelativeTime;
    return zeroTime;
}

int RendererPosition::update(CmdGetBytePosition* aPoll, int)
{
    mRelativeBytePosition = aPoll->mRelativeBytePosition;
    mAbsoluteBytePosition = aPoll->mAbsoluteBytePosition;
    mTrackSize = aPoll->mTrackSize;
    if (mTrackSize == 0 && mKnownTrackSize != 0)
        mTrackSize = mKnownTrackSize;
    mfBytePositionReported = true;
    return 1;
}

void RendererPosition::autoUpdate()
{
    if (mLastUpdate == -1)
        return;
    int32_t step = 0;
    if (mfInterpolate) {
        int32_t now = NowSeconds();
        // In double and limited to 32 bits before truncation: no speed can
        // overflow the step.
        double elapsed = (double)(int32_t)((uint32_t)now - (uint32_t)mLastUpdate);
        double scaled = elapsed * mPlaySpeed;
        if (!(scaled == scaled))
            scaled = 0;
        if (scaled > (double)INT32_MAX)
            scaled = (double)INT32_MAX;
        if (scaled < (double)INT32_MIN)
            scaled = (double)INT32_MIN;
        step = (int32_t)scaled;
        mLastUpdate = now;
    }
    if (mRelativeTime != kRendererPosition_UnknownTime) {
        // Never wraps: the time stops at 0 going back and below the unknown
        // value going forward.
        int64_t moved = (int64_t)mRelativeTime + step;
        if (moved < 0)
            moved = 0;
        if (moved >= (int64_t)kRendererPosition_UnknownTime)
            moved = (int64_t)kRendererPosition_UnknownTime - 1;
        mRelativeTime = (uint32_t)moved;
        if (mTrackDuration != 0 && mTrackDuration < mRelativeTime)
            mRelativeTime = mTrackDuration;
        if (mAbsoluteTime != 0 && mAbsoluteTime < mRelativeTime)
            mAbsoluteTime = mRelativeTime;
    }
    if (step >= 2 || step < -1)
        mfTimeReported = false;
}

void RendererPosition::stop()
{
    autoUpdate();
    mLastUpdate = -1;
}

void RendererPosition::SetDuration(unsigned long aSeconds)
{
    mDuration = (uint32_t)aSeconds;
    if (mTrackDuration == 0)
        mTrackDuration = mDuration;
}

void RendererPosition::SetTrackSize(const zouint64& aBytes)
{
    mKnownTrackSize = aBytes;
    if (mTrackSize == 0 && mKnownTrackSize != 0)
        mTrackSize = mKnownTrackSize;
}

bool RendererPosition::SetPlaySpeed(const zoCString& aSpeed)
{
    double speed = 1.0;
    if (zoConvert_strtodouble(aSpeed.c_str(), &speed) != 0)
        speed = 1.0;
    if (speed == mPlaySpeed)
        return false;
    mPlaySpeed = speed;
    return true;
}
