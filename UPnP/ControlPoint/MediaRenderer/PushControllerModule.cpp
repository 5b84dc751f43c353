/*
 * Publishes local files and custom streams under HTTP URIs and serves them to renderers from its
 * own web server. Publishing parses the media, puts an entry into a URI table of fixed capacity,
 * builds a URI from the entry's ID and random token and fills the metadata that describes it. A
 * request takes the reverse way: its path is parsed back to the entry, the entry's use count goes
 * up, and a streaming agent sends the data and gives the count back when it is destroyed. Entries
 * in use are not replaced. The table is guarded by mMutex, agent lifetimes by a separate link
 * object.
 */
#include "UPnP/ControlPoint/MediaRenderer/PushControllerModule.h"

#include "UPnP/ControlPoint/MediaRenderer/PushControllerDownloaderManagerStream.h"
#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/Stack/Device.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "platform/ILib/ILibHTTPPacket.h"
#include "platform/ILib/ILibWebServer.h"
#include "platform/UPnPUtil/UPnPConfig.h"
#include "platform/UPnPUtil/UPnPDIDL.h"
#include "platform/zo/zoFile.h"
#include "platform/zo/zoMediaInfo.h"
#include "platform/zo/zoMutexLocker.h"
#include "platform/zo/zoPathName.h"
#include "platform/zo/zoStringArray.h"
#include "platform/zo/zoTime.h"
#include "platform/zo/zoURI.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoConfig.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"
#include "platform/zoMediaParser/zoMediaParserManager.h"
#include "platform/zoMediaParser/zoMediaParserStream.h"
#include "platform/zoOS/zoThread.h"
#include "platform/zoStreaming/zoFileGetStream.h"
#include "platform/zoStreaming/zoProgressiveStream.h"
#include "platform/zoStreaming/zoStreamingEngine.h"
#include "zoltStreaming/ILibWebServerStreamingAgent.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kLogModule = 74 };

namespace {

const char* const kSource = "UPnP/ControlPoint/MediaRenderer/PushControllerModule";

// Each minimum and maximum pair is the range that StreamingSize accepts from the configuration; a
// default must lie inside its own range, because it is returned without a check.
enum : uint32_t {
    kDefaultPreferredReadSize = 32768,
    kDefaultSendBufferSize = 262144,
    kMinStreamingSize = 1024,
    kMaxStreamingSize = 4u * 1024u * 1024u,
    kDefaultStallingLimit = 300,
    kMinStallingLimit = 30,
    kMaxStallingLimit = 3600,
    kStreamingWorkers = 3,
    kAgentDrainMs = 5000,
    kMaxRequestPathLength = 2048,
    kThumbnailMaxSide = 160
};

const uint64_t kFourGiB = 0x100000000ull;

// Cut to 32 bits to fit mLastUse, which PushControllerURIEntry_Sort uses to rank entries by age.
uint32_t sNowSeconds()
{
    zotimeval now;
    zoTime_GetTimeOfDay(&now);
    return (uint32_t)now.tv_sec;
}

// 64 bits from the system's entropy source.
uint64_t sRandom64()
{
    uint64_t value = 0;
    size_t got = 0;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&value);
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from the bytes it already has. Any other failure leaves the loop for the device file.
    while (got < sizeof value) {
        ssize_t n = getrandom(bytes + got, sizeof value - got, 0);
        if (n > 0) {
            got += (size_t)n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (got == sizeof value)
        return value;
    // Fills only the bytes still missing; what getrandom delivered is kept.
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        while (got < sizeof value) {
            ssize_t n = read(fd, bytes + got, sizeof value - got);
            if (n > 0)
                got += (size_t)n;
            else if (!(n < 0 && errno == EINTR))
                break;
        }
        close(fd);
    }
    // A value that is filled only in part is treated as fatal, since the entry tokens are made
    // from it.
    if (got != sizeof value)
        zoFatalError("PushControllerModule: no entropy source");
    return value;
}

// Null becomes an empty heap string, so an entry's path and stream ID are never null and can be
// compared and freed without a check.
char* sCopy(const char* aText)
{
    size_t length = aText != nullptr ? strlen(aText) : 0;
    char* copy = static_cast<char*>(zoMalloc(length + 1));
    if (length != 0)
        memcpy(copy, aText, length);
    copy[length] = '\0';
    return copy;
}

void sSetStr(zoPackedData_t* aData, uint32_t anEntry, uint16_t aField, const zoCString& aText)
{
    // The length includes the terminating zero, so the stored field can be read back as a C
    // string; an empty text takes one byte.
    zoPackedData_AddData(aData, anEntry, aField, aText.c_str(), aText.length() + 1);
}

void sSetUInt32(zoPackedData_t* aData, uint32_t anEntry, uint16_t aField, uint32_t aValue)
{
    zoPackedData_AddData(aData, anEntry, aField, &aValue, sizeof aValue);
}

// Sizes of 4 GiB and more keep all 64 bits.
void sSetSize(zoPackedData_t* aData, uint32_t anEntry, uint16_t aField, uint64_t aSize)
{
    // The field's width depends on the value: 4294967295 is stored in four bytes, 4294967296 in
    // eight. A reader has to go by the stored length.
    if (aSize >= kFourGiB) {
        zoPackedData_AddData(aData, anEntry, aField, &aSize, sizeof aSize);
        return;
    }
    sSetUInt32(aData, anEntry, aField, (uint32_t)aSize);
}

// The path of a URI or request target, query and fragment cut off.
zoCString sPathOf(const zoCString& aURIOrPath)
{
    if (aURIOrPath.c_str()[0] == '/') {
        // A request target: whatever the query holds, the path ends at it.
        unsigned end = (unsigned)strcspn(aURIOrPath.c_str(), "?#");
        // Cuts at whichever of the two marks comes first: "/a/b?x=1#y" gives "/a/b". Without a
        // mark the whole text is kept.
        return aURIOrPath.Left(end);
    }
    // Anything that does not start with a slash is parsed as a full URI. One that cannot be parsed
    // yields an empty path, which ParseURIPath then refuses.
    zoURI* uri = zoURI_NewFromStr(aURIOrPath.c_str());
    const char* path = uri != nullptr ? zoURI_GetPath(uri) : nullptr;
    zoCString result(path != nullptr ? path : "");
    zoURI_Delete(uri);
    return result;
}

zoCString sProtocolInfoText(const zoDLNAProtocolInfo_t* anInfo)
{
    return zoCString::FromAllocatedString(zoDLNAProtocolInfo_GetStr(anInfo));
}

} // namespace

// What the module and its streaming agents share: the agents alive, and
// whether the module is still there to take their use counts back.
struct PushControllerAgentLink {
    // Guards the fields below. It is separate from the module's table lock because agents may
    // outlive the module and still need it.
    std::mutex mMutex;
    // Notified when mAgents or mBusy goes down; WaitForAgents waits on the first, the module's
    // destructor on the second.
    std::condition_variable mChanged;
    // Null once the module is being destroyed; an agent that reads null skips giving its use count
    // back.
    PushControllerModule* mModule = nullptr;
    unsigned mAgents = 0;
    unsigned mBusy = 0; // agents inside DoneStreaming
    unsigned mRefs = 1; // the module's
};

namespace {

// The delete waits until the guard's scope has closed, as the mutex being unlocked is part of the
// link itself. Whoever drops the last reference, module or agent, deletes it.
void sLinkRelease(PushControllerAgentLink* aLink)
{
    bool last;
    {
        std::lock_guard<std::mutex> guard(aLink->mMutex);
        last = --aLink->mRefs == 0;
    }
    if (last)
        delete aLink;
}

// Counts an agent from before its base part exists until after it is gone,
// stream release included, so a module that waits for its agents never
// meets one half destroyed.
class PushControllerAgentTicket {
public:
    // Counts the agent and takes a reference in one locked step, so the link cannot go away while
    // an agent is counted.
    explicit PushControllerAgentTicket(PushControllerAgentLink* aLink) : mLink(aLink)
    {
        std::lock_guard<std::mutex> guard(mLink->mMutex);
        mLink->mRefs++;
        mLink->mAgents++;
    }
    ~PushControllerAgentTicket()
    {
        {
            // The agent count falls while this agent's reference is still held. A module woken by
            // it may drop its own reference at once, and the link still exists for the release
            // below.
            std::lock_guard<std::mutex> guard(mLink->mMutex);
            mLink->mAgents--;
            mLink->mChanged.notify_all();
        }
        sLinkRelease(mLink);
    }
    PushControllerAgentTicket(const PushControllerAgentTicket&) = delete;
    PushControllerAgentTicket& operator=(const PushControllerAgentTicket&) = delete;

protected:
    PushControllerAgentLink* mLink;
};

} // namespace

// Serves one request of a push controller's server; gives the entry's use
// count back when it is destroyed.
class PushControllerStreamingAgent : private PushControllerAgentTicket, public ILibWebServerStreamingAgent {
public:
    // The ticket is the first base, so it is constructed first and destroyed last. Swapping the
    // bases would let the count reach zero while the streaming base is still releasing its stream.
    PushControllerStreamingAgent(PushControllerModule* aModule, const zoCString& aRequestPath,
                                 ILibWebServer_Session* aSession, packetheader* aRequest, zoStream* aStream)
        : PushControllerAgentTicket(aModule->mAgentLink),
          ILibWebServerStreamingAgent(aSession, aRequest, aStream, nullptr, 0), mPushController(aModule),
          mRequestPath(aRequestPath)
    {
    }
    // The module is taken from the link and not from mPushController, since the link knows whether
    // it still exists. Marking the agent busy under the same lock makes the module's destructor
    // wait for the call that follows.
    ~PushControllerStreamingAgent() override
    {
        PushControllerModule* module;
        {
            std::lock_guard<std::mutex> guard(mLink->mMutex);
            module = mLink->mModule;
            if (module != nullptr)
                mLink->mBusy++;
        }
        if (module != nullptr) {
            // Called without the link lock, because DoneStreaming takes the module's table lock
            // and may have to wait for it.
            module->DoneStreaming(mRequestPath);
            // Only after this may the module's destructor pass its wait and delete the table that
            // DoneStreaming worked on.
            std::lock_guard<std::mutex> guard(mLink->mMutex);
            mLink->mBusy--;
            mLink->mChanged.notify_all();
        }
    }

    PushControllerModule* mPushController;
    // Kept as a path and not as an index, because sorting moves entries while the agent is
    // streaming.
    zoCString mRequestPath;
};

// ------------------------------------------------------------------ entries

PushControllerURIEntry* PushControllerURIEntry_New(unsigned long anID, const char* aPath, const char* aStreamID,
                                                   long long aTotalSize)
{
    PushControllerURIEntry* entry = static_cast<PushControllerURIEntry*>(zoMallocZeroed(sizeof(PushControllerURIEntry)));
    zotimeval now;
    zoTime_GetTimeOfDay(&now);
    entry->mCreationTime = now;
    entry->mID = anID;
    entry->mLastUse = (uint32_t)now.tv_sec;
    entry->mPath = sCopy(aPath);
    entry->mStreamID = sCopy(aStreamID);
    entry->mProtocolInfo = nullptr;
    // A new entry is unused, so it can be replaced again until a request touches it; having been
    // published does not protect it.
    entry->mUseCount = 0;
    entry->mDownloadedSize = 0;
    entry->mTotalSize = aTotalSize;
    entry->mStreams = zoArray_New();
    entry->mIFOID = kPushController_NoIFO;
    // Sixteen hexadecimal digits with leading zeros, so 255 is written "00000000000000ff". The
    // fixed width lets ParseURIPath cut the token out by length.
    snprintf(entry->mToken, sizeof entry->mToken, "%016llx", (unsigned long long)sRandom64());
    return entry;
}

// Serves as the table's free function and therefore takes void* and accepts null. The protocol
// info belongs to the entry and goes with it.
void PushControllerURIEntry_Delete(void* anEntry)
{
    PushControllerURIEntry* entry = static_cast<PushControllerURIEntry*>(anEntry);
    if (entry == nullptr)
        return;
    zoFree(entry->mPath);
    zoFree(entry->mStreamID);
    zoArray_Delete(entry->mStreams);
    zoDLNAProtocolInfo_Delete(entry->mProtocolInfo);
    zoFree(entry);
}

// The arguments point at slots, not at entries. Entries with more uses come first, equal counts
// are ordered by most recent use, and empty slots go to the end. Uses and times of (0, 40), (2,
// 10) and (0, 50) sort to (2, 10), (0, 50), (0, 40), which leaves the best one to replace in last
// place.
int PushControllerURIEntry_Sort(const void* aSlotA, const void* aSlotB)
{
    const PushControllerURIEntry* a = *static_cast<PushControllerURIEntry* const*>(aSlotA);
    const PushControllerURIEntry* b = *static_cast<PushControllerURIEntry* const*>(aSlotB);
    if (a == nullptr)
        return 1;
    if (b == nullptr)
        return -1;
    if (a->mUseCount != b->mUseCount)
        return a->mUseCount > b->mUseCount ? -1 : 1;
    return a->mLastUse > b->mLastUse ? -1 : 1;
}

// ------------------------------------------------------------------- module

PushControllerModule::PushControllerModule(UPnPStack* aStack, zoStreamingEngine* aEngine,
                                           zoMediaParserManager* aParsers, const zoCString& aConfigFile,
                                           unsigned aMaxURIs, const zoCString& aModuleName)
    : UPnPControlPointModule(aStack, kUPnPPushControllerFirstCommandID, kUPnPPushControllerLastCommandID, aModuleName,
                             aConfigFile),
      mPort(0), mURITable(nullptr), mStreamingEngine(aEngine), mMediaParserManager(aParsers),
      mfOwnsStreamingEngine(false), mfOwnsMediaParserManager(false), mMaxURIs(aMaxURIs), mURICount(0),
      mNextEntryID(0), mfHTTPStalling(true), mDownloaderMgr(nullptr), mConfig(nullptr),
      mCustomStreamProviders(nullptr), mStack(aStack), mServer(nullptr), mAgentLink(new PushControllerAgentLink()),
      mfClampLogged(false)
{
    // Set before the module is added to the stack, so an agent created later finds its way back
    // for DoneStreaming.
    mAgentLink->mModule = this;
    // AddURI computes its last slot as mMaxURIs - 1, which would wrap around for an unsigned
    // capacity of 0.
    if (mMaxURIs == 0) {
        zoLog(kzoLog_Warning, kLogModule, "PushControllerModule: a capacity of 0 is taken as 1\n");
        mMaxURIs = 1;
    }
    // Milliseconds and process ID make up the prefix, for example "123456_789". It is part of each
    // URI, so a path made by an instance with a different prefix is refused here.
    mInstancePrefix.Format("%lu_%lu", (unsigned long)(uint32_t)zoTime_GetLocalTimeMS(),
                           (unsigned long)zoThread_GetPID());
    // A parser manager or engine passed in belongs to the caller; one created here is recorded by
    // its flag, and the destructor deletes only those.
    if (mMediaParserManager == nullptr) {
        mMediaParserManager = new zoMediaParserManager(nullptr);
        mMediaParserManager->AddStandardParsers(0);
        mfOwnsMediaParserManager = true;
    }
    if (mStreamingEngine == nullptr) {
        zoStreamingEngine* engine = new zoStreamingEngine();
        // After a failed setup mStreamingEngine stays null. The module can still be built, but
        // ServeFile then answers each request with 404.
        if (engine->Setup() != 0) {
            zoLog(kzoLog_Error, kLogModule, "PushControllerModule: the streaming engine cannot be set up\n");
            engine->Terminate();
            delete engine;
        } else {
            engine->SetWorkerCount(kStreamingWorkers);
            mStreamingEngine = engine;
            mfOwnsStreamingEngine = true;
        }
    }
    mConfig = new zoConfig(aStack->getConfigReadOnlyPath(), aStack->getConfigReadWritePath(), aConfigFile);
    mURITable = zoArray_New();
    // From here on the table owns its entries; deleting the array in the destructor releases those
    // that are left.
    zoArray_SetFreeFunc(mURITable, PushControllerURIEntry_Delete);
    zoArray_SetSortFunc(mURITable, PushControllerURIEntry_Sort);
    // Creates the full number of empty slots at once. Later code sets slots by index and does not
    // append, so the array keeps this size and GetEntryAt needs no other bound than mMaxURIs.
    zoArray_InsertAt(mURITable, 0, mMaxURIs);
    mDownloaderMgr = new PushControllerDownloaderManagerStream(this);
    mCustomStreamProviders = zoArray_New();
    if (!AddModuleToStack(aStack) && mfOwnsStreamingEngine) {
        // Refused by the stack: nothing of this module will ever be served.
        mStreamingEngine->Terminate();
        delete mStreamingEngine;
        mStreamingEngine = nullptr;
        mfOwnsStreamingEngine = false;
    }
}

PushControllerModule::~PushControllerModule()
{
    // Agents have to be gone before the table is deleted, because their destructors look up
    // entries in it.
    if (mfOwnsStreamingEngine) {
        // Destroys the agents still held; they give their use counts back here.
        mStreamingEngine->Terminate();
        delete mStreamingEngine;
        mStreamingEngine = nullptr;
    } else {
        // An engine owned by someone else cannot be terminated here, so the agents get a limited
        // time to finish on their own.
        WaitForAgents(kAgentDrainMs);
    }
    {
        std::unique_lock<std::mutex> lock(mAgentLink->mMutex);
        if (mAgentLink->mAgents != 0)
            zoLog(kzoLog_Error, kLogModule, "PushControllerModule: %u streaming agents outlive their module\n",
                  mAgentLink->mAgents);
        // Agents destroyed after this point find no module and leave the table alone.
        mAgentLink->mModule = nullptr;
        // Waits without a time limit for agents that read the module pointer before it was cleared
        // and are still inside DoneStreaming. The table is deleted below only after they have
        // left.
        mAgentLink->mChanged.wait(lock, [this] { return mAgentLink->mBusy == 0; });
    }
    // Drops just the module's reference. Agents still alive keep the link, and the last of them
    // deletes it.
    sLinkRelease(mAgentLink);
    mAgentLink = nullptr;
    zoArray_Delete(mURITable);
    mURITable = nullptr;
    zoArray_Delete(mCustomStreamProviders);
    if (mfOwnsMediaParserManager)
        delete mMediaParserManager;
    delete mDownloaderMgr;
    delete mConfig;
}

// A snapshot: the number may have changed by the time the caller reads it.
unsigned PushControllerModule::GetAgentCount() const
{
    std::lock_guard<std::mutex> guard(mAgentLink->mMutex);
    return mAgentLink->mAgents;
}

// Returns when no agent is left or when the time is over, without saying which; a caller that
// needs to know asks GetAgentCount afterwards, as Stop does. It must not be called with mMutex
// held, because agents need that lock to finish.
void PushControllerModule::WaitForAgents(int aMilliseconds)
{
    std::unique_lock<std::mutex> lock(mAgentLink->mMutex);
    mAgentLink->mChanged.wait_for(lock, std::chrono::milliseconds(aMilliseconds),
                                  [this] { return mAgentLink->mAgents == 0; });
}

// ServeFile calls through the stored pointer, so a provider has to stay alive as long as requests
// can arrive. Providers are asked in the order in which they were added.
void PushControllerModule::AddCustomStreamProvider(PushControllerCustomStreamProvider* aProvider)
{
    if (aProvider == nullptr)
        return;
    zoMutexLocker lock(mMutex);
    zoArray_Append(mCustomStreamProviders, aProvider);
}

// -------------------------------------------------------------- URI table

PushControllerURIEntry* PushControllerModule::GetEntryAt(unsigned long anIndex)
{
    // Null stands both for an index out of range and for an empty slot. The pointer is good only
    // while the caller holds the table lock.
    if (anIndex >= mMaxURIs)
        return nullptr;
    return static_cast<PushControllerURIEntry*>(zoArray_At(mURITable, (uint32_t)anIndex));
}

int PushControllerModule::AddURI(const zoCString& aPath, const zoCString& aStreamID, unsigned long* anID,
                                 long long aTotalSize, unsigned long anIFOID)
{
    // Sorting first puts the entry that can best be spared into the last filled slot. It also
    // means that indexes obtained before this call are no longer valid afterwards.
    zoArray_Sort(mURITable);
    unsigned slot;
    // While there is room, the filled slots are 0 to mURICount - 1 and the next free one is taken;
    // RemoveFilePath recounts after removals to keep this true.
    if (mURICount < mMaxURIs) {
        slot = mURICount++;
    } else {
        PushControllerURIEntry* last = GetEntryAt(mMaxURIs - 1);
        // Because of the sort, a last entry in use means that all are in use. With capacity 3, use
        // counts 2, 1, 0 give up slot 2, while 2, 1, 1 refuse the new URI with -1.
        if (last != nullptr && last->mUseCount != 0)
            return -1;
        slot = mMaxURIs - 1;
        // Told while the old entry still exists, because the path passed on belongs to it.
        if (last != nullptr)
            URIRemoved(last->mPath);
    }
    // The counter only goes up, so the ID of a replaced entry is not handed to the next one and an
    // old URI does not reach a new file.
    unsigned long id = mNextEntryID++;
    PushControllerURIEntry* entry = PushControllerURIEntry_New(id, aPath.c_str(), aStreamID.c_str(), aTotalSize);
    entry->mIFOID = anIFOID;
    if (anID != nullptr)
        *anID = id;
    // The returned slot holds until the next sort. Callers that need to find the entry again keep
    // the ID or the URI.
    zoArray_SetAt(mURITable, slot, entry);
    return (int)slot;
}

// Returns the published file path, not an HTTP address. With aTouch a use is counted, which
// SetURINotUsed must take back later, or the entry can neither be replaced nor removed.
zoCString PushControllerModule::GetURI(unsigned long anIndex, bool aTouch)
{
    PushControllerURIEntry* entry = GetEntryAt(anIndex);
    zoLog(kzoLog_Debug, kLogModule, "PushControllerModule::GetURI index=%lu touch=%d\n", anIndex, aTouch ? 1 : 0);
    if (entry == nullptr)
        return zoCString();
    if (aTouch) {
        entry->mUseCount++;
        entry->mLastUse = sNowSeconds();
    }
    return zoCString(entry->mPath);
}

// An empty result can mean an unknown URI as well as an entry with an empty path, which is why
// ServeFile does a lookup of its own afterwards.
zoCString PushControllerModule::GetPathFromURI(const zoCString& aURIOrPath, bool aTouch)
{
    unsigned long index;
    if (!GetInfoForURIPath(aURIOrPath, &index))
        return zoCString();
    return GetURI(index, aTouch);
}

bool PushControllerModule::GetNextUInt32(zoCString& aRest, unsigned long* aValue)
{
    unsigned slash = aRest.Find('/');
    zoCString part;
    if (slash == zoCString::kNotFound) {
        part = aRest;
        aRest = zoCString();
    } else {
        part = aRest.Left(slash);
        aRest = aRest.Mid(slash + 1, ~0u);
    }
    unsigned long value;
    if (!part.ToULong(value, 10))
        return false;
    *aValue = value;
    return true;
}

// Only "/_pc<prefix>/<ID>/<token>" with an optional ".<extension>" after the
// token names an entry; the ID is written in its plain decimal form.
bool PushControllerModule::ParseURIPath(const zoCString& aURIOrPath, const zoCString& aPrefix, unsigned long* anID,
                                        zoCString* aToken)
{
    // With prefix "5_9", the path "/_pc5_9/12/0123456789abcdef.mp3" has the head "/_pc5_9/", then
    // the ID 12, then the token "0123456789abcdef". The two outputs are written only when the
    // whole path is accepted.
    zoCString path = sPathOf(aURIOrPath);
    zoCString head = zoCString::FromFormat("/_pc%s/", aPrefix.c_str());
    // The length test also refuses a path that consists of the head alone.
    if (path.length() <= head.length() || path.Left(head.length()) != head)
        return false;
    zoCString rest = path.Mid(head.length(), ~0u);
    unsigned slash = rest.Find('/');
    if (slash == zoCString::kNotFound || slash == 0)
        return false;
    zoCString idText = rest.Left(slash);
    unsigned long id;
    // Printing the number again and comparing it refuses other spellings of the same ID, such as
    // "007" for 7, so one entry has one path form.
    if (!idText.HasOnlyNumbers() || !idText.ToULong(id, 10) || zoCString::FromFormat("%lu", id) != idText)
        return false;
    zoCString tail = rest.Mid(slash + 1, ~0u);
    if (tail.length() < kPushController_TokenLength)
        return false;
    // Whatever follows the token must start with a dot and contain no further slash. The extension
    // itself is not compared with anything.
    if (tail.length() > kPushController_TokenLength &&
        (tail.c_str()[kPushController_TokenLength] != '.' || tail.Find('/') != zoCString::kNotFound))
        return false;
    *anID = id;
    *aToken = tail.Left(kPushController_TokenLength);
    return true;
}

bool PushControllerModule::GetInfoForURIPath(const zoCString& aURIOrPath, unsigned long* anIndex)
{
    unsigned long id;
    zoCString token;
    if (!ParseURIPath(aURIOrPath, mInstancePrefix, &id, &token))
        return false;
    // Searched by ID, because the position of an entry changes with each sort. The caller must
    // hold the table lock for as long as it uses the index.
    for (unsigned i = 0; i < mURICount && i < mMaxURIs; ++i) {
        PushControllerURIEntry* entry = GetEntryAt(i);
        if (entry == nullptr || entry->mID != id)
            continue;
        // IDs are not given out twice, so a wrong token ends the search at once. ParseURIPath has
        // already made sure that the token has the compared length.
        if (memcmp(entry->mToken, token.c_str(), kPushController_TokenLength) != 0)
            return false;
        *anIndex = i;
        return true;
    }
    return false;
}

// Counterpart of a touch in GetURI. A path that names no entry is ignored.
void PushControllerModule::SetURINotUsed(const zoCString& aURIOrPath)
{
    unsigned long index;
    if (!GetInfoForURIPath(aURIOrPath, &index))
        return;
    PushControllerURIEntry* theEntry = GetEntryAt(index);
    // A count of 0 here would mean that a use was given back twice or was never taken.
    zoAssertText(theEntry->mUseCount > 0, "theEntry->mUseCount > 0", kSource, __LINE__);
    theEntry->mUseCount--;
}

// Entry point for agents, which do not hold the table lock; ServeFile holds it already and calls
// SetURINotUsed directly.
void PushControllerModule::DoneStreaming(const zoCString& aURIOrPath)
{
    zoMutexLocker lock(mMutex);
    SetURINotUsed(aURIOrPath);
}

// True means that no entry for this path is left, which includes the case that there was none.
// Entries being streamed stay, and the result is then false, so the caller can try again later.
bool PushControllerModule::RemoveFilePath(const zoCString& aFilePath)
{
    zoMutexLocker lock(mMutex);
    bool removedAll = true;
    bool removedOne = false;
    for (unsigned i = 0; i < mURICount && i < mMaxURIs; ++i) {
        PushControllerURIEntry* entry = GetEntryAt(i);
        if (entry == nullptr || entry->mPath == nullptr || strcmp(entry->mPath, aFilePath.c_str()) != 0)
            continue;
        if (entry->mUseCount != 0) {
            removedAll = false;
            continue;
        }
        // Only empties the slot; sorting inside the loop would move entries that have not been
        // looked at yet.
        zoArray_SetAt(mURITable, i, nullptr);
        removedOne = true;
    }
    if (removedOne) {
        // Empty slots sort last; the count covers the filled ones.
        zoArray_Sort(mURITable);
        // With five entries of which two were removed, the sort leaves three in front and the
        // count becomes 3. AddURI relies on this when it takes the slot at mURICount.
        unsigned count = 0;
        while (count < mMaxURIs && GetEntryAt(count) != nullptr)
            ++count;
        mURICount = count;
    }
    return removedAll;
}

unsigned long PushControllerModule::GetIFOUniqueID(unsigned long anIndex)
{
    PushControllerURIEntry* entry = GetEntryAt(anIndex);
    return entry != nullptr ? entry->mIFOID : kPushController_NoIFO;
}

// 0 stands for an unknown size; ServeFile then treats the file as complete and does not wait for a
// download.
long long PushControllerModule::GetTotalSize(unsigned long anIndex)
{
    PushControllerURIEntry* entry = GetEntryAt(anIndex);
    return entry != nullptr ? entry->mTotalSize : 0;
}

long long PushControllerModule::GetDownloadedSize(unsigned long anIndex)
{
    PushControllerURIEntry* entry = GetEntryAt(anIndex);
    return entry != nullptr ? entry->mDownloadedSize : 0;
}

// The entry keeps ownership. SetProtocolInfo deletes the old object when it sets a new one, so the
// pointer must not be kept beyond the table lock.
zoDLNAProtocolInfo_t* PushControllerModule::GetProtocolInfo(unsigned long anIndex)
{
    PushControllerURIEntry* entry = GetEntryAt(anIndex);
    return entry != nullptr ? entry->mProtocolInfo : nullptr;
}

zoCString PushControllerModule::GetStreamID(unsigned long anIndex)
{
    PushControllerURIEntry* entry = GetEntryAt(anIndex);
    return entry != nullptr ? zoCString(entry->mStreamID) : zoCString();
}

bool PushControllerModule::UpdateDownloadedSize(const zoCString& aFilePath, long long aNewSize)
{
    zoLog(kzoLog_Debug, kLogModule,
          "PushControllerModule::UpdateDownloadedSize updating downloaded size: aFilePath='%s' "
          "aNewDownloadedSize=%lld\n",
          aFilePath.c_str(), aNewSize);
    // No lock is taken here, because the downloader manager takes the table lock itself and then
    // its own.
    return mDownloaderMgr->UpdateDownloadedSize(aFilePath, aNewSize);
}

// ------------------------------------------------------------------ serving

void PushControllerModule::Start(UPnPStack* aStack, ILibBaseChain_t* aChain)
{
    zoConfig config(aStack->getConfigReadOnlyPath(), aStack->getConfigReadWritePath(), GetConfigFile());
    ILibWebServer_Config settings;
    // Passing this module in the settings is what lets sWebServerReceiveCallBack get it back as
    // the session's presentation module.
    UPnPConfig_FetchWebServerConfig(&settings, config.GetConfigFile(), "WebServer", aStack->getSocketPolicy(),
                                    aStack->getUPnPHook(), this, 0);
    ILibWebServer_ServerToken server = ILibWebServer_Create(aChain, &settings, sWebServerSessionCallBack, this);
    {
        // Server, port and stalling flag change together under the lock. GenerateURI returns
        // nothing while the port is 0, so publishing starts to work here.
        zoMutexLocker lock(mMutex);
        mServer = server;
        mPort = ILibWebServer_GetPortNumber(server);
        mfHTTPStalling = settings.stalling != 0;
    }
    // Freed only after the server has been created and the stalling flag copied from the settings.
    UPnPConfig_FreeWebServerConfig(&settings);
    zoLog(kzoLog_Info, kLogModule, "Starting Push controller module\n");
}

void PushControllerModule::Stop(UPnPStack*)
{
    // The server ended with its event loop; its sessions are gone.
    {
        zoMutexLocker lock(mMutex);
        mServer = nullptr;
        // A port of 0 makes GenerateURI return an empty text, so nothing new can be published
        // after this. Existing entries stay in the table.
        mPort = 0;
    }
    // Done outside the lock scope above, since finishing agents need mMutex in DoneStreaming and
    // would otherwise hold up the wait until it timed out.
    WaitForAgents(kAgentDrainMs);
    unsigned left = GetAgentCount();
    if (left != 0)
        zoLog(kzoLog_Warning, kLogModule, "PushControllerModule: %u streaming agents still alive at stop\n", left);
}

void PushControllerModule::sWebServerSessionCallBack(ILibWebServer_Session* aSession, void* aUser)
{
    // The session lock covers the installation of the receive callback, which from then on gets
    // the requests of this session.
    ILibWebServerSession_Lock(aSession);
    ILibWebServerSession_SetOnSessionReceive(aSession, sWebServerReceiveCallBack, aUser);
    ILibWebServerSession_Unlock(aSession);
}

void PushControllerModule::sWebServerReceiveCallBack(ILibWebServer_Session* aSession, int anInterrupted,
                                                     packetheader* aRequest, char*, int* aConsumed, int,
                                                     int aDone)
{
    PushControllerModule* module =
        static_cast<PushControllerModule*>(ILibWebServerSession_GetPresentationModule(aSession));
    // A request is served once it has arrived completely; earlier calls for parts of it and
    // interrupted sessions return without an answer.
    if (module == nullptr || aRequest == nullptr || !aDone || anInterrupted)
        return;
    module->ServeFile(aSession, aRequest);
    // Reports that no body bytes were used here, as ServeFile looks only at the request header.
    if (aConsumed != nullptr)
        *aConsumed = 0;
}

// Used for each failure in ServeFile, so the peer cannot tell an unknown path from a wrong method
// or a file without a stream.
void PushControllerModule::CannotServeFile(ILibWebServer_Session* aSession)
{
    ILibWebServerSession_HeaderResponse(aSession, 404, "File Not Found", 1);
}

// A value of 0 selects the default, others are held to the range. PreferredReadSize set to 100
// becomes 1024, and 8388608 becomes 4194304.
uint32_t PushControllerModule::StreamingSize(const char* aKey, uint32_t aDefault, uint32_t aLow, uint32_t aHigh)
{
    uint32_t value = mConfig->GetUInt32("Streaming", aKey, aDefault);
    if (value == 0)
        return aDefault;
    if (value >= aLow && value <= aHigh)
        return value;
    uint32_t held = value < aLow ? aLow : aHigh;
    // One flag serves the whole module: after the first held value, further ones are corrected
    // without a log line, also for other keys.
    if (!mfClampLogged) {
        mfClampLogged = true;
        zoLog(kzoLog_Warning, kLogModule, "PushControllerModule: Streaming/%s=%lu is held to %lu\n", aKey,
              (unsigned long)value, (unsigned long)held);
    }
    return held;
}

void PushControllerModule::ServeFile(ILibWebServer_Session* aSession, packetheader* aRequest)
{
    // Held for the whole call, so the index found below stays right and the entry cannot be
    // replaced. An agent destroyed on this thread calls DoneStreaming, so the mutex must let its
    // holder lock it again.
    zoMutexLocker lock(mMutex);
    if (mStreamingEngine == nullptr) {
        CannotServeFile(aSession);
        return;
    }
    zoCString requestPath;
    zoCString filePath;
    int method = ILibRequestGetMethod(aRequest);
    // Checked before any lookup: the method must be GET or HEAD, and the target must have 1 to
    // 2048 bytes without a zero byte, which would end the text early. A request that fails leaves
    // requestPath empty and gets 404 below.
    if ((method == ILibMethod_GET || method == ILibMethod_HEAD) && aRequest->DirectiveObj != nullptr &&
        aRequest->DirectiveObjLength > 0 && (unsigned)aRequest->DirectiveObjLength <= kMaxRequestPathLength &&
        memchr(aRequest->DirectiveObj, '\0', (size_t)aRequest->DirectiveObjLength) == nullptr) {
        requestPath = zoCString(aRequest->DirectiveObj, (unsigned)aRequest->DirectiveObjLength);
        // Counts the use before a stream exists. From here each way out must give it back: the
        // branch without a stream does so directly, the others through the agent's destructor.
        filePath = GetPathFromURI(requestPath, true);
    }
    unsigned long index;
    // A failed lookup here means that the touch above failed too, so there is no use to give back.
    if (requestPath.IsEmpty() || !GetInfoForURIPath(requestPath, &index)) {
        CannotServeFile(aSession);
        return;
    }
    zoDLNAProtocolInfo_t* protocolInfo = GetProtocolInfo(index);
    zoCString streamID = GetStreamID(index);
    zoCString mimeType(zoDLNAProtocolInfo_GetMimeType(protocolInfo));
    zoStream* stream = nullptr;
    // A stream ID sends the request to the custom providers alone; when none of them creates a
    // stream, the path is not tried as a file.
    if (!streamID.IsEmpty()) {
        for (uint32_t i = 0; i < zoArray_GetCount(mCustomStreamProviders) && stream == nullptr; ++i) {
            PushControllerCustomStreamProvider* provider =
                static_cast<PushControllerCustomStreamProvider*>(zoArray_At(mCustomStreamProviders, i));
            // The loop ends at the first provider that returns a stream.
            stream = provider->CreateStream(streamID, filePath, mimeType);
        }
        if (stream != nullptr)
            zoLog(kzoLog_Debug, kLogModule,
                  "PushControllerModule::ServeFile Custom Stream => New custom stream created: %s\n",
                  streamID.c_str());
        else
            zoLog(kzoLog_Error, kLogModule,
                  "PushControllerModule::ServeFile Custom Stream => Unable to find a provider for StreamID: %s\n",
                  streamID.c_str());
    } else {
        zoPathName path;
        if (path.MakeFilePath(filePath.c_str())) {
            zoFile* file = new zoFile(path.GetFullPath().c_str(), zoFile::kAccessRead);
            // The published path, not the bare name: the host's working
            // directory is not the file's folder.
            stream = new zoFileGetStream(file, mimeType.c_str(), path.GetFullPath().c_str());
        }
    }
    if (stream == nullptr) {
        // No agent has been created that could give the use back, so it is done here.
        SetURINotUsed(requestPath);
        CannotServeFile(aSession);
        return;
    }
    // Set on the inner stream, before it may be wrapped below.
    stream->SetDLNAProtocolInfo(sProtocolInfoText(protocolInfo).c_str());
    long long total = GetTotalSize(index);
    // With a total of 1000 and 400 bytes downloaded, the stream is wrapped so that it can wait for
    // the rest. A total of 0, or one equal to the downloaded size, is served directly.
    if (total != 0 && total != GetDownloadedSize(index))
        stream = new zoProgressiveStream(stream, mDownloaderMgr, requestPath);
    // The agent now holds the use count taken above and returns it when it is destroyed, so this
    // function must not call SetURINotUsed any more.
    PushControllerStreamingAgent* agent =
        new PushControllerStreamingAgent(this, requestPath, aSession, aRequest, stream);
    packetheader* extra = AddIFOHeader(aSession, aRequest, index);
    if (extra != nullptr)
        agent->SetDefaultHeaders(extra);
    agent->SetPreferredReadSize(
        StreamingSize("PreferredReadSize", kDefaultPreferredReadSize, kMinStreamingSize, kMaxStreamingSize));
    agent->SetSendBufferSize(
        StreamingSize("SendBufferSize", kDefaultSendBufferSize, kMinStreamingSize, kMaxStreamingSize));
    agent->SetStallingLimit(
        StreamingSize("StallingLimit", kDefaultStallingLimit, kMinStallingLimit, kMaxStallingLimit));
    // A refused agent is already destroyed (its use count given back); the
    // peer still gets an answer.
    if (!agent->SetStreamingEngine(mStreamingEngine))
        CannotServeFile(aSession);
}

packetheader* PushControllerModule::AddIFOHeader(ILibWebServer_Session* aSession, packetheader* aRequest,
                                                 unsigned long anIndex)
{
    unsigned long ifoID = GetIFOUniqueID(anIndex);
    if (ifoID == kPushController_NoIFO || !ILibRequestHasPragma(aRequest, "getIfoFileURI.dlna.org"))
        return nullptr;
    ILibWebServerSession_Lock(aSession);
    // The address on which this session reached the server becomes the host of the URI, so the
    // peer gets one it is already using. It is a 32-bit value whose bytes are read in memory
    // order, without swapping.
    uint32_t address = ILibWebServer_GetLocalInterface(aSession);
    ILibWebServerSession_Unlock(aSession);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&address);
    zoCString host = zoCString::FromFormat("%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    // No media info and no path are needed, as the last argument fixes the extension to "ifo". The
    // result is empty when the IFO entry has been replaced since, and the header is then left out.
    zoCString ifoURI = GenerateURI(nullptr, host, ifoID, zoCString(), true);
    if (ifoURI.IsEmpty())
        return nullptr;
    packetheader* packet = ILibCreateEmptyPacket();
    zoCString encoded = zoCString::FromAllocatedString(zoURI_S_Encode(ifoURI.c_str()));
    zoCString value = zoCString::FromFormat("ifoFileURI.dlna.org=\"%s\"", encoded.c_str());
    ILibAddHeader(packet, "PRAGMA", value.c_str());
    return packet;
}

// --------------------------------------------------------------- publishing

zoCString PushControllerModule::GetURI(UPnPRenderer* aRenderer, const zoCString& aFilePath, zoPackedData_t** anEntry,
                                       zoPackedData_t** aResources, int* aCode, const zoCString& aStreamID,
                                       zoMediaInfo* aMediaInfo, long long aTotalSize, const zoCString& anIFOPath)
{
    zoPackedData_t* entry = zoPackedData_New(1);
    zoPackedData_t* resources = zoPackedData_New(0);
    zoLog(kzoLog_Debug, kLogModule,
          "PushControllerModule::GetURI file='%s' streamID='%s' totalSize=%lld ifo='%s' mediaInfo=%p\n",
          aFilePath.c_str(), aStreamID.c_str(), aTotalSize, anIFOPath.c_str(), (void*)aMediaInfo);
    // Cleared before any work, so that a failed call leaves null and no stale pointer in the
    // caller's variables.
    if (anEntry != nullptr)
        *anEntry = nullptr;
    if (aResources != nullptr)
        *aResources = nullptr;
    zoCString uri = CreateResourceURI(resource_item, aRenderer, aFilePath, aStreamID, anIFOPath, entry, resources,
                                      aCode, aMediaInfo, aTotalSize);
    // The two data objects are handed over only as a pair. If the caller left out either pointer,
    // both are freed here, yet the URI is returned and stays published.
    if (uri.IsEmpty() || anEntry == nullptr || aResources == nullptr) {
        zoPackedData_Free(entry);
        zoPackedData_Free(resources);
        return uri;
    }
    *anEntry = entry;
    *aResources = resources;
    return uri;
}

// Attaches to the last entry of anEntry, so it has to be called after GetURI has filled that entry
// and before another is added. Without media info the file is parsed to learn its type and size.
zoCString PushControllerModule::AddAlbumArt(UPnPRenderer* aRenderer, const zoCString& aFilePath,
                                            zoPackedData_t* anEntry, zoPackedData_t* aResources, int* aCode)
{
    return CreateResourceURI(resource_albumart, aRenderer, aFilePath, zoCString(), zoCString(), anEntry, aResources,
                             aCode, nullptr, 0);
}

// Adds a further resource to aResources beside the one from GetURI. The size and type limits are
// checked in AddResource, after parsing.
zoCString PushControllerModule::AddThumbnail(UPnPRenderer* aRenderer, const zoCString& aFilePath,
                                             zoPackedData_t* anEntry, zoPackedData_t* aResources, int* aCode)
{
    return CreateResourceURI(resource_thumbnail, aRenderer, aFilePath, zoCString(), zoCString(), anEntry,
                             aResources, aCode, nullptr, 0);
}

zoCString PushControllerModule::CreateResourceURI(resource_type aType, UPnPDeviceBase* aDevice,
                                                  const zoCString& aFilePath, const zoCString& aStreamID,
                                                  const zoCString& anIFOPath, zoPackedData_t* anEntry,
                                                  zoPackedData_t* aResources, int* aCode, zoMediaInfo* aMediaInfo,
                                                  long long aTotalSize)
{
    if (aDevice == nullptr) {
        zoLog(kzoLog_Error, kLogModule, "PushControllerModule: no device to publish '%s' for\n", aFilePath.c_str());
        if (aCode != nullptr)
            *aCode = kMatch_None;
        return zoCString();
    }
    // Stays null for a device that is not a renderer; the matching against sinks is then skipped.
    // The type check is also what makes the cast below valid.
    zoDLNAProtocolInfoList_t* sinks = nullptr;
    if (aDevice->getDeviceType() == kUPnPDevice_Renderer)
        sinks = static_cast<UPnPRenderer*>(aDevice)->GetSinkProtocolInfo();
    return CreateResourceURI(aType, aDevice->mLocalInterface, aDevice->GetIPAddress(), sinks, aFilePath, aStreamID,
                             anIFOPath, anEntry, aResources, aCode, aMediaInfo, aTotalSize);
}

// The caller owns the result and must delete it. Null covers a path that cannot be built, a
// missing file and a file that no parser accepts.
zoMediaInfo* PushControllerModule::ParseMedia(const zoCString& aFilePath)
{
    zoPathName path;
    if (!path.MakeFilePath(aFilePath.c_str()))
        return nullptr;
    if (!path.FileExists()) {
        zoLog(kzoLog_Warning, kLogModule,
              "File '%s' does not exists (Either provide an zoMediaInfo OR provide a valid file path)\n",
              path.GetFullPath().c_str());
        return nullptr;
    }
    zoFileMediaParserStream stream(path);
    zoMediaInfo* info = mMediaParserManager->Parse(&stream);
    if (info == nullptr)
        zoLog(kzoLog_Warning, kLogModule, "Unable to parse file '%s'\n", path.GetFullPath().c_str());
    return info;
}

zoCString PushControllerModule::CreateResourceURI(resource_type aType, const zoCString& aHost,
                                                  unsigned long aDeviceIP, zoDLNAProtocolInfoList_t* aSinks,
                                                  const zoCString& aFilePath, const zoCString& aStreamID,
                                                  const zoCString& anIFOPath, zoPackedData_t* anEntry,
                                                  zoPackedData_t* aResources, int* aCode, zoMediaInfo* aMediaInfo,
                                                  long long aTotalSize)
{
    // Written to the caller's variable at the end on each path, so a failed publication reports
    // kMatch_None unless it got as far as matching.
    int code = kMatch_None;
    zoCString result;
    zoMediaInfo* info = aMediaInfo;
    bool ownInfo = false;
    bool refused = false;
    if (aStreamID.IsEmpty()) {
        // Only regular files are served: a directory, FIFO or device is never published.
        zoPathName path;
        struct stat st;
        // Only a path that exists and is something else than a regular file is refused here; a
        // missing file passes this test and is caught in ParseMedia. With a stream ID the path
        // need not be a file, so the block is skipped.
        if (path.MakeFilePath(aFilePath.c_str()) && stat(path.GetFullPath().c_str(), &st) == 0 &&
            !S_ISREG(st.st_mode)) {
            zoLog(kzoLog_Error, kLogModule, "PushControllerModule: '%s' is not a regular file\n",
                  path.GetFullPath().c_str());
            refused = true;
        }
    }
    if (!refused) {
        // Info handed in by the caller is used directly and may be changed by publishing; it stays
        // the caller's to delete. Only info parsed here is freed at the end.
        if (info != nullptr) {
            mMediaParserManager->IsComplete(info);
        } else {
            // Parsing may take a while: never under the table lock.
            info = ParseMedia(aFilePath);
            ownInfo = info != nullptr;
        }
    }
    if (info != nullptr && !refused) {
        // Covers the table work alone, so requests can be served while another thread is still
        // parsing.
        zoMutexLocker lock(mMutex);
        result = PublishLocked(aType, aHost, aDeviceIP, aSinks, aFilePath, aStreamID, anIFOPath, anEntry, aResources,
                               &code, info, aTotalSize);
    }
    if (ownInfo)
        delete info;
    if (aCode != nullptr)
        *aCode = code;
    return result;
}

zoCString PushControllerModule::PublishLocked(resource_type aType, const zoCString& aHost, unsigned long aDeviceIP,
                                              zoDLNAProtocolInfoList_t* aSinks, const zoCString& aFilePath,
                                              const zoCString& aStreamID, const zoCString& anIFOPath,
                                              zoPackedData_t* anEntry, zoPackedData_t* aResources, int* aCode,
                                              zoMediaInfo* anInfo, long long aTotalSize)
{
    zoPathName filePath, ifoPath;
    filePath.MakeFilePath(aFilePath.c_str());
    bool hasIFO = ifoPath.MakeFilePath(anIFOPath.c_str());
    // A size given by the host goes into the media info, because for a file still being downloaded
    // the size on disk is smaller than the final one.
    if (aTotalSize != 0)
        anInfo->Set("fs", (uint64_t)aTotalSize, true);
    anInfo->Complete(0);

    unsigned long ifoID = kPushController_NoIFO;
    zoCString ifoURI;
    // The IFO file is published first, since the media entry stores its ID. If that fails, the
    // media file is not published either.
    if (hasIFO) {
        unsigned long id;
        if (AddURI(ifoPath.GetFullPath(), zoCString(), &id, 0, kPushController_NoIFO) >= 0) {
            ifoID = id;
            ifoURI = GenerateURI(anInfo, aHost, ifoID, anIFOPath, true);
        }
        if (ifoURI.IsEmpty()) {
            zoLog(kzoLog_Warning, kLogModule, "Unable to generate IFO URI for IFO file '%s'\n", anIFOPath.c_str());
            return zoCString();
        }
        SetProtocolInfo(anInfo, aHost, ifoURI, "application/octet-stream", zoCString());
    }

    unsigned long entryID;
    // With a stream ID the path is stored exactly as given, since it is meant for the providers
    // and need not be a file name. UpdateDownloadedSize and RemoveFilePath compare with this
    // stored text.
    zoCString tablePath = aStreamID.IsEmpty() ? filePath.GetFullPath() : aFilePath;
    // The IFO's ID is stored in the entry, where AddIFOHeader finds it when the media file is
    // requested.
    if (AddURI(tablePath, aStreamID, &entryID, aTotalSize, ifoID) < 0) {
        zoLog(kzoLog_Warning, kLogModule, "Cannot create URI\n");
        return zoCString();
    }
    // Art, thumbnails and extra resources belong to an item described earlier, so they add no
    // metadata entry of their own.
    if (aType == resource_item)
        FillInfo(anInfo, entryID, anEntry);

    zoCString uri = GenerateURI(anInfo, aHost, entryID, aFilePath, false);
    bool ok = false;
    if (!uri.IsEmpty()) {
        // Each successful branch also sets the entry's protocol info, which ServeFile needs for
        // the MIME type. resource_uri does nothing beyond that and adds neither a resource nor an
        // entry.
        switch (aType) {
        case resource_albumart:
            ok = AddAlbumArt(anInfo, aHost, uri, anEntry);
            break;
        case resource_item:
        case resource_thumbnail:
        case resource_extra:
            ok = AddResource(anInfo, aHost, uri, aResources, aType == resource_thumbnail, ifoURI);
            break;
        case resource_uri:
            SetProtocolInfo(anInfo, aHost, uri, anInfo->GetCString("mt", "*"), anInfo->GetCString("dl", "*"));
            ok = true;
            break;
        default:
            break;
        }
    }
    // The table entry made above is not taken out again. Its use count is 0, so a later AddURI can
    // replace it.
    if (!ok) {
        zoLog(kzoLog_Error, kLogModule, "URI generated successfully but unable to process it\n");
        return zoCString();
    }
    // Matching runs after the resource has been added, because the best one is picked from
    // aResources. Without a sink list the code stays kMatch_None, and the URI is returned in any
    // case.
    if (aSinks != nullptr) {
        if (zoDLNAProtocolInfoList_GetCount(aSinks) == 0) {
            *aCode = kMatch_EmptySinks;
        } else {
            bool firstPass = false;
            int best = CDSResourceInfo::GetBestResourceIndex(aSinks, aResources, &firstPass, zoCString("http"),
                                                             aDeviceIP, 8);
            *aCode = best == -1 ? kMatch_SecondPass : (firstPass ? kMatch_FirstPass : kMatch_SecondPass);
        }
    }
    return uri;
}

zoCString PushControllerModule::GenerateURI(zoMediaInfo* aMediaInfo, const zoCString& aHost, unsigned long anEntryID,
                                            const zoCString& aFilePath, bool aIsIFO)
{
    // Needs the table lock, like the callers on both the publishing and the serving path.
    if (mPort == 0)
        return zoCString(); // no server socket: nothing would answer
    const PushControllerURIEntry* entry = nullptr;
    // Looks for the ID and not a slot, since callers keep IDs across sorts; the entry is needed
    // for its token.
    for (unsigned i = 0; i < mURICount && entry == nullptr; ++i) {
        PushControllerURIEntry* e = GetEntryAt(i);
        if (e != nullptr && e->mID == anEntryID)
            entry = e;
    }
    if (entry == nullptr)
        return zoCString();
    // Prefix "5_9" and ID 12 give "_pc5_9/12/" followed by the token. This must stay in step with
    // ParseURIPath, which takes the path apart again.
    zoCString path = zoCString::FromFormat("_pc%s/%lu/%s", mInstancePrefix.c_str(), anEntryID, entry->mToken);
    zoCString extension;
    if (aIsIFO) {
        extension = "ifo";
    } else {
        zoPathName file;
        zoCString fromPath = file.MakeFilePath(aFilePath.c_str()) ? file.GetExtension() : zoCString();
        // An extension from the media info wins over the one in the file name; a path without
        // either gets none, and ParseURIPath accepts that as well.
        extension = aMediaInfo != nullptr ? aMediaInfo->GetCString("fe", fromPath.c_str()) : fromPath;
    }
    if (!extension.IsEmpty())
        path.AppendFormat(".%s", extension.c_str());
    zoURI* uri = zoURI_New1("http", aHost.c_str(), mPort, path.c_str());
    zoCString text(zoURI_GetStr(uri));
    zoURI_Delete(uri);
    return text;
}

void PushControllerModule::SetProtocolInfo(zoMediaInfo* aMediaInfo, const zoCString& aHost, const zoCString& aURI,
                                           const zoCString& aMimeType, const zoCString& aProfile)
{
    // An empty profile becomes "*", so the text has two parts: type "application/octet-stream"
    // without a profile gives "application/octet-stream:*".
    zoCString profile = aProfile.IsEmpty() ? zoCString("*") : aProfile;
    zoCString text = zoCString::FromFormat("%s:%s", aMimeType.c_str(), profile.c_str());
    zoDLNAProtocolInfo_t* info = zoDLNAProtocolInfo_NewFromProfileInfo(text.c_str());
    // A text that cannot be parsed falls back to the wildcard form, so that the entry still gets a
    // protocol info.
    if (info == nullptr)
        info = zoDLNAProtocolInfo_NewFromProfileInfo("*:*");
    UpdateDLNAProtocolInfo(aMediaInfo, info, aHost, aURI);
    unsigned long index = 0;
    // The URI was generated from this table under the same lock, so its entry must be there; the
    // index is used without another check.
    bool thefSuccess = GetInfoForURIPath(aURI, &index);
    zoAssertText(thefSuccess, "thefSuccess", kSource, __LINE__);
    PushControllerURIEntry* entry = GetEntryAt(index);
    // The entry owns its protocol info, so an earlier one is deleted before the pointer is
    // replaced.
    zoDLNAProtocolInfo_Delete(entry->mProtocolInfo);
    entry->mProtocolInfo = info;
}

void PushControllerModule::UpdateDLNAProtocolInfo(zoMediaInfo* aMediaInfo, zoDLNAProtocolInfo_t* aProtocolInfo,
                                                  const zoCString&, const zoCString&)
{
    if (aProtocolInfo == nullptr)
        return;
    // The bits do not all work the same way: 2 and 4 switch a feature off, while 8, 16 and 32
    // switch one on. A value of 10, which is 8 + 2, turns byte seek off and S0 increasing on.
    // Missing info counts as 0.
    uint32_t flags = aMediaInfo != nullptr ? aMediaInfo->GetUInt32("hr", 0) : 0;
    zoDLNAProtocolInfo_SetByteBasedSeek(aProtocolInfo, (flags & 2) != 0 ? 0 : 1);
    zoDLNAProtocolInfo_SetTimeBasedSeek(aProtocolInfo, 0);
    // Stalling is announced only when the server was configured for it and the media does not rule
    // it out.
    zoDLNAProtocolInfo_SetHTTPStalling(aProtocolInfo, (flags & 4) != 0 ? 0 : (mfHTTPStalling ? 1 : 0));
    zoDLNAProtocolInfo_SetS0Increasing(aProtocolInfo, (flags & 8) != 0 ? 1 : 0);
    zoDLNAProtocolInfo_SetSNIncreasing(aProtocolInfo, (flags & 16) != 0 ? 1 : 0);
    zoDLNAProtocolInfo_SetSenderPaced(aProtocolInfo, (flags & 32) != 0 ? 1 : 0);
    // Comes last, so that it works on the final set of flags.
    zoDLNAProtocolInfo_MakeConsistent(aProtocolInfo);
}

void PushControllerModule::FillInfo(zoMediaInfo* aMediaInfo, unsigned long anEntryID, zoPackedData_t* anEntry)
{
    if (anEntry == nullptr)
        return;
    zoCString className = aMediaInfo->GetCString("cn", "");
    // A class "item.videoItem" becomes "object.item.videoItem"; without a class the field stays
    // empty and gets no bare prefix.
    if (!className.IsEmpty())
        className = zoCString::FromFormat("object.%s", className.c_str());
    uint32_t e = zoPackedData_AddNewEntry(anEntry);
    sSetStr(anEntry, e, kUPnPDIDL_Entry_Title, aMediaInfo->GetTitle());
    sSetStr(anEntry, e, kUPnPDIDL_Entry_Creator, aMediaInfo->GetCreator());
    const zoDateTime& date = aMediaInfo->GetDateTime();
    // Tested before and after the conversion to UTC. When either is invalid, the date field is
    // left out and not written empty.
    if (date.IsValid()) {
        zoDateTime utc = date.ToUTC();
        if (utc.IsValid()) {
            zoCString text = zoCString::FromFormat("%sT%s", utc.FormatISODate().c_str(), utc.FormatISOTime().c_str());
            sSetStr(anEntry, e, kUPnPDIDL_Entry_Date, text);
        }
    }
    sSetStr(anEntry, e, kUPnPDIDL_Entry_Genre, aMediaInfo->GetGenre());
    sSetStr(anEntry, e, kUPnPDIDL_Entry_Album, aMediaInfo->GetAlbum());
    sSetStr(anEntry, e, kUPnPDIDL_Entry_ParentID, "-1");
    uint16_t container = 0;
    // Written directly with two bytes, unlike the 32-bit fields around it; the width must match
    // what readers of this field expect.
    zoPackedData_AddData(anEntry, e, kUPnPDIDL_Entry_Container, &container, sizeof container);
    sSetUInt32(anEntry, e, kUPnPDIDL_Entry_Restricted, 1);
    sSetUInt32(anEntry, e, kUPnPDIDL_Entry_ChildCount, 0);
    // The same decimal ID that stands in the URI, so an item can be traced back to its table
    // entry.
    sSetStr(anEntry, e, kUPnPDIDL_Entry_ID, zoCString::FromFormat("%lu", anEntryID));
    sSetStr(anEntry, e, kUPnPDIDL_Entry_Class, className);
    sSetUInt32(anEntry, e, kUPnPDIDL_Entry_Playable, 1);
    sSetUInt32(anEntry, e, kUPnPDIDL_Entry_TrackNumber, 0);
    sSetStr(anEntry, e, kUPnPDIDL_Entry_RefID, "");
    sSetStr(anEntry, e, kUPnPDIDL_Entry_Description, "");
}

bool PushControllerModule::AddResource(zoMediaInfo* aMediaInfo, const zoCString& aHost, const zoCString& aURI,
                                       zoPackedData_t* aResources, bool aIsThumbnail, const zoCString& anIFOURI)
{
    uint32_t width = aMediaInfo->GetUInt32("wi", 0);
    uint32_t height = aMediaInfo->GetUInt32("he", 0);
    uint32_t duration = aMediaInfo->GetUInt32("du", 0);
    uint32_t bitRate = aMediaInfo->GetUInt32("br", 0);
    uint32_t depth = aMediaInfo->GetUInt32("cd", 0);
    uint64_t size = aMediaInfo->GetUInt64("fs", 0);
    uint32_t channels = aMediaInfo->GetUInt32("ac", 0);
    zoCString resolution;
    // Both sides must be known: 1920 and 1080 give "1920x1080", while 1920 and 0 leave the field
    // empty.
    if (width != 0 && height != 0)
        resolution.Format("%lux%lu", (unsigned long)width, (unsigned long)height);
    zoCString mimeType = aMediaInfo->GetCString("mt", "*");
    zoCString profile;
    if (aIsThumbnail) {
        // Wanted for the log lines only, so the lookup does not count a use.
        zoCString path = GetPathFromURI(aURI, false);
        if (mimeType != "image/png" && mimeType != "image/jpeg") {
            zoLog(kzoLog_Error, kLogModule, "Cannot add resource '%s' as thumbnail, wrong mimetype '%s'\n",
                  path.c_str(), mimeType.c_str());
            return false;
        }
        // An unknown width is read as 0 and fails here too. A picture of 160 by 120 passes, one of
        // 161 by 120 does not.
        if (width < 1 || width > kThumbnailMaxSide) {
            zoLog(kzoLog_Error, kLogModule, "Cannot add resource '%s' as thumbnail, width unknown or too big: %d\n",
                  path.c_str(), (int)width);
            return false;
        }
        if (height < 1 || height > kThumbnailMaxSide) {
            zoLog(kzoLog_Error, kLogModule, "Cannot add resource '%s' as thumbnail, height unknown or too big: %d\n",
                  path.c_str(), (int)height);
            return false;
        }
        profile = mimeType == "image/jpeg" ? "DLNA.ORG_PN=JPEG_TN" : "DLNA.ORG_PN=PNG_TN";
    } else {
        profile = aMediaInfo->GetCString("dl", "*");
    }
    // Done even when the caller wants no resource data, because the entry needs its protocol info
    // for serving. The text for the resource is read back from the entry, so both carry the same
    // flags.
    SetProtocolInfo(aMediaInfo, aHost, aURI, mimeType, profile);
    unsigned long index = 0;
    bool thefSuccess = GetInfoForURIPath(aURI, &index);
    zoAssertText(thefSuccess, "thefSuccess", kSource, __LINE__);
    zoCString protocolInfo = sProtocolInfoText(GetProtocolInfo(index));
    if (aResources == nullptr)
        return true;
    uint32_t r = zoPackedData_AddNewEntry(aResources);
    sSetStr(aResources, r, kUPnPDIDL_Res_URI, aURI);
    sSetStr(aResources, r, kUPnPDIDL_Res_ProtocolInfo, protocolInfo);
    sSetStr(aResources, r, kUPnPDIDL_Res_Resolution, resolution);
    sSetUInt32(aResources, r, kUPnPDIDL_Res_Duration, duration);
    sSetUInt32(aResources, r, kUPnPDIDL_Res_BitRate, bitRate);
    sSetUInt32(aResources, r, kUPnPDIDL_Res_ColorDepth, depth);
    // The one size here that may exceed 32 bits; the other numbers go out in four bytes.
    sSetSize(aResources, r, kUPnPDIDL_Res_Size, size);
    sSetUInt32(aResources, r, kUPnPDIDL_Res_AudioChannels, channels);
    sSetUInt32(aResources, r, kUPnPDIDL_Res_ResumeUpload, 0);
    sSetStr(aResources, r, kUPnPDIDL_Res_IFOFileURI, anIFOURI);
    sSetStr(aResources, r, kUPnPDIDL_Res_ImportURI, "");
    sSetUInt32(aResources, r, kUPnPDIDL_Res_UploadedSize, 0);
    return true;
}

bool PushControllerModule::AddAlbumArt(zoMediaInfo* aMediaInfo, const zoCString& aHost, const zoCString& aURI,
                                       zoPackedData_t* anEntry)
{
    zoCString profileInfo = aMediaInfo->GetCString("dl", "*");
    uint32_t w = aMediaInfo->GetUInt32("wi", 0);
    uint32_t h = aMediaInfo->GetUInt32("he", 0);
    zoCString mimeType = aMediaInfo->GetCString("mt", "*");
    // Uses the profile from the media info; the profile name chosen below goes only into the album
    // art pair.
    SetProtocolInfo(aMediaInfo, aHost, aURI, mimeType, profileInfo);
    const char* profile = nullptr;
    if (mimeType == "image/jpeg") {
        // Both sides must fit, and the smallest class that holds them wins: 640 by 480 is JPEG_SM,
        // 640 by 500 is already JPEG_MED. Unknown sides are read as 0 and end up as JPEG_TN.
        if (w <= 160 && h <= 160)
            profile = "JPEG_TN";
        else if (w <= 640 && h <= 480)
            profile = "JPEG_SM";
        else if (w <= 1024 && h <= 768)
            profile = "JPEG_MED";
        else
            profile = "JPEG_LRG";
    } else if (mimeType == "image/png") {
        // PNG has just two classes here, so 161 by 100 is already PNG_LRG.
        profile = w <= 160 && h <= 160 ? "PNG_TN" : "PNG_LRG";
    } else {
        zoLog(kzoLog_Error, kLogModule, "Cannot add AlbumArtURI '%s' (Invalid mimetype: %s)\n",
              GetPathFromURI(aURI, false).c_str(), mimeType.c_str());
        return false;
    }
    if (anEntry == nullptr)
        return true;
    uint32_t count = zoPackedData_GetEntryCount(anEntry);
    // The art goes to the last entry, so with three entries to index 2. An empty object gets a new
    // entry first, because count - 1 would wrap around.
    uint32_t e = count != 0 ? count - 1 : zoPackedData_AddNewEntry(anEntry);
    zoArray_t* pair = zoStringArray_New();
    zoStringArray_Append(pair, aURI.c_str());
    // The order matters: the URI first, then its profile, flattened together into one field.
    zoStringArray_Append(pair, profile);
    zoPackedData_AddArray(anEntry, e, kUPnPDIDL_Entry_AlbumArt, pair, zoStringArray_FlattenerFunc);
    zoArray_Delete(pair);
    return true;
}
