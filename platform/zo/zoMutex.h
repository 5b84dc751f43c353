#ifndef ZO_ZOMUTEX_H
#define ZO_ZOMUTEX_H

#include <pthread.h>

// A recursive mutex: the thread that holds it may lock it again and must
// unlock it as many times.
class zoMutex {
public:
    zoMutex();
    ~zoMutex();
    zoMutex(const zoMutex&) = delete;
    zoMutex& operator=(const zoMutex&) = delete;

    void Lock();
    // True when taken without waiting.
    bool TryLock();
    void Unlock();

private:
    pthread_mutex_t mMutex;
};

#endif
