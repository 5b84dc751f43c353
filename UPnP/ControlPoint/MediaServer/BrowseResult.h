#ifndef UPNP_CONTROLPOINT_MEDIASERVER_BROWSERESULT_H
#define UPNP_CONTROLPOINT_MEDIASERVER_BROWSERESULT_H

#include "platform/zoLog/zoExport.h"

class CmdBrowseSearch;
class CDSEntryInfo;
class CDSResourceInfo;

// One cached block of a browse or search: the records of a run of
// consecutive objects, copied from a finished command. For a well-formed
// answer, mTotalMatches is 0 or mStartIndex + mCount <= mTotalMatches, and
// mCount is mRequestedCount unless the block is the last one.
class ONDEX_API UPnPBrowseResult {
public:
    explicit UPnPBrowseResult(unsigned long aRequestedCount);
    ~UPnPBrowseResult();

    UPnPBrowseResult(const UPnPBrowseResult&) = delete;
    UPnPBrowseResult& operator=(const UPnPBrowseResult&) = delete;

    // Fills the block, once, from a command completed with 0; keeps at most
    // the requested count of objects.
    void Set(CmdBrowseSearch* aCommand);

    // The records of the index-th object of the block (below mCount), owned
    // by the result.
    CDSEntryInfo* GetEntryInfo(unsigned int anIndex) { return mEntryInfo[anIndex]; }
    CDSResourceInfo* GetResourceInfo(unsigned int anIndex) { return mResourceInfo[anIndex]; }

    unsigned long mStartIndex;
    unsigned long mCount;
    unsigned long mTotalMatches;
    unsigned long mRequestedCount;
    CDSEntryInfo** mEntryInfo;
    CDSResourceInfo** mResourceInfo;
    // The weight the cache counts for the block: the heap it holds, in bytes.
    unsigned long mMemoryUsage;
};

#endif
