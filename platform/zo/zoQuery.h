#ifndef ZO_ZOQUERY_H
#define ZO_ZOQUERY_H

#include <cstdint>

// One unit of work queued on a zoQueryManager. Heap-allocated; Done marks it
// executed and ends its life (deletes it). Subclasses do their completion in
// their own Done and then call zoQuery::Done.
class zoQuery {
public:
    zoQuery() : mExecuted(0) {}
    virtual void Done();
    virtual bool HasBeenExecuted() const { return mExecuted != 0; }
    virtual ~zoQuery();

protected:
    uint8_t mExecuted;
};

#endif
