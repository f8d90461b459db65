/*
 * Reads a height grid, turns it into a triangle list and picks the cells worth drawing each frame.
 * Parse fills the points that everything else reads; BuildVertices is needed once per grid, Cull
 * once per view. The two share one cell numbering, so a cell number c from Cull stands for the six
 * vertices from 6c on.
 */
#include "models/BottomGrid.h"

#include <cmath>
#include <string>
#include <utility>

#include "base/ByteReader.h"

using gfx::Vec3;

bool BottomGrid::Parse(const uint8_t* data, size_t size, std::string* reason) {
  Clear();
  if (reason) reason->clear();
  auto refuse = [reason](std::string why) {
    if (reason) *reason = std::move(why);
    return false;
  };
  ByteReader in(data, size);
  // The last two header numbers are read to step over them and are not kept.
  int32_t w = 0, h = 0, ex = 0, ez = 0;
  if (!in.I32(w) || !in.I32(h) || !in.I32(ex) || !in.I32(ez))
    return refuse("header cut short: " + std::to_string(size) + " bytes of 16");
  const std::string grid = std::to_string(w) + " x " + std::to_string(h) + " grid";
  if (w < 2 || h < 2) return refuse(grid + ": fewer than 2 columns or rows");
  // The product is taken in 64 bits, since two large 32-bit sides would overflow.
  if (int64_t(w) * h > kMaxPoints) return refuse(grid + ": more than 257 x 257 points");
  // Checking before the resize keeps a damaged header from causing a large allocation, and it
  // makes the unchecked reads below succeed. Bytes after the points are ignored.
  if (in.remaining() / 12 < size_t(w) * size_t(h)) {
    return refuse(grid + " needs " + std::to_string(size_t(w) * size_t(h) * 12) +
                  " bytes of points, " + std::to_string(in.remaining()) + " are there");
  }
  points_.resize(size_t(w) * h);
  for (GridPoint& p : points_) {
    in.F32(p.x), in.F32(p.y), in.F32(p.z);
    p.visible = 0;
  }
  width_ = w;
  height_ = h;
  return true;
}

void BottomGrid::Clear() {
  width_ = height_ = 0;
  points_.clear();
}

Vec3 BottomGrid::Normal(int i, int j) const {
  auto g = [&](int a, int b) {
    const GridPoint& p = at(a, b);
    return Vec3{p.x, p.y, p.z};
  };
  const Vec3 p0 = g(i, j);
  Vec3 n{0, 0, 0};
  const bool left = i > 0, right = i + 1 < width_, down = j > 0, up = j + 1 < height_;
  // Each existing quarter around the point adds the cross product of its two edges, one at a grid
  // corner, two on a border, four inside. The products are not normalised, so larger quarters
  // weigh more. All four go round in the same sense; swapping one pair would make it cancel the
  // others. With x growing along i and z falling along j the normal points to +y.
  if (left && down) n = n + gfx::Cross(g(i - 1, j) - p0, g(i, j - 1) - p0);
  if (down && right) n = n + gfx::Cross(g(i, j - 1) - p0, g(i + 1, j) - p0);
  if (right && up) n = n + gfx::Cross(g(i + 1, j) - p0, g(i, j + 1) - p0);
  if (left && up) n = n + gfx::Cross(g(i, j + 1) - p0, g(i - 1, j) - p0);
  return gfx::Normalised(n);
}

std::vector<MeshVertex> BottomGrid::BuildVertices() const {
  std::vector<MeshVertex> out;
  if (cellCount() == 0) return out;
  std::vector<Vec3> normals(points_.size());
  for (int j = 0; j < height_; ++j)
    for (int i = 0; i < width_; ++i) normals[size_t(j) * width_ + i] = Normal(i, j);
  out.reserve(size_t(cellCount()) * 6);
  const float step = 1.0f / kTexturePeriod;
  auto vertex = [&](int i, int j, float u, float v) {
    const GridPoint& p = at(i, j);
    const Vec3 n = normals[size_t(j) * width_ + i];
    out.push_back({p.x, p.y, p.z, n.x, n.y, n.z, 0xFFFFFFFFu, u, v});
  };
  for (int j = 0; j + 1 < height_; ++j) {
    for (int i = 0; i + 1 < width_; ++i) {
      // The picture spans 7 cells: cell 6 runs from 6/7 to 1 and cell 7 starts at 0 again. The
      // shared point thus needs two coordinates, which is why cells do not share vertices.
      const float u = float(i % 7) / kTexturePeriod;
      const float v = 1.0f - float(j % 7) / kTexturePeriod;
      vertex(i, j + 1, u, v - step);
      vertex(i, j, u, v);
      vertex(i + 1, j + 1, u + step, v - step);
      vertex(i, j, u, v);
      vertex(i + 1, j, u + step, v);
      vertex(i + 1, j + 1, u + step, v - step);
    }
  }
  return out;
}

void BottomGrid::Cull(const gfx::Matrix4& m, const ViewCone& cone, std::vector<int32_t>& cells) {
  cells.clear();
  // (1 / tan 35) / tan 33 degrees.
  const float widening = 1.0f / (std::tan(0.61086524f) * std::tan(0.57595865f));
  const float kx = cone.x * widening, ky = cone.y * widening;
  for (GridPoint& p : points_) {
    // Points are row vectors, so the translation sits in the matrix's fourth row.
    const float qx = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    const float qy = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    const float qz = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
    // With kx at 1.43, a point at depth 10 passes while |qx| is below 15.3.
    p.visible = std::fabs(qx) < std::fabs(qz * kx) + 1.0f && std::fabs(qy) < std::fabs(qz * ky) + 1.0f &&
                qz > 0.0f && qz < 140.0f;
  }
  // A second pass is needed because a cell also reads the flags of the next row.
  for (int j = 0; j + 1 < height_; ++j) {
    for (int i = 0; i + 1 < width_; ++i) {
      if (at(i, j).visible || at(i + 1, j).visible || at(i, j + 1).visible ||
          at(i + 1, j + 1).visible) {
        cells.push_back((width_ - 1) * j + i);
      }
    }
  }
}
