#pragma once
// What the sea scene asks of its plankton and light rays: the amounts by detail level and the
// way new plankton is sown through the water.
#include "base/RandomSource.h"

class ParticleSystem;

namespace underwater {

// Detail level 1, 2, 3 ("min", "average", "max"); other values count as the nearest. Both come
// from the detail-level table (detailLevelValues, scene/SceneSettings.h).
int PlanktonCapacity(int detail);  // 600, 900, 1200
int RayCount(int detail);          // 10, 20, 30

// Emits plankton until the pool is full. Particles sown at start-up (`initial`) live 30..150
// time units and fade over their whole life; later ones live 150 and fade over the last 30.
// Each takes its pseudo-random numbers (0..32767) from `random`, or from the platform's
// generator when it is null.
void FillPlankton(ParticleSystem& plankton, bool initial, const RandomSource& random = {});

}  // namespace underwater
