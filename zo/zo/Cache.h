#ifndef ZO_ZO_CACHE_H
#define ZO_ZO_CACHE_H

#include "platform/zo/zoCachedBase.h"
#include "platform/zoLog/zoAssert.h"

// A cache entry that holds one fetched object. The object is reachable
// through Lock only while the entry is available; Trash deletes it and needs
// no lock held. The destructor does not delete the object: Trash does.
template <class T>
class zoCached : public zoCachedBase {
public:
    zoCached() : mCached(nullptr) {}
    ~zoCached() override {}

    // Counts a lock and answers the object when the entry is available and
    // holds one; otherwise answers none and leaves the count alone.
    T* Lock()
    {
        OnReadAccess();
        if (!IsAvailable() || mCached == nullptr)
            return nullptr;
        ++mLockCount;
        return mCached;
    }
    void Unlock()
    {
        --mLockCount;
        zoAssertText(mLockCount >= 0, "mLockCount >= 0", "zo/zo/Cache", 229);
    }
    void Trash() override
    {
        zoAssertText(mLockCount == 0, "mLockCount == 0", "zo/zo/Cache", 196);
        delete mCached;
        mCached = nullptr;
    }

protected:
    T* mCached;
};

#endif
