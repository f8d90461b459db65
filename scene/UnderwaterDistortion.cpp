#include "scene/UnderwaterDistortion.h"

#include <cmath>

void UnderwaterDistortion::InitGrid(int columns, int rows, float width, float height) {
  columns_ = columns < 2 ? 2 : columns;
  rows_ = rows < 2 ? 2 : rows;
  width_ = width;
  height_ = height;
  cellWidth_ = width / static_cast<float>(columns_ - 1);
  cellHeight_ = height / static_cast<float>(rows_ - 1);
  uScale_ = vScale_ = 1.0f;
  points_.assign(static_cast<size_t>(columns_) * rows_ * 4, 0.0f);
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < columns_; ++c) {
      float* p = &points_[(static_cast<size_t>(r) * columns_ + c) * 4];
      p[0] = -width / 2 + c * cellWidth_;
      p[1] = 0.0f;
      p[2] = height / 2 - r * cellHeight_;
    }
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

int UnderwaterDistortion::WriteTriangles(MeshVertex* out) const {
  int triangles = 0;
  const float du = uScale_ / static_cast<float>(columns_ - 1), dv = vScale_ / static_cast<float>(rows_ - 1);
  auto put = [&](MeshVertex& v, int r, int c) {
    const float* p = Point(r, c);
    // Texture coordinates uv(a, b) = (a u / (columns - 1), v - b v / (rows - 1)) of point (a, b).
    v = MeshVertex{p[0], p[1], p[2], 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, r * du, vScale_ - c * dv};
  };
  MeshVertex* v = out;
  for (int r = 0; r + 1 < rows_; ++r)
    for (int c = 0; c + 1 < columns_; ++c) {
      put(v[0], r + 1, c);
      put(v[1], r, c);
      put(v[2], r + 1, c + 1);
      put(v[3], r, c);
      put(v[4], r, c + 1);
      put(v[5], r + 1, c + 1);
      v += 6;
      triangles += 2;
    }
  return triangles;
}
