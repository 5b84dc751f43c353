#ifndef ZO_ZOPRINTF_H
#define ZO_ZOPRINTF_H

// printf-style formatting into new, exactly sized buffers.

#include "platform/zoLog/zoExport.h"

#include <cstdarg>
#include <cstddef>

// Formats into a new zoMalloc'd buffer of exactly the text's length plus its
// NUL and stores that length (without the NUL) in *aLength when given. Null
// (and a length of 0) when the format fails or the text would not fit an int.
char* zo_lmnprintf(size_t* aLength, const char* aFormat, ...) __attribute__((format(printf, 2, 3)));
char* zo_vlmnprintf(size_t* aLength, const char* aFormat, va_list aArguments)
    __attribute__((format(printf, 2, 0)));

// The same without the length.
char* zo_mnprintf(const char* aFormat, ...) __attribute__((format(printf, 1, 2)));

#endif
