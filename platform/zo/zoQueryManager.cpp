#include "platform/zo/zoQueryManager.h"

#include "platform/zoOS/zoWaitClock.h"

#include <deque>

struct zoQueryManagerQueue {
    std::deque<zoQuery*> mQueries;
};

zoQueryManager::zoQueryManager() : mQueue(new zoQueryManagerQueue), mStopped(false)
{
    pthread_mutex_init(&mMutex, nullptr);
    zoWaitClock_InitCondition(&mCond);
}

void zoQueryManager::Finish()
{
    for (;;) {
        zoQuery* query = GetQuery();
        if (query == nullptr)
            break;
        query->Done();
    }
    delete mQueue;
    pthread_cond_destroy(&mCond);
    pthread_mutex_destroy(&mMutex);
}

void zoQueryManager::AddQuery(zoQuery* aQuery)
{
    if (aQuery == nullptr)
        return;
    InitQuery(aQuery);
    pthread_mutex_lock(&mMutex);
    mQueue->mQueries.push_back(aQuery);
    pthread_mutex_unlock(&mMutex);
    SignalQueryToProcess();
}

bool zoQueryManager::WaitForQuery(uint32_t aMilliseconds)
{
    timespec deadline = zoWaitClock_Deadline(aMilliseconds);
    pthread_mutex_lock(&mMutex);
    while (mQueue->mQueries.empty() && !mStopped) {
        if (aMilliseconds == kInfinite)
            pthread_cond_wait(&mCond, &mMutex);
        else if (pthread_cond_timedwait(&mCond, &mMutex, &deadline) != 0)
            break;
    }
    bool queued = !mQueue->mQueries.empty();
    pthread_mutex_unlock(&mMutex);
    return queued;
}

zoQuery* zoQueryManager::GetQuery()
{
    pthread_mutex_lock(&mMutex);
    zoQuery* query = nullptr;
    if (!mQueue->mQueries.empty()) {
        query = mQueue->mQueries.front();
        mQueue->mQueries.pop_front();
    }
    pthread_mutex_unlock(&mMutex);
    return query;
}

void zoQueryManager::Stop()
{
    pthread_mutex_lock(&mMutex);
    mStopped = true;
    pthread_cond_broadcast(&mCond);
    pthread_mutex_unlock(&mMutex);
}

bool zoQueryManager::IsStopped()
{
    pthread_mutex_lock(&mMutex);
    bool stopped = mStopped;
    pthread_mutex_unlock(&mMutex);
    return stopped;
}

void zoQueryManager::WakeWaiters()
{
    pthread_mutex_lock(&mMutex);
    pthread_cond_broadcast(&mCond);
    pthread_mutex_unlock(&mMutex);
}
