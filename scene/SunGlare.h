#pragma once
// The sun's glare seen from under water: two quads with the sun picture around the sun point,
// facing the camera, turning against each other as time goes on, drawn additively without
// depth before the sea bottom. Times are in the scene's unit of 0.1 s.
#include <cstdint>

#include "gfx/ScreenQuad.h"
#include "gfx/Vector.h"

struct IDirect3DDevice8;
struct DevicePools;

class SunGlare {
 public:
  static constexpr gfx::Vec3 kSunPoint{0.0f, 180.0f, 0.0f};

  SunGlare();
  // Its buffer, room for both quads of a frame (rewritten each frame), in the device's pool.
  void Create(DevicePools* pools);
  // The sun picture (a texture store handle); without it the glare is not drawn.
  void SetTexture(int32_t handle) { texture_ = handle; }
  // The angle moves by dt degrees and wraps above 360.
  void Update(float dt);
  // Both quads for a camera turned by yaw and pitch, sized by where the sun lies in the view
  // (the device's world and view transforms, and the aspect).
  void Draw(IDirect3DDevice8* device, float cameraYaw, float cameraPitch);
  // Angle 0, as at the start of a run.
  void Reset() { angle_ = 0.0f; }
  // The picture's width over its height (the projection's), which the glare's growth towards
  // the view axis follows; 1 until set.
  void SetAspect(float aspect) { aspect_ = aspect; }
  float Aspect() const { return aspect_; }

  float Angle() const { return angle_; }
  void SetAngle(float degrees) { angle_ = degrees; }
  int32_t Buffer() const { return buffer_; }
  int32_t Texture() const { return texture_; }
  const MeshVertex* StoredQuad() const { return quad_; }

 private:
  DevicePools* pools_ = nullptr;
  MeshVertex quad_[4];  // the stored quad, in strip order
  int32_t buffer_ = -1;
  int32_t texture_ = -1;
  float angle_ = 0.0f;
  float aspect_ = 1.0f;
};
