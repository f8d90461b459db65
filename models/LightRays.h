#pragma once
// Slanted shafts of sunlight in the water around a centre point: long thin textured quads at
// random angles and distances, each brightening and dimming once over a random lifetime and
// then placed anew. Drawn additively after the opaque scene (the blend states are the
// scene's). Times are in the scene's unit of 0.1 s.
#include <cstdint>
#include <utility>

#include "base/RandomSource.h"
#include "gfx/ScreenQuad.h"

struct IDirect3DDevice8;
struct DevicePools;

struct LightRay {
  float angle;  // degrees
  float distance;
  float lifetime;
  float remaining;
  uint8_t active;
  int vertexBuffer;
  // Top left, top right, bottom left, bottom right (a strip); the draw writes them into the
  // buffer with the brightness of the moment.
  MeshVertex quad[4];
};

class LightRays {
 public:
  static constexpr int kMaxRays = 35;
  static constexpr float kStartTop = 95.0f, kStartBottom = 27.0f;  // placed by Start
  static constexpr float kLaterTop = 110.0f, kLaterBottom = 25.0f;  // placed by Update
  static constexpr float kWidth = 1.95f, kLean = 15.0f;

  void SetRayCount(int count) { count_ = count < 0 ? 0 : (count > kMaxRays ? kMaxRays : count); }
  void SetRespawn(bool respawn) { respawn_ = respawn ? 1 : 0; }
  void SetTexture(int handle) { texture_ = handle; }
  // Pseudo-random integers 0..32767; the platform's generator unless replaced.
  void SetRandom(RandomSource random) { random_ = std::move(random); }

  void CreateBuffers(DevicePools* pools);
  void Start(float cx, float cy, float cz);
  void Update(float dt, float cx, float cy, float cz);
  void Draw(IDirect3DDevice8* device);

  // Grey level 0..255 of a ray with this lifetime and remaining time: rising over the first
  // half of its life, falling over the second.
  static int Brightness(float lifetime, float remaining);

  int RayCount() const { return count_; }
  int ActiveCount() const { return activeCount_; }
  bool Respawn() const { return respawn_ != 0; }
  int Texture() const { return texture_; }
  const LightRay& Ray(int i) const { return rays_[i]; }

 private:
  void Place(LightRay& ray, float cx, float cz, float top, float bottom);
  float Random01() const;

  int texture_ = -1;
  LightRay rays_[kMaxRays] = {};
  int count_ = 0;
  int activeCount_ = 0;
  uint8_t respawn_ = 0;
  RandomSource random_;
  DevicePools* pools_ = nullptr;
};
