#pragma once
// The display gamma ramp for the user's gamma setting (percent, 10..200; 100 is identity).
#include <cstdint>

void BuildGammaRamp(int gammaPercent, uint16_t ramp[256]);
void BuildIdentityGammaRamp(uint16_t ramp[256]);
