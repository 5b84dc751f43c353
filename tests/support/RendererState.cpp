/*
 * Prepares fake renderers for state tests and turns the resulting state into plain values. The
 * SCPD editors each take a service description as text and return a changed copy, which
 * StateRendererSpec() embeds in a device spec together with the SOAP answers. Once a stack runs
 * against that device, WatchStateChanges() hooks into its completions and stores a copy of each
 * state change, and ReadConnection() copies the engine's own view under its lock. Records handed
 * over to the renderer are recognised by comparing addresses with those noted at the previous
 * event.
 */
#include "support/RendererState.h"

#include <memory>


#include "UPnP/ControlPoint/ConnectionManager/Ondex_ConnectionManager_Renderer.h"
#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "platform/zo/zoCustomHashTable.h"
#include "support/FakeDevice.h"
#include "support/GenericCPTestSupport.h"
#include "support/RendererStack.h"

const char* const kRCControl = "/upnp/control/rendercontrol1";

namespace {

// The [start, end) of the stateVariable or action block holding <name>aName</name>.
bool Block(const std::string& aText, const std::string& aTag, const std::string& aName, size_t* aStart, size_t* anEnd)
{
    // The same name element is used by actions, their arguments and state variables, so a hit
    // counts only if it lies in an open block of the wanted kind.
    size_t name = aText.find("<name>" + aName + "</name>");
    while (name != std::string::npos) {
        // The opening tag is searched without its closing bracket because a stateVariable tag can
        // carry attributes such as sendEvents.
        size_t start = aText.rfind("<" + aTag, name);
        size_t close = aText.rfind("</" + aTag + ">", name);
        // A closing tag nearer to the name than the opening one means that block has already
        // ended. Looking for an action, a state variable of the same name further down is passed
        // over this way.
        if (start != std::string::npos && (close == std::string::npos || close < start)) {
            // The end lies behind the closing tag, whose length is the tag name plus 3 characters:
            // 6 + 3 = 9 for action. The outputs are written only on success.
            size_t end = aText.find("</" + aTag + ">", name);
            if (end == std::string::npos)
                return false;
            *aStart = start;
            *anEnd = end + aTag.size() + 3;
            return true;
        }
        name = aText.find("<name>" + aName + "</name>", name + 1);
    }
    return false;
}

std::map<std::string, std::string> Actions(zoCustomHashTable* aTable)
{
    // A null table and an empty one both give an empty map; StateSeen keeps mHasActions to tell
    // them apart.
    std::map<std::string, std::string> actions;
    for (uint32_t i = 0; aTable != nullptr && i < zoCustomHashTable_GetTupleCount(aTable); ++i)
        actions[zoCustomHashTable_GetKeyAtIndex(aTable, i)] =
            static_cast<const char*>(zoCustomHashTable_GetValueAtIndex(aTable, i));
    return actions;
}

int Records(CDSEntryInfo* anEntry, std::string* aTitle)
{
    // Returns 0 without an entry, 1 for an entry whose title is empty and 2 for one with a title.
    // Without an entry aTitle is left alone.
    if (anEntry == nullptr)
        return 0;
    *aTitle = anEntry->GetInfoAsCString(0).c_str();
    return aTitle->empty() ? 1 : 2;
}

} // namespace

std::string SetAllowedValues(const std::string& anSCPD, const std::string& aVariable,
                             const std::vector<std::string>& aValues)
{
    size_t start = 0, end = 0;
    // An unknown variable gives the text back unchanged, without any sign of failure. The other
    // editors below do the same.
    if (!Block(anSCPD, "stateVariable", aVariable, &start, &end))
        return anSCPD;
    std::string block = anSCPD.substr(start, end - start);
    size_t list = block.find("<allowedValueList>");
    size_t listEnd = block.find("</allowedValueList>");
    std::string values;
    // With no values the replacement stays empty, which removes an existing list and so lifts the
    // restriction. The values are inserted without escaping.
    if (!aValues.empty()) {
        values = "<allowedValueList>";
        for (const std::string& v : aValues)
            values += "<allowedValue>" + v + "</allowedValue>";
        values += "</allowedValueList>";
    }
    // 19 is the length of the list's closing tag. Without a list the new one goes right behind the
    // dataType element, whose closing tag has 11 characters, so the variable must have that
    // element.
    if (list != std::string::npos && listEnd != std::string::npos)
        block = block.substr(0, list) + values + block.substr(listEnd + 19);
    else
        block.insert(block.find("</dataType>") + 11, values);
    return anSCPD.substr(0, start) + block + anSCPD.substr(end);
}

std::string SetRange(const std::string& anSCPD, const std::string& aVariable, int aMin, int aMax)
{
    size_t start = 0, end = 0;
    if (!Block(anSCPD, "stateVariable", aVariable, &start, &end))
        return anSCPD;
    std::string block = anSCPD.substr(start, end - start);
    size_t range = block.find("<allowedValueRange>");
    size_t rangeEnd = block.find("</allowedValueRange>");
    // The step is fixed at 1, and the order of aMin and aMax is not checked.
    std::string text = "<allowedValueRange><minimum>" + std::to_string(aMin) + "</minimum><maximum>" +
                       std::to_string(aMax) + "</maximum><step>1</step></allowedValueRange>";
    // Replaces or inserts as SetAllowedValues() does; the closing tag of the range has 20
    // characters.
    if (range != std::string::npos && rangeEnd != std::string::npos)
        block = block.substr(0, range) + text + block.substr(rangeEnd + 20);
    else
        block.insert(block.find("</dataType>") + 11, text);
    return anSCPD.substr(0, start) + block + anSCPD.substr(end);
}

std::string RemoveStateVariable(const std::string& anSCPD, const std::string& aVariable)
{
    size_t start = 0, end = 0;
    if (!Block(anSCPD, "stateVariable", aVariable, &start, &end))
        return anSCPD;
    // Only the declaration goes. Action arguments that name the variable as their related state
    // variable stay in the text.
    return anSCPD.substr(0, start) + anSCPD.substr(end);
}

std::string RemoveAction(const std::string& anSCPD, const std::string& anAction)
{
    size_t start = 0, end = 0;
    if (!Block(anSCPD, "action", anAction, &start, &end))
        return anSCPD;
    return anSCPD.substr(0, start) + anSCPD.substr(end);
}

std::string ConnectionInfoAnswer(int aRcsID, int anAVTransportID)
{
    // Only the two instance IDs vary; the other fields describe an input connection with status OK
    // and no peer, for which the ID is -1.
    return "{\"response\": [[\"RcsID\", \"" + std::to_string(aRcsID) + "\"], [\"AVTransportID\", \"" +
           std::to_string(anAVTransportID) +
           "\"], [\"ProtocolInfo\", \"\"], [\"PeerConnectionManager\", \"\"], [\"PeerConnectionID\", \"-1\"], "
           "[\"Direction\", \"Input\"], [\"Status\", \"OK\"]]}";
}

std::string StateRendererSpec(const std::string& aTransportSCPD, const std::string& aControlSCPD,
                              const std::string& anAVTAnswers, const std::string& anRCAnswers,
                              const std::string& aCMAnswers)
{
    std::vector<std::pair<std::string, std::string>> files = {
        {"/description.xml", "gmediarender/description.xml"},
        {"/upnp/renderconnmgrSCPD.xml", "gmediarender/connmgr.xml"}};
    // The two SCPDs are embedded as quoted JSON strings instead of being read from fixture files,
    // so that edited text can be served.
    std::vector<std::string> routes = {
        "\"/upnp/rendertransportSCPD.xml\": {\"body\": " + FakeDevice::Quote(aTransportSCPD) + "}",
        "\"/upnp/rendercontrolSCPD.xml\": {\"body\": " + FakeDevice::Quote(aControlSCPD) + "}"};
    std::string spec = FakeDeviceSpec(files, routes);
    spec.pop_back();
    // A non-empty aCMAnswers replaces both default answers, so a test that changes one of them
    // must supply the other as well if it is needed. All the answer arguments are object members
    // without the outer braces.
    std::string cm = "\"" + std::string(kCMControl) + "\": {" +
                     (aCMAnswers.empty() ? "\"GetProtocolInfo\": [{\"response\": {\"Source\": \"\", \"Sink\": \"\"}}], "
                                           "\"GetCurrentConnectionInfo\": [" + ConnectionInfoAnswer(0, 0) + "]"
                                         : aCMAnswers) +
                     "}";
    // The three braces close the rendering-control answers, the soap object and the spec.
    return spec + ", \"soap\": {" + cm + ", \"" + kAVTControl + "\": {" + anAVTAnswers + "}, \"" + kRCControl +
           "\": {" + anRCAnswers + "}}}";
}

std::string Reset()
{
    return "{\"reset\": true}";
}

// A completed state change hands its records and table to the renderer's
// state. A state record other than the one the previous event left is the one
// this event carried (the new one was made before the old one was freed, so
// their addresses differ).
StateSeen SeeStateChange(CmdStateChange* c, UPnPRenderer* aRenderer, StateRecordsSeen* aRecords)
{
    CDSEntryInfo* track = c->mCurrentTrackEntry;
    CDSEntryInfo* uri = c->mAVTransportURIEntry;
    zoCustomHashTable* actions = c->mTransportActions;
    // What the command still holds takes precedence; the renderer's state is consulted only for
    // null pointers and only after success. If A was noted and the state now has B, B came with
    // this event. If it still has A, the pointer stays null and the record count is 0.
    if (aRenderer != nullptr && aRecords != nullptr && c->mError == 0) {
        UPnPRendererState& state = aRenderer->mState;
        if (track == nullptr && state.mCurrentTrackEntry != aRecords->mTrack)
            track = state.mCurrentTrackEntry;
        if (uri == nullptr && state.mAVTransportURIEntry != aRecords->mURI)
            uri = state.mAVTransportURIEntry;
        if (actions == nullptr && (void*)state.mTransportActions != aRecords->mActions)
            actions = state.mTransportActions;
    }
    // Must follow the comparison above: noted earlier, the new addresses would equal themselves
    // and no record would be taken as new. It runs after a failed command too.
    if (aRenderer != nullptr && aRecords != nullptr)
        aRecords->Note(aRenderer);
    StateSeen s;
    s.mError = c->mError;
    s.mVolume = c->mVolume;
    s.mMute = c->mMute;
    s.mState = c->mTransportState;
    s.mfError = c->mfTransportError;
    s.mSpeed = c->mPlaySpeed.c_str();
    s.mPlayMode = (int)c->mPlayMode;
    s.mPlayModeText = c->mPlayModeText.c_str();
    s.mTrackDuration = c->mTrackDuration;
    s.mURI = c->mAVTransportURI.c_str();
    s.mKeys = c->mActiveKeys.c_str();
    s.mNextURI = c->mNextAVTransportURI.c_str();
    s.mTrackURI = c->mCurrentTrackURI.c_str();
    s.mTrack = c->mCurrentTrack;
    s.mTracks = c->mNumberOfTracks;
    s.mMediaDuration = c->mMediaDuration;
    // Titles and actions are copied now, because the records belong to the command or the renderer
    // and can be replaced by a later event.
    s.mTrackRecords = Records(track, &s.mTrackTitle);
    s.mURIRecords = Records(uri, &s.mURITitle);
    s.mHasActions = actions != nullptr;
    s.mActions = Actions(actions);
    s.mStatus = c->mTransportStatus.c_str();
    return s;
}

void StateRecordsSeen::Note(UPnPRenderer* aRenderer)
{
    // Only the addresses are kept. They serve for comparison and are not read through, since the
    // records may be freed by then.
    mTrack = aRenderer->mState.mCurrentTrackEntry;
    mURI = aRenderer->mState.mAVTransportURIEntry;
    mActions = aRenderer->mState.mTransportActions;
}

void WatchStateChanges(RendererStack& aStack, std::vector<StateSeen>* aSeen)
{
    // Shared ownership keeps the noted addresses alive as long as the hook, and lets the lambda be
    // copied into a std::function.
    auto records = std::make_shared<StateRecordsSeen>();
    RendererStack* stack = &aStack;
    // Takes the place of a hook set before. aSeen and the stack are held as plain pointers, so
    // both must exist while completions can arrive.
    aStack.mOnCompletion = [aSeen, records, stack](UPnPCommand* aCommand) {
        // Sets the starting point when the renderer appears, so that records it already has are
        // not credited to the first event.
        if (aCommand->mCommandID == kCmdRendererAdded_ID && stack->Renderer() != nullptr)
            records->Note(stack->Renderer());
        if (aCommand->mCommandID == kCmdStateChange_ID)
            aSeen->push_back(
                SeeStateChange(static_cast<CmdStateChange*>(aCommand), stack->Renderer(), records.get()));
    };
}

ConnectionState ReadConnection(UPnPDevice* aDevice)
{
    ConnectionState state;
    // A null device or a refused lock gives a default state; the lock is not held on this way out.
    if (aDevice == nullptr || !Ondex_ConnectionManager_Lock(aDevice))
        return state;
    // Only the first connection is read, and everything is copied before the unlock, so the result
    // can be used without the lock.
    MediaRendererConnection* c = Ondex_ConnectionManager_GetRendererInfo(aDevice)->mFirstConnection;
    if (c != nullptr) {
        state.mFound = true;
        for (uint32_t i = 0; i < c->mPlayMediaCount; ++i)
            state.mPlayMedia.push_back(c->mPlayMedia[i]);
        for (uint32_t i = 0; i < c->mRecMediaCount; ++i)
            state.mRecMedia.push_back(c->mRecMedia[i]);
        // Null strings become a marker text so that tests can tell them from empty ones.
        state.mURI = c->mAVTransportURI != nullptr ? c->mAVTransportURI : "(null)";
        state.mTrackURI = c->mCurrentTrackURI != nullptr ? c->mCurrentTrackURI : "(null)";
        state.mTracks = c->mNumberOfTracks;
        state.mTrack = c->mCurrentTrack;
        state.mTrackDuration = c->mCurrentTrackDuration;
        state.mPlayModeText = c->mCurrentPlayMode != nullptr ? c->mCurrentPlayMode : "(null)";
        state.mPlayMode = c->mPlayMode;
        state.mActions = Actions(c->mTransportActions);
        // Channels, volumes and mutes are parallel arrays: the same index in the three results
        // belongs to one channel.
        for (uint32_t i = 0; i < c->mChannelCount; ++i) {
            state.mChannels.push_back(c->mChannels[i]);
            state.mVolumes.push_back(c->mVolumes[i]);
            state.mMutes.push_back(c->mMutes[i]);
        }
        state.mStatus = c->mTransportStatus != nullptr ? c->mTransportStatus : "(null)";
        state.mState = c->mTransportState;
    }
    // Reached with or without a connection, so each successful lock is released.
    Ondex_ConnectionManager_Unlock(aDevice);
    return state;
}

std::string LastChange(const std::string& aInner, const std::string& anID, const std::string& aNamespace)
{
    // aInner is inserted verbatim and has to be well-formed XML. The other two become attribute
    // values and must not contain double quotes.
    return "<Event xmlns=\"" + aNamespace + "\"><InstanceID val=\"" + anID + "\">" + aInner + "</InstanceID></Event>";
}
