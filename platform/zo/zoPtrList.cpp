#include "platform/zo/zoPtrList.h"

#include "platform/zoLog/zoMemory.h"

struct zoPtrListAccess {
    static std::vector<void*>& Items(zoPtrList* aList) { return aList->mItems; }
    static const std::vector<void*>& Items(const zoPtrList* aList) { return aList->mItems; }
    static zoPtrList_FreeFunc& Free(zoPtrList* aList) { return aList->mFree; }

    static void FreeItem(zoPtrList* aList, void* anItem)
    {
        if (aList->mFree != nullptr && anItem != nullptr)
            aList->mFree(anItem);
    }
};

void zoPtrList_DefaultFreeFunc(void* anItem)
{
    zoFree(anItem);
}

zoPtrList::~zoPtrList()
{
    zoPtrList_Clear(this);
}

zoPtrList* zoPtrList_New(zoPtrList_FreeFunc aFree)
{
    return new zoPtrList(aFree);
}

void zoPtrList_Delete(zoPtrList* aList)
{
    delete aList;
}

void zoPtrList_SetFreeFunc(zoPtrList* aList, zoPtrList_FreeFunc aFree)
{
    if (aList != nullptr)
        zoPtrListAccess::Free(aList) = aFree;
}

uint32_t zoPtrList_GetCount(const zoPtrList* aList)
{
    return aList != nullptr ? (uint32_t)zoPtrListAccess::Items(aList).size() : 0;
}

void* zoPtrList_GetAt(const zoPtrList* aList, uint32_t anIndex)
{
    if (aList == nullptr || anIndex >= zoPtrListAccess::Items(aList).size())
        return nullptr;
    return zoPtrListAccess::Items(aList)[anIndex];
}

void* zoPtrList_GetFirst(const zoPtrList* aList)
{
    return zoPtrList_GetAt(aList, 0);
}

void* zoPtrList_GetLast(const zoPtrList* aList)
{
    uint32_t n = zoPtrList_GetCount(aList);
    return n != 0 ? zoPtrList_GetAt(aList, n - 1) : nullptr;
}

int32_t zoPtrList_IndexOf(const zoPtrList* aList, const void* anItem)
{
    if (aList == nullptr)
        return -1;
    const std::vector<void*>& items = zoPtrListAccess::Items(aList);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == anItem)
            return (int32_t)i;
    return -1;
}

void zoPtrList_InsertAt(zoPtrList* aList, uint32_t anIndex, void* anItem)
{
    if (aList == nullptr)
        return;
    std::vector<void*>& items = zoPtrListAccess::Items(aList);
    if (anIndex > items.size())
        anIndex = (uint32_t)items.size();
    items.insert(items.begin() + anIndex, anItem);
}

void zoPtrList_Append(zoPtrList* aList, void* anItem)
{
    zoPtrList_InsertAt(aList, 0xFFFFFFFFu, anItem);
}

void zoPtrList_Prepend(zoPtrList* aList, void* anItem)
{
    zoPtrList_InsertAt(aList, 0, anItem);
}

void* zoPtrList_DetachAt(zoPtrList* aList, uint32_t anIndex)
{
    if (aList == nullptr || anIndex >= zoPtrListAccess::Items(aList).size())
        return nullptr;
    std::vector<void*>& items = zoPtrListAccess::Items(aList);
    void* item = items[anIndex];
    items.erase(items.begin() + anIndex);
    return item;
}

bool zoPtrList_Detach(zoPtrList* aList, const void* anItem)
{
    int32_t index = zoPtrList_IndexOf(aList, anItem);
    if (index < 0)
        return false;
    zoPtrList_DetachAt(aList, (uint32_t)index);
    return true;
}

bool zoPtrList_RemoveAt(zoPtrList* aList, uint32_t anIndex)
{
    if (aList == nullptr || anIndex >= zoPtrListAccess::Items(aList).size())
        return false;
    // Unlinked first: the free function may look at the list.
    void* item = zoPtrList_DetachAt(aList, anIndex);
    zoPtrListAccess::FreeItem(aList, item);
    return true;
}

bool zoPtrList_Remove(zoPtrList* aList, const void* anItem)
{
    int32_t index = zoPtrList_IndexOf(aList, anItem);
    return index >= 0 && zoPtrList_RemoveAt(aList, (uint32_t)index);
}

void zoPtrList_Clear(zoPtrList* aList)
{
    if (aList == nullptr)
        return;
    std::vector<void*> items;
    items.swap(zoPtrListAccess::Items(aList));
    for (void* item : items)
        zoPtrListAccess::FreeItem(aList, item);
}
