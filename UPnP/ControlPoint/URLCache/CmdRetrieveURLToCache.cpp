#include "UPnP/ControlPoint/URLCache/CmdRetrieveURLToCache.h"

#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"

CmdRetrieveURLToCache::CmdRetrieveURLToCache(UPnPStack* aStack, const zoCString& aURL)
    : UPnPCommand(aStack, nullptr, kCmdRetrieveURLToCache_ID), mURL(aURL)
{
    performCommand();
}

CmdRetrieveURLToCache::~CmdRetrieveURLToCache() {}
