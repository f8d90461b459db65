#pragma once
// The clock and frame-counter overlay drawn over every frame: each glyph as a darkening
// shadow a little larger than the glyph, then the glyph in the overlay colour added on top.
#include <windows.h>
#include <d3d8.h>

#include <cstdint>

struct DevicePools;

struct OverlayState {
  DevicePools* pools = nullptr;          // of the device drawn on
  uint8_t colour[3] = {255, 255, 255};  // red, green, blue of the glyphs
  const int32_t* glyphs = nullptr;      // 15 texture store indices (OverlayText.h slots)
  int32_t quad = -1;                    // geometry pool handle of the four-vertex quad
  bool showTime = true;
  bool clock24 = false;
  bool showFps = false;
  int32_t framesLastSecond = 0;
};

// The overlay as an application object holds it (fields pools, overlayColour, digitGlyphs,
// overlayQuad, framesLastSecond and settings.ShowTime / DigClock_24H / ShowFPS).
template <class App>
OverlayState OverlayStateOf(const App& app) {
  OverlayState s;
  s.pools = app.pools.get();
  for (int i = 0; i < 3; ++i) s.colour[i] = app.overlayColour[i];
  s.glyphs = app.digitGlyphs;
  s.quad = app.overlayQuad;
  s.showTime = app.settings.ShowTime != 0;
  s.clock24 = app.settings.DigClock_24H != 0;
  s.showFps = app.settings.ShowFPS != 0;
  s.framesLastSecond = app.framesLastSecond;
  return s;
}

// Draws clock and counter into the current scene (between BeginScene and EndScene) with the
// local time, placed on the device's viewport by PlaceOverlay (shell/OverlayText.h): in their
// corners, with the glyphs' proportions, drifting slowly with the time. Result 0.
HRESULT DrawOverlay(IDirect3DDevice8* device, const OverlayState& state);
// The same at a given time of day.
HRESULT DrawOverlayAt(IDirect3DDevice8* device, const OverlayState& state, int hours, int minutes,
                      int seconds, int milliseconds = 0);
