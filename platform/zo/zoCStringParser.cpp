#include "platform/zo/zoCStringParser.h"

#include "platform/zo/zoStringArray.h"
#include "platform/zoLog/zoMemory.h"

#include <cstring>

namespace {

void AppendItem(zoArray_t* anArray, const char* aStart, size_t aLength)
{
    char* item = static_cast<char*>(zoMalloc(aLength + 1));
    memcpy(item, aStart, aLength);
    item[aLength] = '\0';
    zoArray_Append(anArray, item);
}

} // namespace

zoArray_t* zoCStringParser_Tokenize(const char* aText, const char* aDelimiter)
{
    if (aText == nullptr || aDelimiter == nullptr || aDelimiter[0] == '\0')
        return nullptr;
    zoArray_t* items = zoStringArray_New();
    size_t delimiterLength = strlen(aDelimiter);
    const char* start = aText;
    for (;;) {
        const char* hit = strstr(start, aDelimiter);
        if (hit == nullptr) {
            AppendItem(items, start, strlen(start));
            return items;
        }
        AppendItem(items, start, (size_t)(hit - start));
        start = hit + delimiterLength;
    }
}

zoArray_t* zoCStringParser_TokenizeEscaped(const char* aText, char aDelimiter, char anEscape)
{
    if (aText == nullptr)
        return nullptr;
    zoArray_t* items = zoStringArray_New();
    const char* start = aText;
    const char* p = aText;
    while (*p != '\0') {
        if (*p == anEscape && p[1] != '\0') {
            p += 2;
            continue;
        }
        if (*p == aDelimiter) {
            AppendItem(items, start, (size_t)(p - start));
            start = p + 1;
        }
        ++p;
    }
    AppendItem(items, start, (size_t)(p - start));
    return items;
}

bool zoCStringParser_ListContains(const char* aList, const char* aText, char aDelimiter)
{
    if (aList == nullptr || aText == nullptr)
        return false;
    size_t n = strlen(aText);
    const char* start = aList;
    for (;;) {
        const char* end = strchr(start, aDelimiter);
        size_t length = end != nullptr ? (size_t)(end - start) : strlen(start);
        if (length == n && strncmp(start, aText, n) == 0)
            return true;
        if (end == nullptr)
            return false;
        start = end + 1;
    }
}

int zoCStringParser_Match(const char* aPattern, const char* aText)
{
    if (aPattern == nullptr || aText == nullptr)
        return 0;
    // Greedy matching with one backtrack point for the last '*': linear in
    // practice, never recursive.
    const char* p = aPattern;
    const char* t = aText;
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*t != '\0') {
        if (*p == '*') {
            star = p++;
            resume = t;
        } else if (*p == '?' || *p == *t) {
            ++p;
            ++t;
        } else if (star != nullptr) {
            p = star + 1;
            t = ++resume;
        } else {
            return 0;
        }
    }
    while (*p == '*')
        ++p;
    return *p == '\0' ? 1 : 0;
}
