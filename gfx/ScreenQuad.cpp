/*
 * Turns rectangles given in viewport fractions into triangle strips and maps vertex format codes
 * to their strides. InitScreenQuad writes each vertex whole, and PlaceScreenQuad later rewrites
 * position, colour and texture coordinates, so depth and rhw must have been set first. Both use
 * the same corner order, which the strip depends on.
 */
#include "gfx/ScreenQuad.h"

uint32_t VertexStride(uint32_t formatCode) {
  switch (formatCode) {
    case kScreenVertexFormat:
      return 28;
    case kMeshVertexFormat:
      return 36;
    case kMeshVertex2Format:
      return 44;
    default:
      return 0;
  }
}

void PlaceScreenQuad(ScreenVertex quad[4], const ScreenRect& viewport, float x, float y, float w,
                     float h, uint32_t colour, float u0, float v0, float u1, float v1) {
  const float width = static_cast<float>(viewport.Width);
  const float height = static_cast<float>(viewport.Height);
  // With X = 100 and Width = 800, x = 0.25 and w = 0.5 give left = 300 and right = 700.
  const float left = width * x + static_cast<float>(viewport.X);
  const float right = width * (x + w) + static_cast<float>(viewport.X);
  const float top = height * y + static_cast<float>(viewport.Y);
  const float bottom = height * (y + h) + static_cast<float>(viewport.Y);
  const float px[4] = {left, left, right, right};
  const float py[4] = {bottom, top, bottom, top};
  const float pu[4] = {u0, u0, u1, u1};
  const float pv[4] = {v1, v0, v1, v0};
  for (int i = 0; i < 4; ++i) {
    quad[i].x = px[i];
    quad[i].y = py[i];
    quad[i].colour = colour;
    quad[i].u = pu[i];
    quad[i].v = pv[i];
  }
}

void InitScreenQuad(ScreenVertex quad[4], float z, float rhw) {
  const float pu[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  const float pv[4] = {1.0f, 0.0f, 1.0f, 0.0f};
  for (int i = 0; i < 4; ++i) {
    quad[i] = ScreenVertex{0.0f, 0.0f, z, rhw, 0xFFFFFFFFu, pu[i], pv[i]};
  }
}
