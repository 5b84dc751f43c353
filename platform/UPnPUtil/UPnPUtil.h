#ifndef UPNPUTIL_UPNPUTIL_H
#define UPNPUTIL_UPNPUTIL_H

#include <cstdint>

struct ILibXMLNode;

// 1 for a true text: "1", "true", "yes" or "on" in any case, blanks around
// allowed; 0 for anything else, null included.
int UPnPUtil_IsStrTrue(const char* aText);
// The unsigned decimal value of aText (blanks around allowed), or aDefault when
// it is null, empty, not a number or above 65535.
uint16_t UPnPUtil_GetUInt16(const char* aText, uint16_t aDefault);
// A new random (version 4) UUID text, "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx" in
// lower case; the caller frees it with zoFree.
char* UPnPUtil_BuildUUID();

// Event readers: each reads the "val" attribute of an element (a LastChange
// variable) into a field and answers 1 when it stored a new value, 0 when the
// attribute is absent, unusable or equal to the stored value.
// Text: *aField is a zoMalloc'd text or null; it is replaced by a new copy.
int UPnPUtil_GetStrAttribute(ILibXMLNode* aNode, char** aField);
// Unsigned 32-bit decimal number.
int UPnPUtil_GetUInt32Attribute(ILibXMLNode* aNode, uint32_t* aField);
// A duration "H+:MM:SS[.F]" (also "H+:MM:SS.F0/F1") in whole seconds; any other
// text (for example "NOT_IMPLEMENTED") gives aDefault, stored like a value.
int UPnPUtil_GetTimeAttribute(ILibXMLNode* aNode, int32_t* aField, int32_t aDefault);

#endif
