#include "platform/ILib/ILibLifeTime.h"

#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoMemory.h"

#include <limits>
#include <mutex>
#include <new>
#include <set>
#include <vector>

namespace {

struct Timer {
    uint64_t due;
    uint64_t seq;
    void* key;
    ILibLifeTime_Callback callback;
    ILibLifeTime_Callback destroy;

    bool operator<(const Timer& other) const
    {
        return due != other.due ? due < other.due : seq < other.seq;
    }
};

struct Impl {
    std::mutex mutex;
    std::set<Timer> timers;
    uint64_t nextSeq = 0;
};

} // namespace

struct ILibLifeTime {
    ILibChain_Link link;
    Impl* impl;
};

static uint64_t sAddClamped(uint64_t now, int64_t ms)
{
    if (ms <= 0)
        return now;
    uint64_t delta = (uint64_t)ms;
    uint64_t max = std::numeric_limits<uint64_t>::max();
    return delta > max - now ? max : now + delta;
}

static void sFlush(ILibLifeTime* lt)
{
    std::set<Timer> removed;
    {
        std::lock_guard<std::mutex> lock(lt->impl->mutex);
        removed.swap(lt->impl->timers);
    }
    for (const Timer& t : removed)
        if (t.destroy)
            t.destroy(t.key);
}

static void sPreSelect(void* object, ILibChain_PollSet*, int* blockTimeMs)
{
    ILibLifeTime* lt = static_cast<ILibLifeTime*>(object);
    Impl* impl = lt->impl;
    uint64_t now = ILibChain_NowMs(lt->link.Chain);
    uint64_t seqLimit;
    {
        std::lock_guard<std::mutex> lock(impl->mutex);
        seqLimit = impl->nextSeq; // timers armed by callbacks of this pass wait for the next one
    }
    bool fired = false;
    for (;;) {
        Timer t;
        {
            std::lock_guard<std::mutex> lock(impl->mutex);
            auto it = impl->timers.begin();
            while (it != impl->timers.end() && it->due <= now && it->seq >= seqLimit)
                ++it;
            if (it == impl->timers.end() || it->due > now)
                break;
            t = *it;
            impl->timers.erase(it);
        }
        fired = true;
        if (t.callback)
            t.callback(t.key);
    }
    std::lock_guard<std::mutex> lock(impl->mutex);
    if (fired) {
        *blockTimeMs = 0;
        return;
    }
    if (impl->timers.empty())
        return;
    uint64_t due = impl->timers.begin()->due;
    uint64_t wait = due > now ? due - now : 0;
    if (wait > (uint64_t)std::numeric_limits<int>::max())
        wait = (uint64_t)std::numeric_limits<int>::max();
    if (*blockTimeMs < 0 || (uint64_t)*blockTimeMs > wait)
        *blockTimeMs = (int)wait;
}

static void sStop(void* object)
{
    sFlush(static_cast<ILibLifeTime*>(object));
}

static void sDestroy(void* object)
{
    ILibLifeTime* lt = static_cast<ILibLifeTime*>(object);
    sFlush(lt);
    lt->impl->~Impl();
    zoFree(lt->impl);
    lt->impl = nullptr;
}

ILibLifeTime_t* ILibCreateLifeTime(ILibBaseChain_t* chain)
{
    ILibLifeTime* lt = static_cast<ILibLifeTime*>(zoMallocZeroed(sizeof(ILibLifeTime)));
    lt->impl = new (zoMalloc(sizeof(Impl))) Impl();
    lt->link.PreSelect = sPreSelect;
    lt->link.Stop = sStop;
    lt->link.Destroy = sDestroy;
    ILibAddToChain(chain, lt);
    return lt;
}

void ILibLifeTime_AddEx(ILibLifeTime_t* lifetime, void* key, int64_t ms, ILibLifeTime_Callback callback,
                        ILibLifeTime_Callback destroy)
{
    zoAssert(lifetime != nullptr && lifetime->impl != nullptr);
    uint64_t due = sAddClamped(ILibChain_NowMs(lifetime->link.Chain), ms);
    std::lock_guard<std::mutex> lock(lifetime->impl->mutex);
    lifetime->impl->timers.insert(Timer{due, lifetime->impl->nextSeq++, key, callback, destroy});
    if (!ILibChain_IsOnChainThread(lifetime->link.Chain))
        ILibForceUnBlockChain(lifetime->link.Chain); // under the lock: the chain outlives it
}

void ILibLifeTime_AddEx_NoDebug(ILibLifeTime_t* lifetime, void* key, int64_t ms, ILibLifeTime_Callback callback,
                                ILibLifeTime_Callback destroy)
{
    ILibLifeTime_AddEx(lifetime, key, ms, callback, destroy);
}

void ILibLifeTime_Add(ILibLifeTime_t* lifetime, void* key, int64_t seconds, ILibLifeTime_Callback callback,
                      ILibLifeTime_Callback destroy)
{
    const int64_t maxSeconds = std::numeric_limits<int64_t>::max() / 1000;
    int64_t ms = seconds > maxSeconds ? std::numeric_limits<int64_t>::max() : seconds * 1000;
    ILibLifeTime_AddEx(lifetime, key, ms, callback, destroy);
}

int ILibLifeTime_Remove(ILibLifeTime_t* lifetime, void* key)
{
    std::vector<Timer> removed;
    {
        std::lock_guard<std::mutex> lock(lifetime->impl->mutex);
        for (auto it = lifetime->impl->timers.begin(); it != lifetime->impl->timers.end();) {
            if (it->key == key) {
                removed.push_back(*it);
                it = lifetime->impl->timers.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const Timer& t : removed)
        if (t.destroy)
            t.destroy(t.key);
    return (int)removed.size();
}

int ILibLifeTime_Has(ILibLifeTime_t* lifetime, void* key)
{
    std::lock_guard<std::mutex> lock(lifetime->impl->mutex);
    for (const Timer& t : lifetime->impl->timers)
        if (t.key == key)
            return 1;
    return 0;
}

int ILibLifeTime_Count(ILibLifeTime_t* lifetime)
{
    std::lock_guard<std::mutex> lock(lifetime->impl->mutex);
    return (int)lifetime->impl->timers.size();
}

void ILibLifeTime_Flush(ILibLifeTime_t* lifetime)
{
    sFlush(lifetime);
}
