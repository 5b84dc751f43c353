#include "platform/zo/zoArray.h"

#include <cstddef>
#include <vector>

struct zoArray {
    std::vector<void*> mItems;
    zoArray_FreeFunc mFree = nullptr;
    zoArray_SortFunc mSort = nullptr;

    void FreeItem(void* anItem) const
    {
        if (mFree != nullptr && anItem != nullptr)
            mFree(anItem);
    }
};

zoArray_t* zoArray_New()
{
    return new zoArray;
}

void zoArray_Delete(zoArray_t* anArray)
{
    if (anArray == nullptr)
        return;
    zoArray_Clear(anArray);
    delete anArray;
}

void zoArray_SetFreeFunc(zoArray_t* anArray, zoArray_FreeFunc aFree)
{
    if (anArray != nullptr)
        anArray->mFree = aFree;
}

zoArray_FreeFunc zoArray_GetFreeFunc(const zoArray_t* anArray)
{
    return anArray != nullptr ? anArray->mFree : nullptr;
}

void zoArray_SetSortFunc(zoArray_t* anArray, zoArray_SortFunc aSort)
{
    if (anArray != nullptr)
        anArray->mSort = aSort;
}

uint32_t zoArray_GetCount(const zoArray_t* anArray)
{
    return anArray != nullptr ? (uint32_t)anArray->mItems.size() : 0;
}

void* zoArray_At(const zoArray_t* anArray, uint32_t anIndex)
{
    if (anArray == nullptr || anIndex >= anArray->mItems.size())
        return nullptr;
    return anArray->mItems[anIndex];
}

int32_t zoArray_IndexOf(const zoArray_t* anArray, const void* anItem)
{
    if (anArray == nullptr)
        return -1;
    for (size_t i = 0; i < anArray->mItems.size(); ++i)
        if (anArray->mItems[i] == anItem)
            return (int32_t)i;
    return -1;
}

uint32_t zoArray_Append(zoArray_t* anArray, void* anItem)
{
    return zoArray_Insert(anArray, anItem, kzoArray_End);
}

uint32_t zoArray_Insert(zoArray_t* anArray, void* anItem, uint32_t anIndex)
{
    if (anArray == nullptr)
        return 0;
    if (anIndex > anArray->mItems.size())
        anIndex = (uint32_t)anArray->mItems.size();
    anArray->mItems.insert(anArray->mItems.begin() + anIndex, anItem);
    return anIndex;
}

void zoArray_InsertAt(zoArray_t* anArray, uint32_t anIndex, uint32_t aCount)
{
    if (anArray == nullptr)
        return;
    if (anIndex > anArray->mItems.size())
        anIndex = (uint32_t)anArray->mItems.size();
    anArray->mItems.insert(anArray->mItems.begin() + anIndex, aCount, nullptr);
}

bool zoArray_SetAt(zoArray_t* anArray, uint32_t anIndex, void* anItem)
{
    if (anArray == nullptr || anIndex >= anArray->mItems.size())
        return false;
    void* old = anArray->mItems[anIndex];
    anArray->mItems[anIndex] = anItem;
    if (old != anItem)
        anArray->FreeItem(old);
    return true;
}

void* zoArray_DetachAt(zoArray_t* anArray, uint32_t anIndex)
{
    if (anArray == nullptr || anIndex >= anArray->mItems.size())
        return nullptr;
    void* item = anArray->mItems[anIndex];
    anArray->mItems.erase(anArray->mItems.begin() + anIndex);
    return item;
}

bool zoArray_RemoveAt(zoArray_t* anArray, uint32_t anIndex)
{
    if (anArray == nullptr || anIndex >= anArray->mItems.size())
        return false;
    // Unlinked before it is freed: the free function may look at the array.
    void* item = zoArray_DetachAt(anArray, anIndex);
    anArray->FreeItem(item);
    return true;
}

bool zoArray_Remove(zoArray_t* anArray, const void* anItem)
{
    int32_t index = zoArray_IndexOf(anArray, anItem);
    return index >= 0 && zoArray_RemoveAt(anArray, (uint32_t)index);
}

void zoArray_Clear(zoArray_t* anArray)
{
    if (anArray == nullptr)
        return;
    std::vector<void*> items;
    items.swap(anArray->mItems);
    for (void* item : items)
        anArray->FreeItem(item);
}

void zoArray_Sort(zoArray_t* anArray)
{
    if (anArray == nullptr || anArray->mSort == nullptr)
        return;
    // Insertion sort: an item moves before its predecessor only while the
    // function says the predecessor sorts after it, so any answer is safe.
    std::vector<void*>& items = anArray->mItems;
    for (size_t i = 1; i < items.size(); ++i) {
        void* current = items[i];
        size_t j = i;
        while (j > 0 && anArray->mSort(&items[j - 1], &current) > 0) {
            items[j] = items[j - 1];
            --j;
        }
        items[j] = current;
    }
}
