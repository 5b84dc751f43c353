#include "platform/zo/zoBroadcaster.h"

#include "platform/zo/zoListener.h"

#include <algorithm>

void zoBroadcaster::DetachAll()
{
    *mAlive = false;
    while (!mListeners.empty())
        DoRemoveListener(mListeners.back());
}

bool zoBroadcaster::HasListener(const zoListener* aListener) const
{
    return std::find(mListeners.begin(), mListeners.end(), aListener) != mListeners.end();
}

void zoBroadcaster::DoAddListener(zoListener* aListener)
{
    if (aListener == nullptr || HasListener(aListener))
        return;
    mListeners.push_back(aListener);
    aListener->mBroadcasters.push_back(this);
}

void zoBroadcaster::DoRemoveListener(zoListener* aListener)
{
    std::vector<zoListener*>::iterator it = std::find(mListeners.begin(), mListeners.end(), aListener);
    if (it == mListeners.end())
        return;
    mListeners.erase(it);
    std::vector<zoBroadcaster*>& back = aListener->mBroadcasters;
    std::vector<zoBroadcaster*>::iterator b = std::find(back.begin(), back.end(), this);
    if (b != back.end())
        back.erase(b);
}

void zoBroadcaster::DoBroadcastMessage(long aMessage, void* aData)
{
    // A snapshot, each listener checked again before it is called: the
    // callbacks may change the set.
    std::shared_ptr<bool> alive = mAlive;
    std::vector<zoListener*> snapshot(mListeners);
    for (zoListener* listener : snapshot) {
        if (!*alive)
            return;
        if (HasListener(listener))
            listener->ListenToMessage(aMessage, aData);
    }
}
