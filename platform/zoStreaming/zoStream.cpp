#include "platform/zoStreaming/zoStream.h"

#include "platform/zo/zoMediaInfo.h"

zoStream::zoStream()
    : mCallback(nullptr),
      mCallbackUser(nullptr)
{
}

zoStream::~zoStream()
{
}

void zoStream::Release()
{
    delete this;
}

void zoStream::SetDLNAProtocolInfo(const char* aProtocolInfo)
{
    mProtocolInfo = aProtocolInfo != nullptr ? aProtocolInfo : "";
}

const char* zoStream::GetDLNAProtocolInfo()
{
    return mProtocolInfo.c_str();
}

bool zoStream::Open()
{
    return true;
}

zouint64 zoStream::GetSize()
{
    return zouint64();
}

const char* zoStream::GetMimeType()
{
    return "";
}

zoMediaInfo* zoStream::GetMediaInfo()
{
    return nullptr;
}

zouint64 zoStream::GetDuration()
{
    zoMediaInfo* info = GetMediaInfo();
    return zouint64((unsigned long long)(info != nullptr ? info->GetUInt64("du", 0) : 0));
}

bool zoStream::HasCapability(int)
{
    return false;
}

bool zoStream::IsLive()
{
    return false;
}

void zoStream::Abort()
{
}

void zoStream::SetThresholdCallback(zoStreamThresholdCallback aCallback, void* aUser)
{
    std::lock_guard<std::recursive_mutex> guard(mCallbackMutex);
    mCallback = aCallback;
    mCallbackUser = aUser;
}

void zoStream::RemoveThresholdCallback(zoStreamThresholdCallback aCallback)
{
    std::lock_guard<std::recursive_mutex> guard(mCallbackMutex);
    if (mCallback == aCallback) {
        mCallback = nullptr;
        mCallbackUser = nullptr;
    }
}

void zoStream::SignalThreshold()
{
    // Called under the lock, so that a withdrawn callback is never running.
    std::lock_guard<std::recursive_mutex> guard(mCallbackMutex);
    if (mCallback != nullptr)
        mCallback(mCallbackUser);
}

int zoStream::Seek(const zouint64&)
{
    return kzoStream_NotSupported;
}

int zoStream::SeekTime(uint32_t)
{
    return kzoStream_NotSupported;
}

int zoStream::GetDataPointer(unsigned char**, unsigned* aSize, bool)
{
    if (aSize != nullptr)
        *aSize = 0;
    return kzoStream_NotSupported;
}

void zoStream::ReleaseDataPointer(unsigned char*, unsigned)
{
}

int zoStream::Read(unsigned char*, unsigned* aSize, bool)
{
    if (aSize != nullptr)
        *aSize = 0;
    return kzoStream_NotSupported;
}

bool zoStream::GetFileDescriptor(int*, zouint64*)
{
    return false;
}

void zoStream::DataAvailable()
{
}
