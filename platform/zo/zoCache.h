#ifndef ZO_ZOCACHE_H
#define ZO_ZOCACHE_H

#include "platform/zoLog/zoExport.h"

#include <cstdint>
#include <list>
#include <unordered_map>

class zoCachedBase;

// A bounded set of cache entries, used on one thread (the host's) and so
// without a lock. Limit 1 bounds the summed size of the available entries,
// limit 2 the number of attached entries. Each entry is held by a counted
// reference while it is attached.
//
// Reads keep a recency order: a read (the entry's OnReadAccess) makes the
// entry the most recent one and, when it is unavailable, wants it
// (SetWanted). After Attach, after SetLimits and whenever a fetch ends
// available, entries are dropped while a limit is passed, the least recently
// read unlocked entry first; the entry that has just become available goes
// last, so a block larger than the budget is still served once. A locked
// entry is never trashed.
//
// Dropping an entry: an available one is trashed, a waiting or fetching one
// made not wanted; then it becomes unavailable, broadcasts 21000 and is
// detached (its reference released).
class ONDEX_API zoCache {
public:
    zoCache(uint32_t aLimit1, uint32_t aLimit2);
    // Drops every entry the same way; a locked entry keeps its object.
    ~zoCache();

    void SetLimits(uint32_t aLimit1, uint32_t aLimit2);
    uint32_t GetLimit1() const { return mLimit1; }
    uint32_t GetLimit2() const { return mLimit2; }

    // Takes a reference on the entry and tells it which cache holds it; the
    // entry becomes the most recent one. An entry held by another cache
    // leaves it first; attaching it again here only makes it the most recent.
    void Attach(zoCachedBase* anEntry);
    // Drops one attached entry now (see above); a locked one is detached
    // without being trashed. False when the entry is not attached here.
    bool Drop(zoCachedBase* anEntry);

    bool Contains(const zoCachedBase* anEntry) const;
    uint32_t GetCount() const { return (uint32_t)mEntries.size(); }
    // Summed size of the available entries.
    uint64_t GetAvailableSize() const;

    // One level-4 line per entry, least recent first: ID, state, locks, size
    // and references.
    void Dump() const;

    // Called by the entries (zoCachedBase).
    void OnReadAccess(zoCachedBase* anEntry);
    void OnFetchDone(zoCachedBase* anEntry, bool anOk);

    zoCache(const zoCache&) = delete;
    zoCache& operator=(const zoCache&) = delete;

private:
    typedef std::list<zoCachedBase*> List;

    void Touch(zoCachedBase* anEntry);
    bool OverCount() const { return mEntries.size() > mLimit2; }
    bool OverSize() const { return GetAvailableSize() > mLimit1; }
    // Drops entries while a limit is passed; aLast (may be none) goes last.
    void Enforce(zoCachedBase* aLast);
    zoCachedBase* PickVictim(zoCachedBase* aLast) const;
    void DropEntry(zoCachedBase* anEntry, bool aMayTrash);

    uint32_t mLimit1;
    uint32_t mLimit2;
    // Least recent first.
    List mEntries;
    std::unordered_map<const zoCachedBase*, List::iterator> mIndex;
    bool mEnforcing;
    bool mEnforceAgain;
};

#endif
