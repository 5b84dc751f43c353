#include "platform/zoLog/zoDebug.h"

#include "platform/zoLog/zoLog.h"

#include <cstring>
#include <pthread.h>

#ifndef ONDEX_VERSION
#define ONDEX_VERSION "unknown"
#endif

void zoDebug_SetThreadName(const char* aName)
{
    if (aName == nullptr)
        return;
    char name[16];
    strncpy(name, aName, sizeof name - 1);
    name[sizeof name - 1] = '\0';
    pthread_setname_np(pthread_self(), name);
}

void zoDebug_Break(const char* aText)
{
    zoLog(kzoLog_Error, 0, "Debug break: %s\n", aText != nullptr ? aText : "(null)");
}

void zoDebug_LogLibraryInfo()
{
    zoLog(kzoLog_Info, 0, "Ondex UPnP control-point library %s\n", ONDEX_VERSION);
}
