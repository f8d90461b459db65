#include <gtest/gtest.h>

#include "shell/GammaRamp.h"

namespace {

TEST(GammaRamp, KnownSettings) {
  struct Case {
    int gamma;
    uint16_t first, second, last;
  };
  const Case cases[] = {
      {100, 0, 256, 65280},       // identity
      {10, 0, 76, 76 * 255},      // step 76
      {50, 0, 156, 156 * 255},
      {101, 585, 839, 65355},     // k = 254
      {150, 19200, 19381, 65355}, // k = 181
      {200, 38325, 38431, 65355}, // k = 106
  };
  for (const Case& c : cases) {
    uint16_t ramp[256];
    BuildGammaRamp(c.gamma, ramp);
    EXPECT_EQ(ramp[0], c.first) << c.gamma;
    EXPECT_EQ(ramp[1], c.second) << c.gamma;
    EXPECT_EQ(ramp[255], c.last) << c.gamma;
    for (int i = 1; i < 256; ++i) ASSERT_GT(ramp[i], ramp[i - 1]) << c.gamma << " at " << i;
  }
}

TEST(GammaRamp, IdentityMatchesSettingOfHundred) {
  uint16_t identity[256], hundred[256];
  BuildIdentityGammaRamp(identity);
  BuildGammaRamp(100, hundred);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(identity[i], hundred[i]);
}

TEST(GammaRamp, WholeEightBitRangeStaysMonotonic) {
  // The stored value is 8 bits wide, so every value 0..255 can reach the ramp.
  for (int g = 0; g < 256; ++g) {
    uint16_t ramp[256];
    BuildGammaRamp(g, ramp);
    for (int i = 1; i < 256; ++i) ASSERT_GE(ramp[i], ramp[i - 1]) << g;
  }
}

}  // namespace
