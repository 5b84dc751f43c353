#ifndef ZO_ZOTIMEVAL_H
#define ZO_ZOTIMEVAL_H

#include "platform/zo/zoTime.h"

#include <cstdint>

// Arithmetic on zotimeval moments of the monotonic clock. Results are
// normalised (0 <= tv_usec < 1000000).

// aTime += aDelta.
void zoTimeVal_Add(zotimeval* aTime, const zotimeval* aDelta);
// aTime += aMilliseconds.
void zoTimeVal_AddMS(zotimeval* aTime, uint32_t aMilliseconds);
// -1, 0 or 1 as a is before, equal to or after b.
int zoTimeVal_Compare(const zotimeval* aA, const zotimeval* aB);
// aResult := a - b. Answers 0 when the difference is not negative; otherwise
// non-zero, with aResult set to zero.
int zoTimeVal_Substract(zotimeval* aResult, const zotimeval* aA, const zotimeval* aB);
// aDeadline := now + aMilliseconds.
void zoTimeVal_TimeOfTimeOut(zotimeval* aDeadline, uint32_t aMilliseconds);
// Milliseconds left until aDeadline (rounded up), 0 once it has passed.
uint32_t zoTimeVal_RemainingTimeOut(const zotimeval* aDeadline);
// The moment in milliseconds (negative moments give 0).
uint64_t zoTimeVal_ToMS(const zotimeval* aTime);

#endif
