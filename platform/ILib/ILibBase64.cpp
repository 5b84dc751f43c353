/*
 * Wraps zoBase64 for callers that count in int and take the result through an optional output
 * pointer. Both functions get a new buffer, then either hand it over or free it at once, so a null
 * aOutput still yields the length.
 */
#include "platform/ILib/ILibBase64.h"

#include "platform/zo/zoBase64.h"
#include "platform/zoLog/zoMemory.h"

#include <climits>

int ILibBase64Encode(const unsigned char* aInput, int aLength, unsigned char** aOutput)
{
    if (aInput == nullptr || aLength < 0)
        aLength = 0;
    // The text must stay within the range of the returned length.
    if (aLength > INT_MAX / 4 * 3 - 3) {
        if (aOutput != nullptr)
            *aOutput = nullptr;
        return -1;
    }
    char* text = zoBase64_Encode(aInput, static_cast<size_t>(aLength));
    size_t length = zoBase64_EncodedLength(static_cast<size_t>(aLength));
    if (aOutput != nullptr)
        *aOutput = reinterpret_cast<unsigned char*>(text);
    else
        zoFree(text);
    return static_cast<int>(length);
}

int ILibBase64Decode(const unsigned char* aInput, int aLength, unsigned char** aOutput)
{
    size_t length = 0;
    void* bytes = nullptr;
    if (aInput != nullptr && aLength >= 0)
        bytes = zoBase64_Decode(reinterpret_cast<const char*>(aInput), static_cast<size_t>(aLength), &length);
    if (aOutput != nullptr)
        *aOutput = static_cast<unsigned char*>(bytes);
    else
        zoFree(bytes);
    return bytes != nullptr ? static_cast<int>(length) : -1;
}
