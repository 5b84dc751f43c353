#ifndef ZO_ZO_STRINGHASHMAP_H
#define ZO_ZO_STRINGHASHMAP_H

#include "platform/zo/zoCustomHashTable.h"

#include <type_traits>

// Record handed to zoStringHashMap_ForEach: the typed callback and its user.
struct zoStringHashMap_ForEachRecord {
    void (*mCallback)(const char* aKey, const void* aValue, void* aUser);
    void* mUser;
};

// Adapter from the table's for-each to a zoStringHashMap callback.
void zoStringHashMap_ForEach(const char* aKey, void* aValue, void* aRecord);

// Map from text (copied) to a pointer value (not owned), enumerated in
// insertion order.
template <class T>
class zoStringHashMap {
    static_assert(std::is_pointer<T>::value, "zoStringHashMap holds pointer values");

public:
    zoStringHashMap() : mTable(zoCustomHashTable_New_String_VoidPtr()) {}
    virtual ~zoStringHashMap() { zoCustomHashTable_Delete(mTable); }

    // A key present already gets the new value.
    bool Add(const char* aKey, const T& aValue)
    {
        return zoCustomHashTable_Add(mTable, aKey, const_cast<void*>(static_cast<const void*>(aValue)));
    }
    // The value, none when the key is absent.
    T operator[](const char* aKey) const { return static_cast<T>(zoCustomHashTable_Get(mTable, aKey)); }
    bool Remove(const char* aKey) { return zoCustomHashTable_Remove(mTable, aKey); }
    uint32_t GetCount() const { return zoCustomHashTable_GetTupleCount(mTable); }
    // The key at a position in insertion order, none beyond the count.
    const char* GetKeyAtIndex(uint32_t anIndex) const { return zoCustomHashTable_GetKeyAtIndex(mTable, anIndex); }
    void ForEach(void (*aCallback)(const char* aKey, const void* aValue, void* aUser), void* aUser)
    {
        zoStringHashMap_ForEachRecord record = {aCallback, aUser};
        zoCustomHashTable_ForEach(mTable, zoStringHashMap_ForEach, &record);
    }
    void Clear() { zoCustomHashTable_Clear(mTable); }

    zoStringHashMap(const zoStringHashMap&) = delete;
    zoStringHashMap& operator=(const zoStringHashMap&) = delete;

private:
    zoCustomHashTable_t* mTable;
};

#endif
