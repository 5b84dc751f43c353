/*
 * Passes each table entry to the typed callback kept in the record.
 */
#include "zo/zo/StringHashMap.h"

void zoStringHashMap_ForEach(const char* aKey, void* aValue, void* aRecord)
{
    zoStringHashMap_ForEachRecord* record = static_cast<zoStringHashMap_ForEachRecord*>(aRecord);
    record->mCallback(aKey, aValue, record->mUser);
}
