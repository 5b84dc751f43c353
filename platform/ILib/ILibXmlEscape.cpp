#include "platform/ILib/ILibXmlEscape.h"

#include <cstdint>
#include <cstring>

namespace {

// Extra bytes of the escaped form of each byte (0 for bytes kept as they are).
struct EscapeTable {
    unsigned char mExtra[256];
    constexpr EscapeTable()
        : mExtra()
    {
        mExtra[static_cast<unsigned char>('&')] = 4;  // &amp;
        mExtra[static_cast<unsigned char>('<')] = 3;  // &lt;
        mExtra[static_cast<unsigned char>('>')] = 3;  // &gt;
        mExtra[static_cast<unsigned char>('"')] = 5;  // &quot;
        mExtra[static_cast<unsigned char>('\'')] = 5; // &apos;
    }
};
constexpr EscapeTable kEscape;

// Writes code point aCode as UTF-8; returns the byte count.
int PutUtf8(char* aOut, uint32_t aCode)
{
    if (aCode < 0x80) {
        aOut[0] = static_cast<char>(aCode);
        return 1;
    }
    if (aCode < 0x800) {
        aOut[0] = static_cast<char>(0xC0 | (aCode >> 6));
        aOut[1] = static_cast<char>(0x80 | (aCode & 0x3F));
        return 2;
    }
    if (aCode < 0x10000) {
        aOut[0] = static_cast<char>(0xE0 | (aCode >> 12));
        aOut[1] = static_cast<char>(0x80 | ((aCode >> 6) & 0x3F));
        aOut[2] = static_cast<char>(0x80 | (aCode & 0x3F));
        return 3;
    }
    aOut[0] = static_cast<char>(0xF0 | (aCode >> 18));
    aOut[1] = static_cast<char>(0x80 | ((aCode >> 12) & 0x3F));
    aOut[2] = static_cast<char>(0x80 | ((aCode >> 6) & 0x3F));
    aOut[3] = static_cast<char>(0x80 | (aCode & 0x3F));
    return 4;
}

int HexValue(char aChar)
{
    if (aChar >= '0' && aChar <= '9')
        return aChar - '0';
    if (aChar >= 'a' && aChar <= 'f')
        return aChar - 'a' + 10;
    if (aChar >= 'A' && aChar <= 'F')
        return aChar - 'A' + 10;
    return -1;
}

// Decodes the reference that starts with '&' at aText[0] (aLeft bytes
// available). On success writes the replacement to aOut, stores its length
// in *aOutLength and returns the length of the reference; 0 when the bytes
// are not a reference that is expanded.
int DecodeReference(const char* aText, int aLeft, char* aOut, int* aOutLength)
{
    struct Named {
        const char* mName;
        int mLength;
        char mValue;
    };
    static const Named kNamed[] = {
        {"&amp;", 5, '&'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''}};

    if (aLeft >= 3 && aText[1] == '#') {
        int i = 2;
        bool hex = false;
        if (i < aLeft && (aText[i] == 'x' || aText[i] == 'X')) {
            hex = true;
            ++i;
        }
        const int firstDigit = i;
        uint32_t code = 0;
        while (i < aLeft && aText[i] != ';') {
            const int digit = hex ? HexValue(aText[i]) : (aText[i] >= '0' && aText[i] <= '9' ? aText[i] - '0' : -1);
            if (digit < 0)
                return 0;
            code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
            if (code > 0x10FFFF)
                return 0;
            ++i;
        }
        if (i >= aLeft || i == firstDigit)
            return 0;
        if (code == 0 || (code >= 0xD800 && code <= 0xDFFF))
            return 0;
        *aOutLength = PutUtf8(aOut, code);
        return i + 1;
    }
    for (const Named& named : kNamed) {
        if (aLeft >= named.mLength && memcmp(aText, named.mName, static_cast<size_t>(named.mLength)) == 0) {
            aOut[0] = named.mValue;
            *aOutLength = 1;
            return named.mLength;
        }
    }
    return 0;
}

} // namespace

int ILibXmlEscapeLength(const char* aText)
{
    if (aText == nullptr)
        return 0;
    int length = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(aText); *p != 0; ++p)
        length += 1 + kEscape.mExtra[*p];
    return length;
}

int ILibXmlEscape(char* aOut, const char* aText)
{
    char* out = aOut;
    if (aText != nullptr) {
        for (const char* p = aText; *p != 0; ++p) {
            switch (*p) {
            case '&': memcpy(out, "&amp;", 5); out += 5; break;
            case '<': memcpy(out, "&lt;", 4); out += 4; break;
            case '>': memcpy(out, "&gt;", 4); out += 4; break;
            case '"': memcpy(out, "&quot;", 6); out += 6; break;
            case '\'': memcpy(out, "&apos;", 6); out += 6; break;
            default: *out++ = *p; break;
            }
        }
    }
    *out = 0;
    return static_cast<int>(out - aOut);
}

int ILibInPlaceXmlUnEscapeLength(char* aText, int aLength)
{
    if (aText == nullptr || aLength <= 0)
        return 0;
    char* found = static_cast<char*>(memchr(aText, '&', static_cast<size_t>(aLength)));
    if (found == nullptr)
        return aLength;
    char* out = found;
    const char* in = found;
    const char* end = aText + aLength;
    while (in < end) {
        if (*in == '&') {
            char value[4];
            int valueLength = 0;
            const int used = DecodeReference(in, static_cast<int>(end - in), value, &valueLength);
            if (used > 0) {
                // A reference is never shorter than its replacement.
                memcpy(out, value, static_cast<size_t>(valueLength));
                out += valueLength;
                in += used;
                continue;
            }
        }
        *out++ = *in++;
    }
    return static_cast<int>(out - aText);
}

int ILibInPlaceXmlUnEscape(char* aText)
{
    if (aText == nullptr)
        return 0;
    const int length = ILibInPlaceXmlUnEscapeLength(aText, static_cast<int>(strlen(aText)));
    aText[length] = 0;
    return length;
}
