#ifndef UPNP_CONTROLPOINT_MEDIARENDERER_RENDERER_H
#define UPNP_CONTROLPOINT_MEDIARENDERER_RENDERER_H

// The host's object for one media renderer (device kind 1), its state and
// position records, its event commands and its two position polls. The
// commands the host builds on a renderer are in RendererCommands.h.

#include "UPnP/ControlPoint/ConnectionManager/ProtocolInfoEventCommand.h"
#include "UPnP/ControlPoint/MediaRenderer/PlayModes.h"
#include "UPnP/ControlPoint/MediaRenderer/RendererCommands.h"
#include "UPnP/ControlPoint/MediaRenderer/RendererPosition.h"
#include "UPnP/ControlPoint/Stack/Device.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoDLNAProtocolInfoList.h"
#include "platform/zo/zoPackedData.h"
#include "platform/zoLog/zoExport.h"
#include "zo/zo/uint64.h"

#include <cstdint>

class CmdRendererAdded;
class CDSEntryInfo;
class CDSResourceInfo;
class GetPositionTask;
struct zoCustomHashTable;

enum { kRendererFullVolume = 100 };

// What the library knows of a renderer's transport and rendering state, as
// the last state change left it. Owns its six records and its table.
struct ONDEX_API UPnPRendererState {
    UPnPRendererState();
    ~UPnPRendererState();
    UPnPRendererState(const UPnPRendererState&) = delete;
    UPnPRendererState& operator=(const UPnPRendererState&) = delete;

    int32_t mVolume;                  // 0..100
    bool mfMute;
    int32_t mTransportState;          // a UPnPPlayState; 7 until the first event
    uint32_t mfTransportError;        // 1 when TransportStatus is not "OK"
    zoCString mPlaySpeed;             // TransportPlaySpeed
    UPnPPlayMode mPlayMode;
    zoCString mPlayModeText;          // CurrentPlayMode
    uint32_t mTrackDuration;          // CurrentTrackDuration, seconds
    zoCString mAVTransportURI;
    zoCString mTitle;                 // of the current track's entry
    zoCString mCreator;
    zoCString mActiveKeys;
    zoCString mNextAVTransportURI;
    zoCString mCurrentTrackURI;
    uint32_t mCurrentTrack;
    uint32_t mNumberOfTracks;
    uint32_t mMediaDuration;          // CurrentMediaDuration, seconds
    CDSEntryInfo* mCurrentTrackEntry;
    CDSResourceInfo* mCurrentTrackResource;
    CDSEntryInfo* mAVTransportURIEntry;
    CDSResourceInfo* mAVTransportURIResource;
    CDSEntryInfo* mNextAVTransportURIEntry;
    CDSResourceInfo* mNextAVTransportURIResource;
    zoCustomHashTable* mTransportActions;   // upper-cased action names
    zoCString mPlaySpeeds;            // sorted, "1" included
    zoCString mTransportStatus;
};

class ONDEX_API UPnPRenderer : public UPnPDeviceBase {
public:
    // Made by CmdRendererAdded::NewDevice; keeps the icon data.
    UPnPRenderer(UPnPStack* aStack, void* aDevice, zoPackedData_t* anIcons, CmdRendererAdded* anAdded);
    ~UPnPRenderer() override;

    // A new CmdRendererSubscribe / CmdRendererUnSubscribe on this renderer.
    UPnPCommand* SubscribeToEvents() override;
    UPnPCommand* UnSubscribeToEvents() override;
    // Stops the poller; the stack deletes the renderer next.
    void removed() override;

    // Bit 1: a new sink list from aSink; bit 2: a new source list from aSource.
    void UpdateProtocolInfo(unsigned long aFlags, const zoCString& aSink, const zoCString& aSource);
    void setLatestURI(const zoCString& aURI) { mLatestURI = aURI; }

    const zoDLNAProtocolInfoList_t* GetSinkProtocolInfoList() const { return mSinkProtocolInfo; }
    zoDLNAProtocolInfoList_t* GetSinkProtocolInfo() { return mSinkProtocolInfo; }
    // The sink entries whose DLNA profile matches the pattern ('*' any run,
    // '?' one character; nothing else is special), as protocol-information
    // text; entries without a profile never match.
    zoCString GetSinkProtocolInfo(const zoCString& aPattern) const;
    const zoDLNAProtocolInfoList_t* GetSourceProtocolInfoList() const { return mSourceProtocolInfo; }
    const zoCString& GetSupportedProtocolList() const { return mSupportedProtocols; }
    zoCString GetSupportedSinkProtocolList() const { return mSupportedProtocols; }
    // The index of the resource that suits this renderer's sink list best
    // (aSchemeOrder as CDSResourceInfo takes it), -1 when none does.
    int GetBestResourceIndex(zoPackedData_t* aResources, bool* aFirstPass, const zoCString& aSchemeOrder);

    // The position brought up to date by interpolation (no network traffic);
    // valid as long as the renderer.
    RendererPosition* GetPosition();
    // Starts or stops the poller for the transport state and keeps the state
    // and the duration.
    void updatePosition(int aState, unsigned long aDuration);
    // Seconds between polls; negative stops polling.
    void SetUpdatePositionDelay(long aSeconds);
    void SetInterpolatePosition(bool anInterpolate);
    GetPositionTask* GetPoller() const { return mPositionTask; }

    // The next higher / lower speed of the state's play speeds.
    zoCString GetNextPlaySpeed(const zoCString& aCurrent) const;
    zoCString GetPreviousPlaySpeed(const zoCString& aCurrent) const;
    // Whether the last CurrentTransportActions listed the action (any case).
    bool SupportTransportAction(const zoCString& anAction) const;

    UPnPRendererState mState;
    RendererPosition mPosition;

    zoCString mDescriptionPlaySpeeds;   // TransportPlaySpeed allowed values
    zoCString mPlayModes;               // CurrentPlayMode allowed values
    uint32_t mMaxBGMCount;
    zoCString mLatestURI;
    int32_t mUpdatePositionDelay;       // seconds; negative: no polling
    bool mfInterpolatePosition;

private:
    zoDLNAProtocolInfoList_t* mSinkProtocolInfo;
    zoDLNAProtocolInfoList_t* mSourceProtocolInfo;
    zoCString mSupportedProtocols;
    GetPositionTask* mPositionTask;
};

// ---- Event commands (made by the renderer module for the AV access layer) ----

// A renderer was probed and is announced (0x2013).
class ONDEX_API CmdRendererAdded : public CmdDeviceAdded {
public:
    CmdRendererAdded(UPnPStack* aStack, void* aDevice);
    UPnPDeviceBase* NewDevice(zoPackedData_t* anIcons) override;

    zoCString mSinkProtocolInfo;
    zoCString mSourceProtocolInfo;
    zoCString mTransportPlaySpeeds;     // allowed values, joined by commas
    zoCString mCurrentPlayModes;
    UPnPRenderer* mRenderer;            // set when it completes
    uint32_t mMaxBGMCount;
    int32_t mUpdatePositionDelay;
    uint8_t mfInterpolatePosition;
};

// A renderer went (0x90002014); its handling issues the release 0x5000200E.
class ONDEX_API CmdRendererRemoved : public CmdDeviceRemoved {
public:
    CmdRendererRemoved(UPnPStack* aStack, void* aDevice);
    // Also records the renderer object.
    void completed() override;
    // Stops the renderer's poller before the release is issued.
    void handled() override;

    UPnPRenderer* mRenderer;
};

// A SinkProtocolInfo or SourceProtocolInfo event (0x2015).
class ONDEX_API CmdRendererProtocolInfo : public UPnPProtocolInfoEventCommand {
public:
    CmdRendererProtocolInfo(UPnPStack* aStack, void* aDevice);
    // Error 0: the renderer's lists are updated from the texts the mask names.
    void completed() override;

    UPnPRenderer* mRenderer;
};

// GetPositionInfo: times in seconds (relative time 0xFFFFFFFF, the others 0,
// until answered). Performed when constructed; anUniqueID, when given, gets
// the command's ID before it is performed. Its completion updates the
// renderer's position and poller.
// Completion codes: 0; those of a SOAP action (Command.h), GetPositionInfo
// having out-arguments: the transport's code (such as -1001) when no answer
// came; -3 and -7 as for every command.
class ONDEX_API CmdGetPosition : public UPnPCommand {
public:
    CmdGetPosition(UPnPRenderer* aRenderer, bool aNotify, uint32_t* anUniqueID = nullptr);
    void completed() override;

    uint32_t mRelativeTime;
    uint32_t mAbsoluteTime;
    int32_t mRelativeCount;
    int32_t mAbsoluteCount;
    uint32_t mTrackDuration;
};

// X_DLNA_GetBytePositionInfo.
class ONDEX_API CmdGetBytePosition : public UPnPCommand {
public:
    CmdGetBytePosition(UPnPRenderer* aRenderer, bool aNotify, uint32_t* anUniqueID = nullptr);
    void completed() override;

    zouint64 mRelativeBytePosition;
    zouint64 mAbsoluteBytePosition;
    zouint64 mTrackSize;
};

// The renderer's whole state after an AVTransport or RenderingControl
// LastChange event (0x2009); made by the renderer module only for a renderer
// the host holds, and pushed into the stack's command list. Owns the records
// and the table it is given.
class ONDEX_API CmdStateChange : public UPnPCommand {
public:
    CmdStateChange(UPnPStack* aStack, void* aDevice);
    ~CmdStateChange() override;
    CmdStateChange(const CmdStateChange&) = delete;
    CmdStateChange& operator=(const CmdStateChange&) = delete;

    // Applies the event to the renderer's state (nothing on an error or
    // without a renderer object).
    void completed() override;
    static void ReplaceCDSEntryInfo(CDSEntryInfo** aTarget, CDSEntryInfo** aSource);
    static void ReplaceCDSResourceInfo(CDSResourceInfo** aTarget, CDSResourceInfo** aSource);

    int32_t mVolume;                  // 0..100
    uint8_t mMute;
    int32_t mTransportState;          // a UPnPPlayState
    uint32_t mfTransportError;        // TransportStatus is not "OK"
    zoCString mPlaySpeed;
    UPnPPlayMode mPlayMode;
    zoCString mPlayModeText;
    uint32_t mTrackDuration;          // seconds
    zoCString mAVTransportURI;
    zoCString mActiveKeys;
    zoCString mNextAVTransportURI;
    zoCString mCurrentTrackURI;
    uint32_t mCurrentTrack;
    uint32_t mNumberOfTracks;
    uint32_t mMediaDuration;          // seconds
    CDSEntryInfo* mCurrentTrackEntry;
    CDSResourceInfo* mCurrentTrackResource;
    CDSEntryInfo* mAVTransportURIEntry;
    CDSResourceInfo* mAVTransportURIResource;
    CDSEntryInfo* mNextAVTransportURIEntry;
    CDSResourceInfo* mNextAVTransportURIResource;
    zoCustomHashTable* mTransportActions;   // name to value, null when none
    zoCString mTransportStatus;
};

#endif
