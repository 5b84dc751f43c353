/*
 * Keeps one process-wide 64-bit generator state behind a mutex, so all callers draw from the same
 * sequence. Entropy is gathered outside the lock, and a first draw without a seed seeds the state
 * itself.
 */
#include "platform/zoLog/zoRand.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex gMutex;
bool gSeeded = false;
uint64_t gState = 0;

uint64_t EntropySeed()
{
    uint64_t seed = 0;
    FILE* source = fopen("/dev/urandom", "rb");
    if (source != nullptr) {
        if (fread(&seed, sizeof seed, 1, source) != 1)
            seed = 0;
        fclose(source);
    }
    // Zero doubles as the failure mark: after a failed open or short read, the clock and process
    // id stand in.
    if (seed == 0) {
        timespec now = {};
        clock_gettime(CLOCK_REALTIME, &now);
        seed = static_cast<uint64_t>(now.tv_sec) * 1000000007ull ^ static_cast<uint64_t>(now.tv_nsec) ^
               (static_cast<uint64_t>(getpid()) << 32);
    }
    return seed;
}

// splitmix64: every seed gives a full-period, well-mixed sequence.
uint32_t Next()
{
    // Changes gState without locking, so the caller must hold gMutex.
    gState += 0x9E3779B97F4A7C15ull;
    uint64_t z = gState;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<uint32_t>(z >> 32);
}

} // namespace

void zoRand_Init()
{
    uint64_t seed = EntropySeed();
    std::lock_guard<std::mutex> lock(gMutex);
    gState = seed;
    gSeeded = true;
}

void zoRand_Seed(uint32_t aSeed)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gState = aSeed;
    gSeeded = true;
}

uint32_t zoRand_UInt32()
{
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (gSeeded)
            return Next();
    }
    uint64_t seed = EntropySeed();
    std::lock_guard<std::mutex> lock(gMutex);
    // Another thread may have seeded while the lock was released; storing regardless would
    // overwrite a value fixed by zoRand_Seed.
    if (!gSeeded) {
        gState = seed;
        gSeeded = true;
    }
    return Next();
}
