#ifndef ZO_ZOARRAY_H
#define ZO_ZOARRAY_H

#include "platform/zoLog/zoExport.h"

#include <cstdint>

// Growable array of pointer slots. A slot may be empty (null). When the array
// has a free function, it owns its items: an item that is removed, replaced
// or left in the array when it is deleted goes through the free function
// (never for empty slots). Out-of-range positions are refused, never a crash.
typedef struct zoArray zoArray_t;

typedef void (*zoArray_FreeFunc)(void* anItem);
// Compares two slots, given as pointers to them: <0, 0 or >0 like qsort.
typedef int (*zoArray_SortFunc)(const void* aSlotA, const void* aSlotB);

// Insertion position meaning "at the end".
constexpr uint32_t kzoArray_End = 0xFFFFFFFFu;

ONDEX_API zoArray_t* zoArray_New();
// Frees the owned items, then the array; null is ignored.
ONDEX_API void zoArray_Delete(zoArray_t* anArray);
ONDEX_API void zoArray_SetFreeFunc(zoArray_t* anArray, zoArray_FreeFunc aFree);
ONDEX_API zoArray_FreeFunc zoArray_GetFreeFunc(const zoArray_t* anArray);
ONDEX_API void zoArray_SetSortFunc(zoArray_t* anArray, zoArray_SortFunc aSort);

ONDEX_API uint32_t zoArray_GetCount(const zoArray_t* anArray);
// The item at a position, null when empty or out of range.
ONDEX_API void* zoArray_At(const zoArray_t* anArray, uint32_t anIndex);
// Position of the first slot holding the item, -1 when none.
ONDEX_API int32_t zoArray_IndexOf(const zoArray_t* anArray, const void* anItem);

// Appends the item; answers its position.
ONDEX_API uint32_t zoArray_Append(zoArray_t* anArray, void* anItem);
// Inserts the item before the position (kzoArray_End, or any position past
// the count, appends); answers its position.
ONDEX_API uint32_t zoArray_Insert(zoArray_t* anArray, void* anItem, uint32_t anIndex);
// Inserts aCount empty slots before the position (clamped to the count).
ONDEX_API void zoArray_InsertAt(zoArray_t* anArray, uint32_t anIndex, uint32_t aCount);
// Stores the item in an existing slot; the item it held before is freed
// (unless it is the same). False when the position is out of range.
ONDEX_API bool zoArray_SetAt(zoArray_t* anArray, uint32_t anIndex, void* anItem);

// Removes the slot at the position, freeing its item; false when out of range.
ONDEX_API bool zoArray_RemoveAt(zoArray_t* anArray, uint32_t anIndex);
// Removes the first slot holding the item, freeing it; false when none.
ONDEX_API bool zoArray_Remove(zoArray_t* anArray, const void* anItem);
// Removes the slot at the position and answers its item without freeing it
// (null when out of range).
ONDEX_API void* zoArray_DetachAt(zoArray_t* anArray, uint32_t anIndex);
// Removes every slot, freeing the items.
ONDEX_API void zoArray_Clear(zoArray_t* anArray);

// Stable sort with the sort function (nothing without one). Works with any
// answer of the function, also one that is not a consistent order.
ONDEX_API void zoArray_Sort(zoArray_t* anArray);

#endif
