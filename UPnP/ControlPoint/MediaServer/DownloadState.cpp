/*
 * Keeps the state, error, byte count and open file of one download run under a single lock. A
 * caller locks the record, changes it through ChangeState and leaves through UnlockAndNotify,
 * which tells the item about an end only after the lock is free. Detach cuts the link to the item,
 * after which the record can live on without sending notices.
 */
#include "UPnP/ControlPoint/MediaServer/DownloadState.h"

#include <sys/stat.h>

#include "UPnP/ControlPoint/MediaServer/DownloadControllerItem.h"
#include "platform/zoLog/zoLog.h"

enum { kLogModule = 106 };

UPnPDownloadState::UPnPDownloadState(UPnPDownloadControllerItem* anItem, zoFile* aFile, zoPathName& aPath,
                                     long long aSize, int aState)
    : mItem(anItem),
      mFile(aFile),
      mCurrentSize(aSize),
      mState(aState),
      mError(kError_None),
      mPath(aPath),
      mStartOffset(0),
      mfAnswerChecked(0),
      mfNoticeDue(0),
      mFileID{0, 0, 0}
{
}

UPnPDownloadState::~UPnPDownloadState()
{
    delete mFile;
}

const char* UPnPDownloadState::GetStateText(int aState)
{
    static const char* const sTexts[] = {"Ready", "Downloading", "Paused", "Error", "Aborted", "Downloaded", "Failed"};
    return aState >= kReady && aState <= kFailed ? sTexts[aState] : "Unknown";
}

int UPnPDownloadState::GetState()
{
    mLock.AssertLocked();
    return mState;
}

int UPnPDownloadState::GetError()
{
    mLock.AssertLocked();
    return mError;
}

long long UPnPDownloadState::GetCurrentSize()
{
    mLock.AssertLocked();
    return mCurrentSize;
}

void UPnPDownloadState::ChangeState(int aState, int anError)
{
    mLock.AssertLocked();
    zoLog(kzoLog_Debug, kLogModule, "Changing state from '%s' to '%s' for state %p (error=%d)\n",
          GetStateText(mState), GetStateText(aState), (void*)this, anError);
    // The new state is stored before the file is closed; states not listed below leave both the
    // file and the error alone.
    mState = aState;
    switch (aState) {
    case kPaused:
    case kAborted:
        delete mFile;
        mFile = nullptr;
        break;
    case kError:
    case kDownloaded:
    case kFailed:
        mError = anError;
        delete mFile;
        mFile = nullptr;
        if (mItem != nullptr)
            mfNoticeDue = 1;
        break;
    default:
        break;
    }
}

void UPnPDownloadState::UnlockAndNotify()
{
    mLock.AssertLocked();
    zoRef<UPnPDownloadControllerItem> item;
    if (mfNoticeDue && mItem != nullptr) {
        // An item whose last reference is going (its destructor waits for
        // this lock) gets no notice.
        if (mItem->TryRetain()) {
            // TryRetain took one reference and this assignment takes another, so the Release gives
            // back the first and the local one keeps the item alive past the unlock.
            item = mItem;
            mItem->Release();
        }
    }
    // Cleared even when no notice can be sent, so that one end is announced at most once.
    mfNoticeDue = 0;
    mLock.Unlock();
    if (!item.IsNull())
        item->SignalCompleted();
}

void UPnPDownloadState::Detach()
{
    mLock.AssertLocked();
    mItem = nullptr;
}

void UPnPDownloadState::SetEstimatedDownloadSize(long long aSize)
{
    if (mItem != nullptr)
        mItem->SetSize(aSize);
}

void UPnPDownloadState::RemoveFile()
{
    delete mFile;
    mFile = nullptr;
    struct stat info;
    // Without a recorded identity nothing is removed: the constructor starts with mfValid 0, so a
    // path this run never created stays untouched.
    if (!mFileID.mfValid || stat(mPath.c_str(), &info) != 0)
        return;
    if (info.st_dev == mFileID.mDevice && info.st_ino == mFileID.mInode)
        zoFile::Remove(mPath.c_str());
    mFileID.mfValid = 0;
}
