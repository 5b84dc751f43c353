#include "platform/zoStreaming/zoFileGetStream.h"

#include "platform/zo/zoDLNAProtocolInfo.h"
#include "platform/zo/zoFile.h"
#include "platform/zo/zoMediaInfo.h"
#include "platform/zoMediaParser/zoMediaParserManager.h"
#include "platform/zoMediaParser/zoMediaParserStream.h"
#include "platform/zoLog/zoLog.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const int kLogModule = 11;
} // namespace

zoFileGetStream::zoFileGetStream(zoFile* aFile, const char* aMimeType, const char* aName)
    : mFile(aFile),
      mMimeType(aMimeType != nullptr ? aMimeType : ""),
      mName(aName != nullptr ? aName : ""),
      mOpened(false),
      mAborted(false),
      mSize(0),
      mPosition(0),
      mByteSeekAllowed(false),
      mTimeSeekAllowed(false),
      mStalling(false),
      mParsed(false),
      mMediaInfo(nullptr)
{
}

zoFileGetStream::~zoFileGetStream()
{
    delete mFile;
    delete mMediaInfo;
}

void zoFileGetStream::SetDLNAProtocolInfo(const char* aProtocolInfo)
{
    zoStream::SetDLNAProtocolInfo(aProtocolInfo);
    zoDLNAProtocolInfo_t* info = zoDLNAProtocolInfo_New(GetDLNAProtocolInfo());
    mByteSeekAllowed = zoDLNAProtocolInfo_GetByteBasedSeek(info) != 0;
    mTimeSeekAllowed = zoDLNAProtocolInfo_GetTimeBasedSeek(info) != 0;
    mStalling = zoDLNAProtocolInfo_GetHTTPStalling(info) != 0;
    zoDLNAProtocolInfo_Delete(info);
}

bool zoFileGetStream::Open()
{
    mOpened = false;
    if (mFile == nullptr)
        return false;
    if (!mFile->IsOpened() && !mFile->Open(mName.c_str(), zoFile::kAccessRead)) {
        zoLog(kzoLog_Warning, kLogModule, "zoFileGetStream: cannot open '%s'\n", mName.c_str());
        return false;
    }
    struct stat info;
    if (fstat(mFile->GetHandle(), &info) != 0 || !S_ISREG(info.st_mode)) {
        zoLog(kzoLog_Warning, kLogModule, "zoFileGetStream: '%s' is not a regular file\n", mName.c_str());
        mFile->Close();
        return false;
    }
    mSize = (uint64_t)info.st_size;
    mPosition = 0;
    mOpened = true;
    return true;
}

zouint64 zoFileGetStream::GetSize()
{
    return zouint64((unsigned long long)mSize);
}

const char* zoFileGetStream::GetMimeType()
{
    return mMimeType.c_str();
}

zoMediaInfo* zoFileGetStream::GetMediaInfo()
{
    if (mParsed)
        return mMediaInfo;
    mParsed = true;
    zoMediaParserManager parsers;
    parsers.AddStandardParsers(0);
    zoFileMediaParserStream file(mName.c_str());
    mMediaInfo = parsers.Parse(&file);
    if (mMediaInfo == nullptr) {
        mMediaInfo = new zoMediaInfo;
        mMediaInfo->SetFilePath(mName);
    }
    if (mOpened)
        mMediaInfo->Set("fs", (uint64_t)mSize);
    else if (file.IsOpen())
        mMediaInfo->Set("fs", file.GetSize());
    return mMediaInfo;
}

bool zoFileGetStream::HasCapability(int aCapability)
{
    switch (aCapability) {
    case kzoStreamCapability_ByteSeek: return true;
    case kzoStreamCapability_FileDescriptor:
    case kzoStreamCapability_ExactSize: return mOpened;
    case kzoStreamCapability_ByteSeekAllowed: return mByteSeekAllowed;
    case kzoStreamCapability_TimeSeekAllowed: return mTimeSeekAllowed;
    case kzoStreamCapability_Stalling: return mStalling;
    default: return false;
    }
}

void zoFileGetStream::Abort()
{
    mAborted = true;
}

int zoFileGetStream::Seek(const zouint64& aPosition)
{
    if (!mOpened)
        return kzoStream_NotOpen;
    if (aPosition.GetValue() > mSize)
        return kzoStream_SeekError;
    mPosition = aPosition.GetValue();
    return kzoStream_Data;
}

int zoFileGetStream::Read(unsigned char* aBuffer, unsigned* aSize, bool)
{
    unsigned want = aSize != nullptr ? *aSize : 0;
    if (aSize != nullptr)
        *aSize = 0;
    if (!mOpened)
        return kzoStream_NotOpen;
    if (mAborted)
        return kzoStream_Aborted;
    if (mPosition >= mSize)
        return kzoStream_End;
    if (aBuffer == nullptr || want == 0)
        return kzoStream_Data;
    if ((uint64_t)want > mSize - mPosition)
        want = (unsigned)(mSize - mPosition);
    unsigned got = 0;
    while (got < want) {
        ssize_t n = pread(mFile->GetHandle(), aBuffer + got, want - got, (off_t)(mPosition + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            zoLog(kzoLog_Error, kLogModule, "zoFileGetStream: read error on '%s' (errno %d)\n", mName.c_str(), errno);
            break;
        }
        if (n == 0) {
            zoLog(kzoLog_Error, kLogModule, "zoFileGetStream: '%s' became shorter while read\n", mName.c_str());
            break;
        }
        got += (unsigned)n;
    }
    mPosition += got;
    *aSize = got;
    return got > 0 ? kzoStream_Data : kzoStream_ReadError;
}

bool zoFileGetStream::GetFileDescriptor(int* aDescriptor, zouint64* aPosition)
{
    if (!mOpened || mAborted)
        return false;
    if (aDescriptor != nullptr)
        *aDescriptor = mFile->GetHandle();
    if (aPosition != nullptr)
        *aPosition = zouint64((unsigned long long)mPosition);
    return true;
}
