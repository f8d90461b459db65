#pragma once
// The portable half of the sea bottom: the height grid of the sea-bottom file, its smooth
// normals and tiled texture coordinates as a triangle list (two triangles per cell), and the
// per-frame view-cone test per point and per cell.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/Matrix.h"
#include "gfx/Vector.h"
#include "gfx/ScreenQuad.h"
#include "models/ViewCone.h"


// The bottom's vertices are the models' 36-byte vertices of format 0x152.
using BottomVertex = MeshVertex;

struct GridPoint {
  float x, y, z;
  uint8_t visible;
};

class BottomGrid {
 public:
  // Grids of more points than this are refused like a damaged file (their buffer of six
  // vertices per cell would pass 14 MB).
  static constexpr int64_t kMaxPoints = 257 * 257;
  static constexpr float kTexturePeriod = 7.0f;
  // How often the caustic picture (stage 1) and the sand's detail picture (stage 2) repeat
  // across one ground picture of the file's coordinates, as the first row (a, b) of their
  // stage's 2 x 2 texture matrix, whose second row is (-b, a): a scale of sqrt(a^2 + b^2)
  // turned by atan(b / a). Whole numbers, so that the pictures join where the coordinates
  // wrap from 1 back to 0. 16: one caustic picture over 3.5 m of sand at the scene's 8 m
  // cells, as on the rocks; (24, 7): the detail 25 times over, 2.24 m, turned by 16 degrees.
  static constexpr float kCausticRepeat[2] = {16.0f, 0.0f};
  static constexpr float kDetailRepeat[2] = {24.0f, 7.0f};

  // Reads the file; false, with the grid left empty, when W or H is below 2, the grid is too
  // large or the bytes are fewer than the header and W x H points need. When given, *reason
  // then says which (empty after a grid that was read).
  bool Parse(const uint8_t* data, size_t size, std::string* reason = nullptr);
  void Clear();

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t cellCount() const { return width_ > 1 && height_ > 1 ? (width_ - 1) * (height_ - 1) : 0; }
  GridPoint& at(int i, int j) { return points_[size_t(j) * width_ + i]; }
  const GridPoint& at(int i, int j) const { return points_[size_t(j) * width_ + i]; }

  gfx::Vec3 Normal(int i, int j) const;
  // The 6 x cellCount vertices, cell (i, j) at 6 ((W - 1) j + i).
  std::vector<MeshVertex> BuildVertices() const;
  // Marks the points inside the view cone of worldView and returns the cells with a visible
  // corner, in row order. The cone is the view's widened 2.2 times on each axis (for the
  // square 66-degree view 1 / tan 35 degrees per unit of depth, 55 degrees off the axis), plus
  // one unit, over depths 0 ... 140: the cells are large, and one whose corners all lie just
  // outside the view can still cross it.
  void Cull(const gfx::Matrix4& worldView, const ViewCone& cone, std::vector<int32_t>& cells);

 private:
  int32_t width_ = 0, height_ = 0;
  std::vector<GridPoint> points_;
};
