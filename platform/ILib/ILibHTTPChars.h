#ifndef ILIB_ILIBHTTPCHARS_H
#define ILIB_ILIBHTTPCHARS_H

#include <cstring>

// Character rules shared by the HTTP packet builder and the HTTP parser.

// A token character: visible ASCII that is not a separator.
inline bool ILibHTTP_IsTokenChar(unsigned char c)
{
    if (c <= 0x20 || c >= 0x7f)
        return false;
    return strchr("()<>@,;:\\\"/[]?={}", c) == nullptr;
}

// ASCII lower case, independent of the locale.
inline char ILibHTTP_Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

#endif
