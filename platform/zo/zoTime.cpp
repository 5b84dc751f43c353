#include "platform/zo/zoTime.h"

#include "platform/zoLog/zoAssert.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <vector>

namespace {

std::mutex gClockMutex;
bool gTestClock = false;
uint64_t gTestNowUS = 0;

// Held while listeners run, so that removal waits for a running call.
std::mutex gListenerMutex;
std::vector<std::pair<zoTimeClockListener, void*>> gListeners;

uint64_t NowUS()
{
    {
        std::lock_guard<std::mutex> lock(gClockMutex);
        if (gTestClock)
            return gTestNowUS;
    }
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

void NotifyListeners()
{
    std::lock_guard<std::mutex> lock(gListenerMutex);
    for (const auto& listener : gListeners)
        listener.first(listener.second);
}

} // namespace

uint64_t zoTime_GetLocalTimeMS()
{
    return NowUS() / 1000u;
}

void zoTime_GetTimeOfDay(zotimeval* aTime)
{
    if (aTime == nullptr)
        return;
    uint64_t now = NowUS();
    aTime->tv_sec = static_cast<int32_t>(now / 1000000u);
    aTime->tv_usec = static_cast<int32_t>(now % 1000000u);
}

char* zoTime_GetRFC1123Date(char* aBuffer, size_t aSize)
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (aBuffer == nullptr || aSize < kzoTime_RFC1123DateSize)
        return nullptr;
    time_t now = time(nullptr);
    struct tm utc = {};
    if (gmtime_r(&now, &utc) == nullptr || utc.tm_wday < 0 || utc.tm_wday > 6 || utc.tm_mon < 0 || utc.tm_mon > 11)
        return nullptr;
    int written = snprintf(aBuffer, aSize, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.tm_wday], utc.tm_mday,
                           kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    if (written < 0 || static_cast<size_t>(written) >= aSize)
        return nullptr;
    return aBuffer;
}

void zoTime_SetTestClock(uint64_t aNowMS)
{
    {
        std::lock_guard<std::mutex> lock(gClockMutex);
        gTestClock = true;
        gTestNowUS = aNowMS * 1000u;
    }
    NotifyListeners();
}

void zoTime_AdvanceTestClock(uint64_t aMilliseconds)
{
    {
        std::lock_guard<std::mutex> lock(gClockMutex);
        if (!gTestClock)
            zoFatalError("zoTime_AdvanceTestClock: no test clock is set");
        gTestNowUS += aMilliseconds * 1000u;
    }
    NotifyListeners();
}

void zoTime_ClearTestClock()
{
    {
        std::lock_guard<std::mutex> lock(gClockMutex);
        gTestClock = false;
    }
    NotifyListeners();
}

bool zoTime_IsTestClock()
{
    std::lock_guard<std::mutex> lock(gClockMutex);
    return gTestClock;
}

void zoTime_AddClockListener(zoTimeClockListener aListener, void* aUser)
{
    if (aListener == nullptr)
        return;
    std::lock_guard<std::mutex> lock(gListenerMutex);
    gListeners.emplace_back(aListener, aUser);
}

void zoTime_RemoveClockListener(zoTimeClockListener aListener, void* aUser)
{
    std::lock_guard<std::mutex> lock(gListenerMutex);
    for (auto it = gListeners.begin(); it != gListeners.end(); ++it) {
        if (it->first == aListener && it->second == aUser) {
            gListeners.erase(it);
            return;
        }
    }
}
