// 10,000 small GETs from our HTTP client to nginx on loopback, once over
// kept-alive connections and once to a location that closes after each answer;
// also to our own server kept alive (on an event loop and thread of its own,
// as nginx has its own process). Reports requests per second and the client's
// CPU: its loop thread and the thread that sends, not the server's thread.
// Usage: bench_HttpClient [requests (10000)]
#include "HttpBenchSupport.h"

#include "platform/ILib/ILibChain.h"
#include "platform/ILib/ILibWebClient.h"
#include "platform/ILib/ILibWebServer.h"

#include <atomic>
#include <ctime>
#include <pthread.h>
#include <condition_variable>
#include <mutex>

using namespace httpbench;

namespace {

// Times batches of GETs from one web client against nginx keeping connections, nginx closing them
// and a server in this process. main gives the client's chain and the server's chain a loop thread
// each, then calls sRun once per target, one after another. sRun queues its whole batch without
// waiting for answers; they come back through sOnAnswer, which counts them in the run's Counter
// under its mutex and wakes sRun at the last one. gClientLoopClock has to be set before the first
// sRun, which reads it at both ends of the batch.
struct Counter {
    std::mutex mutex;
    std::condition_variable cv;
    int done = 0;
    int failed = 0;
    int target = 0;
};

void sOnAnswer(ILibWebClient_StateObject, int, packetheader* header, char*, int*, int, int done, void* user1, void*,
               int*)
{
    if (!done)
        return;
    Counter* c = static_cast<Counter*>(user1);
    std::lock_guard<std::mutex> lock(c->mutex);
    ++c->done;
    // Failed answers count in done too, so a batch with errors still reaches target: 3 failures in
    // 10,000 print as 10000 done, 3 failed.
    if (header == nullptr || header->StatusCode != 200)
        ++c->failed;
    if (c->done == c->target)
        c->cv.notify_all();
}

void sOnReceive(ILibWebServer_Session* session, int interrupted, packetheader*, char*, int* begin, int end, int done)
{
    if (interrupted || !done)
        return;
    *begin = end;
    packetheader* answer = ILibCreateEmptyPacket();
    ILibSetStatusCode(answer, 200, "OK");
    // Must equal the length given to ILibWebServer_StreamBody: 11 characters and the newline. On a
    // kept-alive connection the client finds the end of the answer by it.
    ILibAddHeader(answer, "Content-Length", "12");
    ILibWebServer_StreamHeader(session, answer, 0);
    ILibWebServer_StreamBody(session, const_cast<char*>("hello world\n"), 12, 1, 1);
}

void sOnSession(ILibWebServer_Session* session, void*)
{
    ILibWebServerSession_SetOnSessionReceive(session, sOnReceive, nullptr);
}

clockid_t gClientLoopClock;

double ThreadCpu(clockid_t aClock)
{
    timespec t{};
    clock_gettime(aClock, &t);
    return (double)t.tv_sec + t.tv_nsec / 1e9;
}

// The client's CPU: its loop thread's and this thread's.
double ClientCpu()
{
    // The second clock is the calling thread's, so this has to run on the thread that sends.
    return ThreadCpu(gClientLoopClock) + ThreadCpu(CLOCK_THREAD_CPUTIME_ID);
}

void sRun(const char* label, ILibWebClient_Module* client, uint16_t port, const std::string& path, int count)
{
    Counter counter;
    counter.target = count;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string host = "127.0.0.1:" + std::to_string(port);
    double cpu0 = ClientCpu();
    double t0 = Now();
    for (int i = 0; i < count; ++i) {
        packetheader* p = ILibCreateEmptyPacket();
        ILibSetDirective(p, "GET", -1, path.c_str(), -1);
        ILibAddHeader(p, "Host", host.c_str());
        ILibWebClient_PipelineRequestSafe(nullptr, client, &a, p, sOnAnswer, &counter, nullptr, 0);
    }
    std::unique_lock<std::mutex> lock(counter.mutex);
    // The predicate is tested before sleeping, so answers that all arrived while requests were
    // still being queued are not missed, and a count of 0 returns at once. After 120 seconds the
    // wait gives up and the rate is worked out from the answers that came. The lock is held until
    // sRun returns, which keeps done and failed steady while they are printed.
    counter.cv.wait_for(lock, std::chrono::seconds(120), [&] { return counter.done == counter.target; });
    double seconds = Now() - t0;
    printf("%-34s %8.0f requests/s  (%d done, %d failed, %.2f s, client CPU %.2f s)\n", label,
           counter.done / seconds, counter.done, counter.failed, seconds, ClientCpu() - cpu0);
}

} // namespace

int main(int argc, char** argv)
{
    int count = argc > 1 ? atoi(argv[1]) : 10000;
    std::string dir = TempDir();
    {
        std::ofstream f(dir + "/small.txt");
        f << "hello world\n";
    }
    ILibBaseChain_t* chain = ILibCreateChain();
    ILibWebClient_Config config{};
    config.answerTimeoutSeconds = 60;
    ILibWebClient_Module* client = ILibCreateWebClient(chain, &config);
    uint32_t loopback = htonl(INADDR_LOOPBACK);
    ILibWebServer_Config serverConfig{};
    serverConfig.bindAddressCount = 1;
    serverConfig.bindAddresses = &loopback;
    // A separate chain puts the server's work on a thread that ClientCpu does not read.
    ILibBaseChain_t* serverChain = ILibCreateChain();
    ILibWebServer_ServerToken server = ILibWebServer_Create(serverChain, &serverConfig, sOnSession, nullptr);
    std::thread loop([chain] { ILibStartChain(chain); });
    std::thread serverLoop([serverChain] { ILibStartChain(serverChain); });
    if (pthread_getcpuclockid(loop.native_handle(), &gClientLoopClock) != 0)
        return 1;

    Nginx nginx;
    if (nginx.Start(dir, dir)) {
        sRun("nginx, kept alive", client, nginx.Port(), "/small.txt", count);
        sRun("nginx, closed after each answer", client, nginx.Port(), "/close/small.txt", count);
    } else {
        printf("nginx not available\n");
    }
    // The path is arbitrary here: sOnReceive gives the same answer whatever is asked.
    sRun("ondex server, kept alive", client, ILibWebServer_GetPortNumber(server), "/small", count);

    nginx.Stop();
    ILibStopChain(chain);
    loop.join();
    ILibStopChain(serverChain);
    serverLoop.join();
    std::string cleanup = "rm -rf '" + dir + "'";
    return system(cleanup.c_str()) == 0 ? 0 : 1;
}
