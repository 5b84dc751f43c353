#ifndef UPNP_CONTROLPOINT_MEDIASERVER_BROWSEPROXY_H
#define UPNP_CONTROLPOINT_MEDIASERVER_BROWSEPROXY_H

#include "UPnP/ControlPoint/MediaServer/BrowseResult.h"
#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "platform/zo/zoArray.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"
#include "zo/zo/Cache.h"
#include "zo/zo/Ref.h"

#include <memory>
#include <vector>

class UPnPStack;
class UPnPContentServer;
class CmdBrowseCached;
struct UPnPBrowseFetchSlots;

// A request the host parks on a proxy.
struct ONDEX_API UPnPBrowseProxyAction {
    UPnPBrowseProxyAction(unsigned long anActionID, void* aUserData) : mActionID(anActionID), mUserData(aUserData) {}
    unsigned long mActionID;
    void* mUserData; // not owned
};

// The entry of a browse cache that holds one block (UPnPBrowseResult): it
// fetches the block with one Browse, shortcut-list Browse or Search command
// when its cache wants it, and lists the CmdBrowseCached commands waiting
// for it. Host's thread only.
//
// The proxies of one stack share three fetch slots; further wanted proxies
// wait (state 21001), the most recently wanted or read one first.
class ONDEX_API UPnPBrowseProxy : public zoCached<UPnPBrowseResult>, public UPnPCommandCompletedActionHandler {
public:
    enum { kFetchSlots = 3 };

    // A whole-object proxy: the metadata of the container ID.
    UPnPBrowseProxy(UPnPStack* aStack, const zoCString& aServerUDN, const zoCString& aUniqueID,
                    const zoCString& aContainerID, const zoCString& aFilter, const zoCString& aSearchCriteria,
                    bool aShortcutList);
    // A block proxy: aCount objects from aFirstIndex.
    UPnPBrowseProxy(UPnPStack* aStack, const zoCString& aServerUDN, const zoCString& aUniqueID,
                    const zoCString& aContainerID, unsigned long aFirstIndex, unsigned long aCount,
                    const zoCString& aFilter, const zoCString& aSearchCriteria, bool aShortcutList);
    ~UPnPBrowseProxy() override;

    zoCString GetServerUDN() const { return mServerUDN; }
    zoCString GetUniqueID() const { return mUniqueID; }
    zoCString GetSearchCriteria() const { return mSearchCriteria; }
    // After a successful shortcut fetch: the candidate that answered.
    zoCString GetContainerID() const { return mContainerID; }
    int GetError() const { return mError; }
    bool IsMetaData() const { return mfMetaData; }
    bool IsShortcutList() const { return mfShortcutList; }
    unsigned long GetFirstIndex() const { return mFirstIndex; }
    unsigned long GetCount() const { return mCount; }
    unsigned long GetSerialNumber() const { return mSerialNumber; }
    unsigned long GetCommandUniqueID() const { return mCommandUniqueID; }
    UPnPStack* GetStack() const { return mStack; }

    // The content server with the UDN; one being removed only with the flag.
    UPnPContentServer* GetServer(bool anEvenIfRemoving) const;

    void AddCommand(CmdBrowseCached* aCommand);
    CmdBrowseCached* GetCommand(unsigned long anActionID) const;
    // Removes and answers the first listed command; none when empty.
    CmdBrowseCached* GetNextCommand();
    void RemoveCommand(CmdBrowseCached* aCommand);
    unsigned long GetCommandCount() const { return zoArray_GetCount(mCommands); }

    // False, adding nothing, when the action ID is listed already.
    bool AddActionID(unsigned long anActionID, void* aUserData);
    // 0 when none is listed; else the first one's ID, its user data through
    // aUserData (when given), and the record removed.
    unsigned long GetNextActionID(void** aUserData);

    // Hides the base's: once the last lock goes, the results that a new fetch
    // replaced while they were locked are freed.
    void Unlock();

    void Forget() override;
    void SetWanted() override;
    void SetNotWanted() override;
    void OnReadAccess() override;
    void SetFetching() override;
    void Trash() override;
    void CancelFetch() override;
    zoCString GetID() override { return mUniqueID; }

    int HandleCompletedUPnPCommand(UPnPCommand* aCommand, UPnPCommandCompletedAction* anAction) override;

    // The end of a fetch: the slot given back, the state announced, the next
    // waiting proxy of the stack started.
    void FetchDone(bool anOk);
    // Starts the front waiting proxy of the stack when one waits.
    static void FetchNext(UPnPStack* aStack);

    // Free fetch slots and waiting proxies of a stack's browse caches.
    static int GetFreeFetchSlots(UPnPStack* aStack);
    static unsigned GetWaitingCount(UPnPStack* aStack);

private:
    void Init();
    static void sDeleteBrowseProxyAction(void* anAction);
    void RemoveFromWanted();

    UPnPStack* mStack;
    zoCString mServerUDN;
    zoCString mContainerID;
    zoCString mFilter;
    zoCString mSearchCriteria;
    unsigned long mFirstIndex;
    int mError;
    bool mfMetaData;
    unsigned long mCount;
    unsigned long mCommandUniqueID;
    zoCString mUniqueID;
    zoArray_t* mActions;   // of UPnPBrowseProxyAction*, owned
    zoArray_t* mCommands;  // of CmdBrowseCached*, not owned
    bool mfShortcutList;
    unsigned long mSerialNumber;
    std::shared_ptr<UPnPBrowseFetchSlots> mSlots;
    // Results replaced by a fetch while locked, owned until no lock is held.
    std::vector<UPnPBrowseResult*> mRetired;
};

// The completed action by which a proxy's running command reports back; it
// keeps the proxy alive as long as the command.
class ONDEX_API UPnPBrowseProxyCompletedAction : public UPnPCommandCompletedAction {
public:
    UPnPBrowseProxyCompletedAction(UPnPCommandCompletedActionHandler* aHandler, const zoRef<UPnPBrowseProxy>& aProxy)
        : UPnPCommandCompletedAction(aHandler, 0), mProxy(aProxy)
    {
    }
    ~UPnPBrowseProxyCompletedAction() override {}

    zoRef<UPnPBrowseProxy> mProxy;
};

#endif
