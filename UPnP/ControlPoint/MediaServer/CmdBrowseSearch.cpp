/*
 * Runs a browse or search over as many requests as the server needs to deliver the requested
 * range. The constructors of the concrete commands perform them; completed then decides whether
 * the answer was short and, if so, makes a continuation that asks for the rest. The lists of
 * collected records move from command to command along that chain, and so does the unique ID. The
 * last command restores the start index of the whole range and reports the total collected.
 * NewEntryInfo and NewResourceInfo then hand out copies of the records.
 */
#include "UPnP/ControlPoint/MediaServer/CmdBrowseSearch.h"

#include <cstdlib>
#include <string>

#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/MediaServer/ContentServerControlPointModule.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "UPnP/Utilities/UPnPHook.h"
#include "platform/zo/zoPackedData.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoOS/zoSocket.h"

namespace {
enum { kLogModule = 73, kAllIPFeature = 10 };

void FreePackedData(void* anItem)
{
    // Both record lists are created with this function, so deleting a list frees its records too.
    zoPackedData_Free(static_cast<zoPackedData_t*>(anItem));
}

// The objects one command may collect over its continuations.
uint32_t MaxObjectsPerCommand(UPnPDeviceBase* aServer)
{
    UPnPStack* stack = aServer != nullptr ? aServer->getStack() : nullptr;
    UPnPControlPointModule* module = stack != nullptr ? stack->GetModule("ContentServer") : nullptr;
    // A missing server, stack or module leads here, so callers get a usable bound in each case.
    if (module == nullptr)
        return UPnPContentServerControlPointModule::kDefaultMaxObjectsPerCommand;
    return static_cast<UPnPContentServerControlPointModule*>(module)->GetMaxObjectsPerCommand();
}
} // namespace

CmdBrowseSearch::CmdBrowseSearch(UPnPContentServer* aServer, unsigned long aCommandID, const zoCString& anObjectID,
                                 unsigned long aStartIndex, unsigned long aRequestedCount, const zoCString& aFilter,
                                 const zoCString& aSortCriteria)
    : UPnPCommand(aServer, aCommandID, 0),
      mObjectID(anObjectID),
      mStartIndex((uint32_t)aStartIndex),
      mMaxResults((uint32_t)aRequestedCount),
      mFilter(aFilter),
      mSortCriteria(aSortCriteria),
      mNumberReturned(0),
      mTotalMatches(0),
      mUpdateID(0),
      mData(zoPtrList_New(FreePackedData)),
      mResInfo(zoPtrList_New(FreePackedData)),
      mfSubRequest(0),
      mFirstStartIndex((uint32_t)aStartIndex),
      mFirstMaxResults((uint32_t)aRequestedCount),
      mfInvalid(false)
{
    if (mMaxResults == 0 && mStartIndex != 0) {
        zoLog(kzoLog_Error, kLogModule,
              "Browse/Search of the metadata of '%s' with start index %lu refused (UniqueID=%lu)\n",
              mObjectID.c_str(), (unsigned long)mStartIndex, (unsigned long)mUniqueID);
        // The refusal is only noted here. PerformOrRefuse acts on it from the constructor of the
        // concrete class, because during this constructor virtual calls do not reach the derived
        // class and its fields do not exist yet.
        mfInvalid = true;
    }
    // Continuations and retries copy this adjusted filter and do not adjust it again.
    mFilter = AdjustFilterForAllIP(aServer, aFilter);
}

CmdBrowseSearch::CmdBrowseSearch(CmdBrowseSearch* aPrevious)
    : UPnPCommand(aPrevious->mStack, aPrevious->mDeviceHandle, aPrevious->mCommandID, aPrevious->mUniqueID),
      mObjectID(aPrevious->mObjectID),
      mStartIndex(aPrevious->mStartIndex + aPrevious->mNumberReturned),
      mMaxResults(aPrevious->mMaxResults - aPrevious->mNumberReturned),
      mFilter(aPrevious->mFilter),
      mSortCriteria(aPrevious->mSortCriteria),
      mNumberReturned(0),
      mTotalMatches(aPrevious->mTotalMatches),
      mUpdateID(aPrevious->mUpdateID),
      mData(aPrevious->mData),
      mResInfo(aPrevious->mResInfo),
      mfSubRequest(1),
      mFirstStartIndex(aPrevious->mfSubRequest ? aPrevious->mFirstStartIndex : aPrevious->mStartIndex),
      mFirstMaxResults(aPrevious->mfSubRequest ? aPrevious->mFirstMaxResults : aPrevious->mMaxResults),
      mfInvalid(false)
{
    // The initialisers continue where the previous answer stopped: start 0, maximum 100 and 40
    // returned give start 40 and maximum 60, and a further 30 give 70 and 30. The first start and
    // maximum stay 0 and 100 throughout. The subtraction cannot wrap, as completed continues only
    // when fewer objects came than were asked for.
    mfRemoveInProgress = aPrevious->mfRemoveInProgress;
    // The lists now belong to this command. Left in place, the pointers would make the destructor
    // of the previous command delete them as well.
    aPrevious->mData = nullptr;
    aPrevious->mResInfo = nullptr;
    TakeOverCompletedActions(aPrevious);
}

CmdBrowseSearch::CmdBrowseSearch(CmdBrowseSearch* aPrevious, const zoCString& anObjectID)
    : UPnPCommand(aPrevious->mStack, aPrevious->mDeviceHandle, aPrevious->mCommandID, aPrevious->mUniqueID),
      mObjectID(anObjectID),
      mStartIndex(aPrevious->mStartIndex),
      mMaxResults(aPrevious->mMaxResults),
      mFilter(aPrevious->mFilter),
      mSortCriteria(aPrevious->mSortCriteria),
      mNumberReturned(0),
      mTotalMatches(aPrevious->mTotalMatches),
      mUpdateID(aPrevious->mUpdateID),
      mData(zoPtrList_New(FreePackedData)),
      mResInfo(zoPtrList_New(FreePackedData)),
      mfSubRequest(0),
      mFirstStartIndex(aPrevious->mStartIndex),
      mFirstMaxResults(aPrevious->mMaxResults),
      mfInvalid(aPrevious->mfInvalid)
{
    // A continuation has already advanced its start index and reduced its maximum, so copying them
    // would ask the next object for the wrong range.
    zoAssertText(!aPrevious->mfSubRequest, "!aCommand->mfSubRequest", __FILE__, __LINE__);
    mfRemoveInProgress = aPrevious->mfRemoveInProgress;
    TakeOverCompletedActions(aPrevious);
}

CmdBrowseSearch::~CmdBrowseSearch()
{
    zoPtrList_Delete(mData);
    zoPtrList_Delete(mResInfo);
}

void CmdBrowseSearch::PerformOrRefuse()
{
    if (!mfInvalid) {
        performCommand();
        return;
    }
    // Never sent: listed, completed and signalled like any refusal.
    pushCommand();
    mStack->commandFailed(this, kOndexStatus_NoSuchService);
}

void CmdBrowseSearch::completed()
{
    // Handles one answer: it either extends the chain, leaving the host unnotified, or sums up the
    // chain in the fields of this command.
    UPnPDeviceBase* server = getDevice(kUPnPDevice_ContentServer);
    uint32_t collected = mData != nullptr ? zoPtrList_GetCount(mData) : 0;
    if (mError == kOndexStatus_OK) {
        // Another request is needed only if the total is known, this answer brought something, and
        // it fell short of both the request and the total. With start 40, maximum 60, 30 returned
        // and a total of 100, position 70 is not the end, so the chain goes on. An empty answer
        // ends it, which prevents endless repeats.
        bool more = mTotalMatches != 0 && mNumberReturned != 0 && mNumberReturned < mMaxResults &&
                    mStartIndex + mNumberReturned != mTotalMatches;
        uint32_t bound = MaxObjectsPerCommand(server);
        // The bound is checked between requests and does not shorten the next one, so the number
        // collected can pass it: with a bound of 1000 and 990 held, the whole remaining range is
        // still requested.
        if (more && server != nullptr && collected >= bound) {
            zoLog(kzoLog_Warning, kLogModule,
                  "Browse/search of '%s' (%s) stops after %lu objects (MaxObjectsPerCommand = %lu) (unique ID = "
                  "%lu)\n",
                  server->mFriendlyName.c_str(), server->mUDN.c_str(), (unsigned long)collected,
                  (unsigned long)bound, (unsigned long)mUniqueID);
            more = false;
        }
        if (more && server != nullptr) {
            if (server->IsRemoveInProgress()) {
                zoLog(kzoLog_Warning, kLogModule,
                      "Cannot create a browse/search sub command because the device is being removed (unique ID = "
                      "%lu)\n",
                      (unsigned long)mUniqueID);
                // The answer itself was fine, but the range is incomplete, so success must not be
                // reported.
                mError = kOndexStatus_DeviceRemoved;
                return;
            }
            // The new command performs itself and takes both lists, so mData and mResInfo are null
            // from here on.
            NewSubCommandFrom(this);
            zoLog(kzoLog_Debug, kLogModule, "Created a browse/search sub command (unique ID = %lu)\n",
                  (unsigned long)mUniqueID);
            // The continuation will complete for the host in place of this command.
            mfNotify = 0;
            return;
        }
        // An empty continuation shows that the objects end before the announced total. With start
        // 70 and a total of 100, the total becomes 70. This has to happen before mStartIndex is
        // reset below.
        if (mfSubRequest && mNumberReturned == 0)
            mTotalMatches = mStartIndex;
        // From here the fields describe the whole chain instead of the last answer: 40 and 30
        // objects from start 0 become 70 from 0.
        mNumberReturned = collected;
        mStartIndex = mFirstStartIndex;
        return;
    }
    // A failed continuation keeps its error but still reports what the earlier answers brought,
    // counted from the original start.
    if (mfSubRequest) {
        mNumberReturned = collected;
        mStartIndex = mFirstStartIndex;
    }
}

CDSEntryInfo* CmdBrowseSearch::NewEntryInfo(unsigned int anIndex)
{
    zoAssertText(mData != nullptr && mResInfo != nullptr && anIndex < zoPtrList_GetCount(mData) &&
                     anIndex < zoPtrList_GetCount(mResInfo),
                 "(anIndex < zoPtrList_GetCount(mData)) && (anIndex < zoPtrList_GetCount(mResInfo))", __FILE__,
                 __LINE__);
    // The record gets its own duplicate, so it stays valid after the command has deleted its
    // lists.
    return new CDSEntryInfo(zoPackedData_Duplicate(static_cast<zoPackedData_t*>(zoPtrList_GetAt(mData, anIndex))));
}

CDSResourceInfo* CmdBrowseSearch::NewResourceInfo(unsigned int anIndex)
{
    zoAssertText(mData != nullptr && mResInfo != nullptr && anIndex < zoPtrList_GetCount(mData) &&
                     anIndex < zoPtrList_GetCount(mResInfo),
                 "(anIndex < zoPtrList_GetCount(mData)) && (anIndex < zoPtrList_GetCount(mResInfo))", __FILE__,
                 __LINE__);
    zoPackedData_t* entry = zoPackedData_Duplicate(static_cast<zoPackedData_t*>(zoPtrList_GetAt(mData, anIndex)));
    CDSResourceInfo* info = new CDSResourceInfo(
        zoPackedData_Duplicate(static_cast<zoPackedData_t*>(zoPtrList_GetAt(mResInfo, anIndex))), entry);
    // The duplicate of the resource data goes to the new object, while the duplicate of the entry
    // is needed only for the constructor call and is released here.
    zoPackedData_Free(entry);
    return info;
}

bool CmdBrowseSearch::FilterTakesAllIP(const zoCString& aFilter)
{
    // "*" asks for every property already, and servers read "*,ALLIP" as a
    // list of names; a filter that names ALLIP needs it no second time.
    auto trimmed = [](const std::string& aText) {
        const size_t first = aText.find_first_not_of(" \t");
        return first == std::string::npos ? std::string()
                                          : aText.substr(first, aText.find_last_not_of(" \t") - first + 1);
    };
    const std::string filter(aFilter.c_str(), aFilter.length());
    // Only a filter that is "*" as a whole stops here; a "*" within a list is treated like any
    // other name.
    if (trimmed(filter) == "*")
        return false;
    size_t start = 0;
    while (true) {
        const size_t comma = filter.find(',', start);
        // Names are compared whole, without surrounding blanks and with case respected. In
        // "dc:title, ALLIP" the comma at 8 ends the first name, and the second is trimmed to
        // ALLIP, so the answer is false. An empty filter has one empty name and gives true.
        if (trimmed(filter.substr(start, comma == std::string::npos ? std::string::npos : comma - start)) == "ALLIP")
            return false;
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

zoCString CmdBrowseSearch::AdjustFilterForAllIP(UPnPDeviceBase* aServer, const zoCString& aFilter)
{
    zoCString filter(aFilter);
    // The null test comes first because the later conditions and the code below use the server.
    if (aServer == nullptr || !FilterTakesAllIP(filter) || !aServer->supportDeviceInterop("DMS-1.50"))
        return filter;
    UPnPStack* stack = aServer->getStack();
    if (!UPnPHook_SupportFeature(stack->getUPnPHook(), kAllIPFeature))
        return filter;
    uint32_t* addresses = nullptr;
    uint32_t* masks = nullptr;
    uint32_t* networks = nullptr;
    int count = zoSocketGetIPAddressListAndMask(stack->getSocketPolicy(), &addresses, &masks, &networks, 0);
    bool several = false;
    for (int i = 1; i < count && networks != nullptr; ++i) {
        // Comparing neighbours is enough to find a second network: if all neighbours are equal,
        // all entries are. For networks A, A, B the loop stops at index 2.
        if (networks[i] != networks[i - 1]) {
            several = true;
            break;
        }
    }
    if (count >= 2 && several) {
        // An empty filter becomes just ALLIP, without a leading comma.
        if (!filter.IsEmpty())
            filter += ",";
        filter += "ALLIP";
    }
    // The returns above come before the address query, so this is the one place where the three
    // arrays have to be released.
    free(addresses);
    free(masks);
    free(networks);
    return filter;
}

// ---- CmdBrowse2 ----

CmdBrowse2::CmdBrowse2(UPnPContentServer* aServer, const zoCString& anObjectID, unsigned long aStartIndex,
                       unsigned long aRequestedCount, const zoCString& aFilter, const zoCString& aSortCriteria)
    : CmdBrowseSearch(aServer, kCmdBrowse2_ID, anObjectID, aStartIndex, aRequestedCount, aFilter, aSortCriteria)
{
    // Stays last in the constructor, since the command may be sent as soon as this runs.
    PerformOrRefuse();
}

CmdBrowse2::CmdBrowse2(CmdBrowse2* aPrevious) : CmdBrowseSearch(aPrevious)
{
    // Continuations are never marked invalid, so they go to the stack without the check.
    performCommand();
}

CmdBrowse2::CmdBrowse2(UPnPContentServer* aServer, unsigned long aStartIndex, unsigned long aRequestedCount,
                       const zoCString& aFilter, const zoCString& aSortCriteria)
    : CmdBrowseSearch(aServer, kCmdBrowse2_ID, zoCString(""), aStartIndex, aRequestedCount, aFilter, aSortCriteria)
{
}

CmdBrowse2::CmdBrowse2(CmdBrowse2* aPrevious, const zoCString& anObjectID) : CmdBrowseSearch(aPrevious, anObjectID) {}

UPnPCommand* CmdBrowse2::NewSubCommandFrom(UPnPCommand*)
{
    // The argument is ignored; the continuation is built from this command, whose concrete type
    // the copying constructor needs.
    return new CmdBrowse2(this);
}

// ---- CmdSearch ----

CmdSearch::CmdSearch(UPnPContentServer* aServer, const zoCString& aContainerID, const zoCString& aSearchCriteria,
                     unsigned long aStartIndex, unsigned long aRequestedCount, const zoCString& aFilter,
                     const zoCString& aSortCriteria)
    : CmdBrowseSearch(aServer, kCmdSearch_ID, aContainerID, aStartIndex, aRequestedCount, aFilter, aSortCriteria),
      mSearchCriteria(aSearchCriteria)
{
    // The search criteria are initialised before the body runs, so they are in place when the
    // command is performed.
    PerformOrRefuse();
}

CmdSearch::CmdSearch(CmdSearch* aPrevious) : CmdBrowseSearch(aPrevious), mSearchCriteria(aPrevious->mSearchCriteria)
{
    // The base constructor carries over the shared fields only; the criteria are copied in the
    // initialiser, so that each further request repeats the same search.
    performCommand();
}

UPnPCommand* CmdSearch::NewSubCommandFrom(UPnPCommand*)
{
    return new CmdSearch(this);
}
