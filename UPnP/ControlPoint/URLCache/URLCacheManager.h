#ifndef UPNP_CONTROLPOINT_URLCACHE_URLCACHEMANAGER_H
#define UPNP_CONTROLPOINT_URLCACHE_URLCACHEMANAGER_H

#include <cstdint>

#include "UPnP/ControlPoint/URLCache/CachedURL.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoCustomHashTable.h"
#include "platform/zo/zoListener.h"
#include "platform/zoLog/zoExport.h"
#include "zo/zo/List.h"
#include "zo/zo/Ref.h"

class UPnPCommand;
class UPnPStack;
class UPnPURLCacheManager;
class zoCache;

// The manager's record of one entry.
struct UPnPCacheURLInfo {
    // Makes the manager a listener of the entry.
    UPnPCacheURLInfo(UPnPURLCacheManager* aManager, unsigned long aUniqueID, UPnPCachedURL* anEntry);

    UPnPCachedURL* mEntry;
    // The running CmdRetrieveURLToCache, 0 when none.
    unsigned long mUniqueID;
};

// The entries of one URL cache, its platform cache, its three transfer slots
// and the entries waiting for one (the most recently wanted first). Host's
// thread only.
class UPnPURLCacheManager : public zoListener {
public:
    enum { kTransferSlots = 3 };

    UPnPURLCacheManager(UPnPStack* aStack, unsigned int aCacheMaxSize, unsigned int anElementMaxSize);
    // Detaches every entry first: their pending host commands complete with
    // -3 and they never reach this manager again.
    ~UPnPURLCacheManager() override;

    zoRef<UPnPCachedURL> GetFromURL(const zoCString& aURL);
    bool IsURLAvailable(const zoCString& aURL);

    void DownloadStarting(UPnPCachedURL* anEntry, UPnPCommand* aCommand);
    void DownloadEnded(UPnPCachedURL* anEntry);
    void RemoveFromHashTable(zoCString& aURL);
    void Dump();
    void ListenToMessage(long aMessage, void* aData) override;

    // Transfer slots and the waiting list, for the entries.
    bool TakeSlot();
    void GiveSlot() { ++mFreeSlots; }
    int GetFreeSlots() const { return mFreeSlots; }
    // Puts the entry at the front (moving it when it waits already).
    void PushWaiting(UPnPCachedURL* anEntry);
    void RemoveWaiting(UPnPCachedURL* anEntry);
    // The front entry, removed from the list; empty when none waits.
    zoRef<UPnPCachedURL> PopWaiting();
    unsigned GetWaitingCount() const { return mWaitingList.size(); }
    zoCache* GetCache() const { return mCache; }
    // The most bytes one body may take: the element maximum, or without one
    // the "WebClient" MaxRetrieveBufferBytes; never more than an entry alone
    // can weigh within the cache budget.
    uint32_t GetBodyLimit() const;

private:
    UPnPCacheURLInfo* GetInfo(const zoCString& aURL);

    UPnPStack* mStack;
    zoCache* mCache;
    zoCustomHashTable_t* mCacheURLInfoHashTable;
    zoList<zoRef<UPnPCachedURL> > mWaitingList;
    int32_t mFreeSlots;
    unsigned int mElementMaxSize;
    uint32_t mRetrieveLimit;
};

#endif
