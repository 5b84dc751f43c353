/*
 * Finds a renderer's channels, reads their volume and mute at discovery, sends set commands for
 * one channel and applies LastChange events, converting device volumes to the host's 0..100.
 * Discovery builds the channel table, then sends one request at a time: the callback of an answer
 * stores it and asks for the next channel, volumes before mutes, until EndStep reports the result.
 * Commands and events work on the same per-connection arrays, so the values are stored under the
 * renderer info's lock. A set command does not touch the table; it changes when an event or a new
 * discovery brings values.
 */
#include "UPnP/ControlPoint/RenderingControl/Ondex_RenderingControl.h"

#include "UPnP/ControlPoint/ConnectionManager/Ondex_LastChange.h"
#include "UPnP/ControlPoint/ConnectionManager/Ondex_ProbeStep.h"
#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_RenderingControl.h"
#include "UPnP/ControlPoint/Stack/ServiceCallbackData.h"
#include "platform/ILib/ILibXML.h"
#include "platform/UPnPUtil/UPnPUtil.h"
#include "platform/zo/zoMutexLocker.h"
#include "platform/zoLog/zoConvert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cstring>
#include <string>

namespace {

enum : uint32_t { kLogModule = 5, kNoInstance = 0xFFFFFFFFu, kHostMaxVolume = 100 };

const char kRenderingControlInfoName[] = "RenderingControl";
const char kMasterChannel[] = "Master";

zoMutex* LockOf(UPnPDevice* aDevice)
{
    // Without renderer info there is no lock to return, and the caller gets null.
    UPnPConnectionManagerInfo_Renderer* info = Ondex_ConnectionManager_GetRendererInfo(aDevice);
    return info != nullptr ? info->mLock : nullptr;
}

// The other connections found at discovery get the channel table too, with the
// values just read when they share the first connection's instance.
void InitOtherConnections(MediaRendererConnection* aFirst)
{
    UPnPConnectionManagerInfo_Renderer* info = Ondex_ConnectionManager_GetRendererInfo(aFirst->mDevice);
    if (info == nullptr)
        return;
    // The lock stays held while Ondex_RenderingControl_InitAddedConnection and InitChannels take
    // it again on this thread, so this relies on zoMutex being recursive.
    zoMutexLocker locker(info->mLock);
    for (MediaRendererConnection* c = info->mFirstConnection; c != nullptr; c = c->mNext) {
        // The first connection was just probed, and a connection that already has channels keeps
        // its values.
        if (c != aFirst && c->mChannelCount == 0)
            Ondex_RenderingControl_InitAddedConnection(c);
    }
}

// Common end of the discovery step. After a fatal error the other connections get no table, but
// the error is still reported, so the step ends on this path too. The tables are filled before the
// report, because discovery moves on from there.
void EndStep(MediaRendererConnection* aConnection, int anError)
{
    if (!Ondex_ProbeStep_IsFatal(anError))
        InitOtherConnections(aConnection);
    UPnPDeviceInfo_EndOfDiscovery(aConnection->mDevice, anError);
}

Ondex_RenderingControl_Walk* NewWalk(MediaRendererConnection* aConnection)
{
    // The zeroed memory starts the walk at channel 0. One walk serves all requests of a volume or
    // mute pass, and the callback that ends the pass frees it.
    Ondex_RenderingControl_Walk* walk =
        static_cast<Ondex_RenderingControl_Walk*>(zoMallocZeroed(sizeof(Ondex_RenderingControl_Walk)));
    walk->mConnection = aConnection;
    return walk;
}

// What a set command sends, read under the connection lock.
struct SetTarget {
    UPnPService* mService;
    uint32_t mInstanceID;
    // Copied while the lock is held, so the request does not depend on the channel table after the
    // lock is released.
    std::string mChannel;
    uint32_t mMute;
};

SetTarget TargetOf(UPnPDevice* aDevice, MediaRendererConnection* aConnection)
{
    // The early returns hand back these defaults. The setters still make the call with the null
    // service, so the command gets its answer through the callback.
    SetTarget target = {nullptr, kNoInstance, kMasterChannel, 0};
    if (aConnection == nullptr)
        return target;
    UPnPConnectionManagerInfo_Renderer* info = Ondex_ConnectionManager_GetRendererInfo(aDevice);
    if (info == nullptr)
        return target;
    zoMutexLocker locker(info->mLock);
    // aConnection decides only whether there is a target; the values come from the head of the
    // list, read under the lock.
    MediaRendererConnection* first = info->mFirstConnection;
    if (first == nullptr)
        return target;
    target.mService = CP_GetService_RenderingControl(aDevice);
    target.mInstanceID = (uint32_t)first->mRcsID;
    int32_t channel = Ondex_LastChange_CommandChannel(first);
    // A negative index keeps "Master" and mute 0, in which case SetMute sends 1.
    if (channel >= 0) {
        target.mChannel = first->mChannels[channel];
        target.mMute = first->mMutes[channel];
    }
    return target;
}

// Index of the channel a Volume or Mute element names; -1 when none.
int32_t ChannelOf(MediaRendererConnection* aConnection, const char* aName)
{
    int32_t index = -1;
    if (aName == nullptr)
        return index;
    // The comparison is case-sensitive and the loop does not stop at a match, so of two equal
    // names the later index is returned.
    for (uint32_t i = 0; i < aConnection->mChannelCount; ++i) {
        if (strcmp(aConnection->mChannels[i], aName) == 0)
            index = (int32_t)i;
    }
    return index;
}

} // namespace

// ---- Discovery ----

UPnPServiceInfo* UPnPRenderingControlInfo_New()
{
    UPnPRenderingControlInfo* info =
        static_cast<UPnPRenderingControlInfo*>(zoMallocZeroed(sizeof(UPnPRenderingControlInfo)));
    info->mHead.mName = kRenderingControlInfoName;
    info->mHead.mFree = &UPnPRenderingControlInfo_Free;
    info->mHead.mStart = &UPnPRenderingControlInfo_StartDiscovery;
    return &info->mHead;
}

// mHead is the first member, so the head's address is that of the whole record. The channel tables
// belong to the connections and are not freed here.
void UPnPRenderingControlInfo_Free(UPnPServiceInfo* anInfo)
{
    zoFree(anInfo);
}

void UPnPRenderingControlInfo_StartDiscovery(UPnPDevice* aDevice)
{
    // The first connection must exist before this step starts, since it holds the channel table;
    // without one the step ends at once.
    MediaRendererConnection* connection = Ondex_ConnectionManager_GetFirstConnection(aDevice);
    if (connection == nullptr) {
        UPnPDeviceInfo_EndOfDiscovery(aDevice, kOndexStatus_NoSuchService);
        return;
    }
    Ondex_RenderingControl_GetVolumeAndMuteAtDiscovery(connection);
}

void Ondex_RenderingControl_GetVolumeAndMuteAtDiscovery(MediaRendererConnection* aConnection)
{
    // The table has to be built before either walk, because both index into it. A service with
    // "Volume" starts the volume walk, whose last answer goes on to mute; one with just "Mute"
    // starts there, and one with neither ends the step now.
    UPnPService* service = CP_GetService_RenderingControl(aConnection->mDevice);
    Ondex_RenderingControl_InitChannels(service, aConnection);
    if (GenericCP_HasStateVariable(service, "Volume"))
        Ondex_RenderingControl_GetVolumeAtDiscovery(service, aConnection);
    else if (GenericCP_HasStateVariable(service, "Mute"))
        Ondex_RenderingControl_GetMuteAtDiscovery(service, aConnection);
    else
        EndStep(aConnection, kOndexStatus_OK);
}

void Ondex_RenderingControl_InitChannels(UPnPService* aService, MediaRendererConnection* aConnection)
{
    zoMutexLocker locker(LockOf(aConnection->mDevice));
    // Only the arrays are freed. The names in mChannels are borrowed from the state variable's
    // allowed values, so the service description must outlive the table.
    zoFree(aConnection->mChannels);
    zoFree(aConnection->mVolumes);
    zoFree(aConnection->mMutes);
    aConnection->mChannels = nullptr;
    aConnection->mVolumes = nullptr;
    aConnection->mMutes = nullptr;
    // Cleared before the search, so the early return below leaves a consistent empty table, which
    // the walks take as nothing to read.
    aConnection->mChannelCount = 0;
    UPnPStateVariable* variable = nullptr;
    for (UPnPStateVariable* v = aService != nullptr ? aService->mStateVariables : nullptr; v != nullptr; v = v->mNext) {
        if (v->mName != nullptr && strcmp(v->mName, "A_ARG_TYPE_Channel") == 0) {
            variable = v;
            break;
        }
    }
    if (variable == nullptr || variable->mAllowedValueCount == 0)
        return;
    uint32_t count = variable->mAllowedValueCount;
    aConnection->mChannels = static_cast<const char**>(zoMallocZeroed(sizeof(const char*) * count));
    aConnection->mVolumes = static_cast<uint16_t*>(zoMallocZeroed(sizeof(uint16_t) * count));
    aConnection->mMutes = static_cast<uint32_t*>(zoMallocZeroed(sizeof(uint32_t) * count));
    // With three allowed values, i = 0 takes stored index 2 and i = 2 takes index 0.
    for (uint32_t i = 0; i < count; ++i) {
        // The engine keeps allowed values in reverse description order.
        aConnection->mChannels[i] = variable->mAllowedValues[count - 1 - i];
        aConnection->mVolumes[i] = kHostMaxVolume;
        aConnection->mMutes[i] = 0;
    }
    aConnection->mChannelCount = count;
}

void Ondex_RenderingControl_InitAddedConnection(MediaRendererConnection* aConnection)
{
    UPnPDevice* device = aConnection->mDevice;
    // The presets are set first; they stay when no other connection matches below.
    Ondex_RenderingControl_InitChannels(CP_GetService_RenderingControl(device), aConnection);
    UPnPConnectionManagerInfo_Renderer* info = Ondex_ConnectionManager_GetRendererInfo(device);
    if (info == nullptr || aConnection->mChannelCount == 0)
        return;
    zoMutexLocker locker(info->mLock);
    for (MediaRendererConnection* c = info->mFirstConnection; c != nullptr; c = c->mNext) {
        // Equal channel counts keep the two copies within both arrays. The first match is enough.
        if (c != aConnection && c->mRcsID == aConnection->mRcsID && c->mChannelCount == aConnection->mChannelCount) {
            memcpy(aConnection->mVolumes, c->mVolumes, sizeof(uint16_t) * c->mChannelCount);
            memcpy(aConnection->mMutes, c->mMutes, sizeof(uint32_t) * c->mChannelCount);
            return;
        }
    }
}

void Ondex_RenderingControl_GetVolumeAtDiscovery(UPnPService* aService, MediaRendererConnection* aConnection)
{
    // With no channels there is nothing to ask for mute either, so this ends the whole step and
    // not just the volume part.
    if (aConnection->mChannelCount == 0) {
        EndStep(aConnection, kOndexStatus_OK);
        return;
    }
    Ondex_RenderingControl_Walk* walk = NewWalk(aConnection);
    CPInvoke_RenderingControl_GetVolume(aService, &Ondex_CB_RenderingControl_GetVolumeAtDiscovery, walk,
                                        (uint32_t)aConnection->mRcsID, aConnection->mChannels[0]);
}

void Ondex_RenderingControl_GetMuteAtDiscovery(UPnPService* aService, MediaRendererConnection* aConnection)
{
    if (aConnection->mChannelCount == 0) {
        EndStep(aConnection, kOndexStatus_OK);
        return;
    }
    Ondex_RenderingControl_Walk* walk = NewWalk(aConnection);
    CPInvoke_RenderingControl_GetMute(aService, &Ondex_CB_RenderingControl_GetMuteAtDiscovery, walk,
                                      (uint32_t)aConnection->mRcsID, aConnection->mChannels[0]);
}

// Stores one channel's volume and drives the walk. A fatal error ends the step at once, while any
// other error stores the maximum volume and goes on, so one channel that cannot be read does not
// cost the rest.
void Ondex_CB_RenderingControl_GetVolumeAtDiscovery(UPnPService* aService, int anError, void* aUser,
                                                    uint32_t aCurrentVolume)
{
    Ondex_RenderingControl_Walk* walk = static_cast<Ondex_RenderingControl_Walk*>(aUser);
    // Taken out of the walk first, because the walk is freed before the connection is last used.
    MediaRendererConnection* connection = walk->mConnection;
    if (Ondex_ProbeStep_IsFatal(anError)) {
        zoFree(walk);
        EndStep(connection, anError);
        return;
    }
    uint16_t volume = kHostMaxVolume;
    if (anError == kOndexStatus_OK) {
        volume = Ondex_RenderingControl_FromDeviceVolume(aService, (uint16_t)aCurrentVolume);
        zoLog(kzoLog_Info, kLogModule, "Current volume: %u\n", (unsigned)volume);
    } else {
        zoLog(kzoLog_Info, kLogModule, "Current volume: Cannot get (Assuming max volume)\n");
    }
    {
        // The inner block releases the lock before the next request is sent or the step ends.
        zoMutexLocker locker(LockOf(connection->mDevice));
        connection->mVolumes[walk->mIndex] = volume;
    }
    // With two channels, the first answer fills index 0 and sends the request for index 1; the
    // second fills index 1, makes mIndex 2 and leaves the walk.
    if (++walk->mIndex < connection->mChannelCount) {
        CPInvoke_RenderingControl_GetVolume(aService, &Ondex_CB_RenderingControl_GetVolumeAtDiscovery, walk,
                                            (uint32_t)connection->mRcsID, connection->mChannels[walk->mIndex]);
        return;
    }
    // The mute pass allocates a walk of its own, starting again at channel 0.
    zoFree(walk);
    if (GenericCP_HasStateVariable(aService, "Mute"))
        Ondex_RenderingControl_GetMuteAtDiscovery(aService, connection);
    else
        EndStep(connection, kOndexStatus_OK);
}

// Second pass, built like the volume callback. A non-fatal error stores 0, so the channel counts
// as not muted, and the last channel ends the discovery step.
void Ondex_CB_RenderingControl_GetMuteAtDiscovery(UPnPService* aService, int anError, void* aUser, int aCurrentMute)
{
    Ondex_RenderingControl_Walk* walk = static_cast<Ondex_RenderingControl_Walk*>(aUser);
    MediaRendererConnection* connection = walk->mConnection;
    if (Ondex_ProbeStep_IsFatal(anError)) {
        zoFree(walk);
        EndStep(connection, anError);
        return;
    }
    uint32_t mute = 0;
    if (anError == kOndexStatus_OK) {
        // Any non-zero answer becomes 1, so the table holds just 0 or 1.
        mute = aCurrentMute != 0 ? 1 : 0;
        zoLog(kzoLog_Info, kLogModule, "Current mute[%lu]: %d\n", (unsigned long)walk->mIndex, (int)mute);
    } else {
        zoLog(kzoLog_Warning, kLogModule, "Cannot get current mute[%lu]: %d (defaulting to 0)\n",
              (unsigned long)walk->mIndex, anError);
    }
    {
        zoMutexLocker locker(LockOf(connection->mDevice));
        connection->mMutes[walk->mIndex] = mute;
    }
    if (++walk->mIndex < connection->mChannelCount) {
        CPInvoke_RenderingControl_GetMute(aService, &Ondex_CB_RenderingControl_GetMuteAtDiscovery, walk,
                                          (uint32_t)connection->mRcsID, connection->mChannels[walk->mIndex]);
        return;
    }
    zoFree(walk);
    EndStep(connection, kOndexStatus_OK);
}

// ---- Commands ----

void Ondex_RenderingControl_SetVolume(UPnPDevice* aDevice, MediaRendererConnection* aConnection,
                                      CmdSetVolume* aCommand)
{
    // The request carries this object as its user pointer, and Ondex_CB_RenderingControl_Set
    // deletes it, so it must not be used after the call below.
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    SetTarget target = TargetOf(aDevice, aConnection);
    // The range is read from the service, so without one no conversion is done and 0 merely fills
    // the argument. With a device range of 0..50, host volume 40 is sent as 20.
    uint16_t volume = 0;
    if (target.mService != nullptr)
        volume = Ondex_RenderingControl_ToDeviceVolume(target.mService, (uint16_t)aCommand->mVolume);
    CPInvoke_RenderingControl_SetVolume(target.mService, &Ondex_CB_RenderingControl_Set, data, target.mInstanceID,
                                        target.mChannel.c_str(), volume);
}

// Works as a toggle: it sends the opposite of the mute value last stored for the command channel
// and reads no value from the command. The table is not updated here, so two commands with no
// update in between send the same value.
void Ondex_RenderingControl_SetMute(UPnPDevice* aDevice, MediaRendererConnection* aConnection, CmdSetMute* aCommand)
{
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    SetTarget target = TargetOf(aDevice, aConnection);
    CPInvoke_RenderingControl_SetMute(target.mService, &Ondex_CB_RenderingControl_Set, data, target.mInstanceID,
                                      target.mChannel.c_str(), target.mMute == 0 ? 1u : 0u);
}

void Ondex_CB_RenderingControl_Set(UPnPService*, int anError, void* aUser)
{
    UPnPServiceCallbackData* data = static_cast<UPnPServiceCallbackData*>(aUser);
    data->SetCompleted(anError);
    delete data;
}

// ---- Volume mapping ----

uint16_t Ondex_RenderingControl_GetMaxVolume(UPnPService* aService)
{
    return GenericCP_GetUInt16VariableMaxValue(aService, "Volume", kHostMaxVolume);
}

uint16_t Ondex_RenderingControl_GetMinVolume(UPnPService* aService)
{
    return GenericCP_GetUInt16VariableMinValue(aService, "Volume", 0);
}

uint16_t Ondex_RenderingControl_MapToDevice(uint16_t aMin, uint16_t aMax, uint16_t aVolume)
{
    uint16_t volume = aVolume > kHostMaxVolume ? (uint16_t)kHostMaxVolume : aVolume;
    // The shortcut for 0..100 also keeps values exact: in IEEE doubles 100 * 0.29 falls just below
    // 29 and would be cut to 28.
    if ((aMin == 0 && aMax == kHostMaxVolume) || aMax <= aMin)
        return volume;
    double range = (double)(int32_t)(aMax - aMin);
    long result = (long)aMin + (long)(range * ((double)volume / 100.0));
    // Volume 0 gives aMin and 100 gives aMax, since 100 / 100.0 is exactly 1; the two clamps hold
    // the result to those limits.
    if (result < aMin)
        result = aMin;
    if (result > aMax)
        result = aMax;
    return (uint16_t)result;
}

// Inverse of MapToDevice. In 10..60, device volume 35 gives 25 / 50 * 100 = 50. Both directions
// cut off fractions, so a round trip can lose a little: in 0..30, host 55 is sent as 16 and read
// back as 53.
uint16_t Ondex_RenderingControl_MapFromDevice(uint16_t aMin, uint16_t aMax, uint16_t aVolume)
{
    // The test for aMax <= aMin also keeps the division below from a zero range. In a 0..100 range
    // a volume above 100 falls through and is clamped to aMax, which gives 100.
    if (aMax <= aMin || (aMin == 0 && aMax == kHostMaxVolume && aVolume <= kHostMaxVolume))
        return aVolume > kHostMaxVolume ? (uint16_t)kHostMaxVolume : aVolume;
    // Clamped before the subtraction, so a value under the range counts as its minimum: 5 in
    // 10..60 becomes 10 and gives 0.
    uint16_t volume = aVolume < aMin ? aMin : (aVolume > aMax ? aMax : aVolume);
    double range = (double)(int32_t)(aMax - aMin);
    long result = (long)(((double)volume - (double)aMin) / range * 100.0);
    if (result < 0)
        result = 0;
    if (result > (long)kHostMaxVolume)
        result = kHostMaxVolume;
    return (uint16_t)result;
}

uint16_t Ondex_RenderingControl_ToDeviceVolume(UPnPService* aService, uint16_t aVolume)
{
    return Ondex_RenderingControl_MapToDevice(Ondex_RenderingControl_GetMinVolume(aService),
                                              Ondex_RenderingControl_GetMaxVolume(aService), aVolume);
}

uint16_t Ondex_RenderingControl_FromDeviceVolume(UPnPService* aService, uint16_t aVolume)
{
    return Ondex_RenderingControl_MapFromDevice(Ondex_RenderingControl_GetMinVolume(aService),
                                                Ondex_RenderingControl_GetMaxVolume(aService), aVolume);
}

// ---- LastChange events ----

const GenericCP_EventVariable Ondex_RenderingControl_Event[] = {
    {"LastChange", 10, &Ondex_EventCB_RenderingControl_LastChange}, {nullptr, 0, nullptr}};

void Ondex_EventCB_RenderingControl_LastChange(UPnPService* aService, const char* aValue)
{
    // A false result is logged and goes no further, since an event has no command to complete.
    if (!Ondex_LastChange_Walk(aService, aValue, &Ondex_RenderingControl_ProcessLastChange))
        zoLog(kzoLog_Warning, kLogModule, "Cannot process RenderingControl event: invalid XML\n");
}

namespace {

// Applies the InstanceID element's children to one connection; true when
// anything changed. Only the first connection of the instance logs.
bool ApplyLastChange(UPnPConnectionManagerInfo_Renderer* anInfo, UPnPService* aService,
                     MediaRendererConnection* aConnection, ILibXMLNode* aFirstChild, bool aLog)
{
    // Means that something was stored, not that it differs: an event repeating the current volume
    // still returns true.
    bool changed = false;
    for (ILibXMLNode* child = aFirstChild; child != nullptr; child = child->Peer) {
        // ILibXMLNode_Is returns 0 for a match, as strcmp does.
        bool volume = ILibXMLNode_Is(child, "Volume") == 0;
        bool mute = !volume && ILibXMLNode_Is(child, "Mute") == 0;
        if (volume || mute) {
            char* name = Ondex_LastChange_GetAttribute(child, "Channel", true);
            char* val = Ondex_LastChange_GetAttribute(child, "val");
            int32_t index = ChannelOf(aConnection, name);
            uint16_t deviceVolume = 0;
            // A volume has to convert to a 16-bit number, for which zoConvert_strtouint16 returns
            // 0. A mute needs no more than a val attribute, and the short circuit skips the
            // conversion for it.
            bool hasValue = val != nullptr && (mute || zoConvert_strtouint16(val, &deviceVolume) == 0);
            // An unknown channel or unusable value changes nothing, and the remaining children are
            // still handled.
            if (index >= 0 && hasValue) {
                zoMutexLocker locker(anInfo->mLock);
                if (volume) {
                    // Events carry the device's scale, so the value goes through the same mapping
                    // as at discovery.
                    uint16_t value = Ondex_RenderingControl_FromDeviceVolume(aService, deviceVolume);
                    if (aLog)
                        zoLog(kzoLog_Info, kLogModule, "Curent volume[%lu]: %u\n", (unsigned long)index,
                              (unsigned)value);
                    aConnection->mVolumes[index] = value;
                } else {
                    uint32_t value = UPnPUtil_IsStrTrue(val) != 0 ? 1 : 0;
                    if (aLog)
                        zoLog(kzoLog_Info, kLogModule, "Curent mute[%lu]: %u\n", (unsigned long)index,
                              (unsigned)value);
                    aConnection->mMutes[index] = value;
                }
                changed = true;
            }
            // Both attribute strings belong to this loop and are freed whether or not the value
            // was used.
            zoFree(name);
            zoFree(val);
        } else if (ILibXMLNode_Is(child, "X-ActiveKeys") == 0) {
            char* keys = Ondex_LastChange_GetAttribute(child, "val");
            if (keys != nullptr) {
                // The connection takes over the new string, so unlike name and val it is not freed
                // here. Without a val attribute the old keys stay.
                zoFree(aConnection->mActiveKeys);
                aConnection->mActiveKeys = keys;
                changed = true;
            }
        }
    }
    return changed;
}

} // namespace

void Ondex_RenderingControl_ProcessLastChange(UPnPDevice* aDevice, ILibXMLNode* anInstance, uint32_t anID)
{
    UPnPConnectionManagerInfo_Renderer* info = Ondex_ConnectionManager_GetRendererInfo(aDevice);
    if (info == nullptr)
        return;
    ILibXMLNode* child = ILibXMLNode_FirstChild(anInstance);
    if (child == nullptr)
        return;
    UPnPService* service = CP_GetService_RenderingControl(aDevice);
    MediaRendererConnection* first = nullptr;
    bool changed = false;
    for (MediaRendererConnection* c = info->mFirstConnection; c != nullptr; c = c->mNext) {
        if ((uint32_t)c->mRcsID != anID)
            continue;
        // Logging is on just for the first match, so an event for an instance shared by three
        // connections is logged once.
        bool applied = ApplyLastChange(info, service, c, child, first == nullptr);
        if (first == nullptr) {
            first = c;
            // The first match alone decides whether a change is posted. With instance IDs 0, 0 and
            // 2 and an event for 0, two connections are updated and one state change goes out,
            // carrying the first.
            changed = applied;
        }
    }
    // When no connection has this ID, changed is still false and the null first is not passed on.
    if (changed)
        Ondex_LastChange_PostStateChange(aDevice, first, nullptr, nullptr);
}
