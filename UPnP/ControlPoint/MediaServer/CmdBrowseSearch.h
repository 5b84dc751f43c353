#ifndef UPNP_CONTROLPOINT_MEDIASERVER_CMDBROWSESEARCH_H
#define UPNP_CONTROLPOINT_MEDIASERVER_CMDBROWSESEARCH_H

#include <cstdint>

#include "UPnP/ControlPoint/Stack/Command.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoPtrList.h"
#include "platform/zoLog/zoExport.h"

class UPnPContentServer;
class UPnPDeviceBase;
class CDSEntryInfo;
class CDSResourceInfo;

// The browse and search commands: the request, the objects collected from
// its answers (one entry and one resource packed-data record per object, at
// the same index) and the continuation that asks for the rest of a short
// answer. The host receives one completion for the whole requested range,
// or, once a command holds the module's MaxObjectsPerCommand objects, for
// those: it then completes 0 with the server's total matches, and a host
// that wants more asks again from mStartIndex + mNumberReturned.
//
// Completion codes: 0 with every object of the range the server has (or the
// first MaxObjectsPerCommand of them); those of a SOAP action (Command.h: -4,
// the transport's code such as -1001 for no answer, -2, the server's fault
// code such as 701 no such object, 708 and 709 bad search or sort criteria,
// 710 no such container, or an HTTP status);
// -2 also for a metadata browse whose result holds no object; -5 for a Result
// that is not well-formed DIDL-Lite; -3 and -7 as for every command.
class ONDEX_API CmdBrowseSearch : public UPnPCommand {
public:
    // A requested count of 0 asks for the metadata of the object itself and
    // needs a start index of 0; any other start index makes a command that
    // completes with -4 without being sent.
    CmdBrowseSearch(UPnPContentServer* aServer, unsigned long aCommandID, const zoCString& anObjectID,
                    unsigned long aStartIndex, unsigned long aRequestedCount, const zoCString& aFilter,
                    const zoCString& aSortCriteria);
    // The continuation of a short answer: same request from where it stopped.
    explicit CmdBrowseSearch(CmdBrowseSearch* aPrevious);
    // The same request on another object (the next candidate of a shortcut
    // list): takes over the unique ID and the completed actions. aPrevious
    // must not be a continuation.
    CmdBrowseSearch(CmdBrowseSearch* aPrevious, const zoCString& anObjectID);
    ~CmdBrowseSearch() override;

    void completed() override;
    virtual UPnPCommand* NewSubCommandFrom(UPnPCommand* aCommand) = 0;

    // New records on copies of the index-th object (the caller owns them).
    CDSEntryInfo* NewEntryInfo(unsigned int anIndex);
    CDSResourceInfo* NewResourceInfo(unsigned int anIndex);

    // aFilter with ",ALLIP" (or "ALLIP") for a DMS-1.50 server when feature 10
    // is on and the host has addresses on more than one network; "*" and a
    // filter that names ALLIP already are sent as given.
    static zoCString AdjustFilterForAllIP(UPnPDeviceBase* aServer, const zoCString& aFilter);
    // False for "*" and for a filter that names ALLIP.
    static bool FilterTakesAllIP(const zoCString& aFilter);

    zoCString mObjectID;
    uint32_t mStartIndex;
    uint32_t mMaxResults;
    zoCString mFilter;
    zoCString mSortCriteria;
    uint32_t mNumberReturned;
    uint32_t mTotalMatches;
    uint32_t mUpdateID;
    zoPtrList* mData;     // of zoPackedData_t*, owned
    zoPtrList* mResInfo;  // of zoPackedData_t*, owned
    uint8_t mfSubRequest;
    uint32_t mFirstStartIndex;
    uint32_t mFirstMaxResults;

protected:
    // Hands the command to the stack, or completes it with -4 when its
    // request is invalid.
    void PerformOrRefuse();

private:
    bool mfInvalid;
};

// Browse (0x4005): the object's metadata (requested count 0) or a page of
// its children. Performs itself when made.
class ONDEX_API CmdBrowse2 : public CmdBrowseSearch {
public:
    CmdBrowse2(UPnPContentServer* aServer, const zoCString& anObjectID, unsigned long aStartIndex,
               unsigned long aRequestedCount, const zoCString& aFilter, const zoCString& aSortCriteria);
    explicit CmdBrowse2(CmdBrowse2* aPrevious);

    UPnPCommand* NewSubCommandFrom(UPnPCommand* aCommand) override;

protected:
    // Base parts of the shortcut-list browse: not handed to the stack.
    CmdBrowse2(UPnPContentServer* aServer, unsigned long aStartIndex, unsigned long aRequestedCount,
               const zoCString& aFilter, const zoCString& aSortCriteria);
    CmdBrowse2(CmdBrowse2* aPrevious, const zoCString& anObjectID);
};

// Search (0x400C) in a container. Performs itself when made.
class ONDEX_API CmdSearch : public CmdBrowseSearch {
public:
    CmdSearch(UPnPContentServer* aServer, const zoCString& aContainerID, const zoCString& aSearchCriteria,
              unsigned long aStartIndex, unsigned long aRequestedCount, const zoCString& aFilter,
              const zoCString& aSortCriteria);
    explicit CmdSearch(CmdSearch* aPrevious);

    UPnPCommand* NewSubCommandFrom(UPnPCommand* aCommand) override;

    zoCString mSearchCriteria;
};

#endif
