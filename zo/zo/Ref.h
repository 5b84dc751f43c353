#ifndef ZO_ZO_REF_H
#define ZO_ZO_REF_H

#include "platform/zoLog/zoExport.h"

#include "platform/zo/zoRefCounted.h"
#include "platform/zoLog/zoAssert.h"

// Untyped counted reference: holds one count on its object, or nothing.
class ONDEX_API zoRefAny {
public:
    zoRefAny() : mObject(nullptr) {}
    explicit zoRefAny(zoRefCounted* anObject) : mObject(anObject)
    {
        if (mObject != nullptr)
            mObject->Retain();
    }
    zoRefAny(const zoRefAny& aRef) : mObject(aRef.mObject)
    {
        if (mObject != nullptr)
            mObject->Retain();
    }
    ~zoRefAny()
    {
        if (mObject != nullptr)
            mObject->Release();
    }
    // Takes a count on the new object, then drops the one on the old.
    zoRefAny& operator=(const zoRefAny& aRef);

    zoRefCounted* GetAny() const { return mObject; }
    bool IsNull() const { return mObject == nullptr; }

protected:
    zoRefCounted* mObject;
};

// Typed counted reference to a T derived from zoRefCounted.
template <class T>
class zoRef : public zoRefAny {
public:
    zoRef() {}
    zoRef(T* anObject) : zoRefAny(anObject) {}
    zoRef(const zoRef<T>& aRef) : zoRefAny(aRef) {}
    // Only the literal 0 builds an (empty) reference from an integer.
    zoRef(int aValue)
    {
        zoAssertText(aValue == 0, "zoRefAny: Only 0 (zero) can be used to build a zoRef", "zo/zo/Ref", 171);
    }

    zoRef<T>& operator=(const zoRef<T>& aRef)
    {
        zoRefAny::operator=(aRef);
        return *this;
    }

    T* Get() const { return static_cast<T*>(mObject); }
    T* operator->() const
    {
        zoAssertText(mObject != nullptr, "zoRefAny: NULL pointer access", "zo/zo/Ref", 166);
        return static_cast<T*>(mObject);
    }
    T& operator*() const { return *operator->(); }

    bool operator==(const zoRef<T>& aRef) const { return mObject == aRef.mObject; }
    bool operator!=(const zoRef<T>& aRef) const { return mObject != aRef.mObject; }
};

inline zoRefAny& zoRefAny::operator=(const zoRefAny& aRef)
{
    zoRefCounted* old = mObject;
    mObject = aRef.mObject;
    if (mObject != nullptr)
        mObject->Retain();
    if (old != nullptr)
        old->Release();
    return *this;
}

#endif
