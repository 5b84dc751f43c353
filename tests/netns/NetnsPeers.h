#ifndef TESTS_NETNS_NETNSPEERS_H
#define TESTS_NETNS_NETNSPEERS_H

// Child processes (third-party devices) and shell steps of the namespace
// tests. Header-only: included by the tests of this folder alone. The media
// server has its own launcher, tests/support/MiniDlna.h.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace netns {

// Runs a shell command; its output goes to the test log.
inline int Shell(const std::string& aCommand)
{
    int rc = system(aCommand.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// True inside the network namespace that run-in-netns.sh made, which names
// the namespace it came from in ONDEX_OUTER_NETNS: only there may a test
// change links, addresses and routes.
inline bool InOwnNamespace()
{
    const char* outer = getenv("ONDEX_OUTER_NETNS");
    char self[64] = "";
    ssize_t length = readlink("/proc/self/ns/net", self, sizeof(self) - 1);
    return outer != nullptr && outer[0] != '\0' && length > 0 && std::string(self, (size_t)length) != outer;
}

// Runs a shell step when it goes out of scope, however the test ends.
class ShellAtEnd {
public:
    explicit ShellAtEnd(std::string aCommand) : mCommand(std::move(aCommand)) {}
    ShellAtEnd(const ShellAtEnd&) = delete;
    ShellAtEnd& operator=(const ShellAtEnd&) = delete;
    ~ShellAtEnd() { Shell(mCommand); }

private:
    std::string mCommand;
};

inline std::string TempDir()
{
    char pattern[] = "/tmp/ondex-netns-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir != nullptr ? dir : "";
}

inline std::string ReadFile(const std::string& aPath)
{
    std::ifstream in(aPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A child process with its output in a log file; ended by its process ID.
class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() { Stop(SIGKILL); }

    bool Start(const std::vector<std::string>& aArguments, const std::string& aLog)
    {
        mLog = aLog;
        std::vector<char*> argv; // built before fork: the child only execs
        for (const std::string& a : aArguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t parent = getpid();
        mPid = fork();
        if (mPid == 0) {
            // Ends with the test process, even when that one is killed.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(127);
            int fd = open(aLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
                close(fd);
            }
            execvp(argv[0], argv.data());
            _exit(127);
        }
        return mPid > 0;
    }
    bool Running()
    {
        if (mPid <= 0)
            return false;
        int status;
        pid_t done = waitpid(mPid, &status, WNOHANG);
        if (done == mPid) {
            mPid = -1;
            ReportOwnAbort(status);
            return false;
        }
        return true;
    }
    // Sends the signal and waits (at most 5 s, then SIGKILL) for the end.
    void Stop(int aSignal = SIGTERM)
    {
        if (mPid <= 0)
            return;
        kill(mPid, aSignal);
        for (int i = 0; i < 100; ++i) {
            if (!Running())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
        mPid = -1;
    }
    std::string Log() const { return ReadFile(mLog); }

    // The line that tests/netns/run-suite.py looks for: a peer that ended on
    // its own failed assertion (gmediarender's LastChange collector has one
    // that a race between its player and action threads trips), so that the
    // test that met it is run once more.
    static constexpr const char* kOwnAbortMarker = "netns: peer aborted on its own assertion: ";

private:
    void ReportOwnAbort(int aStatus) const
    {
        if (!WIFSIGNALED(aStatus) || WTERMSIG(aStatus) != SIGABRT)
            return;
        std::string assertion = "SIGABRT";
        std::istringstream log(Log());
        for (std::string line; std::getline(log, line);) {
            if (line.find("Assertion") != std::string::npos && line.find("failed") != std::string::npos) {
                assertion = line;
                break;
            }
        }
        printf("%s%s\n", kOwnAbortMarker, assertion.c_str());
        fflush(stdout);
    }

    pid_t mPid = -1;
    std::string mLog;
};

inline bool Installed(const char* aPath)
{
    return access(aPath, X_OK) == 0;
}

} // namespace netns

#endif
