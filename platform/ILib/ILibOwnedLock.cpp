#include "platform/ILib/ILibOwnedLock.h"

#include "platform/zoLog/zoAssert.h"

void ILibOwnedLock::Lock()
{
    mMutex.lock();
    if (mDepth++ == 0)
        mOwner.store(std::this_thread::get_id());
}

void ILibOwnedLock::UnLock(const char* aFailure)
{
    zoAssertText(mOwner.load() == std::this_thread::get_id() && mDepth > 0, aFailure, __FILE__, __LINE__);
    if (--mDepth == 0)
        mOwner.store(std::thread::id());
    mMutex.unlock();
}
