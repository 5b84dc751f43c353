#ifndef ILIB_ILIBURI_H
#define ILIB_ILIBURI_H

#include <netinet/in.h>

// Splits an absolute URL "scheme://host[:port][/path][?query]" into a new
// host text, the port and a new path text (the request target: path and query).
// A missing port is 80, a missing path is "/" (a query without a path gives
// "/?query"). An IPv6 literal keeps its brackets in the host text.
// Returns 0 on success, -1 when the URL is refused: null, no "://", an empty
// host, a port that is not a number from 1 to 65535, or a host or path that
// holds a space, CR, LF or any other control character (so the parts can
// safely go into a request line and a Host header). On failure the outputs
// are null and 0. The texts are zoMalloc'd; the caller frees them with zoFree.
// Any out-pointer may be null.
int ILibParseUri(const char* aURL, char** aHost, unsigned short* aPort, char** aPath);

// Fills an IPv4 socket address from a dotted address text and a port (host
// byte order). Returns 0, or -1 (address zeroed) when the text is not a
// dotted IPv4 address.
int ILibSetIPAddress(struct sockaddr_in* aAddress, const char* aHost, unsigned short aPort);

#endif
