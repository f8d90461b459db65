#pragma once
// Where the scene's pseudo-random numbers come from: integers in 0 ... 32767, used as r / 32767.
// The platform's generator, seeded once with the time at the start of a run, unless a test or a
// tool hands in a source of its own.
#include <cstdlib>
#include <functional>

using RandomSource = std::function<int()>;

inline int PlatformRandom() { return std::rand() & 0x7FFF; }

// The source itself, or the platform's generator when it is empty.
inline int NextRandom(const RandomSource& source) { return source ? source() : PlatformRandom(); }
