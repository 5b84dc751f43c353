#ifndef ZOLOG_ZORAND_H
#define ZOLOG_ZORAND_H

#include <cstdint>

// The library's pseudo-random generator (not for secrets). Thread-safe.

// Seeds from the system's entropy source; calling it again re-seeds.
void zoRand_Init();
// Seeds with a fixed value, for reproducible sequences.
void zoRand_Seed(uint32_t aSeed);
// The next 32-bit number; seeds itself on first use when never seeded.
uint32_t zoRand_UInt32();

#endif
