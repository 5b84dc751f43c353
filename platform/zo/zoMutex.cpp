#include "platform/zo/zoMutex.h"

#include "platform/zoLog/zoAssert.h"

zoMutex::zoMutex() : mOwner(0), mDepth(0)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mMutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

zoMutex::~zoMutex()
{
    pthread_mutex_destroy(&mMutex);
}

void zoMutex::Lock()
{
    if (pthread_mutex_lock(&mMutex) != 0)
        zoFatalError("zoMutex: lock failed");
    Taken();
}

void zoMutex::Taken()
{
    if (mDepth++ == 0)
        mOwner.store(pthread_self(), std::memory_order_relaxed);
}

bool zoMutex::TryLock()
{
    if (pthread_mutex_trylock(&mMutex) != 0)
        return false;
    Taken();
    return true;
}

void zoMutex::Unlock()
{
    if (IsLockedByMe() && --mDepth == 0)
        mOwner.store(0, std::memory_order_relaxed);
    // A recursive mutex refuses an unlock by a thread that does not hold it.
    if (pthread_mutex_unlock(&mMutex) != 0)
        zoFatalError("zoMutex: unlock by a thread that does not hold the lock");
}

bool zoMutex::IsLockedByMe() const
{
    pthread_t owner = mOwner.load(std::memory_order_relaxed);
    return owner != 0 && pthread_equal(owner, pthread_self());
}

void zoMutex::AssertLocked() const
{
    zoAssertText(IsLockedByMe(), "zoMutex::AssertLocked", "platform/zo/zoMutex", __LINE__);
}
