#ifndef UPNPUTIL_UPNPUTIL_H
#define UPNPUTIL_UPNPUTIL_H

#include <cstdint>

// 1 for a true text: "1", "true", "yes" or "on" in any case, blanks around
// allowed; 0 for anything else, null included.
int UPnPUtil_IsStrTrue(const char* aText);
// The unsigned decimal value of aText (blanks around allowed), or aDefault when
// it is null, empty, not a number or above 65535.
uint16_t UPnPUtil_GetUInt16(const char* aText, uint16_t aDefault);
// A new random (version 4) UUID text, "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx" in
// lower case; the caller frees it with zoFree.
char* UPnPUtil_BuildUUID();

#endif
