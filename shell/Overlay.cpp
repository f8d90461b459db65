/*
 * Draws the clock and the frame counter as rows of textured quads. DrawOverlay supplies the local
 * time, DrawOverlayAt sets up the device, placement and texts, and each character is then drawn by
 * rewriting one shared quad. No scene is begun here, so the caller must already be inside one.
 * After drawing, depth testing is on and blending off, whatever they were before.
 */
#include <windows.h>
#include <d3d8.h>

#include "shell/Overlay.h"

#include <string>

#include "gfx/DevicePools.h"
#include "shell/OverlayText.h"

namespace {

void DrawGlyph(IDirect3DDevice8* device, const OverlayState& state, int slot, int position,
               const OverlayLine& line, D3DCOLOR colour) {
  // A character without a slot draws nothing but still takes up its cell, because position is its
  // index in the text.
  if (slot < 0 || slot >= kGlyphCount) return;
  GeometryPool& pool = state.pools->geometry;
  state.pools->textures.Bind(0, state.glyphs != nullptr ? state.glyphs[slot] : -1);
  // With left 0.5 and glyphWidth 0.02, position 3 starts at 0.56.
  const float x = line.left + line.glyphWidth * static_cast<float>(position);
  // Shadow: darkens the background by the glyph's brightness, a little beyond its outline.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  // The result is background * (1 - source): black parts of the picture leave the background
  // alone, and a source of 0.75 turns 0.8 into 0.2.
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
  pool.WriteScreenQuad(state.quad, x, line.top, line.glyphWidth * kShadowScale, line.glyphHeight * kShadowScale,
                       0xFFFFFFFFu, 0.0f, 0.0f, 1.0f, 1.0f);
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  // The glyph in the overlay colour, added on top.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  // Black parts add nothing, so the pictures need no transparency of their own. This has to follow
  // the shadow, which would otherwise darken the glyph.
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  pool.WriteScreenQuad(state.quad, x, line.top, line.glyphWidth, line.glyphHeight, colour, 0.0f, 0.0f, 1.0f, 1.0f);
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

void DrawLine(IDirect3DDevice8* device, const OverlayState& state, const std::string& text,
              const OverlayLine& line, D3DCOLOR colour) {
  for (size_t i = 0; i < text.size(); ++i) {
    DrawGlyph(device, state, GlyphSlot(text[i]), static_cast<int>(i), line, colour);
  }
}

}  // namespace

HRESULT DrawOverlayAt(IDirect3DDevice8* device, const OverlayState& state, int hours, int minutes,
                      int seconds, int milliseconds) {
  if (device == nullptr || state.pools == nullptr) return 0;
  D3DVIEWPORT8 viewport = {};
  device->GetViewport(&viewport);
  // Seconds since midnight, so 1:02:03.500 gives 3723.5. Late in the day a float could no longer
  // hold single milliseconds, hence the double.
  const double moment = hours * 3600.0 + minutes * 60.0 + seconds + milliseconds / 1000.0;
  const OverlayPlacement place = PlaceOverlay(static_cast<float>(viewport.Width),
                                              static_cast<float>(viewport.Height), state.clock24, moment);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetVertexShader(kScreenVertexFormat);
  state.pools->geometry.BindVertices(0, state.quad);
  // Packed as ARGB with full alpha, so source-alpha blending does not weaken the colour: 255, 128,
  // 0 becomes 0xFFFF8000.
  const D3DCOLOR colour = 0xFF000000u | (static_cast<D3DCOLOR>(state.colour[0]) << 16) |
                          (static_cast<D3DCOLOR>(state.colour[1]) << 8) | state.colour[2];
  if (state.showTime) {
    DrawLine(device, state, ClockText(hours, minutes, seconds, state.clock24), place.clock, colour);
  }
  if (state.showFps) {
    DrawLine(device, state, CounterText(state.framesLastSecond), place.counter, colour);
  }
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  return 0;
}

HRESULT DrawOverlay(IDirect3DDevice8* device, const OverlayState& state) {
  // One reading supplies all the fields, so they cannot disagree when a second or minute rolls
  // over.
  SYSTEMTIME now;
  GetLocalTime(&now);
  return DrawOverlayAt(device, state, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
}
