#include "platform/ILib/ILibChain.h"

#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"
#include "platform/zo/zoTime.h"

#include <atomic>
#include <csignal>
#include <cerrno>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

enum Phase { kPhase_Idle, kPhase_Running, kPhase_Stopping, kPhase_Destroying };

struct Task {
    ILibChain_Task fn;
    void* user;
};

uint64_t sMonotonicMs(void*)
{
    return zoTime_GetLocalTimeMS();
}

} // namespace

struct ILibChain_PollSet {
    std::vector<pollfd> fds;
    std::vector<int> slotOfFd; // fd -> index + 1 in fds, 0 when absent

    void Clear()
    {
        for (const pollfd& p : fds)
            slotOfFd[(size_t)p.fd] = 0;
        fds.clear();
    }
};

struct ILibChain_Watch {
    ILibBaseChain_t* chain;
    int fd;
    int events;
    ILibChain_WatchSink sink;
    void* user;
    bool dead;
};

struct ILibBaseChain {
    std::mutex mutex;
    std::vector<ILibChain_Link*> objects;   // loop thread (or under mutex before start)
    std::vector<ILibChain_Link*> pendingAdds; // under mutex
    std::deque<Task> tasks;                  // under mutex
    bool tasksClosed = false;                // under mutex
    Phase phase = kPhase_Idle;               // under mutex
    std::atomic<int> stopRequested{0};
    std::atomic<bool> started{false};
    std::thread::id loopThread;
    int wakeFd = -1;
    std::atomic<bool> wakePending{false};
    std::vector<ILibChain_Watch*> watches;
    bool watchesDirty = false;
    ILibChain_PollSet set;
    ILibChain_ClockFn clock = sMonotonicMs;
    void* clockUser = nullptr;
};

static short sToPoll(int events)
{
    short e = 0;
    if (events & ILibChain_Readable)
        e |= POLLIN;
    if (events & ILibChain_Writable)
        e |= POLLOUT;
    return e;
}

static int sFromPoll(short revents)
{
    int r = 0;
    if (revents & (POLLIN | POLLPRI))
        r |= ILibChain_Readable;
    if (revents & POLLOUT)
        r |= ILibChain_Writable;
    if (revents & (POLLERR | POLLHUP | POLLNVAL))
        r |= ILibChain_Error;
    return r;
}

static void sClockMoved(void* user)
{
    ILibForceUnBlockChain(static_cast<ILibBaseChain_t*>(user));
}

ILibBaseChain_t* ILibCreateChain(void)
{
    // Writes to a peer that went away must fail with EPIPE, not end the process.
    struct sigaction current;
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        signal(SIGPIPE, SIG_IGN);

    void* block = zoMalloc(sizeof(ILibBaseChain));
    ILibBaseChain* chain = new (block) ILibBaseChain();
    chain->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (chain->wakeFd < 0)
        zoFatalError("ILibCreateChain: eventfd failed");
    // A test clock that moves wakes the loop so that its timers look again.
    zoTime_AddClockListener(sClockMoved, chain);
    return chain;
}

static void sFreeObject(ILibChain_Link* object)
{
    zoFree(object);
}

int ILibAddToChain(ILibBaseChain_t* chain, void* object)
{
    zoAssert(chain != nullptr && object != nullptr);
    ILibChain_Link* link = static_cast<ILibChain_Link*>(object);
    link->Chain = chain;
    bool direct = false;
    {
        std::lock_guard<std::mutex> lock(chain->mutex);
        if (chain->phase == kPhase_Destroying) {
            direct = false;
        } else if (!chain->started.load() || std::this_thread::get_id() == chain->loopThread) {
            chain->objects.push_back(link);
            return 0;
        } else {
            chain->pendingAdds.push_back(link);
            ILibForceUnBlockChain(chain);
            direct = true;
        }
    }
    if (direct)
        return 0;
    if (link->Stop)
        link->Stop(link);
    if (link->Destroy)
        link->Destroy(link);
    sFreeObject(link);
    return -1;
}

void ILibStopChain(ILibBaseChain_t* chain)
{
    // Under the mutex: the loop cannot get past its exit (and free the chain)
    // before the wake-up is written.
    std::lock_guard<std::mutex> lock(chain->mutex);
    chain->stopRequested.store(1);
    ILibForceUnBlockChain(chain);
}

void ILibForceUnBlockChain(ILibBaseChain_t* chain)
{
    if (!chain->wakePending.exchange(true)) {
        uint64_t one = 1;
        ssize_t n = write(chain->wakeFd, &one, sizeof one);
        (void)n;
    }
}

int ILibIsChainBeingDestroyed(ILibBaseChain_t* chain)
{
    return chain == nullptr || chain->stopRequested.load() != 0;
}

int ILibChain_IsOnChainThread(ILibBaseChain_t* chain)
{
    if (!chain->started.load())
        return 1;
    return std::this_thread::get_id() == chain->loopThread;
}

void ILibChain_RunOnChain(ILibBaseChain_t* chain, ILibChain_Task fn, void* user)
{
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(chain->mutex);
        if (!chain->tasksClosed) {
            chain->tasks.push_back(Task{fn, user});
            ILibForceUnBlockChain(chain);
            queued = true;
        }
    }
    if (!queued)
        fn(user, 1);
}

void ILibChain_PollSet_Add(ILibChain_PollSet* set, int fd, int events)
{
    if (fd < 0)
        return;
    if ((size_t)fd >= set->slotOfFd.size())
        set->slotOfFd.resize((size_t)fd + 64, 0);
    int slot = set->slotOfFd[(size_t)fd];
    if (slot == 0) {
        pollfd p;
        p.fd = fd;
        p.events = sToPoll(events);
        p.revents = 0;
        set->fds.push_back(p);
        set->slotOfFd[(size_t)fd] = (int)set->fds.size();
    } else {
        set->fds[(size_t)slot - 1].events |= sToPoll(events);
    }
}

int ILibChain_PollSet_Ready(const ILibChain_PollSet* set, int fd)
{
    if (fd < 0 || (size_t)fd >= set->slotOfFd.size())
        return 0;
    int slot = set->slotOfFd[(size_t)fd];
    if (slot == 0)
        return 0;
    return sFromPoll(set->fds[(size_t)slot - 1].revents);
}

ILibChain_Watch* ILibChain_AddWatch(ILibBaseChain_t* chain, int fd, int events, ILibChain_WatchSink sink,
                                    void* user)
{
    ILibChain_Watch* watch = static_cast<ILibChain_Watch*>(zoMallocZeroed(sizeof(ILibChain_Watch)));
    watch->chain = chain;
    watch->fd = fd;
    watch->events = events;
    watch->sink = sink;
    watch->user = user;
    watch->dead = false;
    chain->watches.push_back(watch);
    return watch;
}

void ILibChain_SetWatchEvents(ILibChain_Watch* watch, int events)
{
    watch->events = events;
}

void ILibChain_RemoveWatch(ILibChain_Watch* watch)
{
    if (watch == nullptr)
        return;
    watch->dead = true;
    watch->sink = nullptr;
    watch->chain->watchesDirty = true;
}

uint64_t ILibChain_NowMs(ILibBaseChain_t* chain)
{
    return chain->clock(chain->clockUser);
}

void ILibChain_SetClock(ILibBaseChain_t* chain, ILibChain_ClockFn clock, void* user)
{
    chain->clock = clock != nullptr ? clock : sMonotonicMs;
    chain->clockUser = clock != nullptr ? user : nullptr;
}

static void sCompactWatches(ILibBaseChain* chain)
{
    if (!chain->watchesDirty)
        return;
    size_t out = 0;
    for (size_t i = 0; i < chain->watches.size(); ++i) {
        ILibChain_Watch* w = chain->watches[i];
        if (w->dead)
            zoFree(w);
        else
            chain->watches[out++] = w;
    }
    chain->watches.resize(out);
    chain->watchesDirty = false;
}

static void sRunTasks(ILibBaseChain* chain, int aborted)
{
    std::deque<Task> batch;
    {
        std::lock_guard<std::mutex> lock(chain->mutex);
        batch.swap(chain->tasks);
    }
    for (const Task& t : batch)
        t.fn(t.user, aborted);
}

static void sOnePass(ILibBaseChain* chain)
{
    {
        std::lock_guard<std::mutex> lock(chain->mutex);
        if (!chain->pendingAdds.empty()) {
            chain->objects.insert(chain->objects.end(), chain->pendingAdds.begin(), chain->pendingAdds.end());
            chain->pendingAdds.clear();
        }
    }
    sRunTasks(chain, 0);

    ILibChain_PollSet* set = &chain->set;
    set->Clear();
    ILibChain_PollSet_Add(set, chain->wakeFd, ILibChain_Readable);
    int block = -1;
    for (size_t i = 0; i < chain->objects.size(); ++i) {
        ILibChain_Link* o = chain->objects[i];
        if (o->PreSelect)
            o->PreSelect(o, set, &block);
    }
    size_t watchCount = chain->watches.size();
    for (size_t i = 0; i < watchCount; ++i) {
        ILibChain_Watch* w = chain->watches[i];
        if (!w->dead && w->events != 0)
            ILibChain_PollSet_Add(set, w->fd, w->events);
    }
    if (chain->stopRequested.load())
        block = 0;
    {
        std::lock_guard<std::mutex> lock(chain->mutex);
        if (!chain->tasks.empty() || !chain->pendingAdds.empty())
            block = 0;
    }

    int n = poll(set->fds.data(), (nfds_t)set->fds.size(), block);
    if (n < 0 && errno != EINTR)
        zoLog(kzoLog_Error, 0, "ILibChain: poll failed (errno %d)\n", errno);
    if (n < 0)
        for (pollfd& p : set->fds)
            p.revents = 0;

    if (ILibChain_PollSet_Ready(set, chain->wakeFd) & ILibChain_Readable) {
        // Drain first, then allow the next wake-up: the other order can lose one.
        uint64_t value;
        ssize_t r = read(chain->wakeFd, &value, sizeof value);
        (void)r;
        chain->wakePending.store(false);
    }

    for (size_t i = 0; i < chain->objects.size(); ++i) {
        ILibChain_Link* o = chain->objects[i];
        if (o->PostSelect)
            o->PostSelect(o, n, set);
    }
    for (size_t i = 0; i < watchCount; ++i) {
        ILibChain_Watch* w = chain->watches[i];
        if (w->dead || w->events == 0)
            continue;
        int ready = ILibChain_PollSet_Ready(set, w->fd) & (w->events | ILibChain_Error);
        if (ready != 0 && w->sink != nullptr)
            w->sink(w->user, w->fd, ready);
    }
    sCompactWatches(chain);
}

void ILibStartChain(ILibBaseChain_t* chain)
{
    {
        std::lock_guard<std::mutex> lock(chain->mutex);
        zoAssertText(chain->phase == kPhase_Idle, "ILibStartChain: a chain runs once", __FILE__, __LINE__);
        chain->phase = kPhase_Running;
        chain->loopThread = std::this_thread::get_id();
        chain->started.store(true);
    }

    while (!chain->stopRequested.load())
        sOnePass(chain);

    {
        std::lock_guard<std::mutex> lock(chain->mutex);
        chain->phase = kPhase_Stopping;
        chain->tasksClosed = true;
        chain->objects.insert(chain->objects.end(), chain->pendingAdds.begin(), chain->pendingAdds.end());
        chain->pendingAdds.clear();
    }
    sRunTasks(chain, 1);

    // Stop hooks in order; objects that join meanwhile (from any thread) get theirs too.
    for (size_t stopped = 0;;) {
        {
            std::lock_guard<std::mutex> lock(chain->mutex);
            chain->objects.insert(chain->objects.end(), chain->pendingAdds.begin(), chain->pendingAdds.end());
            chain->pendingAdds.clear();
            if (stopped == chain->objects.size()) {
                chain->phase = kPhase_Destroying;
                break;
            }
        }
        ILibChain_Link* o = chain->objects[stopped++];
        if (o->Stop)
            o->Stop(o);
    }
    std::vector<ILibChain_Link*> objects;
    objects.swap(chain->objects);
    for (ILibChain_Link* o : objects)
        if (o->Destroy)
            o->Destroy(o);
    for (ILibChain_Link* o : objects)
        sFreeObject(o);

    for (ILibChain_Watch* w : chain->watches)
        zoFree(w);
    chain->watches.clear();
    zoTime_RemoveClockListener(sClockMoved, chain);
    close(chain->wakeFd);
    chain->~ILibBaseChain();
    zoFree(chain);
}
