#ifndef TESTS_SUPPORT_RENDERERSTATE_H
#define TESTS_SUPPORT_RENDERERSTATE_H

// Fake renderers with edited SCPDs, their SOAP answers, and the state-change
// commands a host sees.

#include "support/FakeServerScript.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/FakeServerScript.h"   // Response, Fault

class RendererStack;
class UPnPRenderer;
class UPnPCommand;
struct MediaRendererConnection;
struct UPnPDevice;

// SCPD edits on gmediarender's files.
std::string SetAllowedValues(const std::string& anSCPD, const std::string& aVariable,
                             const std::vector<std::string>& aValues);
std::string SetRange(const std::string& anSCPD, const std::string& aVariable, int aMin, int aMax);
std::string RemoveStateVariable(const std::string& anSCPD, const std::string& aVariable);
std::string RemoveAction(const std::string& anSCPD, const std::string& anAction);

// A fake renderer with connection 0 (no ConnectionIDs query), the given
// transport and control SCPDs and SOAP answers per control path; aCMAnswers
// (when not empty) replaces the ConnectionManager's GetProtocolInfo and
// GetCurrentConnectionInfo answers.
std::string StateRendererSpec(const std::string& aTransportSCPD, const std::string& aControlSCPD,
                              const std::string& anAVTAnswers, const std::string& anRCAnswers,
                              const std::string& aCMAnswers = "");
// A GetCurrentConnectionInfo answer with these instance IDs.
std::string ConnectionInfoAnswer(int aRcsID, int anAVTransportID);
// A connection reset (a transport failure, -1).
std::string Reset();

extern const char* const kRCControl;

// A state-change command as the host saw it.
struct StateSeen {
    int mError;
    uint32_t mVolume;
    uint8_t mMute;
    int32_t mState;
    uint32_t mfError;
    std::string mSpeed;
    int mPlayMode;
    std::string mPlayModeText;
    int32_t mTrackDuration;
    std::string mURI;
    std::string mKeys;
    std::string mNextURI;
    std::string mTrackURI;
    uint32_t mTrack;
    uint32_t mTracks;
    int32_t mMediaDuration;
    int mTrackRecords;     // 0 none, 1 empty entry record, 2 entry with a title
    std::string mTrackTitle;
    int mURIRecords;
    std::string mURITitle;
    bool mHasActions;
    std::map<std::string, std::string> mActions;
    std::string mStatus;
};

class CmdStateChange;
// The renderer state's records as the last event left them.
struct StateRecordsSeen {
    void* mTrack = nullptr;
    void* mURI = nullptr;
    void* mActions = nullptr;
    void Note(UPnPRenderer* aRenderer);
};
// The command as the host saw it; with the renderer and its records seen, the
// records the command handed to the renderer's state count as the command's.
StateSeen SeeStateChange(CmdStateChange* aCommand, UPnPRenderer* aRenderer = nullptr,
                         StateRecordsSeen* aRecords = nullptr);
// Records every state change of the stack.
void WatchStateChanges(RendererStack& aStack, std::vector<StateSeen>* aSeen);

// A copy of the first connection's fields, read under its lock.
struct ConnectionState {
    bool mFound = false;
    std::vector<std::string> mPlayMedia;
    std::vector<std::string> mRecMedia;
    std::string mURI;
    std::string mTrackURI;
    uint32_t mTracks = 0;
    uint32_t mTrack = 0;
    int32_t mTrackDuration = 0;
    std::string mPlayModeText;
    int32_t mPlayMode = 0;
    std::map<std::string, std::string> mActions;
    std::vector<std::string> mChannels;
    std::vector<uint16_t> mVolumes;
    std::vector<uint32_t> mMutes;
    std::string mStatus;
    int32_t mState = 0;
};
ConnectionState ReadConnection(UPnPDevice* aDevice);

// A LastChange document of one InstanceID with the given inner elements.
std::string LastChange(const std::string& aInner, const std::string& anID = "0",
                       const std::string& aNamespace = "urn:schemas-upnp-org:metadata-1-0/AVT/");

#endif
