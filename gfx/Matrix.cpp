#include "gfx/Matrix.h"

namespace gfx {

Matrix4* MatrixMultiply(Matrix4* out, const Matrix4* a, const Matrix4* b) {
  Matrix4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                  a->m[i][3] * b->m[3][j];
    }
  }
  *out = r;
  return out;
}

Matrix4* MatrixTranspose(Matrix4* out, const Matrix4* m) {
  Matrix4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
  }
  *out = r;
  return out;
}

Matrix4* MatrixRotationQuaternion(Matrix4* out, const Quaternion* q) {
  const float x = q->x, y = q->y, z = q->z, w = q->w;
  *out = Matrix4{{
      {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w), 0.0f},
      {2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w), 0.0f},
      {2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y), 0.0f},
      {0.0f, 0.0f, 0.0f, 1.0f},
  }};
  return out;
}

Matrix4* MatrixIdentity(Matrix4* out) {
  *out = Matrix4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  return out;
}

}  // namespace gfx
