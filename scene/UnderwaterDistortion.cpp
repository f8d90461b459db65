#include "scene/UnderwaterDistortion.h"

#include <cmath>

UnderwaterDistortion::GridShape UnderwaterDistortion::ShapeFor(float aspect) {
  if (!(aspect > 0.0f && aspect < 1000.0f)) aspect = 1.0f;
  GridShape shape;
  shape.columns = kGridColumns;
  shape.width = kGridSize;
  shape.height = kGridSize * aspect;
  // The rows at most 20 / 40 units apart (a thousandth spare, so that 1 gives 41 rows).
  shape.rows = 1 + static_cast<int>(std::ceil(static_cast<float>(kGridPoints - 1) * aspect - 1e-3f));
  if (shape.rows < 2) shape.rows = 2;
  const int maxRows = 65536 / kGridColumns;
  if (shape.rows > maxRows) shape.rows = maxRows;
  return shape;
}

void UnderwaterDistortion::InitGrid(int columns, int rows, float width, float height) {
  columns_ = columns < 2 ? 2 : columns;
  rows_ = rows < 2 ? 2 : rows;
  width_ = width;
  height_ = height;
  cellWidth_ = width / static_cast<float>(columns_ - 1);
  cellHeight_ = height / static_cast<float>(rows_ - 1);
  u0_ = v0_ = 0.0f;
  u1_ = v1_ = 1.0f;
  points_.assign(static_cast<size_t>(columns_) * rows_ * 4, 0.0f);
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < columns_; ++c) {
      float* p = &points_[(static_cast<size_t>(r) * columns_ + c) * 4];
      p[0] = -width / 2 + c * cellWidth_;
      p[1] = 0.0f;
      p[2] = height / 2 - r * cellHeight_;
    }
}

void UnderwaterDistortion::SetTextureWindow(float u0, float v0, float u1, float v1) {
  u0_ = u0;
  v0_ = v0;
  u1_ = u1;
  v1_ = v1;
}

void UnderwaterDistortion::Update(float dt) {
  if (enabled_) phase_ += dt * kPhaseSpeed;
  const float rowShift = 3.14159265f / 4.0f;
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < columns_; ++c) {
      float* p = &points_[(static_cast<size_t>(r) * columns_ + c) * 4];
      p[1] = kAmplitude * std::sin(kWaveNumber * (p[0] + phase_ + r * rowShift));
    }
}

int UnderwaterDistortion::WriteVertices(MeshVertex* out) const {
  // Rows run from the screen's left to its right, columns from its bottom to its top.
  const float du = (u1_ - u0_) / static_cast<float>(rows_ - 1), dv = (v1_ - v0_) / static_cast<float>(columns_ - 1);
  MeshVertex* v = out;
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < columns_; ++c) {
      const float* p = Point(r, c);
      *v++ = MeshVertex{p[0], p[1], p[2], 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, u0_ + r * du, v1_ - c * dv};
    }
  return rows_ * columns_;
}

int UnderwaterDistortion::WriteIndices(uint16_t* out) const {
  int triangles = 0;
  auto at = [this](int r, int c) { return static_cast<uint16_t>(r * columns_ + c); };
  uint16_t* i = out;
  for (int r = 0; r + 1 < rows_; ++r)
    for (int c = 0; c + 1 < columns_; ++c) {
      i[0] = at(r + 1, c);
      i[1] = at(r, c);
      i[2] = at(r + 1, c + 1);
      i[3] = at(r, c);
      i[4] = at(r, c + 1);
      i[5] = at(r + 1, c + 1);
      i += 6;
      triangles += 2;
    }
  return triangles;
}
