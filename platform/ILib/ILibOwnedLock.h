#ifndef ILIB_ILIBOWNEDLOCK_H
#define ILIB_ILIBOWNEDLOCK_H

#include <atomic>
#include <mutex>
#include <thread>

// The lock the stack's tables and lists carry: re-entrant for the thread
// that holds it; an unlock by any other thread stops the process.
class ILibOwnedLock {
public:
    ILibOwnedLock() : mDepth(0) {}
    ILibOwnedLock(const ILibOwnedLock&) = delete;
    ILibOwnedLock& operator=(const ILibOwnedLock&) = delete;

    void Lock();
    // aFailure: the assertion text when the caller does not hold the lock.
    void UnLock(const char* aFailure);

private:
    std::recursive_mutex mMutex;
    std::atomic<std::thread::id> mOwner;
    int mDepth; // changed only by the holder
};

#endif
