#ifndef ZOOS_ZOWAITCLOCK_H
#define ZOOS_ZOWAITCLOCK_H

#include <cstdint>
#include <pthread.h>
#include <ctime>

// Real-time waits of this layer: condition variables that time out on the
// system's monotonic clock, so that setting the wall clock does not stretch
// or cut a wait.

// Initialises a condition variable bound to the monotonic clock.
void zoWaitClock_InitCondition(pthread_cond_t* aCond);
// The monotonic moment aMilliseconds from now (for pthread_cond_timedwait).
timespec zoWaitClock_Deadline(uint32_t aMilliseconds);

#endif
