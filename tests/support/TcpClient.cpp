/*
 * Drives real sockets from the test side: a client that connects, sends and reads against a
 * deadline, free functions that work on a raw descriptor, and a runner for shell commands.
 * ReadUntil does the receiving for the other read methods and keeps the bytes past a match in
 * mPending, so one receive can serve several calls. Once a receive reports the end of the stream
 * or an error, mClosed stays set and later reads return without touching the socket.
 */
#include "TcpClient.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

TcpClient::~TcpClient()
{
    Close();
}

bool TcpClient::Connect(uint16_t aPort, int aReceiveBuffer)
{
    return Connect("127.0.0.1", aPort, aReceiveBuffer);
}

bool TcpClient::Connect(const std::string& aHost, uint16_t aPort, int aReceiveBuffer)
{
    mFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (mFd < 0)
        return false;
    // Set before connecting, because TCP settles its window scale during the handshake.
    if (aReceiveBuffer > 0)
        setsockopt(mFd, SOL_SOCKET, SO_RCVBUF, &aReceiveBuffer, sizeof aReceiveBuffer);
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(aPort);
    if (inet_pton(AF_INET, aHost.c_str(), &a.sin_addr) != 1)
        return false;
    return connect(mFd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

bool TcpClient::Send(const std::string& aData)
{
    size_t sent = 0;
    while (sent < aData.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE
        // would by default end the test process.
        ssize_t n = send(mFd, aData.data() + sent, aData.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += (size_t)n;
    }
    return true;
}

// With an empty aUntil nothing is searched for, so the loop ends only on the deadline, a failed
// poll or a closed peer, and returns whatever was gathered.
std::string TcpClient::ReadUntil(const std::string& aUntil, int aTimeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
    std::string got;
    got.swap(mPending);
    for (;;) {
        if (!aUntil.empty()) {
            size_t at = got.find(aUntil);
            if (at != std::string::npos) {
                // For "ab\r\ncd" and the marker "\r\n" the match is at 2: the caller gets the
                // first four bytes and "cd" waits for the next read.
                mPending = got.substr(at + aUntil.size());
                got.resize(at + aUntil.size());
                return got;
            }
        }
        // Worked out again on each pass, so a peer that trickles bytes can't stretch the wait past
        // aTimeoutMs.
        int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                       .count();
        if (left <= 0 || mClosed)
            return got;
        pollfd p{mFd, POLLIN, 0};
        if (poll(&p, 1, left) <= 0)
            return got;
        char buffer[65536];
        ssize_t n = recv(mFd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            mClosed = true;
            return got;
        }
        got.append(buffer, (size_t)n);
    }
}

std::string TcpClient::ReadAll(int aTimeoutMs)
{
    return ReadUntil(std::string(), aTimeoutMs);
}

std::string TcpClient::ReadFor(int aTimeoutMs)
{
    return ReadUntil(std::string(), aTimeoutMs);
}

void TcpClient::Close()
{
    if (mFd >= 0)
        close(mFd);
    mFd = -1;
}

void TcpClient::Reset()
{
    if (mFd < 0)
        return;
    // Linger on with a time of zero makes close drop unsent data and send RST instead of the usual
    // FIN.
    linger l{1, 0};
    setsockopt(mFd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    Close();
}

std::string RunCommand(const std::string& aCommand, int* aStatus)
{
    std::string out;
    FILE* f = popen(aCommand.c_str(), "r");
    if (f == nullptr) {
        if (aStatus)
            *aStatus = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    int status = pclose(f);
    // A command ended by a signal has no exit status and is reported as -1, like a failed popen.
    if (aStatus)
        *aStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

int ConnectFrom(const char* aSource, uint16_t aPort, int aReceiveBuffer)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (aReceiveBuffer > 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &aReceiveBuffer, sizeof aReceiveBuffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, aSource, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(aPort);
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding first fixes the source address; the local port is left at 0, so the system picks a
    // free one. The caller owns the returned descriptor.
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int aFd, const std::string& aData)
{
    size_t sent = 0;
    while (sent < aData.size()) {
        ssize_t n = send(aFd, aData.data() + sent, aData.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += (size_t)n;
    }
    return true;
}
