#include "platform/zo/zoStrReplace.h"

#include "platform/zoLog/zoMemory.h"

#include <cstring>

void zoStrReplace(char** aTarget, const char* aValue)
{
    char* copy = zoStrdup(aValue);
    zoFree(*aTarget);
    *aTarget = copy;
}

void zoStrnReplace(char** aTarget, const char* aValue, size_t aLength)
{
    char* copy = nullptr;
    if (aValue != nullptr) {
        size_t length = strnlen(aValue, aLength);
        copy = static_cast<char*>(zoMalloc(length + 1));
        memcpy(copy, aValue, length);
        copy[length] = '\0';
    }
    zoFree(*aTarget);
    *aTarget = copy;
}
