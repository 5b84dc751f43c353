#include "platform/zoLog/zoLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

std::atomic<int> gLevel{-1};
std::recursive_mutex gSinkMutex;
zoLogSink gSink = nullptr;
void* gSinkUser = nullptr;

int InitialLevel()
{
    const char* env = getenv("ONDEX_LOG_LEVEL");
    if (env != nullptr && *env != '\0') {
        char* end = nullptr;
        long v = strtol(env, &end, 10);
        if (end != env && *end == '\0' && v >= 0 && v <= 100)
            return static_cast<int>(v);
    }
    return 2;
}

int CurrentLevel()
{
    int level = gLevel.load(std::memory_order_relaxed);
    if (level < 0) {
        int expected = -1;
        gLevel.compare_exchange_strong(expected, InitialLevel());
        level = gLevel.load(std::memory_order_relaxed);
    }
    return level;
}

void DefaultSink(int aLevel, int aModule, const char* aFile, int aLine, const char* aText)
{
    fprintf(stderr, "[%d:%d] %s:%d: %s", aLevel, aModule, aFile != nullptr ? aFile : "?", aLine, aText);
    size_t len = std::char_traits<char>::length(aText);
    if (len == 0 || aText[len - 1] != '\n')
        fputc('\n', stderr);
}

} // namespace

void zoLog_SetLevel(int aLevel)
{
    gLevel.store(aLevel < 0 ? 0 : aLevel, std::memory_order_relaxed);
}

int zoLog_GetLevel()
{
    return CurrentLevel();
}

bool zoLog_WillLog(int aLevel, int /*aModule*/)
{
    return CurrentLevel() > aLevel;
}

void zoLog_Print(int aLevel, int aModule, const char* aFile, int aLine, const char* aFormat, ...)
{
    if (!zoLog_WillLog(aLevel, aModule))
        return;
    if (aFormat == nullptr)
        aFormat = "(null)";

    char small[512];
    std::string large;
    const char* text = small;
    va_list args;
    va_start(args, aFormat);
    int needed = vsnprintf(small, sizeof small, aFormat, args);
    va_end(args);
    if (needed < 0) {
        text = "(unprintable log record)\n";
    } else if (static_cast<size_t>(needed) >= sizeof small) {
        large.resize(static_cast<size_t>(needed) + 1);
        va_start(args, aFormat);
        vsnprintf(&large[0], large.size(), aFormat, args);
        va_end(args);
        text = large.c_str();
    }

    std::lock_guard<std::recursive_mutex> lock(gSinkMutex);
    if (gSink != nullptr)
        gSink(gSinkUser, aLevel, aModule, aFile, aLine, text);
    else
        DefaultSink(aLevel, aModule, aFile, aLine, text);
}

void zoLog_SetSink(zoLogSink aSink, void* aUser)
{
    std::lock_guard<std::recursive_mutex> lock(gSinkMutex);
    gSink = aSink;
    gSinkUser = aUser;
}
