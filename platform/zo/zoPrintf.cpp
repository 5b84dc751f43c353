#include "platform/zo/zoPrintf.h"

#include "platform/zoLog/zoMemory.h"

#include <climits>
#include <cstdio>

char* zo_vlmnprintf(size_t* aLength, const char* aFormat, va_list aArguments)
{
    if (aLength != nullptr)
        *aLength = 0;
    if (aFormat == nullptr)
        return nullptr;
    va_list sizing;
    va_copy(sizing, aArguments);
    int length = vsnprintf(nullptr, 0, aFormat, sizing);
    va_end(sizing);
    if (length < 0 || length == INT_MAX)
        return nullptr;
    char* text = static_cast<char*>(zoMalloc((size_t)length + 1));
    if (text == nullptr)
        return nullptr;
    if (vsnprintf(text, (size_t)length + 1, aFormat, aArguments) != length) {
        zoFree(text);
        return nullptr;
    }
    if (aLength != nullptr)
        *aLength = (size_t)length;
    return text;
}

char* zo_lmnprintf(size_t* aLength, const char* aFormat, ...)
{
    va_list arguments;
    va_start(arguments, aFormat);
    char* text = zo_vlmnprintf(aLength, aFormat, arguments);
    va_end(arguments);
    return text;
}

char* zo_mnprintf(const char* aFormat, ...)
{
    va_list arguments;
    va_start(arguments, aFormat);
    char* text = zo_vlmnprintf(nullptr, aFormat, arguments);
    va_end(arguments);
    return text;
}
