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
    uint64_t mDue;
    uint64_t mSeq;
    void* mKey;
    ILibLifeTime_Callback mCallback;
    ILibLifeTime_Callback mDestroy;

    bool operator<(const Timer& aOther) const { return mDue != aOther.mDue ? mDue < aOther.mDue : mSeq < aOther.mSeq; }
};

struct Impl {
    std::mutex mMutex;
    std::set<Timer> mTimers;
    uint64_t mNextSeq = 0;
};

} // namespace

struct ILibLifeTime {
    ILibChain_Link mLink;
    Impl* mImpl;
};

static uint64_t AddClamped(uint64_t aNow, int64_t aMs)
{
    if (aMs <= 0)
        return aNow;
    uint64_t delta = (uint64_t)aMs;
    uint64_t max = std::numeric_limits<uint64_t>::max();
    return delta > max - aNow ? max : aNow + delta;
}

static void Flush(ILibLifeTime* aLt)
{
    std::set<Timer> removed;
    {
        std::lock_guard<std::mutex> lock(aLt->mImpl->mMutex);
        removed.swap(aLt->mImpl->mTimers);
    }
    for (const Timer& t : removed)
        if (t.mDestroy)
            t.mDestroy(t.mKey);
}

static void PreSelect(void* aObject, ILibChain_PollSet*, int* aBlockTimeMs)
{
    ILibLifeTime* lt = static_cast<ILibLifeTime*>(aObject);
    Impl* impl = lt->mImpl;
    uint64_t now = ILibChain_NowMs(lt->mLink.Chain);
    uint64_t seqLimit;
    {
        std::lock_guard<std::mutex> lock(impl->mMutex);
        seqLimit = impl->mNextSeq; // timers armed by callbacks of this pass wait for the next one
    }
    bool fired = false;
    for (;;) {
        Timer t;
        {
            std::lock_guard<std::mutex> lock(impl->mMutex);
            auto it = impl->mTimers.begin();
            while (it != impl->mTimers.end() && it->mDue <= now && it->mSeq >= seqLimit)
                ++it;
            if (it == impl->mTimers.end() || it->mDue > now)
                break;
            t = *it;
            impl->mTimers.erase(it);
        }
        fired = true;
        if (t.mCallback)
            t.mCallback(t.mKey);
    }
    std::lock_guard<std::mutex> lock(impl->mMutex);
    if (fired) {
        *aBlockTimeMs = 0;
        return;
    }
    if (impl->mTimers.empty())
        return;
    uint64_t due = impl->mTimers.begin()->mDue;
    uint64_t wait = due > now ? due - now : 0;
    if (wait > (uint64_t)std::numeric_limits<int>::max())
        wait = (uint64_t)std::numeric_limits<int>::max();
    if (*aBlockTimeMs < 0 || (uint64_t)*aBlockTimeMs > wait)
        *aBlockTimeMs = (int)wait;
}

static void Stop(void* aObject)
{
    Flush(static_cast<ILibLifeTime*>(aObject));
}

static void Destroy(void* aObject)
{
    ILibLifeTime* lt = static_cast<ILibLifeTime*>(aObject);
    Flush(lt);
    lt->mImpl->~Impl();
    zoFree(lt->mImpl);
    lt->mImpl = nullptr;
}

ILibLifeTime_t* ILibCreateLifeTime(ILibBaseChain_t* aChain)
{
    ILibLifeTime* lt = static_cast<ILibLifeTime*>(zoMallocZeroed(sizeof(ILibLifeTime)));
    lt->mImpl = new (zoMalloc(sizeof(Impl))) Impl();
    lt->mLink.PreSelect = PreSelect;
    lt->mLink.Stop = Stop;
    lt->mLink.Destroy = Destroy;
    ILibAddToChain(aChain, lt);
    return lt;
}

void ILibLifeTime_AddEx(ILibLifeTime_t* aLifetime, void* aKey, int64_t aMs, ILibLifeTime_Callback aCallback,
                        ILibLifeTime_Callback aDestroy)
{
    zoAssert(aLifetime != nullptr && aLifetime->mImpl != nullptr);
    uint64_t due = AddClamped(ILibChain_NowMs(aLifetime->mLink.Chain), aMs);
    std::lock_guard<std::mutex> lock(aLifetime->mImpl->mMutex);
    aLifetime->mImpl->mTimers.insert(Timer{due, aLifetime->mImpl->mNextSeq++, aKey, aCallback, aDestroy});
    if (!ILibChain_IsOnChainThread(aLifetime->mLink.Chain))
        ILibForceUnBlockChain(aLifetime->mLink.Chain); // under the lock: the chain outlives it
}

void ILibLifeTime_AddEx_NoDebug(ILibLifeTime_t* aLifetime, void* aKey, int64_t aMs, ILibLifeTime_Callback aCallback,
                                ILibLifeTime_Callback aDestroy)
{
    ILibLifeTime_AddEx(aLifetime, aKey, aMs, aCallback, aDestroy);
}

void ILibLifeTime_Add(ILibLifeTime_t* aLifetime, void* aKey, int64_t aSeconds, ILibLifeTime_Callback aCallback,
                      ILibLifeTime_Callback aDestroy)
{
    const int64_t maxSeconds = std::numeric_limits<int64_t>::max() / 1000;
    int64_t ms = aSeconds > maxSeconds ? std::numeric_limits<int64_t>::max() : aSeconds * 1000;
    ILibLifeTime_AddEx(aLifetime, aKey, ms, aCallback, aDestroy);
}

int ILibLifeTime_Remove(ILibLifeTime_t* aLifetime, void* aKey)
{
    std::vector<Timer> removed;
    {
        std::lock_guard<std::mutex> lock(aLifetime->mImpl->mMutex);
        for (auto it = aLifetime->mImpl->mTimers.begin(); it != aLifetime->mImpl->mTimers.end();) {
            if (it->mKey == aKey) {
                removed.push_back(*it);
                it = aLifetime->mImpl->mTimers.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const Timer& t : removed)
        if (t.mDestroy)
            t.mDestroy(t.mKey);
    return (int)removed.size();
}

int ILibLifeTime_Has(ILibLifeTime_t* aLifetime, void* aKey)
{
    std::lock_guard<std::mutex> lock(aLifetime->mImpl->mMutex);
    for (const Timer& t : aLifetime->mImpl->mTimers)
        if (t.mKey == aKey)
            return 1;
    return 0;
}

int ILibLifeTime_Count(ILibLifeTime_t* aLifetime)
{
    std::lock_guard<std::mutex> lock(aLifetime->mImpl->mMutex);
    return (int)aLifetime->mImpl->mTimers.size();
}

void ILibLifeTime_Flush(ILibLifeTime_t* aLifetime)
{
    Flush(aLifetime);
}
