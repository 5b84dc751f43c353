#include "platform/zoStreaming/zoStream.h"

#include "platform/zo/zoMediaInfo.h"

zoStream::zoStream()
    : mCallback(nullptr),
      mCallbackUser(nullptr)
{
}

zouint64 zoStream::DurationOf(zoMediaInfo* anInfo)
{
    return zouint64((unsigned long long)(anInfo != nullptr ? anInfo->GetUInt64("du", 0) : 0));
}

void zoStream::SignalThreshold()
{
    // Called under the lock, so that a withdrawn callback is never running.
    std::lock_guard<std::recursive_mutex> guard(mCallbackMutex);
    if (mCallback != nullptr)
        mCallback(mCallbackUser);
}
