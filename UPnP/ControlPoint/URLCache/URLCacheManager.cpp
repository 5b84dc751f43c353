#include "UPnP/ControlPoint/URLCache/URLCacheManager.h"

#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/CmdRetrieveURLInBuffer.h"
#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Ondex_Stack.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/ControlPoint/URLCache/CmdRetrieveURLToCache.h"
#include "platform/zo/zoCache.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"

enum { kLogModule = 96 };

UPnPCacheURLInfo::UPnPCacheURLInfo(UPnPURLCacheManager* aManager, unsigned long aUniqueID, UPnPCachedURL* anEntry)
    : mEntry(anEntry), mUniqueID(aUniqueID)
{
    anEntry->AddListener(aManager);
}

UPnPURLCacheManager::UPnPURLCacheManager(UPnPStack* aStack, unsigned int aCacheMaxSize, unsigned int anElementMaxSize)
    : mStack(aStack),
      mCache(nullptr),
      mCacheURLInfoHashTable(zoCustomHashTable_New_String_VoidPtr()),
      mFreeSlots(kTransferSlots),
      mElementMaxSize(anElementMaxSize),
      mRetrieveLimit(0)
{
    zoAssertText(mStack != nullptr, "mStack != NULL", "UPnP/ControlPoint/URLCache", __LINE__);
    mRetrieveLimit = CmdRetrieveURLInBuffer::ConfiguredMaxRetrieveBufferBytes(mStack);
    mCache = new zoCache(aCacheMaxSize, 0xFFFFFFFFu);
}

UPnPURLCacheManager::~UPnPURLCacheManager()
{
    // Every entry leaves first: the host's commands of running transfers
    // complete with -3, and an entry still held answers as unavailable.
    OndexContext* context = mStack->GetOndexContext();
    uint32_t count = zoCustomHashTable_GetTupleCount(mCacheURLInfoHashTable);
    for (uint32_t i = 0; i < count; ++i) {
        UPnPCacheURLInfo* info = static_cast<UPnPCacheURLInfo*>(zoCustomHashTable_GetValueAtIndex(mCacheURLInfoHashTable, i));
        if (info == nullptr)
            continue;
        info->mEntry->RemoveListener(this);
        info->mEntry->DetachFromManager();
        if (info->mUniqueID != 0 && context != nullptr) {
            UPnPCommand* command = context->GetEntryByUniqueID(info->mUniqueID, kCmdRetrieveURLToCache_ID);
            if (command != nullptr)
                context->SetCommandCompletedNoDevice(command, kOndexStatus_StackNotRunning, true);
        }
        delete info;
    }
    zoCustomHashTable_Delete(mCacheURLInfoHashTable);
    mCacheURLInfoHashTable = nullptr;
    while (!mWaitingList.empty())
        mWaitingList.pop_front();
    delete mCache;
    mCache = nullptr;
}

UPnPCacheURLInfo* UPnPURLCacheManager::GetInfo(const zoCString& aURL)
{
    if (mCacheURLInfoHashTable == nullptr)
        return nullptr;
    return static_cast<UPnPCacheURLInfo*>(zoCustomHashTable_Get(mCacheURLInfoHashTable, aURL.c_str()));
}

zoRef<UPnPCachedURL> UPnPURLCacheManager::GetFromURL(const zoCString& aURL)
{
    UPnPCacheURLInfo* info = GetInfo(aURL);
    if (info != nullptr) {
        if (info->mUniqueID == 0)
            zoLog(kzoLog_Debug, kLogModule, "Entry may be in cache for '%s'\n",
                  Ondex_Stack_URLForLog(aURL.c_str()).c_str());
        else
            zoLog(kzoLog_Debug, kLogModule, "Entry still to be retrieved in cache (commandID = %lu) for '%s'\n",
                  info->mUniqueID, Ondex_Stack_URLForLog(aURL.c_str()).c_str());
        zoRef<UPnPCachedURL> entry(info->mEntry);
        // An entry that the cache let go while the host kept it comes back.
        if (entry->GetCache() == nullptr)
            mCache->Attach(entry.Get());
        return entry;
    }
    if (mCacheURLInfoHashTable == nullptr)
        return zoRef<UPnPCachedURL>();
    zoLog(kzoLog_Debug, kLogModule, "Created entry to download '%s'\n", Ondex_Stack_URLForLog(aURL.c_str()).c_str());
    zoRef<UPnPCachedURL> entry(new UPnPCachedURL(aURL, mStack, mElementMaxSize, this));
    info = new UPnPCacheURLInfo(this, 0, entry.Get());
    zoCustomHashTable_Add(mCacheURLInfoHashTable, aURL.c_str(), info);
    mCache->Attach(entry.Get());
    Dump();
    return entry;
}

uint32_t UPnPURLCacheManager::GetBodyLimit() const
{
    uint32_t limit = mElementMaxSize != 0 ? mElementMaxSize : mRetrieveLimit;
    uint32_t budget = mCache != nullptr ? mCache->GetLimit1() : 0xFFFFFFFFu;
    uint32_t room = budget > UPnPCachedURL::kEntryOverhead ? budget - UPnPCachedURL::kEntryOverhead : 0;
    return limit < room ? limit : room;
}

bool UPnPURLCacheManager::IsURLAvailable(const zoCString& aURL)
{
    return GetInfo(aURL) != nullptr;
}

void UPnPURLCacheManager::DownloadStarting(UPnPCachedURL* anEntry, UPnPCommand* aCommand)
{
    zoLog(kzoLog_Debug, kLogModule, "Download starting (commandID = %lu) for '%s'\n",
          (unsigned long)aCommand->mUniqueID, Ondex_Stack_URLForLog(anEntry->GetURL().c_str()).c_str());
    UPnPCacheURLInfo* info = GetInfo(anEntry->GetURL());
    if (info != nullptr)
        info->mUniqueID = aCommand->mUniqueID;
}

void UPnPURLCacheManager::DownloadEnded(UPnPCachedURL* anEntry)
{
    UPnPCacheURLInfo* info = GetInfo(anEntry->GetURL());
    unsigned long uniqueID = info != nullptr ? info->mUniqueID : 0;
    zoLog(kzoLog_Debug, kLogModule, "Download ended (commandID = %lu) for '%s'\n", uniqueID,
          Ondex_Stack_URLForLog(anEntry->GetURL().c_str()).c_str());
    OndexContext* context = mStack->GetOndexContext();
    if (uniqueID != 0 && context != nullptr) {
        UPnPCommand* command = context->GetEntryByUniqueID(uniqueID, kCmdRetrieveURLToCache_ID);
        if (command != nullptr) {
            // A body that arrived is the host's to read in its completion,
            // whatever the budget asks of the other bodies meanwhile.
            if (anEntry->GetError() == kOndexStatus_OK && anEntry->IsAvailable())
                static_cast<CmdRetrieveURLToCache*>(command)->HoldEntry(zoRef<UPnPCachedURL>(anEntry));
            context->SetCommandCompletedNoDevice(command, anEntry->GetError(), true);
        }
        zoLog(kzoLog_Debug, kLogModule, "Entry downloaded in cache (commandID = %lu) (error = %d) for '%s'\n",
              uniqueID, anEntry->GetError(), Ondex_Stack_URLForLog(anEntry->GetURL().c_str()).c_str());
        anEntry->SetError(kOndexStatus_OK);
    }
    if (info != nullptr)
        info->mUniqueID = 0;
    Dump();
}

void UPnPURLCacheManager::ListenToMessage(long aMessage, void* aData)
{
    if (aMessage != kzoCachedState_Available && aMessage != kzoCachedState_Unavailable)
        return;
    UPnPCachedURL* entry = static_cast<UPnPCachedURL*>(static_cast<zoCachedBase*>(aData));
    // A cache that lets a fetching entry go does not end its transfer: the
    // end is reported when the transfer ends.
    if (entry->IsTransferRunning())
        return;
    DownloadEnded(entry);
}

void UPnPURLCacheManager::RemoveFromHashTable(zoCString& aURL)
{
    zoAssertText(mCacheURLInfoHashTable != nullptr, "mCacheURLInfoHashTable != NULL", "UPnP/ControlPoint/URLCache",
                 __LINE__);
    UPnPCacheURLInfo* info = GetInfo(aURL);
    zoLog(kzoLog_Debug, kLogModule, "Removing URL from cache (commandID = %lu) '%s'\n",
          info != nullptr ? info->mUniqueID : 0UL, Ondex_Stack_URLForLog(aURL.c_str()).c_str());
    if (info == nullptr)
        return;
    if (info->mUniqueID != 0) {
        info->mEntry->SetError(kOndexStatus_StackNotRunning);
        DownloadEnded(info->mEntry);
    }
    delete info;
    zoCustomHashTable_Remove(mCacheURLInfoHashTable, aURL.c_str());
    Dump();
}

void UPnPURLCacheManager::Dump()
{
    if (!zoLog_WillLog(kzoLog_Debug, kLogModule) || mCacheURLInfoHashTable == nullptr)
        return;
    uint32_t count = zoCustomHashTable_GetTupleCount(mCacheURLInfoHashTable);
    zoLog(kzoLog_Debug, kLogModule, "UPnPURLCacheManager: %lu entries:\n", (unsigned long)count);
    for (uint32_t i = 0; i < count; ++i) {
        const char* key = zoCustomHashTable_GetKeyAtIndex(mCacheURLInfoHashTable, i);
        UPnPCacheURLInfo* info = static_cast<UPnPCacheURLInfo*>(zoCustomHashTable_Get(mCacheURLInfoHashTable, key));
        zoCString url = Ondex_Stack_URLForLog(key != nullptr ? key : "");
        if (info == nullptr) {
            zoLog(kzoLog_Debug, kLogModule, "%03lu] (ptr = %p) (commandID = %lu) '%s'\n", (unsigned long)i,
                  (void*)nullptr, 0UL, url.c_str());
            continue;
        }
        zoLog(kzoLog_Debug, kLogModule, "%03lu] (ptr = %p) (commandID = %lu) (count = %d) (state = %u) '%s'\n",
              (unsigned long)i, (void*)info->mEntry, info->mUniqueID, (int)info->mEntry->GetLockCount(),
              (unsigned)info->mEntry->GetState(), url.c_str());
    }
}

bool UPnPURLCacheManager::TakeSlot()
{
    if (mFreeSlots <= 0)
        return false;
    --mFreeSlots;
    return true;
}

void UPnPURLCacheManager::PushWaiting(UPnPCachedURL* anEntry)
{
    zoRef<UPnPCachedURL> entry(anEntry);
    mWaitingList.pop(entry);
    mWaitingList.push_front(entry);
}

void UPnPURLCacheManager::RemoveWaiting(UPnPCachedURL* anEntry)
{
    zoRef<UPnPCachedURL> entry(anEntry);
    mWaitingList.pop(entry);
}

zoRef<UPnPCachedURL> UPnPURLCacheManager::PopWaiting()
{
    if (mWaitingList.empty())
        return zoRef<UPnPCachedURL>();
    zoRef<UPnPCachedURL> entry = mWaitingList.front();
    mWaitingList.pop_front();
    return entry;
}
