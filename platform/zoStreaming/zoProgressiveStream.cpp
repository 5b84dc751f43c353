/*
 * Serves a file to a reader while a manager is still downloading it. After Open succeeds, Read
 * compares mPosition with the manager's total and downloaded sizes and takes what exists through
 * ReadInner from the wrapped stream. At the downloaded edge the reader is told to come back, and
 * DataAvailable fires its threshold callback when more has arrived. The position is kept here and
 * imposed on the wrapped stream at each read.
 */
#include "platform/zoStreaming/zoProgressiveStream.h"

#include "platform/zoLog/zoLog.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {
const int kLogModule = 11;
} // namespace

zoProgressiveStream::zoProgressiveStream(zoStream* aStream, zoProgressiveStreamDownloaderMgr* aManager,
                                         const zoCString& aPath)
    : mStream(aStream),
      mManager(aManager),
      mPath(aPath),
      mOpened(false),
      mAborted(false),
      mPosition(0),
      mDataAvailable(false)
{
    // Registered last, with the members already set: the manager receives this pointer and may
    // signal it from then on.
    if (mManager != nullptr)
        mManager->AddStream(mPath, this);
}

zoProgressiveStream::~zoProgressiveStream()
{
}

void zoProgressiveStream::Release()
{
    // Deregisters first, while mPath and the object are still whole, so that the manager is told
    // before anything is torn down.
    if (mManager != nullptr)
        mManager->DeleteStream(mPath, this);
    if (mStream != nullptr)
        mStream->Release();
    mStream = nullptr;
    delete this;
}

void zoProgressiveStream::SetDLNAProtocolInfo(const char* aProtocolInfo)
{
    zoStream::SetDLNAProtocolInfo(aProtocolInfo);
    if (mStream != nullptr)
        mStream->SetDLNAProtocolInfo(aProtocolInfo);
}

const char* zoProgressiveStream::GetDLNAProtocolInfo()
{
    return mStream != nullptr ? mStream->GetDLNAProtocolInfo() : zoStream::GetDLNAProtocolInfo();
}

bool zoProgressiveStream::Open()
{
    // A missing stream or manager makes Open fail, which is why Seek and Read use both without a
    // null check once mOpened is true.
    mOpened = mStream != nullptr && mManager != nullptr && mStream->Open();
    mPosition = 0;
    return mOpened;
}

zouint64 zoProgressiveStream::GetSize()
{
    long long total = mManager != nullptr ? mManager->GetTotalSize(mPath) : -1;
    return total > 0 ? zouint64(total) : zouint64();
}

const char* zoProgressiveStream::GetMimeType()
{
    return mStream != nullptr ? mStream->GetMimeType() : "";
}

zoMediaInfo* zoProgressiveStream::GetMediaInfo()
{
    return mStream != nullptr ? mStream->GetMediaInfo() : nullptr;
}

zouint64 zoProgressiveStream::GetDuration()
{
    return mStream != nullptr ? mStream->GetDuration() : zouint64();
}

bool zoProgressiveStream::HasCapability(int aCapability)
{
    switch (aCapability) {
    case kzoStreamCapability_ByteSeek: return true;
    case kzoStreamCapability_ByteSeekAllowed:
    case kzoStreamCapability_TimeSeekAllowed:
    case kzoStreamCapability_Stalling: return mStream != nullptr && mStream->HasCapability(aCapability);
    case kzoStreamCapability_ExactSize: {
        long long total = mManager != nullptr ? mManager->GetTotalSize(mPath) : -1;
        // With a total of 1000, 600 downloaded bytes answer false and 1000 answer true.
        return total > 0 && mManager->GetDownloadedSize(mPath) >= total;
    }
    default: return false; // no own data pointers, no native time seek, no descriptor
    }
}

void zoProgressiveStream::Abort()
{
    mAborted = true;
    if (mStream != nullptr)
        mStream->Abort();
}

int zoProgressiveStream::Seek(const zouint64& aPosition)
{
    if (!mOpened)
        return kzoStream_NotOpen;
    long long total = mManager->GetTotalSize(mPath);
    // The limit is the total, not the downloaded size. With total 1000 and 400 downloaded, a seek
    // to 700 succeeds and the next Read asks the manager for byte 700; a seek to 1000 succeeds and
    // Read then answers kzoStream_End.
    if (total < 0 || aPosition.GetValue() > (uint64_t)total)
        return kzoStream_SeekError;
    mPosition = aPosition.GetValue();
    return kzoStream_Data;
}

// Bytes at mPosition from the file as it is now (the wrapped stream's size at
// Open does not bound it).
int zoProgressiveStream::ReadInner(unsigned char* aBuffer, unsigned* aSize)
{
    int fd = -1;
    zouint64 ignored;
    if (mStream->GetFileDescriptor(&fd, &ignored)) {
        for (;;) {
            // pread takes its offset from mPosition and leaves the descriptor's own position
            // alone. The descriptor is borrowed from mStream, so it is not closed here.
            ssize_t n = pread(fd, aBuffer, *aSize, (off_t)mPosition);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                *aSize = 0;
                return kzoStream_ReadError;
            }
            *aSize = (unsigned)n;
            return kzoStream_Data;
        }
    }
    // Without a descriptor the wrapped stream is repositioned before each read, so it follows
    // mPosition even after a Seek here that did not touch it.
    int result = mStream->Seek(zouint64((unsigned long long)mPosition));
    if (result != kzoStream_Data) {
        *aSize = 0;
        return kzoStream_ReadError;
    }
    result = mStream->Read(aBuffer, aSize, false);
    if (result == kzoStream_End || (result == kzoStream_Data && *aSize == 0)) {
        *aSize = 0;
        return kzoStream_ReadError; // the manager counted bytes that are not there
    }
    return result;
}

int zoProgressiveStream::Read(unsigned char* aBuffer, unsigned* aSize, bool)
{
    // The requested size is saved and the output zeroed at once, so that each early return below
    // reports no bytes.
    unsigned want = aSize != nullptr ? *aSize : 0;
    if (aSize != nullptr)
        *aSize = 0;
    if (!mOpened)
        return kzoStream_NotOpen;
    if (mAborted)
        return kzoStream_Aborted;
    long long total = mManager->GetTotalSize(mPath);
    if (total < 0)
        return kzoStream_DownloadInterrupted; // the entry is gone: nothing more will come
    if (mPosition >= (uint64_t)total)
        return kzoStream_End;
    // Cleared before the size is read: a DataAvailable after this point is seen next time.
    mDataAvailable.store(false);
    long long downloaded = mManager->GetDownloadedSize(mPath);
    // An interruption counts only at this edge; bytes that did arrive are still delivered first.
    if (downloaded < 0 || mPosition >= (uint64_t)downloaded) {
        if (mManager->IsDownloadInterrupted(mPath)) {
            zoLog(kzoLog_Warning, kLogModule, "zoProgressiveStream: download of '%s' interrupted\n", mPath.c_str());
            return kzoStream_DownloadInterrupted;
        }
        mManager->SignalDataNeeded(mPath, (long long)mPosition);
        return kzoStream_NotYet;
    }
    // A call without a buffer or size acts as a probe: it reports that data exists and does not
    // move.
    if (aBuffer == nullptr || want == 0)
        return kzoStream_Data;
    // With total 1000, 600 downloaded and mPosition 500, a request for 4096 is cut to 100.
    uint64_t available = std::min<uint64_t>((uint64_t)downloaded, (uint64_t)total) - mPosition;
    if ((uint64_t)want > available)
        want = (unsigned)available;
    int result = ReadInner(aBuffer, &want);
    // A failed read leaves the position where it was.
    if (result == kzoStream_Data)
        mPosition += want;
    *aSize = want;
    return result;
}

void zoProgressiveStream::DataAvailable()
{
    mDataAvailable.store(true);
    SignalThreshold();
}
