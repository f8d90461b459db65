#pragma once
// The waving of the whole picture under water: the frame is drawn into a square render target,
// which is then put on the screen through a 41 x 41 grid seen from straight above, its points
// waving up and down in slow, slanted waves.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/ScreenQuad.h"

struct IDirect3DDevice8;
struct DevicePools;
struct IDirect3DTexture8;
struct IDirect3DSurface8;

class UnderwaterDistortion {
 public:
  // The scene's grid: 41 x 41 points over 20 x 20 units, seen from 13.8 units above.
  static constexpr int kGridPoints = 41;
  static constexpr float kGridSize = 20.0f;
  static constexpr float kEyeHeight = 13.8f;
  static constexpr float kPhaseSpeed = 0.3f;  // per scene unit
  static constexpr float kAmplitude = 0.4f;
  static constexpr float kWaveNumber = 0.35f;

  // The portable part of Create: sizes and the flat grid of points.
  void InitGrid(int columns, int rows, float width, float height);
  // Creates the target texture (colour format), its depth surface (depth format) and the
  // vertex buffer, then the grid; stays disabled when a surface cannot be created.
  void Create(DevicePools* pools, int columns, int rows, float width, float height, uint32_t colourFormat,
              uint32_t depthFormat);
  // Before a Reset: the target and its depth surface go (default pool) and the effect is off.
  // After it: both are made again as Create made them.
  void InvalidateDeviceObjects();
  void RestoreDeviceObjects();
  // Advances the phase (when enabled) and recomputes the heights of the points.
  void Update(float dt);
  // Writes the grid's triangles (6 vertices per cell) from out[0]; returns the triangle count.
  int WriteTriangles(MeshVertex* out) const;
  // Puts the colour texture on the screen through the grid (when enabled).
  void Draw(IDirect3DDevice8* device);
  void Release();

  bool Enabled() const { return enabled_; }
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  float Phase() const { return phase_; }
  int TriangleCount() const { return triangleCount_; }
  const float* Point(int r, int c) const { return &points_[(static_cast<size_t>(r) * columns_ + c) * 4]; }
  IDirect3DTexture8* Texture() const { return texture_; }
  IDirect3DSurface8* DepthSurface() const { return depth_; }

 private:
  bool MakeTarget();

  DevicePools* pools_ = nullptr;
  uint32_t colourFormat_ = 0, depthFormat_ = 0;
  bool enabled_ = false;
  int columns_ = 0, rows_ = 0;
  float width_ = 0.0f, height_ = 0.0f;
  float cellWidth_ = 0.0f, cellHeight_ = 0.0f;
  int triangleCount_ = 0;
  float phase_ = 0.0f;
  float uScale_ = 1.0f, vScale_ = 1.0f;
  int vertexBuffer_ = -1;
  IDirect3DTexture8* texture_ = nullptr;
  IDirect3DSurface8* depth_ = nullptr;
  std::vector<float> points_;  // x, y, z, spare per point, row-major
};
