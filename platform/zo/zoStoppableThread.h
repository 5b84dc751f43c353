#ifndef ZO_ZOSTOPPABLETHREAD_H
#define ZO_ZOSTOPPABLETHREAD_H

#include "platform/zoOS/zoThread.h"

#include <cstdint>
#include <pthread.h>

// A thread object with a stop request. Subclasses implement OnRun and poll
// TestExit (or sleep with ThreadSleep, which a stop request cuts short).
//
// Life: ThreadCreate makes the system thread, which waits; Go lets it run
// Entry, which calls OnRun; ThreadCancel asks it to stop; ThreadWaitTerminate
// waits for it. The destructor cancels and waits for a thread still alive,
// but a subclass whose OnRun uses its own members must terminate the thread
// in its own destructor.
class zoStoppableThread {
public:
    // aStackSize: bytes, 0 for the system's default.
    zoStoppableThread(const char* aName, uint32_t aStackSize);
    virtual ~zoStoppableThread() { Finish(); }
    zoStoppableThread(const zoStoppableThread&) = delete;
    zoStoppableThread& operator=(const zoStoppableThread&) = delete;

    // Creates the system thread; 0 on success, non-zero on failure or when it
    // exists already.
    int ThreadCreate();

    // Lets the created thread run. aPriority is the priority class; 3 is the
    // normal class, the only one this platform offers (others are reported
    // and run as normal). Does nothing without a created thread or when
    // called again.
    virtual void Go(int aPriority) { DoGo(aPriority); }
    // True once a stop was requested.
    virtual bool TestExit() { return StopRequested(); }
    // The thread's work.
    virtual void OnRun() = 0;
    // Requests the stop and wakes ThreadSleep. A thread created but never
    // started then ends without running OnRun.
    virtual void ThreadCancel() { RequestStop(); }
    // A user value kept for the subclass (ThreadGetData).
    virtual void ThreadSetData(void* aData) { mData = aData; }
    // Runs on the new thread: names it, then OnRun.
    virtual void Entry()
    {
        NameThread();
        OnRun();
    }

    void* ThreadGetData() const { return mData; }
    // Waits until the thread has ended (at once when there is none).
    void ThreadWaitTerminate();
    // Sleeps aMilliseconds of real time or until a stop request; true when
    // the full time passed.
    bool ThreadSleep(uint32_t aMilliseconds);
    const char* ThreadName() const { return mName; }

private:
    void Finish();
    void DoGo(int aPriority);
    bool StopRequested();
    void RequestStop();
    void NameThread();
    static void sThreadFunc(void* aSelf);

    char mName[32];
    uint32_t mStackSize;
    zoThread* mThread;
    void* mData;
    pthread_mutex_t mMutex;
    pthread_cond_t mCond;
    bool mStarted;
    bool mStop;
};

#endif
