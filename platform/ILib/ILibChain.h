#ifndef ILIB_ILIBCHAIN_H
#define ILIB_ILIBCHAIN_H

#include "platform/zoLog/zoExport.h"

#include <cstdint>

// The event loop ("chain"): one thread runs passes; each pass asks every chain
// object which descriptors it waits for and how long it may block, polls, then
// tells every object what became ready. Objects are records whose FIRST member
// is an ILibChain_Link.

typedef struct ILibBaseChain ILibBaseChain_t;

// Descriptors an object waits for in one pass.
typedef struct ILibChain_PollSet ILibChain_PollSet;

enum {
    ILibChain_Readable = 1,
    ILibChain_Writable = 2,
    ILibChain_Error = 4 // error or hang-up (reported, never requested)
};

// Pass hook: register descriptors for this pass and shorten *blockTimeMs (in
// milliseconds, -1 means "no limit from me") when the object has a deadline.
typedef void (*ILibChain_PreSelectHook)(void* aObject, ILibChain_PollSet* aSet, int* aBlockTimeMs);
// Post-pass hook: pollResult is the count of ready descriptors (0 after a time-out
// or a wake-up, -1 after a poll failure); readiness through ILibChain_PollSet_Ready.
typedef void (*ILibChain_PostSelectHook)(void* aObject, int aPollResult, ILibChain_PollSet* aSet);
typedef void (*ILibChain_ObjectHook)(void* aObject);

// Header of every chain object. Null hooks are skipped.
struct ILibChain_Link {
    void* mReserved0;
    ILibChain_PreSelectHook PreSelect;  // every pass, before polling
    ILibChain_PostSelectHook PostSelect; // every pass, after polling
    void* mReserved3;
    ILibChain_ObjectHook Stop;           // once, when the loop ends, before any destroy hook
    void* mReserved5;
    ILibChain_ObjectHook Destroy;        // once, after every stop hook; then the record is zoFree'd
    void* mReserved7;
    void* mReserved8;
    ILibBaseChain_t* Chain;              // filled by ILibAddToChain
};

ONDEX_API ILibBaseChain_t* ILibCreateChain(void);

// Adds an object (allocated with zoMalloc; the chain frees it after its destroy
// hook). Any thread, before or while the loop runs; an object added from another
// thread joins at the start of the next pass. Fills object->Chain at once.
// Returns 0; -1 once the destroy hooks have begun (the object is then stopped,
// destroyed and freed at once, on the calling thread). Objects added while the
// stop hooks run still get both hooks.
ONDEX_API int ILibAddToChain(ILibBaseChain_t* aChain, void* aObject);

// Runs the loop on the calling thread until ILibStopChain. On exit: tasks still
// queued run with aborted set, stop hooks run, then destroy hooks, then every
// object and the chain itself are freed. A chain runs once.
ONDEX_API void ILibStartChain(ILibBaseChain_t* aChain);

// Any thread: ends the loop after the current pass.
ONDEX_API void ILibStopChain(ILibBaseChain_t* aChain);

// Any thread: wakes the loop so that every pass hook runs again.
ONDEX_API void ILibForceUnBlockChain(ILibBaseChain_t* aChain);

// True (non-zero) from the moment ILibStopChain is called.
ONDEX_API int ILibIsChainBeingDestroyed(ILibBaseChain_t* aChain);

// True when called on the thread running the loop, or before the loop starts.
ONDEX_API int ILibChain_IsOnChainThread(ILibBaseChain_t* aChain);

// Runs fn(user, 0) on the loop thread at the next pass (any thread). A task that
// can no longer run because the loop ends runs as fn(user, 1) before the stop
// hooks; a task posted after the stop hooks began runs fn(user, 1) at once on the
// calling thread. Tasks run in the order posted.
typedef void (*ILibChain_Task)(void* aUser, int aBorted);
ONDEX_API void ILibChain_RunOnChain(ILibBaseChain_t* aChain, ILibChain_Task aFn, void* aUser);

// Descriptors registered in a pass hook.
ONDEX_API void ILibChain_PollSet_Add(ILibChain_PollSet* aSet, int aFd, int aEvents);
// Readiness (ILibChain_* bits) of a descriptor in the post-pass hook; 0 when
// not registered or not ready.
ONDEX_API int ILibChain_PollSet_Ready(const ILibChain_PollSet* aSet, int aFd);

// Persistent descriptor watches for platform components, loop thread only (or
// before start). The sink runs on the loop thread with the ready bits.
typedef struct ILibChain_Watch ILibChain_Watch;
typedef void (*ILibChain_WatchSink)(void* aUser, int aFd, int aReady);
ONDEX_API ILibChain_Watch* ILibChain_AddWatch(ILibBaseChain_t* aChain, int aFd, int aEvents, ILibChain_WatchSink aSink,
                                              void* aUser);
ONDEX_API void ILibChain_SetWatchEvents(ILibChain_Watch* aWatch, int aEvents); // 0 pauses the watch
// Removes the watch; its sink is not called afterwards (also safe from inside a sink).
ONDEX_API void ILibChain_RemoveWatch(ILibChain_Watch* aWatch);

// Milliseconds of the chain's clock: the monotonic clock of zoTime (whose test
// clock wakes every chain when it moves). A test may also give one chain a
// clock of its own (before start, or on the loop thread); after changing what
// that returns, it calls ILibForceUnBlockChain so that the timers look again.
typedef uint64_t (*ILibChain_ClockFn)(void* aUser);
ONDEX_API uint64_t ILibChain_NowMs(ILibBaseChain_t* aChain);
ONDEX_API void ILibChain_SetClock(ILibBaseChain_t* aChain, ILibChain_ClockFn aClock, void* aUser);

#endif
