#pragma once
// The dissolve between two camera shots: a square render target holds one captured frame of
// the old view; on the frames after the cut the new view is darkened by the overlay's alpha
// and the captured picture is added with the same weight, while the alpha runs down.
#include <cstdint>

struct IDirect3DDevice8;
struct DevicePools;
struct IDirect3DTexture8;
struct IDirect3DSurface8;

class FadeOverlay {
 public:
  static constexpr int kMaxSize = 1024;

  // The side of the square target on a device whose textures can be this wide.
  static int TargetSize(unsigned maxTextureWidth) {
    return maxTextureWidth < static_cast<unsigned>(kMaxSize) ? static_cast<int>(maxTextureWidth) : kMaxSize;
  }

  // Creates the target texture, its depth surface and the quad; colour and depth formats are
  // D3DFORMAT values. Leaves the overlay invalid when the device refuses either surface.
  void Create(DevicePools* pools, uint32_t colourFormat, uint32_t depthFormat);
  // Before a Reset: the target and its depth surface go (they are in the default pool), and a
  // dissolve under way ends. After it: both are made again as Create made them.
  void InvalidateDeviceObjects();
  void RestoreDeviceObjects();
  // Alpha 0 when fading in, 255 when fading out (the first frame then shows only the capture).
  void Reset() { alpha_ = direction_ == 1 ? 0.0f : 255.0f; }
  // Only when valid: alpha moves by dt x speed, within 0..255.
  void Update(float dt);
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
  int Size() const { return size_; }

 private:
  void MakeTarget();

  DevicePools* pools_ = nullptr;
  uint32_t colourFormat_ = 0, depthFormat_ = 0;
  uint8_t valid_ = 0;
  float alpha_ = 0.0f;
  float speed_ = 20.0f;
  int direction_ = 1;  // 1 fades in, 0 fades out
  int vertexBuffer_ = -1;
  IDirect3DTexture8* texture_ = nullptr;
  IDirect3DSurface8* depth_ = nullptr;
  int size_ = 0;
};
