#ifndef UPNP_CONTROLPOINT_MEDIARENDERER_RENDERERPOSITION_H
#define UPNP_CONTROLPOINT_MEDIARENDERER_RENDERERPOSITION_H

// A renderer's playback position: the last poll answers, moved on between
// polls from the local clock and the play speed. Written and read on the
// host's thread; not locked.

#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"
#include "zo/zo/uint64.h"

#include <cstdint>

class CmdGetPosition;
class CmdGetBytePosition;

enum : uint32_t { kRendererPosition_UnknownTime = 0xFFFFFFFFu };

class ONDEX_API RendererPosition {
public:
    RendererPosition();

    void reset();
    // A time poll's answer; 1 when its relative time was 0 (taken as unknown).
    int update(CmdGetPosition* aPoll, int aTransportState);
    // A byte poll's answer; always 1.
    int update(CmdGetBytePosition* aPoll, int aTransportState);
    // Moves the relative time on by the time elapsed times the play speed.
    void autoUpdate();
    // autoUpdate, then frozen until a poll answer arrives while playing.
    void stop();

    void SetDuration(unsigned long aSeconds);
    void SetTrackSize(const zouint64& aBytes);
    // False when the speed did not change; a text that is not a number is 1.
    bool SetPlaySpeed(const zoCString& aSpeed);

    uint32_t mRelativeTime;           // seconds; kRendererPosition_UnknownTime
    uint32_t mAbsoluteTime;
    int32_t mRelativeCount;
    int32_t mAbsoluteCount;
    uint32_t mDuration;               // CurrentTrackDuration
    uint32_t mTrackDuration;          // the last poll's, else mDuration
    bool mfTimeReported;
    zouint64 mRelativeBytePosition;   // kzouint64_Max: unknown
    zouint64 mAbsoluteBytePosition;
    zouint64 mTrackSize;              // 0: unknown
    bool mfBytePositionReported;
    zouint64 mKnownTrackSize;         // given by the host
    bool mfInterpolate;
    int32_t mLastUpdate;              // local clock seconds; -1: frozen
    double mPlaySpeed;
};

#endif
