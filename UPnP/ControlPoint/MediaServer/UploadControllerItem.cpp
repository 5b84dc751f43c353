/*
 * Runs the upload of one local file: it has the server create an object, posts the file to the
 * import URI the server returns, and can pause, abort or resume the transfer. Host calls, command
 * completions and the POST's data callback meet in one state machine guarded by mLock. Steps taken
 * under the lock do not make commands themselves but queue them in mDeferred, and UnlockAndFlush
 * makes them after the lock is released. Pausing and aborting are requests that the data callback
 * picks up; the final state is set when the POST completes.
 */
#include "UPnP/ControlPoint/MediaServer/UploadControllerItem.h"

#include <strings.h>

#include "UPnP/ControlPoint/MediaServer/CmdBrowseSearch.h"
#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/MediaServer/UploadControllerCommands.h"
#include "UPnP/ControlPoint/Stack/CmdPostURL.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "platform/ILib/ILibError.h"
#include "platform/ILib/ILibUri.h"
#include "platform/UPnPUtil/UPnPDIDL.h"
#include "platform/zo/zoFile.h"
#include "platform/zo/zoMutexLocker.h"
#include "platform/zo/zoTimeVal.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"
#include "platform/zoStreaming/zoFileGetStream.h"
#include "zo/zo/uint64.h"

namespace {
enum { kLogModule = 60 };

// Indexed by the state value in GetStateText, so the order has to match the state constants from
// Ready to Failed.
const char* const kStateTexts[] = {"Ready",   "Creating", "Created", "Uploading", "Pausing", "Resuming",
                                   "Aborting", "Paused",  "Error",   "Aborted",   "Uploaded", "Failed"};

// A completed action that keeps its item alive until its command is deleted.
class UploadItemCompletedAction : public UPnPCommandCompletedAction {
public:
    explicit UploadItemCompletedAction(UPnPUploadControllerItem* anItem)
        : UPnPCommandCompletedAction(anItem, 0), mItem(anItem)
    {
    }

private:
    zoRef<UPnPUploadControllerItem> mItem;
};

// Only an absolute http URI that parses is posted to.
bool IsHttpURI(const zoCString& aURI)
{
    if (strncasecmp(aURI.c_str(), "http://", 7) != 0)
        return false;
    // The null outputs ask for no parts of the URI; the call serves only as a syntax check.
    return ILibParseUri(aURI.c_str(), nullptr, nullptr, nullptr) == 0;
}

int64_t FileLength(const zoPathName& aFile)
{
    // An empty file gives 0 and one that cannot be opened gives -1, so callers must test for -1
    // and not for zero.
    zoFile file(aFile.c_str(), zoFile::kAccessRead);
    return file.IsOpened() ? file.Length() : -1;
}
} // namespace

UPnPUploadControllerItem::UPnPUploadControllerItem(UPnPContentServer* aServer, const zoPathName& aFile,
                                                   const zoCString& aContainerID, const zoCString& aTitle,
                                                   unsigned long aNumber, const zoCString& anObjectClass,
                                                   const zoCString& aProtocolInfo, const zoCString& aCreateClassList,
                                                   long long aSize, unsigned long aSendBufferSize)
    : mState(kState_Ready),
      mUDN(aServer != nullptr ? aServer->mUDN : zoCString()),
      mResourceInfo(nullptr),
      mEntryInfo(nullptr),
      mFile(aFile),
      mfResumeSupported(false),
      mStartPosition(0),
      mUploadedSize(0),
      mSizeToUpload(aSize),
      mCommand(nullptr),
      mGetInfoCommand(nullptr),
      mStream(nullptr),
      mStack(aServer != nullptr ? aServer->getStack() : nullptr),
      mCancelRequest(kCancel_None),
      mResumeNotBefore{0, 0},
      mfRetryAfterPending(false),
      mSendBufferSize((uint32_t)aSendBufferSize),
      mCreateClassList(aCreateClassList),
      mClass(anObjectClass),
      mContainerID(aContainerID),
      mTitle(aTitle),
      mProtocolInfo(aProtocolInfo),
      mNumber((uint32_t)aNumber)
{
}

UPnPUploadControllerItem::~UPnPUploadControllerItem()
{
    // No lock is taken: the last reference is gone, so no other holder can be using the item.
    DeleteStream();
    delete mResourceInfo;
    delete mEntryInfo;
}

// ---- host operations ----

bool UPnPUploadControllerItem::Start()
{
    // Looked up before the lock is taken, because the search goes into the stack and should not
    // run while the item is locked.
    UPnPContentServer* server = FindServer();
    mLock.Lock();
    bool taken = false;
    switch (mState) {
    case kState_Ready:
        taken = CreateItem(server);
        break;
    // An object that exists is sent again from byte 0, unlike in Resume, which first asks the
    // server how much it has.
    case kState_Paused:
    case kState_Error:
    case kState_Aborted:
        // Aborted before the server made the object: start with its creation.
        taken = mObjectID.IsEmpty() ? CreateItem(server) : StartUpload(0);
        break;
    default:
        break;
    }
    // The commands queued by the step above leave here, together with the notice of the new state.
    UnlockAndFlush();
    return taken;
}

bool UPnPUploadControllerItem::Pause()
{
    mLock.Lock();
    bool taken = false;
    switch (mState) {
    case kState_Uploading:
        // True means only that the request was accepted. The state is Pausing until the POST
        // completes, and may still end as Uploaded.
        taken = PauseUpload();
        break;
    case kState_Pausing:
    case kState_Paused:
        taken = true;
        break;
    default:
        break;
    }
    UnlockAndFlush();
    return taken;
}

bool UPnPUploadControllerItem::Abort()
{
    mLock.Lock();
    bool taken = false;
    switch (mState) {
    // With no transfer under way there is nothing to wait for, so Aborted is reached at once. For
    // an item already Aborted, ChangeState does nothing and the call still succeeds.
    case kState_Ready:
    case kState_Created:
    case kState_Paused:
    case kState_Aborted:
        ChangeState(kState_Aborted);
        taken = true;
        break;
    case kState_Aborting:
        taken = true;
        break;
    case kState_Uploading:
        taken = AbortUpload();
        break;
    // In Creating, Pausing and Resuming an abort is refused, as it is after the end states Error,
    // Uploaded and Failed.
    default:
        break;
    }
    UnlockAndFlush();
    return taken;
}

bool UPnPUploadControllerItem::Resume()
{
    UPnPContentServer* server = FindServer();
    mLock.Lock();
    bool taken = false;
    switch (mState) {
    case kState_Paused:
    case kState_Aborted:
        // Success here means that the server is being asked for its stored size; data flows only
        // after that answer.
        taken = ResumeUpload(server);
        break;
    case kState_Uploading:
    case kState_Resuming:
        taken = true;
        break;
    default:
        break;
    }
    UnlockAndFlush();
    return taken;
}

int UPnPUploadControllerItem::GetState()
{
    zoMutexLocker locker(mLock);
    return mState;
}

const char* UPnPUploadControllerItem::GetStateText(int aState)
{
    if (aState < kState_Ready || aState > kState_Failed)
        return "Unknown";
    return kStateTexts[aState];
}

const char* UPnPUploadControllerItem::GetStateStr()
{
    zoMutexLocker locker(mLock);
    return GetStateText(mState);
}

int64_t UPnPUploadControllerItem::GetUploadedSize()
{
    zoMutexLocker locker(mLock);
    return mUploadedSize;
}

int64_t UPnPUploadControllerItem::GetSizeToUpload()
{
    zoMutexLocker locker(mLock);
    return mSizeToUpload;
}

int UPnPUploadControllerItem::GetPercentage()
{
    zoMutexLocker locker(mLock);
    // -1 stands for "not known": for an empty file, and also when the length is -1, since any
    // count from 0 up exceeds it. Otherwise the value is cut, not rounded: 999 of 1000 bytes give
    // 99.
    if (mSizeToUpload == 0 || mUploadedSize > mSizeToUpload)
        return -1;
    return (int)((double)mUploadedSize / (double)mSizeToUpload * 100.0);
}

int32_t UPnPUploadControllerItem::GetResumeDelay()
{
    zoMutexLocker locker(mLock);
    // -1 means that resuming is not possible in this state or with this server, as opposed to 0,
    // which means that it may be tried now.
    if ((mState != kState_Paused && mState != kState_Aborted) || !mfResumeSupported)
        return -1;
    zotimeval remaining;
    // One second is added because the fraction is dropped: with 4.3 seconds left the host is told
    // 5, so it does not come back too early.
    return ResumeNeedDelay(&remaining) ? remaining.tv_sec + 1 : 0;
}

zoError UPnPUploadControllerItem::GetLastError()
{
    zoMutexLocker locker(mLock);
    return mError;
}

zoCString UPnPUploadControllerItem::GetObjectID()
{
    zoMutexLocker locker(mLock);
    return mObjectID;
}

zoCString UPnPUploadControllerItem::GetImportURI()
{
    zoMutexLocker locker(mLock);
    return mImportURI;
}

zoPathName UPnPUploadControllerItem::GetFile()
{
    zoMutexLocker locker(mLock);
    return mFile;
}

bool UPnPUploadControllerItem::IsResumeSupported()
{
    zoMutexLocker locker(mLock);
    return mfResumeSupported;
}

void UPnPUploadControllerItem::GetCreateRequest(zoCString& aContainerID, zoCString& aTitle, unsigned long& aNumber,
                                                zoCString& anObjectClass, zoCString& aProtocolInfo,
                                                zoCString& aCreateClassList, long long& aSize)
{
    // One lock for the whole copy, so that the values belong to the same moment.
    zoMutexLocker locker(mLock);
    aContainerID = mContainerID;
    aTitle = mTitle;
    aNumber = mNumber;
    anObjectClass = mClass;
    aProtocolInfo = mProtocolInfo;
    aCreateClassList = mCreateClassList;
    aSize = mSizeToUpload;
}

// ---- completions ----

int UPnPUploadControllerItem::HandleCompletedUPnPCommand(UPnPCommand* aCommand, UPnPCommandCompletedAction*)
{
    // Fetched before locking, as in Start; only the creation result needs the server.
    UPnPContentServer* server = nullptr;
    if (aCommand->mCommandID == kCmdUploadControllerCreate1Item_ID)
        server = static_cast<UPnPContentServer*>(aCommand->getDevice(kUPnPDevice_ContentServer));
    mLock.Lock();
    bool consumed = true;
    switch (aCommand->mCommandID) {
    case kCmdUploadControllerCreate1Item_ID:
        SetCreate1ItemResult(static_cast<CmdUploadControllerCreate1Item*>(aCommand), server);
        break;
    case kCmdBrowse2_ID: {
        // The answer to a query the item no longer waits for is consumed without effect, so that
        // it cannot restart an upload.
        if (aCommand != mGetInfoCommand)
            break;
        CmdBrowse2* query = mGetInfoCommand;
        mGetInfoCommand = nullptr;
        int error = query->mError;
        bool found = false;
        uint64_t stored = 0;
        // The query names one object, so anything but exactly one entry counts as no answer. In
        // that case found stays false.
        if (error == kOndexStatus_OK && query->mData != nullptr && zoPtrList_GetCount(query->mData) == 1) {
            CDSResourceInfo* resources = query->NewResourceInfo(0);
            if (resources != nullptr && resources->GetResourceCount() > 0)
                stored = zoPackedData_GetDataAsUInt64(resources->GetPackedData(), 0, kUPnPDIDL_Res_UploadedSize,
                                                      &found);
            delete resources;
        }
        int64_t length = found ? FileLength(mFile) : -1;
        // The server's count is trusted only within the local file: with 1000 bytes on disk a
        // stored size of 700 resumes at byte 700, while 1200 fails, as the two cannot be the same
        // content.
        if (found && length >= 0 && stored <= (uint64_t)length) {
            StartUpload((long long)stored);
            break;
        }
        // The query itself succeeded but gave no usable size, so an error code is supplied for the
        // host to see.
        if (error == kOndexStatus_OK)
            error = kOndexStatus_MissingArgument;
        SetError(error);
        zoLog(kzoLog_Error, kLogModule, "Cannot get info to resume upload of '%s' (UPnP error %d '%s')\n",
              mFile.c_str(), error, mError.GetErrorStr().c_str());
        ChangeState(kState_Failed);
        break;
    }
    case kCmdPostURL_ID: {
        // Only the current POST may settle the state; the completion of an earlier one is dropped.
        if (aCommand != mCommand)
            break;
        // A POST that never reached its final call (not performed) leaves
        // its stream here.
        DeleteStream();
        int error = aCommand->mError;
        int state = mState;
        // Success is tested before the cancel request: if the last bytes went out before a pause
        // took effect, the upload is complete and must not be shown as Paused.
        if (error == kOndexStatus_OK) {
            state = kState_Uploaded;
        } else if (mCancelRequest == kCancel_Pause) {
            state = kState_Paused;
        } else if (mCancelRequest == kCancel_Abort) {
            state = kState_Aborted;
        } else if (mState == kState_Aborted) {
            // unchanged
        } else if (error == kOndexStatus_NoUploadAnswer) {
            SetError(error);
            // The connection ended without an answer, so the server may hold part of the file. If
            // it supports resuming, the item waits in Paused for Resume; if not, the upload has
            // failed.
            state = mfResumeSupported ? kState_Paused : kState_Failed;
        } else {
            SetError(error);
            state = kState_Failed;
        }
        // A request left standing would make the data callback cancel the next upload at its first
        // call.
        mCancelRequest = kCancel_None;
        mCommand = nullptr;
        ChangeState(state);
        break;
    }
    default:
        consumed = false;
        break;
    }
    UnlockAndFlush();
    return consumed ? kUPnPCompletion_Consumed : kUPnPCompletion_Passed;
}

// ---- data callback ----

int UPnPUploadControllerItem::sPostURLCallback(PostURLCallbackReason* aReason, void* aBuffer, uint32_t* aSize,
                                               void* aUser, int64_t aPosition)
{
    // aUser is the item that Flush passed along with this function.
    return static_cast<UPnPUploadControllerItem*>(aUser)->PostURLCallback(aReason, aBuffer, aSize, aPosition);
}

int UPnPUploadControllerItem::PostURLCallback(PostURLCallbackReason* aReason, void* aBuffer, uint32_t* aSize,
                                              int64_t aPosition)
{
    zoMutexLocker locker(mLock);
    // aPosition counts from the start of this POST, so the resume offset is added: a transfer
    // resumed at 700 that has sent 100 bytes reports 800.
    mUploadedSize = mStartPosition + aPosition;
    if (aReason->mReason == PostURLCallbackReason::kReason_Finished) {
        zoLog(kzoLog_Info, kLogModule, "PostURLCallback: Done (error = %d)\n", aReason->mError);
        zoLog(kzoLog_Info, kLogModule, "PostURLCallback: Deleting (item = 0x%08lx)\n", (unsigned long)(uintptr_t)this);
        // No more data will be asked for, so the file is released now. A null stream also tells
        // PauseUpload and AbortUpload that they come too late.
        DeleteStream();
        if (aReason->mRetryAfter != 0) {
            // The server's wait is capped, then turned into a clock time that ResumeNeedDelay
            // compares with the present.
            uint32_t seconds = aReason->mRetryAfter;
            if (seconds > kMaxRetryAfterSeconds)
                seconds = kMaxRetryAfterSeconds;
            mfRetryAfterPending = true;
            zoTime_GetTimeOfDay(&mResumeNotBefore);
            mResumeNotBefore.tv_sec += (int32_t)seconds;
        }
        return CmdPostURL::kData;
    }
    // Tested on each request for data, so a pause or abort takes effect at the next block and not
    // in the middle of one.
    if (mCancelRequest != kCancel_None) {
        zoLog(kzoLog_Info, kLogModule, "PostURLCallback: Cancelling (item = %p)\n", (void*)this);
        return CmdPostURL::kCancel;
    }
    if (mStream == nullptr || aBuffer == nullptr || aSize == nullptr) {
        zoLog(kzoLog_Error, kLogModule, "PostURLCallback: Error (status = %d) (item = %p)\n", kzoStream_NotOpen,
              (void*)this);
        return CmdPostURL::kFailed;
    }
    unsigned size = *aSize;
    // size goes in as the room in the buffer and comes back as the bytes read, which the caller
    // learns through aSize.
    int status = mStream->Read(static_cast<unsigned char*>(aBuffer), &size, false);
    *aSize = size;
    if (status == kzoStream_End) {
        zoLog(kzoLog_Info, kLogModule, "PostURLCallback: EOS (item = %p)\n", (void*)this);
        // aSize was set before this return, so bytes that came with the end of the stream are
        // reported too.
        return CmdPostURL::kLast;
    }
    if (status != kzoStream_Data) {
        zoLog(kzoLog_Error, kLogModule, "PostURLCallback: Error (status = %d) (item = %p)\n", status, (void*)this);
        *aSize = 0;
        return CmdPostURL::kFailed;
    }
    zoLog(kzoLog_Debug, kLogModule, "PostURLCallback: Read data: %lu (status = %d) (item = %p)\n",
          (unsigned long)size, status, (void*)this);
    return CmdPostURL::kData;
}

// ---- steps (lock held) ----

UPnPContentServer* UPnPUploadControllerItem::FindServer()
{
    if (mStack == nullptr)
        return nullptr;
    // Unlike the steps below, this is called without the lock. It locks only to copy the UDN,
    // which a creation result may change, and searches the stack after unlocking. mStack is fixed
    // at construction and needs no lock.
    mLock.Lock();
    zoCString udn = mUDN;
    mLock.Unlock();
    return static_cast<UPnPContentServer*>(mStack->getDeviceByUDN(udn, kUPnPDevice_ContentServer, false));
}

bool UPnPUploadControllerItem::CreateItem(UPnPContentServer* aServer)
{
    UPnPContentServer* server = aServer;
    // Either the item was made without a server or the server has left the network; both end in
    // Failed, from which Start does not recover.
    if (server == nullptr) {
        SetError(kOndexStatus_DeviceRemoved);
        ChangeState(kState_Failed);
        return false;
    }
    // Changed before the command is queued, so the Creating notice goes out ahead of the creation
    // command.
    ChangeState(kState_Creating);
    Deferred create{kDeferred_Create, server, zoCString(), zoCString(), zoCString(), 0, 0, false};
    mDeferred.push_back(create);
    return true;
}

void UPnPUploadControllerItem::SetCreate1ItemResult(CmdUploadControllerCreate1Item* aCommand,
                                                    UPnPContentServer* aServer)
{
    UPnPContentServer* server = aServer;
    // A server that is gone overrides even a successful result, because its UDN is needed below.
    int error = server == nullptr ? kOndexStatus_DeviceRemoved : aCommand->mError;
    if (error != kOndexStatus_OK) {
        SetError(error);
        ChangeState(kState_Failed);
        zoLog(kzoLog_Error, kLogModule, "Cannot upload '%s' (UPnP error %d '%s')\n", mFile.c_str(), error,
              mError.GetErrorStr().c_str());
        return;
    }
    mUDN = server->mUDN;
    // Measured again from the file; the size given at construction served only for the creation
    // request.
    mSizeToUpload = FileLength(mFile);
    if (mSizeToUpload == -1) {
        zoLog(kzoLog_Error, kLogModule, "Cannot get length of the file to upload '%s'\n", mFile.c_str());
    } else {
        delete mEntryInfo;
        delete mResourceInfo;
        mEntryInfo = aCommand->mEntryInfo;
        mResourceInfo = aCommand->mResourceInfo;
        // The pointers are cleared because the command's destructor deletes what it still holds,
        // and the item now owns both records.
        aCommand->mEntryInfo = nullptr;
        aCommand->mResourceInfo = nullptr;
        unsigned long count = mResourceInfo != nullptr ? mResourceInfo->GetResourceCount() : 0;
        if (count == 0 || mEntryInfo == nullptr) {
            zoLog(kzoLog_Error, kLogModule, "Cannot get info to upload '%s' (invalid resource count %d in response)\n",
                  mFile.c_str(), (int)count);
        } else {
            // A server may offer one resource per format it can make: the
            // first with an http import URI is the one to send to.
            unsigned long chosen = 0;
            // If no resource qualifies, chosen stays 0 and the check after this block rejects the
            // upload.
            for (unsigned long i = 0; i < count; ++i) {
                if (IsHttpURI(mResourceInfo->GetInfoAsCString(i, kUPnPDIDL_Res_ImportURI))) {
                    chosen = i;
                    break;
                }
            }
            mObjectID = mEntryInfo->GetInfoAsCString(kUPnPDIDL_Entry_ID);
            mImportURI = mResourceInfo->GetInfoAsCString(chosen, kUPnPDIDL_Res_ImportURI);
            mfResumeSupported = (uint32_t)mResourceInfo->GetInfoAsULong(chosen, kUPnPDIDL_Res_ResumeUpload) != 0;
            mMimeType = mResourceInfo->GetMimeTypeForResourceIndex(chosen);
            mResourceProtocolInfo = mResourceInfo->GetProtocolInfoForResourceIndex(chosen);
        }
    }
    // Single exit for the failures above: an unreadable file or an unusable answer leaves at least
    // one of these values empty or -1.
    if (mImportURI.IsEmpty() || mMimeType.IsEmpty() || mObjectID.IsEmpty() || mSizeToUpload == -1 ||
        !IsHttpURI(mImportURI)) {
        if (!mImportURI.IsEmpty() && !IsHttpURI(mImportURI))
            zoLog(kzoLog_Error, kLogModule, "Cannot upload '%s' to an import URI that is not http\n", mFile.c_str());
        SetError(kOndexStatus_MissingArgument);
        ChangeState(kState_Failed);
        return;
    }
    // Created lasts only until StartUpload runs under the same lock, so a host that reads the
    // state on this notice may already find Uploading or Failed.
    ChangeState(kState_Created);
    zoLog(kzoLog_Info, kLogModule, "Ready to upload '%s' (Resume %ssupported)\n", mFile.c_str(),
          mfResumeSupported ? "" : "not ");
    StartUpload(0);
}

bool UPnPUploadControllerItem::StartUpload(long long aPosition)
{
    // A stream left from an earlier attempt stands at the wrong position and is dropped.
    DeleteStream();
    if (!IsHttpURI(mImportURI)) {
        zoLog(kzoLog_Error, kLogModule, "Cannot upload '%s' to an import URI that is not http\n", mFile.c_str());
        SetError(kOndexStatus_MissingArgument);
        ChangeState(kState_Failed);
        return false;
    }
    zoFile* file = new zoFile(mFile.c_str(), zoFile::kAccessRead);
    int64_t length = file->IsOpened() ? file->Length() : -1;
    // The stream is made even when the file did not open, so that the failure path below can clean
    // up with DeleteStream alone.
    mStream = new zoFileGetStream(file, mMimeType.c_str(), mFile.c_str());
    // Starting a new transfer ends any wait the server asked for earlier.
    mfRetryAfterPending = false;
    mStartPosition = aPosition;
    mUploadedSize = aPosition;
    mSizeToUpload = length;

    // Begins as a failure, so that each condition that stops the Seek leads into the error branch.
    // A position equal to the length is valid: at 1000 of 1000 bytes there is nothing left to
    // send, while 1001 is refused.
    int status = kzoStream_NotOpen;
    if (length >= 0 && aPosition >= 0 && aPosition <= length && mStream->Open())
        status = mStream->Seek(zouint64((unsigned long long)aPosition));
    if (status != kzoStream_Data) {
        zoLog(kzoLog_Error, kLogModule, "Cannot seek to resume position for file '%s' (status = %d)\n", mFile.c_str(),
              status);
        DeleteStream();
        SetError(kOndexStatus_CannotPosition);
        ChangeState(kState_Failed);
        return false;
    }
    zoLog(kzoLog_Debug, kLogModule, "Starting POST command to upload '%s' at position %lu\n", mFile.c_str(),
          (unsigned long)(uint32_t)aPosition);
    // The record takes its own copies of the values, because it is read after the lock is
    // released.
    Deferred post{kDeferred_Post, nullptr, mImportURI, mMimeType, mResourceProtocolInfo, aPosition, length,
                  mfResumeSupported};
    mDeferred.push_back(post);
    SetError(kOndexStatus_OK);
    ChangeState(kState_Uploading);
    return true;
}

bool UPnPUploadControllerItem::PauseUpload()
{
    // Without a stream the final callback has already run, so the outcome is settled and can no
    // longer be changed.
    if (mStream == nullptr)
        return false;
    zoLog(kzoLog_Debug, kLogModule, "Requesting to pause upload for '%s'\n", mFile.c_str());
    // Read in two places: the data callback stops the POST because of it, and the completion uses
    // it to choose Paused over Failed.
    mCancelRequest = kCancel_Pause;
    ChangeState(kState_Pausing);
    return true;
}

bool UPnPUploadControllerItem::AbortUpload()
{
    if (mStream == nullptr)
        return false;
    zoLog(kzoLog_Debug, kLogModule, "Requesting to abort upload for '%s'\n", mFile.c_str());
    // Works as in PauseUpload, but makes the completion end in Aborted.
    mCancelRequest = kCancel_Abort;
    ChangeState(kState_Aborting);
    return true;
}

bool UPnPUploadControllerItem::ResumeUpload(UPnPContentServer* aServer)
{
    zoLog(kzoLog_Debug, kLogModule, "Requesting to resume upload for '%s'\n", mFile.c_str());
    // The item goes to Aborted and not to Failed, so that Start can still send the file from the
    // beginning.
    if (!mfResumeSupported) {
        zoLog(kzoLog_Error, kLogModule, "Server does not support resume (for '%s')\n", mFile.c_str());
        SetError(kOndexStatus_ResumeNotSupported);
        ChangeState(kState_Aborted);
        return false;
    }
    UPnPContentServer* server = aServer;
    if (server == nullptr) {
        zoLog(kzoLog_Warning, kLogModule, "Cannot get server to resume upload of '%s'\n", mFile.c_str());
        SetError(kOndexStatus_DeviceRemoved);
        ChangeState(kState_Failed);
        return false;
    }
    zotimeval remaining;
    // Too early is not an error: state and error stay as they are, and the host can try again
    // after the time GetResumeDelay gives.
    if (ResumeNeedDelay(&remaining)) {
        zoLog(kzoLog_Warning, kLogModule, "Resuming upload has to be delayed by about '%lu' second(s)\n",
              (unsigned long)remaining.tv_sec + 1);
        return false;
    }
    zoLog(kzoLog_Debug, kLogModule, "Getting info to resume upload of '%s'\n", mFile.c_str());
    mfRetryAfterPending = false;
    // Asks for the object by its ID; the answer arrives in HandleCompletedUPnPCommand, which takes
    // the start position from it.
    Deferred query{kDeferred_Query, server, mObjectID, zoCString(), zoCString(), 0, 0, false};
    mDeferred.push_back(query);
    SetError(kOndexStatus_OK);
    ChangeState(kState_Resuming);
    return true;
}

bool UPnPUploadControllerItem::ResumeNeedDelay(zotimeval* aRemaining)
{
    if (mfRetryAfterPending) {
        zotimeval now;
        zoTime_GetTimeOfDay(&now);
        // A result of 0 means that time remains, and aRemaining then holds it. Otherwise it is set
        // to zero below, so the caller finds a defined value either way.
        if (zoTimeVal_Substract(aRemaining, &mResumeNotBefore, &now) == 0)
            return true;
    }
    aRemaining->tv_sec = 0;
    aRemaining->tv_usec = 0;
    return false;
}

void UPnPUploadControllerItem::ChangeState(int aState)
{
    // Setting the present state again queues nothing, so the host gets one notice for one change.
    if (aState == mState)
        return;
    zoLog(kzoLog_Debug, kLogModule, "Status change to '%s' for upload '%s'\n", GetStateText(aState), mFile.c_str());
    mState = aState;
    // The notice refers to the item and does not record the state, so two changes made under one
    // lock give two notices that may both show the later state.
    Deferred notice{kDeferred_Notice, nullptr, zoCString(), zoCString(), zoCString(), 0, 0, false};
    mDeferred.push_back(notice);
}

void UPnPUploadControllerItem::SetError(int aCode)
{
    const char* text = ILibError_GetErrorStr(aCode);
    // A code without a text gets an empty one, since the error object is given a string in either
    // case.
    mError.SetError(aCode, text != nullptr ? text : "");
}

void UPnPUploadControllerItem::DeleteStream()
{
    // May be called repeatedly: the final callback, the POST's completion, a new start and the
    // destructor each do so, and only the first finds a stream.
    if (mStream != nullptr) {
        mStream->Release();
        mStream = nullptr;
    }
}

// ---- queued commands ----

void UPnPUploadControllerItem::UnlockAndFlush()
{
    // The list is taken over while the lock is held, so no other thread can send the same entries,
    // and steps that follow start with an empty queue. The commands are made after unlocking
    // because their constructors call into the stack.
    std::vector<Deferred> list;
    list.swap(mDeferred);
    mLock.Unlock();
    if (!list.empty())
        Flush(list);
}

void UPnPUploadControllerItem::Flush(const std::vector<Deferred>& aList)
{
    // The item outlives the commands it makes here.
    zoRef<UPnPUploadControllerItem> self(this);
    // Sent in the order in which they were queued, which keeps the notices in the order of the
    // state changes.
    for (const Deferred& d : aList) {
        switch (d.mKind) {
        case kDeferred_Notice:
            // The pointer is not kept, because the command hands itself to the stack in its
            // constructor.
            new CmdUploadControllerItemState(mStack, self);
            break;
        case kDeferred_Create: {
            CmdUploadControllerCreate1Item* create = new CmdUploadControllerCreate1Item(d.mServer, self);
            // Routes the result to HandleCompletedUPnPCommand and holds a reference, so the item
            // is still there when the server answers.
            create->AddCommandCompletedAction(new UploadItemCompletedAction(this));
            break;
        }
        case kDeferred_Post: {
            CmdPostURLExtraInfo settings;
            // Offset and total describe the whole file: resuming 1000 bytes at 700 gives 700 and
            // 1000, not the 300 that remain.
            settings.mStartOffset = d.mStartOffset;
            settings.mTotalSize = d.mTotalSize;
            settings.mfTransmitMode0 = 1;
            settings.mfExpectContinue = 1;
            settings.mfResume = d.mfResume ? 1 : 0;
            // Points into the queued entry, so the text is valid only while aList exists.
            settings.mDLNAInfo = d.mDLNAInfo.c_str();
            settings.mSendBufferSize = mSendBufferSize;
            settings.mfSingleConnection = 1;
            CmdPostURL* post = new CmdPostURL(mStack, d.mText, d.mMimeType, &sPostURLCallback, this, &settings);
            // The POST knows the item only as a raw pointer for its data callback; the reference
            // in this action is what keeps that pointer valid.
            post->AddCommandCompletedAction(new UploadItemCompletedAction(this));
            // The lock covers just the assignment. The stored pointer is how the completion
            // recognises the current POST.
            zoMutexLocker locker(mLock);
            mCommand = post;
            break;
        }
        case kDeferred_Query: {
            CmdBrowse2* query = new CmdBrowse2(d.mServer, d.mText, 0, 0, "*", "");
            query->AddCommandCompletedAction(new UploadItemCompletedAction(this));
            zoMutexLocker locker(mLock);
            // Remembered for the same reason: a Browse answer that does not match this pointer is
            // ignored.
            mGetInfoCommand = query;
            break;
        }
        default:
            break;
        }
    }
}
