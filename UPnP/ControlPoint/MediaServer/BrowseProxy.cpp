/*
 * Runs the life of one cached block: it waits for a free fetch slot, sends a browse or search
 * command, stores the answer and announces the outcome. SetWanted either takes a slot and calls
 * SetFetching or queues the proxy in the slot group shared by its stack. The command's completion
 * comes back through HandleCompletedUPnPCommand, which ends in FetchDone; that returns the slot
 * and lets FetchNext start a waiting proxy. A slot taken before SetFetching is thus returned once,
 * by FetchDone, whether the fetch succeeds, fails, is cancelled or finds no server.
 */
#include "UPnP/ControlPoint/MediaServer/BrowseProxy.h"

#include "UPnP/ControlPoint/MediaServer/BrowseCacheModule.h"
#include "UPnP/ControlPoint/MediaServer/BrowseSearchCommands.h"
#include "UPnP/ControlPoint/MediaServer/CmdBrowseSearch.h"
#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/Stack/Device.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"

#include <atomic>
#include <list>
#include <map>
#include <mutex>

namespace {
enum { kLogModule = 59 };

// Serial numbers of every proxy of the process, whatever its stack's thread.
std::atomic<unsigned long> sNextUniqueID{0};
} // namespace

// The fetch slots and the waiting list that the browse caches of one stack
// share; host's thread of that stack only.
struct UPnPBrowseFetchSlots {
    // Counts free slots, not running fetches: it starts at 3, drops when SetWanted or FetchNext
    // takes a slot and rises in FetchDone.
    int mJobsCount = UPnPBrowseProxy::kFetchSlots;
    // Front first: the proxy fetched next.
    std::list<zoRef<UPnPBrowseProxy>> mWanted;
};

namespace {
// One slot group per stack, alive while a proxy of the stack lives. The map
// itself is shared by the host threads of every stack.
std::mutex& SlotsMutex()
{
    // Allocated and never deleted, so the mutex stays usable by proxies that are created or
    // queried while static objects are being destroyed at process exit. The map below is kept the
    // same way.
    static std::mutex* sMutex = new std::mutex;
    return *sMutex;
}

std::map<const UPnPStack*, std::weak_ptr<UPnPBrowseFetchSlots>>& SlotsMap()
{
    static auto* sMap = new std::map<const UPnPStack*, std::weak_ptr<UPnPBrowseFetchSlots>>;
    return *sMap;
}

// Finds the slot group of a stack. The map holds weak pointers, so a group lives only as long as
// someone shares it; an expired entry is erased here, and a later stack at the same address starts
// with a fresh group. Without aCreate a missing group gives null. The mutex guards the map only,
// not the contents of a group.
std::shared_ptr<UPnPBrowseFetchSlots> SlotsOf(const UPnPStack* aStack, bool aCreate)
{
    std::lock_guard<std::mutex> lock(SlotsMutex());
    auto& map = SlotsMap();
    auto it = map.find(aStack);
    if (it != map.end()) {
        std::shared_ptr<UPnPBrowseFetchSlots> slots = it->second.lock();
        if (slots)
            return slots;
        map.erase(it);
    }
    if (!aCreate)
        return nullptr;
    auto slots = std::make_shared<UPnPBrowseFetchSlots>();
    map[aStack] = slots;
    return slots;
}
} // namespace

// The metadata form leaves first index and count at 0; SetFetching then builds the result with 1
// and passes 0 as the command's count.
UPnPBrowseProxy::UPnPBrowseProxy(UPnPStack* aStack, const zoCString& aServerUDN, const zoCString& aUniqueID,
                                 const zoCString& aContainerID, const zoCString& aFilter,
                                 const zoCString& aSearchCriteria, bool aShortcutList)
    : mStack(aStack),
      mServerUDN(aServerUDN),
      mContainerID(aContainerID),
      mFilter(aFilter),
      mSearchCriteria(aSearchCriteria),
      mFirstIndex(0),
      mError(kOndexStatus_OK),
      mfMetaData(true),
      mCount(0),
      mCommandUniqueID(0),
      mUniqueID(aUniqueID),
      mActions(nullptr),
      mCommands(nullptr),
      mfShortcutList(aShortcutList),
      mSerialNumber(0)
{
    Init();
    zoLog(kzoLog_Debug, kLogModule, "Created: %lu (%p)\n", mSerialNumber, (void*)this);
}

UPnPBrowseProxy::UPnPBrowseProxy(UPnPStack* aStack, const zoCString& aServerUDN, const zoCString& aUniqueID,
                                 const zoCString& aContainerID, unsigned long aFirstIndex, unsigned long aCount,
                                 const zoCString& aFilter, const zoCString& aSearchCriteria, bool aShortcutList)
    : mStack(aStack),
      mServerUDN(aServerUDN),
      mContainerID(aContainerID),
      mFilter(aFilter),
      mSearchCriteria(aSearchCriteria),
      mFirstIndex(aFirstIndex),
      mError(kOndexStatus_OK),
      mfMetaData(false),
      mCount(aCount),
      mCommandUniqueID(0),
      mUniqueID(aUniqueID),
      mActions(nullptr),
      mCommands(nullptr),
      mfShortcutList(aShortcutList),
      mSerialNumber(0)
{
    Init();
    zoLog(kzoLog_Debug, kLogModule, "Created (by block): %lu (%p)\n", mSerialNumber, (void*)this);
}

void UPnPBrowseProxy::Init()
{
    mCommands = zoArray_New();
    mActions = zoArray_New();
    // Only the parked actions get a free function, because the array owns them; mCommands merely
    // points at commands owned elsewhere.
    zoArray_SetFreeFunc(mActions, &sDeleteBrowseProxyAction);
    mSerialNumber = sNextUniqueID.fetch_add(1);
    // Holding the shared pointer keeps the stack's group, and so its slot count, alive while this
    // proxy exists.
    mSlots = SlotsOf(mStack, true);
}

UPnPBrowseProxy::~UPnPBrowseProxy()
{
    Trash();
    // Trash keeps the retired results while a lock is counted, so any still left are freed here;
    // otherwise the list is already empty.
    for (UPnPBrowseResult* result : mRetired)
        delete result;
    zoArray_Delete(mCommands);
    zoArray_Delete(mActions);
    zoLog(kzoLog_Debug, kLogModule, "Deleted: %lu (%p) '%s'\n", mSerialNumber, (void*)this, mUniqueID.c_str());
}

void UPnPBrowseProxy::sDeleteBrowseProxyAction(void* anAction)
{
    delete static_cast<UPnPBrowseProxyAction*>(anAction);
}

UPnPContentServer* UPnPBrowseProxy::GetServer(bool anEvenIfRemoving) const
{
    if (mStack == nullptr)
        return nullptr;
    return static_cast<UPnPContentServer*>(
        mStack->getDeviceByUDN(mServerUDN, kUPnPDevice_ContentServer, anEvenIfRemoving));
}

// ---- waiting commands and parked actions ----

void UPnPBrowseProxy::AddCommand(CmdBrowseCached* aCommand)
{
    zoArray_Append(mCommands, aCommand);
}

CmdBrowseCached* UPnPBrowseProxy::GetCommand(unsigned long anActionID) const
{
    for (uint32_t i = 0; i < zoArray_GetCount(mCommands); ++i) {
        CmdBrowseCached* command = static_cast<CmdBrowseCached*>(zoArray_At(mCommands, i));
        if (command->mActionID == anActionID)
            return command;
    }
    return nullptr;
}

CmdBrowseCached* UPnPBrowseProxy::GetNextCommand()
{
    if (zoArray_GetCount(mCommands) == 0)
        return nullptr;
    // Commands come out in the order they were added. Only the list entry goes; the command itself
    // is not deleted.
    CmdBrowseCached* command = static_cast<CmdBrowseCached*>(zoArray_At(mCommands, 0));
    zoArray_RemoveAt(mCommands, 0);
    return command;
}

void UPnPBrowseProxy::RemoveCommand(CmdBrowseCached* aCommand)
{
    zoArray_Remove(mCommands, aCommand);
}

// An action ID is parked at most once: for a duplicate the first record stays and the new user
// data is not stored.
bool UPnPBrowseProxy::AddActionID(unsigned long anActionID, void* aUserData)
{
    for (uint32_t i = 0; i < zoArray_GetCount(mActions); ++i) {
        if (static_cast<UPnPBrowseProxyAction*>(zoArray_At(mActions, i))->mActionID == anActionID)
            return false;
    }
    zoArray_Append(mActions, new UPnPBrowseProxyAction(anActionID, aUserData));
    return true;
}

unsigned long UPnPBrowseProxy::GetNextActionID(void** aUserData)
{
    // With nothing parked, *aUserData is left untouched.
    if (zoArray_GetCount(mActions) == 0)
        return 0;
    UPnPBrowseProxyAction* action = static_cast<UPnPBrowseProxyAction*>(zoArray_At(mActions, 0));
    // ID and user data are copied out first, since removing the entry frees the record.
    unsigned long id = action->mActionID;
    if (aUserData != nullptr)
        *aUserData = action->mUserData;
    zoArray_RemoveAt(mActions, 0); // deletes the record
    return id;
}

// ---- cache entry ----

void UPnPBrowseProxy::RemoveFromWanted()
{
    // Erasing the entry may drop the last reference to this proxy, so callers hold their own
    // reference across the call.
    for (auto it = mSlots->mWanted.begin(); it != mSlots->mWanted.end(); ++it) {
        if (it->Get() == this) {
            mSlots->mWanted.erase(it);
            return;
        }
    }
}

void UPnPBrowseProxy::SetWanted()
{
    // The slot is taken before SetFetching, which relies on FetchDone to give it back. Example
    // with three slots: A, B and C start at once, D and then E wait as E, D; when A ends, E is
    // fetched first.
    if (mSlots->mJobsCount > 0) {
        --mSlots->mJobsCount;
        SetFetching();
        return;
    }
    zoRef<UPnPBrowseProxy> self(this);
    // Removing any old entry before the push keeps a proxy in the list at most once.
    RemoveFromWanted();
    mSlots->mWanted.push_front(self);
    SetState(kzoCachedState_Wanted);
}

void UPnPBrowseProxy::OnReadAccess()
{
    // Reading a waiting block moves it to the front: with E, D waiting, a read of D makes it D, E.
    if (GetState() == kzoCachedState_Wanted) {
        zoRef<UPnPBrowseProxy> self(this);
        RemoveFromWanted();
        mSlots->mWanted.push_front(self);
    }
    zoCached<UPnPBrowseResult>::OnReadAccess();
}

void UPnPBrowseProxy::SetNotWanted()
{
    // Keeps the proxy alive until the base call returns, even if the list held the last other
    // reference.
    zoRef<UPnPBrowseProxy> self(this);
    if (GetState() == kzoCachedState_Wanted)
        RemoveFromWanted();
    zoCached<UPnPBrowseResult>::SetNotWanted();
}

void UPnPBrowseProxy::Forget()
{
    zoLog(kzoLog_Debug, kLogModule, "Forget: %lu (rc = %ld) (unavailable = %s)\n", mSerialNumber,
          (long)_GetRefCount(), IsUnavailable() ? "1" : "0");
    zoCached<UPnPBrowseResult>::Forget();
}

void UPnPBrowseProxy::Trash()
{
    zoLog(kzoLog_Debug, kLogModule, "Trash: %lu (rc = %ld)\n", mSerialNumber, (long)_GetRefCount());
    delete mCached;
    mCached = nullptr;
    // Replaced results may still be in use by readers while a lock is held; Unlock frees them
    // later.
    if (mLockCount == 0) {
        for (UPnPBrowseResult* result : mRetired)
            delete result;
        mRetired.clear();
    }
}

void UPnPBrowseProxy::Unlock()
{
    // The base call comes first so that mLockCount already reflects this unlock when it is tested.
    zoCached<UPnPBrowseResult>::Unlock();
    if (mLockCount == 0 && !mRetired.empty()) {
        zoLog(kzoLog_Debug, kLogModule, "Freeing %lu replaced results: %lu\n", (unsigned long)mRetired.size(),
              mSerialNumber);
        for (UPnPBrowseResult* result : mRetired)
            delete result;
        mRetired.clear();
    }
}

// Needs a slot already taken by the caller and no command outstanding.
void UPnPBrowseProxy::SetFetching()
{
    UPnPContentServer* server = GetServer(false);
    zoAssertText(mCommandUniqueID == 0, "mCommandUniqueID == 0", __FILE__, __LINE__);
    if (server == nullptr) {
        mError = kOndexStatus_NoServer;
        // Gives back the caller's slot and moves on to the next waiting proxy, so a missing server
        // does not block the queue.
        FetchDone(false);
        zoLog(kzoLog_Warning, kLogModule, "No server: %lu (rc = %ld)\n", mSerialNumber, (long)_GetRefCount());
        return;
    }
    mError = kOndexStatus_OK;
    // A result left by an earlier fetch is dropped, or kept until its
    // readers let it go.
    if (mCached != nullptr) {
        if (mLockCount == 0)
            delete mCached;
        else
            mRetired.push_back(mCached);
        mCached = nullptr;
    }
    mCached = new UPnPBrowseResult(mfMetaData ? 1 : mCount);
    SetState(kzoCachedState_Fetching);
    unsigned long count = mfMetaData ? 0 : mCount;
    UPnPCommand* command;
    // Search criteria decide first: with criteria set, a CmdSearch is sent even when
    // mfShortcutList is true.
    if (mSearchCriteria.IsEmpty() && mfShortcutList)
        command = new CmdBrowseShortcutList(server, mContainerID, mFirstIndex, count, mFilter, zoCString(""));
    else if (mSearchCriteria.IsEmpty())
        command = new CmdBrowse2(server, mContainerID, mFirstIndex, count, mFilter, zoCString(""));
    else
        command = new CmdSearch(server, mContainerID, mSearchCriteria, mFirstIndex, count, mFilter, zoCString(""));
    command->AddCommandCompletedAction(new UPnPBrowseProxyCompletedAction(this, zoRef<UPnPBrowseProxy>(this)));
    // This ID ties the completion to the current fetch; 0 means none is outstanding.
    mCommandUniqueID = command->mUniqueID;
    zoLog(kzoLog_Debug, kLogModule, "Running: %lu (rc = %ld) %s(%p)\n", mSerialNumber, (long)_GetRefCount(),
          mSearchCriteria.IsEmpty() ? "CmdBrowse" : "CmdSearch", (void*)command);
}

int UPnPBrowseProxy::HandleCompletedUPnPCommand(UPnPCommand* aCommand, UPnPCommandCompletedAction*)
{
    zoAssertText(aCommand != nullptr, "aCommand != NULL", __FILE__, __LINE__);
    // Only the current fetch's command may deliver. If command 12 is cancelled and 15 started, the
    // late completion of 12 does not match, falls through to the end and leaves 15 untouched.
    if (mCommandUniqueID != 0 && aCommand->mUniqueID == mCommandUniqueID) {
        zoLog(kzoLog_Debug, kLogModule, "Done: %lu (error = %d) (rc = %ld)\n", mSerialNumber, (int)aCommand->mError,
              (long)_GetRefCount());
        // Cleared before FetchDone, so SetFetching's assertion holds if this proxy is fetched
        // again from within that call.
        mCommandUniqueID = 0;
        mError = aCommand->mError;
        if (mError != kOndexStatus_OK) {
            FetchDone(false);
            return kUPnPCompletion_Consumed;
        }
        unsigned long id = aCommand->mCommandID & kUPnPCommandIDMask;
        // The cast below rests on this ID alone, so a shortcut-list browse must report one of
        // these two IDs as well.
        zoAssertText(id == kCmdBrowse2_ID || id == kCmdSearch_ID, "Unknown command", __FILE__, __LINE__);
        CmdBrowseSearch* browse = static_cast<CmdBrowseSearch*>(aCommand);
        // Trash may have deleted the result while the command was running.
        if (mCached == nullptr)
            mCached = new UPnPBrowseResult(mfMetaData ? 1 : mCount);
        mCached->Set(browse);
        // A later refetch therefore asks for the object that answered, while mUniqueID, the cache
        // key, stays as it was.
        if (mfShortcutList)
            mContainerID = browse->mObjectID;
        // The size is known only after Set, and is given before FetchDone announces the block.
        SetSize((uint32_t)mCached->mMemoryUsage);
        FetchDone(true);
        return kUPnPCompletion_Consumed;
    }
    aCommand->mError = kOndexStatus_FetchCancelled;
    zoLog(kzoLog_Debug, kLogModule, "Cancelled: %lu (rc = %ld) (new command = %lu)\n", mSerialNumber,
          (long)_GetRefCount(), mCommandUniqueID);
    return kUPnPCompletion_Consumed;
}

// Does not stop the command itself: it forgets the command's ID and ends the fetch as failed, so
// the slot is free at once and the late completion is ignored.
void UPnPBrowseProxy::CancelFetch()
{
    if (mCommandUniqueID != 0) {
        mError = kOndexStatus_FetchCancelled;
        mCommandUniqueID = 0;
        FetchDone(false);
    }
    mCommandUniqueID = 0;
    zoLog(kzoLog_Debug, kLogModule, "Set cancelled: %lu (rc = %ld)\n", mSerialNumber, (long)_GetRefCount());
}

void UPnPBrowseProxy::FetchDone(bool anOk)
{
    // The broadcast may let go of every other reference.
    zoRef<UPnPBrowseProxy> self(this);
    std::shared_ptr<UPnPBrowseFetchSlots> slots = mSlots;
    // Returned before the announcement, so a proxy that becomes wanted during it can use the slot;
    // FetchNext then offers whatever is left to the queue.
    ++slots->mJobsCount;
    zoCachedBase::FetchDone(anOk);
    FetchNext(mStack);
}

// Starts at most one proxy per call, which matches the single slot each FetchDone returns.
void UPnPBrowseProxy::FetchNext(UPnPStack* aStack)
{
    std::shared_ptr<UPnPBrowseFetchSlots> slots = SlotsOf(aStack, false);
    // A stack that is stopped (or being destroyed) starts nothing more.
    if (!slots || slots->mWanted.empty() || slots->mJobsCount <= 0 || aStack == nullptr || !aStack->isRunning())
        return;
    // Holds the proxy once pop_front has dropped the list's reference.
    zoRef<UPnPBrowseProxy> next = slots->mWanted.front();
    zoAssertText(next.Get() != nullptr, "theNext != 0", __FILE__, __LINE__);
    slots->mWanted.pop_front();
    --slots->mJobsCount;
    next->SetFetching();
}

int UPnPBrowseProxy::GetFreeFetchSlots(UPnPStack* aStack)
{
    std::shared_ptr<UPnPBrowseFetchSlots> slots = SlotsOf(aStack, false);
    // No group means no proxy of the stack is alive, so every slot counts as free.
    return slots ? slots->mJobsCount : (int)kFetchSlots;
}

unsigned UPnPBrowseProxy::GetWaitingCount(UPnPStack* aStack)
{
    std::shared_ptr<UPnPBrowseFetchSlots> slots = SlotsOf(aStack, false);
    return slots ? (unsigned)slots->mWanted.size() : 0u;
}
