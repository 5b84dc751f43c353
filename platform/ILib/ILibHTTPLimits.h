#ifndef ILIB_ILIBHTTPLIMITS_H
#define ILIB_ILIBHTTPLIMITS_H

// Defaults of the HTTP client and server: what a zero field of their
// configuration records and a missing configuration key stand for.

#include <cstdint>

enum : uint32_t {
    ILibHTTP_DefaultMaxHeaderBytes = 16384,
    ILibHTTP_DefaultMaxHeaderCount = 100,
    ILibHTTP_DefaultMaxBodyBytes = 4u << 20,
    // Bytes read from a socket at once.
    ILibHTTP_ReadChunk = 65536,

    ILibWebClient_DefaultConnectTimeoutMs = 10000,
    ILibWebClient_DefaultAnswerTimeoutSeconds = 30,
    ILibWebClient_DefaultIdleTimeoutMs = 15000,
    ILibWebClient_DefaultMaxConnections = 32,
    ILibWebClient_DefaultRetries = 2,
    ILibWebClient_DefaultDescriptionTimeoutSeconds = 5,

    ILibWebServer_DefaultMaxSessions = 64,
    ILibWebServer_DefaultMaxSessionsPerPeer = 16,
    ILibWebServer_DefaultHeadTimeoutMs = 30000,
    ILibWebServer_DefaultIdleTimeoutMs = 60000,
    // Unparsed input held for one session.
    ILibWebServer_MaxPendingInput = 65536
};

#endif
