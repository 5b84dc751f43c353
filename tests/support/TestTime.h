#ifndef TESTS_SUPPORT_TESTTIME_H
#define TESTS_SUPPORT_TESTTIME_H

#include <chrono>

// Wall-clock bounds of tests that measure real time, stretched under the
// sanitizers, which slow the library down several times.
inline int TestTimeScale()
{
#if defined(__SANITIZE_THREAD__)
    return 10;
#elif defined(__SANITIZE_ADDRESS__)
    return 3;
#else
    return 1;
#endif
}

inline std::chrono::milliseconds ScaledMs(long aMilliseconds)
{
    return std::chrono::milliseconds(aMilliseconds * TestTimeScale());
}

#endif
