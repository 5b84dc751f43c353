#ifndef ZO_ZOBASE64_H
#define ZO_ZOBASE64_H

#include <cstddef>

// Base64 (standard alphabet, "=" padding) for the base library.

// New zero-terminated Base64 text of the bytes (zoMalloc, freed with zoFree).
char* zoBase64_Encode(const void* aData, size_t aLength);

// Length of the text zoBase64_Encode makes for aLength bytes (without the
// terminating zero).
size_t zoBase64_EncodedLength(size_t aLength);

// Decodes aLength bytes of Base64 text into a new buffer (zoMalloc,
// zero-terminated for convenience) and stores the byte count in *aOutLength
// (may be null). Blanks and line breaks are skipped; padding may be left out.
// Null (and *aOutLength 0) for text that is not Base64.
void* zoBase64_Decode(const char* aText, size_t aLength, size_t* aOutLength);

#endif
