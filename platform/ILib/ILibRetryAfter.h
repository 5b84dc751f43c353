#ifndef ILIB_ILIBRETRYAFTER_H
#define ILIB_ILIBRETRYAFTER_H

#include <cstdint>

// Reads the value of a "Retry-After" header (RFC 9110): delta seconds, or an
// HTTP date in IMF-fixdate, RFC 850 or asctime form, taken against aNow
// (seconds since 1970, UTC). Surrounding blanks are allowed. Stores the
// seconds to wait in aSeconds: never less than 1 (a delay of 0 or a date not
// after aNow reads as 1), at most 0xFFFFFFFF. False, with aSeconds left
// alone, when the text is neither form.
bool ILibReadRetryAfter(const char* aValue, int64_t aNow, uint32_t* aSeconds);

// Reads an HTTP date of the three forms above into seconds since 1970, UTC.
bool ILibReadHTTPDate(const char* aText, int64_t* aSeconds);

#endif
