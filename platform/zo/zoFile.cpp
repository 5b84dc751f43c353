/*
 * Wraps a POSIX file descriptor for reading, writing, positioning and resizing a file. Open and
 * Create share OpenRegular, which accepts regular files only, while Adopt takes over a descriptor
 * as it is. An mHandle of -1 means closed, and the operations on the content then report failure.
 * Whatever is held is closed before a new file is opened and on destruction.
 */
#include "platform/zo/zoFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Any other access value gives -1, which the callers test as negative, since 0 can be a valid set
// of flags.
int OpenFlags(uint32_t aAccess)
{
    switch (aAccess) {
    case zoFile::kAccessRead:
        return O_RDONLY;
    case zoFile::kAccessWrite:
        return O_WRONLY;
    case zoFile::kAccessReadWrite:
        return O_RDWR;
    default:
        return -1;
    }
}

bool IsRegular(int aHandle)
{
    struct stat info;
    return fstat(aHandle, &info) == 0 && S_ISREG(info.st_mode);
}

// A handle on a regular file, or -1 (anything else is closed again). Opened
// without blocking, so that a FIFO without a writer is refused at once.
int OpenRegular(const char* aPath, int aFlags, mode_t aMode)
{
    int handle;
    // A signal can interrupt open, in which case it is simply tried again.
    do
        handle = open(aPath, aFlags | O_NONBLOCK | O_NOCTTY, aMode);
    while (handle < 0 && errno == EINTR);
    // The check uses the open descriptor rather than the path, so it concerns the very file that
    // was opened.
    if (handle >= 0 && !IsRegular(handle)) {
        close(handle);
        handle = -1;
    }
    // Non-blocking mode was wanted for the opening only; later reads and writes use the ordinary
    // mode.
    if (handle >= 0)
        fcntl(handle, F_SETFL, fcntl(handle, F_GETFL) & ~O_NONBLOCK);
    return handle;
}

} // namespace

zoFile::zoFile() : mHandle(-1) {}

// mHandle must be -1 before Open runs, because Open first closes what is held.
zoFile::zoFile(const char* aPath, uint32_t aAccess, uint32_t aShare) : mHandle(-1)
{
    Open(aPath, aAccess, aShare);
}

zoFile::~zoFile()
{
    Close();
}

// The object now owns aHandle and closes it later.
void zoFile::Adopt(int32_t aHandle)
{
    Close();
    mHandle = aHandle;
}

bool zoFile::Open(const char* aPath, uint32_t aAccess, uint32_t aShare)
{
    // Comes before the argument checks, so a refused call also leaves the previous file closed.
    Close();
    int flags = OpenFlags(aAccess);
    if (aPath == nullptr || flags < 0 || aShare > 3)
        return false;
    mHandle = OpenRegular(aPath, flags | O_CLOEXEC, 0);
    return mHandle != -1;
}

bool zoFile::Create(const char* aPath, bool aOverwrite, uint32_t aAccess)
{
    Close();
    int flags = OpenFlags(aAccess);
    if (aPath == nullptr || flags < 0)
        return false;
    // Without aOverwrite an existing path makes the call fail; with it the old content is dropped.
    // The mode 0666 below is reduced by the umask.
    flags |= O_CREAT | O_CLOEXEC | (aOverwrite ? O_TRUNC : O_EXCL);
    mHandle = OpenRegular(aPath, flags, 0666);
    return mHandle != -1;
}

void zoFile::Close()
{
    if (mHandle != -1) {
        close(mHandle);
        // Makes a second Close harmless: the system may already have given the same number to
        // another file.
        mHandle = -1;
    }
}

int32_t zoFile::Read(void* aBuffer, uint32_t aSize)
{
    if (mHandle == -1 || (aBuffer == nullptr && aSize != 0))
        return -1;
    // Keeps the count within the int32_t result. Read may answer fewer bytes than asked, and 0 at
    // the end of the file.
    if (aSize > 0x7FFFFFFFu)
        aSize = 0x7FFFFFFFu;
    ssize_t count;
    do
        count = read(mHandle, aBuffer, aSize);
    while (count < 0 && errno == EINTR);
    return count < 0 ? -1 : static_cast<int32_t>(count);
}

int32_t zoFile::Write(const void* aData, uint32_t aSize)
{
    if (mHandle == -1 || (aData == nullptr && aSize != 0))
        return -1;
    if (aSize > 0x7FFFFFFFu)
        aSize = 0x7FFFFFFFu;
    const char* data = static_cast<const char*>(aData);
    uint32_t done = 0;
    // write may take only part of the data, so the loop goes on from the first byte not yet
    // written.
    while (done < aSize) {
        ssize_t count = write(mHandle, data + done, aSize - done);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            // Bytes already written are reported rather than the error: if 6 of 10 went out before
            // a failure, the answer is 6. Callers must compare the count with aSize.
            return done > 0 ? static_cast<int32_t>(done) : -1;
        }
        if (count == 0)
            break;
        done += static_cast<uint32_t>(count);
    }
    return static_cast<int32_t>(done);
}

int64_t zoFile::Seek(int64_t aOffset, int aWhence)
{
    int whence;
    switch (aWhence) {
    case kSeekSet:
        whence = SEEK_SET;
        break;
    case kSeekCurrent:
        whence = SEEK_CUR;
        break;
    case kSeekEnd:
        whence = SEEK_END;
        break;
    default:
        return -1;
    }
    if (mHandle == -1)
        return -1;
    // Answers the new position from the start of the file, which is why Tell can seek by 0 to
    // learn it.
    off_t position = lseek(mHandle, static_cast<off_t>(aOffset), whence);
    return position < 0 ? -1 : static_cast<int64_t>(position);
}

int64_t zoFile::Tell()
{
    return Seek(0, kSeekCurrent);
}

int64_t zoFile::Length()
{
    // fstat leaves the read and write position alone, unlike seeking to the end.
    struct stat info;
    if (mHandle == -1 || fstat(mHandle, &info) != 0)
        return -1;
    return static_cast<int64_t>(info.st_size);
}

bool zoFile::Truncate(int64_t aLength)
{
    if (mHandle == -1 || aLength < 0)
        return false;
    int result;
    do {
        // A length beyond the current end extends the file with zero bytes; the position doesn't
        // move.
        result = ftruncate(mHandle, static_cast<off_t>(aLength));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool zoFile::Flush()
{
    // fsync waits until the system has passed the data on to the storage device, so this can be
    // slow.
    return mHandle != -1 && fsync(mHandle) == 0;
}

bool zoFile::Remove(const char* aPath)
{
    if (aPath == nullptr)
        return false;
    struct stat info;
    // lstat looks at the link itself, so a symbolic link to a directory can be removed while a
    // directory is refused.
    if (lstat(aPath, &info) == 0 && S_ISDIR(info.st_mode))
        return false;
    // A path that is already missing counts as removed.
    return unlink(aPath) == 0 || errno == ENOENT;
}

bool zoFile::Exists(const char* aPath)
{
    struct stat info;
    // Follows symbolic links; directories and devices answer false.
    return aPath != nullptr && stat(aPath, &info) == 0 && S_ISREG(info.st_mode);
}
