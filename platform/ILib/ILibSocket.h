#ifndef ILIB_ILIBSOCKET_H
#define ILIB_ILIBSOCKET_H

#include <cstddef>
#include <cstdint>
#include <sys/uio.h>
#include <netinet/in.h>
#include <sys/types.h>

// Non-blocking TCP helpers of the HTTP client and server (IPv4).

// Starts a connection. Returns the socket, or -1 (errno set). *aInProgress is
// set when the connection completes later (wait until writable, then
// ILibSocket_ConnectResult).
int ILibSocket_Connect(const struct sockaddr_in* aDestination, int* aInProgress);
// 0 once connected, else the errno of the failure.
int ILibSocket_ConnectResult(int aSocket);
// A listening socket on the address (network order) and port (host order), or -1.
int ILibSocket_Listen(uint32_t aAddress, uint16_t aPort, int aBacklog);
// Accepts one connection (non-blocking, close-on-exec), or -1 (errno EAGAIN when none).
int ILibSocket_Accept(int aListener, uint32_t* aPeerAddress, uint16_t* aPeerPort);

uint16_t ILibSocket_LocalPort(int aSocket);      // host order; 0 on failure
uint32_t ILibSocket_LocalAddress(int aSocket);   // network order; 0 on failure

// Sends without raising SIGPIPE. Returns bytes sent, 0 when the socket would
// block, -1 on failure.
ssize_t ILibSocket_Send(int aSocket, const char* aData, size_t aLength);
// Sends the bytes of aCount pieces in one call (sendmsg); aMore tells the
// kernel that more follows at once (MSG_MORE), so small pieces join the next
// send. Returns bytes sent, 0 when the socket would block, -1 on failure.
ssize_t ILibSocket_SendVector(int aSocket, const struct iovec* aVector, int aCount, bool aMore);
// Sends file bytes (sendfile). Returns bytes sent, 0 at the end of the file,
// -2 when the socket would block, -1 on failure. *aOffset advances.
ssize_t ILibSocket_SendFile(int aSocket, int aFile, uint64_t* aOffset, size_t aLength);
// Receives. Returns bytes, 0 when the peer closed, -1 on failure, -2 when it would block.
ssize_t ILibSocket_Receive(int aSocket, char* aBuffer, size_t aLength);

void ILibSocket_SetSendBufferSize(int aSocket, int aBytes); // 0: nothing
void ILibSocket_SetPriority(int aSocket, int aPriority);    // SO_PRIORITY 0..6
void ILibSocket_Close(int aSocket);

#endif
