/*
 * Sets up the stored white quad and advances the angle that Draw turns it by.
 */
#include "scene/SunGlare.h"

SunGlare::SunGlare() {
  const float corners[4][4] = {{-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, -1, 1, 1}, {1, 1, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    quad_[i] = {corners[i][0], corners[i][1], 0.0f, 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu,
                corners[i][2], corners[i][3]};
  }
}

void SunGlare::Update(float dt) {
  angle_ += dt;
  // 359.5 plus 1 becomes 0.5; exactly 360 stays.
  if (angle_ > 360.0f) angle_ -= 360.0f;
}
