#ifndef UPNP_CONTROLPOINT_MEDIASERVER_DOWNLOADSTATE_H
#define UPNP_CONTROLPOINT_MEDIASERVER_DOWNLOADSTATE_H

#include <cstdint>
#include <sys/types.h>

#include "platform/zo/zoFile.h"
#include "platform/zo/zoMutex.h"
#include "platform/zo/zoPathName.h"
#include "platform/zo/zoRefCounted.h"
#include "platform/zoLog/zoExport.h"

class UPnPDownloadControllerItem;

// The identity of a file this download created (device and inode), so that
// a file that appeared at the same path since is never taken for it.
struct UPnPDownloadFileID {
    uint8_t mfValid;
    dev_t mDevice;
    ino_t mInode;
};

// The progress and outcome of one run of a download, shared by the item
// (while it is current) and by the transfer started with it. Its lock, which
// is re-entrant, guards every field; the item pointer is followed only while
// the record is Downloading.
class ONDEX_API UPnPDownloadState : public zoRefCounted {
public:
    enum {
        kReady = 0,
        kDownloading = 1,
        kPaused = 2,
        kError = 3,
        kAborted = 4,
        kDownloaded = 5,
        kFailed = 6
    };
    enum {
        kError_None = 0,
        kError_NotOpened = 1,
        kError_CannotRemove = 2,
        kError_WriteFailed = 3,
        kError_Transfer = 4
    };

    UPnPDownloadState(UPnPDownloadControllerItem* anItem, zoFile* aFile, zoPathName& aPath, long long aSize,
                      int aState);
    ~UPnPDownloadState() override;

    void Lock() { mLock.Lock(); }
    void Unlock() { mLock.Unlock(); }
    // Gives the lock back, then posts the end notice that a ChangeState under
    // it made due (never with the lock held: the stack's command-list lock
    // comes first).
    void UnlockAndNotify();

    // Lock held (checked).
    int GetState();
    int GetError();
    long long GetCurrentSize();
    // Logs and changes the state; Paused, Aborted, Error, Downloaded and
    // Failed close the file; Error, Downloaded and Failed store the error and
    // make the end notice due while the record has its item.
    void ChangeState(int aState, int anError);
    void Detach();
    // The item's size, from the total the server states.
    void SetEstimatedDownloadSize(long long aSize);
    // Closes the file and removes it, when it is the one this download made.
    void RemoveFile();

    static const char* GetStateText(int aState);

    UPnPDownloadControllerItem* mItem;
    zoFile* mFile;
    int64_t mCurrentSize;
    int32_t mState;
    zoMutex mLock;
    int32_t mError;
    zoPathName mPath;
    // The transfer's: the offset it asked from, whether its answer was
    // checked, and the file it writes.
    int64_t mStartOffset;
    uint8_t mfAnswerChecked;
    uint8_t mfNoticeDue;
    UPnPDownloadFileID mFileID;
};

#endif
