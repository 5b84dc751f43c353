/*
 * Gives parsers bounded random access to a file or a block of memory. ReadAt does the checks on
 * state, range and budget, then hands a clipped request to the DoRead of the concrete stream,
 * which relies on them.
 */
#include "platform/zoMediaParser/zoMediaParserStream.h"

#include "platform/zo/zoPathName.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

zoMediaParserStream::zoMediaParserStream()
    : mBudget(kDefaultReadBudget),
      mBytesRead(0)
{
}

zoMediaParserStream::~zoMediaParserStream()
{
}

int32_t zoMediaParserStream::ReadAt(uint64_t aOffset, void* aBuffer, uint32_t aSize)
{
    if (!IsOpen() || aBuffer == nullptr || aSize > 0x7FFFFFFFu)
        return -1;
    uint64_t size = GetSize();
    if (aOffset >= size)
        return 0;
    // Clipping comes before the budget check, so a large buffer near the end is charged only for
    // what exists: 40 bytes asked at offset 90 of 100 become 10.
    if ((uint64_t)aSize > size - aOffset)
        aSize = (uint32_t)(size - aOffset);
    // A request beyond the remaining budget fails whole instead of being cut short.
    if (aSize > mBudget - mBytesRead)
        return -1;
    int32_t n = DoRead(aOffset, aBuffer, aSize);
    if (n > 0)
        mBytesRead += (uint32_t)n;
    return n;
}

bool zoMediaParserStream::ReadFully(uint64_t aOffset, void* aBuffer, uint32_t aSize)
{
    // A short read counts as failure, though the buffer may already be partly written.
    return ReadAt(aOffset, aBuffer, aSize) == (int32_t)aSize;
}

zoFileMediaParserStream::zoFileMediaParserStream(const zoPathName& aPath)
    : mPath(aPath.GetFullPath()),
      mHandle(-1),
      mSize(0)
{
    OpenFile();
}

zoFileMediaParserStream::zoFileMediaParserStream(const char* aPath)
    : mPath(aPath != nullptr ? aPath : ""),
      mHandle(-1),
      mSize(0)
{
    OpenFile();
}

void zoFileMediaParserStream::OpenFile()
{
    if (mPath.IsEmpty())
        return;
    // O_NONBLOCK keeps the open from hanging on a FIFO, and O_NOCTTY keeps a terminal from
    // becoming the controlling one; the check below then refuses both.
    int handle = open(mPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (handle < 0)
        return;
    struct stat info;
    if (fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(handle);
        return;
    }
    // Set only after the checks, so a refused file leaves mHandle at -1 and IsOpen false.
    mHandle = handle;
    // The size is fixed here; data appended later is not read.
    mSize = (uint64_t)info.st_size;
}

zoFileMediaParserStream::~zoFileMediaParserStream()
{
    if (mHandle >= 0)
        close(mHandle);
}

int32_t zoFileMediaParserStream::DoRead(uint64_t aOffset, void* aBuffer, uint32_t aSize)
{
    uint32_t got = 0;
    while (got < aSize) {
        ssize_t n = pread(mHandle, static_cast<char*>(aBuffer) + got, aSize - got, (off_t)(aOffset + got));
        if (n < 0 && errno == EINTR)
            continue;
        // Bytes already read are returned before an error is reported.
        if (n < 0)
            return got > 0 ? (int32_t)got : -1;
        if (n == 0)
            break; // shorter than at open
        got += (uint32_t)n;
    }
    return (int32_t)got;
}

zoMemoryMediaParserStream::zoMemoryMediaParserStream(const void* aData, size_t aSize, const char* aPath)
    : mData(aData != nullptr ? std::string(static_cast<const char*>(aData), aSize) : std::string()),
      mPath(aPath != nullptr ? aPath : "")
{
}

zoMemoryMediaParserStream::~zoMemoryMediaParserStream()
{
}

int32_t zoMemoryMediaParserStream::DoRead(uint64_t aOffset, void* aBuffer, uint32_t aSize)
{
    // No bounds check of its own: ReadAt has already clipped the range to mData.
    memcpy(aBuffer, mData.data() + aOffset, aSize);
    return (int32_t)aSize;
}
