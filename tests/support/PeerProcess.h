#ifndef TESTS_SUPPORT_PEERPROCESS_H
#define TESTS_SUPPORT_PEERPROCESS_H

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// One scripted Python peer of tests/peers/ run as a child process. Its script
// is written to a private folder; the peer records each request it receives
// there as a JSON line and announces its port with "PORT <n>" on its output.
// The peer ends with this object.
class PeerProcess {
public:
    struct Record {
        int connection;  // 1, 2, ... in accepting order (0 when not recorded)
        std::string raw; // head and body bytes as received
    };

    PeerProcess() = default;
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Runs "python3 tests/peers/<aPeer> <aScriptOption> <script> --record <file>
    // <aArguments...>". False (with Error()) when it cannot start.
    bool Start(const std::string& aPeer, const std::string& aScriptOption, const std::string& aScriptJson,
               const std::vector<std::string>& aArguments = {});
    void Stop();

    uint16_t Port() const { return mPort; }
    const std::string& Error() const { return mError; }

    // Writes one line to the peer and returns the line it answers with (empty
    // when none came within aTimeoutMs).
    std::string Command(const std::string& aLine, int aTimeoutMs = 5000);

    // The requests recorded so far, in arrival order.
    std::vector<Record> Records() const;
    // Waits (at most aTimeoutMs) until at least aCount requests were recorded.
    bool WaitForRecords(size_t aCount, int aTimeoutMs) const;

    // JSON text of a string (quotes and escapes), for building scripts.
    static std::string Quote(const std::string& aText);

private:
    bool ReadLine(std::string& aLine, int aTimeoutMs);

    pid_t mPid = -1;
    int mStdin = -1;
    int mStdout = -1;
    uint16_t mPort = 0;
    std::string mDir;
    std::string mScript;
    std::string mRecord;
    std::string mError;
    std::string mPending;
};

#endif
