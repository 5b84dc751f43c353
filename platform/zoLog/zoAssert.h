#ifndef ZOLOG_ZOASSERT_H
#define ZOLOG_ZOASSERT_H

#include "platform/zoLog/zoExport.h"

// Broken invariants stop the process. The handler reports the expression text
// with its source path and line; when it returns, the process aborts anyway.
[[noreturn]] ONDEX_API void _zoAssert(const char* aExpression, const char* aFile, int aLine);

typedef void (*zoAssertHandler)(const char* aExpression, const char* aFile, int aLine);
// Replaces the reporting handler (null restores the default, which writes
// "Assertion failed: <expression> (<file>:<line>)" to standard error).
// Returns the previous handler.
ONDEX_API zoAssertHandler zoAssert_SetHandler(zoAssertHandler aHandler);

#define zoAssert(expr) ((expr) ? (void)0 : _zoAssert(#expr, __FILE__, __LINE__))
// The same with a given text and source position, for assertions whose text
// and origin are part of the interface.
#define zoAssertText(expr, text, file, line) ((expr) ? (void)0 : _zoAssert((text), (file), (line)))

// Stops the process with a message.
[[noreturn]] ONDEX_API void zoFatalError(const char* aText);

#endif
