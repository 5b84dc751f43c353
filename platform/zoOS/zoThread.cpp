#include "platform/zoOS/zoThread.h"

#include "platform/zoLog/zoDebug.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

struct zoThread {
    zoThreadDesc mDesc;
    char* mName;
    pthread_t mHandle;
    bool mStarted;
    bool mJoined;
};

namespace {

void* ThreadMain(void* aRecord)
{
    zoThread* thread = static_cast<zoThread*>(aRecord);
    if (thread->mName != nullptr)
        zoDebug_SetThreadName(thread->mName);
    thread->mDesc.mFunction(thread->mDesc.mArgument);
    return nullptr;
}

} // namespace

zoThread* zoThread_New(const zoThreadDesc* aDesc)
{
    if (aDesc == nullptr || aDesc->mFunction == nullptr) {
        zoLog(kzoLog_Error, 0, "zoThread_New: no thread function\n");
        return nullptr;
    }
    zoThread* thread = static_cast<zoThread*>(zoMallocZeroed(sizeof(zoThread)));
    thread->mDesc = *aDesc;
    thread->mName = zoStrdup(aDesc->mName);
    thread->mDesc.mName = thread->mName;
    return thread;
}

int zoThread_Run(zoThread* aThread)
{
    if (aThread == nullptr || aThread->mStarted)
        return -1;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (aThread->mDesc.mStackSize != 0) {
        size_t size = aThread->mDesc.mStackSize;
        if (size < static_cast<size_t>(PTHREAD_STACK_MIN))
            size = PTHREAD_STACK_MIN;
        pthread_attr_setstacksize(&attributes, size);
    }
    int result = pthread_create(&aThread->mHandle, &attributes, ThreadMain, aThread);
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        zoLog(kzoLog_Error, 0, "zoThread_Run: cannot start thread '%s' (%s)\n",
              aThread->mName != nullptr ? aThread->mName : "", strerror(result));
        return -1;
    }
    aThread->mStarted = true;
    return 0;
}

int zoThread_Wait(zoThread* aThread)
{
    if (aThread == nullptr || !aThread->mStarted || aThread->mJoined)
        return -1;
    if (pthread_equal(aThread->mHandle, pthread_self()))
        return -1;
    if (pthread_join(aThread->mHandle, nullptr) != 0)
        return -1;
    aThread->mJoined = true;
    return 0;
}

void zoThread_Delete(zoThread* aThread)
{
    if (aThread == nullptr)
        return;
    if (aThread->mStarted && !aThread->mJoined) {
        if (pthread_equal(aThread->mHandle, pthread_self()))
            pthread_detach(aThread->mHandle);
        else
            zoThread_Wait(aThread);
    }
    zoFree(aThread->mName);
    zoFree(aThread);
}

void zoThread_Sleep(uint32_t aMilliseconds)
{
    timespec remaining;
    remaining.tv_sec = static_cast<time_t>(aMilliseconds / 1000);
    remaining.tv_nsec = static_cast<long>(aMilliseconds % 1000) * 1000000L;
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

uint32_t zoThread_GetPID()
{
    return static_cast<uint32_t>(getpid());
}
