#ifndef ZO_ZOLIST_H
#define ZO_ZOLIST_H

#include <cstddef>
#include <deque>

// A list of values in insertion order, taken from either end.
template <class T>
class zoList {
public:
    void AddTail(const T& aValue) { mItems.push_back(aValue); }
    void AddHead(const T& aValue) { mItems.push_front(aValue); }
    // Both ends' values; the list must not be empty.
    T RemoveTail()
    {
        T value = mItems.back();
        mItems.pop_back();
        return value;
    }
    T RemoveHead()
    {
        T value = mItems.front();
        mItems.pop_front();
        return value;
    }
    size_t GetCount() const { return mItems.size(); }
    bool IsEmpty() const { return mItems.empty(); }
    const T& At(size_t anIndex) const { return mItems[anIndex]; }

private:
    std::deque<T> mItems;
};

#endif
