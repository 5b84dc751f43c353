/*
 * Runs an event loop on one thread: each pass takes in new objects and tasks, lets objects and
 * watches name their descriptors, waits in poll, then calls the objects and the ready watches.
 * Other threads hand work over through mutex-guarded queues, atomic flags and an eventfd that ends
 * the wait. ILibStartChain holds its caller until a stop is requested, then aborts the queued
 * tasks, runs the Stop and Destroy hooks and frees the chain itself, so the pointer is dead once
 * it returns. Watches have no lock and belong to the loop thread.
 */
#include "platform/ILib/ILibChain.h"

#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"
#include "platform/zo/zoTime.h"

#include <atomic>
#include <csignal>
#include <cerrno>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Moves forward only, under the mutex. Objects are still accepted in Stopping and get their Stop
// call; from Destroying on they are turned away.
enum Phase { kPhase_Idle, kPhase_Running, kPhase_Stopping, kPhase_Destroying };

struct Task {
    ILibChain_Task mFn;
    void* mUser;
};

uint64_t MonotonicMs(void*)
{
    return zoTime_GetLocalTimeMS();
}

} // namespace

struct ILibChain_PollSet {
    std::vector<pollfd> mFds;
    std::vector<int> mSlotOfFd; // fd -> index + 1 in fds, 0 when absent

    void Clear()
    {
        // Resets just the entries in use, so the cost follows the number of polled descriptors and
        // not the highest one. It needs mFds, so it comes before the clear.
        for (const pollfd& p : mFds)
            mSlotOfFd[(size_t)p.fd] = 0;
        mFds.clear();
    }
};

struct ILibChain_Watch {
    ILibBaseChain_t* mChain;
    int mFd;
    int mEvents;
    ILibChain_WatchSink mSink;
    void* mUser;
    bool mDead;
};

struct ILibBaseChain {
    std::mutex mMutex;
    std::vector<ILibChain_Link*> mObjects;     // loop thread (or under mutex before start)
    std::vector<ILibChain_Link*> mPendingAdds; // under mutex
    std::vector<Task> mTasks;                  // under mutex
    std::vector<Task> mRunning;                // loop thread: the batch being run, kept for its capacity
    bool mTasksClosed = false;                 // under mutex
    Phase mPhase = kPhase_Idle;                // under mutex
    std::atomic<int> mStopRequested{0};
    std::atomic<bool> mStarted{false};
    // Written before mStarted turns true, so a thread that sees mStarted set may read it without
    // the mutex.
    std::thread::id mLoopThread;
    int mWakeFd = -1;
    // True from the write of a wake-up until the loop has drained it; further wake-ups in between
    // write nothing.
    std::atomic<bool> mWakePending{false};
    std::atomic<int> mWakers{0};               // task posters between queueing and their wake-up
    std::vector<ILibChain_Watch*> mWatches;
    bool mWatchesDirty = false;
    ILibChain_PollSet mSet;
    ILibChain_ClockFn mClock = MonotonicMs;
    void* mClockUser = nullptr;
};

static short ToPoll(int aEvents)
{
    short e = 0;
    if (aEvents & ILibChain_Readable)
        e |= POLLIN;
    if (aEvents & ILibChain_Writable)
        e |= POLLOUT;
    return e;
}

static int FromPoll(short aRevents)
{
    int r = 0;
    if (aRevents & (POLLIN | POLLPRI))
        r |= ILibChain_Readable;
    if (aRevents & POLLOUT)
        r |= ILibChain_Writable;
    if (aRevents & (POLLERR | POLLHUP | POLLNVAL))
        r |= ILibChain_Error;
    return r;
}

static void ClockMoved(void* aUser)
{
    ILibForceUnBlockChain(static_cast<ILibBaseChain_t*>(aUser));
}

ILibBaseChain_t* ILibCreateChain(void)
{
    // Writes to a peer that went away must fail with EPIPE, not end the process.
    struct sigaction current;
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        signal(SIGPIPE, SIG_IGN);

    void* block = zoMalloc(sizeof(ILibBaseChain));
    ILibBaseChain* chain = new (block) ILibBaseChain();
    chain->mWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (chain->mWakeFd < 0)
        zoFatalError("ILibCreateChain: eventfd failed");
    // A test clock that moves wakes the loop so that its timers look again.
    zoTime_AddClockListener(ClockMoved, chain);
    return chain;
}

static void FreeObject(ILibChain_Link* aObject)
{
    zoFree(aObject);
}

// The object must begin with an ILibChain_Link and come from zoMalloc, as the chain frees it. On
// -1 it has already been stopped, destroyed and freed here, and the caller must not touch it
// again.
int ILibAddToChain(ILibBaseChain_t* aChain, void* aObject)
{
    zoAssert(aChain != nullptr && aObject != nullptr);
    ILibChain_Link* link = static_cast<ILibChain_Link*>(aObject);
    link->Chain = aChain;
    bool direct = false;
    {
        std::lock_guard<std::mutex> lock(aChain->mMutex);
        if (aChain->mPhase == kPhase_Destroying) {
            direct = false;
        } else if (!aChain->mStarted.load() || std::this_thread::get_id() == aChain->mLoopThread) {
            aChain->mObjects.push_back(link);
            return 0;
        } else {
            // The loop walks mObjects without the mutex, so another thread may only queue the
            // object for the next pass.
            aChain->mPendingAdds.push_back(link);
            ILibForceUnBlockChain(aChain);
            direct = true;
        }
    }
    if (direct)
        return 0;
    if (link->Stop)
        link->Stop(link);
    if (link->Destroy)
        link->Destroy(link);
    FreeObject(link);
    return -1;
}

void ILibStopChain(ILibBaseChain_t* aChain)
{
    // Under the mutex: the loop cannot get past its exit (and free the chain)
    // before the wake-up is written.
    std::lock_guard<std::mutex> lock(aChain->mMutex);
    aChain->mStopRequested.store(1);
    ILibForceUnBlockChain(aChain);
}

void ILibForceUnBlockChain(ILibBaseChain_t* aChain)
{
    if (!aChain->mWakePending.exchange(true)) {
        uint64_t one = 1;
        ssize_t n = write(aChain->mWakeFd, &one, sizeof one);
        (void)n;
    }
}

// Turns true with the stop request, while aborted tasks and the hooks still have to run; a null
// chain counts as destroyed too.
int ILibIsChainBeingDestroyed(ILibBaseChain_t* aChain)
{
    return aChain == nullptr || aChain->mStopRequested.load() != 0;
}

int ILibChain_IsOnChainThread(ILibBaseChain_t* aChain)
{
    if (!aChain->mStarted.load())
        return 1;
    return std::this_thread::get_id() == aChain->mLoopThread;
}

// The task is called once: on the loop with 0, on the loop with 1 if the stop comes first, or
// right here on the caller's thread with 1 when the queue is already closed.
void ILibChain_RunOnChain(ILibBaseChain_t* aChain, ILibChain_Task aFn, void* aUser)
{
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(aChain->mMutex);
        if (!aChain->mTasksClosed) {
            aChain->mTasks.push_back(Task{aFn, aUser});
            // Counted while the mutex is held, so the loop cannot close the queue and see 0
            // between the queueing and the count.
            aChain->mWakers.fetch_add(1, std::memory_order_relaxed);
            queued = true;
        }
    }
    if (!queued) {
        aFn(aUser, 1);
        return;
    }
    // Outside the lock, so that the woken loop does not wait for it; the loop
    // keeps its wake-up descriptor until the count is back to 0.
    ILibForceUnBlockChain(aChain);
    aChain->mWakers.fetch_sub(1, std::memory_order_release);
}

void ILibChain_PollSet_Add(ILibChain_PollSet* aSet, int aFd, int aEvents)
{
    if (aFd < 0)
        return;
    if ((size_t)aFd >= aSet->mSlotOfFd.size())
        aSet->mSlotOfFd.resize((size_t)aFd + 64, 0);
    // Slot 0 means absent: descriptor 7 added third gets slot 3 and lives in mFds[2]. A second add
    // of it merges the events into that entry.
    int slot = aSet->mSlotOfFd[(size_t)aFd];
    if (slot == 0) {
        pollfd p;
        p.fd = aFd;
        p.events = ToPoll(aEvents);
        p.revents = 0;
        aSet->mFds.push_back(p);
        aSet->mSlotOfFd[(size_t)aFd] = (int)aSet->mFds.size();
    } else {
        aSet->mFds[(size_t)slot - 1].events |= ToPoll(aEvents);
    }
}

int ILibChain_PollSet_Ready(const ILibChain_PollSet* aSet, int aFd)
{
    if (aFd < 0 || (size_t)aFd >= aSet->mSlotOfFd.size())
        return 0;
    int slot = aSet->mSlotOfFd[(size_t)aFd];
    if (slot == 0)
        return 0;
    return FromPoll(aSet->mFds[(size_t)slot - 1].revents);
}

ILibChain_Watch* ILibChain_AddWatch(ILibBaseChain_t* aChain, int aFd, int aEvents, ILibChain_WatchSink aSink,
                                    void* aUser)
{
    ILibChain_Watch* watch = static_cast<ILibChain_Watch*>(zoMallocZeroed(sizeof(ILibChain_Watch)));
    watch->mChain = aChain;
    watch->mFd = aFd;
    watch->mEvents = aEvents;
    watch->mSink = aSink;
    watch->mUser = aUser;
    watch->mDead = false;
    aChain->mWatches.push_back(watch);
    return watch;
}

// Events of 0 pause a watch without removing it: OnePass then neither polls it nor calls its sink.
void ILibChain_SetWatchEvents(ILibChain_Watch* aWatch, int aEvents)
{
    aWatch->mEvents = aEvents;
}

// Only marks the watch, since a sink may call this while OnePass walks mWatches. CompactWatches
// frees it at the end of a pass, so the handle must not be used after this call.
void ILibChain_RemoveWatch(ILibChain_Watch* aWatch)
{
    if (aWatch == nullptr)
        return;
    aWatch->mDead = true;
    aWatch->mSink = nullptr;
    aWatch->mChain->mWatchesDirty = true;
}

uint64_t ILibChain_NowMs(ILibBaseChain_t* aChain)
{
    return aChain->mClock(aChain->mClockUser);
}

void ILibChain_SetClock(ILibBaseChain_t* aChain, ILibChain_ClockFn aClock, void* aUser)
{
    aChain->mClock = aClock != nullptr ? aClock : MonotonicMs;
    aChain->mClockUser = aClock != nullptr ? aUser : nullptr;
}

// Closes the gaps in place and keeps the order: from live A, removed B and live C, B is freed, C
// moves to index 1 and the size becomes 2.
static void CompactWatches(ILibBaseChain* aChain)
{
    if (!aChain->mWatchesDirty)
        return;
    size_t out = 0;
    for (size_t i = 0; i < aChain->mWatches.size(); ++i) {
        ILibChain_Watch* w = aChain->mWatches[i];
        if (w->mDead)
            zoFree(w);
        else
            aChain->mWatches[out++] = w;
    }
    aChain->mWatches.resize(out);
    aChain->mWatchesDirty = false;
}

static void RunTasks(ILibBaseChain* aChain, int aAborted)
{
    // The two vectors trade places: no pass allocates once both have grown.
    std::vector<Task> batch;
    batch.swap(aChain->mRunning);
    {
        std::lock_guard<std::mutex> lock(aChain->mMutex);
        batch.swap(aChain->mTasks);
    }
    // No lock is held here, so a task may post another; in a normal pass that one lands in mTasks
    // and waits for the next pass.
    for (const Task& t : batch)
        t.mFn(t.mUser, aAborted);
    batch.clear();
    aChain->mRunning.swap(batch);
}

static void OnePass(ILibBaseChain* aChain)
{
    {
        std::lock_guard<std::mutex> lock(aChain->mMutex);
        if (!aChain->mPendingAdds.empty()) {
            aChain->mObjects.insert(aChain->mObjects.end(), aChain->mPendingAdds.begin(), aChain->mPendingAdds.end());
            aChain->mPendingAdds.clear();
        }
    }
    RunTasks(aChain, 0);

    ILibChain_PollSet* set = &aChain->mSet;
    set->Clear();
    ILibChain_PollSet_Add(set, aChain->mWakeFd, ILibChain_Readable);
    int block = -1;
    // Indexed, because a hook may add objects, which can move the vector; the new ones are reached
    // in this same walk.
    for (size_t i = 0; i < aChain->mObjects.size(); ++i) {
        ILibChain_Link* o = aChain->mObjects[i];
        if (o->PreSelect)
            o->PreSelect(o, set, &block);
    }
    // Taken once, so a watch added after the poll is not called until it has been polled itself.
    size_t watchCount = aChain->mWatches.size();
    for (size_t i = 0; i < watchCount; ++i) {
        ILibChain_Watch* w = aChain->mWatches[i];
        if (!w->mDead && w->mEvents != 0)
            ILibChain_PollSet_Add(set, w->mFd, w->mEvents);
    }
    if (aChain->mStopRequested.load())
        block = 0;
    {
        // Catches work queued since the start of the pass; what comes after this check ends the
        // poll through mWakeFd.
        std::lock_guard<std::mutex> lock(aChain->mMutex);
        if (!aChain->mTasks.empty() || !aChain->mPendingAdds.empty())
            block = 0;
    }

    int n = poll(set->mFds.data(), (nfds_t)set->mFds.size(), block);
    if (n < 0 && errno != EINTR)
        zoLog(kzoLog_Error, 0, "ILibChain: poll failed (errno %d)\n", errno);
    if (n < 0)
        for (pollfd& p : set->mFds)
            p.revents = 0;

    if (ILibChain_PollSet_Ready(set, aChain->mWakeFd) & ILibChain_Readable) {
        // Drain first, then allow the next wake-up: the other order can lose one.
        uint64_t value;
        ssize_t r = read(aChain->mWakeFd, &value, sizeof value);
        (void)r;
        // With the flag cleared first, a wake-up could write between the two steps and be drained
        // at once, leaving the flag true and later wake-ups silent.
        aChain->mWakePending.store(false);
    }

    for (size_t i = 0; i < aChain->mObjects.size(); ++i) {
        ILibChain_Link* o = aChain->mObjects[i];
        if (o->PostSelect)
            o->PostSelect(o, n, set);
    }
    for (size_t i = 0; i < watchCount; ++i) {
        ILibChain_Watch* w = aChain->mWatches[i];
        if (w->mDead || w->mEvents == 0)
            continue;
        // Users of one descriptor share a poll entry with all their events, so each watch takes
        // its own part: one asking for Readable is not called when just Writable is set. Errors
        // get through regardless.
        int ready = ILibChain_PollSet_Ready(set, w->mFd) & (w->mEvents | ILibChain_Error);
        if (ready != 0 && w->mSink != nullptr)
            w->mSink(w->mUser, w->mFd, ready);
    }
    CompactWatches(aChain);
}

void ILibStartChain(ILibBaseChain_t* aChain)
{
    {
        std::lock_guard<std::mutex> lock(aChain->mMutex);
        zoAssertText(aChain->mPhase == kPhase_Idle, "ILibStartChain: a chain runs once", __FILE__, __LINE__);
        aChain->mPhase = kPhase_Running;
        aChain->mLoopThread = std::this_thread::get_id();
        aChain->mStarted.store(true);
    }

    while (!aChain->mStopRequested.load())
        OnePass(aChain);

    {
        std::lock_guard<std::mutex> lock(aChain->mMutex);
        aChain->mPhase = kPhase_Stopping;
        aChain->mTasksClosed = true;
        aChain->mObjects.insert(aChain->mObjects.end(), aChain->mPendingAdds.begin(), aChain->mPendingAdds.end());
        aChain->mPendingAdds.clear();
    }
    RunTasks(aChain, 1);

    // Stop hooks in order; objects that join meanwhile (from any thread) get theirs too.
    for (size_t stopped = 0;;) {
        {
            std::lock_guard<std::mutex> lock(aChain->mMutex);
            aChain->mObjects.insert(aChain->mObjects.end(), aChain->mPendingAdds.begin(), aChain->mPendingAdds.end());
            aChain->mPendingAdds.clear();
            // Tested under the mutex together with the phase change, so an object either gets its
            // Stop call here or is refused by ILibAddToChain.
            if (stopped == aChain->mObjects.size()) {
                aChain->mPhase = kPhase_Destroying;
                break;
            }
        }
        ILibChain_Link* o = aChain->mObjects[stopped++];
        if (o->Stop)
            o->Stop(o);
    }
    std::vector<ILibChain_Link*> objects;
    objects.swap(aChain->mObjects);
    // The Destroy hooks all run before the first object is freed, so a hook may still read another
    // object.
    for (ILibChain_Link* o : objects)
        if (o->Destroy)
            o->Destroy(o);
    for (ILibChain_Link* o : objects)
        FreeObject(o);

    // Removal during shutdown only marks a watch, so live and dead ones are both still listed and
    // each is freed once.
    for (ILibChain_Watch* w : aChain->mWatches)
        zoFree(w);
    aChain->mWatches.clear();
    // Must precede the close and the free, or a moved clock would write through a dead chain.
    zoTime_RemoveClockListener(ClockMoved, aChain);
    // The count cannot rise once the queue is closed; waiting for 0 keeps the descriptor and the
    // chain alive for posters still in ILibForceUnBlockChain.
    while (aChain->mWakers.load(std::memory_order_acquire) != 0)
        std::this_thread::yield();
    close(aChain->mWakeFd);
    // The chain was built by placement new in a zoMalloc block, so the destructor is called by
    // hand before the block is freed.
    aChain->~ILibBaseChain();
    zoFree(aChain);
}
