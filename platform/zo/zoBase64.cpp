#include "platform/zo/zoBase64.h"

#include "platform/zoLog/zoMemory.h"

#include <cstdint>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int DigitValue(unsigned char aChar)
{
    if (aChar >= 'A' && aChar <= 'Z')
        return aChar - 'A';
    if (aChar >= 'a' && aChar <= 'z')
        return aChar - 'a' + 26;
    if (aChar >= '0' && aChar <= '9')
        return aChar - '0' + 52;
    if (aChar == '+')
        return 62;
    if (aChar == '/')
        return 63;
    return -1;
}

bool IsBlank(unsigned char aChar)
{
    return aChar == ' ' || aChar == '\t' || aChar == '\r' || aChar == '\n';
}

} // namespace

size_t zoBase64_EncodedLength(size_t aLength)
{
    return (aLength + 2) / 3 * 4;
}

char* zoBase64_Encode(const void* aData, size_t aLength)
{
    const unsigned char* in = static_cast<const unsigned char*>(aData);
    if (in == nullptr)
        aLength = 0;
    char* out = static_cast<char*>(zoMalloc(zoBase64_EncodedLength(aLength) + 1));
    char* p = out;
    size_t i = 0;
    for (; i + 3 <= aLength; i += 3) {
        uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        *p++ = kAlphabet[(v >> 18) & 63];
        *p++ = kAlphabet[(v >> 12) & 63];
        *p++ = kAlphabet[(v >> 6) & 63];
        *p++ = kAlphabet[v & 63];
    }
    size_t rest = aLength - i;
    if (rest > 0) {
        uint32_t v = uint32_t(in[i]) << 16;
        if (rest == 2)
            v |= uint32_t(in[i + 1]) << 8;
        *p++ = kAlphabet[(v >> 18) & 63];
        *p++ = kAlphabet[(v >> 12) & 63];
        *p++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        *p++ = '=';
    }
    *p = '\0';
    return out;
}

void* zoBase64_Decode(const char* aText, size_t aLength, size_t* aOutLength)
{
    if (aOutLength != nullptr)
        *aOutLength = 0;
    if (aText == nullptr)
        return nullptr;
    const unsigned char* in = reinterpret_cast<const unsigned char*>(aText);
    unsigned char* out = static_cast<unsigned char*>(zoMalloc(aLength / 4 * 3 + 3 + 1));
    size_t n = 0;
    uint32_t accumulator = 0;
    int pending = 0;   // digits gathered in the current group of four
    int padding = 0;
    for (size_t i = 0; i < aLength; i++) {
        unsigned char c = in[i];
        if (IsBlank(c))
            continue;
        if (c == '=') {
            // Padding only completes a group of two or three digits.
            if (pending + padding < 2) {
                zoFree(out);
                return nullptr;
            }
            padding++;
            if (pending + padding > 4) {
                zoFree(out);
                return nullptr;
            }
            continue;
        }
        int value = DigitValue(c);
        if (value < 0 || padding > 0) {
            zoFree(out);
            return nullptr;
        }
        accumulator = (accumulator << 6) | static_cast<uint32_t>(value);
        if (++pending == 4) {
            out[n++] = static_cast<unsigned char>(accumulator >> 16);
            out[n++] = static_cast<unsigned char>(accumulator >> 8);
            out[n++] = static_cast<unsigned char>(accumulator);
            accumulator = 0;
            pending = 0;
        }
    }
    // A trailing group of two or three digits carries one or two bytes; a
    // lone digit carries none and makes the text invalid.
    if (pending == 1 || (padding > 0 && pending + padding != 4)) {
        zoFree(out);
        return nullptr;
    }
    if (pending == 2) {
        out[n++] = static_cast<unsigned char>(accumulator >> 4);
    } else if (pending == 3) {
        out[n++] = static_cast<unsigned char>(accumulator >> 10);
        out[n++] = static_cast<unsigned char>(accumulator >> 2);
    }
    out[n] = '\0';
    if (aOutLength != nullptr)
        *aOutLength = n;
    return out;
}
