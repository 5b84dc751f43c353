// Downloads one 1 GiB file from nginx over loopback (sendfile on) into a
// local file with a download item, and with "curl -o" of the same URL onto
// the same file system, in the same run, five repetitions each interleaved
// (read the medians): MB/s and CPU seconds per GB of the fetching side (the
// whole process for the item, the child for curl).
// Usage: bench_Download [size-in-MiB (1024)] [Google Benchmark flags]
#include "HttpBenchSupport.h"

#include "UPnP/ControlPoint/MediaServer/CmdDownloadControllerItemState.h"
#include "UPnP/ControlPoint/MediaServer/DownloadControllerModule.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "UPnP/ControlPoint/Stack/Stack.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <vector>

using namespace httpbench;

namespace {

// Set by main before the benchmarks run, as the benchmark functions receive only their state.
// gTarget is a directory, and gBytes is the size a complete download must have.
std::string gURL;
std::string gTarget;
uint64_t gBytes = 0;

// Links the stack's callbacks to the benchmark's waiting loops. The mutex guards only woken; item
// and notices are used without it and rely on Completion running inside handleEvent on the host's
// thread.
struct Host {
    std::mutex mutex;
    std::condition_variable cv;
    bool woken = false;
    int notices = 0;
    zoRef<UPnPDownloadControllerItem> item;

    static void WakeUp(UPnPCommand*, void* aUser)
    {
        Host* self = static_cast<Host*>(aUser);
        std::lock_guard<std::mutex> lock(self->mutex);
        // The flag outlasts the notification, so a wake-up that arrives before Wait begins is not
        // lost.
        self->woken = true;
        self->cv.notify_all();
    }
    static void Completion(UPnPCommand* aCommand, void* aUser)
    {
        Host* self = static_cast<Host*>(aUser);
        if (aCommand->mCommandID != kCmdDownloadControllerItemState_ID)
            return;
        CmdDownloadControllerItemState* state = static_cast<CmdDownloadControllerItemState*>(aCommand);
        // The first state command after a reset delivers the item; the ones after it only count as
        // notices.
        if (self->item.IsNull())
            self->item = state->mItem;
        else
            ++self->notices;
    }
    void Wait(UPnPStack& aStack)
    {
        {
            // The inner scope releases the lock before handleEvent, so WakeUp is not blocked while
            // events are handled. Events are handled after a timeout too, which bounds each wait
            // at 100 ms.
            std::unique_lock<std::mutex> lock(mutex);
            cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return woken; });
            woken = false;
        }
        aStack.handleEvent();
    }
};

void BM_Download(benchmark::State& state)
{
    std::string dir = TempDir();
    // Each temporary stream closes at the end of its statement, so both files are complete before
    // the stack is constructed.
    std::ofstream(dir + "/ConfigPath.ini") << "[ConfigPath]\nReadOnly=.\nReadWrite=.\n";
    std::ofstream(dir + "/Bench.ini") << "[upnp]\nallip=1\n";
    setenv("ONDEX_CONFIG_PATH", dir.c_str(), 1);
    Host host;
    {
        // The enclosing block destroys the stack before its configuration directory is removed
        // below.
        UPnPStack stack(Host::WakeUp, Host::Completion, &host, "Bench.ini");
        UPnPDownloadControllerModule* module = new UPnPDownloadControllerModule(&stack, nullptr, "Bench.ini");
        if (!stack.start()) {
            state.SkipWithError("the stack does not start");
            return;
        }
        double cpu = 0;
        uint64_t bytes = 0;
        for (auto _ : state) {
            // Without this reset, Completion would count the new item's first command as a notice
            // and keep the previous item.
            host.item = 0;
            host.notices = 0;
            double cpu0 = SelfCpu();
            module->CreateDownload(&stack, gURL.c_str(), 0, gTarget.c_str(), "ours", "");
            // Start needs the item, which arrives only through Completion.
            while (host.item.IsNull())
                host.Wait(stack);
            host.item->Start(false);
            while (host.notices == 0)
                host.Wait(stack);
            cpu += SelfCpu() - cpu0;
            bytes += (uint64_t)host.item->GetDownloadedSize();
            // The wait ends at the first notice, whatever it reports, so state and size are both
            // checked before the round counts as good.
            bool ok = host.item->GetState() == UPnPDownloadState::kDownloaded &&
                      (uint64_t)host.item->GetDownloadedSize() == gBytes;
            // The file goes even after a failure, so the next repetition starts without it.
            unlink(host.item->GetFilePathAsCString().c_str());
            if (!ok)
                state.SkipWithError("download failed");
        }
        // Host outlives the stack, so its reference to the item is dropped before the stack stops.
        host.item = 0;
        stack.stop();
        state.SetBytesProcessed((int64_t)bytes);
        state.counters["MB/s"] = benchmark::Counter((double)bytes / 1e6, benchmark::Counter::kIsRate);
        // GB means 10^9 bytes: 0.5 CPU seconds for 1 GiB give about 0.47. The test avoids dividing
        // by zero when nothing arrived.
        state.counters["CPU_s_per_GB"] = bytes > 0 ? cpu / ((double)bytes / 1e9) : 0;
    }
    std::string cleanup = "rm -rf '" + dir + "'";
    if (system(cleanup.c_str()) != 0)
        state.SkipWithError("cleanup failed");
}

// Curl writes into the directory the item also uses, and both remove their file inside the timed
// loop. CurlGet returns the byte count and reports CPU time through cpu.
void BM_Curl(benchmark::State& state)
{
    double cpu = 0;
    uint64_t bytes = 0;
    std::string file = gTarget + "/curl.bin";
    for (auto _ : state) {
        bytes += CurlGet(gURL, file, cpu);
        unlink(file.c_str());
    }
    state.SetBytesProcessed((int64_t)bytes);
    state.counters["MB/s"] = benchmark::Counter((double)bytes / 1e6, benchmark::Counter::kIsRate);
    state.counters["CPU_s_per_GB"] = bytes > 0 ? cpu / ((double)bytes / 1e9) : 0;
}

} // namespace

// One iteration makes each repetition a single download, so the five can be interleaved with
// curl's.
BENCHMARK(BM_Download)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_Curl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

int main(int argc, char** argv)
{
    uint64_t mib = 1024;
    // A first argument without a leading dash is the size. Shifting argv hides it from Google
    // Benchmark, which would not know it.
    if (argc > 1 && argv[1][0] != '-') {
        mib = strtoull(argv[1], nullptr, 10);
        --argc;
        ++argv;
    }
    std::string dir = TempDir();
    std::string path = dir + "/media.bin";
    if (!WriteMediaFile(path, mib))
        return 1;
    // MiB to bytes: 1024 << 20 is 1,073,741,824.
    gBytes = mib << 20;
    // A directory apart from the served one, so a download cannot overwrite its own source.
    gTarget = TempDir();
    Nginx nginx;
    if (!nginx.Start(dir, dir)) {
        fprintf(stderr, "nginx not available\n");
        return 1;
    }
    gURL = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/media.bin";
    // Warm the page cache once.
    if (system(("curl -s -o /dev/null '" + gURL + "'").c_str()) != 0)
        return 1;
    // Five repetitions each, ours and curl's interleaved: read the medians.
    std::vector<char*> args = InterleavedArgs(argc, argv);
    // The last element of args is not counted as an argument.
    int count = (int)args.size() - 1;
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The server stops before the directory it serves is deleted.
    nginx.Stop();
    std::string cleanup = "rm -rf '" + dir + "' '" + gTarget + "'";
    return system(cleanup.c_str()) == 0 ? 0 : 1;
}
