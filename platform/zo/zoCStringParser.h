#ifndef ZO_ZOCSTRINGPARSER_H
#define ZO_ZOCSTRINGPARSER_H

#include "platform/zo/zoArray.h"

// Text splitting and matching helpers. The arrays they answer are string
// arrays (zoStringArray): they own copies of the items; free them with
// zoArray_Delete.

// Splits the text at every occurrence of the delimiter text (non-empty).
// Every item is kept, empty ones included: "a,,b" gives "a", "", "b", the
// empty text gives one empty item. Null text or delimiter gives null.
zoArray_t* zoCStringParser_Tokenize(const char* aText, const char* aDelimiter);
// Splits at every delimiter character that is not preceded by the escape
// character; the escape characters stay in the items.
zoArray_t* zoCStringParser_TokenizeEscaped(const char* aText, char aDelimiter, char anEscape);
// True when one item of the list (split at the delimiter) equals the text
// exactly.
bool zoCStringParser_ListContains(const char* aList, const char* aText, char aDelimiter = ',');
// Matches a text against a pattern in which '*' stands for any run of
// characters and '?' for one; answers 1 on a match, 0 otherwise (also for
// null arguments).
int zoCStringParser_Match(const char* aPattern, const char* aText);

#endif
