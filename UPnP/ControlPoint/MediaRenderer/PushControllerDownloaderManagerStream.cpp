/*
 * Links progressive streams to the push controller's URI table while a file is still being
 * downloaded. Streams ask for sizes and register themselves by request path; the host reports
 * progress by file path through UpdateDownloadedSize, which stores the size and wakes the
 * registered streams.
 */
#include "UPnP/ControlPoint/MediaRenderer/PushControllerDownloaderManagerStream.h"

#include "UPnP/ControlPoint/MediaRenderer/PushControllerModule.h"
#include "platform/zo/zoArray.h"
#include "platform/zo/zoMutexLocker.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoStreaming/zoStream.h"

#include <cstring>

enum { kLogModule = 74 };

namespace {

// Holds the module's table lock for a scope.
class TableLock {
public:
    // Being a scope object, it also gives the lock back on the early returns below.
    explicit TableLock(PushControllerModule* aModule) : mModule(aModule) { mModule->LockTable(); }
    ~TableLock() { mModule->UnlockTable(); }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

private:
    PushControllerModule* mModule;
};

} // namespace

PushControllerDownloaderManagerStream::PushControllerDownloaderManagerStream(PushControllerModule* aModule)
    : mPushController(aModule)
{
}

PushControllerDownloaderManagerStream::~PushControllerDownloaderManagerStream()
{
}

long long PushControllerDownloaderManagerStream::GetDownloadedSize(const zoCString& aPath)
{
    // Taken before the lookup and held until the field is read, because sorting the table on
    // another thread would make the index point at a different entry.
    TableLock table(mPushController);
    unsigned long index;
    if (!mPushController->GetInfoForURIPath(aPath, &index))
        return -1;
    return mPushController->GetEntryAt(index)->mDownloadedSize;
}

long long PushControllerDownloaderManagerStream::GetTotalSize(const zoCString& aPath)
{
    TableLock table(mPushController);
    unsigned long index;
    if (!mPushController->GetInfoForURIPath(aPath, &index))
        return -1;
    return mPushController->GetEntryAt(index)->mTotalSize;
}

void PushControllerDownloaderManagerStream::SignalDataNeeded(const zoCString&, long long aPosition)
{
    // Only logs the position; no download is started or moved from here.
    zoLog(kzoLog_Debug, kLogModule, "PushControllerDownloaderManagerStream::SignalDataNeeded position: %lld",
          aPosition);
}

bool PushControllerDownloaderManagerStream::IsDownloadInterrupted(const zoCString&)
{
    return false;
}

void PushControllerDownloaderManagerStream::AddStream(const zoCString& aPath, zoStream* aStream)
{
    TableLock table(mPushController);
    unsigned long index;
    if (!mPushController->GetInfoForURIPath(aPath, &index))
        return;
    // Second lock, after the table lock. Taking the two in the opposite order elsewhere could
    // deadlock with this path.
    zoMutexLocker lock(mMutex);
    zoArray_Append(mPushController->GetEntryAt(index)->mStreams, aStream);
}

void PushControllerDownloaderManagerStream::DeleteStream(const zoCString& aPath, zoStream* aStream)
{
    TableLock table(mPushController);
    unsigned long index;
    if (!mPushController->GetInfoForURIPath(aPath, &index))
        return;
    zoMutexLocker lock(mMutex);
    zoArray_Remove(mPushController->GetEntryAt(index)->mStreams, aStream);
}

bool PushControllerDownloaderManagerStream::UpdateDownloadedSize(const zoCString& aFilePath, long long aNewSize)
{
    TableLock table(mPushController);
    bool found = false;
    bool updated = false;
    // Goes through the whole table without stopping at a match, since one file can be published
    // under several entries.
    for (unsigned i = 0; i < mPushController->GetMaxURIs(); ++i) {
        PushControllerURIEntry* entry = mPushController->GetEntryAt(i);
        if (entry == nullptr || aFilePath.Compare(entry->mPath) != 0)
            continue;
        found = true;
        // An equal size passes and still wakes the streams. With 5000 stored, 4000 is refused
        // while 5000 and 6000 are taken.
        if (aNewSize < entry->mDownloadedSize) {
            zoLog(kzoLog_Error, kLogModule,
                  "PushControllerDownloaderManagerStream::UpdateDownloadedSize Previous downloaded size is bigger "
                  "than the new one\n");
            continue;
        }
        entry->mDownloadedSize = aNewSize;
        updated = true;
        zoMutexLocker lock(mMutex);
        // Streams are woken with both locks held, so AddStream and DeleteStream on other threads
        // cannot change the list during the loop.
        for (uint32_t s = 0; s < zoArray_GetCount(entry->mStreams); ++s) {
            zoStream* stream = static_cast<zoStream*>(zoArray_At(entry->mStreams, s));
            if (stream != nullptr)
                stream->DataAvailable();
        }
    }
    if (!found)
        zoLog(kzoLog_Error, kLogModule,
              "PushControllerDownloaderManagerStream::UpdateDownloadedSize no entry found for path: '%s'\n",
              aFilePath.c_str());
    // False covers two cases: no entry has this path, which is logged above, or each matching
    // entry already had a larger size.
    return updated;
}
