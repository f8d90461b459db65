/*
 * Scatters rays at random around a centre and runs down the time each has left. Start fills the
 * first count_ slots through Place; Update sends an expired ray back through Place, around the
 * centre passed in that frame, or retires it when respawning is off. The quads are only computed
 * here and reach a vertex buffer when drawn.
 */
#include "models/LightRays.h"

#include <cmath>
#include <cstdlib>

namespace {
constexpr float kRadiansPerDegree = 0.017453292f;
}

float LightRays::Random01() const {
  const int r = NextRandom(random_);
  return static_cast<float>(r) / 32767.0f;
}

// With lifetime 40 and 30 remaining, (40 - 30) * 2 / 40 * 255 = 127.5 is cut to 127; with 20
// remaining the peak of 255 is reached.
int LightRays::Brightness(float lifetime, float remaining) {
  if (lifetime <= 0.0f) return 0;
  const float level = lifetime / 2.0f >= remaining ? remaining * 2.0f / lifetime * 255.0f
                                                   : (lifetime - remaining) * 2.0f / lifetime * 255.0f;
  const int c = static_cast<int>(level);
  return c < 0 ? 0 : (c > 255 ? 255 : c);
}

void LightRays::Place(LightRay& ray, float cx, float cz, float top, float bottom) {
  ray.angle = 360.0f * Random01();
  ray.distance = 75.0f * Random01() + 15.0f;
  ray.lifetime = 20.0f * Random01() + 30.0f;
  ray.remaining = ray.lifetime;
  int k = static_cast<int>(3.0f * Random01());
  // Random01 can return exactly 1, which would give 3, one past the table.
  if (k > 2) k = 2;
  static const float columns[3][2] = {{0.01f, 0.5f}, {0.5f, 0.99f}, {0.01f, 0.99f}};
  const float left = columns[k][0], right = columns[k][1];
  const float t = ray.angle * kRadiansPerDegree;
  // The width runs at right angles to the line from the centre.
  const float s = (ray.angle + 90.0f) * kRadiansPerDegree;
  const float x0 = cx + ray.distance * std::cos(t), z0 = cz + ray.distance * std::sin(t);
  const float wx = kWidth * std::cos(s), wz = kWidth * std::sin(s);
  const float pos[4][3] = {{x0, top, z0},
                           {x0 + wx, top, z0 + wz},
                           {x0 + kLean, bottom, z0},
                           {x0 + kLean + wx, bottom, z0 + wz}};
  const float uv[4][2] = {{left, 0.01f}, {right, 0.01f}, {left, 0.99f}, {right, 0.99f}};
  for (int i = 0; i < 4; ++i)
    ray.quad[i] = MeshVertex{pos[i][0], pos[i][1], pos[i][2], 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu, uv[i][0], uv[i][1]};
}

void LightRays::Start(float cx, float /*cy*/, float cz) {
  // Switches respawning back on, so SetRespawn(false) has to follow Start to take effect.
  respawn_ = 1;
  for (int i = 0; i < count_; ++i) {
    rays_[i].active = 1;
    Place(rays_[i], cx, cz, kStartTop, kStartBottom);
  }
  activeCount_ = count_;
}

void LightRays::Update(float dt, float cx, float /*cy*/, float cz) {
  for (int i = 0; i < count_; ++i) {
    LightRay& ray = rays_[i];
    if (!ray.active) continue;
    ray.remaining -= dt;
    if (ray.remaining < 0.0f) {
      if (respawn_) {
        Place(ray, cx, cz, kLaterTop, kLaterBottom);
      } else {
        ray.active = 0;
        --activeCount_;
      }
    }
  }
}
