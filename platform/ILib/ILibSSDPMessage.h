#ifndef ILIB_ILIBSSDPMESSAGE_H
#define ILIB_ILIBSSDPMESSAGE_H

#include <cstddef>
#include <cstdint>

// SSDP messages (UPnP Device Architecture over UDP): parsing of NOTIFY,
// M-SEARCH and search responses, and building of M-SEARCH requests.

#include "platform/ILib/ILibSSDPProtocol.h"

// Bounds of one message; longer fields make the message malformed.
enum {
    ILibSSDP_MaxPacket = 4096,
    ILibSSDP_MaxField = 512,
    ILibSSDP_MaxHeaders = 32
};

enum ILibSSDPMessageType {
    ILibSSDP_Notify = 1,        // "NOTIFY * HTTP/1.1"
    ILibSSDP_Search = 2,        // "M-SEARCH * HTTP/1.1"
    ILibSSDP_SearchResponse = 3 // "HTTP/1.1 200 OK"
};

enum ILibSSDPNotifyType {
    ILibSSDP_NTS_None = 0,      // search responses and M-SEARCH
    ILibSSDP_NTS_Alive = 1,
    ILibSSDP_NTS_ByeBye = 2,
    ILibSSDP_NTS_Update = 3
};

// One parsed message. Texts are trimmed, NUL-terminated copies; absent
// headers are empty texts.
struct ILibSSDPMessage {
    int mType;                       // ILibSSDPMessageType
    int mNTS;                        // ILibSSDPNotifyType
    char mUDN[ILibSSDP_MaxField];    // USN's "uuid:" part without "uuid:"
    char mTarget[ILibSSDP_MaxField]; // NT (NOTIFY) or ST (response, M-SEARCH)
    char mLocation[ILibSSDP_MaxField];
    char mServer[ILibSSDP_MaxField];
    char mMan[ILibSSDP_MaxField];    // M-SEARCH's MAN
    int32_t mMaxAge;                 // CACHE-CONTROL max-age seconds; -1 absent
    int32_t mMX;                     // M-SEARCH's MX; -1 absent
};

// Parses one datagram. Header names are case-insensitive, blanks around
// values are optional. Returns 0, or -1 when the message is malformed:
// unknown start line, a line or field past the bounds, a control character,
// a NOTIFY without NT or NTS (or an NTS other than ssdp:alive, ssdp:byebye,
// ssdp:update), an advertisement (alive NOTIFY, response) without a USN
// holding "uuid:", without LOCATION, with a LOCATION that is not an
// "http://" URL with a clean host, or with a max-age that is not a number.
// A byebye needs only NT, NTS and USN. A max-age above 0x7FFFFFFF seconds is
// clamped to 0x7FFFFFFF.
int ILibSSDPMessage_Parse(const char* aData, size_t aLength, ILibSSDPMessage* aMessage);

// Non-zero when an advertised NT or ST answers a search target: equal texts
// (case-sensitive), or, for "urn:...:<type>:<version>" texts, the same type
// with a version at least the one searched.
int ILibSSDPMessage_MatchesTarget(const char* aAdvertised, const char* aSearchTarget);

// Non-zero when aLocation is an "http://" URL whose host is a name of
// letters, digits, '.', '-', '_' or a bracketed IPv6 literal, with an optional
// port up to 65535 and a path without blanks.
int ILibSSDPMessage_IsUsableLocation(const char* aLocation);

// Writes an M-SEARCH for aTarget with the given MX into aBuffer, NUL-terminated.
// Returns its length, or -1 when the buffer is too small or the target holds
// a control character.
int ILibSSDPMessage_BuildSearch(char* aBuffer, size_t aSize, const char* aTarget, int aMX);

#endif
