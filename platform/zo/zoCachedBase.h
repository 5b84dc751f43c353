#ifndef ZO_ZOCACHEDBASE_H
#define ZO_ZOCACHEDBASE_H

#include "platform/zo/zoBroadcaster.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoRefCounted.h"
#include "platform/zoLog/zoExport.h"

#include <cstdint>

class zoCache;

// States of a cache entry; FetchDone broadcasts the new state as the message,
// with the entry as the data.
enum {
    kzoCachedState_Unavailable = 21000,
    kzoCachedState_Wanted = 21001,
    kzoCachedState_Fetching = 21002,
    kzoCachedState_Available = 21003
};

// An entry of a cache: a counted object with a state, a lock count (the users
// holding its object) and a size (the weight a cache counts against its
// budget). zoCached<T> adds the object. New entries are unavailable. An entry
// attached to a zoCache knows it: reads and ended fetches reach the cache.
class ONDEX_API zoCachedBase : public zoRefCounted, public zoBroadcaster {
public:
    zoCachedBase() : mState(kzoCachedState_Unavailable), mLockCount(0), mSize(0), mCache(nullptr) {}
    ~zoCachedBase() override {}

    bool IsUnavailable() const { return mState == kzoCachedState_Unavailable; }
    bool IsAvailable() const { return mState == kzoCachedState_Available; }
    uint32_t GetState() const { return mState; }
    int32_t GetLockCount() const { return mLockCount; }
    uint32_t GetSize() const { return mSize; }
    void SetSize(uint32_t aSize) { mSize = aSize; }

    // Drops the wish for the object, unless the entry is unavailable.
    virtual void Forget()
    {
        if (!IsUnavailable())
            SetNotWanted();
    }
    // The object is wanted: by default fetched at once.
    virtual void SetWanted() { SetFetching(); }
    // No longer wanted: a running fetch is cancelled and a waiting or
    // fetching entry becomes unavailable; an available one keeps its object.
    virtual void SetNotWanted() { BaseSetNotWanted(); }
    // A read access: the holding cache makes the entry its most recent one
    // and wants it when it is unavailable.
    virtual void OnReadAccess() { BaseOnReadAccess(); }
    // Starts a fetch: state fetching, then Fetch; a fetch that cannot start
    // ends at once as failed.
    virtual void SetFetching() { BaseSetFetching(); }
    virtual bool Fetch() { return false; }
    // Drops the object; the base has none.
    virtual void Trash() {}
    virtual void CancelFetch() {}
    virtual zoCString GetID() { return zoCString(""); }

    void SetState(uint32_t aState) { mState = aState; }
    // Ends a fetch: available when it succeeded, else unavailable; the state
    // is broadcast, then the holding cache applies its limits.
    void FetchDone(bool anOk);

    // The cache holding the entry, none while detached (set by zoCache).
    zoCache* GetCache() const { return mCache; }
    void SetCache(zoCache* aCache) { mCache = aCache; }

protected:
    void BaseSetNotWanted();
    void BaseSetFetching();
    void BaseOnReadAccess();

    uint32_t mState;
    int32_t mLockCount;
    uint32_t mSize;
    zoCache* mCache;
};

#endif
