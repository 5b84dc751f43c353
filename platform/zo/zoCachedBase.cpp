#include "platform/zo/zoCachedBase.h"

zoCachedBase::zoCachedBase() : mState(kzoCachedState_Unavailable), mLockCount(0), mSize(0)
{
}

zoCachedBase::~zoCachedBase() = default;

void zoCachedBase::SetNotWanted()
{
    if (mState == kzoCachedState_Fetching) {
        CancelFetch();
        mState = kzoCachedState_Unavailable;
    } else if (mState == kzoCachedState_Wanted) {
        mState = kzoCachedState_Unavailable;
    }
}

void zoCachedBase::OnReadAccess()
{
}

void zoCachedBase::SetFetching()
{
    mState = kzoCachedState_Fetching;
    if (!Fetch())
        FetchDone(false);
}

void zoCachedBase::FetchDone(bool anOk)
{
    mState = anOk ? kzoCachedState_Available : kzoCachedState_Unavailable;
    BroadcastMessage((long)mState, this);
}
