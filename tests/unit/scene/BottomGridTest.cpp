#include "models/BottomGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SceneFiles.h"
#include "scene/ViewMatrices.h"

using gfx::Vec3;

namespace {

BottomGrid Flat(int w, int h) {
  const auto bytes = scenefiles::BottomFile(w, h, 4.0f, [](int, int) { return 10.0f; });
  BottomGrid g;
  EXPECT_TRUE(g.Parse(bytes.data(), bytes.size()));
  return g;
}

}  // namespace

TEST(SeaBottomGrid, TwoByTwoIsOneCellWithOneTermPerNormal) {
  // A tilted single cell: every point has exactly one pair of neighbours.
  const auto bytes = scenefiles::BottomFile(2, 2, 1.0f, [](int i, int) { return float(i); });
  BottomGrid g;
  ASSERT_TRUE(g.Parse(bytes.data(), bytes.size()));
  EXPECT_EQ(g.cellCount(), 1);
  const auto v = g.BuildVertices();
  ASSERT_EQ(v.size(), 6u);
  // The plane y = x has the normal (-1, 1, 0) / sqrt 2, up to sign; all four agree.
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) {
      const Vec3 n = g.Normal(i, j);
      EXPECT_NEAR(std::fabs(n.x), std::sqrt(0.5f), 1e-5f);
      EXPECT_NEAR(std::fabs(n.y), std::sqrt(0.5f), 1e-5f);
      EXPECT_NEAR(n.z, 0.0f, 1e-5f);
      EXPECT_LT(n.x * n.y, 0.0f);
    }
  }
  // Vertex order: (i, j+1), (i, j), (i+1, j+1), (i, j), (i+1, j), (i+1, j+1).
  const float xs[] = {0, 0, 1, 0, 1, 1}, zs[] = {0, 1, 0, 1, 1, 0};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(v[k].x, xs[k]) << k;
    EXPECT_EQ(v[k].z, zs[k]) << k;
    EXPECT_EQ(v[k].colour, 0xFFFFFFFFu);
  }
}

TEST(SeaBottomGrid, FlatGridNormalsPointStraightUpEverywhere) {
  // Rows running towards -z (x growing with the column) make the cells face up; rows the
  // other way would turn every normal down.
  const BottomGrid g = Flat(9, 5);
  for (int j = 0; j < 5; ++j) {
    for (int i = 0; i < 9; ++i) {
      const Vec3 n = g.Normal(i, j);
      EXPECT_NEAR(n.y, 1.0f, 1e-6f) << i << "," << j;
      EXPECT_NEAR(n.x, 0.0f, 1e-6f);
      EXPECT_NEAR(n.z, 0.0f, 1e-6f);
    }
  }
}

TEST(SeaBottomGrid, TextureTilesEverySevenCells) {
  const BottomGrid g = Flat(16, 9);
  const auto v = g.BuildVertices();
  const int w1 = 15;
  auto cellU = [&](int i, int j, float& u0, float& u1, float& v0, float& v1) {
    const MeshVertex* c = &v[6 * (w1 * j + i)];
    u0 = c[1].u, u1 = c[4].u;  // (i, j) and (i+1, j)
    v0 = c[1].v, v1 = c[0].v;  // (i, j) and (i, j+1)
  };
  struct Case {
    int column;
    float u0, u1;
  } cases[] = {{0, 0.0f, 1.0f / 7}, {6, 6.0f / 7, 1.0f}, {7, 0.0f, 1.0f / 7}, {13, 6.0f / 7, 1.0f},
               {14, 0.0f, 1.0f / 7}};
  for (const Case& c : cases) {
    float u0, u1, v0, v1;
    cellU(c.column, 0, u0, u1, v0, v1);
    EXPECT_NEAR(u0, c.u0, 1e-6f) << c.column;
    EXPECT_NEAR(u1, c.u1, 1e-6f) << c.column;
  }
  float u0, u1, v0, v1;
  cellU(0, 0, u0, u1, v0, v1);
  EXPECT_NEAR(v0, 1.0f, 1e-6f);
  EXPECT_NEAR(v1, 6.0f / 7, 1e-6f);
  cellU(0, 6, u0, u1, v0, v1);
  EXPECT_NEAR(v0, 1.0f / 7, 1e-6f);
  EXPECT_NEAR(v1, 0.0f, 1e-6f);
  cellU(0, 7, u0, u1, v0, v1);
  EXPECT_NEAR(v0, 1.0f, 1e-6f);
}

TEST(SeaBottomGrid, FilesThatDoNotFitLeaveItEmpty) {
  const auto good = scenefiles::BottomFile(3, 3, 1.0f, [](int, int) { return 0.0f; });
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;  // what the reason names
  } cases[] = {
      {"empty", {}, "header cut short: 0 bytes"},
      {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 15), "header cut short: 15"},
      {"last point cut short", std::vector<uint8_t>(good.begin(), good.end() - 1),
       "3 x 3 grid needs 108 bytes of points, 107"},
      {"one column", scenefiles::BottomFile(1, 5, 1.0f, [](int, int) { return 0.0f; }),
       "1 x 5 grid: fewer than 2"},
      {"no rows", scenefiles::BottomFile(5, 0, 1.0f, [](int, int) { return 0.0f; }),
       "5 x 0 grid: fewer than 2"},
      {"negative width", [] {
         scenefiles::Bytes b;
         b.i32(-3).i32(-3).i32(0).i32(0);
         return b.data;
       }(), "-3 x -3 grid"},
      {"width x height overflows", [] {
         scenefiles::Bytes b;
         b.i32(0x10000).i32(0x10001).i32(0).i32(0);
         return b.data;
       }(), "65536 x 65537 grid: more than 257 x 257"},
  };
  for (const Case& c : cases) {
    BottomGrid g = Flat(3, 3);
    std::string reason;
    EXPECT_FALSE(g.Parse(c.bytes.data(), c.bytes.size(), &reason)) << c.what;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
    EXPECT_EQ(g.cellCount(), 0) << c.what;
    EXPECT_TRUE(g.BuildVertices().empty());
  }
  BottomGrid g;
  EXPECT_TRUE(g.Parse(good.data(), good.size()));
  EXPECT_EQ(g.cellCount(), 4);
}

TEST(SeaBottomGrid, CullKeepsCellsWithAVisibleCornerInRowOrder) {
  // A 21 x 21 flat grid, 4 units apart, around x, z in 0 ... 80 at y = 10.
  BottomGrid g = Flat(21, 21);
  std::vector<int32_t> cells;
  // Camera at (40, 14, 40) looking along +x: the cells ahead of it are drawn, none behind.
  gfx::Matrix4 view;
  ASSERT_EQ(LookAtViewMatrix(&view, {40, 14, 40}, {41, 14, 40}, {0, 1, 0}), 0);
  g.Cull(view, ViewCone{}, cells);
  ASSERT_FALSE(cells.empty());
  for (size_t k = 1; k < cells.size(); ++k) EXPECT_LT(cells[k - 1], cells[k]);
  for (int32_t c : cells) {
    const int i = c % 20;
    EXPECT_GE(i + 1, 10) << "cell " << c << " lies wholly behind the camera";
  }
  // A cell with a single visible corner is drawn whole.
  int visible = 0;
  for (int j = 0; j < 21; ++j)
    for (int i = 0; i < 21; ++i) visible += g.at(i, j).visible;
  EXPECT_GT(visible, 0);
  // Looking away from the whole grid: nothing.
  ASSERT_EQ(LookAtViewMatrix(&view, {-10, 14, 40}, {-11, 14, 40}, {0, 1, 0}), 0);
  g.Cull(view, ViewCone{}, cells);
  EXPECT_TRUE(cells.empty());
  // Far away (beyond 140 units in depth) nothing either.
  ASSERT_EQ(LookAtViewMatrix(&view, {-200, 14, 40}, {-199, 14, 40}, {0, 1, 0}), 0);
  g.Cull(view, ViewCone{}, cells);
  EXPECT_TRUE(cells.empty());
}

TEST(SeaBottomGrid, OneVisibleCornerDrawsTheCell) {
  BottomGrid g = Flat(3, 3);
  // Only point (2, 0) = (8, 10, 8) is in front: camera just behind it, looking away from the grid.
  gfx::Matrix4 view;
  ASSERT_EQ(LookAtViewMatrix(&view, {7.5f, 10, 7.5f}, {8.5f, 10, 8.5f}, {0, 1, 0}), 0);
  std::vector<int32_t> cells;
  g.Cull(view, ViewCone{}, cells);
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0], 1);  // cell (1, 0)
}

// The cone follows the view: a wide picture keeps the cells at its sides that a square one
// leaves out, and up and down both keep the same.
TEST(SeaBottomGrid, AWiderViewKeepsTheCellsAtItsSides) {
  BottomGrid g = Flat(21, 21);
  std::vector<int32_t> cells;
  gfx::Matrix4 view;
  ASSERT_EQ(LookAtViewMatrix(&view, {40, 14, 40}, {41, 14, 40}, {0, 1, 0}), 0);
  // Points 65 degrees off the axis, to the right at the camera's height (the grid lies 4 below
  // it): seen by the 16:9 picture, whose cull reaches 68 degrees across, not by the square one
  // (55 degrees).
  const float t65 = std::tan(65.0f * 3.14159265f / 180.0f);
  auto visibleAt = [&](float depth, float side, const ViewCone& cone) {
    g.Cull(view, cone, cells);
    // Depth along +x from the camera, side along -z (the view's right).
    const int i = static_cast<int>(std::lround((40 + depth) / 4)), j = static_cast<int>(std::lround((40 - side) / 4));
    return g.at(i, j).visible != 0;
  };
  const ViewCone square, wide = ViewCone::OfProjection(1.5398650f * 9 / 16, 1.5398650f);
  EXPECT_NEAR(wide.x, std::tan(0.57595865f) * 16 / 9, 1e-5f);
  EXPECT_NEAR(wide.y, square.y, 1e-6f);
  EXPECT_FALSE(visibleAt(12, 12 * t65 + 2, square));
  EXPECT_TRUE(visibleAt(12, 12 * t65 + 2, wide));
  EXPECT_TRUE(visibleAt(12, 12 * std::tan(0.5f), square));
  std::vector<int32_t> squareCells, wideCells;
  g.Cull(view, square, squareCells);
  g.Cull(view, wide, wideCells);
  EXPECT_GT(wideCells.size(), squareCells.size());
  // Up and down both cones are alike: from 10 units above the grid, the point 4 ahead (68
  // degrees below the axis) is out, the one 8 ahead (51 degrees) is in.
  ASSERT_EQ(LookAtViewMatrix(&view, {40, 20, 40}, {41, 20, 40}, {0, 1, 0}), 0);
  for (const ViewCone& cone : {square, wide}) {
    g.Cull(view, cone, cells);
    EXPECT_FALSE(g.at(11, 10).visible);
    EXPECT_TRUE(g.at(12, 10).visible);
  }
}

