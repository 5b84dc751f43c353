#include "platform/zo/zoCachedBase.h"

#include "platform/zo/zoCache.h"

void zoCachedBase::BaseSetNotWanted()
{
    if (mState == kzoCachedState_Fetching) {
        CancelFetch();
        mState = kzoCachedState_Unavailable;
    } else if (mState == kzoCachedState_Wanted) {
        mState = kzoCachedState_Unavailable;
    }
}

void zoCachedBase::BaseSetFetching()
{
    mState = kzoCachedState_Fetching;
    if (!Fetch())
        FetchDone(false);
}

void zoCachedBase::BaseOnReadAccess()
{
    if (mCache != nullptr)
        mCache->OnReadAccess(this);
}

void zoCachedBase::FetchDone(bool anOk)
{
    mState = anOk ? kzoCachedState_Available : kzoCachedState_Unavailable;
    zoCache* theCache = mCache;
    if (theCache == nullptr) {
        BroadcastMessage((long)mState, this);
        return;
    }
    // The cache holds a reference, so this one keeps the entry alive through
    // the broadcast even when a listener has it detached.
    Retain();
    BroadcastMessage((long)mState, this);
    if (mCache == theCache)
        theCache->OnFetchDone(this, anOk);
    Release();
}
