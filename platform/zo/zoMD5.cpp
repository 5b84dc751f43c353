/*
 * Computes an MD5 digest in steps: Init, any number of Add calls, then Get, with ToHex for the
 * text form. Add runs Transform on each full 64-byte block and keeps the remainder in mBuffer. Get
 * pads through Add itself, which changes the context, so a further digest needs a new Init.
 */
#include "platform/zo/zoMD5.h"

#include <cstring>

namespace {

// Per-round shift amounts and the sine-derived constants of the algorithm.
const uint8_t kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

const uint32_t kTable[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

uint32_t RotateLeft(uint32_t aValue, unsigned aCount)
{
    // aCount must be 1 to 31, as a shift by 32 is undefined; kShift holds 4 to 23.
    return (aValue << aCount) | (aValue >> (32 - aCount));
}

void Transform(uint32_t aState[4], const uint8_t aBlock[64])
{
    uint32_t m[16];
    for (int i = 0; i < 16; i++) {
        // Words are assembled byte by byte, low byte first, so the result does not depend on the
        // machine's byte order or on alignment.
        m[i] = uint32_t(aBlock[i * 4]) | (uint32_t(aBlock[i * 4 + 1]) << 8) | (uint32_t(aBlock[i * 4 + 2]) << 16) |
               (uint32_t(aBlock[i * 4 + 3]) << 24);
    }
    uint32_t a = aState[0], b = aState[1], c = aState[2], d = aState[3];
    for (int i = 0; i < 64; i++) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            // Each group of 16 steps visits all the message words in another order: here 1, 6, 11,
            // 0 and so on, from 5 at i = 32, and from 0 in steps of 7 at i = 48.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        uint32_t next = d;
        d = c;
        c = b;
        // The sum needs the old a, while next holds the old d that becomes a afterwards.
        b = b + RotateLeft(a + f + kTable[i] + m[g], kShift[i]);
        a = next;
    }
    aState[0] += a;
    aState[1] += b;
    aState[2] += c;
    aState[3] += d;
}

} // namespace

void zoMD5_Init(zoMD5* aContext)
{
    aContext->mState[0] = 0x67452301;
    aContext->mState[1] = 0xefcdab89;
    aContext->mState[2] = 0x98badcfe;
    aContext->mState[3] = 0x10325476;
    aContext->mByteCount = 0;
    memset(aContext->mBuffer, 0, sizeof(aContext->mBuffer));
}

void zoMD5_Add(zoMD5* aContext, const void* aData, size_t aLength)
{
    const uint8_t* in = static_cast<const uint8_t*>(aData);
    if (in == nullptr || aLength == 0)
        return;
    // The fill of mBuffer is not stored but derived from the byte count, so it must be taken
    // before the count grows.
    size_t used = static_cast<size_t>(aContext->mByteCount % 64);
    aContext->mByteCount += aLength;
    if (used > 0) {
        size_t take = 64 - used < aLength ? 64 - used : aLength;
        memcpy(aContext->mBuffer + used, in, take);
        in += take;
        aLength -= take;
        // The block is still not full, so the bytes wait for the next call.
        if (used + take < 64)
            return;
        Transform(aContext->mState, aContext->mBuffer);
    }
    for (; aLength >= 64; in += 64, aLength -= 64)
        Transform(aContext->mState, in);
    memcpy(aContext->mBuffer, in, aLength);
}

void zoMD5_Get(zoMD5* aContext, uint8_t aDigest[kzoMD5_DigestLength])
{
    // Taken before the padding is added, since zoMD5_Add counts those bytes too.
    uint64_t bitCount = aContext->mByteCount * 8;
    uint8_t padding[72] = {0x80};
    size_t used = static_cast<size_t>(aContext->mByteCount % 64);
    // Padding leaves exactly 8 bytes for the length. With 3 bytes used it is 53, and 3 + 53 + 8 =
    // 64; with 60 used it is 60, and the total of 128 fills two blocks. The longest padding is 64,
    // at 56 used.
    size_t padLength = used < 56 ? 56 - used : 120 - used;
    uint8_t length[8];
    for (int i = 0; i < 8; i++)
        length[i] = static_cast<uint8_t>(bitCount >> (8 * i));
    zoMD5_Add(aContext, padding, padLength);
    zoMD5_Add(aContext, length, 8);
    for (int i = 0; i < 4; i++) {
        for (int k = 0; k < 4; k++)
            aDigest[i * 4 + k] = static_cast<uint8_t>(aContext->mState[i] >> (8 * k));
    }
}

void zoMD5_ToHex(const uint8_t aDigest[kzoMD5_DigestLength], char aText[2 * kzoMD5_DigestLength + 1])
{
    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < kzoMD5_DigestLength; i++) {
        aText[2 * i] = kHex[aDigest[i] >> 4];
        aText[2 * i + 1] = kHex[aDigest[i] & 15];
    }
    aText[2 * kzoMD5_DigestLength] = '\0';
}
