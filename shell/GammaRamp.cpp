#include "shell/GammaRamp.h"

void BuildIdentityGammaRamp(uint16_t ramp[256]) {
  for (int i = 0; i < 256; ++i) ramp[i] = static_cast<uint16_t>(256 * i);
}

void BuildGammaRamp(int g, uint16_t ramp[256]) {
  if (g <= 100) {
    // Darker: a shallower straight ramp from 0.
    const int step = 256 - 2 * (100 - g);
    for (int i = 0; i < 256; ++i) ramp[i] = static_cast<uint16_t>(step * i);
  } else {
    // Brighter: a shallower ramp that ends at the top and lifts the dark end.
    const int k = static_cast<int>(256 - 1.5 * (g - 100));
    for (int i = 0; i < 256; ++i) ramp[i] = static_cast<uint16_t>(65355 - k * (255 - i));
  }
}
