#ifndef BENCH_HTTPBENCHSUPPORT_H
#define BENCH_HTTPBENCHSUPPORT_H

// Shared by the HTTP benchmarks: a temporary folder, nginx on loopback with a
// temporary configuration, process CPU readings.

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <dirent.h>
#include <fcntl.h>
#include <vector>

namespace httpbench {

inline double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double SelfCpu()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return (double)u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + (double)u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

inline double ChildrenCpu()
{
    rusage u;
    getrusage(RUSAGE_CHILDREN, &u);
    return (double)u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + (double)u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// utime + stime of a running process, seconds.
inline double ProcessCpu(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t at = s.rfind(')');
    if (at == std::string::npos)
        return 0;
    // Fields after the command: state(3) ... utime(14) stime(15).
    const char* p = s.c_str() + at + 2;
    long long v[13] = {0};
    char state;
    if (sscanf(p, "%c %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld", &state, &v[0], &v[1], &v[2],
               &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11]) < 13)
        return 0;
    return (double)(v[10] + v[11]) / (double)sysconf(_SC_CLK_TCK);
}

// utime + stime of one thread (task) of a process, seconds.
inline double TaskCpu(pid_t pid, pid_t tid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t at = s.rfind(')');
    if (at == std::string::npos)
        return 0;
    const char* p = s.c_str() + at + 2;
    long long v[13] = {0};
    char state;
    if (sscanf(p, "%c %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld", &state, &v[0], &v[1], &v[2],
               &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11]) < 13)
        return 0;
    return (double)(v[10] + v[11]) / (double)sysconf(_SC_CLK_TCK);
}

// The sum of TaskCpu over every thread of a process, seconds.
inline double ThreadsCpu(pid_t pid)
{
    double total = 0;
    std::string dir = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                total += TaskCpu(pid, (pid_t)atoi(e->d_name));
        closedir(d);
    }
    return total;
}

// Nanoseconds a thread (task) of a process ran on a CPU (the first field of
// its schedstat); 0 when it cannot be read.
inline uint64_t TaskRunNs(pid_t pid, pid_t tid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/schedstat");
    unsigned long long ns = 0;
    f >> ns;
    return ns;
}

// The sum of TaskRunNs over the threads of a process, but aExcept (0: none).
inline uint64_t ThreadsRunNs(pid_t pid, pid_t aExcept = 0)
{
    uint64_t total = 0;
    std::string dir = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.' && (pid_t)atoi(e->d_name) != aExcept)
                total += TaskRunNs(pid, (pid_t)atoi(e->d_name));
        closedir(d);
    }
    return total;
}

inline uint16_t FreePort()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

inline std::string TempDir()
{
    char dir[] = "/tmp/httpbenchXXXXXX";
    return mkdtemp(dir) != nullptr ? dir : "";
}

inline bool WaitForPort(uint16_t port, int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(s);
        if (ok)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// nginx serving aRoot on 127.0.0.1: "/" keeps connections alive, "/close/"
// closes after each answer, "/return200" answers "hello world\n" from memory.
// aSendBuffer, when not 0, is the listening socket's send buffer
// ("listen ... sndbuf=").
class Nginx {
public:
    bool Start(const std::string& aRoot, const std::string& aWorkDir, unsigned aSendBuffer = 0)
    {
        if (access("/usr/sbin/nginx", X_OK) != 0)
            return false;
        mPort = FreePort();
        std::string conf = aWorkDir + "/nginx.conf";
        std::ofstream f(conf);
        f << "daemon off;\nmaster_process off;\nworker_processes 1;\nerror_log " << aWorkDir
          << "/error.log;\npid " << aWorkDir << "/nginx.pid;\nevents { worker_connections 256; }\n"
          << "http {\n  access_log off;\n  sendfile on;\n  tcp_nopush on;\n  keepalive_requests 1000000;\n"
          << "  client_body_temp_path " << aWorkDir << "/cb;\n  proxy_temp_path " << aWorkDir << "/px;\n"
          << "  fastcgi_temp_path " << aWorkDir << "/fc;\n  uwsgi_temp_path " << aWorkDir << "/uw;\n"
          << "  scgi_temp_path " << aWorkDir << "/sc;\n  default_type application/octet-stream;\n"
          << "  server {\n    listen 127.0.0.1:" << mPort
          << (aSendBuffer != 0 ? " sndbuf=" + std::to_string(aSendBuffer) : std::string()) << ";\n    root " << aRoot
          << ";\n"
          << "    location /close/ { keepalive_timeout 0; alias " << aRoot << "/; }\n"
          << "    location = /return200 { default_type text/plain; return 200 \"hello world\\n\"; }\n  }\n}\n";
        f.close();
        mPid = fork();
        if (mPid == 0) {
            execl("/usr/sbin/nginx", "nginx", "-c", conf.c_str(), "-p", aWorkDir.c_str(), (char*)nullptr);
            _exit(127);
        }
        return WaitForPort(mPort, 5000);
    }
    void Stop()
    {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
            mPid = -1;
        }
    }
    ~Nginx() { Stop(); }
    uint16_t Port() const { return mPort; }
    pid_t Pid() const { return mPid; }

private:
    pid_t mPid = -1;
    uint16_t mPort = 0;
};

// Writes a file of aMiB mebibytes of a fixed pattern; false when it cannot.
inline bool WriteMediaFile(const std::string& aPath, uint64_t aMiB)
{
    int fd = open(aPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = (char)(i * 131 + 7);
    bool ok = true;
    for (uint64_t i = 0; i < aMiB && ok; ++i)
        ok = write(fd, block.data(), block.size()) == (ssize_t)block.size();
    close(fd);
    return ok;
}

// One curl GET of aURL into anOutput ("/dev/null" or a file); answers the
// bytes it downloaded and adds the CPU it used to aCpu.
inline uint64_t CurlGet(const std::string& aURL, const std::string& anOutput, double& aCpu)
{
    double child0 = ChildrenCpu();
    std::string command = "curl -s -o '" + anOutput + "' -w '%{size_download}' '" + aURL + "'";
    FILE* f = popen(command.c_str(), "r");
    if (f == nullptr)
        return 0;
    char buffer[64] = {0};
    size_t n = fread(buffer, 1, sizeof buffer - 1, f);
    buffer[n] = 0;
    pclose(f);
    aCpu += ChildrenCpu() - child0;
    return strtoull(buffer, nullptr, 10);
}

// The arguments with random interleaving of repetitions put first: ours and
// the peer's runs alternate, and the caller's own flags, which follow, may
// still override it. Initialize Google Benchmark with these.
inline std::vector<char*> InterleavedArgs(int aArgc, char** aArgv)
{
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args;
    args.push_back(aArgv[0]);
    args.push_back(interleave);
    for (int i = 1; i < aArgc; ++i)
        args.push_back(aArgv[i]);
    args.push_back(nullptr);
    return args;
}

} // namespace httpbench

#endif
