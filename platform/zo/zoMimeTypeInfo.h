#ifndef ZO_ZOMIMETYPEINFO_H
#define ZO_ZOMIMETYPEINFO_H

#include "platform/zoLog/zoExport.h"

// A parsed MIME text: "type/subtype" and its ";name=value" parameters.
struct zoMimeTypeInfo;

// Null when the text holds a control character, or no "type/subtype".
zoMimeTypeInfo* zoMimeTypeInfo_New(const char* aText);
void zoMimeTypeInfo_Delete(zoMimeTypeInfo* anInfo);
// A null parameter gives the whole text (blanks around it removed); a name
// gives that parameter's value (names compared ignoring case, quotes
// removed), or null when there is none.
const char* zoMimeTypeInfo_Get(zoMimeTypeInfo* anInfo, const char* aParameter);
// "type/subtype" as written.
const char* zoMimeTypeInfo_GetType(zoMimeTypeInfo* anInfo);

#endif
