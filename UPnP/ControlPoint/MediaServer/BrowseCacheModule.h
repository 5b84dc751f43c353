#ifndef UPNP_CONTROLPOINT_MEDIASERVER_BROWSECACHEMODULE_H
#define UPNP_CONTROLPOINT_MEDIASERVER_BROWSECACHEMODULE_H

#include "UPnP/ControlPoint/MediaServer/BrowseProxy.h"
#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoCache.h"
#include "platform/zo/zoCustomHashTable.h"
#include "platform/zo/zoListener.h"
#include "platform/zoLog/zoExport.h"
#include "zo/zo/Ref.h"

#include <vector>

class UPnPContentServer;
class UPnPBrowseResult;

// The answer to a browse-cache request (0x20008000, "RetrieveBrowseIntoCache"):
// completes when its block is in the cache, with the block locked into the
// command from completed to handled. Host's thread only.
class ONDEX_API CmdBrowseCached : public UPnPCommand {
public:
    // Joins the proxy's waiting list and hands itself to the stack; an
    // action given is attached first.
    CmdBrowseCached(UPnPContentServer* aServer, const zoRef<UPnPBrowseProxy>& aProxy, unsigned long anActionID,
                    UPnPCommandCompletedAction* anAction = nullptr);
    ~CmdBrowseCached() override;

    // Error 0: the block is locked into mLockedResult; -7 when the server is
    // gone or being removed, or the stack stops first; -3 when the block is no
    // longer available; -1 when no server has the block's UDN; else the
    // error of the block's browse (a SOAP fault's code such as 701, an HTTP
    // status, a transport code such as -1001); -4 for an unknown command ID.
    void completed() override;
    void handled() override;

    // A new command for the same block and action ID when this one ended
    // with -3 and its server is still there; none otherwise.
    CmdBrowseCached* Retry();

    zoCString GetServerUDN() const { return mProxy->GetServerUDN(); }
    zoCString GetContainerID() const { return mProxy->GetContainerID(); }
    zoCString GetSearchCriteria() const { return mProxy->GetSearchCriteria(); }
    bool IsMetaData() const { return mProxy->IsMetaData(); }
    UPnPContentServer* GetServer() const;

    unsigned long mActionID;
    UPnPBrowseResult* mLockedResult;
    zoRef<UPnPBrowseProxy> mProxy;
};

// Browses and searches media servers by blocks of a fixed size kept in a
// bounded memory cache: one proxy per block and request, one CmdBrowseCached
// per request, completed at once when the block is cached. Blocks are
// dropped when a server reports changed containers or system update ID, or
// goes away. Host's thread only.
//
// A request for a cached block completes its command inside the call, so the
// stack's wake-up callback may run there: hosts must not handle completions
// (handleEvent) from that callback. An action given to Browse, Search or
// GetInfo is attached before the command can complete.
class ONDEX_API UPnPBrowseCacheModule : public UPnPControlPointModule, public zoListener {
public:
    // aCacheSize bounds the summed weight of the available blocks, in bytes;
    // aBlockSize (at least 1) is the number of objects per block.
    UPnPBrowseCacheModule(UPnPStack* aStack, unsigned int aCacheSize, unsigned long aBlockSize,
                          const zoCString& aConfigFile, const zoCString& aName);
    ~UPnPBrowseCacheModule() override;

    void SetCacheSize(unsigned long aSize);

    CmdBrowseCached* Browse(UPnPContentServer* aServer, unsigned long anActionID, const zoCString& aContainerID,
                            unsigned long aStartIndex, const char* aFilter, bool aShortcutList,
                            UPnPCommandCompletedAction* anAction = nullptr);
    CmdBrowseCached* Search(UPnPContentServer* aServer, unsigned long anActionID, const zoCString& aContainerID,
                            const char* aSearchCriteria, unsigned long aStartIndex, const char* aFilter,
                            bool aShortcutList, UPnPCommandCompletedAction* anAction = nullptr);
    CmdBrowseCached* GetInfo(UPnPContentServer* aServer, unsigned long anActionID, const zoCString& anObjectID,
                             const char* aFilter, bool aShortcutList, UPnPCommandCompletedAction* anAction = nullptr);
    // Never none.
    CmdBrowseCached* BrowseOrSearchOrGetInfo(UPnPContentServer* aServer, unsigned long anActionID,
                                             const zoCString& aContainerID, unsigned long aStartIndex,
                                             const char* aFilter, const char* aSearchCriteria, bool aMetadata,
                                             bool aShortcutList, UPnPCommandCompletedAction* anAction = nullptr);

    unsigned long GetIndexFirstIndex(unsigned long anIndex) const;
    // Server UDN, container ID, first index, filter, search criteria and
    // "1"/"0" (metadata), tab-separated; tab and backslash in a field are
    // escaped ("\t", "\\").
    zoCString GetUniqueID(const zoCString& aServerUDN, const zoCString& aContainerID, unsigned long aStartIndex,
                          bool aMetadata, const zoCString& aFilter, const zoCString& aSearchCriteria) const;

    void AddBrowseProxy(const zoCString& aKey, const zoRef<UPnPBrowseProxy>& aProxy);
    zoRef<UPnPBrowseProxy> GetBrowseProxy(const zoCString& aKey) const;
    void RemoveBrowseProxy(const zoCString& aKey);
    unsigned GetBrowseProxyCount() const;

    void CompletedBrowseProxy(UPnPBrowseProxy* aProxy, int aMessage);
    void HandleBrowseProxy(const zoRef<UPnPBrowseProxy>& aProxy, CmdBrowseCached* aCommand);

    void ListenToMessage(long aMessage, void* aData) override;

    // True when the current container of the server changed.
    bool ContentChanged(UPnPContentServer* aServer, const zoCString& aContainerUpdateIDs);
    // Either may be none: every block of the server, or every block.
    void RemoveCachedEntry(UPnPContentServer* aServer, const char* aContainerID);

    bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) override;
    const char* GetCommandName(UPnPCommand* aCommand) override;
    void CommandCompleted(UPnPCommand* aCommand) override;
    void Start(UPnPStack*, ILibBaseChain_t*) override {}

    zoCache& GetCache() { return mCache; }
    unsigned long GetBlockSize() const { return mBlockSize; }

private:
    void Join(UPnPBrowseProxy* aProxy);

    zoCache mCache;
    UPnPStack* mStack;
    unsigned long mBlockSize;
    zoCustomHashTable_t* mProxies;  // key -> UPnPBrowseProxy*, one counted reference each
    // The proxies whose listener list the module joined; pruned when only
    // this list holds them.
    std::vector<zoRef<UPnPBrowseProxy>> mJoined;
    size_t mJoinedPruneAt;
};

#endif
