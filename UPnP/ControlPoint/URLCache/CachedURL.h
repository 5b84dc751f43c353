#ifndef UPNP_CONTROLPOINT_URLCACHE_CACHEDURL_H
#define UPNP_CONTROLPOINT_URLCACHE_CACHEDURL_H

#include <cstdint>

#include "UPnP/ControlPoint/Stack/CmdRetrieveURL.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoGrowingBuffer.h"
#include "platform/zo/zoMutex.h"
#include "platform/zoLog/zoExport.h"
#include "zo/zo/Cache.h"
#include "zo/zo/Ref.h"

class UPnPStack;
class UPnPURLCacheManager;

// One URL of the URL cache: a cache entry whose object is the body of the
// URL, fetched through a retrieval of the stack. Used on the host's thread;
// only the retrieval's data callback runs on the event-loop thread, and the
// body buffer is guarded between the two by the entry's own lock.
class ONDEX_API UPnPCachedURL : public zoCached<zoGrowingBuffer> {
public:
    // The retrieval of one body into the entry (stack command 0x1002, so its
    // completion reaches the host as a "RetrieveURL"). Keeps the entry alive.
    class ONDEX_API CmdRetrieveURLInBuffer : public CmdRetrieveURL {
    public:
        CmdRetrieveURLInBuffer(const zoCString& aURL, const zoRef<UPnPCachedURL>& anEntry, UPnPStack* aStack);
        ~CmdRetrieveURLInBuffer() override;
        void completed() override;

        zoRef<UPnPCachedURL> mEntry;
    };

    // What an available entry weighs beyond its body.
    enum : uint32_t { kEntryOverhead = 12 };

    UPnPCachedURL(const zoCString& aURL, UPnPStack* aStack, unsigned int aMaxSize, UPnPURLCacheManager* aManager);
    // Leaves the manager's table (a transfer still registered completes the
    // host's command with -3) and drops the body.
    ~UPnPCachedURL() override;

    void SetError(int anError) { mError = anError; }
    int GetError() const { return mError; }
    zoCString GetURL() const { return mURL; }
    UPnPURLCacheManager* GetManager() const { return mManager; }
    bool IsTransferRunning() const { return mfTransferRunning; }

    // Ends a fetch: the transfer slot goes back, the state is broadcast and
    // the next waiting entry is fetched.
    void FetchDone(bool anOk);
    void FetchNext();
    // The manager is going: the entry answers as unavailable from now on.
    void DetachFromManager();

    void SetWanted() override;
    void SetNotWanted() override;
    void OnReadAccess() override;
    void SetFetching() override;
    // Drops the body; during a transfer only once it has ended.
    void Trash() override;
    zoCString GetID() override { return mURL; }

    // The lock of a report that holds the body for its host: taken while the
    // body becomes available; its release lets the cache apply its budget.
    void LockForReport();
    void UnlockAfterReport();

    static int CmdRetrieveURLInBuffer_Callback(void* aData, int aLength, void* aUser, CmdRetrieveURL* aCommand);

private:
    // The end of the entry's transfer (from its retrieval's completion).
    void TransferEnded(int anError);

    int32_t mError;
    zoCString mURL;
    UPnPStack* mStack;
    UPnPURLCacheManager* mManager;
    uint32_t mMaxSize;
    // The most bytes the running transfer may bring (see the manager's
    // GetBodyLimit), under the body lock.
    uint32_t mBodyLimit;
    zoMutex mBodyLock;
    bool mfTransferRunning;
    bool mfTrashPending;
    // Set by the data callback, under the body lock.
    bool mfTooLarge;
};

#endif
