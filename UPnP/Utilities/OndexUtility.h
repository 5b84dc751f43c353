#ifndef UPNP_UTILITIES_ONDEXUTILITY_H
#define UPNP_UTILITIES_ONDEXUTILITY_H

#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

// Content URIs under parental lock: a URI is locked when its query carries a
// "lock" parameter with an empty value; the host unlocks it by filling that
// parameter with the Base64 MD5 digest of the URI's path followed by the
// parental code. The code is never stored or logged.
class ONDEX_API OndexUtility {
public:
    static bool IsURIParentalLocked(const zoCString& aURI);
    // The URI with only its "lock" value replaced by the digest (percent-
    // encoded; a second "lock" parameter is dropped); every other byte stays
    // as given. A URI without "lock" parameter comes back unchanged.
    static zoCString GetURIUnlocked(const zoCString& aURI, const zoCString& aCode);
};

#endif
