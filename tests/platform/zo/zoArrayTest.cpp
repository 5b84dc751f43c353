#include "platform/zo/zoArray.h"
#include "platform/zo/zoPtrList.h"
#include "platform/zoLog/zoMemory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

int gFreed = 0;
void CountFree(void* p)
{
    ++gFreed;
    delete static_cast<int*>(p);
}

std::vector<int> Values(const zoArray_t* a)
{
    std::vector<int> out;
    for (uint32_t i = 0; i < zoArray_GetCount(a); ++i) {
        int* v = static_cast<int*>(zoArray_At(a, i));
        out.push_back(v != nullptr ? *v : -1);
    }
    return out;
}

TEST(zoArrayTest, SlotsAndOwnership)
{
    gFreed = 0;
    zoArray_t* a = zoArray_New();
    zoArray_SetFreeFunc(a, CountFree);
    zoArray_InsertAt(a, 0, 3); // three empty slots
    EXPECT_EQ(Values(a), (std::vector<int>{-1, -1, -1}));
    EXPECT_TRUE(zoArray_SetAt(a, 1, new int(5)));
    EXPECT_TRUE(zoArray_SetAt(a, 1, new int(6))); // frees the 5
    EXPECT_EQ(gFreed, 1);
    EXPECT_FALSE(zoArray_SetAt(a, 3, nullptr));
    EXPECT_EQ(zoArray_Append(a, new int(7)), 3u);
    EXPECT_EQ(zoArray_Insert(a, new int(1), 0), 0u);
    EXPECT_EQ(zoArray_Insert(a, new int(9), kzoArray_End), 5u);
    EXPECT_EQ(Values(a), (std::vector<int>{1, -1, 6, -1, 7, 9}));
    EXPECT_TRUE(zoArray_RemoveAt(a, 1)); // empty slot: nothing to free
    EXPECT_EQ(gFreed, 1);
    int* seven = static_cast<int*>(zoArray_At(a, 3));
    EXPECT_EQ(zoArray_IndexOf(a, seven), 3);
    EXPECT_TRUE(zoArray_Remove(a, seven));
    EXPECT_EQ(gFreed, 2);
    EXPECT_FALSE(zoArray_RemoveAt(a, 10));
    EXPECT_EQ(zoArray_At(a, 10), nullptr);
    int* detached = static_cast<int*>(zoArray_DetachAt(a, 0));
    EXPECT_EQ(*detached, 1);
    delete detached;
    EXPECT_EQ(Values(a), (std::vector<int>{6, -1, 9}));
    zoArray_Delete(a); // frees 6 and 9
    EXPECT_EQ(gFreed, 4);
    zoArray_Delete(nullptr);
}

// Empty slots last; otherwise descending; never answers 0.
int SortDescendingEmptyLast(const void* a, const void* b)
{
    const int* x = *static_cast<int* const*>(a);
    const int* y = *static_cast<int* const*>(b);
    if (x == nullptr)
        return 1;
    if (y == nullptr)
        return -1;
    return *x >= *y ? -1 : 1;
}

TEST(zoArrayTest, SortWithAnInconsistentFunction)
{
    zoArray_t* a = zoArray_New();
    zoArray_SetFreeFunc(a, CountFree);
    zoArray_SetSortFunc(a, SortDescendingEmptyLast);
    for (int v : {3, 0, 8, 0, 5, 1})
        zoArray_Append(a, v == 0 ? nullptr : new int(v));
    zoArray_Sort(a);
    EXPECT_EQ(Values(a), (std::vector<int>{8, 5, 3, 1, -1, -1}));
    zoArray_Delete(a);
}

TEST(zoPtrListTest, DefaultFreeAndDetach)
{
    zoPtrList* list = zoPtrList_New();
    char* a = zoStrdup("a");
    char* b = zoStrdup("b");
    zoPtrList_Append(list, a);
    zoPtrList_Append(list, b);
    zoPtrList_Prepend(list, zoStrdup("z"));
    zoPtrList_InsertAt(list, 99, zoStrdup("end"));
    EXPECT_EQ(zoPtrList_GetCount(list), 4u);
    EXPECT_STREQ(static_cast<char*>(zoPtrList_GetFirst(list)), "z");
    EXPECT_STREQ(static_cast<char*>(zoPtrList_GetLast(list)), "end");
    EXPECT_EQ(zoPtrList_IndexOf(list, b), 2);
    EXPECT_TRUE(zoPtrList_Detach(list, a));
    zoFree(a);
    EXPECT_TRUE(zoPtrList_Remove(list, b)); // freed by zoFree
    EXPECT_FALSE(zoPtrList_Remove(list, b));
    EXPECT_FALSE(zoPtrList_RemoveAt(list, 5));
    EXPECT_EQ(zoPtrList_GetAt(list, 5), nullptr);
    EXPECT_EQ(zoPtrList_GetCount(list), 2u);
    zoPtrList_Delete(list); // frees the rest
}

TEST(zoPtrListTest, OwnFreeFunctionOrNone)
{
    gFreed = 0;
    {
        zoPtrList owning(CountFree);
        zoPtrList_Append(&owning, new int(1));
        zoPtrList_Append(&owning, nullptr);
        zoPtrList_Append(&owning, new int(2));
        EXPECT_TRUE(zoPtrList_RemoveAt(&owning, 0));
        EXPECT_EQ(gFreed, 1);
    }
    EXPECT_EQ(gFreed, 2);
    int value = 3;
    zoPtrList borrowing(nullptr);
    zoPtrList_Append(&borrowing, &value);
    zoPtrList_Clear(&borrowing);
    EXPECT_EQ(zoPtrList_GetCount(&borrowing), 0u);
}

} // namespace
