#ifndef ZO_ZOSTRINGSUBSTITUTION_H
#define ZO_ZOSTRINGSUBSTITUTION_H

#include "platform/zoLog/zoExport.h"

// The text that replaces one tag name; a new text (zoMalloc/zoStrdup) that
// the substitution takes over, or null for none (the tag is then dropped).
typedef char* (*zoStringSubstitution_Callback)(const char* aName, void* aUser);

// Longest tag name replaced; a longer one is copied unchanged.
enum { kzoStringSubstitution_MaxName = 256 };

// A new text (freed with free) in which each aStart, name, aEnd is replaced
// by the callback's text for the name. An unmatched start marker, or one
// whose name is too long or holds another start marker, is copied unchanged
// and scanning goes on after it; the callback's texts are not scanned again.
// aFlags is reserved (0). Null for null arguments, empty markers or no
// memory.
char* zoStringSubstitution_SubstituteEx(const char* aText, const char* aStart, const char* anEnd, int aFlags,
                                                  zoStringSubstitution_Callback aCallback, void* aUser);

#endif
