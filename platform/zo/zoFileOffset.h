#ifndef ZO_ZOFILEOFFSET_H
#define ZO_ZOFILEOFFSET_H

#include <cstddef>
#include <cstdint>

// A position or size in a file, in bytes.
typedef int64_t zoFileOffset;

// The offset as 32 bits: 0xFFFFFFFF for 4 GiB and more, 0 below 0.
inline uint32_t zoFileOffset_to_uint32(zoFileOffset anOffset)
{
    if (anOffset < 0)
        return 0;
    return anOffset >= (zoFileOffset)0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)anOffset;
}

// The offset as a memory size; false for a negative offset or one that does
// not fit.
inline bool zoFileOffset_to_size_t(zoFileOffset anOffset, size_t* aSize)
{
    if (anOffset < 0 || (uint64_t)anOffset > (uint64_t)SIZE_MAX)
        return false;
    *aSize = (size_t)anOffset;
    return true;
}

#endif
