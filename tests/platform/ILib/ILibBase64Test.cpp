/*
 * Checks two Base64 interfaces, ILibBase64 and zoBase64, against one shared table of plain and
 * encoded texts. Buffers they return belong to the caller and are given back with zoFree. The ILib
 * decoding tests go through the helper Decode, which turns a refusal into the text "<null>" so
 * that it can be compared like any other result. The two report failure differently:
 * ILibBase64Decode gives a length of -1, while zoBase64_Decode sets its unsigned length to 0.
 */
#include "platform/ILib/ILibBase64.h"
#include "platform/zo/zoBase64.h"

#include "platform/zoLog/zoMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// RFC 4648 section 10.
const struct {
    const char* plain;
    const char* encoded;
} kVectors[] = {
    {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

std::string Decode(const std::string& aText, int* aLength)
{
    unsigned char* out = nullptr;
    *aLength = ILibBase64Decode(reinterpret_cast<const unsigned char*>(aText.data()), static_cast<int>(aText.size()),
                                &out);
    // "<null>" keeps a refusal apart from an empty input, which must decode to a real buffer of
    // length 0.
    if (out == nullptr)
        return "<null>";
    std::string result(reinterpret_cast<char*>(out), static_cast<size_t>(*aLength));
    // The decoder must put a zero byte after the data and leave it out of the length, so the
    // buffer is at least one byte longer than the result.
    EXPECT_EQ(out[*aLength], 0);
    zoFree(out);
    return result;
}

} // namespace

TEST(ILibBase64, StandardVectors)
{
    for (const auto& v : kVectors) {
        unsigned char* out = nullptr;
        int n = ILibBase64Encode(reinterpret_cast<const unsigned char*>(v.plain), static_cast<int>(strlen(v.plain)),
                                 &out);
        ASSERT_NE(out, nullptr);
        // The length leaves out the terminating zero, while the string comparison after it relies
        // on that zero.
        EXPECT_EQ(n, static_cast<int>(strlen(v.encoded)));
        EXPECT_STREQ(reinterpret_cast<char*>(out), v.encoded);
        zoFree(out);

        int length = 0;
        EXPECT_EQ(Decode(v.encoded, &length), v.plain);
        EXPECT_EQ(length, static_cast<int>(strlen(v.plain)));
    }
}

TEST(ILibBase64, AllByteValuesRoundTrip)
{
    unsigned char bytes[256];
    for (int i = 0; i < 256; i++)
        bytes[i] = static_cast<unsigned char>(i);
    for (int n : {1, 2, 3, 254, 255, 256}) {
        unsigned char* text = nullptr;
        // Encodes the last n bytes of the table: n = 3 takes fd fe ff. The lengths leave
        // remainders 1, 2 and 0 after division by 3, once for short and once for long input, so
        // each kind of padding is met.
        int textLength = ILibBase64Encode(bytes + 256 - n, n, &text);
        int length = 0;
        std::string back = Decode(std::string(reinterpret_cast<char*>(text), static_cast<size_t>(textLength)), &length);
        EXPECT_EQ(back, std::string(reinterpret_cast<char*>(bytes + 256 - n), static_cast<size_t>(n)));
        zoFree(text);
    }
}

TEST(ILibBase64, DecodingToleratesLineBreaksAndMissingPaddingButRefusesGarbage)
{
    // Each digit carries 6 bits. "Zm9vYg" ends in two digits, 12 bits, enough for the one byte
    // "b"; "Zm9vYmE" ends in three, 18 bits, enough for "ba". One digit alone cannot fill a byte.
    struct Case {
        const char* text;
        const char* plain;  // null: refused
    } cases[] = {
        {"Zm9v\r\nYmFy", "foobar"},
        {"  Zm9vYg==\n", "foob"},
        {"Zm9vYg", "foob"},
        {"Zm9vYmE", "fooba"},
        {"Zm9vY", nullptr},       // a lone trailing digit
        {"Zm9v!mFy", nullptr},    // not in the alphabet
        {"Zg==Zg==", nullptr},    // data after the padding
        {"Zg=", nullptr},         // incomplete padding
        {"Zm9v=", nullptr},       // padding with no digits before it
        {"====", nullptr},
        {"Zm9-", nullptr},        // the URL-safe alphabet is not this one
    };
    for (const Case& c : cases) {
        int length = 0;
        std::string out = Decode(c.text, &length);
        if (c.plain == nullptr) {
            EXPECT_EQ(out, "<null>") << c.text;
            EXPECT_EQ(length, -1) << c.text;
        } else {
            EXPECT_EQ(out, c.plain) << c.text;
        }
    }
}

TEST(zoBase64, EncodeAndDecode)
{
    // The bytes are chosen to use both special digits: fb ff 00 encodes to "+/8A". The 16 bytes
    // make five groups of three and one left over, so 6 * 4 = 24 characters ending in "==".
    const unsigned char digest[16] = {0xfb, 0xff, 0x00, 0x3e, 0x10, 0x20, 0x30, 0x40,
                                      0x50, 0x60, 0x70, 0x80, 0x90, 0xa0, 0xb0, 0xff};
    char* text = zoBase64_Encode(digest, sizeof(digest));
    EXPECT_STREQ(text, "+/8APhAgMEBQYHCAkKCw/w==");
    EXPECT_EQ(zoBase64_EncodedLength(16), 24u);
    size_t length = 0;
    void* back = zoBase64_Decode(text, strlen(text), &length);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(length, 16u);
    EXPECT_EQ(memcmp(back, digest, 16), 0);
    zoFree(back);
    zoFree(text);

    for (const auto& v : kVectors) {
        char* e = zoBase64_Encode(v.plain, strlen(v.plain));
        EXPECT_STREQ(e, v.encoded);
        zoFree(e);
    }
    // Starts at 5 so that the 0 checked below proves that a failure resets it.
    length = 5;
    EXPECT_EQ(zoBase64_Decode("Zm9v!", 5, &length), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(zoBase64_Decode(nullptr, 0, &length), nullptr);
}
