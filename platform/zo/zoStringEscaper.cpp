#include "platform/zo/zoStringEscaper.h"

#include <cstring>

#include "platform/zoLog/zoMemory.h"

char* zoStringEscaper_EscapeAdvanced(const char* aText, const char* aTable, char anEscape, int)
{
    if (aText == nullptr || aTable == nullptr)
        return nullptr;
    static const char kHex[] = "0123456789ABCDEF";
    size_t length = strlen(aText);
    char* result = static_cast<char*>(zoMalloc(length * 3 + 1));
    if (result == nullptr)
        return nullptr;
    char* out = result;
    for (const unsigned char* in = reinterpret_cast<const unsigned char*>(aText); *in != 0; ++in) {
        if (*in < 128 && aTable[*in] == 0) {
            *out++ = anEscape;
            *out++ = kHex[*in >> 4];
            *out++ = kHex[*in & 0x0F];
        } else {
            *out++ = (char)*in;
        }
    }
    *out = '\0';
    return result;
}
