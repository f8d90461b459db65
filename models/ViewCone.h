#pragma once
// How far the picture reaches to each side per unit of depth ahead of the camera: the tangents
// of half the horizontal and half the vertical field of view, as the projection's scales give
// them (1 / _11 and 1 / _22). The culls of the models and the sea bottom widen it by margins of
// their own. The default is the scene's 66 degrees on both axes (a square picture).
struct ViewCone {
  float x = 0.64940759f;  // tan 33 degrees
  float y = 0.64940759f;

  // The cone of a projection with these scales; a scale that is not positive and finite keeps
  // the default on its axis.
  static ViewCone OfProjection(float scaleX, float scaleY) {
    ViewCone c;
    if (scaleX > 1e-6f && scaleX < 1e6f) c.x = 1.0f / scaleX;
    if (scaleY > 1e-6f && scaleY < 1e6f) c.y = 1.0f / scaleY;
    return c;
  }
};
