/*
 * Keeps a mutex-guarded list of seekers, searched in registration order.
 */
#include "platform/zoStreaming/zoSeekerManager.h"

#include <algorithm>

zoSeeker::~zoSeeker()
{
}

zoSeekerManager::zoSeekerManager()
{
}

zoSeekerManager::~zoSeekerManager()
{
}

void zoSeekerManager::RegisterSeeker(zoSeeker* aSeeker)
{
    std::lock_guard<std::mutex> guard(mMutex);
    // Null and duplicates are ignored, so one UnregisterSeeker undoes repeated registrations.
    if (aSeeker != nullptr && std::find(mSeekers.begin(), mSeekers.end(), aSeeker) == mSeekers.end())
        mSeekers.push_back(aSeeker);
}

void zoSeekerManager::UnregisterSeeker(zoSeeker* aSeeker)
{
    std::lock_guard<std::mutex> guard(mMutex);
    mSeekers.erase(std::remove(mSeekers.begin(), mSeekers.end(), aSeeker), mSeekers.end());
}

zoSeeker* zoSeekerManager::GetSeeker(zoMediaInfo* aMediaInfo)
{
    std::lock_guard<std::mutex> guard(mMutex);
    // Accepts runs under mMutex, which is not recursive, so it must not call back into this
    // manager.
    for (zoSeeker* seeker : mSeekers)
        if (seeker->Accepts(aMediaInfo))
            return seeker;
    return nullptr;
}
