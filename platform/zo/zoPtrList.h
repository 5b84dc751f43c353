#ifndef ZO_ZOPTRLIST_H
#define ZO_ZOPTRLIST_H

#include "platform/zoLog/zoExport.h"

#include <cstdint>
#include <vector>

typedef void (*zoPtrList_FreeFunc)(void* anItem);

// The default free function: zoFree.
ONDEX_API void zoPtrList_DefaultFreeFunc(void* anItem);

// Ordered list of pointers. With a free function the list owns its items:
// Remove, RemoveAt, Clear and the destructor pass each item that leaves the
// list to it; Detach and DetachAt hand the item back unfreed. Null items are
// kept but never freed. Out-of-range positions are refused, never a crash.
class ONDEX_API zoPtrList {
public:
    // A list that frees its items with zoFree.
    zoPtrList() : mFree(zoPtrList_DefaultFreeFunc) {}
    // Null: a list that owns nothing.
    explicit zoPtrList(zoPtrList_FreeFunc aFree) : mFree(aFree) {}
    ~zoPtrList();

    zoPtrList(const zoPtrList&) = delete;
    zoPtrList& operator=(const zoPtrList&) = delete;

private:
    friend struct zoPtrListAccess;
    std::vector<void*> mItems;
    zoPtrList_FreeFunc mFree;
};

ONDEX_API zoPtrList* zoPtrList_New(zoPtrList_FreeFunc aFree = zoPtrList_DefaultFreeFunc);
// Frees the owned items and the list; null is ignored.
ONDEX_API void zoPtrList_Delete(zoPtrList* aList);
ONDEX_API void zoPtrList_SetFreeFunc(zoPtrList* aList, zoPtrList_FreeFunc aFree);

ONDEX_API uint32_t zoPtrList_GetCount(const zoPtrList* aList);
// The item at a position, null beyond the count.
ONDEX_API void* zoPtrList_GetAt(const zoPtrList* aList, uint32_t anIndex);
ONDEX_API void* zoPtrList_GetFirst(const zoPtrList* aList);
ONDEX_API void* zoPtrList_GetLast(const zoPtrList* aList);
// Position of the first slot holding the item, -1 when none.
ONDEX_API int32_t zoPtrList_IndexOf(const zoPtrList* aList, const void* anItem);

ONDEX_API void zoPtrList_Append(zoPtrList* aList, void* anItem);
ONDEX_API void zoPtrList_Prepend(zoPtrList* aList, void* anItem);
// Inserts before the position; a position past the count appends.
ONDEX_API void zoPtrList_InsertAt(zoPtrList* aList, uint32_t anIndex, void* anItem);

// Removes the first slot holding the item and frees it; false when none.
ONDEX_API bool zoPtrList_Remove(zoPtrList* aList, const void* anItem);
ONDEX_API bool zoPtrList_RemoveAt(zoPtrList* aList, uint32_t anIndex);
// Unlinks without freeing.
ONDEX_API bool zoPtrList_Detach(zoPtrList* aList, const void* anItem);
ONDEX_API void* zoPtrList_DetachAt(zoPtrList* aList, uint32_t anIndex);
// Removes and frees every item.
ONDEX_API void zoPtrList_Clear(zoPtrList* aList);

#endif
