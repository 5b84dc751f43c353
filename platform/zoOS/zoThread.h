#ifndef ZOOS_ZOTHREAD_H
#define ZOOS_ZOTHREAD_H

#include <cstdint>

// Platform threads (POSIX threads underneath).

typedef void (*zoThreadFunc)(void* aArgument);

// What a new thread runs. Zero fields take their defaults: no name, the
// system's stack size.
struct zoThreadDesc {
    zoThreadFunc mFunction; // required
    void* mArgument;
    const char* mName;   // given to the thread when it starts (cut to 15 bytes)
    uint32_t mStackSize; // bytes; 0 for the default
};

typedef struct zoThread zoThread;

// Prepares a thread from the description (copied); it does not run yet.
// Null when the description has no function.
zoThread* zoThread_New(const zoThreadDesc* aDesc);
// Starts the thread; 0 on success, non-zero when the system refuses (or it
// was already started).
int zoThread_Run(zoThread* aThread);
// Waits until the thread's function has returned; 0 on success, non-zero
// when the thread never ran, was already waited for, or is the caller.
int zoThread_Wait(zoThread* aThread);
// Frees the thread record; a thread still running is waited for first.
// Must not be called by the thread itself.
void zoThread_Delete(zoThread* aThread);

// Blocks the calling thread for at least aMilliseconds (real time).
void zoThread_Sleep(uint32_t aMilliseconds);
// The process ID.
uint32_t zoThread_GetPID();

#endif
