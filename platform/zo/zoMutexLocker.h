#ifndef ZO_ZOMUTEXLOCKER_H
#define ZO_ZOMUTEXLOCKER_H

#include "platform/zo/zoMutex.h"

// Holds a mutex for the locker's scope. A null mutex is allowed (no lock).
class zoMutexLocker {
public:
    explicit zoMutexLocker(zoMutex& aMutex) : mMutex(&aMutex) { mMutex->Lock(); }
    explicit zoMutexLocker(zoMutex* aMutex) : mMutex(aMutex)
    {
        if (mMutex != nullptr)
            mMutex->Lock();
    }
    ~zoMutexLocker()
    {
        if (mMutex != nullptr)
            mMutex->Unlock();
    }
    zoMutexLocker(const zoMutexLocker&) = delete;
    zoMutexLocker& operator=(const zoMutexLocker&) = delete;

private:
    zoMutex* mMutex;
};

#endif
