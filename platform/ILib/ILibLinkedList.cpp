#include "platform/ILib/ILibLinkedList.h"

#include "platform/zoLog/zoAssert.h"

#include <atomic>
#include <mutex>
#include <thread>

struct ILibLinkedListNode {
    ILibLinkedList* mList;
    ILibLinkedListNode* mPrevious;
    ILibLinkedListNode* mNext;
    void* mData;
};

struct ILibLinkedList {
    ILibLinkedListNode* mHead = nullptr;
    ILibLinkedListNode* mTail = nullptr;
    long mCount = 0;
    std::recursive_mutex mLock;
    std::atomic<std::thread::id> mOwner;
    int mDepth = 0;
};

namespace {

void Unlink(ILibLinkedListNode* aNode)
{
    ILibLinkedList* list = aNode->mList;
    if (aNode->mPrevious != nullptr)
        aNode->mPrevious->mNext = aNode->mNext;
    else
        list->mHead = aNode->mNext;
    if (aNode->mNext != nullptr)
        aNode->mNext->mPrevious = aNode->mPrevious;
    else
        list->mTail = aNode->mPrevious;
    aNode->mPrevious = nullptr;
    aNode->mNext = nullptr;
    list->mCount--;
}

// Links the node after aAfter, or at the head when aAfter is null.
void LinkAfter(ILibLinkedList* aList, ILibLinkedListNode* aAfter, ILibLinkedListNode* aNode)
{
    aNode->mList = aList;
    aNode->mPrevious = aAfter;
    aNode->mNext = aAfter != nullptr ? aAfter->mNext : aList->mHead;
    if (aNode->mNext != nullptr)
        aNode->mNext->mPrevious = aNode;
    else
        aList->mTail = aNode;
    if (aAfter != nullptr)
        aAfter->mNext = aNode;
    else
        aList->mHead = aNode;
    aList->mCount++;
}

ILibLinkedListNode* NewNode(void* aData)
{
    ILibLinkedListNode* node = new ILibLinkedListNode();
    node->mData = aData;
    return node;
}

} // namespace

ILibLinkedList* ILibLinkedList_Create()
{
    return new ILibLinkedList();
}

void ILibLinkedList_Destroy(ILibLinkedList* aList)
{
    if (aList == nullptr)
        return;
    ILibLinkedList_Clear(aList);
    delete aList;
}

ILibLinkedListNode* ILibLinkedList_AddHead(ILibLinkedList* aList, void* aData)
{
    zoAssert(aList != nullptr);
    ILibLinkedListNode* node = NewNode(aData);
    LinkAfter(aList, nullptr, node);
    return node;
}

ILibLinkedListNode* ILibLinkedList_AddTail(ILibLinkedList* aList, void* aData)
{
    zoAssert(aList != nullptr);
    ILibLinkedListNode* node = NewNode(aData);
    LinkAfter(aList, aList->mTail, node);
    return node;
}

ILibLinkedListNode* ILibLinkedList_InsertAfter(ILibLinkedList* aList, ILibLinkedListNode* aNode, void* aData)
{
    zoAssert(aList != nullptr);
    zoAssert(aNode == nullptr || aNode->mList == aList);
    ILibLinkedListNode* node = NewNode(aData);
    LinkAfter(aList, aNode, node);
    return node;
}

ILibLinkedListNode* ILibLinkedList_Remove(ILibLinkedListNode* aNode)
{
    if (aNode == nullptr)
        return nullptr;
    ILibLinkedListNode* next = aNode->mNext;
    Unlink(aNode);
    delete aNode;
    return next;
}

int ILibLinkedList_Remove_ByData(ILibLinkedList* aList, void* aData)
{
    ILibLinkedListNode* node = ILibLinkedList_GetNode_Search(aList, aData);
    if (node == nullptr)
        return 0;
    ILibLinkedList_Remove(node);
    return 1;
}

void ILibLinkedList_MoveToTail(ILibLinkedListNode* aNode)
{
    zoAssert(aNode != nullptr);
    ILibLinkedList* list = aNode->mList;
    if (list->mTail == aNode)
        return;
    Unlink(aNode);
    LinkAfter(list, list->mTail, aNode);
}

void ILibLinkedList_Clear(ILibLinkedList* aList)
{
    zoAssert(aList != nullptr);
    while (aList->mHead != nullptr)
        ILibLinkedList_Remove(aList->mHead);
}

ILibLinkedListNode* ILibLinkedList_GetNode_Head(ILibLinkedList* aList)
{
    return aList != nullptr ? aList->mHead : nullptr;
}

ILibLinkedListNode* ILibLinkedList_GetNode_Tail(ILibLinkedList* aList)
{
    return aList != nullptr ? aList->mTail : nullptr;
}

ILibLinkedListNode* ILibLinkedList_GetNextNode(ILibLinkedListNode* aNode)
{
    return aNode != nullptr ? aNode->mNext : nullptr;
}

ILibLinkedListNode* ILibLinkedList_GetPreviousNode(ILibLinkedListNode* aNode)
{
    return aNode != nullptr ? aNode->mPrevious : nullptr;
}

void* ILibLinkedList_GetDataFromNode(ILibLinkedListNode* aNode)
{
    return aNode != nullptr ? aNode->mData : nullptr;
}

ILibLinkedListNode* ILibLinkedList_GetNode_Search(ILibLinkedList* aList, void* aData)
{
    for (ILibLinkedListNode* node = ILibLinkedList_GetNode_Head(aList); node != nullptr; node = node->mNext) {
        if (node->mData == aData)
            return node;
    }
    return nullptr;
}

long ILibLinkedList_GetCount(ILibLinkedList* aList)
{
    return aList != nullptr ? aList->mCount : 0;
}

int ILibLinkedList_IsEmpty(ILibLinkedList* aList)
{
    return ILibLinkedList_GetCount(aList) == 0 ? 1 : 0;
}

void ILibLinkedList_Lock(ILibLinkedList* aList)
{
    zoAssert(aList != nullptr);
    aList->mLock.lock();
    if (aList->mDepth++ == 0)
        aList->mOwner.store(std::this_thread::get_id());
}

void ILibLinkedList_UnLock(ILibLinkedList* aList)
{
    zoAssert(aList != nullptr);
    zoAssertText(aList->mOwner.load() == std::this_thread::get_id() && aList->mDepth > 0,
                 "ILibLinkedList_UnLock: lock not held by this thread", __FILE__, __LINE__);
    if (--aList->mDepth == 0)
        aList->mOwner.store(std::thread::id());
    aList->mLock.unlock();
}
