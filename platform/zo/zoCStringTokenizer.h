#ifndef ZO_ZOCSTRINGTOKENIZER_H
#define ZO_ZOCSTRINGTOKENIZER_H

#include "platform/zo/zoCString.h"

// Walks the tokens of a text separated by any character of a delimiter set.
// Mode 0 (plain): every run between delimiters is a token, unchanged and
// untrimmed, empty ones included ("a;;b" gives "a", "", "b"); a delimiter at
// the very end adds no empty token and the empty text has no token.
// Mode 1: empty tokens are skipped.
class zoCStringTokenizer {
public:
    enum { kMode_Plain = 0, kMode_SkipEmpty = 1 };

    zoCStringTokenizer(const zoCString& aText, const zoCString& aDelimiters, int aMode = kMode_Plain);
    ~zoCStringTokenizer() {}

    bool HasMoreTokens() const;
    // The next token; the empty string when there is none left.
    zoCString GetNextToken();
    // Number of tokens not yet taken.
    unsigned CountTokens() const;

private:
    bool IsDelimiter(char c) const;
    void SkipEmpty();

    zoCString mText;
    zoCString mDelimiters;
    int mMode;
    unsigned mPosition;
};

#endif
