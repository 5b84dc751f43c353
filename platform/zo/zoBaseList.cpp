#include "platform/zo/zoBaseList.h"

#include "platform/zoLog/zoAssert.h"

void zoBaseList::PushFront(zoBaseListItem* anItem)
{
    zoAssert(anItem != nullptr && anItem->mOwner == nullptr);
    anItem->mOwner = this;
    anItem->mPrevious = nullptr;
    anItem->mNext = mFirst;
    if (mFirst != nullptr)
        mFirst->mPrevious = anItem;
    else
        mLast = anItem;
    mFirst = anItem;
    ++mCount;
}

void zoBaseList::PushBack(zoBaseListItem* anItem)
{
    zoAssert(anItem != nullptr && anItem->mOwner == nullptr);
    anItem->mOwner = this;
    anItem->mNext = nullptr;
    anItem->mPrevious = mLast;
    if (mLast != nullptr)
        mLast->mNext = anItem;
    else
        mFirst = anItem;
    mLast = anItem;
    ++mCount;
}

void zoBaseList::DoDetach(zoBaseListItem* anItem)
{
    zoAssert(anItem != nullptr && anItem->mOwner == this);
    if (anItem->mPrevious != nullptr)
        anItem->mPrevious->mNext = anItem->mNext;
    else
        mFirst = anItem->mNext;
    if (anItem->mNext != nullptr)
        anItem->mNext->mPrevious = anItem->mPrevious;
    else
        mLast = anItem->mPrevious;
    anItem->mNext = nullptr;
    anItem->mPrevious = nullptr;
    anItem->mOwner = nullptr;
    --mCount;
}

void zoBaseList::DoRemove(zoBaseListItem* anItem)
{
    DoDetach(anItem);
    delete anItem;
}

void zoBaseList::RemoveAll()
{
    while (mFirst != nullptr)
        DoRemove(mFirst);
}
