// The command road on one machine: commands performed on the host's thread,
// completed on the event-loop thread through the context, handled back on the
// host's thread. Reports commands per second and the memory one command holds
// while it waits in the command list. The floor variants do only the bare
// hand-off (a queue under a lock, an eventfd each way, a thread waiting on
// it): read the road as a ratio of its floor.

#include <atomic>
#include <cstdlib>
#include <deque>
#include <malloc.h>
#include <mutex>
#include <new>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/ILib/ILibChain.h"

namespace {

std::atomic<long> gLiveBytes{0};

enum { kFirstID = 0xF000, kLastID = 0xF0FF, kLoopCommandID = 0xF001, kHeldCommandID = 0xF002 };

struct PendingCompletion {
    OndexContext* context;
    unsigned long uniqueID;
};

void sComplete(void* aUser, int aAborted)
{
    PendingCompletion* pending = static_cast<PendingCompletion*>(aUser);
    if (!aAborted) {
        UPnPCommand* command = pending->context->GetEntryByUniqueID(pending->uniqueID);
        if (command != nullptr)
            pending->context->SetCommandCompletedNoDevice(command, 0, true);
    }
    delete pending;
}

// Completes its commands on the loop thread; holds the others.
class BenchModule : public UPnPControlPointModule {
public:
    explicit BenchModule(UPnPStack* aStack) : UPnPControlPointModule(aStack, kFirstID, kLastID, "Bench", "bench.ini")
    {
        AddModuleToStack(aStack);
    }
    void Start(UPnPStack*, ILibBaseChain_t* aChain) override { mChain = aChain; }
    const char* GetCommandName(UPnPCommand*) override { return nullptr; }
    bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) override
    {
        if (aCommand->mCommandID == kLoopCommandID)
            ILibChain_RunOnChain(mChain, sComplete, new PendingCompletion{aStack->GetOndexContext(), aCommand->mUniqueID});
        return true;
    }
    ILibBaseChain_t* mChain = nullptr;
};

class BenchCommand : public UPnPCommand {
public:
    BenchCommand(UPnPStack* aStack, unsigned long aCommandID) : UPnPCommand(aStack, nullptr, aCommandID)
    {
        performCommand();
    }
};

struct Host {
    long received = 0;
    static void Completion(UPnPCommand*, void* aUser) { ++static_cast<Host*>(aUser)->received; }
};

// One command at a time: perform, wait for the wake-up, handle.
void BM_CommandRoundTrip(benchmark::State& aState)
{
    Host host;
    UPnPStack stack(nullptr, Host::Completion, &host, "bench.ini");
    new BenchModule(&stack);
    stack.start();
    for (auto _ : aState) {
        long before = host.received;
        new BenchCommand(&stack, kLoopCommandID);
        while (host.received == before && stack.waitCommand())
            stack.handleEvent();
    }
    stack.stop();
    aState.SetItemsProcessed(aState.iterations());
}
BENCHMARK(BM_CommandRoundTrip)->UseRealTime();

// Batches: the host performs a batch, then handles completions as they come.
void BM_CommandBatch(benchmark::State& aState)
{
    const long batch = aState.range(0);
    Host host;
    UPnPStack stack(nullptr, Host::Completion, &host, "bench.ini");
    new BenchModule(&stack);
    stack.start();
    for (auto _ : aState) {
        long target = host.received + batch;
        for (long i = 0; i < batch; ++i)
            new BenchCommand(&stack, kLoopCommandID);
        while (host.received < target && stack.waitCommand())
            stack.handleEvent();
    }
    stack.stop();
    aState.SetItemsProcessed(aState.iterations() * batch);
}
BENCHMARK(BM_CommandBatch)->Arg(100)->Arg(1000)->UseRealTime();

// The floor: items handed to a thread that waits on an eventfd, and back.
class Floor {
public:
    Floor() : mToWorker(eventfd(0, 0)), mToHost(eventfd(0, 0)), mWorker([this] { Work(); }) {}
    ~Floor()
    {
        Post(kStop);
        mWorker.join();
        close(mToWorker);
        close(mToHost);
    }
    void Post(long aItem)
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mRequests.push_back(aItem);
        }
        Signal(mToWorker);
    }
    // Waits until aCount answers have come back in total.
    void WaitForAnswers(long aCount)
    {
        while (mAnswers.load() < aCount)
            Wait(mToHost);
    }

private:
    static const long kStop = -1;
    static void Signal(int aFd)
    {
        uint64_t one = 1;
        if (write(aFd, &one, sizeof one) != sizeof one)
            abort();
    }
    static void Wait(int aFd)
    {
        uint64_t value = 0;
        if (read(aFd, &value, sizeof value) != sizeof value)
            abort();
    }
    void Work()
    {
        for (;;) {
            Wait(mToWorker);
            std::deque<long> batch;
            {
                std::lock_guard<std::mutex> lock(mMutex);
                batch.swap(mRequests);
            }
            for (long item : batch) {
                if (item == kStop)
                    return;
                mAnswers.fetch_add(1);
                Signal(mToHost);
            }
        }
    }
    int mToWorker;
    int mToHost;
    std::mutex mMutex;
    std::deque<long> mRequests;
    std::atomic<long> mAnswers{0};
    std::thread mWorker;
};

void BM_FloorRoundTrip(benchmark::State& aState)
{
    Floor floor;
    long answers = 0;
    for (auto _ : aState) {
        floor.Post(answers);
        floor.WaitForAnswers(++answers);
    }
    aState.SetItemsProcessed(aState.iterations());
}
BENCHMARK(BM_FloorRoundTrip)->UseRealTime();

void BM_FloorBatch(benchmark::State& aState)
{
    const long batch = aState.range(0);
    Floor floor;
    long answers = 0;
    for (auto _ : aState) {
        for (long i = 0; i < batch; ++i)
            floor.Post(i);
        answers += batch;
        floor.WaitForAnswers(answers);
    }
    aState.SetItemsProcessed(aState.iterations() * batch);
}
BENCHMARK(BM_FloorBatch)->Arg(100)->Arg(1000)->UseRealTime();

// Heap bytes one waiting command holds (the command and its list entry).
void BM_MemoryPerCommand(benchmark::State& aState)
{
    const long count = 10000;
    Host host;
    UPnPStack stack(nullptr, Host::Completion, &host, "bench.ini");
    new BenchModule(&stack);
    stack.start();
    double perCommand = 0;
    for (auto _ : aState) {
        long before = gLiveBytes.load();
        for (long i = 0; i < count; ++i)
            new BenchCommand(&stack, kHeldCommandID);
        perCommand = double(gLiveBytes.load() - before) / count;
        aState.PauseTiming();
        stack.stop(); // cancels and hands the held commands back
        stack.start();
        aState.ResumeTiming();
    }
    stack.stop();
    aState.counters["bytes_per_command"] = perCommand;
}
BENCHMARK(BM_MemoryPerCommand)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

// Counts live heap bytes allocated through operator new.
void* operator new(size_t aSize)
{
    void* p = malloc(aSize != 0 ? aSize : 1);
    if (p == nullptr)
        abort();
    gLiveBytes.fetch_add((long)malloc_usable_size(p));
    return p;
}
void operator delete(void* aPointer) noexcept
{
    if (aPointer != nullptr)
        gLiveBytes.fetch_sub((long)malloc_usable_size(aPointer));
    free(aPointer);
}
void operator delete(void* aPointer, size_t) noexcept
{
    operator delete(aPointer);
}

BENCHMARK_MAIN();
