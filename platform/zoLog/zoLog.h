#ifndef ZOLOG_ZOLOG_H
#define ZOLOG_ZOLOG_H

#include "platform/zoLog/zoExport.h"

// Log records: a level from 1 (most severe) to 4 (most detailed), a log-module
// number, the source path and line, and a printf-style text. A record is
// produced only when the global log level is higher than its level.

enum {
    kzoLog_Error = 1,
    kzoLog_Warning = 2,
    kzoLog_Info = 3,
    kzoLog_Debug = 4
};

// The global level; records of a lower level are produced. Default 2 (errors
// only), or the value of the environment variable ONDEX_LOG_LEVEL.
ONDEX_API void zoLog_SetLevel(int aLevel);
ONDEX_API int zoLog_GetLevel();

// True when a record of this level and module would be produced.
ONDEX_API bool zoLog_WillLog(int aLevel, int aModule);

ONDEX_API void zoLog_Print(int aLevel, int aModule, const char* aFile, int aLine, const char* aFormat, ...)
    __attribute__((format(printf, 5, 6)));

// Where produced records go. The sink receives the formatted text; calls are
// serialised. A null sink restores the default (standard error).
typedef void (*zoLogSink)(void* aUser, int aLevel, int aModule, const char* aFile, int aLine,
                          const char* aText);
ONDEX_API void zoLog_SetSink(zoLogSink aSink, void* aUser);

#define zoLog(level, module, ...)                                                  \
    do {                                                                           \
        if (zoLog_WillLog((level), (module)))                                      \
            zoLog_Print((level), (module), __FILE__, __LINE__, __VA_ARGS__);       \
    } while (0)

#endif
