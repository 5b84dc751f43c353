#ifndef ILIB_ILIBLINKEDLIST_H
#define ILIB_ILIBLINKEDLIST_H

// Doubly linked list of opaque data pointers. The list owns its nodes, never
// the data. A node belongs to one list for its whole life.
//
// The list carries a lock that is re-entrant for the thread that holds it; the
// operations do not take it themselves.

struct ILibLinkedList;
struct ILibLinkedListNode;

ILibLinkedList* ILibLinkedList_Create();
// Frees the nodes and the list (not the data). Null is allowed.
void ILibLinkedList_Destroy(ILibLinkedList* aList);

// Add a node holding the data; returns the new node.
ILibLinkedListNode* ILibLinkedList_AddHead(ILibLinkedList* aList, void* aData);
ILibLinkedListNode* ILibLinkedList_AddTail(ILibLinkedList* aList, void* aData);
// Inserts after the given node (at the head when the node is null).
ILibLinkedListNode* ILibLinkedList_InsertAfter(ILibLinkedList* aList, ILibLinkedListNode* aNode, void* aData);

// Removes and frees the node; returns the node that followed it (or null).
ILibLinkedListNode* ILibLinkedList_Remove(ILibLinkedListNode* aNode);
// Removes the first node holding the data; 1 when one was removed, else 0.
int ILibLinkedList_Remove_ByData(ILibLinkedList* aList, void* aData);
// Moves the node to the tail of its list.
void ILibLinkedList_MoveToTail(ILibLinkedListNode* aNode);
// Removes every node.
void ILibLinkedList_Clear(ILibLinkedList* aList);

// Navigation; null past either end. Null nodes and lists are allowed.
ILibLinkedListNode* ILibLinkedList_GetNode_Head(ILibLinkedList* aList);
ILibLinkedListNode* ILibLinkedList_GetNode_Tail(ILibLinkedList* aList);
ILibLinkedListNode* ILibLinkedList_GetNextNode(ILibLinkedListNode* aNode);
ILibLinkedListNode* ILibLinkedList_GetPreviousNode(ILibLinkedListNode* aNode);
void* ILibLinkedList_GetDataFromNode(ILibLinkedListNode* aNode);
// First node holding the data, or null.
ILibLinkedListNode* ILibLinkedList_GetNode_Search(ILibLinkedList* aList, void* aData);

long ILibLinkedList_GetCount(ILibLinkedList* aList);
int ILibLinkedList_IsEmpty(ILibLinkedList* aList);

// Re-entrant for the holding thread: each Lock needs one UnLock.
void ILibLinkedList_Lock(ILibLinkedList* aList);
void ILibLinkedList_UnLock(ILibLinkedList* aList);

#endif
