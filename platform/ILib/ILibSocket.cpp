/*
 * Wraps the Linux calls for IPv4 TCP sockets that must not block the calling thread. Sockets from
 * connect, listen and accept are non-blocking and close-on-exec, and the caller owns them until
 * ILibSocket_Close. The transfer functions retry when a signal interrupts them and may move fewer
 * bytes than asked, so the caller continues from the returned count. "Would block" is 0 for the
 * two plain sends but -2 for file sending and receiving, where 0 already means the end of the
 * data.
 */
#include "platform/ILib/ILibSocket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/ip.h>
#include <netinet/tcp.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

int ILibSocket_Connect(const struct sockaddr_in* aDestination, int* aInProgress)
{
    *aInProgress = 0;
    int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    // Without TCP_NODELAY a small write could wait for the acknowledgement of earlier data.
    int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (connect(s, reinterpret_cast<const sockaddr*>(aDestination), sizeof(sockaddr_in)) == 0)
        return s;
    if (errno == EINPROGRESS) {
        *aInProgress = 1;
        return s;
    }
    // close may change errno, which the caller reads as the reason for the failure.
    int saved = errno;
    close(s);
    errno = saved;
    return -1;
}

int ILibSocket_ConnectResult(int aSocket)
{
    // Reading SO_ERROR also clears it, so a failure is reported once. While the connection is
    // still pending the result is 0 too, hence the wait for writability first.
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(aSocket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

int ILibSocket_Listen(uint32_t aAddress, uint16_t aPort, int aBacklog)
{
    int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    // Lets the port be bound again while old connections on it are still in TIME_WAIT.
    int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = aAddress;
    a.sin_port = htons(aPort);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, aBacklog) != 0) {
        int saved = errno;
        close(s);
        errno = saved;
        return -1;
    }
    return s;
}

int ILibSocket_Accept(int aListener, uint32_t* aPeerAddress, uint16_t* aPeerPort)
{
    sockaddr_in a;
    socklen_t length = sizeof a;
    // On Linux an accepted socket does not inherit the non-blocking state of its listener, so the
    // flags are given again.
    int s = accept4(aListener, reinterpret_cast<sockaddr*>(&a), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (s < 0)
        return -1;
    int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (aPeerAddress != nullptr)
        *aPeerAddress = a.sin_addr.s_addr;
    if (aPeerPort != nullptr)
        *aPeerPort = ntohs(a.sin_port);
    return s;
}

uint16_t ILibSocket_LocalPort(int aSocket)
{
    sockaddr_in a;
    socklen_t length = sizeof a;
    if (getsockname(aSocket, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        return 0;
    return ntohs(a.sin_port);
}

uint32_t ILibSocket_LocalAddress(int aSocket)
{
    sockaddr_in a;
    socklen_t length = sizeof a;
    if (getsockname(aSocket, reinterpret_cast<sockaddr*>(&a), &length) != 0 || a.sin_family != AF_INET)
        return 0;
    return a.sin_addr.s_addr;
}

ssize_t ILibSocket_Send(int aSocket, const char* aData, size_t aLength)
{
    for (;;) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error; SIGPIPE would end the process by
        // default.
        ssize_t n = send(aSocket, aData, aLength, MSG_NOSIGNAL);
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    }
}

ssize_t ILibSocket_SendVector(int aSocket, const struct iovec* aVector, int aCount, bool aMore)
{
    struct msghdr message = {};
    // The msghdr field is not const, though sendmsg only reads the pieces. A partial send may stop
    // in the middle of one.
    message.msg_iov = const_cast<struct iovec*>(aVector);
    message.msg_iovlen = (size_t)aCount;
    for (;;) {
        ssize_t n = sendmsg(aSocket, &message, MSG_NOSIGNAL | (aMore ? MSG_MORE : 0));
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    }
}

ssize_t ILibSocket_SendFile(int aSocket, int aFile, uint64_t* aOffset, size_t aLength)
{
    for (;;) {
        // sendfile advances this copy, so the caller's offset moves only when the call succeeds.
        off_t offset = (off_t)*aOffset;
        ssize_t n = sendfile(aSocket, aFile, &offset, aLength);
        if (n >= 0) {
            *aOffset = (uint64_t)offset;
            return n;
        }
        if (errno == EINTR)
            continue;
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? -2 : -1;
    }
}

ssize_t ILibSocket_Receive(int aSocket, char* aBuffer, size_t aLength)
{
    for (;;) {
        ssize_t n = recv(aSocket, aBuffer, aLength, 0);
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? -2 : -1;
    }
}

void ILibSocket_SetSendBufferSize(int aSocket, int aBytes)
{
    // Linux stops tuning the send buffer by itself once a size is set.
    if (aBytes > 0)
        setsockopt(aSocket, SOL_SOCKET, SO_SNDBUF, &aBytes, sizeof aBytes);
}

void ILibSocket_SetPriority(int aSocket, int aPriority)
{
    // Linux demands the CAP_NET_ADMIN capability for priorities outside 0 to 6.
    if (aPriority < 0)
        aPriority = 0;
    if (aPriority > 6)
        aPriority = 6;
    setsockopt(aSocket, SOL_SOCKET, SO_PRIORITY, &aPriority, sizeof aPriority);
}

void ILibSocket_Close(int aSocket)
{
    if (aSocket >= 0)
        close(aSocket);
}
