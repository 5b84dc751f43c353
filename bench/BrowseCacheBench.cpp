// A 10,000-item container read item by item through the browse cache (blocks
// of 100), twice: the first pass fetches every block, the second reads them
// from memory. Against the scripted fake server (pages capped at 50, so each
// block takes a continuation) and, inside a network namespace of its own
// (run through tests/netns/run-in-netns.sh), against minidlna with 10,000
// generated files. Beside it, a Python http.client loop posts the same pages
// and parses what it reads; each repetition runs the Python loop, then ours,
// on a fresh cache. The host sleeps until the stack's wake-up callback and
// keeps nothing of the results but what the reading needs.
//
// Counters: items per second of each pass, the Browse commands completed,
// the heap held per cached item beside the weight the cache counts for it,
// and the Python loop's rate (first pass / loop should be at least 0.8).

#include <malloc.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "UPnP/ControlPoint/MediaServer/BrowseCacheModule.h"
#include "UPnP/ControlPoint/MediaServer/BrowseResult.h"
#include "UPnP/ControlPoint/MediaServer/CmdBrowseSearch.h"
#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/MediaServer/ContentServerCommands.h"
#include "UPnP/ControlPoint/MediaServer/ContentServerControlPointModule.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "platform/UPnPUtil/UPnPDIDL.h"
#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "netns/NetnsPeers.h"
#include "support/FakeDevice.h"
#include "support/FakeServerScript.h"
#include "support/MiniDlna.h"
#include "support/ServerStack.h"
#include "support/StackTestSupport.h"

namespace {

const unsigned kItems = 10000;
const unsigned kBlock = 100;

class BrowseCounter : public UPnPControlPointModule {
public:
    explicit BrowseCounter(UPnPStack* aStack)
        : UPnPControlPointModule(aStack, 0xF000, 0xF0FF, "BrowseCounter", "Stack.ini")
    {
        AddModuleToStack(aStack);
    }
    bool Perform(UPnPStack*, UPnPCommand*) override { return false; }
    const char* GetCommandName(UPnPCommand*) override { return nullptr; }
    void CommandCompleted(UPnPCommand* aCommand) override
    {
        if (aCommand->mCommandID == kCmdBrowse2_ID)
            ++mBrowses;
    }
    long mBrowses = 0;
};

size_t HeapInUse()
{
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The host: the content-server module on a stack whose wake-up callback
// wakes the host's thread; completions go to one callback, copied nowhere.
class BenchHost {
public:
    explicit BenchHost(const std::string& aConfig) : mConfig(aConfig)
    {
        mStack.reset(new UPnPStack(&sWakeUp, &sCompletion, this, "Stack.ini"));
        new UPnPContentServerControlPointModule(mStack.get(), "Stack.ini");
    }
    ~BenchHost()
    {
        mStack->stop();
        mStack.reset();
    }
    UPnPStack& Stack() { return *mStack; }
    void Add(const std::string& aUDN, const std::string& aLocation)
    {
        mStack->addDevice(aUDN.c_str(), aLocation.c_str(), "urn:schemas-upnp-org:device:MediaServer:1");
    }
    // Handles completions until aDone holds, sleeping until the stack wakes
    // the host (bounded).
    bool Pump(const std::function<bool()>& aDone, int aTimeoutMs = 5000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
        for (;;) {
            mStack->handleEvent();
            if (aDone())
                return true;
            std::unique_lock<std::mutex> lock(mMutex);
            if (!mWoken && !mCondition.wait_until(lock, end, [this] { return mWoken; }))
                break;
            mWoken = false;
        }
        mStack->handleEvent();
        return aDone();
    }

    std::function<void(UPnPCommand*)> mOnCompletion;

private:
    static void sWakeUp(UPnPCommand*, void* aUser)
    {
        BenchHost* self = static_cast<BenchHost*>(aUser);
        {
            std::lock_guard<std::mutex> lock(self->mMutex);
            self->mWoken = true;
        }
        self->mCondition.notify_one();
    }
    static void sCompletion(UPnPCommand* aCommand, void* aUser)
    {
        BenchHost* self = static_cast<BenchHost*>(aUser);
        if (self->mOnCompletion)
            self->mOnCompletion(aCommand);
    }

    TestConfigFolder mConfig;
    std::unique_ptr<UPnPStack> mStack;
    std::mutex mMutex;
    std::condition_variable mCondition;
    bool mWoken = false;
};

struct Reader {
    std::unique_ptr<BenchHost> mHost;
    BrowseCounter* mCounter = nullptr;
    UPnPBrowseCacheModule* mCache = nullptr;
    UPnPContentServer* mServer = nullptr;
    long mDone = 0;
    int mLastError = 0;
    // The titles and IDs of one plain Browse the host waits for.
    unsigned long mWatched = 0;
    bool mWatchedDone = false;
    uint32_t mWatchedTotal = 0;
    std::vector<std::pair<std::string, std::string>> mWatchedObjects;

    explicit Reader(const std::string& aConfig)
    {
        mHost.reset(new BenchHost(aConfig));
        mCounter = new BrowseCounter(&mHost->Stack());
        mCache = new UPnPBrowseCacheModule(&mHost->Stack(), 256u << 20, kBlock, "ControlPoint.ini", "BenchCache");
        mHost->mOnCompletion = [this](UPnPCommand* aCommand) {
            if (aCommand->mCommandID == kCmdContentServerAdded_ID)
                mServer = static_cast<CmdContentServerAdded*>(aCommand)->mContentServer;
            if (aCommand->mCommandID == kCmdBrowseCached_ID) {
                CmdBrowseCached* c = static_cast<CmdBrowseCached*>(aCommand);
                mLastError = c->mError != kOndexStatus_OK ? c->mError : (c->mLockedResult == nullptr ? -100 : 0);
                ++mDone;
            }
            if (aCommand->mCommandID == kCmdBrowse2_ID && aCommand->mUniqueID == mWatched) {
                CmdBrowseSearch* c = static_cast<CmdBrowseSearch*>(aCommand);
                mWatchedTotal = c->mTotalMatches;
                uint32_t count = c->mData != nullptr ? zoPtrList_GetCount(c->mData) : 0;
                for (uint32_t i = 0; i < count; ++i) {
                    CDSEntryInfo* entry = c->NewEntryInfo(i);
                    mWatchedObjects.emplace_back(entry->GetInfoAsCString(kUPnPDIDL_Entry_Title).c_str(),
                                                 entry->GetInfoAsCString(kUPnPDIDL_Entry_ID).c_str());
                    delete entry;
                }
                mWatchedDone = true;
            }
        };
    }

    // One plain Browse, waited for; false when it did not complete.
    bool Browse(const std::string& aContainer, unsigned aCount)
    {
        mWatchedDone = false;
        mWatchedTotal = 0;
        mWatchedObjects.clear();
        mWatched = (new CmdBrowse2(mServer, aContainer.c_str(), 0, aCount, "*", ""))->mUniqueID;
        return mHost->Pump([&] { return mWatchedDone; });
    }

    // Reads items 0 to kItems - 1 one by one; false on the first failure.
    bool Pass(const char* aContainer)
    {
        for (unsigned i = 0; i < kItems; ++i) {
            long before = mDone;
            mCache->Browse(mServer, i + 1, aContainer, i, "*", false);
            if (!mHost->Pump([&] { return mDone > before; }, 10000) || mLastError != 0)
                return false;
        }
        return true;
    }
};

// The Python loop's items per second over the same pages.
double PythonRate(const std::string& aHost, uint16_t aPort, const std::string& aContainer, unsigned aCap)
{
    std::string command = std::string("python3 ") + ONDEX_BENCH_DIR + "/browse_pages.py " + aHost + " " +
                          std::to_string(aPort) + " /ctl/ContentDir '" + aContainer + "' " + std::to_string(kItems) +
                          " " + std::to_string(kBlock) + (aCap ? " " + std::to_string(aCap) : "");
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return 0;
    unsigned long items = 0, requests = 0;
    double seconds = 0;
    int got = fscanf(pipe, "ITEMS %lu REQUESTS %lu SECONDS %lf", &items, &requests, &seconds);
    pclose(pipe);
    return got == 3 && seconds > 0 ? items / seconds : 0;
}

// One repetition: the Python loop, then both passes of ours on a fresh cache.
void RunPasses(benchmark::State& aState, Reader& aReader, const char* aContainer,
               const std::function<double()>& aPython)
{
    for (auto _ : aState) {
        double python = aPython();
        long browses = aReader.mCounter->mBrowses;
        size_t heap = HeapInUse();
        auto t0 = std::chrono::steady_clock::now();
        if (!aReader.Pass(aContainer)) {
            aState.SkipWithError(("first pass failed, error " + std::to_string(aReader.mLastError)).c_str());
            return;
        }
        auto t1 = std::chrono::steady_clock::now();
        size_t heapCached = HeapInUse();
        long firstBrowses = aReader.mCounter->mBrowses - browses;
        if (!aReader.Pass(aContainer)) {
            aState.SkipWithError("second pass failed");
            return;
        }
        auto t2 = std::chrono::steady_clock::now();
        double first = std::chrono::duration<double>(t1 - t0).count();
        double second = std::chrono::duration<double>(t2 - t1).count();
        aState.counters["first_items_per_s"] = kItems / first;
        aState.counters["second_items_per_s"] = kItems / second;
        aState.counters["browse_requests_first"] = (double)firstBrowses;
        aState.counters["browse_requests_second"] = (double)(aReader.mCounter->mBrowses - browses - firstBrowses);
        aState.counters["heap_per_item"] = (double)(heapCached - heap) / kItems;
        aState.counters["weight_per_item"] = (double)aReader.mCache->GetCache().GetAvailableSize() / kItems;
        aState.counters["python_items_per_s"] = python;
        aState.counters["first_over_python"] = python > 0 ? (kItems / first) / python : 0;
    }
}

void BM_BrowseCacheFakeDevice(benchmark::State& aState)
{
    FakeServerScript script;
    script.mAnswers["/ctl/ContentDir#Browse"] = ContentAnswer({{"c", kItems}}, 50);
    FakeDevice device;
    if (!device.Start(script.Spec())) {
        aState.SkipWithError(("fake device: " + device.Error()).c_str());
        return;
    }
    Reader reader{ServerStackConfig()};
    if (!reader.mHost->Stack().start()) {
        aState.SkipWithError("stack did not start");
        return;
    }
    reader.mHost->Add(kServerUDN, device.Url("/rootDesc.xml"));
    reader.mHost->Pump([&] { return reader.mServer != nullptr; });
    if (reader.mServer == nullptr) {
        aState.SkipWithError("no server");
        return;
    }
    RunPasses(aState, reader, "c", [&] { return PythonRate("127.0.0.1", device.Port(), "c", 50); });
    reader.mHost->Stack().stop();
}
// Each repetition runs the function anew: a fresh device, host and cache.
BENCHMARK(BM_BrowseCacheFakeDevice)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

std::string Wav(int aSeed)
{
    std::string data(64, (char)(aSeed & 0x7F));
    auto u32 = [](uint32_t x) { return std::string(reinterpret_cast<const char*>(&x), 4); };
    auto u16 = [](uint16_t x) { return std::string(reinterpret_cast<const char*>(&x), 2); };
    return "RIFF" + u32(36 + (uint32_t)data.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000) +
           u32(16000) + u16(2) + u16(16) + "data" + u32((uint32_t)data.size()) + data;
}

void BM_BrowseCacheMiniDlna(benchmark::State& aState)
{
    if (!netns::InOwnNamespace()) {
        aState.SkipWithError("minidlna: run through tests/netns/run-in-netns.sh");
        return;
    }
    MiniDlna server;
    MiniDlna::Options options;
    options.notifyInterval = 30;
    options.startTimeoutMs = 60000;
    for (unsigned i = 0; i < kItems; ++i) {
        char name[40];
        snprintf(name, sizeof(name), "many/t%05u.wav", i);
        options.mediaFiles.emplace_back(name, Wav((int)i));
    }
    if (!server.Start(options)) {
        aState.SkipWithError(("minidlna: " + server.Error()).c_str());
        return;
    }
    Reader reader{"[upnp]\nallip=1\nInterfaces=lo\n"};
    if (!reader.mHost->Stack().start()) {
        aState.SkipWithError("stack did not start");
        return;
    }
    for (int i = 0; i < 10 && reader.mServer == nullptr; ++i) {
        reader.mHost->Stack().searchDevices();
        reader.mHost->Pump([&] { return reader.mServer != nullptr; }, 1000);
    }
    if (reader.mServer == nullptr) {
        aState.SkipWithError("minidlna not found");
        return;
    }
    // The folder of the files, once every one is indexed.
    auto child = [&](const std::string& aContainer, const std::string& aTitle) {
        if (reader.Browse(aContainer, 50))
            for (const auto& object : reader.mWatchedObjects)
                if (object.first == aTitle)
                    return object.second;
        return std::string();
    };
    std::string folder;
    uint32_t total = 0;
    for (int i = 0; i < 240 && total < kItems; ++i) {
        folder = child(child("0", "Browse Folders"), "many");
        if (!folder.empty())
            total = reader.Browse(folder, 1) ? reader.mWatchedTotal : 0;
        if (total < kItems)
            reader.mHost->Pump([] { return false; }, 500);
    }
    if (total < kItems) {
        aState.SkipWithError(("minidlna indexed " + std::to_string(total) + " files only").c_str());
        return;
    }
    RunPasses(aState, reader, folder.c_str(), [&] { return PythonRate("127.0.0.1", server.Port(), folder, 0); });
    reader.mHost->Stack().stop();
}
BENCHMARK(BM_BrowseCacheMiniDlna)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
