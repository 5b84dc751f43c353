#include "platform/zo/zoCString.h"

#include "platform/zoLog/zoMemory.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

const unsigned kMaxLength = 0x7FFFFFF0u;

char* NewBuffer(unsigned aCapacity)
{
    zoCStringData* data = static_cast<zoCStringData*>(zoMalloc(sizeof(zoCStringData) + (size_t)aCapacity + 1));
    data->mCapacity = aCapacity;
    data->mLength = 0;
    data->mReserved = 0;
    char* text = reinterpret_cast<char*>(data + 1);
    text[0] = '\0';
    return text;
}

void FreeBuffer(char* aText)
{
    zoFree(reinterpret_cast<zoCStringData*>(aText) - 1);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

void zoCString::Init()
{
    mText = NewBuffer(0);
}

void zoCString::InitWith(const char* aText, unsigned anOffset, unsigned aLength)
{
    if (aText == nullptr) {
        Init();
        return;
    }
    // Never read past the terminator: the offset and the count are clamped.
    size_t start = strnlen(aText, anOffset);
    if (start < anOffset) {
        Init();
        return;
    }
    size_t count = strnlen(aText + start, aLength);
    if (count > kMaxLength)
        count = kMaxLength;
    mText = NewBuffer((unsigned)count);
    memcpy(mText, aText + start, count);
    SetLength((unsigned)count);
}

zoCString::zoCString(const zoCString& aString)
{
    unsigned n = aString.length();
    mText = NewBuffer(n);
    memcpy(mText, aString.mText, n);
    SetLength(n);
}

zoCString::~zoCString()
{
    FreeBuffer(mText);
}

zoCString& zoCString::operator=(const zoCString& aString)
{
    if (this != &aString) {
        unsigned n = aString.length();
        Reserve(n);
        memmove(mText, aString.mText, n);
        SetLength(n);
    }
    return *this;
}

zoCString& zoCString::operator=(const char* aText)
{
    // The text may point into this string: build first, then swap.
    zoCString copy(aText);
    char* old = mText;
    mText = copy.mText;
    copy.mText = old;
    return *this;
}

zoCString zoCString::FromAllocatedString(char* aText)
{
    zoCString result(aText);
    zoFree(aText);
    return result;
}

zoCString zoCString::FromFormat(const char* aFormat, ...)
{
    zoCString result;
    va_list args;
    va_start(args, aFormat);
    result.AppendFormatV(aFormat, args);
    va_end(args);
    return result;
}

void zoCString::Reserve(unsigned aCapacity)
{
    if (aCapacity <= Data()->mCapacity)
        return;
    if (aCapacity > kMaxLength)
        aCapacity = kMaxLength;
    unsigned grown = Data()->mCapacity < kMaxLength / 2 ? Data()->mCapacity * 2 : kMaxLength;
    if (grown < aCapacity)
        grown = aCapacity;
    zoCStringData* data = static_cast<zoCStringData*>(zoRealloc(Data(), sizeof(zoCStringData) + (size_t)grown + 1));
    data->mCapacity = grown;
    mText = reinterpret_cast<char*>(data + 1);
}

void zoCString::SetLength(unsigned aLength)
{
    Data()->mLength = aLength;
    mText[aLength] = '\0';
}

zoCString zoCString::Mid(unsigned anOffset, unsigned aCount) const
{
    unsigned n = length();
    if (anOffset >= n)
        return zoCString();
    unsigned rest = n - anOffset;
    return zoCString(mText + anOffset, aCount < rest ? aCount : rest);
}

int zoCString::Compare(const char* aText) const
{
    return strcmp(mText, aText != nullptr ? aText : "");
}

int zoCString::Compare(const zoCString& aString) const
{
    unsigned a = length();
    unsigned b = aString.length();
    int r = memcmp(mText, aString.mText, a < b ? a : b);
    if (r != 0)
        return r;
    return a < b ? -1 : (a > b ? 1 : 0);
}

unsigned zoCString::Find(const char* aText, unsigned aFrom) const
{
    unsigned n = length();
    if (aText == nullptr || aFrom > n)
        return kNotFound;
    const char* hit = strstr(mText + aFrom, aText);
    return hit != nullptr ? (unsigned)(hit - mText) : kNotFound;
}

unsigned zoCString::Find(const zoCString& aString, unsigned aFrom) const
{
    return Find(aString.c_str(), aFrom);
}

unsigned zoCString::Find(char aChar, unsigned aFrom) const
{
    unsigned n = length();
    for (unsigned i = aFrom; i < n; ++i)
        if (mText[i] == aChar)
            return i;
    return kNotFound;
}

unsigned zoCString::FindLast(char aChar) const
{
    for (unsigned i = length(); i > 0; --i)
        if (mText[i - 1] == aChar)
            return i - 1;
    return kNotFound;
}

zoCString& zoCString::ConcatSelf(unsigned aCount, const char* aText, unsigned aPosition)
{
    if (aText == nullptr || aCount == 0)
        return *this;
    unsigned n = length();
    if (aCount > kMaxLength - n)
        aCount = kMaxLength - n;
    if (aPosition > n)
        aPosition = n;
    // The text may lie inside this buffer, which Reserve can move.
    uintptr_t at = (uintptr_t)aText;
    uintptr_t begin = (uintptr_t)mText;
    bool inside = at >= begin && at <= begin + n;
    size_t insideOffset = inside ? (size_t)(at - begin) : 0;
    Reserve(n + aCount);
    if (inside) {
        // Copy out first: the move below may overwrite the source.
        char* tmp = static_cast<char*>(zoMalloc(aCount));
        memcpy(tmp, mText + insideOffset, aCount);
        memmove(mText + aPosition + aCount, mText + aPosition, n - aPosition);
        memcpy(mText + aPosition, tmp, aCount);
        zoFree(tmp);
    } else {
        memmove(mText + aPosition + aCount, mText + aPosition, n - aPosition);
        memcpy(mText + aPosition, aText, aCount);
    }
    SetLength(n + aCount);
    return *this;
}

zoCString& zoCString::Erase(unsigned anOffset, unsigned aCount)
{
    unsigned n = length();
    if (anOffset >= n)
        return *this;
    unsigned rest = n - anOffset;
    if (aCount > rest)
        aCount = rest;
    memmove(mText + anOffset, mText + anOffset + aCount, rest - aCount);
    SetLength(n - aCount);
    return *this;
}

zoCString& zoCString::Format(const char* aFormat, ...)
{
    va_list args;
    va_start(args, aFormat);
    FormatV(aFormat, args);
    va_end(args);
    return *this;
}

zoCString& zoCString::FormatV(const char* aFormat, va_list anArgs)
{
    zoCString result;
    result.AppendFormatV(aFormat, anArgs);
    char* old = mText;
    mText = result.mText;
    result.mText = old;
    return *this;
}

zoCString& zoCString::AppendFormat(const char* aFormat, ...)
{
    va_list args;
    va_start(args, aFormat);
    AppendFormatV(aFormat, args);
    va_end(args);
    return *this;
}

zoCString& zoCString::AppendFormatV(const char* aFormat, va_list anArgs)
{
    if (aFormat == nullptr)
        return *this;
    va_list copy;
    va_copy(copy, anArgs);
    int needed = vsnprintf(nullptr, 0, aFormat, copy);
    va_end(copy);
    if (needed <= 0)
        return *this;
    unsigned n = length();
    if ((unsigned)needed > kMaxLength - n)
        return *this;
    Reserve(n + (unsigned)needed);
    vsnprintf(mText + n, (size_t)needed + 1, aFormat, anArgs);
    SetLength(n + (unsigned)needed);
    return *this;
}

zoCString zoCString::AfterFirst(char aChar) const
{
    unsigned at = Find(aChar, 0);
    return at == kNotFound ? zoCString() : Mid(at + 1, ~0u);
}

zoCString zoCString::AfterLast(char aChar) const
{
    unsigned at = FindLast(aChar);
    return at == kNotFound ? zoCString() : Mid(at + 1, ~0u);
}

zoCString zoCString::BeforeFirst(char aChar) const
{
    unsigned at = Find(aChar, 0);
    return at == kNotFound ? *this : Left(at);
}

zoCString zoCString::BeforeLast(char aChar) const
{
    unsigned at = FindLast(aChar);
    return at == kNotFound ? *this : Left(at);
}

zoCString& zoCString::Lower()
{
    for (unsigned i = 0, n = length(); i < n; ++i)
        mText[i] = (char)tolower((unsigned char)mText[i]);
    return *this;
}

zoCString& zoCString::Upper()
{
    for (unsigned i = 0, n = length(); i < n; ++i)
        mText[i] = (char)toupper((unsigned char)mText[i]);
    return *this;
}

zoCString& zoCString::TrimTo1Space()
{
    unsigned n = length();
    unsigned out = 0;
    bool pendingBlank = false;
    for (unsigned i = 0; i < n; ++i) {
        char c = mText[i];
        if (IsBlank(c)) {
            pendingBlank = out > 0;
            continue;
        }
        if (pendingBlank)
            mText[out++] = ' ';
        pendingBlank = false;
        mText[out++] = c;
    }
    SetLength(out);
    return *this;
}

unsigned zoCString::Replace(const char* aFrom, const char* aTo)
{
    if (aFrom == nullptr || aFrom[0] == '\0')
        return 0;
    if (aTo == nullptr)
        aTo = "";
    size_t fromLength = strlen(aFrom);
    zoCString result;
    unsigned count = 0;
    unsigned pos = 0;
    for (;;) {
        unsigned hit = Find(aFrom, pos);
        if (hit == kNotFound)
            break;
        result.ConcatSelf(hit - pos, mText + pos, ~0u);
        result += aTo;
        pos = hit + (unsigned)fromLength;
        ++count;
    }
    if (count == 0)
        return 0;
    result.ConcatSelf(length() - pos, mText + pos, ~0u);
    *this = result;
    return count;
}

bool zoCString::HasOnlyNumbers() const
{
    unsigned n = length();
    if (n == 0)
        return false;
    for (unsigned i = 0; i < n; ++i)
        if (mText[i] < '0' || mText[i] > '9')
            return false;
    return true;
}

bool zoCString::ToULong(unsigned long& aValue, int aBase) const
{
    if (IsEmpty() || aBase < 2 || aBase > 36 || !isalnum((unsigned char)mText[0]))
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long v = strtoul(mText, &end, aBase);
    if (errno != 0 || end != mText + length())
        return false;
    aValue = v;
    return true;
}

bool zoCString::ToUInt32(uint32_t& aValue, int aBase) const
{
    unsigned long v = 0;
    if (!ToULong(v, aBase) || v > 0xFFFFFFFFul)
        return false;
    aValue = (uint32_t)v;
    return true;
}
