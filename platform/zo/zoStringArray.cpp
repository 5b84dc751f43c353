#include "platform/zo/zoStringArray.h"

#include "platform/zoLog/zoMemory.h"

#include <cstring>

void zoStringArray_FreeFunc(void* aText)
{
    zoFree(aText);
}

zoArray_t* zoStringArray_New()
{
    zoArray_t* array = zoArray_New();
    zoArray_SetFreeFunc(array, zoStringArray_FreeFunc);
    return array;
}

void zoStringArray_Append(zoArray_t* anArray, const char* aText)
{
    if (anArray == nullptr)
        return;
    zoArray_Append(anArray, zoStrdup(aText != nullptr ? aText : ""));
}

void* zoStringArray_FlattenerFunc(const zoArray_t* anArray, uint32_t* aLength)
{
    uint32_t count = zoArray_GetCount(anArray);
    size_t total = sizeof(uint32_t);
    for (uint32_t i = 0; i < count; ++i) {
        const char* text = static_cast<const char*>(zoArray_At(anArray, i));
        total += (text != nullptr ? strlen(text) : 0) + 1;
    }
    char* block = static_cast<char*>(zoMalloc(total));
    memcpy(block, &count, sizeof count);
    size_t at = sizeof count;
    for (uint32_t i = 0; i < count; ++i) {
        const char* text = static_cast<const char*>(zoArray_At(anArray, i));
        size_t n = text != nullptr ? strlen(text) : 0;
        if (n != 0)
            memcpy(block + at, text, n);
        block[at + n] = '\0';
        at += n + 1;
    }
    if (aLength != nullptr)
        *aLength = (uint32_t)total;
    return block;
}

zoArray_t* zoStringArray_UnFlattenerFunc(const void* aBytes, uint32_t aLength)
{
    if (aBytes == nullptr || aLength < sizeof(uint32_t))
        return nullptr;
    const char* bytes = static_cast<const char*>(aBytes);
    uint32_t count;
    memcpy(&count, bytes, sizeof count);
    // Each text needs at least its terminator: bounds the count.
    if (count > aLength - sizeof(uint32_t))
        return nullptr;
    zoArray_t* array = zoStringArray_New();
    size_t at = sizeof count;
    for (uint32_t i = 0; i < count; ++i) {
        const void* end = at < aLength ? memchr(bytes + at, '\0', aLength - at) : nullptr;
        if (end == nullptr) {
            zoArray_Delete(array);
            return nullptr;
        }
        zoStringArray_Append(array, bytes + at);
        at = (size_t)(static_cast<const char*>(end) - bytes) + 1;
    }
    return array;
}
