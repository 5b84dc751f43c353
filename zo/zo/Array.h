#ifndef ZO_ZO_ARRAY_H
#define ZO_ZO_ARRAY_H

#include "platform/zo/zoRefCounted.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoMemory.h"

#include <cstdint>
#include <cstring>
#include <new>

// Growable array on a counted object. Capacity starts at 16 and doubles; it
// never shrinks. Elements are moved as raw bytes, so T must be relocatable
// that way (references, pointers, plain values). An index at or beyond the
// count stops the process; inserting exactly at the count is allowed.
template <class T>
class zoTArray : public zoRefCounted {
public:
    zoTArray() : mDefault(), mStorage(nullptr), mCount(0), mCapacity(0) {}
    ~zoTArray() override
    {
        for (uint32_t i = 0; i < mCount; ++i) {
            mStorage[i] = mDefault;
            mStorage[i].~T();
        }
        zoFree(mStorage);
    }

    uint32_t GetCount() const { return mCount; }
    uint32_t GetCapacity() const { return mCapacity; }

    T& GetObjectAtIndex(uint32_t anIndex) const
    {
        DoCheckIndex(anIndex);
        return mStorage[anIndex];
    }

    void InsertObjectAtIndex(uint32_t anIndex, const T& aValue)
    {
        if (anIndex != mCount)
            DoCheckIndex(anIndex);
        // The value may live in this array: copy it before anything moves.
        T copy(aValue);
        CheckAllocate(mCount + 1);
        memmove(static_cast<void*>(mStorage + anIndex + 1), static_cast<void*>(mStorage + anIndex),
                (size_t)(mCount - anIndex) * sizeof(T));
        ++mCount;
        new (static_cast<void*>(mStorage + anIndex)) T();
        mStorage[anIndex] = copy;
    }

    void AppendObject(const T& aValue) { InsertObjectAtIndex(mCount, aValue); }

    void RemoveObjectAtIndex(uint32_t anIndex)
    {
        DoCheckIndex(anIndex);
        mStorage[anIndex] = mDefault;
        mStorage[anIndex].~T();
        memmove(static_cast<void*>(mStorage + anIndex), static_cast<void*>(mStorage + anIndex + 1),
                (size_t)(mCount - anIndex - 1) * sizeof(T));
        --mCount;
    }

    void SetCount(uint32_t aCount)
    {
        CheckAllocate(aCount);
        for (uint32_t i = mCount; i < aCount; ++i) {
            new (static_cast<void*>(mStorage + i)) T();
            mStorage[i] = mDefault;
        }
        for (uint32_t i = aCount; i < mCount; ++i) {
            mStorage[i] = mDefault;
            mStorage[i].~T();
        }
        mCount = aCount;
    }

    zoTArray(const zoTArray&) = delete;
    zoTArray& operator=(const zoTArray&) = delete;

private:
    void DoCheckIndex(uint32_t anIndex) const
    {
        zoAssertText(anIndex < GetCount(), "anIndex < GetCount()", "zo/zo/Array", 233);
    }

    void CheckAllocate(uint32_t aCount)
    {
        uint32_t capacity = mCapacity != 0 ? mCapacity : 16;
        while (capacity < aCount) {
            zoAssert(capacity <= 0x7FFFFFFFu);
            capacity *= 2;
        }
        if (capacity > mCapacity) {
            mStorage = static_cast<T*>(zoRealloc(static_cast<void*>(mStorage), (size_t)capacity * sizeof(T)));
            mCapacity = capacity;
        }
    }

    T mDefault;
    T* mStorage;
    uint32_t mCount;
    uint32_t mCapacity;
};

#endif
