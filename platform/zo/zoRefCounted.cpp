#include "platform/zo/zoRefCounted.h"

#include "platform/zoLog/zoAssert.h"

void zoRefCounted::Retain()
{
    mRefCount.fetch_add(1, std::memory_order_relaxed);
}

void zoRefCounted::Release()
{
    int32_t before = mRefCount.fetch_sub(1, std::memory_order_acq_rel);
    zoAssertText(before > 0, "mRefCount > 0", "platform/zo/zoRefCounted", __LINE__);
    if (before == 1)
        NotifyRefCountIsNull();
}
