#include <gtest/gtest.h>

#include <algorithm>

#include "shell/GammaRamp.h"

namespace {

// What the user sees of the setting: 100 leaves the picture as it is, less darkens every
// level, more brightens every level, a larger setting is never darker than a smaller one, and
// the ends of the range stay visible (no level clipped to black or all to white).
TEST(GammaRamp, DarkerBelowHundredBrighterAboveAndOrderedBySetting) {
  uint16_t identity[256];
  BuildIdentityGammaRamp(identity);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(identity[i], i << 8) << i;

  uint16_t previous[256];
  BuildGammaRamp(10, previous);
  for (int g = 10; g <= 200; ++g) {
    uint16_t ramp[256];
    BuildGammaRamp(g, ramp);
    for (int i = 0; i < 256; ++i) {
      if (g < 100) {
        ASSERT_LE(ramp[i], identity[i]) << g << " at " << i;
      }
      if (g > 100) {
        ASSERT_GE(ramp[i], identity[i]) << g << " at " << i;
      }
      ASSERT_GE(ramp[i], previous[i]) << g << " at " << i << ": darker than setting " << g - 1;
    }
    for (int i = 1; i < 256; ++i) ASSERT_GT(ramp[i], ramp[i - 1]) << g << ": level " << i << " merges";
    std::copy(ramp, ramp + 256, previous);
  }
  // The ends of the range: the darkest setting still shows white as a dim grey, the brightest
  // lifts black to a mid grey and keeps white at the top.
  uint16_t darkest[256], brightest[256];
  BuildGammaRamp(10, darkest);
  BuildGammaRamp(200, brightest);
  EXPECT_GT(darkest[255], 65535 / 5);
  EXPECT_LT(darkest[255], 65535 / 3);
  EXPECT_GT(brightest[0], 65535 / 2);
  EXPECT_LT(brightest[0], 65535 * 2 / 3);
  EXPECT_GE(brightest[255], 65280);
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
