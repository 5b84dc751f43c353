#ifndef ZOSTREAMING_ZOPROGRESSIVESTREAMDOWNLOADERMGR_H
#define ZOSTREAMING_ZOPROGRESSIVESTREAMDOWNLOADERMGR_H

#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

class zoStream;

// What a progressive stream (zoProgressiveStream.h) asks of whoever downloads
// its file. The path is the one the stream was made with. Sizes are signed
// byte counts, -1 when the path is unknown. The manager calls DataAvailable of
// its added streams when more has arrived, under its own lock if it has one.
class zoProgressiveStreamDownloaderMgr {
public:
    virtual ~zoProgressiveStreamDownloaderMgr();
    virtual long long GetDownloadedSize(const zoCString& aPath) = 0;
    virtual long long GetTotalSize(const zoCString& aPath) = 0;
    // The stream waits for the byte at aPosition.
    virtual void SignalDataNeeded(const zoCString& aPath, long long aPosition) = 0;
    // True when the download stopped for good before the total size.
    virtual bool IsDownloadInterrupted(const zoCString& aPath) = 0;
    virtual void AddStream(const zoCString& aPath, zoStream* aStream) = 0;
    virtual void DeleteStream(const zoCString& aPath, zoStream* aStream) = 0;
};

#endif
