#ifndef ILIB_ILIBXMLESCAPE_H
#define ILIB_ILIBXMLESCAPE_H

// XML escaping of texts and in-place unescaping of element and attribute
// contents.

// Length (without the terminating NUL) of the escaped form of a
// zero-terminated text: '&', '<', '>', '"' and '\'' become "&amp;", "&lt;",
// "&gt;", "&quot;" and "&apos;". A null text counts as empty.
int ILibXmlEscapeLength(const char* aText);

// Writes the escaped form of aText and a NUL into aOut, which holds at least
// ILibXmlEscapeLength(aText) + 1 bytes. Returns the escaped length.
int ILibXmlEscape(char* aOut, const char* aText);

// Unescapes a zero-terminated text in place and returns its new length (the
// result is NUL-terminated). Only the five predefined entities and numeric
// character references ("&#65;", "&#x41;", written as UTF-8) are replaced;
// any other '&' sequence, an unterminated one, or a reference to NUL, to a
// surrogate or beyond U+10FFFF is kept as it stands. A null text gives 0.
int ILibInPlaceXmlUnEscape(char* aText);

// The same over aLength bytes that need not be NUL-terminated; writes no NUL.
int ILibInPlaceXmlUnEscapeLength(char* aText, int aLength);

#endif
