#ifndef UPNP_CONTROLPOINT_MEDIARENDERER_PUSHCONTROLLERDOWNLOADERMANAGERSTREAM_H
#define UPNP_CONTROLPOINT_MEDIARENDERER_PUSHCONTROLLERDOWNLOADERMANAGERSTREAM_H

#include "platform/zo/zoCString.h"
#include "platform/zo/zoMutex.h"
#include "platform/zoLog/zoExport.h"
#include "platform/zoStreaming/zoProgressiveStreamDownloaderMgr.h"

class PushControllerModule;
class zoStream;

// What the progressive streams of a push controller learn about files that
// are still being downloaded: sizes from the module's URI table, and a wake-up
// when the host reports progress. Paths are request paths of served URIs; the
// entry they name decides. Every table read takes the module's table lock,
// then (for the stream lists) this bridge's own lock.
class PushControllerDownloaderManagerStream : public zoProgressiveStreamDownloaderMgr {
public:
    explicit PushControllerDownloaderManagerStream(PushControllerModule* aModule);
    ~PushControllerDownloaderManagerStream() override;

    long long GetDownloadedSize(const zoCString& aPath) override;
    long long GetTotalSize(const zoCString& aPath) override;
    void SignalDataNeeded(const zoCString& aPath, long long aPosition) override;
    bool IsDownloadInterrupted(const zoCString& aPath) override;
    void AddStream(const zoCString& aPath, zoStream* aStream) override;
    void DeleteStream(const zoCString& aPath, zoStream* aStream) override;

    // Sets the downloaded size of every entry published for aFilePath (the
    // host's path) and wakes their waiting streams; false when none took it.
    bool UpdateDownloadedSize(const zoCString& aFilePath, long long aNewSize);

private:
    PushControllerModule* mPushController;
    zoMutex mMutex;
};

#endif
