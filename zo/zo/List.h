#ifndef ZO_ZO_LIST_H
#define ZO_ZO_LIST_H

#include "platform/zo/zoBaseList.h"
#include "platform/zoLog/zoAssert.h"

// An item of a zoList<T>: the links and a copy of the value.
template <class T>
class zoListItem : public zoBaseListItem {
public:
    zoListItem(const T& aValue, zoListItem<T>* aPrevious, zoListItem<T>* aNext)
        : zoBaseListItem(aPrevious, aNext), mValue(aValue) {}

    zoListItem<T>* Next() const { return static_cast<zoListItem<T>*>(zoBaseListItem::Next()); }
    zoListItem<T>* Previous() const { return static_cast<zoListItem<T>*>(zoBaseListItem::Previous()); }
    T& operator*() { return mValue; }
    const T& operator*() const { return mValue; }

private:
    T mValue;
};

// Doubly linked list of values; each push stores a copy in a new item and
// each pop destroys the item with its value. front, back, pop_front and
// pop_back need a non-empty list.
template <class T>
class zoList : public zoBaseList {
public:
    zoList() {}
    ~zoList() override {}

    unsigned size() const { return GetCount(); }
    bool empty() const { return GetCount() == 0; }

    zoListItem<T>* first() const { return static_cast<zoListItem<T>*>(First()); }
    zoListItem<T>* last() const { return static_cast<zoListItem<T>*>(Last()); }

    T& front() const
    {
        zoAssert(GetCount() != 0);
        return **first();
    }
    T& back() const
    {
        zoAssert(GetCount() != 0);
        return **last();
    }

    void push_front(const T& aValue) { PushFront(new zoListItem<T>(aValue, nullptr, first())); }
    void push_back(const T& aValue) { PushBack(new zoListItem<T>(aValue, last(), nullptr)); }

    void pop_front()
    {
        zoAssert(GetCount() != 0);
        Remove(First());
    }
    void pop_back()
    {
        zoAssert(GetCount() != 0);
        Remove(Last());
    }
    void pop(zoListItem<T>& anItem) { Remove(&anItem); }
    // Removes the first item holding an equal value; nothing when none does.
    void pop(const T& aValue);
};

// Finds the first item after anAfter (from the head when null) whose value
// equals aValue. The value is taken by copy, so it outlives a removal of the
// item that holds the caller's own copy.
template <class T>
bool zoList_find(const zoList<T>& aList, T aValue, zoListItem<T>*& aFound, zoListItem<T>* anAfter = nullptr)
{
    zoListItem<T>* item = anAfter != nullptr ? anAfter->Next() : aList.first();
    for (; item != nullptr; item = item->Next()) {
        if (**item == aValue) {
            aFound = item;
            return true;
        }
    }
    return false;
}

template <class T>
void zoList<T>::pop(const T& aValue)
{
    zoListItem<T>* found = nullptr;
    if (zoList_find(*this, aValue, found, static_cast<zoListItem<T>*>(nullptr)))
        Remove(found);
}

#endif
