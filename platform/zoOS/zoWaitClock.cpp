#include "platform/zoOS/zoWaitClock.h"

void zoWaitClock_InitCondition(pthread_cond_t* aCond)
{
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(aCond, &attributes);
    pthread_condattr_destroy(&attributes);
}

timespec zoWaitClock_Deadline(uint32_t aMilliseconds)
{
    timespec deadline = {};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(aMilliseconds / 1000);
    deadline.tv_nsec += static_cast<long>(aMilliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}
