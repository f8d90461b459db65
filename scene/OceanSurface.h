#pragma once
// The sea surface overhead, the backdrop of every frame, in one of two forms chosen once per
// run: the shader-driven OceanSurface (an 11 x 11 grid animated and shaded by the vertex and
// pixel programs "Shaders\OceanWater.vsh" / ".psh" over a ripple bump map, a sky picture and
// a colour ramp) or the FlatSea (one quad tiled with the animated caustic pictures). The
// portable parts (grid, constants, bump map, flat quad) are plain functions; the device parts
// create, feed and draw them. SeaSurface puts the two forms together with the fallback from
// the programs to the flat sea.
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/ScreenQuad.h"

struct IDirect3DDevice8;
struct IDirect3DTexture8;
struct IDirect3DVertexBuffer8;
struct IDirect3DIndexBuffer8;
struct ArchiveView;
class Logger;
struct DevicePools;

// 60 bytes: position, normal, edge factor, grid coordinates, up vector (v0, v3, v5, v7, v8).
struct OceanVertex {
  float x, y, z;
  float nx, ny, nz;
  float edge, edge1, edge2;
  float u, v, w;
  float ux, uy, uz;
};
static_assert(sizeof(OceanVertex) == 60, "OceanVertex is five 3-float registers");

// The vertex registers above as a vertex declaration (stream 0, five float3 registers).
extern const uint32_t kOceanDeclaration[7];

class OceanSurface {
 public:
  static constexpr int kCells = 10;
  static constexpr int kVertexCount = (kCells + 1) * (kCells + 1);  // 121
  static constexpr int kTriangleCount = kCells * kCells * 2;        // 200
  static constexpr int kIndexCount = kTriangleCount * 3;            // 600
  static constexpr float kHeight = 100.0f;
  static constexpr float kHalfSize = 300.0f;
  static constexpr float kWaveSpeed = 0.05f;  // waveTime per scene unit
  static constexpr int kVertexConstants = 22;  // c0..c21 (c9 unused)

  // Cell by cell, rows outer: a, d, b, a, c, d for the corners a (i, j), b (i, j + 1),
  // c (i + 1, j), d (i + 1, j + 1).
  static void BuildIndices(uint16_t out[kIndexCount]);
  // Row by row over u = i / 10 (x) and v = j / 10 (z).
  static void BuildVertices(OceanVertex out[kVertexCount]);
  // The vertex program's constants c0..c21 for this time, the combined and the world
  // transforms (row-vector matrices, transposed into the registers) and the camera.
  static void VertexConstants(float waveTime, const float worldViewProjection[4][4], const float world[4][4],
                              const float camera[3], float out[kVertexConstants][4]);
  static const float kPixelConstants[2][4];

  // Creates the grid buffers and the two programs from their texts. Returns 0 or the first
  // failing Direct3D result; when a program is missing, does not assemble or is refused,
  // `reason` says why and Ready() stays false.
  long Build(IDirect3DDevice8* device, const std::vector<uint8_t>* vertexText,
             const std::vector<uint8_t>* pixelText, std::string& reason);
  bool Ready() const { return vertexShader_ != 0 && pixelShader_ != 0 && vertexBuffer_ != nullptr && indexBuffer_ != nullptr; }
  // waveTime += dt x 0.05, then every constant (after the frame's view is set).
  void SetConstants(IDirect3DDevice8* device, float dt, const float camera[3]);
  void Draw(IDirect3DDevice8* device);
  // Makes the V8U8 slopes of the height picture; 0, or E_FAIL without them.
  long BuildBumpMap(IDirect3DDevice8* device);
  // Releases the pictures and buffers and deletes the programs (every one of them holds a
  // reference on the device); safe to call again and on a surface that was never built.
  void Release(IDirect3DDevice8* device);

  float waveTime = 0.0f;
  IDirect3DTexture8* gradient = nullptr;
  IDirect3DTexture8* height = nullptr;
  IDirect3DTexture8* bump = nullptr;
  IDirect3DTexture8* sky = nullptr;

 private:
  IDirect3DVertexBuffer8* vertexBuffer_ = nullptr;
  IDirect3DIndexBuffer8* indexBuffer_ = nullptr;
  unsigned long vertexShader_ = 0;
  unsigned long pixelShader_ = 0;
};

// The slopes of a height field as signed byte pairs (U, V) per texel: U = (left - right) / 2,
// V = (above - below) / 2, truncated towards zero, neighbours wrapping around the edges. The
// height is the first byte of each 4-byte source texel. Pitches in bytes.
void BuildBumpTexels(const uint8_t* source, int sourcePitch, int width, int height, int8_t* out, int outPitch);

class FlatSea {
 public:
  static constexpr float kHalfSize = 275.0f;
  static constexpr uint32_t kColour = 0xFF0F6EBEu;
  // The quad is drawn as a grid of cells: two triangles as large as the whole sea vanish
  // where a corner lies far behind the camera (some rasterisers drop them whole); cells keep
  // exactly the picture of the quad.
  static constexpr int kCells = 10;
  static constexpr int kVertexCount = kCells * kCells * 6;
  // The quad at height 100 facing down, the caustic picture repeated 20 times across: its six
  // corner vertices (two triangles).
  static void BuildCorners(MeshVertex out[6]);
  // The same surface as kCells x kCells cells of two triangles each, wound like the corners.
  static void BuildVertices(MeshVertex out[kVertexCount]);

  long Build(DevicePools* pools);
  // Draws the quad with the caustic picture (a texture store handle) on stage 0.
  void Draw(IDirect3DDevice8* device, int causticTexture);
  int Buffer() const { return buffer_; }

 private:
  DevicePools* pools_ = nullptr;
  int buffer_ = -1;
};

// The sea surface of a run: the ocean when the settings ask for it and its programs can run,
// the flat sea otherwise.
class SeaSurface {
 public:
  // Builds the ocean (sfRender 2) or the flat sea. When the ocean's programs are missing or
  // refused, or its buffers fail, the flat sea is built instead for the whole run, sfRender
  // becomes 1 and the reason is written to the log once. Returns 0 or the ocean's failing
  // Direct3D result.
  long Build(DevicePools* pools, const ArchiveView& archive, const char* password, int& sfRender,
             Logger* log);
  // The ocean's pictures (ramp, height, sky) and its bump map; loaded whatever the form.
  void LoadTextures(IDirect3DDevice8* device, const ArchiveView& archive, const char* password);
  void FrameMove(IDirect3DDevice8* device, float dt, const float camera[3]);
  void Draw(IDirect3DDevice8* device, int causticTexture);
  // The ocean's device objects; the flat sea's buffer belongs to the geometry pool.
  void Release(IDirect3DDevice8* device);

  bool UsesOcean() const { return useOcean_; }
  // Half the side of the square the surface covers around the world's centre.
  float HalfSize() const { return useOcean_ ? OceanSurface::kHalfSize : FlatSea::kHalfSize; }
  const std::string& FallbackReason() const { return reason_; }
  OceanSurface ocean;
  FlatSea flat;

 private:
  bool useOcean_ = false;
  std::string reason_;
};
