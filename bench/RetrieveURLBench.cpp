// Fetches one 1 GiB file from nginx over loopback (sendfile on) with the
// stack's URL retrieval into a data callback that discards, and with
// "curl -o /dev/null" on the same URL, in the same run, five repetitions each
// interleaved (read the medians): MB/s and CPU seconds per GB of the fetching
// side.
// Usage: bench_RetrieveURL [size-in-MiB (1024)] [Google Benchmark flags]
#include "HttpBenchSupport.h"

#include "UPnP/ControlPoint/Stack/CmdRetrieveURL.h"
#include "UPnP/ControlPoint/Stack/Stack.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <vector>

using namespace httpbench;

namespace {

// Measures the same download through the stack and through curl. main writes the file, starts
// nginx and fills gURL and gBytes before the benchmarks run, as both depend on the URL.
// BM_RetrieveURL is its own event loop: it creates a command, sleeps on Host's condition variable
// and calls handleEvent after each wait until Completion has counted the command. Discard adds up
// the bytes so that a short transfer shows, while BM_Curl gets its bytes and CPU from CurlGet.
std::string gURL;
uint64_t gBytes = 0;

struct Host {
    std::mutex mutex;
    std::condition_variable cv;
    bool woken = false;
    int done = 0;
    int error = 0;
    uint64_t received = 0;

    static void WakeUp(UPnPCommand*, void* aUser)
    {
        Host* self = static_cast<Host*>(aUser);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->woken = true;
        self->cv.notify_all();
    }
    static void Completion(UPnPCommand* aCommand, void* aUser)
    {
        Host* self = static_cast<Host*>(aUser);
        if (aCommand->mCommandID == kCmdRetrieveURL_ID) {
            self->error = aCommand->mError;
            ++self->done;
        }
    }
    static int Discard(void* aData, int aLength, void* aUser, CmdRetrieveURL*)
    {
        if (aData != nullptr)
            static_cast<Host*>(aUser)->received += (uint64_t)aLength;
        return aLength;
    }
};

void BM_RetrieveURL(benchmark::State& state)
{
    std::string dir = TempDir();
    std::ofstream(dir + "/ConfigPath.ini") << "[ConfigPath]\nReadOnly=.\nReadWrite=.\n";
    std::ofstream(dir + "/Bench.ini") << "[upnp]\nallip=1\n";
    setenv("ONDEX_CONFIG_PATH", dir.c_str(), 1);
    Host host;
    {
        UPnPStack stack(Host::WakeUp, Host::Completion, &host, "Bench.ini");
        if (!stack.start()) {
            state.SkipWithError("the stack does not start");
            return;
        }
        double cpu = 0;
        uint64_t bytes = 0;
        for (auto _ : state) {
            host.received = 0;
            // done is not reset between iterations, so completion shows as a change from this
            // value, taken before the command exists.
            int before = host.done;
            double cpu0 = SelfCpu();
            new CmdRetrieveURL(&stack, gURL.c_str(), Host::Discard, &host, nullptr);
            while (host.done == before) {
                {
                    std::unique_lock<std::mutex> lock(host.mutex);
                    // A wake-up that came before the wait is kept in woken, so it is not lost. The
                    // 100 ms limit makes handleEvent run even without one.
                    host.cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return host.woken; });
                    host.woken = false;
                }
                // Called with the mutex released, so WakeUp can take it while events are handled;
                // the next wait then returns at once.
                stack.handleEvent();
            }
            // Covers all threads of this process, the stack's included, but not nginx, which is a
            // process of its own.
            cpu += SelfCpu() - cpu0;
            bytes += host.received;
            if (host.error != 0 || host.received != gBytes)
                state.SkipWithError("transfer failed");
        }
        stack.stop();
        state.SetBytesProcessed((int64_t)bytes);
        // kIsRate divides by the elapsed time, wall time here because of UseRealTime: 1024 MiB is
        // 1073.7 MB, so 0.5 s gives about 2147 MB/s.
        state.counters["MB/s"] = benchmark::Counter((double)bytes / 1e6, benchmark::Counter::kIsRate);
        state.counters["CPU_s_per_GB"] = bytes > 0 ? cpu / ((double)bytes / 1e9) : 0;
    }
    std::string cleanup = "rm -rf '" + dir + "'";
    if (system(cleanup.c_str()) != 0)
        state.SkipWithError("cleanup failed");
}

void BM_Curl(benchmark::State& state)
{
    double cpu = 0;
    uint64_t bytes = 0;
    for (auto _ : state) {
        bytes += CurlGet(gURL, "/dev/null", cpu);
    }
    state.SetBytesProcessed((int64_t)bytes);
    state.counters["MB/s"] = benchmark::Counter((double)bytes / 1e6, benchmark::Counter::kIsRate);
    state.counters["CPU_s_per_GB"] = bytes > 0 ? cpu / ((double)bytes / 1e9) : 0;
}

} // namespace

BENCHMARK(BM_RetrieveURL)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_Curl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

int main(int argc, char** argv)
{
    uint64_t mib = 1024;
    // Shifting argv leaves the size text in the program name's place, which InterleavedArgs copies
    // first and flag parsing passes over. With "512 --benchmark_filter=Curl" only the filter is
    // left as a flag.
    if (argc > 1 && argv[1][0] != '-') {
        mib = strtoull(argv[1], nullptr, 10);
        --argc;
        ++argv;
    }
    std::string dir = TempDir();
    std::string path = dir + "/media.bin";
    if (!WriteMediaFile(path, mib))
        return 1;
    gBytes = mib << 20;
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
    // Leaves out the closing null pointer: without flags args holds 3 entries and count is 2.
    int count = (int)args.size() - 1;
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    nginx.Stop();
    std::string cleanup = "rm -rf '" + dir + "'";
    return system(cleanup.c_str()) == 0 ? 0 : 1;
}
