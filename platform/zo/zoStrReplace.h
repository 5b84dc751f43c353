#ifndef ZO_ZOSTRREPLACE_H
#define ZO_ZOSTRREPLACE_H

// Replacement of an owned, zoMalloc'd text.

#include "platform/zoLog/zoExport.h"

#include <cstddef>

// Frees *aTarget (may be null) and stores a new copy of aValue in it (null for
// a null aValue). aValue may point into *aTarget.
void zoStrReplace(char** aTarget, const char* aValue);
// The same with the first aLength characters of aValue (a NUL ends it sooner).
void zoStrnReplace(char** aTarget, const char* aValue, size_t aLength);

#endif
