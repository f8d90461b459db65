#include "gfx/ScreenQuad.h"

#include <gtest/gtest.h>

// The stride of a vertex format is the size of the parts its code names (position 12 bytes, or
// 16 with rhw; normal 12; diffuse colour 4; 8 per texture coordinate pair), and the vertex
// structures written with those formats have exactly that size. Codes the pool does not
// create buffers for have no stride.
TEST(ScreenQuad, StrideIsTheSizeOfTheNamedParts) {
  auto partsSize = [](uint32_t code) {
    uint32_t size = (code & 0x00E) == 0x004 ? 16 : (code & 0x00E) == 0x002 ? 12 : 0;
    if (code & 0x010) size += 12;
    if (code & 0x040) size += 4;
    size += 8 * ((code >> 8) & 0xF);
    return size;
  };
  for (uint32_t code : {kScreenVertexFormat, kMeshVertexFormat, kMeshVertex2Format}) {
    EXPECT_EQ(VertexStride(code), partsSize(code)) << std::hex << code;
  }
  EXPECT_EQ(VertexStride(kScreenVertexFormat), sizeof(ScreenVertex));
  EXPECT_EQ(VertexStride(kMeshVertexFormat), sizeof(MeshVertex));
  for (uint32_t other : {0x000u, 0x112u, 0x142u, 0x044u}) EXPECT_EQ(VertexStride(other), 0u) << std::hex << other;
}

TEST(ScreenQuad, FullAndShiftedViewports) {
  struct Case {
    ScreenRect viewport;
    float x, y, w, h;
    float left, top, right, bottom;
  } cases[] = {
      {{0, 0, 800, 600}, 0, 0, 1, 1, 0, 0, 800, 600},
      {{100, 0, 800, 600}, 0, 0, 1, 1, 100, 0, 900, 600},
      {{100, 50, 640, 480}, 0.5f, 0.25f, 0.25f, 0.5f, 420, 170, 580, 410},
      {{0, 0, 1024, 768}, 0.7f, 0.92f, 0.037f, 0.048f, 716.8f, 706.56f, 754.688f, 743.424f},
  };
  for (const Case& c : cases) {
    ScreenVertex q[4];
    InitScreenQuad(q, 0.99f, 1.0f);
    PlaceScreenQuad(q, c.viewport, c.x, c.y, c.w, c.h, 0x80FF0000u, 0, 0, 1, 1);
    // Strip order: bottom-left, top-left, bottom-right, top-right.
    const float ex[4] = {c.left, c.left, c.right, c.right};
    const float ey[4] = {c.bottom, c.top, c.bottom, c.top};
    const float eu[4] = {0, 0, 1, 1};
    const float ev[4] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(q[i].x, ex[i], 1e-3f) << i;
      EXPECT_NEAR(q[i].y, ey[i], 1e-3f) << i;
      EXPECT_EQ(q[i].u, eu[i]);
      EXPECT_EQ(q[i].v, ev[i]);
      EXPECT_EQ(q[i].colour, 0x80FF0000u);
      EXPECT_EQ(q[i].z, 0.99f);  // untouched
      EXPECT_EQ(q[i].rhw, 1.0f);
    }
  }
}

TEST(ScreenQuad, TextureRangeFollowsTheCorners) {
  ScreenVertex q[4];
  InitScreenQuad(q, 0.5f, 0.5f);
  PlaceScreenQuad(q, {0, 0, 100, 100}, 0, 0, 1, 1, 0xFFFFFFFFu, 0.25f, 0.125f, 0.75f, 0.875f);
  EXPECT_EQ(q[0].u, 0.25f);
  EXPECT_EQ(q[0].v, 0.875f);
  EXPECT_EQ(q[1].u, 0.25f);
  EXPECT_EQ(q[1].v, 0.125f);
  EXPECT_EQ(q[2].u, 0.75f);
  EXPECT_EQ(q[2].v, 0.875f);
  EXPECT_EQ(q[3].u, 0.75f);
  EXPECT_EQ(q[3].v, 0.125f);
  EXPECT_EQ(q[3].rhw, 0.5f);
}
