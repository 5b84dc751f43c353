#include "platform/zo/zoCache.h"

#include "platform/zo/zoCachedBase.h"
#include "platform/zoLog/zoLog.h"

namespace {
const int kLogModule = 0;

const char* StateName(uint32_t aState)
{
    switch (aState) {
    case kzoCachedState_Unavailable:
        return "unavailable";
    case kzoCachedState_Wanted:
        return "wanted";
    case kzoCachedState_Fetching:
        return "fetching";
    case kzoCachedState_Available:
        return "available";
    default:
        return "?";
    }
}
} // namespace

zoCache::zoCache(uint32_t aLimit1, uint32_t aLimit2)
    : mLimit1(aLimit1), mLimit2(aLimit2), mEnforcing(false), mEnforceAgain(false)
{
}

zoCache::~zoCache()
{
    // No limit enforcement while the entries leave.
    mEnforcing = true;
    while (!mEntries.empty())
        DropEntry(mEntries.front(), true);
}

void zoCache::SetLimits(uint32_t aLimit1, uint32_t aLimit2)
{
    mLimit1 = aLimit1;
    mLimit2 = aLimit2;
    Enforce(nullptr);
}

void zoCache::Attach(zoCachedBase* anEntry)
{
    if (anEntry == nullptr)
        return;
    if (Contains(anEntry)) {
        Touch(anEntry);
        return;
    }
    // Taken first: it keeps the entry alive while another cache lets it go.
    anEntry->Retain();
    zoCache* theOther = anEntry->GetCache();
    if (theOther != nullptr && theOther != this)
        theOther->Drop(anEntry);
    mEntries.push_back(anEntry);
    mIndex[anEntry] = std::prev(mEntries.end());
    anEntry->SetCache(this);
    Enforce(nullptr);
}

bool zoCache::Drop(zoCachedBase* anEntry)
{
    if (!Contains(anEntry))
        return false;
    DropEntry(anEntry, true);
    return true;
}

bool zoCache::Contains(const zoCachedBase* anEntry) const
{
    return anEntry != nullptr && mIndex.find(anEntry) != mIndex.end();
}

uint64_t zoCache::GetAvailableSize() const
{
    uint64_t theSize = 0;
    for (const zoCachedBase* e : mEntries)
        if (e->IsAvailable())
            theSize += e->GetSize();
    return theSize;
}

void zoCache::Dump() const
{
    zoLog(kzoLog_Debug, kLogModule, "zoCache: %lu entries, size %llu of %lu, count limit %lu\n",
          (unsigned long)mEntries.size(), (unsigned long long)GetAvailableSize(), (unsigned long)mLimit1,
          (unsigned long)mLimit2);
    for (zoCachedBase* e : mEntries) {
        zoCString theID = e->GetID();
        zoLog(kzoLog_Debug, kLogModule, "zoCache: '%s' %s locks=%ld size=%lu rc=%ld\n", theID.c_str(),
              StateName(e->GetState()), (long)e->GetLockCount(), (unsigned long)e->GetSize(),
              (long)e->_GetRefCount());
    }
}

void zoCache::Touch(zoCachedBase* anEntry)
{
    auto it = mIndex.find(anEntry);
    if (it == mIndex.end())
        return;
    mEntries.splice(mEntries.end(), mEntries, it->second);
}

void zoCache::OnReadAccess(zoCachedBase* anEntry)
{
    if (!Contains(anEntry))
        return;
    Touch(anEntry);
    if (anEntry->IsUnavailable())
        anEntry->SetWanted();
}

void zoCache::OnFetchDone(zoCachedBase* anEntry, bool anOk)
{
    if (anOk && Contains(anEntry))
        Enforce(anEntry);
}

zoCachedBase* zoCache::PickVictim(zoCachedBase* aLast) const
{
    const bool theCount = OverCount();
    const bool theSize = !theCount && OverSize();
    if (!theCount && !theSize)
        return nullptr;
    bool theLastFits = false;
    for (zoCachedBase* e : mEntries) {
        if (e->GetLockCount() > 0)
            continue;
        // Over the size budget only an available entry gives weight back.
        if (theSize && !e->IsAvailable())
            continue;
        if (e == aLast) {
            theLastFits = true;
            continue;
        }
        return e;
    }
    return theLastFits ? aLast : nullptr;
}

void zoCache::Enforce(zoCachedBase* aLast)
{
    if (mEnforcing) {
        mEnforceAgain = true;
        return;
    }
    mEnforcing = true;
    do {
        mEnforceAgain = false;
        while (zoCachedBase* theVictim = PickVictim(Contains(aLast) ? aLast : nullptr))
            DropEntry(theVictim, true);
    } while (mEnforceAgain);
    mEnforcing = false;
}

void zoCache::DropEntry(zoCachedBase* anEntry, bool aMayTrash)
{
    // Held until detached: the broadcast may release other references.
    anEntry->Retain();
    if (anEntry->IsAvailable()) {
        if (aMayTrash && anEntry->GetLockCount() == 0)
            anEntry->Trash();
    } else if (!anEntry->IsUnavailable()) {
        anEntry->SetNotWanted();
    }
    anEntry->SetState(kzoCachedState_Unavailable);
    anEntry->BroadcastMessage((long)kzoCachedState_Unavailable, anEntry);
    auto it = mIndex.find(anEntry);
    if (it != mIndex.end()) {
        mEntries.erase(it->second);
        mIndex.erase(it);
        if (anEntry->GetCache() == this)
            anEntry->SetCache(nullptr);
        anEntry->Release();
    }
    anEntry->Release();
}
