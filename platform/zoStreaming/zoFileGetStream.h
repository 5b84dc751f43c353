#ifndef ZOSTREAMING_ZOFILEGETSTREAM_H
#define ZOSTREAMING_ZOFILEGETSTREAM_H

#include "platform/zoStreaming/zoStream.h"

#include <cstdint>

class zoFile;

// A stream over a local regular file. It owns the zoFile it is given (open or
// not); Open (re)opens aName read-only when the file is not open, and refuses
// anything but a regular file (directories, FIFOs, devices). The size is the
// file's length at Open; a file that is shorter when read ends with
// kzoStream_ReadError, never with bytes that are not in it.
//
// Capabilities: 1 byte seek, 8 file descriptor and 9 exact size (once open);
// 5, 6 and 7 from the DLNA
// protocol information (the byte-seek and time-seek digits of DLNA.ORG_OP and
// the HTTP-stalling flag of DLNA.ORG_FLAGS); never 3 or 4.
class zoFileGetStream : public zoStream {
public:
    zoFileGetStream(zoFile* aFile, const char* aMimeType, const char* aName);

    const char* GetType() override { return "file"; }
    void SetDLNAProtocolInfo(const char* aProtocolInfo) override;
    bool Open() override;
    zouint64 GetSize() override;
    const char* GetMimeType() override;
    // "fs" (the size at Open, else the file's length), and what the media
    // parser reads from the file ("du", ...): parsed once, on first use.
    zoMediaInfo* GetMediaInfo() override;
    bool HasCapability(int aCapability) override;
    void Abort() override;
    int Seek(const zouint64& aPosition) override;
    int Read(unsigned char* aBuffer, unsigned* aSize, bool aWait) override;
    bool GetFileDescriptor(int* aDescriptor, zouint64* aPosition) override;

    const char* GetName() const { return mName.c_str(); }

protected:
    ~zoFileGetStream() override;

private:
    zoFile* mFile;
    zoCString mMimeType;
    zoCString mName;
    bool mOpened;
    bool mAborted;
    uint64_t mSize;
    uint64_t mPosition;
    bool mByteSeekAllowed;
    bool mTimeSeekAllowed;
    bool mStalling;
    bool mParsed;
    zoMediaInfo* mMediaInfo;
};

#endif
