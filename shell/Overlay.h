#pragma once
// The clock and frame-counter overlay drawn over every frame: each glyph as a darkening
// shadow a little larger than the glyph, then the glyph in the overlay colour added on top.
#include <windows.h>
#include <d3d8.h>

#include <cstdint>

struct OverlayState {
  uint8_t colour[3] = {255, 255, 255};  // red, green, blue of the glyphs
  const int32_t* glyphs = nullptr;      // 15 TextureStore indices (OverlayText.h slots)
  int32_t quad = -1;                    // GeometryPool handle of the four-vertex quad
  bool showTime = true;
  bool clock24 = false;
  bool showFps = false;
  int32_t framesLastSecond = 0;
};

// Draws clock and counter into the current scene (between BeginScene and EndScene) with the
// local time. Result 0.
HRESULT DrawOverlay(IDirect3DDevice8* device, const OverlayState& state);
// The same at a given time of day.
HRESULT DrawOverlayAt(IDirect3DDevice8* device, const OverlayState& state, int hours, int minutes,
                      int seconds);
