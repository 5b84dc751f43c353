#include "UPnP/ControlPoint/URLCache/CachedURL.h"

#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Ondex_Stack.h"
#include "UPnP/ControlPoint/URLCache/CmdRetrieveURLToCache.h"
#include "UPnP/ControlPoint/URLCache/URLCacheManager.h"
#include "platform/zo/zoCache.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"

enum { kLogModule = 96, kInitialBodySize = 128 };

UPnPCachedURL::UPnPCachedURL(const zoCString& aURL, UPnPStack* aStack, unsigned int aMaxSize,
                             UPnPURLCacheManager* aManager)
    : mError(kOndexStatus_OK),
      mURL(aURL),
      mStack(aStack),
      mManager(aManager),
      mMaxSize(aMaxSize),
      mBodyLimit(aMaxSize != 0 ? aMaxSize : 0xFFFFFFFFu),
      mfTransferRunning(false),
      mfTrashPending(false),
      mfTooLarge(false)
{
}

UPnPCachedURL::~UPnPCachedURL()
{
    zoLog(kzoLog_Debug, kLogModule, "Deleting cached URL '%s' (ptr = %p)\n", Ondex_Stack_URLForLog(mURL.c_str()).c_str(),
          (void*)this);
    if (mManager != nullptr)
        mManager->RemoveFromHashTable(mURL);
    Trash();
}

void UPnPCachedURL::DetachFromManager()
{
    mManager = nullptr;
    if (mState == kzoCachedState_Wanted)
        mState = kzoCachedState_Unavailable;
}

void UPnPCachedURL::SetWanted()
{
    mError = kOndexStatus_OK;
    if (mManager == nullptr)
        return;
    if (mfTransferRunning) {
        // Wanted again before its transfer ended: that transfer counts.
        mfTrashPending = false;
        mState = kzoCachedState_Fetching;
        return;
    }
    if (mManager->TakeSlot()) {
        SetFetching();
        return;
    }
    mManager->PushWaiting(this);
    SetState(kzoCachedState_Wanted);
}

void UPnPCachedURL::OnReadAccess()
{
    if (mState == kzoCachedState_Wanted && mManager != nullptr)
        mManager->PushWaiting(this);
    // An entry that its cache let go while a user kept it comes back on use.
    if (mCache == nullptr && mManager != nullptr && mManager->GetCache() != nullptr)
        mManager->GetCache()->Attach(this);
    zoCached<zoGrowingBuffer>::OnReadAccess();
}

void UPnPCachedURL::SetNotWanted()
{
    if (mState == kzoCachedState_Wanted && mManager != nullptr)
        mManager->RemoveWaiting(this);
    zoCached<zoGrowingBuffer>::SetNotWanted();
}

void UPnPCachedURL::Trash()
{
    zoLog(kzoLog_Debug, kLogModule, "Trashing URL '%s' (ptr = %p) (rc = %ld)\n",
          Ondex_Stack_URLForLog(mURL.c_str()).c_str(), (void*)this, (long)_GetRefCount());
    mBodyLock.Lock();
    if (mfTransferRunning) {
        mfTrashPending = true;
    } else {
        delete mCached;
        mCached = nullptr;
    }
    mBodyLock.Unlock();
}

void UPnPCachedURL::SetFetching()
{
    SetState(kzoCachedState_Fetching);
    zoAssertText(mCached == nullptr, "mCached == NULL", "UPnP/ControlPoint/URLCache", __LINE__);
    mBodyLock.Lock();
    mCached = new zoGrowingBuffer(kInitialBodySize);
    mBodyLimit = mManager != nullptr ? mManager->GetBodyLimit() : (mMaxSize != 0 ? mMaxSize : 0xFFFFFFFFu);
    mfTooLarge = false;
    mfTrashPending = false;
    mBodyLock.Unlock();
    mfTransferRunning = true;
    CmdRetrieveURLToCache* report = new CmdRetrieveURLToCache(mStack, mURL);
    if (mManager != nullptr)
        mManager->DownloadStarting(this, report);
    new CmdRetrieveURLInBuffer(mURL, zoRef<UPnPCachedURL>(this), mStack);
}

int UPnPCachedURL::CmdRetrieveURLInBuffer_Callback(void* aData, int aLength, void* aUser, CmdRetrieveURL* aCommand)
{
    // Without its command the entry may be gone.
    if (aCommand == nullptr || aUser == nullptr)
        return aData != nullptr ? -1 : aLength;
    UPnPCachedURL* entry = static_cast<UPnPCachedURL*>(aUser);
    entry->mBodyLock.Lock();
    zoGrowingBuffer* body = entry->mCached;
    if (aData == nullptr || body == nullptr) {
        entry->mBodyLock.Unlock();
        return aLength;
    }
    if ((uint64_t)entry->mBodyLimit < (uint64_t)body->length() + (uint64_t)(uint32_t)aLength) {
        zoLog(kzoLog_Debug, kLogModule, "UPnPCachedURL: Maximum size for this element reached !\n");
        entry->mfTooLarge = true;
        entry->mBodyLock.Unlock();
        return -1;
    }
    bool appended = body->Append(static_cast<const char*>(aData), (uint32_t)aLength);
    entry->mBodyLock.Unlock();
    return appended ? aLength : -1;
}

void UPnPCachedURL::TransferEnded(int anError)
{
    mfTransferRunning = false;
    mBodyLock.Lock();
    int error = anError;
    // Trashed, no longer wanted or left by its manager meanwhile: the body
    // is dropped and the fetch ends unavailable.
    if (mfTrashPending || mState != kzoCachedState_Fetching || mManager == nullptr)
        error = kOndexStatus_StackNotRunning;
    else if (mfTooLarge)
        error = kOndexStatus_BodyTooLarge;
    mfTrashPending = false;
    if (error != kOndexStatus_OK) {
        delete mCached;
        mCached = nullptr;
    }
    uint32_t length = mCached != nullptr ? mCached->length() : 0;
    mBodyLock.Unlock();

    mError = error;
    if (error != kOndexStatus_OK) {
        zoLog(kzoLog_Warning, kLogModule, "Failed to retrieve URL '%s' (error = %d)\n",
              Ondex_Stack_URLForLog(mURL.c_str()).c_str(), error);
        FetchDone(false);
        return;
    }
    zoLog(kzoLog_Debug, kLogModule, "Retrieved URL '%s' \n", Ondex_Stack_URLForLog(mURL.c_str()).c_str());
    SetSize(length + kEntryOverhead);
    FetchDone(true);
}

void UPnPCachedURL::LockForReport()
{
    ++mLockCount;
}

void UPnPCachedURL::UnlockAfterReport()
{
    Unlock();
    // The budget passed while the report held the body is applied now.
    if (mLockCount == 0 && IsAvailable() && mCache != nullptr)
        mCache->OnFetchDone(this, true);
}

void UPnPCachedURL::FetchDone(bool anOk)
{
    // Held through the broadcast, which may release the other references.
    zoRef<UPnPCachedURL> self(this);
    if (mManager != nullptr)
        mManager->GiveSlot();
    zoCachedBase::FetchDone(anOk);
    FetchNext();
}

void UPnPCachedURL::FetchNext()
{
    if (mManager == nullptr || mManager->GetWaitingCount() == 0)
        return;
    zoRef<UPnPCachedURL> theNext = mManager->PopWaiting();
    zoAssertText(!theNext.IsNull(), "!theNext.IsNull()", "UPnP/ControlPoint/URLCache", __LINE__);
    if (mManager->TakeSlot())
        theNext->SetFetching();
    else
        mManager->PushWaiting(theNext.Get());
}

UPnPCachedURL::CmdRetrieveURLInBuffer::CmdRetrieveURLInBuffer(const zoCString& aURL,
                                                              const zoRef<UPnPCachedURL>& anEntry, UPnPStack* aStack)
    : CmdRetrieveURL(aStack, aURL, CmdRetrieveURLInBuffer_Callback, anEntry.Get(), nullptr, true), mEntry(anEntry)
{
    performCommand();
}

UPnPCachedURL::CmdRetrieveURLInBuffer::~CmdRetrieveURLInBuffer()
{
    zoLog(kzoLog_Debug, kLogModule, "Deleting CmdRetrieveURLInBuffer (ptr = %p)\n", (void*)mEntry.Get());
    mEntry = 0;
}

void UPnPCachedURL::CmdRetrieveURLInBuffer::completed()
{
    if (!mEntry.IsNull())
        mEntry->TransferEnded(mError);
}
