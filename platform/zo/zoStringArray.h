#ifndef ZO_ZOSTRINGARRAY_H
#define ZO_ZOSTRINGARRAY_H

#include "platform/zo/zoArray.h"

#include <cstdint>

// Arrays (zoArray) of zero-terminated texts owned by the array.

// Frees one text (the array's free function).
void zoStringArray_FreeFunc(void* aText);
// A new empty array that owns its texts.
zoArray_t* zoStringArray_New();
// Appends a copy of the text (null is stored as the empty text).
void zoStringArray_Append(zoArray_t* anArray, const char* aText);

// Flat form of an array of texts, for packed data: the count (32-bit), then
// each text with its terminating zero (an empty slot as the empty text).
// Answers a new block (zoFree) and its length in *aLength.
void* zoStringArray_FlattenerFunc(const zoArray_t* anArray, uint32_t* aLength);
// A new array of copies of the texts from the flat form, owning them; null
// when the bytes are not a complete flat form.
zoArray_t* zoStringArray_UnFlattenerFunc(const void* aBytes, uint32_t aLength);

#endif
