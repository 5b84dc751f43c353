#ifndef ZOLOG_ZOCONVERT_H
#define ZOLOG_ZOCONVERT_H

#include <cstddef>
#include <cstdint>

// Text to number conversions. Each answers 0 on success and non-zero on
// failure; on failure the output is left unchanged. The whole text must be
// the number: no blanks, no trailing characters, an empty or null text fails,
// and a value outside the target type fails (no clamping, no wrap-around).

// Unsigned decimal: digits only (no sign).
int zoConvert_strtouint32(const char* aText, uint32_t* aValue);
int zoConvert_strtouint16(const char* aText, uint16_t* aValue);
// The first aLength bytes of aText; a NUL inside them is not a digit.
int zoConvert_strntouint32(const char* aText, size_t aLength, uint32_t* aValue);

// Signed decimal: an optional '-' or '+' followed by at least one digit.
int zoConvert_strtoint32(const char* aText, int32_t* aValue);
int zoConvert_strntoint32(const char* aText, size_t aLength, int32_t* aValue);

// Decimal floating-point text ("1", "-2.5", "1e3"), or a ratio of two such
// numbers ("1/2", "-1/4", as play speeds are written); a zero denominator,
// infinities and NaN fail.
int zoConvert_strtodouble(const char* aText, double* aValue);

// DLNA time texts into whole seconds and the remaining milliseconds.
// Duration form: H+:MM:SS[.F+] (minutes and seconds below 60).
int zoConvert_dlnadurationstrtouint32(const char* aText, uint32_t* aSeconds, uint32_t* aMilliseconds);
// Seconds form: S+[.F+].
int zoConvert_dlnaseconddurationstrtouint32(const char* aText, uint32_t* aSeconds, uint32_t* aMilliseconds);

#endif
