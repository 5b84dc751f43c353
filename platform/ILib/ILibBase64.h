#ifndef ILIB_ILIBBASE64_H
#define ILIB_ILIBBASE64_H

// Base64 (standard alphabet, "=" padding).

// Encodes aLength bytes into a new zero-terminated text (*aOutput, zoMalloc,
// freed with zoFree); returns the text's length. An empty input gives "".
// An input whose text would not fit an int gives -1 and a null output.
int ILibBase64Encode(const unsigned char* aInput, int aLength, unsigned char** aOutput);

// Decodes aLength bytes of Base64 text into a new buffer (*aOutput, zoMalloc,
// zero-terminated for convenience); returns the number of bytes decoded.
// Blanks and line breaks in the text are skipped; padding may be left out.
// Returns -1 with *aOutput null for text that is not Base64 (other
// characters, data after the padding, a lone trailing character).
int ILibBase64Decode(const unsigned char* aInput, int aLength, unsigned char** aOutput);

#endif
