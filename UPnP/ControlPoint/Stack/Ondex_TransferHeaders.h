#ifndef UPNP_CONTROLPOINT_STACK_ONDEX_TRANSFERHEADERS_H
#define UPNP_CONTROLPOINT_STACK_ONDEX_TRANSFERHEADERS_H

// What the stack's URL transfers read from an answer's header: the first
// byte and the total size of a ranged answer, the content features, and the
// Retry-After seconds of an upload refused for now.

#include <cstdint>

#include "zo/zo/uint64.h"

struct packetheader;
struct zoDLNAProtocolInfo;

// The first byte of "Content-Range" ("bytes N-M/T"); -1 without one or when
// it does not read so.
int64_t Ondex_TransferHeaders_RangeStart(packetheader* aHeader);
// The whole size of what the answer carries part of: for a 206 to a request
// asking from a byte other than the first (aRanged), or for a 416, the total
// of "Content-Range", else "Content-Length". False (aSize untouched) without it.
bool Ondex_TransferHeaders_TotalSize(packetheader* aHeader, bool aRanged, zouint64* aSize);
// The protocol information of "contentFeatures.dlna.org" with the answer's
// content type (a new record), or null without one or when it does not read.
zoDLNAProtocolInfo* Ondex_TransferHeaders_ContentInfo(packetheader* aHeader);
// The seconds to wait that "Retry-After" gives (delta seconds or an HTTP
// date, at least 1); false without one that reads.
bool Ondex_TransferHeaders_RetryAfter(packetheader* aHeader, uint32_t* aSeconds);

#endif
