/*
 * Looks up the plankton and ray amounts by detail level and tops up a particle pool with randomly
 * placed, slowly drifting particles.
 */
#include "scene/UnderwaterEffects.h"

#include <cmath>
#include <cstdlib>

#include "models/ParticleSystem.h"
#include "base/Angles.h"
#include "scene/SceneSettings.h"

namespace underwater {

int PlanktonCapacity(int detail) { return detailLevelValues(detail).particleCapacity; }
int RayCount(int detail) { return detailLevelValues(detail).rayCount; }

void FillPlankton(ParticleSystem& plankton, bool initial, const RandomSource& random) {
  // Scales 0..32767 to 0..1, both ends included.
  auto r = [&random]() {
    const int v = NextRandom(random);
    return static_cast<float>(v) / 32767.0f;
  };
  // Ends only because Emit raises the active count.
  while (plankton.ActiveCount() < plankton.Capacity()) {
    // Between 22.5 and 67.5 degrees; a draw of 0.5 gives 45.
    const float heading = (22.5f + 45.0f * r()) * kRadiansPerDegree;
    const float climb = (-12.5f + 25.0f * r()) * kRadiansPerDegree;
    const float lifetime = initial ? 30.0f + 120.0f * r() : 150.0f;
    const float speed = 0.45f + 0.1f * r();
    // Separate statements fix the order of the draws, which function arguments would not.
    const float z = -260.0f + 490.5f * r();
    const float y = 20.0f + 40.0f * r();
    const float x = -260.0f + 490.0f * r();
    plankton.Emit(x, y, z, std::cos(heading) * std::cos(climb), std::sin(climb), std::sin(heading) * std::cos(climb),
                  speed, 0.1f, 0.1f, lifetime, 255.0f, initial ? 0.0f : 120.0f);
  }
}

}  // namespace underwater
