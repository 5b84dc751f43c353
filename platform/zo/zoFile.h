#ifndef ZO_ZOFILE_H
#define ZO_ZOFILE_H

#include <cstdint>

#include "platform/zoLog/zoExport.h"

// A file of the file system behind a handle, -1 when no file is open.
//
// Access modes: 1 read, 2 write, 3 read and write. Share modes (which other
// openers are allowed) are accepted for compatibility: 0..3, where every
// value shares the file, since POSIX files carry no share locks.
class ONDEX_API zoFile {
public:
    enum {
        kAccessRead = 1,
        kAccessWrite = 2,
        kAccessReadWrite = 3
    };
    enum {
        kSeekSet = 0,
        kSeekCurrent = 1,
        kSeekEnd = 2
    };

    zoFile();
    // Opens an existing file (see Open); check IsOpened.
    zoFile(const char* aPath, uint32_t aAccess, uint32_t aShare = 3);
    // Closes the file.
    ~zoFile();
    zoFile(const zoFile&) = delete;
    zoFile& operator=(const zoFile&) = delete;

    // Opens an existing file; a file already open is closed first. False on
    // failure (missing file, a directory, no right, a bad mode).
    bool Open(const char* aPath, uint32_t aAccess, uint32_t aShare = 3);
    // Creates a regular file (mode 0666 less the umask) and opens it with
    // aAccess. An existing file is emptied when aOverwrite, else the call fails.
    bool Create(const char* aPath, bool aOverwrite, uint32_t aAccess);
    void Close();
    // Takes over an open descriptor (a file already open is closed first).
    void Adopt(int32_t aHandle);
    bool IsOpened() const { return mHandle != -1; }
    int32_t GetHandle() const { return mHandle; }

    // Bytes read (0 at the end), or -1 on error or without a file.
    int32_t Read(void* aBuffer, uint32_t aSize);
    // Bytes written (all of them unless the disk is full), or -1 on error.
    int32_t Write(const void* aData, uint32_t aSize);
    // Moves to aOffset counted from aWhence (kSeek*); the new position from
    // the start, or -1 on error.
    int64_t Seek(int64_t aOffset, int aWhence);
    // The current position, or -1.
    int64_t Tell();
    // The file's length in bytes, or -1 when it cannot be read.
    int64_t Length();
    // Cuts or extends the file to aLength bytes; the position is left as it
    // is. False on error or without a file.
    bool Truncate(int64_t aLength);
    // Writes buffered data through to the device; false on error.
    bool Flush();

    // Removes the file at aPath; true when it is gone afterwards (also when
    // there was none).
    static bool Remove(const char* aPath);
    // True when aPath names a regular file.
    static bool Exists(const char* aPath);

private:
    int32_t mHandle;
};

#endif
