#ifndef ZO_ZOQUERY_H
#define ZO_ZOQUERY_H

#include <cstdint>

// One unit of work queued on a zoQueryManager. Heap-allocated; Done marks it
// executed and ends its life (deletes it). Subclasses do their completion in
// their own Done and then call zoQuery::Done.
// (The virtual members of the platform's polymorphic classes are defined in
// their headers, so that code built with run-time type information can derive
// from them although the library is built without.)
class zoQuery {
public:
    zoQuery() : mExecuted(0) {}
    virtual void Done()
    {
        mExecuted = 1;
        delete this;
    }
    virtual bool HasBeenExecuted() const { return mExecuted != 0; }
    virtual ~zoQuery() {}

protected:
    uint8_t mExecuted;
};

#endif
