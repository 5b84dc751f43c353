/*
 * Polls a renderer for its position, and for its byte position where supported, as two independent
 * loops of the same shape. Start creates a command, its completion arms a timer, and the timer's
 * trigger creates the next command, with each loop's state moving between Done, WaitCommand and
 * WaitTrigger. Stop clears mfStarted, which ends a loop at its next step even if a command is
 * still under way. mMutex guards the shared state and is taken again by nested calls on the same
 * thread, so it has to be recursive. Timers refer to the task only through keys that can outlive
 * it.
 */
#include "UPnP/ControlPoint/MediaRenderer/GetPositionTask.h"

#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zo/zoMutexLocker.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"

#include <mutex>

namespace {

enum { kLogModule = 72 };

// Indexed directly by the state values in Log and LogID, so the order must match the enumeration.
const char* const kStateNames[] = {"WaitTrigger", "WaitCommand", "Done"};

} // namespace

// The user data of one timer. A trigger may be running on the event loop while
// the poller is destroyed on the host's thread: the key outlives the poller,
// is marked dead under its guard and freed by the event loop afterwards.
struct GetPositionTask_TimeLife {
    explicit GetPositionTask_TimeLife(GetPositionTask* aTask) : mTask(aTask), mfDead(false) {}
    GetPositionTask* mTask;
    // Held for the whole run of a trigger and while mfDead is set. It is not recursive, so the
    // task must not be destroyed from inside one of its own triggers.
    std::mutex mGuard;
    bool mfDead;
};

namespace {

void DeleteKey(void* aKey)
{
    delete static_cast<GetPositionTask_TimeLife*>(aKey);
}

} // namespace

GetPositionTask::GetPositionTask(UPnPStack* aStack, UPnPRenderer* aRenderer, long aDelaySeconds)
    : mRenderer(aRenderer),
      mStack(aStack),
      mfStarted(false),
      mLifeTime(nullptr),
      mDelay(-1),
      mCmdPositionState(PositionTaskState_Done),
      mCmdPosition(nullptr),
      mCmdPositionID(0),
      mPositionKey(nullptr),
      mCmdBytePositionState(PositionTaskState_Done),
      mCmdBytePosition(nullptr),
      mCmdBytePositionID(0),
      mBytePositionKey(nullptr),
      mfBytePolling(false)
{
    if (mStack != nullptr)
        mStack->getStackInternal(nullptr, &mLifeTime, nullptr);
    setDelay(aDelaySeconds);
    // Support for byte positions is asked once, here, and only while the renderer is not being
    // removed and the stack is running. Otherwise the second loop stays off for the life of this
    // task.
    if (mRenderer != nullptr && !mRenderer->IsRemoveInProgress() && mStack != nullptr && mStack->isRunning())
        mfBytePolling = mRenderer->supportAction(zoCString("urn:schemas-upnp-org:service:AVTransport:1"),
                                                 zoCString("X_DLNA_GetBytePositionInfo"));
    // Each loop has its own key because timers are removed by key; with a shared one, rearming one
    // loop would cancel the other's timer.
    mPositionKey = new GetPositionTask_TimeLife(this);
    mBytePositionKey = new GetPositionTask_TimeLife(this);
}

GetPositionTask::~GetPositionTask()
{
    // A trigger running now holds its key's guard: wait for it, then no new
    // one can reach this poller.
    GetPositionTask_TimeLife* keys[] = {mPositionKey, mBytePositionKey};
    for (GetPositionTask_TimeLife* key : keys) {
        // The guard is released before mMutex is taken below. Triggers lock the guard first and
        // mMutex second, so holding both here in the opposite order could deadlock.
        std::lock_guard<std::mutex> guard(key->mGuard);
        key->mfDead = true;
    }
    zoMutexLocker lock(mMutex);
    bool running = mStack != nullptr && mStack->isRunning() && mLifeTime != nullptr;
    for (GetPositionTask_TimeLife* key : keys) {
        if (running) {
            // The pending trigger is removed first, so that the deletion timer is the only one
            // left that refers to the key.
            ILibLifeTime_Remove(mLifeTime, key);
            // Freed on the event loop, after any trigger of it has returned
            // (or when the chain ends).
            ILibLifeTime_AddEx_NoDebug(mLifeTime, key, 0, DeleteKey, DeleteKey);
        } else {
            // The chain has ended, and its timer set with it.
            delete key;
        }
    }
}

void GetPositionTask::Log(const char* aFormat) const
{
    // The format must hold three %s, in this order: renderer name, position state, byte position
    // state.
    zoLog(kzoLog_Debug, kLogModule, aFormat, mRenderer->mFriendlyName.c_str(), kStateNames[mCmdPositionState],
          kStateNames[mCmdBytePositionState]);
}

void GetPositionTask::LogID(const char* aFormat, long aValue) const
{
    // The value comes first in the argument list, so its %d must be the first item of the format.
    // The cast is needed because %d reads an int and not a long.
    zoLog(kzoLog_Debug, kLogModule, aFormat, (int)aValue, mRenderer->mFriendlyName.c_str(),
          kStateNames[mCmdPositionState], kStateNames[mCmdBytePositionState]);
}

void GetPositionTask::setDelay(long aSeconds)
{
    zoMutexLocker lock(mMutex);
    zoLog(kzoLog_Debug, kLogModule, "GetPositionTask::setDelay %d (%s)\n", (int)aSeconds,
          mRenderer != nullptr ? mRenderer->mFriendlyName.c_str() : "");
    // Kept in milliseconds: 2 becomes 2000, and a negative value becomes -1, with which Start does
    // nothing. A timer already armed keeps its old delay; the new one is used the next time a loop
    // rearms.
    mDelay = aSeconds < 0 ? -1 : (int32_t)(aSeconds * 1000);
}

void GetPositionTask::Start()
{
    zoMutexLocker lock(mMutex);
    if (mDelay == -1 || mfStarted || mStack == nullptr || !mStack->isRunning())
        return;
    Log("GetPositionTask::Start (%s) (CmdPositionState=%s CmdBytePositionState=%s)\n");
    mfStarted = true;
    // A loop that is not Done still has a command under way. If Stop and Start both happen during
    // WaitCommand, no second command is created; the one under way finds mfStarted set again when
    // it completes and carries the loop on.
    if (mCmdPositionState == PositionTaskState_Done)
        CreateCmdGetPosition();
    if (mCmdBytePositionState == PositionTaskState_Done && mfBytePolling)
        CreateCmdGetBytePosition();
}

void GetPositionTask::Stop()
{
    {
        zoMutexLocker lock(mMutex);
        Log("GetPositionTask::Stop (%s) (CmdPositionState=%s CmdBytePositionState=%s)\n");
        mfStarted = false;
        if (mStack != nullptr && mStack->isRunning() && mLifeTime != nullptr) {
            ILibLifeTime_Remove(mLifeTime, mPositionKey);
            // Only a loop waiting for its timer can be set to Done here. One in WaitCommand keeps
            // its state until its command completes or is released, and PositionDone then ends it
            // because mfStarted is false.
            if (mCmdPositionState == PositionTaskState_WaitTrigger)
                mCmdPositionState = PositionTaskState_Done;
            ILibLifeTime_Remove(mLifeTime, mBytePositionKey);
            if (mCmdBytePositionState == PositionTaskState_WaitTrigger)
                mCmdBytePositionState = PositionTaskState_Done;
        }
    }
    // Called after the block above has released mMutex, so the renderer's position object is not
    // entered with this lock held.
    mRenderer->GetPosition()->stop();
}

void GetPositionTask::CreateCmdGetPosition()
{
    zoMutexLocker lock(mMutex);
    // Both callers, Start and the trigger, must come here with no command outstanding;
    // PositionDone clears the pointer to make that true.
    zoAssertText(mCmdPositionState != PositionTaskState_WaitCommand,
                 "mCmdPositionState != PositionTaskState_WaitCommand", __FILE__, __LINE__);
    zoAssertText(mCmdPosition == nullptr, "mCmdPosition == NULL", __FILE__, __LINE__);
    if (mfStarted) {
        // Set before the command is constructed, because GetPositionCompleted ignores a completion
        // that arrives in another state.
        mCmdPositionState = PositionTaskState_WaitCommand;
        // Performed while constructed, and possibly freed by the stack once
        // done: its ID is taken before it is performed, and the pointer is
        // never followed.
        mCmdPosition = new CmdGetPosition(mRenderer, false, &mCmdPositionID);
    } else {
        mCmdPositionState = PositionTaskState_Done;
        Log("GetPositionTask::CreateCmdGetPosition: Stop have been requested, do not create CmdGetPosition anymore "
            "(%s) (CmdPositionState=%s CmdBytePositionState=%s)\n");
    }
}

void GetPositionTask::CreateCmdGetBytePosition()
{
    zoMutexLocker lock(mMutex);
    zoAssertText(mCmdBytePositionState != PositionTaskState_WaitCommand,
                 "mCmdBytePositionState != PositionTaskState_WaitCommand", __FILE__, __LINE__);
    zoAssertText(mCmdBytePosition == nullptr, "mCmdBytePosition == NULL", __FILE__, __LINE__);
    if (mfStarted) {
        // The same order as in CreateCmdGetPosition, for the same reason: state first, then the
        // command that runs while it is constructed.
        mCmdBytePositionState = PositionTaskState_WaitCommand;
        mCmdBytePosition = new CmdGetBytePosition(mRenderer, false, &mCmdBytePositionID);
    } else {
        mCmdBytePositionState = PositionTaskState_Done;
        Log("GetPositionTask::CreateCmdGetBytePosition: Stop have been requested, do not create "
            "CmdGetBytePosition anymore (%s) (CmdPositionState=%s CmdBytePositionState=%s)\n");
    }
}

void GetPositionTask::sCmdGetPositionTrigger(void* aKey)
{
    GetPositionTask_TimeLife* key = static_cast<GetPositionTask_TimeLife*>(aKey);
    std::lock_guard<std::mutex> guard(key->mGuard);
    // The task may already be gone at this point, so mTask must not be touched before this test.
    // While the guard is held the destructor cannot get past marking the key.
    if (key->mfDead)
        return;
    GetPositionTask* task = key->mTask;
    zoMutexLocker lock(task->mMutex);
    task->Log("GetPositionTask::sCmdGetPositionTrigger GetPosition Triggered (%s) (CmdPositionState=%s "
              "CmdBytePositionState=%s)\n");
    // Stop may have run while this trigger waited for mMutex. CreateCmdGetPosition checks
    // mfStarted again and then only sets the state to Done.
    task->CreateCmdGetPosition();
}

void GetPositionTask::sCmdGetBytePositionTrigger(void* aKey)
{
    GetPositionTask_TimeLife* key = static_cast<GetPositionTask_TimeLife*>(aKey);
    std::lock_guard<std::mutex> guard(key->mGuard);
    if (key->mfDead)
        return;
    GetPositionTask* task = key->mTask;
    zoMutexLocker lock(task->mMutex);
    task->Log("GetPositionTask::sCmdGetBytePositionTrigger GetBytePosition Triggered (%s) (CmdPositionState=%s "
              "CmdBytePositionState=%s)\n");
    task->CreateCmdGetBytePosition();
}

// Ends the wait for a command; the caller must hold mMutex. The delay counts from here and not
// from the sending of the last command: with mDelay at 2000 the next poll starts about two seconds
// after this one completed, so slow answers stretch the interval and do not pile up commands.
void GetPositionTask::PositionDone(bool aRearm)
{
    mCmdPosition = nullptr;
    if (aRearm && mfStarted) {
        if (mLifeTime != nullptr && mStack->isRunning()) {
            // Removing first keeps at most one timer per key.
            ILibLifeTime_Remove(mLifeTime, mPositionKey);
            ILibLifeTime_AddEx_NoDebug(mLifeTime, mPositionKey, mDelay, sCmdGetPositionTrigger, nullptr);
        }
        mCmdPositionState = PositionTaskState_WaitTrigger;
        LogID("GetPositionTask::GetPositionCompleted New CmdGetPosition in %dms (%s) (CmdPositionState=%s "
              "CmdBytePositionState=%s)\n",
              (long)mDelay);
    } else {
        mCmdPositionState = PositionTaskState_Done;
        Log("GetPositionTask::GetPositionCompleted: Stop have been requested, do not trigger CmdGetPosition anymore "
            "(%s) (CmdPositionState=%s CmdBytePositionState=%s)\n");
    }
}

// The counterpart of PositionDone for the byte position loop, with its own key, state and trigger;
// the caller must hold mMutex here too.
void GetPositionTask::BytePositionDone(bool aRearm)
{
    mCmdBytePosition = nullptr;
    if (aRearm && mfStarted) {
        if (mLifeTime != nullptr && mStack->isRunning()) {
            ILibLifeTime_Remove(mLifeTime, mBytePositionKey);
            ILibLifeTime_AddEx_NoDebug(mLifeTime, mBytePositionKey, mDelay, sCmdGetBytePositionTrigger, nullptr);
        }
        mCmdBytePositionState = PositionTaskState_WaitTrigger;
        LogID("GetPositionTask::GetBytePositionCompleted New CmdGetBytePosition in %dms (%s) (CmdPositionState=%s "
              "CmdBytePositionState=%s)\n",
              (long)mDelay);
    } else {
        mCmdBytePositionState = PositionTaskState_Done;
        Log("GetPositionTask::GetBytePositionCompleted: Stop have been requested, do not trigger "
            "CmdGetBytePosition anymore (%s) (CmdPositionState=%s CmdBytePositionState=%s)\n");
    }
}

void GetPositionTask::GetPositionCompleted(CmdGetPosition* aPoll)
{
    zoMutexLocker lock(mMutex);
    if (mCmdPositionState != PositionTaskState_WaitCommand)
        return;
    zoAssertText(mCmdPosition != nullptr, "mCmdPosition != NULL", __FILE__, __LINE__);
    // Matched by ID and not by address, since a freed command's address can be reused by a later
    // one. If ID 7 is awaited, a late completion with ID 5 is ignored and the loop keeps waiting.
    if (mCmdPositionID != aPoll->mUniqueID)
        return;
    LogID("GetPositionTask::GetPositionCompleted (UniqueID=%d) (%s) (CmdPositionState=%s CmdBytePositionState=%s)\n",
          (long)aPoll->mUniqueID);
    PositionDone(true);
}

void GetPositionTask::GetBytePositionCompleted(CmdGetBytePosition* aPoll)
{
    zoMutexLocker lock(mMutex);
    if (mCmdBytePositionState != PositionTaskState_WaitCommand)
        return;
    zoAssertText(mCmdBytePosition != nullptr, "mCmdBytePosition != NULL", __FILE__, __LINE__);
    if (mCmdBytePositionID != aPoll->mUniqueID)
        return;
    LogID("GetPositionTask::GetBytePositionCompleted (UniqueID=%d) (%s) (CmdPositionState=%s "
          "CmdBytePositionState=%s)\n",
          (long)aPoll->mUniqueID);
    BytePositionDone(true);
}

// Ends the loop without arming a timer when the awaited command is released before completing.
// After a normal completion the state is no longer WaitCommand, so a release that follows changes
// nothing. mfStarted is left as it is, so Start has an effect again only after Stop.
void GetPositionTask::ReleaseCmdGetPosition(CmdGetPosition* aPoll)
{
    zoMutexLocker lock(mMutex);
    if (mCmdPositionState == PositionTaskState_WaitCommand && mCmdPositionID == aPoll->mUniqueID)
        PositionDone(false);
}

void GetPositionTask::ReleaseCmdGetBytePosition(CmdGetBytePosition* aPoll)
{
    zoMutexLocker lock(mMutex);
    if (mCmdBytePositionState == PositionTaskState_WaitCommand && mCmdBytePositionID == aPoll->mUniqueID)
        BytePositionDone(false);
}

// The lock gives a consistent reading, but the state may change as soon as the call returns, so
// the result is a snapshot.
PositionTaskState GetPositionTask::GetPositionState() const
{
    zoMutexLocker lock(mMutex);
    return mCmdPositionState;
}

PositionTaskState GetPositionTask::GetBytePositionState() const
{
    zoMutexLocker lock(mMutex);
    return mCmdBytePositionState;
}

bool GetPositionTask::IsStarted() const
{
    zoMutexLocker lock(mMutex);
    return mfStarted;
}
