#include "platform/zo/zoCondition.h"

#include "platform/zoOS/zoWaitClock.h"

#include <sched.h>

zoCondition::zoCondition() : mSignalled(false)
{
    // Held only for a flag: a contender spins briefly rather than sleeps.
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
#ifdef PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
#endif
    pthread_mutex_init(&mMutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    zoWaitClock_InitCondition(&mCond);
}

zoCondition::~zoCondition()
{
    // A signaller whose signal a waiter has already taken may still be about
    // to wake the condition: it goes first.
    while (mSignallers.load(std::memory_order_acquire) != 0)
        sched_yield();
    pthread_cond_destroy(&mCond);
    pthread_mutex_destroy(&mMutex);
}

void zoCondition::Signal()
{
    mSignallers.fetch_add(1, std::memory_order_relaxed);
    pthread_mutex_lock(&mMutex);
    mSignalled = true;
    pthread_mutex_unlock(&mMutex);
    // After the unlock: the woken waiter does not block again on the mutex.
    pthread_cond_signal(&mCond);
    mSignallers.fetch_sub(1, std::memory_order_release);
}

bool zoCondition::Wait(uint32_t aMilliseconds)
{
    timespec deadline = zoWaitClock_Deadline(aMilliseconds);
    pthread_mutex_lock(&mMutex);
    while (!mSignalled) {
        if (aMilliseconds == kInfinite)
            pthread_cond_wait(&mCond, &mMutex);
        else if (pthread_cond_timedwait(&mCond, &mMutex, &deadline) != 0)
            break;
    }
    bool signalled = mSignalled;
    mSignalled = false;
    pthread_mutex_unlock(&mMutex);
    return signalled;
}

void zoCondition::Reset()
{
    pthread_mutex_lock(&mMutex);
    mSignalled = false;
    pthread_mutex_unlock(&mMutex);
}
