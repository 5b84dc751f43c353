#include "platform/zo/zoMutex.h"

#include "platform/zoLog/zoAssert.h"

zoMutex::zoMutex()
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
}

bool zoMutex::TryLock()
{
    return pthread_mutex_trylock(&mMutex) == 0;
}

void zoMutex::Unlock()
{
    // A recursive mutex refuses an unlock by a thread that does not hold it.
    if (pthread_mutex_unlock(&mMutex) != 0)
        zoFatalError("zoMutex: unlock by a thread that does not hold the lock");
}
