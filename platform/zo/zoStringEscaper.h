#ifndef ZO_ZOSTRINGESCAPER_H
#define ZO_ZOSTRINGESCAPER_H

#include "platform/zoLog/zoExport.h"

// A new text (zoFree it) from aText in which every byte below 128 whose
// entry of aTable (128 entries, one per code) is 0 becomes anEscape followed
// by two upper-case hex digits ("/" gives "%2F" with '%'); the other bytes,
// those from 128 up included, are copied. anOptions is reserved (0). Null
// for a null text or table.
char* zoStringEscaper_EscapeAdvanced(const char* aText, const char* aTable, char anEscape, int anOptions);

#endif
