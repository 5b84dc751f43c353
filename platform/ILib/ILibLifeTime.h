#ifndef ILIB_ILIBLIFETIME_H
#define ILIB_ILIBLIFETIME_H

#include "platform/zoLog/zoExport.h"

#include "platform/ILib/ILibChain.h"

#include <cstdint>

// Timers keyed by an object pointer, on a chain; callbacks run on the loop
// thread, in order of expiry (equal expiry: order of adding). Add, remove and
// query from any thread; no callback runs with the timer set's lock held.

typedef struct ILibLifeTime ILibLifeTime_t;

typedef void (*ILibLifeTime_Callback)(void* aKey);

// A timer set living on the chain (freed with it).
ONDEX_API ILibLifeTime_t* ILibCreateLifeTime(ILibBaseChain_t* aChain);

// Arms a timer for key after ms milliseconds. Several timers may share a key.
// When it expires, callback(key) runs; when it is removed or the chain ends
// first, destroy(key) runs instead (either may be null). Negative delays count
// as 0; a 64-bit delay is clamped to the largest representable instant.
ONDEX_API void ILibLifeTime_AddEx(ILibLifeTime_t* aLifetime, void* aKey, int64_t aMs, ILibLifeTime_Callback aCallback,
                                  ILibLifeTime_Callback aDestroy);
ONDEX_API void ILibLifeTime_AddEx_NoDebug(ILibLifeTime_t* aLifetime, void* aKey, int64_t aMs,
                                          ILibLifeTime_Callback aCallback, ILibLifeTime_Callback aDestroy);
// The same in seconds (network max-age values): computed in 64 bits, clamped.
ONDEX_API void ILibLifeTime_Add(ILibLifeTime_t* aLifetime, void* aKey, int64_t aSeconds,
                                ILibLifeTime_Callback aCallback, ILibLifeTime_Callback aDestroy);

// Removes every timer of key (their destroy callbacks run, on the calling
// thread). Returns the number removed.
ONDEX_API int ILibLifeTime_Remove(ILibLifeTime_t* aLifetime, void* aKey);

// Non-zero when a timer of key is armed.
ONDEX_API int ILibLifeTime_Has(ILibLifeTime_t* aLifetime, void* aKey);

// Number of armed timers.
ONDEX_API int ILibLifeTime_Count(ILibLifeTime_t* aLifetime);

// Removes every timer (destroy callbacks run).
ONDEX_API void ILibLifeTime_Flush(ILibLifeTime_t* aLifetime);

#endif
