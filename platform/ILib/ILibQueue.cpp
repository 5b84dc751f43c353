/*
 * Runs a first-in first-out queue directly on a linked list: data enters at the tail, leaves at
 * the head, and every call is handed on to the list. A caller that needs several calls to act as
 * one brackets them with ILibQueue_Lock and ILibQueue_UnLock.
 */
#include "platform/ILib/ILibQueue.h"

ILibQueue* ILibQueue_Create()
{
    return ILibLinkedList_Create();
}

void ILibQueue_Destroy(ILibQueue* aQueue)
{
    ILibLinkedList_Destroy(aQueue);
}

void ILibQueue_EnQueue(ILibQueue* aQueue, void* aData)
{
    ILibLinkedList_AddTail(aQueue, aData);
}

void* ILibQueue_DeQueue(ILibQueue* aQueue)
{
    ILibLinkedListNode* head = ILibLinkedList_GetNode_Head(aQueue);
    if (head == nullptr)
        return nullptr;
    // The data pointer is fetched before the node goes, because the node can't be used after its
    // removal.
    void* data = ILibLinkedList_GetDataFromNode(head);
    ILibLinkedList_Remove(head);
    return data;
}

void* ILibQueue_PeekQueue(ILibQueue* aQueue)
{
    return ILibLinkedList_GetDataFromNode(ILibLinkedList_GetNode_Head(aQueue));
}

void* ILibQueue_PeekTail(ILibQueue* aQueue)
{
    return ILibLinkedList_GetDataFromNode(ILibLinkedList_GetNode_Tail(aQueue));
}

int ILibQueue_IsEmpty(ILibQueue* aQueue)
{
    return ILibLinkedList_IsEmpty(aQueue);
}

long ILibQueue_GetCount(ILibQueue* aQueue)
{
    return ILibLinkedList_GetCount(aQueue);
}

void ILibQueue_Lock(ILibQueue* aQueue)
{
    ILibLinkedList_Lock(aQueue);
}

void ILibQueue_UnLock(ILibQueue* aQueue)
{
    ILibLinkedList_UnLock(aQueue);
}
