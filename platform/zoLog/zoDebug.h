#ifndef ZOLOG_ZODEBUG_H
#define ZOLOG_ZODEBUG_H

// Names the calling thread (visible in debuggers and /proc; cut to 15 bytes).
void zoDebug_SetThreadName(const char* aName);

// Reports an unexpected condition at level 1 and returns.
void zoDebug_Break(const char* aText);

// Writes the library's name and version at level 3.
void zoDebug_LogLibraryInfo();

#endif
