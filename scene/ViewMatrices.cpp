/*
 * Builds the view and projection matrices and the placement and size of the sun glare. Points are
 * row vectors: a matrix's first three rows hold its axes and the fourth its translation. The
 * functions keep no state.
 */
#include "scene/ViewMatrices.h"

#include <cmath>
#include "base/Angles.h"

using gfx::Vec3;

namespace {

// The comparisons also fail for NaN, which therefore becomes 1.
float UsableAspect(float aspect) { return aspect > 0.0f && aspect < 1e6f ? aspect : 1.0f; }

}  // namespace

int32_t LookAtViewMatrix(gfx::Matrix4* out, Vec3 eye, Vec3 at, Vec3 up) {
  gfx::MatrixIdentity(out);
  Vec3 f = at - eye;
  const float fl = gfx::Length(f);
  // Written as a negated test so that a NaN length is refused too.
  if (!(fl >= 1e-6f)) return kInvalidArg;
  f = f * (1.0f / fl);
  // Removes the part of up along f, leaving a vector square to it; too short a rest means the two
  // were parallel.
  Vec3 u = up - f * gfx::Dot(up, f);
  if (!(gfx::Length(u) >= 1e-6f)) u = Vec3{0, 1, 0} - f * f.y;
  if (!(gfx::Length(u) >= 1e-6f)) u = Vec3{0, 0, 1} - f * f.z;
  if (!(gfx::Length(u) >= 1e-6f)) return kInvalidArg;
  u = u * (1.0f / gfx::Length(u));
  const Vec3 r = gfx::Cross(u, f);
  out->m[0][0] = r.x, out->m[0][1] = u.x, out->m[0][2] = f.x, out->m[0][3] = 0;
  out->m[1][0] = r.y, out->m[1][1] = u.y, out->m[1][2] = f.y, out->m[1][3] = 0;
  out->m[2][0] = r.z, out->m[2][1] = u.z, out->m[2][2] = f.z, out->m[2][3] = 0;
  out->m[3][0] = -gfx::Dot(eye, r), out->m[3][1] = -gfx::Dot(eye, u);
  out->m[3][2] = -gfx::Dot(eye, f), out->m[3][3] = 1;
  return 0;
}

Vec3 LookDirection(float yaw, float pitch) {
  const float y = yaw * kRadiansPerDegree, p = pitch * kRadiansPerDegree;
  return {std::cos(y) * std::cos(p), std::sin(p), std::sin(y) * std::cos(p)};
}

gfx::Matrix4 SceneProjection(float aspect) {
  gfx::Matrix4 m;
  gfx::MatrixIdentity(&m);
  const float zn = 0.05f, zf = 100.0f;
  // The angle is 33 degrees, half the field: s is about 1.54, and an aspect of 4/3 makes m[0][0]
  // about 1.155.
  const float s = 1.0f / std::tan(0.57595865f);
  m.m[0][0] = s / UsableAspect(aspect);
  m.m[1][1] = s;
  // Near depth maps to 0, but with w = z + 1 the far plane reaches 100/101, about 0.99.
  m.m[2][2] = zf / (zf - zn);
  m.m[2][3] = 1.0f;
  m.m[3][2] = -zn * zf / (zf - zn);
  return m;
}

float PictureAspect(uint32_t width, uint32_t height) {
  return width > 0 && height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
}

float GlareSize(Vec3 s, float aspect) {
  // Behind the camera (also straight behind, where the angle below would come out as -0).
  if (!(s.z > 0.0f)) return 90.0f;
  const float x = s.x / UsableAspect(aspect);
  const float a = std::atan(std::sqrt(x * x + s.y * s.y) / s.z) * 57.29577951f;
  // At 17.5 degrees this gives 90 + 60 * 0.5 = 120.
  if (a >= 0.0f && a < 35.0f) return 90.0f + 60.0f * (35.0f - a) / 35.0f;
  return 90.0f;
}

Vec3 TransformPoint(Vec3 p, const gfx::Matrix4& m) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

void PlaceGlareQuad(const float corners[4][2], const gfx::Matrix4& m, float thetaDegrees, Vec3 sun,
                    Vec3 out[4]) {
  const float theta = thetaDegrees * kRadiansPerDegree, c = std::cos(theta), s = std::sin(theta);
  const Vec3 ax{m.m[0][0], m.m[0][1], m.m[0][2]}, ay{m.m[1][0], m.m[1][1], m.m[1][2]};
  const Vec3 at{m.m[3][0], m.m[3][1], m.m[3][2]};
  for (int i = 0; i < 4; ++i) {
    const float x = corners[i][0], y = corners[i][1];
    // Corner (1, 0) turned by 90 degrees lands on +ay.
    out[i] = ax * (x * c - y * s) + ay * (x * s + y * c) + at + sun;
  }
}
