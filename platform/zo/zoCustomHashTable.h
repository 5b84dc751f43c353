#ifndef ZO_ZOCUSTOMHASHTABLE_H
#define ZO_ZOCUSTOMHASHTABLE_H

#include <cstdint>

// Hash table with text keys (always copied, compared exactly) and
// pointer-sized values. Tuples are enumerated in insertion order. Without
// duplicates, adding a key that is present replaces its value in place; with
// duplicates, every Add appends a tuple and Get answers the earliest one.
typedef struct zoCustomHashTable zoCustomHashTable_t;

typedef void (*zoCustomHashTable_FreeFunc)(void* aValue);
typedef void* (*zoCustomHashTable_DuplicateFunc)(const void* aValue);
typedef void (*zoCustomHashTable_ForEachFunc)(const char* aKey, void* aValue, void* aUser);

// Values are pointers the table does not own.
zoCustomHashTable_t* zoCustomHashTable_New_String_VoidPtr();
// Values are texts, copied on Add and freed by the table.
zoCustomHashTable_t* zoCustomHashTable_New_String_String();
// Values of another kind, taken over by Add: aFree (may be null) releases a
// value that leaves the table; aDuplicate (may be null) copies one for
// zoCustomHashTable_Duplicate.
zoCustomHashTable_t* zoCustomHashTable_New_String_Other(zoCustomHashTable_FreeFunc aFree,
                                                        zoCustomHashTable_DuplicateFunc aDuplicate);
void zoCustomHashTable_SetValueHooks(zoCustomHashTable_t* aTable, zoCustomHashTable_DuplicateFunc aDuplicate,
                                     zoCustomHashTable_FreeFunc aFree);
void zoCustomHashTable_AllowDuplicates(zoCustomHashTable_t* aTable, bool anAllow);

// Deletes the table with its keys and owned values; null is ignored.
void zoCustomHashTable_Delete(zoCustomHashTable_t* aTable);
// A new table with the same kind, hooks and tuples (keys copied, values
// through the duplicate hook; texts copied). A table that frees its values
// but has no duplicate hook cannot be duplicated: the process stops.
zoCustomHashTable_t* zoCustomHashTable_Duplicate(const zoCustomHashTable_t* aTable);

// True when a new tuple was added, false when an existing key's value was
// replaced (the old value freed) or the key is null.
bool zoCustomHashTable_Add(zoCustomHashTable_t* aTable, const char* aKey, const void* aValue);
// The value of the earliest tuple with the key, null when absent.
void* zoCustomHashTable_Get(const zoCustomHashTable_t* aTable, const char* aKey);
bool zoCustomHashTable_Has(const zoCustomHashTable_t* aTable, const char* aKey);
// Removes every tuple with the key (values freed); true when one was found.
bool zoCustomHashTable_Remove(zoCustomHashTable_t* aTable, const char* aKey);
void zoCustomHashTable_Clear(zoCustomHashTable_t* aTable);

uint32_t zoCustomHashTable_GetTupleCount(const zoCustomHashTable_t* aTable);
// Key and value at a position in insertion order; null beyond the count.
const char* zoCustomHashTable_GetKeyAtIndex(const zoCustomHashTable_t* aTable, uint32_t anIndex);
void* zoCustomHashTable_GetValueAtIndex(const zoCustomHashTable_t* aTable, uint32_t anIndex);

// Calls aCallback for every tuple in insertion order. The callback may add
// or remove tuples; the walk then goes on by position.
void zoCustomHashTable_ForEach(zoCustomHashTable_t* aTable, zoCustomHashTable_ForEachFunc aCallback, void* aUser);

#endif
