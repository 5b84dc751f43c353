#ifndef ZOSTREAMING_ZOPROGRESSIVESTREAM_H
#define ZOSTREAMING_ZOPROGRESSIVESTREAM_H

#include "platform/zoStreaming/zoProgressiveStreamDownloaderMgr.h"
#include "platform/zoStreaming/zoStream.h"

#include <atomic>
#include <cstdint>

// A stream over a file that is still being downloaded. It wraps the file's
// stream (owned, released with it) and asks its download manager how much
// exists: GetSize is the manager's total; a read at the downloaded size calls
// SignalDataNeeded and answers kzoStream_NotYet until DataAvailable; a
// download that is interrupted there ends with kzoStream_DownloadInterrupted.
// It registers with the manager on creation (AddStream) and leaves it on
// Release (DeleteStream). It offers no file descriptor. Its size counts as
// exact (capability 9) only once the whole stated total is downloaded.
class zoProgressiveStream : public zoStream {
public:
    zoProgressiveStream(zoStream* aStream, zoProgressiveStreamDownloaderMgr* aManager, const zoCString& aPath);

    void Release() override;
    const char* GetType() override { return "progressive"; }
    void SetDLNAProtocolInfo(const char* aProtocolInfo) override;
    const char* GetDLNAProtocolInfo() override;
    bool Open() override;
    zouint64 GetSize() override;
    const char* GetMimeType() override;
    zoMediaInfo* GetMediaInfo() override;
    zouint64 GetDuration() override;
    bool HasCapability(int aCapability) override;
    void Abort() override;
    int Seek(const zouint64& aPosition) override;
    int Read(unsigned char* aBuffer, unsigned* aSize, bool aWait) override;
    // Marks the stream and calls the threshold callback; takes no lock of the
    // manager (which may hold its own while it calls).
    void DataAvailable() override;

    // True once DataAvailable came since the last read that waited.
    bool IsDataAvailable() const { return mDataAvailable.load(); }

protected:
    ~zoProgressiveStream() override;

private:
    int ReadInner(unsigned char* aBuffer, unsigned* aSize);

    zoStream* mStream;
    zoProgressiveStreamDownloaderMgr* mManager;
    zoCString mPath;
    bool mOpened;
    bool mAborted;
    uint64_t mPosition;
    std::atomic<bool> mDataAvailable;
};

#endif
