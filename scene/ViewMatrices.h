#pragma once
// The scene's matrix helpers: the look-at view, the fixed projection, the camera-facing
// billboard of the sun glare and the glare's size.
#include <cstdint>

#include "gfx/Matrix.h"
#include "gfx/Vector.h"

constexpr int32_t kInvalidArg = static_cast<int32_t>(0x80070057);

// The left-handed look-at view. out starts as the identity; eye at the look-at point, or no
// usable up direction (up, then (0, 1, 0), then (0, 0, 1) are tried), gives kInvalidArg.
int32_t LookAtViewMatrix(gfx::Matrix4* out, gfx::Vec3 eye, gfx::Vec3 at, gfx::Vec3 up);

// The look direction of yaw and pitch in degrees: (cos yaw cos pitch, sin pitch, sin yaw cos pitch).
gfx::Vec3 LookDirection(float yawDegrees, float pitchDegrees);


// The scene's projection for a picture `aspect` times as wide as high: 66 degrees from the top
// to the bottom, the horizontal field as wide as the aspect makes it (aspect 1: 66 degrees on
// both axes; a value that is not positive and finite counts as 1); near 0.05, far 100, _44
// left at 1.
gfx::Matrix4 SceneProjection(float aspect);

// The aspect (width / height) of a picture, 1 when either side is 0.
float PictureAspect(uint32_t width, uint32_t height);

// The sun glare's half-size for the sun at view-space position s in a picture `aspect` times as
// wide as high: 90, growing to 150 as the sun comes within 35 degrees of the view axis, the
// horizontal offset counted in proportion to the picture's width (aspect 1: a circular cone).
float GlareSize(gfx::Vec3 sunInView, float aspect);

// One glare quad: the stored corners (x, y) turned by theta degrees in their plane, placed by
// the billboard matrix m around the sun point. out gets the positions.
void PlaceGlareQuad(const float corners[4][2], const gfx::Matrix4& m, float thetaDegrees,
                    gfx::Vec3 sun, gfx::Vec3 out[4]);

// p x M for a point (w = 1), the w of the result dropped.
gfx::Vec3 TransformPoint(gfx::Vec3 p, const gfx::Matrix4& m);
