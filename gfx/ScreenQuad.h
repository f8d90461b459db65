#pragma once
// Screen-aligned quads for overlays, in the pre-transformed vertex layout 0x144: the portable
// arithmetic behind GeometryPool::WriteScreenQuad, and the strides of the vertex formats the
// pool knows.
#include <cstdint>

// Pre-transformed vertex: position in pixels with rhw, diffuse colour, one texture pair.
struct ScreenVertex {
  float x, y, z, rhw;
  uint32_t colour;  // ARGB
  float u, v;
};
static_assert(sizeof(ScreenVertex) == 28, "ScreenVertex is the 28-byte layout 0x144");

// Untransformed vertex: position, normal, diffuse colour, one texture pair.
struct MeshVertex {
  float x, y, z;
  float nx, ny, nz;
  uint32_t colour;  // ARGB
  float u, v;
};
static_assert(sizeof(MeshVertex) == 36, "MeshVertex is the 36-byte layout 0x152");

constexpr uint32_t kScreenVertexFormat = 0x144;  // XYZRHW | DIFFUSE | TEX1
constexpr uint32_t kMeshVertexFormat = 0x152;    // XYZ | NORMAL | DIFFUSE | TEX1
constexpr uint32_t kMeshVertex2Format = 0x252;   // XYZ | NORMAL | DIFFUSE | TEX2

// Bytes per vertex of a flexible vertex format code: 28, 36 or 44 for the three formats
// above, 0 for any other.
uint32_t VertexStride(uint32_t formatCode);

// The part of a viewport the quads are placed in (pixels).
struct ScreenRect {
  uint32_t X = 0, Y = 0, Width = 0, Height = 0;
};

// Places a rectangle given in fractions of the viewport (x to the right, y downwards, top-left
// corner x, y and size w, h) into a four-vertex triangle strip: bottom-left (u0, v1), top-left
// (u0, v0), bottom-right (u1, v1), top-right (u1, v0), each with the colour. z and rhw are left
// as the buffer's owner wrote them.
void PlaceScreenQuad(ScreenVertex quad[4], const ScreenRect& viewport, float x, float y, float w,
                     float h, uint32_t colour, float u0, float v0, float u1, float v1);

// The quad as first written by its owner: every vertex at z, rhw, white, with the strip's
// texture corners (0,1), (0,0), (1,1), (1,0) and positions 0.
void InitScreenQuad(ScreenVertex quad[4], float z, float rhw);
