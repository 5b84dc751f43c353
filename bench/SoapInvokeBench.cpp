// GetSystemUpdateID on minidlna over loopback (it closes the connection after
// every answer): round trips per second one at a time and with 8 in flight,
// and our CPU per action, beside curl sending the same request bytes 1,000
// times from one process (a "curl -K" list), and from eight such processes at
// once, to the same server. Counters cover every iteration; the repetitions
// of ours and curl's interleave (read the medians).
//
// Run inside a namespace of its own, so minidlna's SSDP stays there:
//   tests/netns/run-in-netns.sh build/bench/bench/bench_SoapInvoke

#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ContentDirectory.h"
#include "support/GenericCPTestSupport.h"
#include "support/MiniDlna.h"
#include "HttpBenchSupport.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Actions per iteration, for ours and curl's alike. Curl() splits them by integer division, so the
// process count has to divide 1000 for all of them to be sent: 1000 / 8 = 125 and 8 * 125 = 1000,
// but 3 processes would send only 3 * 333 = 999.
const int kActions = 1000;
const char kBody[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
                     "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
                     "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:GetSystemUpdateID "
                     "xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\"></u:GetSystemUpdateID></s:Body>"
                     "</s:Envelope>";

// User plus system time: 1 s and 250000 us of user time with 0 s and 500000 us of system time give
// 1.75. The figure is cumulative, so callers subtract an earlier reading. RUSAGE_SELF takes in all
// threads of this process, RUSAGE_CHILDREN only children that have been waited for.
double CpuSeconds(int aWho)
{
    struct rusage usage;
    getrusage(aWho, &usage);
    return (double)usage.ru_utime.tv_sec + (double)usage.ru_utime.tv_usec / 1e6 + (double)usage.ru_stime.tv_sec +
           (double)usage.ru_stime.tv_usec / 1e6;
}

// State of one iteration, shared by the benchmark's thread and the callbacks; mMutex guards the
// counters. mService is set before the first send and not changed afterwards, so the callback
// reads it without the lock.
struct Run {
    std::mutex mMutex;
    std::condition_variable mDone;
    int mLeft = 0;        // actions still to send
    int mAnswered = 0;
    int mFailed = 0;
    UPnPService* mService = nullptr;
};

// Keeps the number in flight constant: an answer, good or failed, claims one unsent action and
// sends it. With 8 in flight mLeft starts at 992, so 992 answers send one more each and the last 8
// find it at 0: 1000 in all.
void OnUpdateID(UPnPService*, int aError, void* aUser, uint32_t)
{
    Run* run = static_cast<Run*>(aUser);
    bool again = false;
    {
        std::lock_guard<std::mutex> lock(run->mMutex);
        ++run->mAnswered;
        if (aError != 0)
            ++run->mFailed;
        if (run->mLeft > 0) {
            --run->mLeft;
            again = true;
        }
        // Notified with the lock held, so the waiter cannot see the last answer, return and
        // destroy the Run while mDone is still in use here.
        run->mDone.notify_all();
    }
    // Sent after the lock is released: the mutex is not recursive, so a callback made from inside
    // this call would block on it. The action claimed above is still unanswered, so the count the
    // waiter looks for is not reached yet.
    if (again)
        CPInvoke_ContentDirectory_GetSystemUpdateID(run->mService, &OnUpdateID, run);
}

struct Server {
    MiniDlna mServer;
    RunningControlPoint::Options Options()
    {
        RunningControlPoint::Options o;
        o.mRealClock = true;
        return o;
    }
    RunningControlPoint mCP{Options()};
    UPnPDevice* mDevice = nullptr;
    UPnPService* mCDS = nullptr;
    std::string mError;

    // Reads the UDN out of the description, announces the device under it, and asks for the device
    // and its service only once the wait says it was added.
    bool Start()
    {
        if (!mServer.Start()) {
            mError = mServer.Error();
            return false;
        }
        std::string description;
        FILE* f = popen(("curl -s " + mServer.DescriptionUrl()).c_str(), "r");
        char buffer[4096];
        size_t n;
        while (f != nullptr && (n = fread(buffer, 1, sizeof buffer, f)) > 0)
            description.append(buffer, n);
        if (f != nullptr)
            pclose(f);
        size_t at = description.find("<UDN>uuid:");
        if (at == std::string::npos) {
            mError = "no description";
            return false;
        }
        // "<UDN>uuid:" is 10 characters long, so the value starts at at + 10 and runs to the next
        // '<'. With at = 100 and that '<' at 146, the length is 146 - 100 - 10 = 36.
        std::string udn = description.substr(at + 10, description.find('<', at + 10) - at - 10);
        mCP.Advertise(udn, mServer.DescriptionUrl());
        if (!mCP.WaitAdded(1, 10000)) {
            mError = "not discovered";
            return false;
        }
        mDevice = mCP.Device(udn);
        mCDS = CP_GetService_ContentDirectory(mDevice);
        return mCDS != nullptr;
    }
    ~Server()
    {
        // The device is given back while the control point still exists. Members are destroyed in
        // reverse order after this body, so mCP goes before the minidlna it talks to.
        if (mDevice != nullptr)
            GenericCP_Release(mDevice);
        mCP.Stop();
    }
};

Server* gServer = nullptr;

// Totals over every iteration of a benchmark, reported once.
struct Totals {
    double mSeconds = 0;
    double mCpu = 0;
    long mAnswered = 0;
    long mFailed = 0;
    // 3000 answers in 1.5 s with 0.6 s of CPU report 2000 actions per second and 200 us per
    // action. With nothing answered both are 0 instead of a division by zero.
    void Report(benchmark::State& aState) const
    {
        aState.counters["actions_per_s"] = mSeconds > 0 ? mAnswered / mSeconds : 0;
        aState.counters["cpu_us_per_action"] = mAnswered > 0 ? mCpu * 1e6 / mAnswered : 0;
        aState.counters["failed"] = (double)mFailed;
    }
};

void Ours(benchmark::State& aState, int aInFlight)
{
    Totals totals;
    for (auto _ : aState) {
        Run run;
        run.mService = gServer->mCDS;
        // The loop below sends the first aInFlight actions itself, so they are not counted here.
        // Set before the first send, because a callback may already lower it while the loop runs.
        run.mLeft = kActions - aInFlight;
        double cpu0 = CpuSeconds(RUSAGE_SELF);
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < aInFlight; ++i)
            CPInvoke_ContentDirectory_GetSystemUpdateID(run.mService, &OnUpdateID, &run);
        {
            std::unique_lock<std::mutex> lock(run.mMutex);
            run.mDone.wait_for(lock, std::chrono::seconds(60), [&] { return run.mAnswered == kActions; });
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        aState.SetIterationTime(seconds);
        totals.mSeconds += seconds;
        totals.mCpu += CpuSeconds(RUSAGE_SELF) - cpu0;
        totals.mAnswered += run.mAnswered;
        // Actions without an answer when the wait ends count as failed too: 990 answered, 4 of
        // them with an error, make 4 + 10 = 14.
        totals.mFailed += run.mFailed + (kActions - run.mAnswered);
    }
    totals.Report(aState);
}

void BM_Ondex_OneAtATime(benchmark::State& aState)
{
    Ours(aState, 1);
}

void BM_Ondex_EightInFlight(benchmark::State& aState)
{
    Ours(aState, 8);
}

// aProcesses curl processes at once, each sending its share of the actions
// from its own list.
void Curl(benchmark::State& aState, int aProcesses)
{
    const std::string dir = "/tmp/ondex-bench-soap";
    if (system(("mkdir -p " + dir).c_str()) != 0) {
        aState.SkipWithError("no folder for the curl lists");
        return;
    }
    const int share = kActions / aProcesses;
    {
        // The streams close at the end of this block, which puts both files on disk before a curl
        // process reads them.
        std::ofstream body(dir + "/body.xml", std::ios::binary);
        body << kBody;
        std::ofstream list(dir + "/list" + std::to_string(share) + ".txt");
        for (int i = 0; i < share; ++i) {
            // Options hold only up to the following "next", so each request repeats them all. The
            // answer's body goes to /dev/null, leaving one status code per line on the pipe.
            list << "url = \"" << gServer->mServer.BaseUrl() << "/ctl/ContentDir\"\n"
                 << "header = \"SOAPACTION: \\\"urn:schemas-upnp-org:service:ContentDirectory:1#GetSystemUpdateID"
                    "\\\"\"\n"
                 << "header = \"Content-Type: text/xml; charset=\\\"utf-8\\\"\"\n"
                 << "user-agent = \"Linux/1.0 UPnP/1.0 Ondex\"\n"
                 << "data-binary = \"@" << dir << "/body.xml\"\n"
                 << "output = \"/dev/null\"\n"
                 << "write-out = \"%{http_code}\\n\"\n";
            if (i + 1 < share)
                list << "next\n";
        }
    }
    const std::string command = "curl -s -K " + dir + "/list" + std::to_string(share) + ".txt";
    Totals totals;
    for (auto _ : aState) {
        double cpu0 = CpuSeconds(RUSAGE_CHILDREN);
        auto t0 = std::chrono::steady_clock::now();
        std::vector<FILE*> pipes;
        for (int p = 0; p < aProcesses; ++p)
            pipes.push_back(popen(command.c_str(), "r"));
        int ok = 0;
        // All processes are already running, so reading the pipes in turn does not serialise them.
        // A process prints 4 bytes per answer, 500 for its 125, which fits in a pipe while it
        // waits to be read.
        for (FILE* f : pipes) {
            char line[64];
            while (f != nullptr && fgets(line, sizeof line, f) != nullptr)
                ok += std::string(line) == "200\n";
            if (f != nullptr)
                pclose(f);
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        aState.SetIterationTime(seconds);
        totals.mSeconds += seconds;
        // Read after the pclose calls: they wait for the children, whose CPU time is not in
        // RUSAGE_CHILDREN before that.
        totals.mCpu += CpuSeconds(RUSAGE_CHILDREN) - cpu0;
        totals.mAnswered += ok;
        totals.mFailed += share * aProcesses - ok;
    }
    totals.Report(aState);
}

void BM_Curl_OneProcess(benchmark::State& aState)
{
    Curl(aState, 1);
}

void BM_Curl_EightProcesses(benchmark::State& aState)
{
    Curl(aState, 8);
}

BENCHMARK(BM_Ondex_OneAtATime)->UseManualTime()->Iterations(3)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curl_OneProcess)->UseManualTime()->Iterations(3)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ondex_EightInFlight)->UseManualTime()->Iterations(3)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curl_EightProcesses)->UseManualTime()->Iterations(3)->Repetitions(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    Server server;
    if (!server.Start()) {
        fprintf(stderr, "minidlna: %s\n", server.mError.c_str());
        return 1;
    }
    gServer = &server;
    std::vector<char*> args = httpbench::InterleavedArgs(argc, argv);
    int count = (int)args.size() - 1;
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gServer = nullptr;
    return 0;
}
