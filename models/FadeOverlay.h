#pragma once
// The dissolve between two camera shots: a render target of the screen's size holds one
// captured frame of the old view; on the frames after the cut the new view is darkened by the
// overlay's alpha and the captured picture is added with the same weight, while the alpha runs
// down.
#include <cstdint>

#include "gfx/ScreenTarget.h"

struct IDirect3DDevice8;
struct DevicePools;
struct IDirect3DTexture8;
struct IDirect3DSurface8;

class FadeOverlay {
 public:
  // Creates the target texture for a screen of the given size (gfx::MakeScreenTarget), its
  // depth surface and the quad; colour and depth formats are D3DFORMAT values. Leaves the
  // overlay invalid when the device refuses either surface.
  void Create(DevicePools* pools, uint32_t colourFormat, uint32_t depthFormat, uint32_t screenWidth,
              uint32_t screenHeight);
  // Before a Reset: the target and its depth surface go (they are in the default pool), and a
  // dissolve under way ends. After it: both are made again, for the screen's size after the
  // Reset.
  void InvalidateDeviceObjects();
  void RestoreDeviceObjects(uint32_t screenWidth, uint32_t screenHeight);
  // Alpha 0 when fading in, 255 when fading out (the first frame then shows only the capture).
  void Reset() { alpha_ = direction_ == 1 ? 0.0f : 255.0f; }
  // Only when valid: alpha moves by dt x speed, within 0..255.
  void Update(float dt);
  // Both passes over the whole viewport, the capture read through the plan's texture
  // coordinates with clamped addressing on stage 0 (set back to wrapping afterwards).
  void Draw(IDirect3DDevice8* device);
  void Release();

  bool Valid() const { return valid_ != 0; }
  float Alpha() const { return alpha_; }
  void SetAlpha(float alpha) { alpha_ = alpha; }
  float Speed() const { return speed_; }
  void SetSpeed(float speed) { speed_ = speed; }
  int Direction() const { return direction_; }
  void SetDirection(int direction) { direction_ = direction; }
  IDirect3DTexture8* Texture() const { return texture_; }
  IDirect3DSurface8* DepthSurface() const { return depth_; }
  // The target's size and the part of it a capture is drawn into (its viewport).
  const gfx::TargetPlan& Plan() const { return plan_; }

 private:
  void MakeTarget(uint32_t screenWidth, uint32_t screenHeight);

  DevicePools* pools_ = nullptr;
  uint32_t colourFormat_ = 0, depthFormat_ = 0;
  uint8_t valid_ = 0;
  float alpha_ = 0.0f;
  float speed_ = 20.0f;
  int direction_ = 1;  // 1 fades in, 0 fades out
  int vertexBuffer_ = -1;
  IDirect3DTexture8* texture_ = nullptr;
  IDirect3DSurface8* depth_ = nullptr;
  gfx::TargetPlan plan_;
};
