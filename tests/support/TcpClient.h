#ifndef TESTS_SUPPORT_TCPCLIENT_H
#define TESTS_SUPPORT_TCPCLIENT_H

#include <cstdint>
#include <string>

// A blocking loopback TCP client for tests, every wait bounded.
class TcpClient {
public:
    TcpClient() = default;
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    bool Connect(uint16_t aPort, int aReceiveBuffer = 0); // 127.0.0.1
    bool Connect(const std::string& aHost, uint16_t aPort, int aReceiveBuffer = 0); // dotted IPv4
    bool Send(const std::string& aData);
    // Reads until aUntil appears in what was read (or the peer closes, or aTimeoutMs passes).
    std::string ReadUntil(const std::string& aUntil, int aTimeoutMs = 3000);
    // Reads until the peer closes (or aTimeoutMs passes).
    std::string ReadAll(int aTimeoutMs = 3000);
    // Reads what arrives within aTimeoutMs.
    std::string ReadFor(int aTimeoutMs);
    bool PeerClosed() const { return mClosed; }
    void Close();
    void Reset(); // closes with RST
    int Fd() const { return mFd; }

private:
    int mFd = -1;
    bool mClosed = false;
    std::string mPending;
};

// A blocking loopback connection from a chosen source address (127.0.0.0/8),
// or -1; aReceiveBuffer, when above 0, is its receive buffer.
int ConnectFrom(const char* aSource, uint16_t aPort, int aReceiveBuffer = 0);
// Sends all of aData on a blocking socket; false when the peer is gone.
bool SendAll(int aFd, const std::string& aData);

// Runs a shell command, returns its standard output; *aStatus gets the exit status.
std::string RunCommand(const std::string& aCommand, int* aStatus = nullptr);

#endif
