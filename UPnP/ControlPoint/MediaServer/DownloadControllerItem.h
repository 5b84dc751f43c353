#ifndef UPNP_CONTROLPOINT_MEDIASERVER_DOWNLOADCONTROLLERITEM_H
#define UPNP_CONTROLPOINT_MEDIASERVER_DOWNLOADCONTROLLERITEM_H

#include <atomic>
#include <cstdint>
#include <mutex>

#include "UPnP/ControlPoint/MediaServer/DownloadState.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoDLNAProtocolInfo.h"
#include "platform/zo/zoPathName.h"
#include "platform/zo/zoRefCounted.h"
#include "platform/zoLog/zoExport.h"
#include "zo/zo/Ref.h"

class CmdRetrieveURL;
class UPnPStack;
class zoMediaParserManager;

// One download of a URL into a local file. The constructor chooses the file
// (a free name in the given folder, from the title, else the URL's last path
// segment, else "Download", with an extension from the DLNA profile, the URL,
// the MIME type or "dat") and whether the download may pause and resume by
// byte range. The host drives it on its own thread; the data arrives on the
// event-loop thread. An end in Error, Downloaded or Failed is announced with
// a CmdDownloadControllerItemState.
class ONDEX_API UPnPDownloadControllerItem : public zoRefCounted {
public:
    UPnPDownloadControllerItem(UPnPStack* aStack, zoMediaParserManager* aManager, const zoCString& aURL,
                               long long aSize, const zoPathName& aDirectory, const zoCString& aTitle,
                               const zoCString& aProtocolInfo);
    // Aborts a Ready, Downloading or Paused download (its file is removed).
    ~UPnPDownloadControllerItem() override;

    // Starts a Ready download or restarts a Paused, Error or Aborted one,
    // from the bytes already in the file when aResume and the item allows
    // it. False when Downloading, Downloaded or Failed, or when the file
    // cannot be prepared (the item is then Failed).
    bool Start(bool aResume);
    // Pauses a Downloading, resumable download; the partial file is kept.
    bool Pause();
    // Aborts a Ready, Downloading or Paused download and removes its file.
    bool Abort();

    bool CanPause() const { return mfResumable; }
    bool CanResume();
    long long GetSize() const { return mSize.load(std::memory_order_relaxed); }
    long long GetDownloadedSize();
    // 0..100, or -1 while the size is unknown or when more was written.
    int GetPercentage();
    int GetState();
    int GetError();
    zoPathName GetFilePath() const { return mPath; }
    zoCString GetFilePathAsCString() const { return mPath.GetFullPath(); }
    zoCString GetFileName() const { return mPath.GetFullName(); }
    const zoCString& GetURL() const { return mURL; }

    // A file name with every byte outside the safe set written as "%XX".
    static zoCString EscapeFileName(const char* aText);
    // Posts the end notice.
    void SignalCompleted();

    // The work behind Start, Pause and Abort, with the current record's lock
    // held; the first two give it back themselves.
    bool StartDownload(bool aResume);
    void PauseDownload();
    void AbortDownload();

    // The data callback of the transfer (user pointer: its state record).
    static int sDownloadURLCallback(void* aData, int aLength, void* aUser, CmdRetrieveURL* aCommand);

    // Written by the transfer's record, from the total the server states.
    void SetSize(long long aSize) { mSize.store(aSize, std::memory_order_relaxed); }

    // The longest file name, extension included.
    enum { kMaxFileNameBytes = 255 };

private:
    zoRef<UPnPDownloadState> CurrentState();
    void SetCurrentState(const zoRef<UPnPDownloadState>& aState);
    void ChooseFileName(const zoCString& aTitle);
    // Makes the path's name free (no file there, no other live item's
    // target), adding " (2)", " (3)" ... before the extension.
    void TakeFreeName();
    // Creates the target file; error 1 when it is not open afterwards, 2
    // when an old file of this item cannot be removed.
    zoFile* CreateTargetFile(int* anError);
    bool IsOwnFile(zoFile* aFile) const;

    zoRef<UPnPDownloadState> mState;
    zoMediaParserManager* mMediaParserManager;
    zoCString mURL;
    UPnPStack* mStack;
    std::atomic<long long> mSize;
    zoPathName mPath;
    zoDLNAProtocolInfo* mProtocolInfo;
    bool mfResumable;
    // The name before any " (N)" and the file this item created.
    zoCString mBaseName;
    UPnPDownloadFileID mFileID;
    std::mutex mStateLock; // guards the replacement of mState
};

#endif
