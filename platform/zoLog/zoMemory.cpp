#include "platform/zoLog/zoMemory.h"

#include "platform/zoLog/zoAssert.h"

#include <cstdlib>
#include <cstring>

void* zoMalloc(size_t aSize)
{
    void* block = malloc(aSize != 0 ? aSize : 1);
    if (block == nullptr)
        zoFatalError("out of memory");
    return block;
}

void* zoMallocZeroed(size_t aSize)
{
    void* block = calloc(1, aSize != 0 ? aSize : 1);
    if (block == nullptr)
        zoFatalError("out of memory");
    return block;
}

void* zoRealloc(void* aBlock, size_t aSize)
{
    void* block = realloc(aBlock, aSize != 0 ? aSize : 1);
    if (block == nullptr)
        zoFatalError("out of memory");
    return block;
}

void zoFree(void* aBlock)
{
    free(aBlock);
}

char* zoStrdup(const char* aText)
{
    if (aText == nullptr)
        return nullptr;
    size_t len = strlen(aText) + 1;
    char* copy = static_cast<char*>(zoMalloc(len));
    memcpy(copy, aText, len);
    return copy;
}

size_t zoMemory_BlockSize(size_t aSize)
{
    if (aSize == 0)
        return 0;
    size_t block = (aSize + 8 + 15) & ~(size_t)15;
    return block < 32 ? 32 : block;
}
