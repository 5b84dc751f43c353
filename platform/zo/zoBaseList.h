#ifndef ZO_ZOBASELIST_H
#define ZO_ZOBASELIST_H

#include <cstdint>

class zoBaseList;

// A link of a zoBaseList. Derived items carry the value.
class zoBaseListItem {
public:
    zoBaseListItem(zoBaseListItem* aPrevious = nullptr, zoBaseListItem* aNext = nullptr)
        : mNext(aNext), mPrevious(aPrevious), mOwner(nullptr) {}
    virtual ~zoBaseListItem() {}

    zoBaseListItem* Next() const { return mNext; }
    zoBaseListItem* Previous() const { return mPrevious; }

    zoBaseListItem(const zoBaseListItem&) = delete;
    zoBaseListItem& operator=(const zoBaseListItem&) = delete;

private:
    friend class zoBaseList;
    zoBaseListItem* mNext;
    zoBaseListItem* mPrevious;
    zoBaseList* mOwner;
};

// Intrusive doubly linked list that owns its items: Remove destroys an item,
// Detach only unlinks it. Destroying the list destroys the items left in it.
// Linking an item that belongs to a list, or unlinking one that is not in
// this list, stops the process. The virtual operations are inline (see
// zoRefCounted).
class zoBaseList {
public:
    zoBaseList() : mReserved(0), mFirst(nullptr), mLast(nullptr), mCount(0) {}
    virtual ~zoBaseList() { RemoveAll(); }

    virtual void Remove(zoBaseListItem* anItem) { DoRemove(anItem); }
    virtual void Detach(zoBaseListItem* anItem) { DoDetach(anItem); }

    void PushFront(zoBaseListItem* anItem);
    void PushBack(zoBaseListItem* anItem);
    // Destroys every item.
    void RemoveAll();

    zoBaseListItem* First() const { return mFirst; }
    zoBaseListItem* Last() const { return mLast; }
    uint32_t GetCount() const { return mCount; }

    zoBaseList(const zoBaseList&) = delete;
    zoBaseList& operator=(const zoBaseList&) = delete;

private:
    void DoRemove(zoBaseListItem* anItem);
    void DoDetach(zoBaseListItem* anItem);

    uint32_t mReserved;
    zoBaseListItem* mFirst;
    zoBaseListItem* mLast;
    uint32_t mCount;
};

#endif
