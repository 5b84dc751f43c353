#ifndef ZOOS_ZOSEMAPHORE_H
#define ZOOS_ZOSEMAPHORE_H

#include <cstdint>

// Counting semaphores. Not re-entrant: with count 1, a second wait from the
// thread that already took it blocks like any other.

typedef struct zoSemaphore zoSemaphore;

enum { kzoSemaphore_Infinite = 0xFFFFFFFFu };

zoSemaphore* zoSemaphore_New(uint32_t aCount);
// Must not be called while a thread waits on it.
void zoSemaphore_Delete(zoSemaphore* aSemaphore);
// Takes one unit, blocking while the count is 0.
void zoSemaphore_Wait(zoSemaphore* aSemaphore);
// Takes one unit, waiting at most aMilliseconds (kzoSemaphore_Infinite:
// forever); 0 when taken, non-zero on time-out.
int zoSemaphore_TimedWait(zoSemaphore* aSemaphore, uint32_t aMilliseconds);
// Gives one unit back, waking one waiter.
void zoSemaphore_Post(zoSemaphore* aSemaphore);

#endif
