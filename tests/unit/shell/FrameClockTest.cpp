#include "shell/FrameClock.h"

#include <gtest/gtest.h>

#include <cstdint>

// Readings far into the counter and across its wrap give the exact milliseconds between them.
TEST(FrameClock, DifferenceOfReadings) {
  struct Case {
    uint32_t last, now;
    float expected;
  } cases[] = {
      {0, 17, 17.0f},
      {(1u << 24) + 1, (1u << 24) + 2, 1.0f},    // a float would give 0 or 2 here
      {(1u << 27) + 3, (1u << 27) + 20, 17.0f},  // a float would give 16 or 32
      {0xFFFFFFF0u, 0x00000001u, 17.0f},         // across the wrap: small, not -4.29e9
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(FrameElapsedMs(c.now, c.last), c.expected) << c.last;
}
