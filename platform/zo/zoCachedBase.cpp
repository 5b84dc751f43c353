#include "platform/zo/zoCachedBase.h"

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

void zoCachedBase::FetchDone(bool anOk)
{
    mState = anOk ? kzoCachedState_Available : kzoCachedState_Unavailable;
    BroadcastMessage((long)mState, this);
}
