#include "platform/zo/zoCondition.h"

#include "platform/zoOS/zoWaitClock.h"

zoCondition::zoCondition() : mSignalled(false)
{
    pthread_mutex_init(&mMutex, nullptr);
    zoWaitClock_InitCondition(&mCond);
}

zoCondition::~zoCondition()
{
    pthread_cond_destroy(&mCond);
    pthread_mutex_destroy(&mMutex);
}

void zoCondition::Signal()
{
    pthread_mutex_lock(&mMutex);
    mSignalled = true;
    pthread_cond_signal(&mCond);
    pthread_mutex_unlock(&mMutex);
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
