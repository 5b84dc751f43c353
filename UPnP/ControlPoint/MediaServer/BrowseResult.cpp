/*
 * Copies the objects of a finished browse or search command into two parallel arrays, so that the
 * block can be kept without the command. Set fills both arrays and adds up their weight. The
 * destructor releases the records first and then the arrays, with mCount as the bound of both.
 */
#include "UPnP/ControlPoint/MediaServer/BrowseResult.h"

#include "UPnP/ControlPoint/MediaServer/CmdBrowseSearch.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoMemory.h"

UPnPBrowseResult::UPnPBrowseResult(unsigned long aRequestedCount)
    : mStartIndex(0),
      mCount(0),
      mTotalMatches(0),
      mRequestedCount(aRequestedCount),
      mEntryInfo(nullptr),
      mResourceInfo(nullptr),
      mMemoryUsage(zoMemory_BlockSize(sizeof(UPnPBrowseResult)))
{
}

UPnPBrowseResult::~UPnPBrowseResult()
{
    for (unsigned long i = 0; i < mCount; ++i) {
        delete mEntryInfo[i];
        delete mResourceInfo[i];
    }
    zoFree(mEntryInfo);
    zoFree(mResourceInfo);
}

void UPnPBrowseResult::Set(CmdBrowseSearch* aCommand)
{
    // A second fill would overwrite both array pointers and lose the records of the first.
    zoAssertText(mEntryInfo == nullptr, "mEntryInfo == NULL", __FILE__, __LINE__);
    mStartIndex = aCommand->mStartIndex;
    mTotalMatches = aCommand->mTotalMatches;
    unsigned long count = aCommand->mNumberReturned;
    unsigned long collected = 0;
    if (aCommand->mData != nullptr && aCommand->mResInfo != nullptr) {
        collected = zoPtrList_GetCount(aCommand->mData);
        if (zoPtrList_GetCount(aCommand->mResInfo) < collected)
            collected = zoPtrList_GetCount(aCommand->mResInfo);
    }
    // The smallest of four numbers wins: 50 reported, lists of 48 and 47, and 30 requested give
    // 30.
    if (count > collected)
        count = collected;
    if (count > mRequestedCount)
        count = mRequestedCount;
    // An empty block still gets one slot, so mEntryInfo is set and the assertion above recognises
    // a block that was filled with no objects.
    mEntryInfo = static_cast<CDSEntryInfo**>(zoMallocZeroed((count > 0 ? count : 1) * sizeof(CDSEntryInfo*)));
    mResourceInfo =
        static_cast<CDSResourceInfo**>(zoMallocZeroed((count > 0 ? count : 1) * sizeof(CDSResourceInfo*)));
    // The weight is the heap the block holds: itself, its two arrays and
    // every record.
    mMemoryUsage = zoMemory_BlockSize(sizeof(UPnPBrowseResult)) +
                   2 * zoMemory_BlockSize((count > 0 ? count : 1) * sizeof(void*));
    for (unsigned long i = 0; i < count; ++i) {
        mEntryInfo[i] = aCommand->NewEntryInfo((unsigned)i);
        mResourceInfo[i] = aCommand->NewResourceInfo((unsigned)i);
        mMemoryUsage += mEntryInfo[i]->GetHeapUsage() + mResourceInfo[i]->GetHeapUsage();
    }
    mCount = count;
}
