/*
 * Computes the sea's geometry, shader constants and slope map into arrays the caller owns, without
 * calling the device or keeping state between calls. The ocean grid is numbered row by row with
 * kCells + 1 vertices to a row, and the index builder relies on exactly that numbering. The flat
 * sea's cells are interpolated from its corner vertices.
 */
#include "scene/OceanSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Each entry's last digit is the register number. No offsets are given: data is taken in the order
// listed, so the entries must follow the member order of OceanVertex.
const uint32_t kOceanDeclaration[7] = {0x20000000u, 0x40020000u, 0x40020003u, 0x40020005u,
                                       0x40020007u, 0x40020008u, 0xFFFFFFFFu};

const float OceanSurface::kPixelConstants[2][4] = {{0.0f, 0.5f, 1.0f, 0.25f}, {0.8f, 0.76f, 0.62f, 1.0f}};

void OceanSurface::BuildIndices(uint16_t out[kIndexCount]) {
  int n = 0;
  for (int i = 0; i < kCells; ++i) {
    for (int j = 0; j < kCells; ++j) {
      // The first cell has a = 0, b = 1, c = 11, d = 12 and gives 0, 12, 1 and 0, 11, 12, two
      // triangles sharing the diagonal a-d. The last cell ends at d = 120, the last vertex.
      const uint16_t a = static_cast<uint16_t>(i * (kCells + 1) + j), b = static_cast<uint16_t>(a + 1);
      const uint16_t c = static_cast<uint16_t>((i + 1) * (kCells + 1) + j), d = static_cast<uint16_t>(c + 1);
      const uint16_t cell[6] = {a, d, b, a, c, d};
      for (uint16_t k : cell) out[n++] = k;
    }
  }
}

void OceanSurface::BuildVertices(OceanVertex out[kVertexCount]) {
  int n = 0;
  for (int i = 0; i <= kCells; ++i) {
    for (int j = 0; j <= kCells; ++j) {
      const float u = static_cast<float>(i) / kCells, v = static_cast<float>(j) / kCells;
      // Grows from 0 at the centre to 1 on the border in squares, not circles: u = 0.2, v = 0.5
      // gives 2 x 0.3 = 0.6.
      const float edge = 2.0f * std::max(std::fabs(u - 0.5f), std::fabs(v - 0.5f));
      out[n++] = OceanVertex{-kHalfSize + 2 * kHalfSize * u, kHeight, -kHalfSize + 2 * kHalfSize * v,
                             0.0f, 1.0f, 0.0f,
                             edge, 0.0f, 0.0f,
                             u, v, 0.0f,
                             0.0f, 0.0f, 1.0f};
    }
  }
}

void OceanSurface::VertexConstants(float waveTime, const float wvp[4][4], const float world[4][4],
                                   const float camera[3], float out[kVertexConstants][4]) {
  static const float fixed[4][4] = {{0.0f, 0.5f, 1.0f, 2.0f},
                                    {4.0f, 1.5707964f, 3.1415927f, 6.2831855f},
                                    {1.0f, -0.16666667f, 0.0083333338f, -0.00019841270f},
                                    {0.5f, -0.041666668f, 0.0013888889f, -0.000024801588f}};
  static const float tuning[8][4] = {{1.02f, 0.1f, 0.0f, 0.0f},   {0.4f, 0.5f, 0.025f, 0.025f},
                                     {0.0f, 0.2f, 0.0f, 0.0f},    {0.2f, 0.15f, 0.4f, 0.4f},
                                     {2.5f, 0.0f, -7.0f, -8.0f},  {0.0f, 1.5f, -7.0f, 1.0f},
                                     {0.0f, 0.0f, 0.0f, 0.0f},    {0.031f, 0.04f, -0.03f, 0.02f}};
  // c9 gets no value below, so clearing is what defines it.
  for (int r = 0; r < kVertexConstants; ++r)
    for (int c = 0; c < 4; ++c) out[r][c] = 0.0f;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      out[r][c] = fixed[r][c];
      out[4 + r][c] = wvp[c][r];     // transposed: one matrix column per register
      out[18 + r][c] = world[c][r];
    }
  out[8][0] = camera[0];
  out[8][1] = camera[1];
  out[8][2] = camera[2];
  out[8][3] = 1.0f;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 4; ++c) out[10 + r][c] = tuning[r][c];
  // Must follow the tuning copy: its row 6 lands on c16 and would put zeros over the time.
  out[16][0] = waveTime;
  out[16][1] = std::sin(waveTime);
}

void BuildBumpTexels(const uint8_t* source, int sourcePitch, int width, int height, int8_t* out, int outPitch) {
  auto at = [&](int x, int y) { return static_cast<int>(source[y * sourcePitch + x * 4]); };
  for (int y = 0; y < height; ++y) {
    const int above = y == 0 ? height - 1 : y - 1, below = y == height - 1 ? 0 : y + 1;
    int8_t* row = out + y * outPitch;
    for (int x = 0; x < width; ++x) {
      const int left = x == 0 ? width - 1 : x - 1, right = x == width - 1 ? 0 : x + 1;
      // Half the difference of two bytes lies in -127..127 and fits a signed byte; heights 10 and
      // 15 give -5 / 2 = -2.
      row[2 * x] = static_cast<int8_t>((at(left, y) - at(right, y)) / 2);  // C++ truncates toward zero
      row[2 * x + 1] = static_cast<int8_t>((at(x, above) - at(x, below)) / 2);
    }
  }
}

void FlatSea::BuildCorners(MeshVertex out[6]) {
  const float s = kHalfSize, e = 0.004f, E = 19.996f;
  // Each row is x, z, u, v; u falls as x grows, and v as z grows. Two corners appear twice because
  // the triangles are drawn without indices.
  const float corners[6][4] = {{-s, -s, E, E}, {s, -s, e, E}, {s, s, e, e},
                               {s, s, e, e},   {-s, s, E, e}, {-s, -s, E, E}};
  for (int k = 0; k < 6; ++k)
    out[k] = MeshVertex{corners[k][0], 100.0f, corners[k][1], 0.0f, 0.0f, -1.0f, kColour, corners[k][2], corners[k][3]};
}

void FlatSea::BuildVertices(MeshVertex out[kVertexCount]) {
  MeshVertex c[6];
  BuildCorners(c);
  // Position and texture coordinates are linear across the quad: x and u from corner 0 to 1,
  // z and v from corner 1 to 2.
  auto at = [&](float fx, float fz) {
    MeshVertex v = c[0];
    v.x = c[0].x + (c[1].x - c[0].x) * fx;
    v.u = c[0].u + (c[1].u - c[0].u) * fx;
    v.z = c[1].z + (c[2].z - c[1].z) * fz;
    v.v = c[1].v + (c[2].v - c[1].v) * fz;
    return v;
  };
  int n = 0;
  for (int i = 0; i < kCells; ++i)
    for (int j = 0; j < kCells; ++j) {
      // A cell's x1 comes from the same division as its neighbour's x0, so shared edges match
      // exactly and leave no cracks. Cell 0 spans x from -275 to -220 and u from 19.996 to
      // 17.9968.
      const float x0 = static_cast<float>(j) / kCells, x1 = static_cast<float>(j + 1) / kCells;
      const float z0 = static_cast<float>(i) / kCells, z1 = static_cast<float>(i + 1) / kCells;
      out[n++] = at(x0, z0);
      out[n++] = at(x1, z0);
      out[n++] = at(x1, z1);
      out[n++] = at(x1, z1);
      out[n++] = at(x0, z1);
      out[n++] = at(x0, z0);
    }
}
