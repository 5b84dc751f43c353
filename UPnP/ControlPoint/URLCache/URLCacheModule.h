#ifndef UPNP_CONTROLPOINT_URLCACHE_URLCACHEMODULE_H
#define UPNP_CONTROLPOINT_URLCACHE_URLCACHEMODULE_H

#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "UPnP/ControlPoint/URLCache/CachedURL.h"
#include "UPnP/ControlPoint/URLCache/CmdRetrieveURLToCache.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"
#include "zo/zo/Ref.h"

class UPnPURLCacheManager;

// Keeps the bodies of HTTP resources in a bounded memory cache, each fetched
// once (at most three at a time) and shared by every user of its URL.
// Between Start and Stop the host asks GetFromURL for an entry and reads its
// body through Lock and Unlock; each transfer is reported with a
// CmdRetrieveURLToCache.
class ONDEX_API UPnPURLCacheModule : public UPnPControlPointModule {
public:
    // aCacheMaxSize: the budget of the available bodies (each weighs its
    // length plus 12); anElementMaxSize: the largest body, 0 for no limit.
    UPnPURLCacheModule(UPnPStack* aStack, unsigned int aCacheMaxSize, unsigned int anElementMaxSize,
                       const zoCString& aConfigFile);
    ~UPnPURLCacheModule() override;

    // None outside Start and Stop.
    zoRef<UPnPCachedURL> GetFromURL(const zoCString& aURL);
    bool IsURLAvailable(const zoCString& aURL);
    UPnPURLCacheManager* GetManager() const { return mManager; }

    UPnPCommand* NewCommand(UPnPStack*, unsigned long, void*, bool*) override { return nullptr; }
    bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) override;
    void Start(UPnPStack* aStack, ILibBaseChain_t* aChain) override;
    void Stop(UPnPStack* aStack) override;
    const char* GetCommandName(UPnPCommand* aCommand) override;

private:
    UPnPURLCacheManager* mManager;
    unsigned int mCacheMaxSize;
    unsigned int mElementMaxSize;
};

#endif
