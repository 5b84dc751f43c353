/*
 * Exercises the linked list, the queue and the stack through their C functions, with addresses
 * inside one static array as payloads. A payload's offset from the start of that array is its
 * identity, so a whole list can be compared with a vector of small ints. Two helpers walk a list
 * from either end, and comparing their results shows that the next and previous links still agree
 * after moves and removals. The lock test adds a second thread to see who gets in and when.
 */
#include "platform/ILib/ILibLinkedList.h"
#include "platform/ILib/ILibQueue.h"
#include "platform/ILib/ILibStack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// The ints are never read or written; just their addresses count.
int gItems[6];

// Subtracting gItems from the payload pointer gives its index, so &gItems[3] reads as 3. This
// holds just for payloads that point into gItems.
std::vector<int> Contents(ILibLinkedList* aList)
{
    std::vector<int> out;
    for (ILibLinkedListNode* n = ILibLinkedList_GetNode_Head(aList); n != nullptr; n = ILibLinkedList_GetNextNode(n))
        out.push_back(static_cast<int>(static_cast<int*>(ILibLinkedList_GetDataFromNode(n)) - gItems));
    return out;
}

// Each item goes in at the front, so the walk from the tail still yields head-to-tail order and
// compares directly with Contents.
std::vector<int> ContentsBackwards(ILibLinkedList* aList)
{
    std::vector<int> out;
    for (ILibLinkedListNode* n = ILibLinkedList_GetNode_Tail(aList); n != nullptr;
         n = ILibLinkedList_GetPreviousNode(n))
        out.insert(out.begin(), static_cast<int>(static_cast<int*>(ILibLinkedList_GetDataFromNode(n)) - gItems));
    return out;
}

} // namespace

TEST(ILibLinkedList, AddAtBothEndsMoveAndRemove)
{
    ILibLinkedList* list = ILibLinkedList_Create();
    EXPECT_EQ(ILibLinkedList_IsEmpty(list), 1);
    EXPECT_EQ(ILibLinkedList_GetNode_Head(list), nullptr);

    ILibLinkedList_AddTail(list, &gItems[1]);
    ILibLinkedList_AddHead(list, &gItems[0]);
    ILibLinkedListNode* two = ILibLinkedList_AddTail(list, &gItems[2]);
    // Node two is the tail here, so the insertion has to make item 3 the new tail.
    ILibLinkedList_InsertAfter(list, two, &gItems[3]);
    EXPECT_EQ(Contents(list), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(ILibLinkedList_GetCount(list), 4);

    // Moving the head, a middle node and the tail to the tail.
    ILibLinkedList_MoveToTail(ILibLinkedList_GetNode_Head(list));
    EXPECT_EQ(Contents(list), (std::vector<int>{1, 2, 3, 0}));
    // The handle from AddTail is used again after other nodes have moved. The first call takes the
    // node from the middle; the second finds it at the tail already and must change nothing.
    ILibLinkedList_MoveToTail(two);
    EXPECT_EQ(Contents(list), (std::vector<int>{1, 3, 0, 2}));
    ILibLinkedList_MoveToTail(two);
    EXPECT_EQ(Contents(list), (std::vector<int>{1, 3, 0, 2}));
    EXPECT_EQ(ContentsBackwards(list), Contents(list));
    EXPECT_EQ(ILibLinkedList_GetCount(list), 4);

    // Removing while iterating: Remove hands back the next node.
    for (ILibLinkedListNode* n = ILibLinkedList_GetNode_Head(list); n != nullptr;) {
        // In {1, 3, 0, 2} these two are a middle node and the tail. For the tail, Remove has to
        // return null, which also ends the loop.
        if (ILibLinkedList_GetDataFromNode(n) == &gItems[3] || ILibLinkedList_GetDataFromNode(n) == &gItems[2])
            n = ILibLinkedList_Remove(n);
        else
            n = ILibLinkedList_GetNextNode(n);
    }
    EXPECT_EQ(Contents(list), (std::vector<int>{1, 0}));
    EXPECT_EQ(ContentsBackwards(list), Contents(list));

    // Item 5 was never added, so nothing is removed and the answer is 0. Removing item 1 then
    // takes out the head and leaves item 0 alone.
    EXPECT_EQ(ILibLinkedList_Remove_ByData(list, &gItems[5]), 0);
    EXPECT_EQ(ILibLinkedList_Remove_ByData(list, &gItems[1]), 1);
    EXPECT_EQ(ILibLinkedList_GetNode_Search(list, &gItems[0]), ILibLinkedList_GetNode_Head(list));
    EXPECT_EQ(ILibLinkedList_Remove(ILibLinkedList_GetNode_Head(list)), nullptr);
    EXPECT_EQ(ILibLinkedList_IsEmpty(list), 1);
    EXPECT_EQ(ILibLinkedList_GetNode_Tail(list), nullptr);

    // The list is usable again after being emptied.
    ILibLinkedList_AddHead(list, &gItems[4]);
    EXPECT_EQ(Contents(list), (std::vector<int>{4}));
    ILibLinkedList_Destroy(list);
}

TEST(ILibLinkedList, NullNodesAndListsNavigateToNull)
{
    EXPECT_EQ(ILibLinkedList_GetNextNode(nullptr), nullptr);
    EXPECT_EQ(ILibLinkedList_GetPreviousNode(nullptr), nullptr);
    EXPECT_EQ(ILibLinkedList_GetDataFromNode(nullptr), nullptr);
    EXPECT_EQ(ILibLinkedList_GetNode_Head(nullptr), nullptr);
    EXPECT_EQ(ILibLinkedList_GetCount(nullptr), 0);
    ILibLinkedList_Destroy(nullptr);
}

TEST(ILibLinkedList, LockIsReentrantForItsHolderAndExcludesOthers)
{
    ILibLinkedList* list = ILibLinkedList_Create();
    ILibLinkedList_Lock(list);
    // A second lock by the same thread must not block, and it has to be paired with a second
    // unlock.
    ILibLinkedList_Lock(list);
    std::atomic<bool> otherHasLock{false};
    std::thread other([&] {
        ILibLinkedList_Lock(list);
        otherHasLock = true;
        EXPECT_EQ(ILibLinkedList_GetCount(list), 1);
        ILibLinkedList_UnLock(list);
    });
    // This gives back one of the two holds, so the other thread must still be kept out. If that
    // thread starts late the flag is simply still false, so the sleep cannot cause a false
    // failure.
    ILibLinkedList_UnLock(list);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(otherHasLock.load());
    // Added under the remaining hold: the count of 1 seen by the other thread shows that it got in
    // after this.
    ILibLinkedList_AddTail(list, &gItems[0]);
    ILibLinkedList_UnLock(list);
    other.join();
    EXPECT_TRUE(otherHasLock.load());
    ILibLinkedList_Destroy(list);
}

TEST(ILibQueue, FirstInFirstOutAndWalkableAsAList)
{
    ILibQueue* q = ILibQueue_Create();
    EXPECT_EQ(ILibQueue_DeQueue(q), nullptr);
    EXPECT_EQ(ILibQueue_PeekQueue(q), nullptr);
    EXPECT_EQ(ILibQueue_IsEmpty(q), 1);
    for (int i = 0; i < 4; i++)
        ILibQueue_EnQueue(q, &gItems[i]);
    EXPECT_EQ(Contents(q), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(ILibQueue_PeekQueue(q), &gItems[0]);
    EXPECT_EQ(ILibQueue_PeekTail(q), &gItems[3]);
    EXPECT_EQ(ILibQueue_GetCount(q), 4);
    EXPECT_EQ(ILibQueue_DeQueue(q), &gItems[0]);
    EXPECT_EQ(ILibQueue_DeQueue(q), &gItems[1]);
    // Items 2 and 3 are still waiting, so item 4 has to come out behind them.
    ILibQueue_EnQueue(q, &gItems[4]);
    EXPECT_EQ(ILibQueue_DeQueue(q), &gItems[2]);
    EXPECT_EQ(ILibQueue_DeQueue(q), &gItems[3]);
    EXPECT_EQ(ILibQueue_DeQueue(q), &gItems[4]);
    EXPECT_EQ(ILibQueue_DeQueue(q), nullptr);
    EXPECT_EQ(ILibQueue_IsEmpty(q), 1);
    // Destroying a queue that still holds data leaves the data alone.
    ILibQueue_EnQueue(q, &gItems[5]);
    ILibQueue_Destroy(q);
}

TEST(ILibStack, LastInFirstOut)
{
    ILibStack* s = ILibStack_Create();
    EXPECT_EQ(ILibStack_Pop(s), nullptr);
    EXPECT_EQ(ILibStack_Peek(s), nullptr);
    for (int i = 0; i < 3; i++)
        ILibStack_Push(s, &gItems[i]);
    EXPECT_EQ(ILibStack_GetCount(s), 3);
    EXPECT_EQ(ILibStack_Peek(s), &gItems[2]);
    EXPECT_EQ(ILibStack_Pop(s), &gItems[2]);
    // Pushed while items 0 and 1 remain, item 5 must come off before both.
    ILibStack_Push(s, &gItems[5]);
    EXPECT_EQ(ILibStack_Pop(s), &gItems[5]);
    EXPECT_EQ(ILibStack_Pop(s), &gItems[1]);
    EXPECT_EQ(ILibStack_Pop(s), &gItems[0]);
    EXPECT_EQ(ILibStack_IsEmpty(s), 1);
    EXPECT_EQ(ILibStack_Pop(s), nullptr);
    ILibStack_Destroy(s);
}
