#include "UPnP/ControlPoint/URLCache/CmdRetrieveURLToCache.h"

#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"

CmdRetrieveURLToCache::CmdRetrieveURLToCache(UPnPStack* aStack, const zoCString& aURL)
    : UPnPCommand(aStack, nullptr, kCmdRetrieveURLToCache_ID), mURL(aURL)
{
    performCommand();
}

CmdRetrieveURLToCache::~CmdRetrieveURLToCache()
{
    LetEntryGo();
}

void CmdRetrieveURLToCache::handled()
{
    LetEntryGo();
    UPnPCommand::handled();
}

void CmdRetrieveURLToCache::HoldEntry(const zoRef<UPnPCachedURL>& anEntry)
{
    if (!mHeldEntry.IsNull() || anEntry.IsNull())
        return;
    mHeldEntry = anEntry;
    mHeldEntry->LockForReport();
}

void CmdRetrieveURLToCache::LetEntryGo()
{
    if (mHeldEntry.IsNull())
        return;
    zoRef<UPnPCachedURL> entry = mHeldEntry;
    mHeldEntry = 0;
    entry->UnlockAfterReport();
}
