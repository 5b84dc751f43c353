#ifndef ZO_ZOCONDITION_H
#define ZO_ZOCONDITION_H

#include <atomic>
#include <cstdint>
#include <pthread.h>

// An auto-reset event. Signal sets it and wakes one waiter; a wait returns at
// once when it is set and clears it. A signal sent while nobody waits is thus
// remembered for the next wait; several such signals count as one.
class zoCondition {
public:
    enum { kInfinite = 0xFFFFFFFFu };

    zoCondition();
    ~zoCondition();
    zoCondition(const zoCondition&) = delete;
    zoCondition& operator=(const zoCondition&) = delete;

    // Wakes after giving the mutex back; the destructor waits for a signaller
    // still inside, so a waiter may destroy the condition once woken.
    void Signal();
    // Waits until signalled, at most aMilliseconds of real time (kInfinite:
    // forever). True when signalled, false on time-out.
    bool Wait(uint32_t aMilliseconds = kInfinite);
    // Forgets a remembered signal.
    void Reset();

private:
    pthread_mutex_t mMutex;
    pthread_cond_t mCond;
    bool mSignalled;
    std::atomic<int> mSignallers{0};  // inside Signal
};

#endif
