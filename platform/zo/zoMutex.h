#ifndef ZO_ZOMUTEX_H
#define ZO_ZOMUTEX_H

#include <pthread.h>

#include <atomic>

#include "platform/zoLog/zoExport.h"

// A recursive mutex: the thread that holds it may lock it again and must
// unlock it as many times.
class ONDEX_API zoMutex {
public:
    zoMutex();
    ~zoMutex();
    zoMutex(const zoMutex&) = delete;
    zoMutex& operator=(const zoMutex&) = delete;

    void Lock();
    // True when taken without waiting.
    bool TryLock();
    void Unlock();
    // Stops the process unless the calling thread holds the mutex.
    void AssertLocked() const;
    // True when the calling thread holds the mutex.
    bool IsLockedByMe() const;

private:
    void Taken();

    pthread_mutex_t mMutex;
    // The holder (0 when free) and its depth; the depth is only touched by
    // the holder.
    std::atomic<pthread_t> mOwner;
    int mDepth;
};

#endif
