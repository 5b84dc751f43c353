#ifndef ILIB_ILIBQUEUE_H
#define ILIB_ILIBQUEUE_H

#include "platform/ILib/ILibLinkedList.h"

// First-in first-out queue of data pointers. A queue is a linked list (oldest
// element at the head), so it can be walked with ILibLinkedList_GetNode_Head,
// ILibLinkedList_GetNextNode and ILibLinkedList_GetDataFromNode.
typedef ILibLinkedList ILibQueue;

ILibQueue* ILibQueue_Create();
// Frees the queue and its nodes (not the data). Null is allowed.
void ILibQueue_Destroy(ILibQueue* aQueue);
void ILibQueue_EnQueue(ILibQueue* aQueue, void* aData);
// Removes and returns the oldest data; null when the queue is empty.
void* ILibQueue_DeQueue(ILibQueue* aQueue);
// The oldest data without removing it; null when the queue is empty.
void* ILibQueue_PeekQueue(ILibQueue* aQueue);
// The newest data; null when the queue is empty.
void* ILibQueue_PeekTail(ILibQueue* aQueue);
int ILibQueue_IsEmpty(ILibQueue* aQueue);
long ILibQueue_GetCount(ILibQueue* aQueue);
// Re-entrant for the holding thread.
void ILibQueue_Lock(ILibQueue* aQueue);
void ILibQueue_UnLock(ILibQueue* aQueue);

#endif
