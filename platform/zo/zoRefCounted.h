#ifndef ZO_ZOREFCOUNTED_H
#define ZO_ZOREFCOUNTED_H

#include "platform/zoLog/zoExport.h"

#include <atomic>
#include <cstdint>

// Base of every object held by counted references (zoRef<T>). The count
// starts at 0; Retain adds one, Release drops one and ends the object through
// NotifyRefCountIsNull when it reaches 0.
// Every virtual operation is inline so that code built with run-time type
// information can derive from the class.
class ONDEX_API zoRefCounted {
public:
    zoRefCounted() : mRefCount(0) {}
    virtual ~zoRefCounted() {}

    // Called by Release when the count falls to 0: deletes the object.
    virtual void NotifyRefCountIsNull() { delete this; }

    void Retain();
    // Retains unless the count is already 0 (the object is being ended by
    // another thread); true when a count was taken.
    bool TryRetain();
    // Releasing an object whose count is already 0 stops the process.
    void Release();
    int32_t _GetRefCount() const { return mRefCount.load(std::memory_order_relaxed); }

    zoRefCounted(const zoRefCounted&) = delete;
    zoRefCounted& operator=(const zoRefCounted&) = delete;

private:
    std::atomic<int32_t> mRefCount;
};

#endif
