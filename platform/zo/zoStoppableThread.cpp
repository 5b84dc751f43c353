#include "platform/zo/zoStoppableThread.h"

#include "platform/zoLog/zoDebug.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoOS/zoWaitClock.h"

#include <cstring>

zoStoppableThread::zoStoppableThread(const char* aName, uint32_t aStackSize)
    : mStackSize(aStackSize), mThread(nullptr), mData(nullptr), mStarted(false), mStop(false)
{
    mName[0] = '\0';
    if (aName != nullptr) {
        strncpy(mName, aName, sizeof mName - 1);
        mName[sizeof mName - 1] = '\0';
    }
    pthread_mutex_init(&mMutex, nullptr);
    zoWaitClock_InitCondition(&mCond);
}

void zoStoppableThread::Finish()
{
    if (mThread != nullptr) {
        RequestStop();
        ThreadWaitTerminate();
    }
    pthread_cond_destroy(&mCond);
    pthread_mutex_destroy(&mMutex);
}

int zoStoppableThread::ThreadCreate()
{
    if (mThread != nullptr)
        return -1;
    pthread_mutex_lock(&mMutex);
    mStarted = false;
    mStop = false;
    pthread_mutex_unlock(&mMutex);
    zoThreadDesc desc = {};
    desc.mFunction = sThreadFunc;
    desc.mArgument = this;
    desc.mName = mName;
    desc.mStackSize = mStackSize;
    mThread = zoThread_New(&desc);
    if (mThread == nullptr)
        return -1;
    if (zoThread_Run(mThread) != 0) {
        zoThread_Delete(mThread);
        mThread = nullptr;
        return -1;
    }
    return 0;
}

void zoStoppableThread::DoGo(int aPriority)
{
    if (aPriority != 3)
        zoLog(kzoLog_Warning, 0, "zoStoppableThread '%s': priority class %d not offered, running as normal\n",
              mName, aPriority);
    pthread_mutex_lock(&mMutex);
    if (mThread != nullptr && !mStarted) {
        mStarted = true;
        pthread_cond_broadcast(&mCond);
    }
    pthread_mutex_unlock(&mMutex);
}

bool zoStoppableThread::StopRequested()
{
    pthread_mutex_lock(&mMutex);
    bool stop = mStop;
    pthread_mutex_unlock(&mMutex);
    return stop;
}

void zoStoppableThread::RequestStop()
{
    pthread_mutex_lock(&mMutex);
    mStop = true;
    pthread_cond_broadcast(&mCond);
    pthread_mutex_unlock(&mMutex);
}

void zoStoppableThread::NameThread()
{
    if (mName[0] != '\0')
        zoDebug_SetThreadName(mName);
}

void zoStoppableThread::ThreadWaitTerminate()
{
    if (mThread == nullptr)
        return;
    zoThread_Wait(mThread);
    zoThread_Delete(mThread);
    mThread = nullptr;
}

bool zoStoppableThread::ThreadSleep(uint32_t aMilliseconds)
{
    timespec deadline = zoWaitClock_Deadline(aMilliseconds);
    pthread_mutex_lock(&mMutex);
    bool timedOut = false;
    while (!mStop && !timedOut)
        timedOut = pthread_cond_timedwait(&mCond, &mMutex, &deadline) != 0;
    bool full = !mStop;
    pthread_mutex_unlock(&mMutex);
    return full;
}

void zoStoppableThread::sThreadFunc(void* aSelf)
{
    zoStoppableThread* self = static_cast<zoStoppableThread*>(aSelf);
    pthread_mutex_lock(&self->mMutex);
    while (!self->mStarted && !self->mStop)
        pthread_cond_wait(&self->mCond, &self->mMutex);
    bool run = self->mStarted && !self->mStop;
    pthread_mutex_unlock(&self->mMutex);
    if (run)
        self->Entry();
}
