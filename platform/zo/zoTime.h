#ifndef ZO_ZOTIME_H
#define ZO_ZOTIME_H

#include <cstddef>
#include <cstdint>

// Time readers. Every reader below except zoTime_GetRFC1123Date follows one
// monotonic clock (milliseconds since an arbitrary start, never going back,
// unaffected when the wall clock is set). Tests may replace it with a clock
// they drive.

// A moment on the monotonic clock: seconds and microseconds (0..999999).
struct zotimeval {
    int32_t tv_sec;
    int32_t tv_usec;
};

// Milliseconds on the monotonic clock.
uint64_t zoTime_GetLocalTimeMS();
// The same moment as seconds and microseconds. Only differences between
// two readings mean something; it is not the calendar time.
void zoTime_GetTimeOfDay(zotimeval* aTime);

// The current calendar date (wall clock, UTC) in RFC 1123 form, e.g.
// "Sun, 06 Nov 1994 08:49:37 GMT", into aBuffer of aSize bytes (at least
// kzoTime_RFC1123DateSize). Returns aBuffer, or null when it is too small.
enum { kzoTime_RFC1123DateSize = 30 };
char* zoTime_GetRFC1123Date(char* aBuffer, size_t aSize);

// Test clock. zoTime_SetTestClock switches every reader above (except the
// calendar date) to a clock that stands still at aNowMS until advanced;
// zoTime_AdvanceTestClock moves it forward (stopping the process when no
// test clock is set); zoTime_ClearTestClock returns
// to the system clock. Real waits (zoThread_Sleep, zoCondition::Wait, ...)
// keep real time.
void zoTime_SetTestClock(uint64_t aNowMS);
void zoTime_AdvanceTestClock(uint64_t aMilliseconds);
void zoTime_ClearTestClock();
bool zoTime_IsTestClock();

// Clock listeners: called after every change of the test clock (set,
// advance, clear), on the thread that changed it, after the new time is in
// place (a listener may read the clock). An event loop that sleeps until its
// next timer registers one to wake up and re-read the clock. A listener must
// not add or remove listeners nor change the test clock.
typedef void (*zoTimeClockListener)(void* aUser);
void zoTime_AddClockListener(zoTimeClockListener aListener, void* aUser);
// Removes the pair; when it returns, the listener is not running and will not
// be called again.
void zoTime_RemoveClockListener(zoTimeClockListener aListener, void* aUser);

#endif
