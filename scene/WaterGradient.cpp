#include "scene/WaterGradient.h"

#include <cmath>

namespace water {

// Deep blue straight down, the water's blue (the scene's fog colour) a dozen degrees above
// level, lighter turquoise up towards the surface. The stops lie at the rises of the
// dome's rings, so that the dome's vertex colours draw the ramp itself between them.
const RampStop kWaterRamp[kRampStops] = {
    {-1.0f, 3.0f, 22.0f, 56.0f},          {-0.5f, 5.0f, 46.0f, 96.0f},
    {-0.2079117f, 8.0f, 78.0f, 140.0f},   {-0.0697565f, 12.0f, 108.0f, 172.0f},
    {0.0697565f, 15.0f, 128.0f, 192.0f},  {0.5f, 24.0f, 150.0f, 210.0f},
    {1.0f, 44.0f, 172.0f, 226.0f},
};

const float kDomeElevations[kDomeRings] = {-90.0f, -30.0f, -12.0f, -4.0f, 4.0f, 30.0f, 90.0f};

namespace {

constexpr float kDegree = 0.017453292f;

uint32_t Channel(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint32_t>(v + 0.5f);
}

}  // namespace

uint32_t ColourOf(gfx::Vec3 d, gfx::Vec3 eye) {
  d = gfx::Normalised(d);
  if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) d = {1.0f, 0.0f, 0.0f};
  const float rise = d.y;
  int i = 0;
  while (i < kRampStops - 2 && rise > kWaterRamp[i + 1].rise) ++i;
  const RampStop& a = kWaterRamp[i];
  const RampStop& b = kWaterRamp[i + 1];
  float t = (rise - a.rise) / (b.rise - a.rise);
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  float c[3] = {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
  const gfx::Vec3 sun = gfx::Normalised(kSun - eye);
  const float towards = gfx::Dot(d, sun);
  if (towards > 0.0f) {
    const float glow = std::pow(towards, kSunGlowPower);
    for (int k = 0; k < 3; ++k) c[k] += kSunGlow[k] * glow;
  }
  return 0xFF000000u | Channel(c[0]) << 16 | Channel(c[1]) << 8 | Channel(c[2]);
}

ViewPose PoseOfView(const gfx::Matrix4& v) {
  // The rows of the rotation's transpose are the camera's axes; the fourth row is -eye in them.
  const gfx::Vec3 right{v.m[0][0], v.m[1][0], v.m[2][0]};
  const gfx::Vec3 up{v.m[0][1], v.m[1][1], v.m[2][1]};
  const gfx::Vec3 forward{v.m[0][2], v.m[1][2], v.m[2][2]};
  ViewPose pose;
  pose.forward = forward;
  pose.eye = (right * v.m[3][0] + up * v.m[3][1] + forward * v.m[3][2]) * -1.0f;
  return pose;
}

namespace {

gfx::Vec3 LevelAhead(const ViewPose& pose) {
  const gfx::Vec3 level = gfx::Normalised({pose.forward.x, 0.0f, pose.forward.z});
  return (level.x == 0.0f && level.z == 0.0f) ? gfx::Vec3{1.0f, 0.0f, 0.0f} : level;
}

}  // namespace

gfx::Vec3 SurfaceFogPoint(const ViewPose& pose, float halfSize) {
  const gfx::Vec3 ahead = LevelAhead(pose);
  // The distance to the square's side that the level ray leaves it by.
  float reach = kFogDistance;
  const float along[2] = {ahead.x, ahead.z}, from[2] = {pose.eye.x, pose.eye.z};
  float exit = -1.0f;
  for (int k = 0; k < 2; ++k) {
    if (along[k] == 0.0f) continue;
    const float t = ((along[k] > 0.0f ? halfSize : -halfSize) - from[k]) / along[k];
    if (exit < 0.0f || t < exit) exit = t;
  }
  if (exit > reach) reach = exit;
  return {pose.eye.x + ahead.x * reach, kSurfaceLevel, pose.eye.z + ahead.z * reach};
}

gfx::Vec3 BottomFogPoint(const ViewPose& pose, const BottomGrid& grid) {
  const gfx::Vec3 ahead = LevelAhead(pose);
  const float x = pose.eye.x + ahead.x * kFogDistance, z = pose.eye.z + ahead.z * kFogDistance;
  return {x, BottomHeightNear(grid, x, z, kBottomLevel), z};
}

float BottomHeightNear(const BottomGrid& grid, float x, float z, float fallback) {
  const int w = grid.width(), h = grid.height();
  if (w < 2 || h < 2) return fallback;
  const GridPoint& first = grid.at(0, 0);
  const GridPoint& last = grid.at(w - 1, h - 1);
  auto index = [](float v, float from, float to, int count) {
    const float t = to != from ? (v - from) / (to - from) * static_cast<float>(count - 1) : 0.0f;
    if (!(t > 0.0f)) return 0;
    return t >= static_cast<float>(count - 1) ? count - 1 : static_cast<int>(t + 0.5f);
  };
  return grid.at(index(x, first.x, last.x, w), index(z, first.z, last.z, h)).y;
}

void BuildDome(gfx::Vec3 eye, MeshVertex out[kDomeVertices]) {
  // One meridian towards the sun, so that its glow peaks on a vertex.
  const gfx::Vec3 toSun = kSun - eye;
  const float turn = (toSun.x == 0.0f && toSun.z == 0.0f) ? 0.0f : std::atan2(toSun.z, toSun.x);
  auto point = [&](int ring, int sector) {
    const float e = kDomeElevations[ring] * kDegree;
    const float a = turn + static_cast<float>(sector) * (2.0f * 3.14159265f / kDomeSectors);
    const gfx::Vec3 d{std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)};
    MeshVertex v{};
    v.x = eye.x + d.x * kDomeRadius;
    v.y = eye.y + d.y * kDomeRadius;
    v.z = eye.z + d.z * kDomeRadius;
    v.ny = 1.0f;
    v.colour = ColourOf(d, eye);
    return v;
  };
  // Clockwise on the screen seen from inside: the scene culls counter-clockwise faces.
  int n = 0;
  for (int s = 0; s < kDomeSectors; ++s) {
    const int s1 = (s + 1) % kDomeSectors;
    for (int r = 0; r + 1 < kDomeRings; ++r) {
      const MeshVertex a = point(r, s), b = point(r, s1), c = point(r + 1, s), d = point(r + 1, s1);
      if (r > 0) {  // below the band's lower edge there is more than the pole
        out[n++] = a, out[n++] = b, out[n++] = c;
      }
      if (r + 2 < kDomeRings) {  // above its upper edge too
        out[n++] = b, out[n++] = d, out[n++] = c;
      }
    }
  }
}

}  // namespace water
