// The portable state of the underwater effects: plankton, light rays, the shot fade, the
// caustic cycles, the distortion grid, the ocean grid and its constants, the bump map and the
// flat sea.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "models/FadeOverlay.h"
#include "models/LightRays.h"
#include "gfx/Matrix.h"
#include "models/ParticleSystem.h"
#include "scene/Caustics.h"
#include "scene/OceanSurface.h"
#include "scene/UnderwaterDistortion.h"
#include "scene/UnderwaterEffects.h"
#include "scene/ViewMatrices.h"

namespace {

// The identity view: view-space z is world z.
const float kIdentity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

void EmitAt(ParticleSystem& p, float z, float lifetime = 100.0f, float fadeStart = 0.0f) {
  p.Emit(0, 0, z, 1, 0, 0, 0.5f, 0.1f, 0.1f, lifetime, 255.0f, fadeStart);
}

TEST(ParticleSystem, EmitTakesFreeEntriesUntilFull) {
  ParticleSystem p;
  p.Init(3);
  for (int i = 0; i < 5; ++i) EmitAt(p, 10.0f + i);
  EXPECT_EQ(3, p.ActiveCount());
  EXPECT_FLOAT_EQ(12.0f, p.At(2).z);
  EXPECT_FALSE(p.At(3).active);  // beyond the capacity
}

TEST(ParticleSystem, MovesAndExpiresOneUpdateAfterItsLifetime) {
  ParticleSystem p;
  p.Init(1);
  p.Emit(1, 2, 3, 0, 1, 0, 2.0f, 0.1f, 0.1f, 10.0f, 255.0f, 0.0f);
  p.Update(5.0f);
  EXPECT_FLOAT_EQ(12.0f, p.At(0).y);  // 2 + 1 x 2 x 5
  p.Update(5.0f);                     // age = lifetime: still alive
  EXPECT_EQ(1, p.ActiveCount());
  p.Update(0.001f);
  EXPECT_EQ(0, p.ActiveCount());
  EmitAt(p, 5.0f);  // the entry is free again
  EXPECT_EQ(1, p.ActiveCount());
}

TEST(ParticleSystem, DrawsOnlyWithinTheDepthBandCompactly) {
  struct Case {
    float z;
    bool drawn;
  } cases[] = {{90.0f, false}, {-90.0f, false}, {-50.0f, true}, {0.0f, false}, {89.0f, true}, {500.0f, false}};
  ParticleSystem p;
  p.Init(8);
  for (const Case& c : cases) EmitAt(p, c.z);
  std::vector<MeshVertex> out(8 * 6);
  const int n = p.WriteQuads(kIdentity, 0.0f, 0.0f, out.data());
  int expected = 0;
  for (const Case& c : cases) expected += c.drawn;
  ASSERT_EQ(expected, n);
  // The written quads sit around the drawn particles, in table order.
  EXPECT_NEAR(-50.0f, (out[0].z + out[3].z) / 2, 1e-3);
  EXPECT_NEAR(89.0f, (out[6].z + out[9].z) / 2, 1e-3);
}

TEST(ParticleSystem, FadesFromFadeStartAndFacesTheCamera) {
  ParticleSystem p;
  p.Init(2);
  EmitAt(p, 10.0f, 100.0f, 0.0f);   // fades over its whole life
  EmitAt(p, 20.0f, 100.0f, 60.0f);  // full until age 60
  p.Update(50.0f);
  std::vector<MeshVertex> out(12);
  ASSERT_EQ(2, p.WriteQuads(kIdentity, 0.0f, 0.0f, out.data()));
  EXPECT_EQ(0x7F7F7F7Fu, out[0].colour);  // half of 255, truncated
  EXPECT_EQ(0xFFFFFFFFu, out[6].colour);
  // Yaw 0, pitch 0: the quad faces +x, so it spans y and z of size 0.1.
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(0.0f + 0.5f * 50.0f, out[k].x, 1e-3);
  EXPECT_NEAR(0.1f, std::fabs(out[3].y), 1e-5);
  EXPECT_NEAR(0.1f, std::fabs(out[3].z - 10.0f), 1e-5);
}

TEST(BillboardMatrix, TurnsTheUnitSquareTowardsTheView) {
  const auto& m = gfx::BillboardMatrix(0.0f, 0.0f, 1.0f, 1.0f).m;
  // Corner (1, 1, 0) goes to (0, 1, -1).
  EXPECT_NEAR(0.0f, m[0][0] + m[1][0], 1e-6);
  EXPECT_NEAR(1.0f, m[0][1] + m[1][1], 1e-6);
  EXPECT_NEAR(-1.0f, m[0][2] + m[1][2], 1e-6);
}

int gRandomValue = 16384;
int FixedRandom() { return gRandomValue; }

TEST(LightRays, BrightnessRisesAndFallsOverTheLife) {
  struct Case {
    float lifetime, remaining;
    int expected;
  } cases[] = {{40, 20, 255}, {40, 40, 0}, {40, 0, 0}, {40, 39, 12}, {40, 1, 12}, {40, 30, 127}};
  for (const Case& c : cases) EXPECT_EQ(c.expected, LightRays::Brightness(c.lifetime, c.remaining)) << c.remaining;
}

TEST(LightRays, StartAndLaterPlacementHeights) {
  LightRays rays;
  rays.SetRandom(FixedRandom);
  rays.SetRayCount(3);
  rays.Start(10.0f, 0.0f, -20.0f);
  EXPECT_EQ(3, rays.ActiveCount());
  const LightRay& r = rays.Ray(0);
  EXPECT_FLOAT_EQ(95.0f, r.quad[0].y);
  EXPECT_FLOAT_EQ(27.0f, r.quad[2].y);
  // r = 16384 / 32767: angle ~180, distance ~52.5, lifetime ~40, column band 1 (0.5 .. 0.99).
  EXPECT_NEAR(10.0f - 52.5f, r.quad[0].x, 0.05f);
  EXPECT_NEAR(r.quad[0].x + 15.0f, r.quad[2].x, 1e-4);  // leans 15 along +x
  EXPECT_FLOAT_EQ(0.5f, r.quad[0].u);
  EXPECT_FLOAT_EQ(0.99f, r.quad[1].u);
  EXPECT_NEAR(1.95f, std::hypot(r.quad[1].x - r.quad[0].x, r.quad[1].z - r.quad[0].z), 1e-4);
  rays.Update(r.lifetime + 0.1f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(3, rays.ActiveCount());  // placed anew
  EXPECT_FLOAT_EQ(110.0f, rays.Ray(0).quad[0].y);
  EXPECT_FLOAT_EQ(25.0f, rays.Ray(0).quad[3].y);
}

TEST(LightRays, ColumnBandsAndExpiryWithoutRespawn) {
  struct Case {
    int random;
    float left, right;
  } cases[] = {{0, 0.01f, 0.5f}, {32767, 0.01f, 0.99f}, {11000, 0.5f, 0.99f}};
  for (const Case& c : cases) {
    gRandomValue = c.random;
    LightRays rays;
    rays.SetRandom(FixedRandom);
    rays.SetRayCount(2);
    rays.Start(0, 0, 0);
    EXPECT_FLOAT_EQ(c.left, rays.Ray(1).quad[2].u);
    EXPECT_FLOAT_EQ(c.right, rays.Ray(1).quad[3].u);
    rays.SetRespawn(false);
    rays.Update(100.0f, 0, 0, 0);
    EXPECT_EQ(0, rays.ActiveCount());
    rays.Update(100.0f, 0, 0, 0);
    EXPECT_EQ(0, rays.ActiveCount());
  }
  gRandomValue = 16384;
}

TEST(FadeOverlay, ResetByDirection) {
  FadeOverlay fade;
  fade.SetDirection(0);
  fade.Reset();
  EXPECT_FLOAT_EQ(255.0f, fade.Alpha());
  fade.Update(100.0f);  // not valid without its surfaces: nothing moves
  EXPECT_FLOAT_EQ(255.0f, fade.Alpha());
  fade.SetDirection(1);
  fade.Reset();
  EXPECT_FLOAT_EQ(0.0f, fade.Alpha());
}

TEST(Caustics, OnePicturePerSlowFrameAndWrapAfter32) {
  Caustics c;
  for (int i = 1; i <= 40; ++i) {
    c.Update(10.0f);  // one frame per second
    EXPECT_EQ(i % 32, c.surface.frame);
    EXPECT_EQ(i % 32, c.bottom.frame);
    EXPECT_FLOAT_EQ(0.55f, c.surface.countdown);  // set, not added
    EXPECT_FLOAT_EQ(0.7f, c.bottom.countdown);
  }
  Caustics fast;
  fast.Update(0.35f);
  fast.Update(0.35f);
  EXPECT_EQ(1, fast.surface.frame);  // 0.55 - 0.7 is below 0
  EXPECT_EQ(0, fast.bottom.frame);   // 0.7 - 0.7 is not
  fast.Update(0.0f);
  EXPECT_EQ(0, fast.bottom.frame);
  fast.Update(0.001f);
  EXPECT_EQ(1, fast.bottom.frame);
  char name[32];
  Caustics::EntryName(7, name);
  EXPECT_STREQ("Texture\\caust07.tga", name);
  Caustics::EntryName(31, name);
  EXPECT_STREQ("Texture\\caust31.tga", name);
}

TEST(UnderwaterDistortion, GridCornersTextureAndWaving) {
  UnderwaterDistortion d;
  d.InitGrid(41, 41, 20.0f, 20.0f);
  EXPECT_FLOAT_EQ(-10.0f, d.Point(0, 0)[0]);
  EXPECT_FLOAT_EQ(10.0f, d.Point(0, 0)[2]);
  EXPECT_FLOAT_EQ(10.0f, d.Point(40, 40)[0]);
  EXPECT_FLOAT_EQ(-10.0f, d.Point(40, 40)[2]);
  std::vector<MeshVertex> vertices(41 * 41);
  std::vector<uint16_t> indices(6 * 40 * 40);
  ASSERT_EQ(41 * 41, d.WriteVertices(vertices.data()));
  ASSERT_EQ(3200, d.WriteIndices(indices.data()));
  // Cell (0, 0): point (1, 0), point (0, 0), point (1, 1), point (0, 0), point (0, 1), point
  // (1, 1); the last cell's last corner is point (40, 40), the last vertex.
  const uint16_t first[6] = {41, 0, 42, 0, 1, 42};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(first[i], indices[size_t(i)]) << i;
  EXPECT_EQ(41 * 41 - 1, indices.back());
  EXPECT_FLOAT_EQ(0.0f, vertices[0].u);
  EXPECT_FLOAT_EQ(1.0f, vertices[0].v);
  EXPECT_FLOAT_EQ(1.0f, vertices.back().u);
  EXPECT_FLOAT_EQ(0.0f, vertices.back().v);
  EXPECT_FLOAT_EQ(10.0f, vertices.back().x);
  // Every triangle is half a cell and all turn the same way round.
  for (size_t t = 0; t < indices.size(); t += 3) {
    const MeshVertex &a = vertices[indices[t]], &b = vertices[indices[t + 1]], &c = vertices[indices[t + 2]];
    const float cross = (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
    EXPECT_NEAR(-0.25f, cross, 1e-4f) << t / 3;  // twice a half cell, wound alike
  }
  d.Update(10.0f);  // disabled: the phase stays, the heights follow the rows' shift
  EXPECT_FLOAT_EQ(0.0f, d.Phase());
  EXPECT_NEAR(0.4f * std::sin(0.35f * (-10.0f + 2 * 3.14159265f / 4)), d.Point(2, 0)[1], 1e-5);
  d.WriteVertices(vertices.data());
  EXPECT_FLOAT_EQ(d.Point(2, 0)[1], vertices[2 * 41].y);
}

// The grid of a wide screen reaches as far past its sides as past its top and bottom: the same
// 20 units from bottom to top, 20 x aspect across, in rows 0.5 units apart at most (each row a
// quarter wave on from the last) and 21 columns one unit apart. Its texture coordinates run
// over the part of the target in use, rows left to right, columns bottom to top.
TEST(UnderwaterDistortion, GridFollowsTheAspectAndTheTextureWindow) {
  struct Case {
    float aspect;
    int rows;
  } cases[] = {{1.0f, 41}, {4.0f / 3.0f, 55}, {16.0f / 9.0f, 73}, {5.0f / 4.0f, 51}, {0.0f, 41}, {-2.0f, 41},
               {999.0f, 65536 / 21}};
  for (const Case& c : cases) {
    const UnderwaterDistortion::GridShape g = UnderwaterDistortion::ShapeFor(c.aspect);
    const float aspect = c.aspect > 0 ? c.aspect : 1.0f;
    EXPECT_EQ(21, g.columns) << c.aspect;
    EXPECT_EQ(c.rows, g.rows) << c.aspect;
    EXPECT_LE(g.columns * g.rows, 65536) << c.aspect;  // 16-bit indices reach every point
    EXPECT_FLOAT_EQ(20.0f, g.width) << c.aspect;
    EXPECT_FLOAT_EQ(20.0f * aspect, g.height) << c.aspect;
    if (c.aspect > 100.0f) continue;
    EXPECT_LE(g.height / (g.rows - 1), 0.5f + 1e-6f) << c.aspect;
    // The 66-degree view from 13.8 units up (14.8 as the scene's projection counts it, with its
    // _44 of 1) shows 19.22 units from bottom to top and that times the aspect across: the grid
    // covers both with the same margin.
    const float seen = 2 * (UnderwaterDistortion::kEyeHeight + 1.0f) * std::tan(0.57595865f);
    EXPECT_NEAR(g.width / seen, g.height / (seen * aspect), 1e-5f) << c.aspect;
    EXPECT_GT(g.width / seen, 1.03f) << c.aspect;
  }
  // At 16:9 the screen spans +-17.1 units across and the grid +-17.8.
  const UnderwaterDistortion::GridShape wide = UnderwaterDistortion::ShapeFor(16.0f / 9.0f);
  EXPECT_NEAR(17.08f, (UnderwaterDistortion::kEyeHeight + 1.0f) * std::tan(0.57595865f) * 16.0f / 9.0f, 0.01f);
  EXPECT_NEAR(17.78f, wide.height / 2, 0.01f);

  UnderwaterDistortion d;
  d.InitGrid(wide.columns, wide.rows, wide.width, wide.height);
  d.SetTextureWindow(0.25f, 0.125f, 0.75f, 0.5f);
  std::vector<MeshVertex> out(21 * 73);
  std::vector<uint16_t> indices(6 * 20 * 72);
  ASSERT_EQ(21 * 73, d.WriteVertices(out.data()));
  ASSERT_EQ(2 * 20 * 72, d.WriteIndices(indices.data()));
  // The first vertex is point (0, 0): the left edge, the bottom; the last is point (72, 20):
  // the right edge, the top.
  EXPECT_FLOAT_EQ(0.25f, out[0].u);
  EXPECT_FLOAT_EQ(0.5f, out[0].v);
  EXPECT_FLOAT_EQ(-10.0f, out[0].x);
  EXPECT_NEAR(wide.height / 2, out[0].z, 1e-4f);
  EXPECT_FLOAT_EQ(0.75f, out.back().u);
  EXPECT_FLOAT_EQ(0.125f, out.back().v);
  EXPECT_FLOAT_EQ(10.0f, out.back().x);
  EXPECT_NEAR(-wide.height / 2, out.back().z, 1e-4f);
  // Texture coordinates go with the position, evenly: the middle row and column are half way.
  const MeshVertex& mid = out[36 * 21 + 10];  // point (36, 10)
  EXPECT_NEAR(0.5f, mid.u, 1e-6f);
  EXPECT_NEAR(0.3125f, mid.v, 1e-6f);
  EXPECT_NEAR(0.0f, mid.x, 1e-5f);
  EXPECT_NEAR(0.0f, mid.z, 1e-4f);
}

// Along a row the 21 points follow the wave closely: halfway between two of them the straight
// line that joins them is within 0.007 units of the wave's height.
TEST(UnderwaterDistortion, ColumnsFollowTheWaveAlongARow) {
  const UnderwaterDistortion::GridShape g = UnderwaterDistortion::ShapeFor(4.0f / 3.0f);
  UnderwaterDistortion d;
  d.InitGrid(g.columns, g.rows, g.width, g.height);
  d.Update(0.0f);
  float worst = 0.0f;
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c + 1 < g.columns; ++c) {
      const float* a = d.Point(r, c);
      const float* b = d.Point(r, c + 1);
      const float x = 0.5f * (a[0] + b[0]);
      const float wave = 0.4f * std::sin(0.35f * (x + r * 3.14159265f / 4));
      worst = std::max(worst, std::fabs(0.5f * (a[1] + b[1]) - wave));
    }
  EXPECT_GT(worst, 0.004f);  // the wave's crests fall between points
  EXPECT_LT(worst, 0.007f);
}

// Kepler's equation t = c - b sin t, solved by Newton's method.
double SolveWave(double c, double b) {
  double t = c;
  for (int i = 0; i < 50; ++i) t -= (t + b * std::sin(t) - c) / (1 + b * std::cos(t));
  return t;
}

// The harmonics of the height seen at a place are those of Kepler's equation: the series is its
// solution where it converges (|b| below 0.66), and on today's screens (|b| < 0.35) the first
// four are within a hundredth of the amplitude.
TEST(UnderwaterDistortion, WaveHarmonicsSolveTheSeenHeight) {
  EXPECT_FLOAT_EQ(1.0f, UnderwaterDistortion::WaveHarmonic(1, 0.0f));
  EXPECT_FLOAT_EQ(0.0f, UnderwaterDistortion::WaveHarmonic(2, 0.0f));
  EXPECT_FLOAT_EQ(0.0f, UnderwaterDistortion::WaveHarmonic(0, 0.3f));
  for (float b : {-0.6f, -0.35f, -0.1f, 0.05f, 0.2f, 0.34f, 0.6f}) {
    double worstAll = 0, worstFour = 0;
    for (int i = 0; i < 64; ++i) {
      const double c = i * 2 * 3.14159265358979 / 64, seen = std::sin(SolveWave(c, b));
      double all = 0, four = 0;
      for (int n = 1; n <= 24; ++n) {
        const double term = UnderwaterDistortion::WaveHarmonic(n, b) * std::sin(n * c);
        all += term;
        if (n <= 4) four += term;
      }
      worstAll = std::max(worstAll, std::fabs(all - seen));
      worstFour = std::max(worstFour, std::fabs(four - seen));
    }
    EXPECT_LT(worstAll, 1e-3) << b;
    if (std::fabs(b) < 0.35f) EXPECT_LT(worstFour, 0.01) << b;
  }
}

// The grid, the texture window (a target of the screen's own size, read half a texel in) and the
// view of a screen of this size, as the device's Restore gives them.
void SetUpForScreen(UnderwaterDistortion& d, int width, int height) {
  const float aspect = static_cast<float>(width) / height;
  const UnderwaterDistortion::GridShape g = UnderwaterDistortion::ShapeFor(aspect);
  const gfx::Matrix4 p = SceneProjection(aspect);
  d.InitGrid(g.columns, g.rows, g.width, g.height);
  const float u0 = 0.5f / width, v0 = 0.5f / height;
  d.SetTextureWindow(u0, v0, 1.0f + u0, 1.0f + v0);
  d.SetView(p.m[0][0], p.m[1][1], p.m[2][3], p.m[3][3]);
}

// The quad reads the picture where the grid shows it. For every point of the waving grid that is
// on the screen, its place there (through the scene's projection) is worked out; the program's
// arithmetic is then done at that place as the device does it (the wave maps read between their
// texels, their bytes as _bx2 reads them, the constants): the texture coordinates it reads are
// the grid point's own, to within a third of a pixel with both maps and within a pixel with map
// 0 alone where the screen's size lets the quad read that one only, at the two common shapes and
// several phases, where the grid shifts the picture by up to 25 pixels.
TEST(UnderwaterDistortion, QuadReadsThePictureWhereTheGridShowsIt) {
  struct Screen {
    int width, height;
  } screens[] = {{1024, 768}, {1920, 1080}};
  for (const Screen& screen : screens) {
    const float aspect = static_cast<float>(screen.width) / screen.height;
    const UnderwaterDistortion::GridShape g = UnderwaterDistortion::ShapeFor(aspect);
    const gfx::Matrix4 p = SceneProjection(aspect);
    UnderwaterDistortion d;
    SetUpForScreen(d, screen.width, screen.height);
    std::vector<uint32_t> maps[2];
    for (int m = 0; m < 2; ++m) {
      maps[m].resize(UnderwaterDistortion::kWaveMapWidth * UnderwaterDistortion::kWaveMapHeight);
      d.WriteWaveMap(m, maps[m].data(), UnderwaterDistortion::kWaveMapWidth);
    }
    float uv[4];
    d.QuadTexture(uv);
    auto channel = [&](int m, int i, int j, int shift) {
      i = std::min(std::max(i, 0), UnderwaterDistortion::kWaveMapWidth - 1);
      j = std::min(std::max(j, 0), UnderwaterDistortion::kWaveMapHeight - 1);
      return 2.0f * ((maps[m][j * UnderwaterDistortion::kWaveMapWidth + i] >> shift) & 0xFF) / 255.0f - 1.0f;
    };
    auto sample = [&](int m, float fx, float fy, int shift) {
      // Bilinear between texel centres, clamped at the edges, as stage 0 reads it.
      const float x = fx * UnderwaterDistortion::kWaveMapWidth - 0.5f, y = fy * UnderwaterDistortion::kWaveMapHeight - 0.5f;
      const int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
      const float ax = x - i, ay = y - j;
      return (1 - ay) * ((1 - ax) * channel(m, i, j, shift) + ax * channel(m, i + 1, j, shift)) +
             ay * ((1 - ax) * channel(m, i, j + 1, shift) + ax * channel(m, i + 1, j + 1, shift));
    };
    std::vector<MeshVertex> vertices(g.columns * g.rows);
    const int chosen = d.WaveMapsFor(screen.width, screen.height);
    for (int maps = 2; maps >= chosen; --maps) {  // both maps, and map 0 alone where chosen
      for (float phase : {0.0f, 4.1f, 11.7f, 23.3f}) {
        d.SetPhase(phase);
        d.Update(0.0f);
        d.WriteVertices(vertices.data());
        float c[4][4];
        d.WaveConstants(c);
        float worst = 0, largestShift = 0;
        int onScreen = 0;
        for (const MeshVertex& point : vertices) {
          // Screen right is -z, up is +x; w as the projection makes it for the point's height.
          const float w = p.m[2][3] * (UnderwaterDistortion::kEyeHeight - point.y) + p.m[3][3];
          const float right = -point.z * p.m[0][0] / w, up = point.x * p.m[1][1] / w;
          if (std::fabs(right) > 0.98f || std::fabs(up) > 0.98f) continue;
          ++onScreen;
          const float fx = (right + 1) / 2, fy = (1 - up) / 2;
          const float stillU = uv[0] + fx * (uv[1] - uv[0]), stillV = uv[2] + fy * (uv[3] - uv[2]);
          float height = 0;  // dp4 of map 0 with c0, plus dp4 of map 1 with c3
          for (int m = 0; m < maps; ++m) {
            const float* weights = c[m == 0 ? 0 : 3];
            height += sample(m, fx, fy, 16) * weights[0] + sample(m, fx, fy, 8) * weights[1] +
                      sample(m, fx, fy, 0) * weights[2] + sample(m, fx, fy, 24) * weights[3];
          }
          const float u = stillU + (fx * c[1][0] + c[2][0]) * height;
          const float v = stillV + (fy * c[1][1] + c[2][1]) * height;
          worst = std::max({worst, std::fabs(u - point.u) * screen.width, std::fabs(v - point.v) * screen.height});
          largestShift = std::max({largestShift, std::fabs(stillU - point.u) * screen.width,
                                   std::fabs(stillV - point.v) * screen.height});
        }
        EXPECT_GT(onScreen, g.columns * g.rows / 2) << screen.width << " " << phase;
        EXPECT_GT(largestShift, 8.0f) << screen.width << " " << phase;  // the grid waves the picture
        EXPECT_LT(worst, maps == 2 ? 0.34f : 1.0f) << screen.width << " " << maps << " " << phase;
      }
    }
  }
}

// The quad reads map 0 alone where the harmonics it leaves out move the read place by under a
// pixel: on 4:3 screens up to 1600 x 1200; wider screens reach farther from the centre and keep
// both maps.
TEST(UnderwaterDistortion, OneWaveMapWhereTheLaterHarmonicsStayUnderAPixel) {
  const struct {
    int width, height, maps;
  } cases[] = {{640, 480, 1}, {1024, 768, 1}, {1600, 1200, 1}, {1280, 720, 2}, {1920, 1080, 2}, {2560, 1440, 2}};
  for (const auto& c : cases) {
    UnderwaterDistortion d;
    SetUpForScreen(d, c.width, c.height);
    EXPECT_EQ(c.maps, d.WaveMapsFor(c.width, c.height)) << c.width << "x" << c.height;
    const float later = d.HarmonicShiftPixels(3, c.width, c.height);
    // Beyond the fourth harmonic hardly anything is left: what the two maps leave out.
    EXPECT_LT(d.HarmonicShiftPixels(5, c.width, c.height), later / 5) << c.width << "x" << c.height;
  }
}

TEST(OceanSurface, GridEdgeFactorsAndFirstCell) {
  OceanVertex v[OceanSurface::kVertexCount];
  OceanSurface::BuildVertices(v);
  struct Case {
    int i, j;
    float edge;
  } cases[] = {{0, 0, 1}, {10, 10, 1}, {0, 10, 1}, {5, 5, 0}, {5, 0, 1}, {5, 3, 0.4f}};
  for (const Case& c : cases) EXPECT_NEAR(c.edge, v[c.i * 11 + c.j].edge, 1e-6) << c.i << "," << c.j;
  EXPECT_FLOAT_EQ(-300.0f, v[0].x);
  EXPECT_FLOAT_EQ(300.0f, v[120].z);
  EXPECT_FLOAT_EQ(100.0f, v[60].y);
  EXPECT_FLOAT_EQ(1.0f, v[7].uz);
  uint16_t idx[OceanSurface::kIndexCount];
  OceanSurface::BuildIndices(idx);
  const uint16_t first[6] = {0, 12, 1, 0, 11, 12};
  EXPECT_EQ(0, std::memcmp(first, idx, sizeof first));
  EXPECT_EQ(120, idx[599]);  // d of the last cell
}

TEST(OceanSurface, ConstantsTransposeTheMatrices) {
  float wvp[4][4], world[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      wvp[r][c] = static_cast<float>(r * 4 + c);
      world[r][c] = 100.0f + r * 4 + c;
    }
  const float camera[3] = {1, 2, 3};
  float k[OceanSurface::kVertexConstants][4];
  OceanSurface::VertexConstants(1.5f, wvp, world, camera, k);
  EXPECT_FLOAT_EQ(2.0f, k[0][3]);
  EXPECT_FLOAT_EQ(6.2831855f, k[1][3]);
  EXPECT_FLOAT_EQ(-0.00019841270f, k[2][3]);
  EXPECT_FLOAT_EQ(wvp[3][0], k[4][3]);  // register 4 + c holds column c
  EXPECT_FLOAT_EQ(wvp[0][2], k[6][0]);
  EXPECT_FLOAT_EQ(world[3][1], k[19][3]);
  EXPECT_FLOAT_EQ(3.0f, k[8][2]);
  EXPECT_FLOAT_EQ(1.0f, k[8][3]);
  EXPECT_FLOAT_EQ(1.02f, k[10][0]);
  EXPECT_FLOAT_EQ(-8.0f, k[14][3]);
  EXPECT_FLOAT_EQ(1.5f, k[16][0]);
  EXPECT_FLOAT_EQ(std::sin(1.5f), k[16][1]);
  EXPECT_FLOAT_EQ(0.02f, k[17][3]);
}

// Heights as the first byte of 4-byte texels.
std::vector<uint8_t> Heights(int w, int h, uint8_t fill) { return std::vector<uint8_t>(size_t(w) * h * 4, fill); }

TEST(BuildBumpTexels, WrapsAndTruncatesTowardsZero) {
  const int w = 4, h = 3;
  std::vector<int8_t> out(size_t(w) * h * 2, 99);
  std::vector<uint8_t> flat = Heights(w, h, 77);
  BuildBumpTexels(flat.data(), w * 4, w, h, out.data(), w * 2);
  for (int8_t b : out) EXPECT_EQ(0, b);

  std::vector<uint8_t> spot = Heights(w, h, 0);
  spot[(1 * w + 0) * 4] = 255;  // a bright texel at column 0 of row 1
  spot[(1 * w + 0) * 4 + 1] = 200;  // other bytes are not heights
  BuildBumpTexels(spot.data(), w * 4, w, h, out.data(), w * 2);
  auto U = [&](int x, int y) { return out[(y * w + x) * 2]; };
  auto V = [&](int x, int y) { return out[(y * w + x) * 2 + 1]; };
  EXPECT_EQ(-127, U(w - 1, 1));  // its right neighbour wraps to column 0: (0 - 255) / 2
  EXPECT_EQ(127, U(1, 1));       // (255 - 0) / 2
  EXPECT_EQ(0, U(0, 1));
  EXPECT_EQ(-127, V(0, 0));      // below row 0 is row 1
  EXPECT_EQ(127, V(0, 2));       // above row 2 is row 1
  EXPECT_EQ(0, U(2, 0));
}

TEST(FlatSea, QuadRepeatsTheCausticTwentyTimesAcrossItsCells) {
  MeshVertex v[6];
  FlatSea::BuildCorners(v);
  EXPECT_FLOAT_EQ(-275.0f, v[0].x);
  EXPECT_FLOAT_EQ(19.996f, v[0].u);
  EXPECT_FLOAT_EQ(0.004f, v[2].v);
  EXPECT_FLOAT_EQ(275.0f, v[4].z);
  std::vector<MeshVertex> cells(FlatSea::kVertexCount);
  FlatSea::BuildVertices(cells.data());
  // The first cell starts at corner 0, the last ends at corner 2 (= corner 3).
  EXPECT_FLOAT_EQ(v[0].x, cells[0].x);
  EXPECT_FLOAT_EQ(v[0].u, cells[0].u);
  EXPECT_NEAR(v[2].z, cells[FlatSea::kVertexCount - 4].z, 1e-3);
  EXPECT_NEAR(v[2].v, cells[FlatSea::kVertexCount - 4].v, 1e-5);
  EXPECT_NEAR(-275.0f + 55.0f, cells[1].x, 1e-3);  // one cell is a tenth of the quad
  EXPECT_NEAR(19.996f - 1.9992f, cells[1].u, 1e-4);
  for (const MeshVertex& m : cells) {
    EXPECT_FLOAT_EQ(100.0f, m.y);
    EXPECT_FLOAT_EQ(-1.0f, m.nz);
    EXPECT_EQ(0xFF0F6EBEu, m.colour);
    // Texture coordinates follow the positions linearly, as on the single quad.
    EXPECT_NEAR(19.996f - (m.x + 275.0f) / 550.0f * 19.992f, m.u, 1e-3);
    EXPECT_NEAR(19.996f - (m.z + 275.0f) / 550.0f * 19.992f, m.v, 1e-3);
  }
}

TEST(Plankton, SownByDetailLevel) {
  struct Case {
    int detail, capacity, rays;
  } cases[] = {{1, 600, 10}, {2, 900, 20}, {3, 1200, 30}, {0, 600, 10}, {7, 1200, 30}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.capacity, underwater::PlanktonCapacity(c.detail));
    EXPECT_EQ(c.rays, underwater::RayCount(c.detail));
  }
  static ParticleSystem p;
  p.Init(600);
  underwater::FillPlankton(p, true, FixedRandom);
  EXPECT_EQ(600, p.ActiveCount());
  const Particle& first = p.At(0);
  EXPECT_NEAR(30.0f + 120.0f * 16384 / 32767.0f, first.lifetime, 1e-3);
  EXPECT_FLOAT_EQ(0.0f, first.fadeStart);
  EXPECT_NEAR(40.0f, first.y, 0.01f);
  p.Update(200.0f);  // every one expires
  EXPECT_EQ(0, p.ActiveCount());
  underwater::FillPlankton(p, false, FixedRandom);
  EXPECT_EQ(600, p.ActiveCount());
  EXPECT_FLOAT_EQ(150.0f, p.At(599).lifetime);
  EXPECT_FLOAT_EQ(120.0f, p.At(599).fadeStart);
}

}  // namespace
