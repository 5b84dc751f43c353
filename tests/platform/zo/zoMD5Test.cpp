/*
 * Compares MD5 digests with known values and checks that the way the input is split makes no
 * difference. A helper runs the whole sequence of init, add, get and conversion to hex, feeding
 * the text at once or in chunks. The tests then vary the text, the chunk size and the length near
 * a block boundary.
 */
#include "platform/zo/zoMD5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

std::string Hex(const std::string& aText, size_t aChunkLength = 0)
{
    zoMD5 md5;
    zoMD5_Init(&md5);
    // A chunk length of 0 means a single call with the whole text, which for the empty text is a
    // call with no bytes.
    if (aChunkLength == 0) {
        zoMD5_Add(&md5, aText.data(), aText.size());
    } else {
        // The last chunk may be shorter, so min keeps it inside the text: 26 letters in chunks of
        // 7 end with one of 5.
        for (size_t i = 0; i < aText.size(); i += aChunkLength)
            zoMD5_Add(&md5, aText.data() + i, std::min(aChunkLength, aText.size() - i));
    }
    uint8_t digest[kzoMD5_DigestLength];
    zoMD5_Get(&md5, digest);
    // Two hex digits for each byte of the digest, and one more for the terminator.
    char text[2 * kzoMD5_DigestLength + 1];
    zoMD5_ToHex(digest, text);
    return text;
}

} // namespace

TEST(zoMD5, TestSuiteOfTheAlgorithm)
{
    // RFC 1321, appendix A.5.
    struct {
        const char* text;
        const char* digest;
    } vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& v : vectors) {
        EXPECT_EQ(Hex(v.text), v.digest) << v.text;
        // Fed in chunks that straddle the 64-byte blocks.
        EXPECT_EQ(Hex(v.text, 7), v.digest) << v.text;
        EXPECT_EQ(Hex(v.text, 1), v.digest) << v.text;
    }
}

TEST(zoMD5, LengthsAroundThePaddingBoundary)
{
    // 55, 56 and 64 bytes change how the length block is placed.
    EXPECT_EQ(Hex(std::string(55, 'a')), "ef1772b6dff9a122358552954ad0df65");
    // Padding adds at least one byte and then eight for the length: 55 + 1 + 8 fills one block of
    // 64, while 56 bytes already need a second.
    EXPECT_EQ(Hex(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
    EXPECT_EQ(Hex(std::string(64, 'a')), "014842d480b571495a4a0363793f7367");
    EXPECT_EQ(Hex(std::string(1000, 'a'), 100), Hex(std::string(1000, 'a')));
}
