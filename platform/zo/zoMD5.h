#ifndef ZO_ZOMD5_H
#define ZO_ZOMD5_H

#include <cstddef>
#include <cstdint>

// MD5 message digest (RFC 1321), fed in chunks.
struct zoMD5 {
    uint32_t mState[4];
    uint64_t mByteCount;
    uint8_t mBuffer[64];
};

enum { kzoMD5_DigestLength = 16 };

void zoMD5_Init(zoMD5* aContext);
void zoMD5_Add(zoMD5* aContext, const void* aData, size_t aLength);
// Writes the 16-byte digest of everything added since Init. The context must
// be initialised again before it is reused.
void zoMD5_Get(zoMD5* aContext, uint8_t aDigest[kzoMD5_DigestLength]);

// Digest written as 32 lower-case hexadecimal digits and a terminating zero.
void zoMD5_ToHex(const uint8_t aDigest[kzoMD5_DigestLength], char aText[2 * kzoMD5_DigestLength + 1]);

#endif
