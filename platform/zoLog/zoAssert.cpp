/*
 * Reports a failed assertion through an exchangeable handler, or a fatal error directly to
 * standard error, and then aborts the process.
 */
#include "platform/zoLog/zoAssert.h"

#include "platform/zoLog/zoLog.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

void DefaultHandler(const char* aExpression, const char* aFile, int aLine)
{
    fprintf(stderr, "Assertion failed: %s (%s:%d)\n", aExpression != nullptr ? aExpression : "(null)",
            aFile != nullptr ? aFile : "?", aLine);
    fflush(stderr);
}

// Never null: it starts with the default and zoAssert_SetHandler replaces null by it, so _zoAssert
// can call it unchecked.
std::atomic<zoAssertHandler> gHandler{&DefaultHandler};

} // namespace

void _zoAssert(const char* aExpression, const char* aFile, int aLine)
{
    zoAssertHandler handler = gHandler.load();
    handler(aExpression, aFile, aLine);
    abort();
}

zoAssertHandler zoAssert_SetHandler(zoAssertHandler aHandler)
{
    return gHandler.exchange(aHandler != nullptr ? aHandler : &DefaultHandler);
}

void zoFatalError(const char* aText)
{
    fprintf(stderr, "Fatal error: %s\n", aText != nullptr ? aText : "(null)");
    fflush(stderr);
    abort();
}
