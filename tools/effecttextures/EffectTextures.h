#pragma once
// The pictures of the underwater effects: the 32 looping caustic frames, the light-ray
// streaks, the plankton dot, the ripple height field, the sky seen from below and the
// colour ramp of the ocean's pixel program. Deterministic: fixed seeds.
#include <string>
#include <vector>

#include "tools/seacontent/Picture.h"

namespace effects {

constexpr int kCausticFrames = 32;
constexpr int kCausticSize = 256;

// Frame `frame` (0..31) of the caustic loop: light refracted through a periodic water
// surface onto a plane, grey, tileable; frame 32 would equal frame 0.
content::Picture CausticFrame(int frame);
content::Picture LightRays();
content::Picture Plankton();
content::Picture WaterHeight();
content::Picture SkyFromBelow();
content::Picture OceanGradient();

struct EffectFile {
  std::string entry;  // "Texture\\..."
  std::vector<unsigned char> bytes;
};
std::vector<EffectFile> GenerateAll();

}  // namespace effects
