#ifndef TESTS_SUPPORT_MINIDLNA_H
#define TESTS_SUPPORT_MINIDLNA_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include <sys/types.h>

// Debian's minidlna media server on loopback for tests, with its own temporary
// configuration, database and media folder (a small WAV and a small PNG are
// generated there). Start() waits until its HTTP port answers; the server is
// stopped by its process ID.
//
//   MiniDlna server;
//   if (!server.Start())
//       GTEST_SKIP() << server.Error();
//   ... fetch server.DescriptionUrl() ...
class MiniDlna {
public:
    struct Options {
        int notifyInterval = 900;            // seconds between its SSDP alive messages
        std::string listeningIp = "127.0.0.1";
        std::string networkInterface = "lo";
        std::string friendlyName = "Ondex test server";
        int startTimeoutMs = 10000;
        // More files for the media folder: path below it (sub-folders are
        // made) and content.
        std::vector<std::pair<std::string, std::string>> mediaFiles;
    };

    MiniDlna();
    ~MiniDlna();
    MiniDlna(const MiniDlna&) = delete;
    MiniDlna& operator=(const MiniDlna&) = delete;

    static bool Installed();
    // False with a message in Error() when minidlna is not installed or does not start.
    bool Start();
    bool Start(const Options& aOptions);
    void Stop();

    uint16_t Port() const { return mPort; }
    pid_t Pid() const { return mPid; }
    std::string BaseUrl() const; // "http://127.0.0.1:<port>"
    std::string DescriptionUrl() const { return BaseUrl() + "/rootDesc.xml"; }
    const std::string& MediaDir() const { return mMediaDir; }
    const std::string& Error() const { return mError; }

    // Waits until the media scan has put at least one item in its database (bounded).
    bool WaitForScan(int aTimeoutMs = 10000) const;

private:
    pid_t mPid = -1;
    uint16_t mPort = 0;
    std::string mDir;
    std::string mMediaDir;
    std::string mError;
    std::string mListeningIp;
};

#endif
