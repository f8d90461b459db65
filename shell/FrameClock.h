#pragma once
// The frame clock: readings of a 32-bit millisecond counter that starts with the machine and
// wraps after 49.7 days. Differences are taken on the integer readings, never on floats (a
// float no longer holds single milliseconds once the counter passes 2^24, about 4.7 hours of
// uptime), and the unsigned difference stays right across the wrap.
#include <cstdint>

// Milliseconds from reading `last` to reading `now`.
inline float FrameElapsedMs(uint32_t now, uint32_t last) {
  return static_cast<float>(static_cast<uint32_t>(now - last));
}
