#include "platform/zo/zoCStringTokenizer.h"

#include <cstring>

zoCStringTokenizer::zoCStringTokenizer(const zoCString& aText, const zoCString& aDelimiters, int aMode)
    : mText(aText), mDelimiters(aDelimiters), mMode(aMode), mPosition(0)
{
    SkipEmpty();
}

bool zoCStringTokenizer::IsDelimiter(char c) const
{
    return c != '\0' && memchr(mDelimiters.c_str(), c, mDelimiters.length()) != nullptr;
}

void zoCStringTokenizer::SkipEmpty()
{
    if (mMode != kMode_SkipEmpty)
        return;
    while (mPosition < mText.length() && IsDelimiter(mText.c_str()[mPosition]))
        ++mPosition;
}

bool zoCStringTokenizer::HasMoreTokens() const
{
    return mPosition < mText.length();
}

zoCString zoCStringTokenizer::GetNextToken()
{
    unsigned n = mText.length();
    if (mPosition >= n)
        return zoCString();
    unsigned end = mPosition;
    while (end < n && !IsDelimiter(mText.c_str()[end]))
        ++end;
    zoCString token = mText.Mid(mPosition, end - mPosition);
    mPosition = end < n ? end + 1 : n;
    SkipEmpty();
    return token;
}

unsigned zoCStringTokenizer::CountTokens() const
{
    zoCStringTokenizer copy(*this);
    unsigned count = 0;
    while (copy.HasMoreTokens()) {
        copy.GetNextToken();
        ++count;
    }
    return count;
}
