#ifndef ZOLOG_ZOMEMORY_H
#define ZOLOG_ZOMEMORY_H

#include "platform/zoLog/zoExport.h"

#include <cstddef>

// Heap blocks of the library. Running out of memory stops the process
// (callers do not test the results); a size of 0 still yields a block.
ONDEX_API void* zoMalloc(size_t aSize);
ONDEX_API void* zoMallocZeroed(size_t aSize);
ONDEX_API void* zoRealloc(void* aBlock, size_t aSize);
ONDEX_API void zoFree(void* aBlock);
// Copy of a zero-terminated text; null for null.
ONDEX_API char* zoStrdup(const char* aText);
// The heap a block of aSize bytes takes with its bookkeeping, as glibc lays
// it out (8 bytes of header, 16-byte steps, at least 32); 0 for no block.
size_t zoMemory_BlockSize(size_t aSize);

#endif
