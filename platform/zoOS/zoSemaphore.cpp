#include "platform/zoOS/zoSemaphore.h"

#include "platform/zoLog/zoMemory.h"
#include "platform/zoOS/zoWaitClock.h"

#include <pthread.h>

struct zoSemaphore {
    pthread_mutex_t mMutex;
    pthread_cond_t mCond;
    uint32_t mCount;
};

zoSemaphore* zoSemaphore_New(uint32_t aCount)
{
    zoSemaphore* semaphore = static_cast<zoSemaphore*>(zoMallocZeroed(sizeof(zoSemaphore)));
    pthread_mutex_init(&semaphore->mMutex, nullptr);
    zoWaitClock_InitCondition(&semaphore->mCond);
    semaphore->mCount = aCount;
    return semaphore;
}

void zoSemaphore_Delete(zoSemaphore* aSemaphore)
{
    if (aSemaphore == nullptr)
        return;
    pthread_cond_destroy(&aSemaphore->mCond);
    pthread_mutex_destroy(&aSemaphore->mMutex);
    zoFree(aSemaphore);
}

void zoSemaphore_Wait(zoSemaphore* aSemaphore)
{
    zoSemaphore_TimedWait(aSemaphore, kzoSemaphore_Infinite);
}

int zoSemaphore_TimedWait(zoSemaphore* aSemaphore, uint32_t aMilliseconds)
{
    timespec deadline = zoWaitClock_Deadline(aMilliseconds);
    pthread_mutex_lock(&aSemaphore->mMutex);
    while (aSemaphore->mCount == 0) {
        if (aMilliseconds == kzoSemaphore_Infinite) {
            pthread_cond_wait(&aSemaphore->mCond, &aSemaphore->mMutex);
        } else if (pthread_cond_timedwait(&aSemaphore->mCond, &aSemaphore->mMutex, &deadline) != 0 &&
                   aSemaphore->mCount == 0) {
            pthread_mutex_unlock(&aSemaphore->mMutex);
            return -1;
        }
    }
    --aSemaphore->mCount;
    pthread_mutex_unlock(&aSemaphore->mMutex);
    return 0;
}

void zoSemaphore_Post(zoSemaphore* aSemaphore)
{
    pthread_mutex_lock(&aSemaphore->mMutex);
    ++aSemaphore->mCount;
    pthread_cond_signal(&aSemaphore->mCond);
    pthread_mutex_unlock(&aSemaphore->mMutex);
}
