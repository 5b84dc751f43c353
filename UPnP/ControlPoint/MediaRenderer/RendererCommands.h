#ifndef UPNP_CONTROLPOINT_MEDIARENDERER_RENDERERCOMMANDS_H
#define UPNP_CONTROLPOINT_MEDIARENDERER_RENDERERCOMMANDS_H

// The commands a host builds on a UPnPRenderer. Each constructor hands its
// command to the stack (CmdGetParameterNextValue executes instead); the
// renderer module performs it through the AV access layer and the completion
// comes back on the host's thread. Commands whose notify flag is cleared
// (volume, mute, next value) never reach the host's completion callback.
//
// Completion codes: those of a SOAP action (Command.h), with -4 also when the
// renderer has no connection; the renderer's fault codes, such as 701
// (transition not available), 705 (transport locked, see CmdSetURI2), 710
// and 711 (seek mode, seek target), 712 (play mode) and 717 (play speed);
// -1 for a request that got no answer (these actions have no out-arguments);
// -3 and -7 as for every command, -7 also for a command whose renderer object
// is gone.

#include "UPnP/ControlPoint/MediaRenderer/PlayModes.h"
#include "UPnP/ControlPoint/Stack/Device.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoPackedData.h"
#include "platform/zoLog/zoExport.h"
#include "zo/zo/uint64.h"

#include <cstdint>

class UPnPRenderer;
class CmdStopMedia;

class ONDEX_API CmdRendererSubscribe : public CmdDeviceSubscribe {
public:
    explicit CmdRendererSubscribe(UPnPRenderer* aRenderer);
};

class ONDEX_API CmdRendererUnSubscribe : public CmdDeviceUnSubscribe {
public:
    explicit CmdRendererUnSubscribe(UPnPRenderer* aRenderer);
};

// SetAVTransportURI with the DIDL-Lite of the records (duplicated here;
// either may be null).
//
// Completion: success makes the URI the renderer's latest one and, with the
// play flag, constructs a CmdPlayMedia at speed 1 (its own unique ID).
// A first attempt refused with 705 (transport locked) is retried once after a
// stop, and the object the host made is the one that completes: it stays
// pending (listed, not handed to the host, not deleted) while a CmdStopMedia
// in its retry form stops the renderer, and completes exactly once, after
// the stop's own completion:
//   - 0 or 705: the second attempt's answer (performed again by this object
//     once the stop succeeded);
//   - 705: the stop failed (nothing is sent again);
//   - -7: the renderer went, or is being removed, when the stop completed,
//     or the stop itself ended with -7; also when the stack stops meanwhile.
// The host may therefore keep the pointer until that one completion has been
// handled.
class ONDEX_API CmdSetURI2 : public UPnPCommand {
public:
    CmdSetURI2(UPnPRenderer* aRenderer, const zoCString& aURI, zoPackedData_t* anEntry, zoPackedData_t* aResources,
               bool aPlay);
    // aUniqueID not 0: the command continues the request of that ID.
    CmdSetURI2(UPnPRenderer* aRenderer, const zoCString& aURI, zoPackedData_t* anEntry, zoPackedData_t* aResources,
               unsigned long aUniqueID, bool aPlay);
    ~CmdSetURI2() override;
    CmdSetURI2(const CmdSetURI2&) = delete;
    CmdSetURI2& operator=(const CmdSetURI2&) = delete;

    void completed() override;
    // Marks the second attempt of a retry.
    void StartRecurse() { mfRetried = true; }

    zoCString mURI;
    zoPackedData_t* mEntry;
    zoPackedData_t* mResources;
    bool mfPlay;
    bool mfRetried;

private:
    friend class CmdStopMedia;
    // Completes the pending command without a second attempt.
    void EndRetry(int anError);

    // The retry's stop while this command waits for it (each clears the
    // other's pointer when deleted first).
    CmdStopMedia* mRetryStop;
};

// SetNextAVTransportURI; the records are the caller's, read while performing.
class ONDEX_API CmdSetNextURI2 : public UPnPCommand {
public:
    CmdSetNextURI2(UPnPRenderer* aRenderer, const zoCString& aURI, zoPackedData_t* anEntry,
                   zoPackedData_t* aResources);

    zoCString mURI;
    zoPackedData_t* mEntry;
    zoPackedData_t* mResources;
};

// Play; the number wins whenever it is not 0, else the text is sent. A
// successful play starts the renderer's position poller.
class ONDEX_API CmdPlayMedia : public UPnPCommand {
public:
    CmdPlayMedia(UPnPRenderer* aRenderer, long aSpeed);
    CmdPlayMedia(UPnPRenderer* aRenderer, const zoCString& aSpeed);
    void completed() override;

    int32_t mSpeed;
    zoCString mSpeedText;
};

class ONDEX_API CmdPauseMedia : public UPnPCommand {
public:
    explicit CmdPauseMedia(UPnPRenderer* aRenderer);
};

// Stop. The retry form (made by a set-URI refused with 705) carries the
// set-URI it continues, with its own copies of the records; its completion
// performs that pending set-URI again or completes it (see CmdSetURI2).
class ONDEX_API CmdStopMedia : public UPnPCommand {
public:
    explicit CmdStopMedia(UPnPRenderer* aRenderer);
    CmdStopMedia(UPnPRenderer* aRenderer, const zoCString& aURI, zoPackedData_t* anEntry, zoPackedData_t* aResources,
                 unsigned long aSetURIUniqueID, bool aPlay);
    ~CmdStopMedia() override;
    CmdStopMedia(const CmdStopMedia&) = delete;
    CmdStopMedia& operator=(const CmdStopMedia&) = delete;
    void completed() override;

    zoCString mURI;
    uint32_t mSetURIUniqueID;
    bool mfPlay;
    zoPackedData_t* mEntry;
    zoPackedData_t* mResources;
    bool mfThenSetURI;

private:
    friend class CmdSetURI2;
    // The pending set-URI this stop continues (retry form), or null.
    CmdSetURI2* mSetURI;
};

class ONDEX_API CmdPrev : public UPnPCommand {
public:
    explicit CmdPrev(UPnPRenderer* aRenderer);
};

class ONDEX_API CmdNext : public UPnPCommand {
public:
    explicit CmdNext(UPnPRenderer* aRenderer);
};

// Seek by bytes (X_DLNA_REL_BYTE) or by time (REL_TIME). Performing stops
// the renderer's position poller; the completion, failed or not, starts it
// again.
class ONDEX_API CmdSeek : public UPnPCommand {
public:
    CmdSeek(UPnPRenderer* aRenderer, const zouint64& aByteOffset);
    // A negative number of seconds seeks to 0.
    CmdSeek(UPnPRenderer* aRenderer, long aSeconds);
    // Obsolete: the mode is ignored, the seek is by time.
    CmdSeek(UPnPRenderer* aRenderer, long aMode, long aSeconds);
    void completed() override;

    int32_t mfByteSeek;
    int32_t mSeconds;
    zouint64 mByteOffset;

private:
    void Start(UPnPRenderer* aRenderer);
};

// SetPlayMode with a mode the renderer offers, else "NORMAL".
class ONDEX_API CmdSetPlayMode : public UPnPCommand {
public:
    CmdSetPlayMode(UPnPRenderer* aRenderer, UPnPPlayMode aMode);
    CmdSetPlayMode(UPnPRenderer* aRenderer, const char* aMode);

    UPnPPlayMode mPlayMode;
    zoCString mPlayModeText;
};

// The next allowed value of an AVTransport state variable, answered at once
// without network traffic. Executed, never listed or completed; the caller
// reads the fields when the constructor returns and deletes the command.
// On a stopped stack the error is -3; on a renderer whose removal is in
// progress it is -7 and nothing is asked. Either way the found flag is 0.
class ONDEX_API CmdGetParameterNextValue : public UPnPCommand {
public:
    CmdGetParameterNextValue(UPnPRenderer* aRenderer, const char* aName, long aCurrent, bool anUpwards);

    const char* mName;        // the caller's text
    int32_t mCurrentValue;
    uint8_t mfUpwards;
    int32_t mNextValue;
    uint8_t mfFound;
};

enum {
    kCmdSetVolume_Relative = 1,   // the value is a step added to the renderer's volume
    kCmdSetVolume_Absolute = 2    // the value is the new volume
};

// SetVolume on the renderer's command channel (0x2006), not notified. The
// renderer's state shows the new volume (clamped to 0..100) at once; the next
// state change overwrites it. Another mode than the two above is a caller's
// error (assertion).
class ONDEX_API CmdSetVolume : public UPnPCommand {
public:
    CmdSetVolume(UPnPRenderer* aRenderer, long aMode, long aValue);

    int32_t mMode;
    int32_t mVolume;
};

// Toggles the mute of the renderer's command channel (0x2007), not notified.
class ONDEX_API CmdSetMute : public UPnPCommand {
public:
    explicit CmdSetMute(UPnPRenderer* aRenderer);
};

#endif
