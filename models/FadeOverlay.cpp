/*
 * Moves the dissolve's alpha towards 255 or 0 and holds it there.
 */
#include "models/FadeOverlay.h"

void FadeOverlay::Update(float dt) {
  if (!valid_) return;
  if (direction_ == 1) {
    alpha_ += dt * speed_;
    if (alpha_ > 255.0f) alpha_ = 255.0f;
  } else {
    alpha_ -= dt * speed_;
    if (alpha_ < 0.0f) alpha_ = 0.0f;
  }
}
