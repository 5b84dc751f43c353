#ifndef ZO_ZOPACKEDDATA_H
#define ZO_ZOPACKEDDATA_H

#include "platform/zoLog/zoExport.h"

#include "platform/zo/zoArray.h"

#include <cstdint>

// Packed records: a list of entries, each a set of tagged items (16-bit tag,
// bytes with a length) kept in the order they were first stored. A record
// turns into one flat block of bytes and back, so it can be kept or handed
// over as a single allocation.
//
// Reading never fails: a null record, an entry or position out of range, or
// an absent tag answers "absent" (null, 0, -1 or false, as each call says).
typedef struct zoPackedData zoPackedData_t;

// Turns an array into bytes (a new zoMalloc block, its length in *aLength)
// and back into a new array.
typedef void* (*zoPackedData_FlattenerFunc)(const zoArray_t* anArray, uint32_t* aLength);
typedef zoArray_t* (*zoPackedData_UnFlattenerFunc)(const void* aBytes, uint32_t aLength);

// A new empty record with no entry; the count is a hint of the entries to come.
ONDEX_API zoPackedData_t* zoPackedData_New(uint32_t anEntryCountHint = 0);
// A record rebuilt from flat bytes, which it takes over (they are freed
// here). Null, or bytes that are not a complete flat record (logged), give null.
ONDEX_API zoPackedData_t* zoPackedData_NewData(char* aFlat);
// The same from a copy: the caller keeps its bytes.
ONDEX_API zoPackedData_t* zoPackedData_NewDataDuplicate(const char* aFlat);
ONDEX_API zoPackedData_t* zoPackedData_Duplicate(const zoPackedData_t* aData);
// Null is ignored.
ONDEX_API void zoPackedData_Free(zoPackedData_t* aData);

// The flat bytes of the record, a new block the caller frees with zoFree.
// The record is left empty (no entry) and still has to be freed.
ONDEX_API char* zoPackedData_TakeData(zoPackedData_t* aData);
// Flat bytes of an empty record (a new block, zoFree).
ONDEX_API char* zoPackedData_S_TakeEmptyData();
// Length of a flat block, 0 when it is not a flat record.
ONDEX_API uint32_t zoPackedData_S_GetFlatLength(const char* aFlat);

ONDEX_API uint32_t zoPackedData_GetEntryCount(const zoPackedData_t* aData);
// Appends an empty entry; answers its position.
ONDEX_API uint32_t zoPackedData_AddNewEntry(zoPackedData_t* aData);

// The same with room for anItems items of aBytes bytes in all, for a writer
// that fills the entry at once (and compacts the record after).
uint32_t zoPackedData_AddNewEntryWithCapacity(zoPackedData_t* aData, uint16_t anItems, uint32_t aBytes);
// Stores aLength bytes under the tag of an existing entry; a tag that is
// present already gets the new bytes in its place. False for a null record
// or an entry out of range.
ONDEX_API bool zoPackedData_SetData(zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag, const void* aBytes,
                                    uint32_t aLength);
// The same; named for writers that fill a new entry tag by tag.
ONDEX_API bool zoPackedData_AddData(zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag, const void* aBytes,
                                    uint32_t aLength);
// Stores an array under the tag through a flattener.
ONDEX_API bool zoPackedData_AddArray(zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag, const zoArray_t* anArray,
                                     zoPackedData_FlattenerFunc aFlattener);

// The bytes of an item (always followed by a zero byte, so a stored text
// reads as text), null when absent. *aLength, when given, gets the length
// (0 when absent). Valid until the record changes.
ONDEX_API const char* zoPackedData_GetData(const zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag,
                                           uint32_t* aLength = nullptr);
// An item as a number, whatever width (1, 2, 4 or 8 bytes) it was stored
// with, cut to the asked width; 0 when absent or of another length. *aFound,
// when given, tells whether a number was read.
ONDEX_API uint16_t zoPackedData_GetDataAsUInt16(const zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag,
                                                bool* aFound = nullptr);
ONDEX_API uint32_t zoPackedData_GetDataAsUInt32(const zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag,
                                                bool* aFound = nullptr);
ONDEX_API uint64_t zoPackedData_GetDataAsUInt64(const zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag,
                                                bool* aFound = nullptr);
// A new array made by the unflattener from the item, null when absent.
ONDEX_API zoArray_t* zoPackedData_GetDataArray(const zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag,
                                               zoPackedData_UnFlattenerFunc anUnflattener);

// Number of tags present in an entry (0 for an absent entry) and the tag at
// a position in stored order (-1 when out of range).
ONDEX_API uint16_t zoPackedData_GetTagCount(const zoPackedData_t* aData, uint32_t anEntry);
ONDEX_API int32_t zoPackedData_GetTagAt(const zoPackedData_t* aData, uint32_t anEntry, uint16_t aPosition);

// Appends a copy of one entry of aFrom to aTo; answers its position in aTo,
// -1 when the entry is absent.
ONDEX_API int32_t zoPackedData_CopyEntry(const zoPackedData_t* aFrom, uint32_t anEntry, zoPackedData_t* aTo);

// Gives back the spare capacity the record holds (after it is filled).
void zoPackedData_Compact(zoPackedData_t* aData);

// Bytes the record takes in its flat form.
ONDEX_API uint32_t zoPackedData_GetMemoryUsage(const zoPackedData_t* aData);
// Heap the record holds: its blocks with their bookkeeping (0 for null).
uint32_t zoPackedData_GetHeapUsage(const zoPackedData_t* aData);

#endif
