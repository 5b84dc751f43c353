// Streams one published 1 GiB file to curl over loopback from our HTTP server
// and from nginx (sendfile on, the same 256 KiB socket send buffer), then the
// same file published through a push controller (file stream, streaming
// agents): the whole file to curl and 64 curl range readers at once (each its
// own 16 MiB range), each round alternated with nginx's, and the heap each of
// 64 open streaming sessions holds. Server CPU is the time on CPU of the
// server's threads in nanoseconds (/proc/<pid>/task/*/schedstat): nginx's
// threads; our event-loop thread; for the push controller every thread of
// this process but the main one, which only starts the readers. Reported:
// medians over the pairs of MB/s, wall time and server CPU per GB, and the
// median and quartiles of the pairs' push-to-nginx ratios.
// Usage: bench_HttpServer [size-in-MiB (1024)] [pairs (5)]
#include "HttpBenchSupport.h"

#include "UPnP/ControlPoint/MediaRenderer/PushControllerModule.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/ILib/ILibChain.h"
#include "platform/ILib/ILibWebServer.h"
#include "platform/zo/zoMediaInfo.h"

#include <malloc.h>

#include <fcntl.h>
#include <sys/syscall.h>

#include <algorithm>
#include <atomic>
#include <sys/stat.h>
#include <vector>

using namespace httpbench;

namespace {

struct Published {
    int fd;
    uint64_t size;
};

void sOnReceive(ILibWebServer_Session* session, int interrupted, packetheader*, char*, int* begin, int end, int done)
{
    if (interrupted || !done)
        return;
    *begin = end;
    Published* file = static_cast<Published*>(ILibWebServerSession_GetPresentationModule(session));
    packetheader* answer = ILibCreateEmptyPacket();
    ILibSetStatusCode(answer, 200, "OK");
    ILibAddHeader(answer, "Content-Type", "application/octet-stream");
    ILibAddHeader(answer, "Content-Length", std::to_string(file->size).c_str());
    ILibWebServer_StreamHeader(session, answer, 0);
    ILibWebServer_StreamFile(session, file->fd, 0, file->size, 1);
}

void sOnSession(ILibWebServer_Session* session, void*)
{
    ILibWebServerSession_SetOnSessionReceive(session, sOnReceive, nullptr);
}

const unsigned kSendBuffer = 262144;

struct Run {
    double seconds;
    double serverCpu; // seconds
    double curlCpu;
    uint64_t bytes;
};

// Server CPU in seconds from a nanosecond counter.
template <typename NsFn>
double sSeconds(NsFn aServerNs)
{
    return (double)aServerNs() / 1e9;
}

// One curl download; the server's CPU is measured by aServerNs().
template <typename NsFn>
Run sCurl(const std::string& url, NsFn aServerNs)
{
    double cpu0 = sSeconds(aServerNs);
    double child0 = ChildrenCpu();
    double t0 = Now();
    std::string command = "curl -s -o /dev/null -w '%{size_download}' '" + url + "'";
    FILE* f = popen(command.c_str(), "r");
    char buffer[64] = {0};
    size_t n = fread(buffer, 1, sizeof buffer - 1, f);
    buffer[n] = 0;
    pclose(f);
    Run r;
    r.seconds = Now() - t0;
    r.serverCpu = sSeconds(aServerNs) - cpu0;
    r.curlCpu = ChildrenCpu() - child0;
    r.bytes = strtoull(buffer, nullptr, 10);
    return r;
}

double Median(std::vector<double> aValues)
{
    if (aValues.empty())
        return 0;
    std::sort(aValues.begin(), aValues.end());
    size_t n = aValues.size();
    return n % 2 == 1 ? aValues[n / 2] : (aValues[n / 2 - 1] + aValues[n / 2]) / 2;
}

// The first (1) or third (3) quartile, by linear interpolation.
double Quartile(std::vector<double> aValues, int aWhich)
{
    if (aValues.empty())
        return 0;
    std::sort(aValues.begin(), aValues.end());
    double at = (double)(aValues.size() - 1) * aWhich / 4.0;
    size_t low = (size_t)at;
    size_t high = std::min(low + 1, aValues.size() - 1);
    return aValues[low] + (aValues[high] - aValues[low]) * (at - (double)low);
}

double CpuPerGB(const Run& r)
{
    return r.serverCpu / ((double)r.bytes / 1e9);
}

void sReport(const char* who, const std::vector<Run>& runs)
{
    std::vector<double> rate, seconds, server, curl;
    uint64_t bytes = runs[0].bytes;
    for (const Run& r : runs) {
        double gb = (double)r.bytes / 1e9;
        rate.push_back((double)r.bytes / 1e6 / r.seconds);
        seconds.push_back(r.seconds);
        server.push_back(CpuPerGB(r));
        curl.push_back(r.curlCpu / gb);
    }
    printf("%-8s %8.1f MB/s  %6.3f s  server CPU %6.3f s/GB  curl CPU %6.3f s/GB  (%llu bytes, median of %zu)\n", who,
           Median(rate), Median(seconds), Median(server), Median(curl), (unsigned long long)bytes, runs.size());
}

// The medians of the pairs' ratios (ours to nginx's): server CPU per GB and wall time.
void sReportRatios(const char* what, const std::vector<Run>& ours, const std::vector<Run>& nginx)
{
    std::vector<double> cpu, wall;
    for (size_t i = 0; i < ours.size() && i < nginx.size(); ++i) {
        if (CpuPerGB(nginx[i]) > 0)
            cpu.push_back(CpuPerGB(ours[i]) / CpuPerGB(nginx[i]));
        if (nginx[i].seconds > 0)
            wall.push_back(ours[i].seconds / nginx[i].seconds);
    }
    printf("%-8s to nginx: server CPU per GB %.2fx, wall time %.2fx (median of %zu pairs)\n", what, Median(cpu),
           Median(wall), cpu.size());
    // The spread of the pairs: on a shared machine one pair's wall ratio moves by a tenth.
    printf("%-8s           quartiles of the pairs: server CPU %.2f-%.2fx, wall time %.2f-%.2fx\n", "",
           Quartile(cpu, 1), Quartile(cpu, 3), Quartile(wall, 1), Quartile(wall, 3));
}

// Every range reader at once, each on its own aRange bytes; wall time and CPU.
template <typename NsFn>
Run sRangeReaders(const std::string& url, int aReaders, uint64_t aRange, NsFn aServerNs)
{
    double cpu0 = sSeconds(aServerNs);
    double child0 = ChildrenCpu();
    double t0 = Now();
    std::vector<pid_t> pids;
    for (int i = 0; i < aReaders; ++i) {
        std::string range = std::to_string(i * aRange) + "-" + std::to_string((i + 1) * aRange - 1);
        pid_t pid = fork();
        if (pid == 0) {
            execlp("curl", "curl", "-s", "-o", "/dev/null", "-r", range.c_str(), url.c_str(), (char*)nullptr);
            _exit(127);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids)
        waitpid(pid, nullptr, 0);
    Run r;
    r.seconds = Now() - t0;
    r.serverCpu = sSeconds(aServerNs) - cpu0;
    r.curlCpu = ChildrenCpu() - child0;
    r.bytes = aRange * (uint64_t)aReaders;
    return r;
}

// CPU (ns) of this process's threads but the calling one.
uint64_t sStackNs()
{
    static const pid_t self = (pid_t)syscall(SYS_gettid);
    return ThreadsRunNs(getpid(), self);
}

size_t sHeapInUse()
{
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Heap held per open streaming session: aCount slow readers kept open.
double sHeapPerSession(PushControllerModule& aModule, const std::string& url, int aCount)
{
    size_t before = sHeapInUse();
    std::vector<pid_t> pids;
    for (int i = 0; i < aCount; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            execlp("curl", "curl", "-s", "--limit-rate", "1k", "-o", "/dev/null", url.c_str(), (char*)nullptr);
            _exit(127);
        }
        pids.push_back(pid);
    }
    for (int i = 0; i < 1000 && aModule.GetAgentCount() < (unsigned)aCount; ++i)
        usleep(10000);
    usleep(500000);
    size_t during = sHeapInUse();
    unsigned agents = aModule.GetAgentCount();
    for (pid_t pid : pids) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    for (int i = 0; i < 500 && aModule.GetAgentCount() != 0; ++i)
        usleep(10000);
    return agents != 0 ? (double)(during > before ? during - before : 0) / agents : 0.0;
}

} // namespace

int main(int argc, char** argv)
{
    uint64_t mib = argc > 1 ? strtoull(argv[1], nullptr, 10) : 1024;
    int rounds = argc > 2 ? atoi(argv[2]) : 5;
    if (rounds < 1)
        rounds = 1;
    std::string dir = TempDir();
    std::string path = dir + "/media.bin";
    if (!WriteMediaFile(path, mib))
        return 1;
    Published file{open(path.c_str(), O_RDONLY), mib << 20};

    ILibBaseChain_t* chain = ILibCreateChain();
    uint32_t loopback = htonl(INADDR_LOOPBACK);
    ILibWebServer_Config config{};
    config.bindAddressCount = 1;
    config.bindAddresses = &loopback;
    config.sendBufferSize = kSendBuffer;
    ILibWebServer_ServerToken server = ILibWebServer_Create(chain, &config, sOnSession, &file);
    uint16_t port = ILibWebServer_GetPortNumber(server);
    std::atomic<pid_t> loopTid{0};
    std::thread loop([chain, &loopTid] {
        loopTid = (pid_t)syscall(SYS_gettid);
        ILibStartChain(chain);
    });

    Nginx nginx;
    bool haveNginx = nginx.Start(dir, dir, kSendBuffer);

    // Warm the page cache once.
    sCurl("http://127.0.0.1:" + std::to_string(port) + "/media.bin", [] { return (uint64_t)0; });
    const std::string nginxURL = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/media.bin";
    auto nginxNs = [&] { return ThreadsRunNs(nginx.Pid()); };
    std::vector<Run> ours, theirs;
    for (int i = 0; i < rounds; ++i) {
        ours.push_back(sCurl("http://127.0.0.1:" + std::to_string(port) + "/media.bin",
                             [&] { return TaskRunNs(getpid(), loopTid.load()); }));
        if (haveNginx)
            theirs.push_back(sCurl(nginxURL, nginxNs));
    }
    printf("Serving %llu MiB to curl over loopback:\n", (unsigned long long)mib);
    sReport("ondex", ours);
    if (haveNginx) {
        sReport("nginx", theirs);
        sReportRatios("ondex", ours, theirs);
    } else {
        printf("nginx    not available\n");
    }

    // The push controller on the same file.
    std::string configDir = dir + "/config";
    mkdir(configDir.c_str(), 0700);
    FILE* cp = fopen((configDir + "/ConfigPath.ini").c_str(), "w");
    fputs("[ConfigPath]\nReadOnly=.\nReadWrite=.\n", cp);
    fclose(cp);
    FILE* st = fopen((configDir + "/Stack.ini").c_str(), "w");
    fputs("[upnp]\nallip=1\n[WebServer]\nMaxSessions=256\nMaxSessionsPerPeer=256\n[Streaming]\nSendBufferSize=262144\n",
          st);
    fclose(st);
    setenv("ONDEX_CONFIG_PATH", configDir.c_str(), 1);
    {
        UPnPStack stack("Stack.ini");
        PushControllerModule* push = new PushControllerModule(&stack, nullptr, nullptr, "Stack.ini", 16, "Push");
        if (!stack.start()) {
            printf("push     stack did not start\n");
        } else {
            zoMediaInfo info;
            info.Set("mt", "application/octet-stream");
            zoCString uri = push->CreateResourceURI(PushControllerModule::resource_uri, "127.0.0.1", 0, nullptr,
                                                    path.c_str(), "", "", nullptr, nullptr, nullptr, &info, 0);
            std::string url = uri.c_str();
            sCurl(url, [] { return (uint64_t)0; });
            std::vector<Run> pushed, nginxWhole;
            for (int i = 0; i < rounds; ++i) {
                pushed.push_back(sCurl(url, sStackNs));
                if (haveNginx)
                    nginxWhole.push_back(sCurl(nginxURL, nginxNs));
            }
            printf("The whole file through the push controller, rounds alternated with nginx:\n");
            sReport("push", pushed);
            if (haveNginx) {
                sReport("nginx", nginxWhole);
                sReportRatios("push", pushed, nginxWhole);
            }

            const int readers = 64;
            uint64_t range = (mib << 20) / readers;
            printf("%d curl range readers at once, %llu bytes each:\n", readers, (unsigned long long)range);
            std::vector<Run> pushRanges, nginxRanges;
            for (int i = 0; i < rounds; ++i) {
                pushRanges.push_back(sRangeReaders(url, readers, range, sStackNs));
                if (haveNginx)
                    nginxRanges.push_back(sRangeReaders(nginxURL, readers, range, nginxNs));
            }
            sReport("push", pushRanges);
            if (haveNginx) {
                sReport("nginx", nginxRanges);
                sReportRatios("push", pushRanges, nginxRanges);
            }
            printf("heap per streaming session at %d sessions: %.0f bytes\n", readers,
                   sHeapPerSession(*push, url, readers));
            stack.stop();
        }
    }
    unsetenv("ONDEX_CONFIG_PATH");

    nginx.Stop();
    ILibStopChain(chain);
    loop.join();
    close(file.fd);
    unlink(path.c_str());
    std::string cleanup = "rm -rf '" + dir + "'";
    return system(cleanup.c_str()) == 0 ? 0 : 1;
}
