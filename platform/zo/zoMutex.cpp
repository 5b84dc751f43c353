#include "platform/zo/zoMutex.h"

#include "platform/zoLog/zoAssert.h"

zoMutex::zoMutex() : mOwner(0), mDepth(0)
{
    // The depth is kept here, so the underlying mutex need not be recursive:
    // an adaptive one spins a little before it sleeps, which suits the short
    // sections two threads hand to each other.
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
#ifdef PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
#endif
    pthread_mutex_init(&mMutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

zoMutex::~zoMutex()
{
    pthread_mutex_destroy(&mMutex);
}

void zoMutex::Lock()
{
    if (IsLockedByMe()) {
        ++mDepth;
        return;
    }
    if (pthread_mutex_lock(&mMutex) != 0)
        zoFatalError("zoMutex: lock failed");
    Taken();
}

void zoMutex::Taken()
{
    mDepth = 1;
    mOwner.store(pthread_self(), std::memory_order_relaxed);
}

bool zoMutex::TryLock()
{
    if (IsLockedByMe()) {
        ++mDepth;
        return true;
    }
    if (pthread_mutex_trylock(&mMutex) != 0)
        return false;
    Taken();
    return true;
}

void zoMutex::Unlock()
{
    if (!IsLockedByMe())
        zoFatalError("zoMutex: unlock by a thread that does not hold the lock");
    if (--mDepth != 0)
        return;
    mOwner.store(0, std::memory_order_relaxed);
    pthread_mutex_unlock(&mMutex);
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
