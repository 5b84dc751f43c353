#ifndef ILIB_ILIBSTACK_H
#define ILIB_ILIBSTACK_H

// Last-in first-out stack of data pointers. The stack never owns the data.
struct ILibStack;

ILibStack* ILibStack_Create();
// Frees the stack (not the data). Null is allowed.
void ILibStack_Destroy(ILibStack* aStack);
void ILibStack_Push(ILibStack* aStack, void* aData);
// Removes and returns the newest data; null when the stack is empty.
void* ILibStack_Pop(ILibStack* aStack);
// The newest data without removing it; null when the stack is empty.
void* ILibStack_Peek(ILibStack* aStack);
int ILibStack_IsEmpty(ILibStack* aStack);
long ILibStack_GetCount(ILibStack* aStack);

#endif
