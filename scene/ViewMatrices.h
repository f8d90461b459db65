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


// The scene's projection: 66 degrees on both axes, near 0.05, far 100, _44 left at 1.
gfx::Matrix4 SceneProjection();

// The sun glare's half-size for the sun at view-space position s: 90, growing to 150 as the
// view axis comes within 35 degrees of the sun.
float GlareSize(gfx::Vec3 sunInView);

// One glare quad: the stored corners (x, y) turned by theta degrees in their plane, placed by
// the billboard matrix m around the sun point. out gets the positions.
void PlaceGlareQuad(const float corners[4][2], const gfx::Matrix4& m, float thetaDegrees,
                    gfx::Vec3 sun, gfx::Vec3 out[4]);

// p x M for a point (w = 1), the w of the result dropped.
gfx::Vec3 TransformPoint(gfx::Vec3 p, const gfx::Matrix4& m);
