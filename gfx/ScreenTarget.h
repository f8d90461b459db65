#pragma once
// Render targets that hold a copy of the screen (the frame drawn under a full-screen effect, a
// captured frame): their size on a device, from the back buffer's, and their making.
//
// PlanScreenTarget is portable arithmetic. The texture is the back buffer's exact size where
// the device takes render-target textures of any size (no D3DPTEXTURECAPS_POW2, or POW2 with
// D3DPTEXTURECAPS_NONPOW2CONDITIONAL, whose conditions the owners meet: one level, no mip maps,
// clamped addressing); otherwise the smallest power of two covering each side. It is square
// only where the device says so (D3DPTEXTURECAPS_SQUAREONLY) and, with a largest aspect
// ratio, no more oblong than that. A screen larger than the device's largest texture is kept
// at its own aspect within it. The frame is drawn into the used part (from the top-left
// corner, the viewport to set) and read back through the plan's texture coordinates. A screen
// of no size gives an empty plan.
//
// MakeScreenTarget (Windows only) plans the target for the device's caps and creates the
// colour texture (one level, D3DUSAGE_RENDERTARGET, default pool) and a depth surface of the
// texture's size; on any failure it holds nothing and gives the device's result.
#include <cstdint>

struct IDirect3DDevice8;
struct IDirect3DTexture8;
struct IDirect3DSurface8;

namespace gfx {

// What PlanScreenTarget needs of a device's D3DCAPS8.
struct TargetCaps {
  uint32_t textureCaps = 0;              // TextureCaps
  uint32_t maxWidth = 0, maxHeight = 0;  // MaxTextureWidth, MaxTextureHeight (0: no limit)
  uint32_t maxAspect = 0;                // MaxTextureAspectRatio (0: none)
};
// The TextureCaps bits the plan reads (as D3DPTEXTURECAPS_* in d3d8caps.h).
constexpr uint32_t kTextureCapsPow2 = 0x00000002u;
constexpr uint32_t kTextureCapsSquareOnly = 0x00000020u;
constexpr uint32_t kTextureCapsNonPow2Conditional = 0x00000100u;

struct TargetPlan {
  uint32_t width = 0, height = 0;          // of the texture; its depth surface is as large
  uint32_t usedWidth = 0, usedHeight = 0;  // the part drawn into, from the top-left corner
  // Texture coordinates of the used part for a picture that fills a screen: the screen's left
  // and top edges at (u0, v0), its right and bottom edges at (u1, v1). Each is half a texel on,
  // so that with Direct3D's pixel centres on whole coordinates a screen pixel's centre reads
  // its own texel's centre.
  float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;

  bool Valid() const { return width > 0 && height > 0; }
};

TargetPlan PlanScreenTarget(uint32_t screenWidth, uint32_t screenHeight, const TargetCaps& caps);

// Windows only (gfx/ScreenTargetDevice.cpp). colourFormat and depthFormat are D3DFORMAT values.
int32_t MakeScreenTarget(IDirect3DDevice8* device, uint32_t screenWidth, uint32_t screenHeight,
                         uint32_t colourFormat, uint32_t depthFormat, TargetPlan* plan,
                         IDirect3DTexture8** texture, IDirect3DSurface8** depth);

}  // namespace gfx
