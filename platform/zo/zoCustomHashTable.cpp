/*
 * Maps text keys to pointer values through chained buckets, while a separate vector keeps the
 * insertion order. A linked tuple sits in both: the buckets serve lookup by key, the vector serves
 * enumeration, copying, removal and the rebuilding of the buckets. Link enters a tuple in both,
 * and Rehash derives the chains from the vector alone, so the vector has to be right before Rehash
 * runs. The hooks chosen for a table decide how its values are copied and freed. Nothing here
 * locks, so a table shared between threads needs a lock held by its callers.
 */
#include "platform/zo/zoCustomHashTable.h"

#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoMemory.h"

#include <cstring>
#include <vector>

namespace {

// The key is a zoStrdup copy released with zoFree, while the tuple itself comes from new. Its
// address stays the same when the vectors grow, so chains can link tuples directly.
struct Tuple {
    char* mKey;
    void* mValue;
    // The full hash, not the bucket number: Rehash can place the tuple for a new bucket count
    // without reading the key, and Find skips strcmp where the hashes differ.
    uint32_t mHash;
    Tuple* mNextInBucket;
};

// Only kKind_String changes how a value is treated: StoreValue copies it, and SetValueHooks leaves
// such a table alone.
enum Kind { kKind_VoidPtr, kKind_String, kKind_Other };

// 32-bit FNV-1a. The bytes are read as unsigned, so a key with bytes above 127 hashes the same
// whether or not plain char is signed.
uint32_t HashText(const char* aText)
{
    uint32_t h = 2166136261u;
    for (const unsigned char* p = (const unsigned char*)aText; *p != 0; ++p) {
        h ^= *p;
        h *= 16777619u;
    }
    return h;
}

void* DuplicateText(const void* aValue)
{
    return zoStrdup(static_cast<const char*>(aValue));
}

void FreeText(void* aValue)
{
    zoFree(aValue);
}

} // namespace

struct zoCustomHashTable {
    Kind mKind;
    bool mAllowDuplicates;
    zoCustomHashTable_FreeFunc mFree;
    zoCustomHashTable_DuplicateFunc mDuplicate;
    std::vector<Tuple*> mOrder;
    std::vector<Tuple*> mBuckets;

    // Answers the earliest tuple with the key, because Link and Rehash both append at the end of a
    // chain.
    Tuple* Find(const char* aKey, uint32_t aHash) const
    {
        // No buckets exist before the first Link and after Clear; the modulo below would then
        // divide by zero.
        if (mBuckets.empty())
            return nullptr;
        for (Tuple* t = mBuckets[aHash % mBuckets.size()]; t != nullptr; t = t->mNextInBucket)
            if (t->mHash == aHash && strcmp(t->mKey, aKey) == 0)
                return t;
        return nullptr;
    }

    // Rebuilds every chain from mOrder; the old links are overwritten, so tuples already taken out
    // of mOrder vanish from the buckets too. aBucketCount must not be zero.
    void Rehash(size_t aBucketCount)
    {
        mBuckets.assign(aBucketCount, nullptr);
        // Chains keep insertion order: the earliest tuple of a key comes first.
        std::vector<Tuple*> tails(aBucketCount, nullptr);
        for (Tuple* t : mOrder) {
            size_t b = t->mHash % aBucketCount;
            t->mNextInBucket = nullptr;
            if (tails[b] != nullptr)
                tails[b]->mNextInBucket = t;
            else
                mBuckets[b] = t;
            tails[b] = t;
        }
    }

    void Link(Tuple* aTuple)
    {
        mOrder.push_back(aTuple);
        // Keeps the average chain at two tuples or fewer. The first tuple makes 16 buckets, the
        // 33rd (33 > 32) makes 64, the 129th makes 256. Rehash finds the new tuple in mOrder
        // already, so linking it again below would be wrong.
        if (mOrder.size() > mBuckets.size() * 2) {
            Rehash(mBuckets.empty() ? 16 : mBuckets.size() * 4);
            return;
        }
        Tuple** slot = &mBuckets[aTuple->mHash % mBuckets.size()];
        while (*slot != nullptr)
            slot = &(*slot)->mNextInBucket;
        aTuple->mNextInBucket = nullptr;
        *slot = aTuple;
    }

    void FreeValue(void* aValue) const
    {
        if (mFree != nullptr && aValue != nullptr)
            mFree(aValue);
    }

    // A value handed to Add: texts are copied, other values taken as they are.
    void* StoreValue(const void* aValue) const
    {
        // A null text is stored as null, so Get answers null for it just as for an absent key; Has
        // tells the two apart.
        if (mKind == kKind_String)
            return aValue != nullptr ? zoStrdup(static_cast<const char*>(aValue)) : nullptr;
        return const_cast<void*>(aValue);
    }

    // A value for a duplicate table: through the duplicate hook when there is one.
    void* CopyValue(const void* aValue) const
    {
        // Without a hook both tables hold the same pointer.
        if (mDuplicate == nullptr)
            return const_cast<void*>(aValue);
        return aValue != nullptr ? mDuplicate(aValue) : nullptr;
    }
};

namespace {

zoCustomHashTable_t* NewTable(Kind aKind, zoCustomHashTable_FreeFunc aFree, zoCustomHashTable_DuplicateFunc aDuplicate)
{
    zoCustomHashTable_t* table = new zoCustomHashTable;
    table->mKind = aKind;
    table->mAllowDuplicates = false;
    table->mFree = aFree;
    table->mDuplicate = aDuplicate;
    return table;
}

} // namespace

zoCustomHashTable_t* zoCustomHashTable_New_String_VoidPtr()
{
    return NewTable(kKind_VoidPtr, nullptr, nullptr);
}

zoCustomHashTable_t* zoCustomHashTable_New_String_String()
{
    return NewTable(kKind_String, FreeText, DuplicateText);
}

zoCustomHashTable_t* zoCustomHashTable_New_String_Other(zoCustomHashTable_FreeFunc aFree,
                                                        zoCustomHashTable_DuplicateFunc aDuplicate)
{
    return NewTable(kKind_Other, aFree, aDuplicate);
}

void zoCustomHashTable_SetValueHooks(zoCustomHashTable_t* aTable, zoCustomHashTable_DuplicateFunc aDuplicate,
                                     zoCustomHashTable_FreeFunc aFree)
{
    // A text table keeps its hooks, since StoreValue copies its values with zoStrdup and FreeText
    // must match that. For other tables the new hooks also apply to the values already stored.
    if (aTable == nullptr || aTable->mKind == kKind_String)
        return;
    aTable->mKind = kKind_Other;
    aTable->mDuplicate = aDuplicate;
    aTable->mFree = aFree;
}

void zoCustomHashTable_AllowDuplicates(zoCustomHashTable_t* aTable, bool anAllow)
{
    if (aTable != nullptr)
        aTable->mAllowDuplicates = anAllow;
}

void zoCustomHashTable_Clear(zoCustomHashTable_t* aTable)
{
    if (aTable == nullptr)
        return;
    // Detach first: a value's free hook may look at the table.
    std::vector<Tuple*> order;
    // Since the tuples are held locally from here on, a tuple that a hook adds goes into the
    // emptied table and is not freed by this loop.
    order.swap(aTable->mOrder);
    aTable->mBuckets.clear();
    for (Tuple* t : order) {
        aTable->FreeValue(t->mValue);
        zoFree(t->mKey);
        delete t;
    }
}

void zoCustomHashTable_Delete(zoCustomHashTable_t* aTable)
{
    if (aTable == nullptr)
        return;
    zoCustomHashTable_Clear(aTable);
    delete aTable;
}

zoCustomHashTable_t* zoCustomHashTable_Duplicate(const zoCustomHashTable_t* aTable)
{
    if (aTable == nullptr)
        return nullptr;
    zoAssertText(aTable->mFree == nullptr || aTable->mDuplicate != nullptr,
                 "zoCustomHashTable_Duplicate: values are owned but have no duplicate hook",
                 "platform/zo/zoCustomHashTable", __LINE__);
    zoCustomHashTable_t* copy = NewTable(aTable->mKind, aTable->mFree, aTable->mDuplicate);
    copy->mAllowDuplicates = aTable->mAllowDuplicates;
    // Goes through Link rather than Add, so repeated keys are copied one by one in their order,
    // whatever mAllowDuplicates says now.
    for (const Tuple* t : aTable->mOrder) {
        Tuple* n = new Tuple;
        n->mKey = zoStrdup(t->mKey);
        n->mValue = aTable->CopyValue(t->mValue);
        n->mHash = t->mHash;
        n->mNextInBucket = nullptr;
        copy->Link(n);
    }
    return copy;
}

bool zoCustomHashTable_Add(zoCustomHashTable_t* aTable, const char* aKey, const void* aValue)
{
    if (aTable == nullptr || aKey == nullptr)
        return false;
    uint32_t hash = HashText(aKey);
    if (!aTable->mAllowDuplicates) {
        Tuple* existing = aTable->Find(aKey, hash);
        if (existing != nullptr) {
            void* old = existing->mValue;
            // The new value is stored before the old one is freed: aValue may be the very text
            // that Get returned. For a table that does not copy, adding the same pointer again
            // leaves old equal to the new value, and it must not be freed.
            existing->mValue = aTable->StoreValue(aValue);
            if (old != existing->mValue)
                aTable->FreeValue(old);
            return false;
        }
    }
    Tuple* t = new Tuple;
    t->mKey = zoStrdup(aKey);
    t->mValue = aTable->StoreValue(aValue);
    t->mHash = hash;
    t->mNextInBucket = nullptr;
    aTable->Link(t);
    return true;
}

void* zoCustomHashTable_Get(const zoCustomHashTable_t* aTable, const char* aKey)
{
    if (aTable == nullptr || aKey == nullptr)
        return nullptr;
    Tuple* t = aTable->Find(aKey, HashText(aKey));
    return t != nullptr ? t->mValue : nullptr;
}

bool zoCustomHashTable_Has(const zoCustomHashTable_t* aTable, const char* aKey)
{
    return aTable != nullptr && aKey != nullptr && aTable->Find(aKey, HashText(aKey)) != nullptr;
}

bool zoCustomHashTable_Remove(zoCustomHashTable_t* aTable, const char* aKey)
{
    if (aTable == nullptr || aKey == nullptr)
        return false;
    uint32_t hash = HashText(aKey);
    if (aTable->Find(aKey, hash) == nullptr)
        return false;
    // Sorts the tuples first and frees them last, because aKey may point at a key of this table
    // and is compared until the loop ends.
    std::vector<Tuple*> removed;
    std::vector<Tuple*> kept;
    kept.reserve(aTable->mOrder.size());
    for (Tuple* t : aTable->mOrder) {
        if (t->mHash == hash && strcmp(t->mKey, aKey) == 0)
            removed.push_back(t);
        else
            kept.push_back(t);
    }
    aTable->mOrder.swap(kept);
    // The bucket count stays as it was. It is not zero here, since Find has just found a tuple in
    // a bucket.
    aTable->Rehash(aTable->mBuckets.size());
    for (Tuple* t : removed) {
        aTable->FreeValue(t->mValue);
        zoFree(t->mKey);
        delete t;
    }
    return true;
}

uint32_t zoCustomHashTable_GetTupleCount(const zoCustomHashTable_t* aTable)
{
    return aTable != nullptr ? (uint32_t)aTable->mOrder.size() : 0;
}

const char* zoCustomHashTable_GetKeyAtIndex(const zoCustomHashTable_t* aTable, uint32_t anIndex)
{
    if (aTable == nullptr || anIndex >= aTable->mOrder.size())
        return nullptr;
    return aTable->mOrder[anIndex]->mKey;
}

void* zoCustomHashTable_GetValueAtIndex(const zoCustomHashTable_t* aTable, uint32_t anIndex)
{
    if (aTable == nullptr || anIndex >= aTable->mOrder.size())
        return nullptr;
    return aTable->mOrder[anIndex]->mValue;
}

void zoCustomHashTable_ForEach(zoCustomHashTable_t* aTable, zoCustomHashTable_ForEachFunc aCallback, void* aUser)
{
    if (aTable == nullptr || aCallback == nullptr)
        return;
    // The size is read again at each step, so tuples added by the callback are visited as well. If
    // the callback removes the tuple at position 2, the one from position 3 moves there and is
    // passed over, as the walk goes on with 3.
    for (size_t i = 0; i < aTable->mOrder.size(); ++i) {
        Tuple* t = aTable->mOrder[i];
        aCallback(t->mKey, t->mValue, aUser);
    }
}
