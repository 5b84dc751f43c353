#ifndef ZO_ZOQUERYMANAGER_H
#define ZO_ZOQUERYMANAGER_H

#include "platform/zo/zoQuery.h"

#include <cstdint>
#include <pthread.h>

struct zoQueryManagerQueue;

// A thread-safe queue of queries, handed out in arrival order. Typically one
// worker thread loops on WaitForQuery and GetQuery and calls each taken
// query's Done; other threads AddQuery.
class zoQueryManager {
public:
    enum { kInfinite = 0xFFFFFFFFu };

    zoQueryManager();
    // Queries never taken are ended with their Done.
    virtual ~zoQueryManager() { Finish(); }
    zoQueryManager(const zoQueryManager&) = delete;
    zoQueryManager& operator=(const zoQueryManager&) = delete;

    // Takes ownership: InitQuery, queue, SignalQueryToProcess.
    void AddQuery(zoQuery* aQuery);
    // Waits until a query is queued or Stop was called, at most aMilliseconds
    // (kInfinite: forever). True when a query is queued.
    bool WaitForQuery(uint32_t aMilliseconds);
    // The oldest queued query (now the caller's), or null when none.
    zoQuery* GetQuery();
    // Wakes every waiter; from now on WaitForQuery no longer blocks.
    void Stop();
    bool IsStopped();

    // Wakes a waiter; called once per added query.
    virtual void SignalQueryToProcess() { WakeWaiters(); }
    // Called on each query as it is added; does nothing here.
    virtual void InitQuery(zoQuery*) {}

private:
    void Finish();
    void WakeWaiters();

    pthread_mutex_t mMutex;
    pthread_cond_t mCond;
    zoQueryManagerQueue* mQueue;
    bool mStopped;
};

#endif
