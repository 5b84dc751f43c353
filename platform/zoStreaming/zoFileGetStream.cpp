#include "platform/zoStreaming/zoFileGetStream.h"

#include "platform/zo/zoFile.h"
#include "platform/zoLog/zoLog.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int kLogModule = 11;

// The value of parameter aName ("DLNA.ORG_OP") in the fourth field of a
// protocol-information text, or an empty text.
zoCString FourthFieldParameter(const char* aText, const char* aName)
{
    const char* p = aText;
    for (int colons = 0; p != nullptr && colons < 3; ++colons) {
        p = strchr(p, ':');
        if (p != nullptr)
            ++p;
    }
    if (p == nullptr)
        return zoCString();
    size_t nameLength = strlen(aName);
    while (*p != 0) {
        const char* end = strchr(p, ';');
        size_t length = end != nullptr ? (size_t)(end - p) : strlen(p);
        if (length > nameLength && strncasecmp(p, aName, nameLength) == 0 && p[nameLength] == '=')
            return zoCString(p + nameLength + 1, (unsigned)(length - nameLength - 1));
        if (end == nullptr)
            break;
        p = end + 1;
    }
    return zoCString();
}

} // namespace

zoFileGetStream::zoFileGetStream(zoFile* aFile, const char* aMimeType, const char* aName)
    : mFile(aFile), mMimeType(aMimeType != nullptr ? aMimeType : ""), mName(aName != nullptr ? aName : ""),
      mOpened(false), mAborted(false), mSize(0), mPosition(0), mByteSeekAllowed(false), mTimeSeekAllowed(false),
      mStalling(false), mParsed(false), mMediaInfo(nullptr)
{
}

zoFileGetStream::~zoFileGetStream()
{
    delete mFile;
}

void zoFileGetStream::SetDLNAProtocolInfo(const char* aProtocolInfo)
{
    zoStream::SetDLNAProtocolInfo(aProtocolInfo);
    const char* text = GetDLNAProtocolInfo();
    zoCString op = FourthFieldParameter(text, "DLNA.ORG_OP");
    mTimeSeekAllowed = op.length() == 2 && op.c_str()[0] == '1';
    mByteSeekAllowed = op.length() == 2 && op.c_str()[1] == '1';
    zoCString flags = FourthFieldParameter(text, "DLNA.ORG_FLAGS");
    mStalling = false;
    if (flags.length() >= 8) {
        unsigned long primary = 0;
        if (zoCString(flags.c_str(), 8).ToULong(primary, 16))
            mStalling = (primary & (1ul << 21)) != 0;
    }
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
    return mMediaInfo;
}

zouint64 zoFileGetStream::GetDuration()
{
    return zouint64();
}

bool zoFileGetStream::HasCapability(int aCapability)
{
    switch (aCapability) {
    case kzoStreamCapability_ByteSeek:
        return true;
    case kzoStreamCapability_FileDescriptor:
        return mOpened;
    case kzoStreamCapability_ByteSeekAllowed:
        return mByteSeekAllowed;
    case kzoStreamCapability_TimeSeekAllowed:
        return mTimeSeekAllowed;
    case kzoStreamCapability_Stalling:
        return mStalling;
    default:
        return false;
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
            zoLog(kzoLog_Error, kLogModule, "zoFileGetStream: read error on '%s' (errno %d)\n", mName.c_str(),
                  errno);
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
