#include "platform/zo/zoRefCounted.h"

#include "platform/zoLog/zoAssert.h"

void zoRefCounted::Retain()
{
    mRefCount.fetch_add(1, std::memory_order_relaxed);
}

bool zoRefCounted::TryRetain()
{
    int32_t count = mRefCount.load(std::memory_order_relaxed);
    while (count > 0) {
        if (mRefCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel, std::memory_order_relaxed))
            return true;
    }
    return false;
}

void zoRefCounted::Release()
{
    int32_t before = mRefCount.fetch_sub(1, std::memory_order_acq_rel);
    zoAssertText(before > 0, "mRefCount > 0", "platform/zo/zoRefCounted", __LINE__);
    if (before == 1)
        NotifyRefCountIsNull();
}
