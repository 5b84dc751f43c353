// Small answers over one kept-alive connection: "wrk -t1 -c1" and "ab -k -c1"
// against our server (a 12-byte answer from memory, on an event loop and
// thread of its own) and against nginx's "return 200" with the same bytes.
// Reports the server's CPU per request (ours: this process, whose only work
// is the server; nginx: its worker) and the requests per second. Five
// repetitions each, ours and nginx's interleaved: read the medians.
// Usage: bench_SmallAnswer [Google Benchmark flags]
#include "HttpBenchSupport.h"

#include "platform/ILib/ILibChain.h"
#include "platform/ILib/ILibWebServer.h"

#include <benchmark/benchmark.h>

#include <cstring>

using namespace httpbench;

namespace {

const double kWrkSeconds = 3;
const int kAbRequests = 20000;

uint16_t gOurPort = 0;
uint16_t gNginxPort = 0;
pid_t gNginxPid = -1;

void sOnReceive(ILibWebServer_Session* aSession, int aInterrupted, packetheader*, char*, int* aBegin, int aEnd,
                int aDone)
{
    if (aInterrupted || !aDone)
        return;
    *aBegin = aEnd;
    packetheader* answer = ILibCreateEmptyPacket();
    ILibSetStatusCode(answer, 200, "OK");
    ILibAddHeader(answer, "Content-Type", "text/plain");
    ILibAddHeader(answer, "Content-Length", "12");
    ILibWebServer_StreamHeader(aSession, answer, 0);
    ILibWebServer_StreamBody(aSession, const_cast<char*>("hello world\n"), 12, 1, 1);
}

void sOnSession(ILibWebServer_Session* aSession, void*)
{
    ILibWebServerSession_SetOnSessionReceive(aSession, sOnReceive, nullptr);
}

// Runs aCommand and answers its output.
std::string RunAndRead(const std::string& aCommand)
{
    FILE* f = popen(aCommand.c_str(), "r");
    if (f == nullptr)
        return std::string();
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        output.append(buffer, n);
    pclose(f);
    return output;
}

// The requests a run answered: wrk's "<n> requests in <t>s" line, ab's
// "Complete requests: <n>" less its failed ones.
double WrkRequests(const std::string& anOutput)
{
    size_t at = anOutput.find(" requests in ");
    if (at == std::string::npos)
        return 0;
    size_t line = anOutput.rfind('\n', at);
    return strtod(anOutput.c_str() + (line == std::string::npos ? 0 : line + 1), nullptr);
}

double AbRequests(const std::string& anOutput)
{
    size_t at = anOutput.find("Complete requests:");
    size_t failed = anOutput.find("Failed requests:");
    if (at == std::string::npos)
        return 0;
    double complete = strtod(anOutput.c_str() + at + strlen("Complete requests:"), nullptr);
    if (failed != std::string::npos)
        complete -= strtod(anOutput.c_str() + failed + strlen("Failed requests:"), nullptr);
    return complete;
}

enum Tool { kWrk, kAb };

// The server's CPU, seconds: this process's for ours, the worker's for nginx.
double ServerCpu(bool aOurs)
{
    return aOurs ? SelfCpu() : ProcessCpu(gNginxPid);
}

void Run(benchmark::State& aState, bool aOurs, Tool aTool)
{
    std::string url = "http://127.0.0.1:" + std::to_string(aOurs ? gOurPort : gNginxPort) +
                      (aOurs ? "/small" : "/return200");
    double requests = 0;
    double cpu = 0;
    double seconds = 0;
    for (auto _ : aState) {
        double cpu0 = ServerCpu(aOurs);
        double t0 = Now();
        double got = aTool == kWrk
                         ? WrkRequests(RunAndRead("wrk -t1 -c1 -d" + std::to_string((int)kWrkSeconds) + "s " + url +
                                                  " 2>&1"))
                         : AbRequests(RunAndRead("ab -q -k -c1 -n" + std::to_string(kAbRequests) + " " + url +
                                                 " 2>&1"));
        double elapsed = Now() - t0;
        aState.SetIterationTime(elapsed);
        cpu += ServerCpu(aOurs) - cpu0;
        seconds += elapsed;
        requests += got;
    }
    if (requests <= 0) {
        aState.SkipWithError("no requests counted");
        return;
    }
    aState.counters["server_cpu_us_per_request"] = cpu * 1e6 / requests;
    aState.counters["requests_per_s"] = requests / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    std::string dir = TempDir();
    Nginx nginx;
    if (!nginx.Start(dir, dir)) {
        fprintf(stderr, "nginx not available\n");
        return 1;
    }
    gNginxPort = nginx.Port();
    gNginxPid = nginx.Pid();

    uint32_t loopback = htonl(INADDR_LOOPBACK);
    ILibWebServer_Config config{};
    config.bindAddressCount = 1;
    config.bindAddresses = &loopback;
    ILibBaseChain_t* chain = ILibCreateChain();
    ILibWebServer_ServerToken server = ILibWebServer_Create(chain, &config, sOnSession, nullptr);
    gOurPort = (uint16_t)ILibWebServer_GetPortNumber(server);
    std::thread loop([chain] { ILibStartChain(chain); });

    struct {
        const char* name;
        bool ours;
        Tool tool;
    } runs[] = {{"BM_Ours_Wrk", true, kWrk}, {"BM_Nginx_Wrk", false, kWrk}, {"BM_Ours_Ab", true, kAb},
                {"BM_Nginx_Ab", false, kAb}};
    for (const auto& r : runs) {
        bool ours = r.ours;
        Tool tool = r.tool;
        benchmark::RegisterBenchmark(r.name, [ours, tool](benchmark::State& s) { Run(s, ours, tool); })
            ->Iterations(1)
            ->Repetitions(5)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    std::vector<char*> args = InterleavedArgs(argc, argv);
    int count = (int)args.size() - 1;
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    ILibStopChain(chain);
    loop.join();
    nginx.Stop();
    std::string cleanup = "rm -rf '" + dir + "'";
    return system(cleanup.c_str()) == 0 ? 0 : 1;
}
