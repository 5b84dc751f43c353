#include "UPnP/ControlPoint/MediaServer/BrowseCacheModule.h"

#include "UPnP/ControlPoint/MediaServer/BrowseResult.h"
#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/Device.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zo/zoCSVStringList.h"
#include "platform/zoLog/zoLog.h"

namespace {
enum { kLogModule = 59, kStackLogModule = 5 };
const uint32_t kUnbounded = 0xFFFFFFFFu;

void ReleaseProxy(void* aValue)
{
    static_cast<UPnPBrowseProxy*>(aValue)->Release();
}

// A key field: tab and backslash escaped, so fields never hold a tab.
zoCString KeyField(const char* aText)
{
    zoCString out;
    for (const char* p = aText != nullptr ? aText : ""; *p != '\0'; ++p) {
        if (*p == '\\')
            out += "\\\\";
        else if (*p == '\t')
            out += "\\t";
        else
            out += *p;
    }
    return out;
}

UPnPStack* StackOf(UPnPContentServer* aServer, const zoRef<UPnPBrowseProxy>& aProxy)
{
    return aServer != nullptr ? aServer->getStack() : aProxy->GetStack();
}

void* HandleOf(UPnPContentServer* aServer)
{
    return aServer != nullptr ? aServer->getEngineHandle() : nullptr;
}
} // namespace

// ---- CmdBrowseCached ----

CmdBrowseCached::CmdBrowseCached(UPnPContentServer* aServer, const zoRef<UPnPBrowseProxy>& aProxy,
                                 unsigned long anActionID, UPnPCommandCompletedAction* anAction)
    : UPnPCommand(StackOf(aServer, aProxy), HandleOf(aServer), kCmdBrowseCached_ID, 0),
      mActionID(anActionID),
      mLockedResult(nullptr),
      mProxy(aProxy)
{
    if (aServer != nullptr)
        mfRemoveInProgress = aServer->IsRemoveInProgress() ? 1 : 0;
    if (anAction != nullptr)
        AddCommandCompletedAction(anAction);
    mProxy->AddCommand(this);
    performCommand();
}

CmdBrowseCached::~CmdBrowseCached()
{
    if (mLockedResult != nullptr) {
        mProxy->Unlock();
        mLockedResult = nullptr;
    }
    mProxy->RemoveCommand(this);
}

UPnPContentServer* CmdBrowseCached::GetServer() const
{
    if (mStack == nullptr)
        return nullptr;
    return static_cast<UPnPContentServer*>(
        mStack->getDeviceByUDN(mProxy->GetServerUDN(), kUPnPDevice_ContentServer, false));
}

void CmdBrowseCached::completed()
{
    if (mError != kOndexStatus_OK) {
        handled();
        return;
    }
    if (GetServer() == nullptr) {
        mError = kOndexStatus_DeviceRemoved;
        handled();
        return;
    }
    if (mLockedResult == nullptr)
        mLockedResult = mProxy->Lock();
    // Never 0 without a block: the block went before the host could read it.
    if (mLockedResult == nullptr)
        mError = kOndexStatus_FetchCancelled;
}

void CmdBrowseCached::handled()
{
    if (mLockedResult != nullptr) {
        mProxy->Unlock();
        mLockedResult = nullptr;
    }
}

CmdBrowseCached* CmdBrowseCached::Retry()
{
    UPnPContentServer* server = GetServer();
    if (server == nullptr || mError != kOndexStatus_FetchCancelled)
        return nullptr;
    zoRef<UPnPBrowseProxy> proxy = mProxy;
    CmdBrowseCached* command = new CmdBrowseCached(server, proxy, mActionID);
    // The new command completes at the proxy's next state message: make sure
    // one comes. A read wants the block again; a proxy that no cache holds
    // any more is wanted directly.
    if (proxy->Lock() != nullptr) {
        proxy->Unlock();
        if (proxy->GetCommand(mActionID) == command) {
            proxy->RemoveCommand(command);
            if (mStack->isRunning())
                mStack->GetOndexContext()->SetCommandCompletedNoDevice(command, kOndexStatus_OK, false);
            else
                command->SetCompletionError(kOndexStatus_OK);
        }
    } else if (proxy->IsUnavailable() && proxy->GetCache() == nullptr) {
        proxy->SetWanted();
    }
    return command;
}

// ---- module ----

UPnPBrowseCacheModule::UPnPBrowseCacheModule(UPnPStack* aStack, unsigned int aCacheSize, unsigned long aBlockSize,
                                             const zoCString& aConfigFile, const zoCString& aName)
    : UPnPControlPointModule(aStack, kUPnPBrowseCacheFirstCommandID, kUPnPBrowseCacheLastCommandID, aName,
                             aConfigFile),
      zoListener(),
      mCache(kUnbounded, kUnbounded),
      mStack(aStack),
      mBlockSize(aBlockSize),
      mProxies(nullptr),
      mJoinedPruneAt(64)
{
    AddModuleToStack(aStack);
    mProxies = zoCustomHashTable_New_String_Other(&ReleaseProxy, nullptr);
    mCache.SetLimits(aCacheSize, kUnbounded);
}

UPnPBrowseCacheModule::~UPnPBrowseCacheModule()
{
    // No message reaches the module from here on.
    for (const zoRef<UPnPBrowseProxy>& proxy : mJoined)
        proxy->RemoveListener(this);
    // Waiting proxies leave the shared list before any fetch is cancelled, so
    // that no cancellation starts one of them.
    for (const zoRef<UPnPBrowseProxy>& proxy : mJoined) {
        if (proxy->GetState() == kzoCachedState_Wanted)
            proxy->Forget();
    }
    RemoveCachedEntry(nullptr, nullptr);
    for (const zoRef<UPnPBrowseProxy>& proxy : mJoined) {
        if (proxy->GetState() == kzoCachedState_Fetching)
            proxy->Forget();
    }
    zoCustomHashTable_Delete(mProxies);
    mProxies = nullptr;
    mJoined.clear();
}

void UPnPBrowseCacheModule::SetCacheSize(unsigned long aSize)
{
    mCache.SetLimits((uint32_t)aSize, kUnbounded);
}

CmdBrowseCached* UPnPBrowseCacheModule::Browse(UPnPContentServer* aServer, unsigned long anActionID,
                                               const zoCString& aContainerID, unsigned long aStartIndex,
                                               const char* aFilter, bool aShortcutList,
                                               UPnPCommandCompletedAction* anAction)
{
    return BrowseOrSearchOrGetInfo(aServer, anActionID, aContainerID, aStartIndex, aFilter, "", false, aShortcutList,
                                   anAction);
}

CmdBrowseCached* UPnPBrowseCacheModule::Search(UPnPContentServer* aServer, unsigned long anActionID,
                                               const zoCString& aContainerID, const char* aSearchCriteria,
                                               unsigned long aStartIndex, const char* aFilter, bool aShortcutList,
                                               UPnPCommandCompletedAction* anAction)
{
    return BrowseOrSearchOrGetInfo(aServer, anActionID, aContainerID, aStartIndex, aFilter, aSearchCriteria, false,
                                   aShortcutList, anAction);
}

CmdBrowseCached* UPnPBrowseCacheModule::GetInfo(UPnPContentServer* aServer, unsigned long anActionID,
                                                const zoCString& anObjectID, const char* aFilter, bool aShortcutList,
                                                UPnPCommandCompletedAction* anAction)
{
    return BrowseOrSearchOrGetInfo(aServer, anActionID, anObjectID, 0, aFilter, "", true, aShortcutList, anAction);
}

unsigned long UPnPBrowseCacheModule::GetIndexFirstIndex(unsigned long anIndex) const
{
    unsigned long block = mBlockSize != 0 ? mBlockSize : 1;
    return (anIndex / block) * block;
}

zoCString UPnPBrowseCacheModule::GetUniqueID(const zoCString& aServerUDN, const zoCString& aContainerID,
                                             unsigned long aStartIndex, bool aMetadata, const zoCString& aFilter,
                                             const zoCString& aSearchCriteria) const
{
    zoCString key = KeyField(aServerUDN.c_str());
    key += '\t';
    key += KeyField(aContainerID.c_str());
    key.AppendFormat("\t%lu\t", aMetadata ? 0UL : GetIndexFirstIndex(aStartIndex));
    key += KeyField(aFilter.c_str());
    key += '\t';
    key += KeyField(aSearchCriteria.c_str());
    key += aMetadata ? "\t1" : "\t0";
    return key;
}

void UPnPBrowseCacheModule::AddBrowseProxy(const zoCString& aKey, const zoRef<UPnPBrowseProxy>& aProxy)
{
    if (aProxy.Get() == nullptr)
        return;
    aProxy->Retain();
    zoCustomHashTable_Add(mProxies, aKey.c_str(), aProxy.Get());
}

zoRef<UPnPBrowseProxy> UPnPBrowseCacheModule::GetBrowseProxy(const zoCString& aKey) const
{
    if (mProxies == nullptr)
        return zoRef<UPnPBrowseProxy>();
    return zoRef<UPnPBrowseProxy>(static_cast<UPnPBrowseProxy*>(zoCustomHashTable_Get(mProxies, aKey.c_str())));
}

void UPnPBrowseCacheModule::RemoveBrowseProxy(const zoCString& aKey)
{
    if (mProxies != nullptr)
        zoCustomHashTable_Remove(mProxies, aKey.c_str());
}

unsigned UPnPBrowseCacheModule::GetBrowseProxyCount() const
{
    return mProxies != nullptr ? zoCustomHashTable_GetTupleCount(mProxies) : 0;
}

void UPnPBrowseCacheModule::Join(UPnPBrowseProxy* aProxy)
{
    aProxy->AddListener(this);
    mJoined.push_back(zoRef<UPnPBrowseProxy>(aProxy));
    if (mJoined.size() < mJoinedPruneAt)
        return;
    // Proxies only this list holds send nothing more.
    std::vector<zoRef<UPnPBrowseProxy>> kept;
    kept.reserve(mJoined.size());
    for (const zoRef<UPnPBrowseProxy>& proxy : mJoined) {
        if (proxy->_GetRefCount() > 1)
            kept.push_back(proxy);
        else
            proxy->RemoveListener(this);
    }
    mJoined.swap(kept);
    mJoinedPruneAt = mJoined.size() * 2 > 64 ? mJoined.size() * 2 : 64;
}

CmdBrowseCached* UPnPBrowseCacheModule::BrowseOrSearchOrGetInfo(UPnPContentServer* aServer,
                                                                unsigned long anActionID,
                                                                const zoCString& aContainerID,
                                                                unsigned long aStartIndex, const char* aFilter,
                                                                const char* aSearchCriteria, bool aMetadata,
                                                                bool aShortcutList,
                                                                UPnPCommandCompletedAction* anAction)
{
    zoCString udn = aServer != nullptr ? aServer->mUDN : zoCString("");
    zoCString filter(aFilter != nullptr ? aFilter : "");
    zoCString criteria(aSearchCriteria != nullptr ? aSearchCriteria : "");
    zoCString key = GetUniqueID(udn, aContainerID, aStartIndex, aMetadata, filter, criteria);
    zoRef<UPnPBrowseProxy> proxy = GetBrowseProxy(key);
    CmdBrowseCached* command = nullptr;
    if (proxy.Get() == nullptr) {
        if (aMetadata)
            proxy = zoRef<UPnPBrowseProxy>(
                new UPnPBrowseProxy(mStack, udn, key, aContainerID, filter, criteria, aShortcutList));
        else
            proxy = zoRef<UPnPBrowseProxy>(new UPnPBrowseProxy(mStack, udn, key, aContainerID,
                                                               GetIndexFirstIndex(aStartIndex), mBlockSize, filter,
                                                               criteria, aShortcutList));
        AddBrowseProxy(key, proxy);
        command = new CmdBrowseCached(aServer, proxy, anActionID, anAction);
        Join(proxy.Get());
        mCache.Attach(proxy.Get());
        zoLog(kzoLog_Debug, kLogModule, "BrowseOrSearchOrGetInfoOrGetInfo: %lu (rc=%ld) (command=%p) \n",
              proxy->GetSerialNumber(), (long)proxy->_GetRefCount(), (void*)command);
    } else {
        command = proxy->GetCommand(anActionID);
        if (command == nullptr)
            command = new CmdBrowseCached(aServer, proxy, anActionID, anAction);
        else if (anAction != nullptr)
            command->AddCommandCompletedAction(anAction);
    }
    if (proxy->Lock() != nullptr) {
        zoLog(kzoLog_Debug, kStackLogModule, "INCACHE: %lu (%p) (%p) (uniqueID=%lu)\n", proxy->GetSerialNumber(),
              (void*)proxy.Get(), (void*)command, (unsigned long)command->mUniqueID);
        CompletedBrowseProxy(proxy.Get(), kzoCachedState_Available);
        proxy->Unlock();
    }
    return command;
}

void UPnPBrowseCacheModule::CompletedBrowseProxy(UPnPBrowseProxy* aProxy, int aMessage)
{
    zoRef<UPnPBrowseProxy> proxy(aProxy);
    while (CmdBrowseCached* command = proxy->GetNextCommand()) {
        zoLog(kzoLog_Debug, kStackLogModule, "%s: %lu (%p) (%p) (uniqueID=%lu)\n",
              aMessage == kzoCachedState_Available ? "AVAILABLE" : "UNAVAILABLE", proxy->GetSerialNumber(),
              (void*)proxy.Get(), (void*)command, (unsigned long)command->mUniqueID);
        HandleBrowseProxy(proxy, command);
    }
}

void UPnPBrowseCacheModule::HandleBrowseProxy(const zoRef<UPnPBrowseProxy>& aProxy, CmdBrowseCached* aCommand)
{
    int error = aProxy->GetError();
    if (error != kOndexStatus_OK)
        zoLog(kzoLog_Debug, kStackLogModule,
              "UPnPBrowseCacheModule: Error: browsing (error=%d) (command=%p) (uniqueID=%lu)\n", error,
              (void*)aCommand, (unsigned long)aCommand->mUniqueID);
    else
        zoLog(kzoLog_Debug, kStackLogModule, "UPnPBrowseCacheModule: OK: browsing (command=%p) (uniqueID=%lu)\n",
              (void*)aCommand, (unsigned long)aCommand->mUniqueID);
    // Locked now, before the cache can drop it again: the command is served
    // even with a block larger than the whole budget.
    if (error == kOndexStatus_OK && aCommand->mLockedResult == nullptr)
        aCommand->mLockedResult = aProxy->Lock();
    if (mStack->isRunning())
        mStack->GetOndexContext()->SetCommandCompletedNoDevice(aCommand, error, false);
    else
        aCommand->SetCompletionError(error);
}

void UPnPBrowseCacheModule::ListenToMessage(long aMessage, void* aData)
{
    UPnPBrowseProxy* proxy = static_cast<UPnPBrowseProxy*>(static_cast<zoCachedBase*>(aData));
    if (aMessage == kzoCachedState_Unavailable) {
        zoRef<UPnPBrowseProxy> hold(proxy);
        zoCString key = proxy->GetUniqueID();
        if (mProxies != nullptr && zoCustomHashTable_Get(mProxies, key.c_str()) == proxy) {
            zoLog(kzoLog_Debug, kLogModule, "Removing from server '%s' (%p)\n", key.c_str(), (void*)proxy);
            RemoveBrowseProxy(key);
        }
        CompletedBrowseProxy(proxy, kzoCachedState_Unavailable);
    } else if (aMessage == kzoCachedState_Available) {
        CompletedBrowseProxy(proxy, kzoCachedState_Available);
    }
}

void UPnPBrowseCacheModule::CommandCompleted(UPnPCommand* aCommand)
{
    if (aCommand->mCommandID == kCmdContentServerUpdated_ID) {
        UPnPContentServer* server = static_cast<UPnPContentServer*>(aCommand->getDevice(kUPnPDevice_ContentServer));
        if (server == nullptr)
            return;
        CmdContentServerUpdated* updated = static_cast<CmdContentServerUpdated*>(aCommand);
        if ((updated->systemUpdateIDHasChanged() && !server->SupportContainerUpdateIDs()) ||
            !updated->mContainerUpdateIDs.IsEmpty())
            updated->mfCurrentContainerChanged = ContentChanged(server, updated->mContainerUpdateIDs) ? 1 : 0;
    } else if (aCommand->mCommandID == kCmdContentServerRemoved_ID) {
        CmdContentServerRemoved* removed = static_cast<CmdContentServerRemoved*>(aCommand);
        if (removed->mContentServer != nullptr)
            ContentChanged(removed->mContentServer, zoCString(""));
    }
}

bool UPnPBrowseCacheModule::ContentChanged(UPnPContentServer* aServer, const zoCString& aContainerUpdateIDs)
{
    if (aContainerUpdateIDs.IsEmpty()) {
        RemoveCachedEntry(aServer, nullptr);
        return true;
    }
    zoCString current = aServer != nullptr ? aServer->GetCurrentContainerID() : zoCString("");
    zoCSVStringList pairs(aContainerUpdateIDs.c_str());
    bool changed = false;
    // Pairs of container ID and update value; the values name no container.
    for (unsigned i = 0; i < pairs.GetCount(); i += 2) {
        zoCString id = pairs.Get(i);
        RemoveCachedEntry(aServer, id.c_str());
        if (id == current)
            changed = true;
    }
    return changed;
}

void UPnPBrowseCacheModule::RemoveCachedEntry(UPnPContentServer* aServer, const char* aContainerID)
{
    if (mProxies == nullptr)
        return;
    zoCString udn = aServer != nullptr ? aServer->mUDN : zoCString("");
    zoLog(kzoLog_Debug, kLogModule, "Starting removing %scached %sfor '%s'\n", aContainerID == nullptr ? "all " : "",
          aContainerID != nullptr ? aContainerID : "", udn.c_str());
    zoCString udnField = KeyField(udn.c_str());
    zoCString idField = KeyField(aContainerID);
    // The matching keys first: forgetting a proxy may change the table.
    std::vector<zoCString> keys;
    uint32_t count = zoCustomHashTable_GetTupleCount(mProxies);
    for (uint32_t i = 0; i < count; ++i) {
        zoCString key(zoCustomHashTable_GetKeyAtIndex(mProxies, i));
        bool match = aServer == nullptr;
        if (!match && key.BeforeFirst('\t') == udnField) {
            if (aContainerID == nullptr)
                match = true;
            else
                match = key.AfterFirst('\t').BeforeFirst('\t') == idField;
        }
        if (match)
            keys.push_back(key);
    }
    for (const zoCString& key : keys) {
        zoRef<UPnPBrowseProxy> proxy = GetBrowseProxy(key);
        if (proxy.Get() == nullptr)
            continue;
        RemoveBrowseProxy(key);
        zoLog(kzoLog_Debug, kLogModule, "Removing cached: %lu (%p) '%s'\n", proxy->GetSerialNumber(),
              (void*)proxy.Get(), key.c_str());
        proxy->Forget();
    }
    zoLog(kzoLog_Debug, kLogModule, "Done removing cached\n");
    mCache.Dump();
}

bool UPnPBrowseCacheModule::Perform(UPnPStack* aStack, UPnPCommand* aCommand)
{
    if (!IsModuleCommand(aCommand, true))
        return false;
    const char* name = aCommand->GetName();
    if (aCommand->mDeviceHandle != nullptr) {
        zoLog(kzoLog_Debug, kStackLogModule, "Performing BrowseCache command '%s' (uniqueID = %lu)\n", name,
              (unsigned long)aCommand->mUniqueID);
        if (aCommand->mCommandID == kCmdBrowseCached_ID)
            return true;
    }
    zoLog(kzoLog_Error, kStackLogModule, "Unable to perform Browse cache command '%s' (commandID = %lu)\n", name,
          (unsigned long)aCommand->mCommandID);
    aStack->GetOndexContext()->SetCommandCompletedNoDevice(aCommand, kOndexStatus_NoSuchService, false);
    // Completed here: no other module may take it.
    return true;
}

const char* UPnPBrowseCacheModule::GetCommandName(UPnPCommand* aCommand)
{
    return aCommand->mCommandID == kCmdBrowseCached_ID ? "RetrieveBrowseIntoCache" : nullptr;
}
