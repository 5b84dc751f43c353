#ifndef ZO_ZOURI_H
#define ZO_ZOURI_H

#include "platform/zoLog/zoExport.h"

#include <cstdint>

// A URI split into scheme, host, port, path, query parameters and fragment:
// "scheme://host[:port][path][?query][#fragment]". Text without "://" has no
// scheme and no host: all of it up to "?" or "#" is the path (so
// "www.example.com/watch?v=1" keeps its query). Parts are kept as written
// (escaped); query values are handed out decoded.
struct zoURI;

// A record for any text (never null for a non-null text); null for null.
ONDEX_API zoURI* zoURI_NewFromStr(const char* aText);
// "scheme://host[:port]path"; the port is left out when 0. A path that does not
// start with "/" gets one.
ONDEX_API zoURI* zoURI_New1(const char* aScheme, const char* aHost, uint16_t aPort, const char* aPath);
// Null is allowed.
ONDEX_API void zoURI_Delete(zoURI* aURI);

// Parts as written; null when absent. The texts belong to the record and stay
// valid until the part is changed or the record deleted.
ONDEX_API const char* zoURI_GetScheme(const zoURI* aURI);
ONDEX_API const char* zoURI_GetHostName(const zoURI* aURI);
ONDEX_API const char* zoURI_GetPath(const zoURI* aURI);
ONDEX_API const char* zoURI_GetQuery(const zoURI* aURI);      // without "?"
ONDEX_API const char* zoURI_GetFragment(const zoURI* aURI);   // without "#"
// The port written in the URI; otherwise 80 for "http", 443 for "https" and
// 0 for other schemes.
ONDEX_API uint16_t zoURI_GetPort(const zoURI* aURI);
// Non-zero when the URI names its port.
ONDEX_API int zoURI_HasPort(const zoURI* aURI);

ONDEX_API void zoURI_SetHostName(zoURI* aURI, const char* aHost);
ONDEX_API void zoURI_SetPort(zoURI* aURI, uint16_t aPort);   // 0 removes it
ONDEX_API void zoURI_SetPath(zoURI* aURI, const char* aPath); // null removes it

// The host as an IPv4 address in network byte order when it is written in
// dotted form; 0xFFFFFFFF for a host name, an IPv6 literal or no host.
ONDEX_API uint32_t zoURI_GetHostIP(const zoURI* aURI);

// Value of the first query parameter of that name (names compared exactly),
// percent-decoded, as a new text (zoMalloc, freed with zoFree). A parameter
// that is present but empty ("a=" or just "a") gives ""; an absent one null.
ONDEX_API char* zoURI_GetQueryPart(const zoURI* aURI, const char* aName);
// Sets the parameter: the first parameter of that name gets the value (later
// ones of the same name are dropped), else it is appended. Name and value are
// given unescaped and stored percent-encoded (all but unreserved characters,
// so "+", "/" and "=" of a Base64 value become "%2B", "%2F" and "%3D").
ONDEX_API void zoURI_AddQueryPart(zoURI* aURI, const char* aName, const char* aValue);
// Removes every parameter of that name.
ONDEX_API void zoURI_RemoveQueryPart(zoURI* aURI, const char* aName);

// Percent-encodes, in place, every character that may not stand in its part
// of a URI: in the path, the query and the fragment all but unreserved
// characters, sub-delimiters, ":" and "@", "/" (and "?" outside the path).
// Spaces, quotes, "<", ">", backslashes, control and non-ASCII bytes are
// thus encoded, while characters that may carry meaning ("+", "=", "&") stay.
// An existing "%XX" escape is kept as it is, never encoded twice; a "%" not
// followed by two hexadecimal digits becomes "%25". The host is left alone.
ONDEX_API void zoURI_Escape(zoURI* aURI);

// The whole URI as text, rebuilt from its parts. Belongs to the record; valid
// until the record is changed or deleted.
ONDEX_API const char* zoURI_GetStr(zoURI* aURI);

// Resolves a reference against a base URI (the usual rules for relative
// references: a reference with a scheme stands alone, "//host" keeps the base
// scheme, "/x" resolves against the base's host root, "?q" replaces the
// query, an empty reference gives the base without fragment, others are
// merged with the base path's directory, "." and ".." segments removed).
// New text (zoMalloc); null when base or reference is null.
ONDEX_API char* zoURI_S_Combine(const char* aBase, const char* aReference);

// Percent-encodes every byte except unreserved characters
// (A-Z a-z 0-9 - . _ ~). New text (zoMalloc); null for null.
ONDEX_API char* zoURI_S_Encode(const char* aText);
// Decodes every "%XX" escape ("+" stays "+"; a "%" without two hexadecimal
// digits stays as it is). New text (zoMalloc); null for null.
ONDEX_API char* zoURI_S_Decode(const char* aText);

#endif
