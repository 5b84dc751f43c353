/*
 * Keeps untyped pointers in a vector whose back is the top of the stack, so push and pop work at
 * the end without moving other items.
 */
#include "platform/ILib/ILibStack.h"

#include "platform/zoLog/zoAssert.h"

#include <vector>

struct ILibStack {
    std::vector<void*> mItems;
};

ILibStack* ILibStack_Create()
{
    return new ILibStack();
}

void ILibStack_Destroy(ILibStack* aStack)
{
    delete aStack;
}

void ILibStack_Push(ILibStack* aStack, void* aData)
{
    zoAssert(aStack != nullptr);
    aStack->mItems.push_back(aData);
}

// A pushed null pointer comes back looking like an empty stack; ILibStack_IsEmpty tells the two
// apart.
void* ILibStack_Pop(ILibStack* aStack)
{
    zoAssert(aStack != nullptr);
    if (aStack->mItems.empty())
        return nullptr;
    void* data = aStack->mItems.back();
    aStack->mItems.pop_back();
    return data;
}

void* ILibStack_Peek(ILibStack* aStack)
{
    zoAssert(aStack != nullptr);
    return aStack->mItems.empty() ? nullptr : aStack->mItems.back();
}

int ILibStack_IsEmpty(ILibStack* aStack)
{
    zoAssert(aStack != nullptr);
    return aStack->mItems.empty() ? 1 : 0;
}

long ILibStack_GetCount(ILibStack* aStack)
{
    zoAssert(aStack != nullptr);
    return static_cast<long>(aStack->mItems.size());
}
