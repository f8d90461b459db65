/*
 * Builds and combines the matrices behind the scene's transforms. Most functions fill the caller's
 * matrix and return the same pointer, so that calls can be nested; the billboard matrix comes back
 * by value. Everything follows the row-vector convention, so swapping the factors of a product or
 * the signs of the sine terms reverses a rotation.
 */
#include "gfx/Matrix.h"

#include <cmath>

#include "base/Angles.h"

namespace gfx {

Matrix4* MatrixMultiply(Matrix4* out, const Matrix4* a, const Matrix4* b) {
  // The product is built in a local because out may be a or b; writing in place would destroy
  // elements that later sums still read.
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
  // For a quarter turn about z (z = w = 0.7071) the first row becomes (0, 1, 0), so +x turns to
  // +y.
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

Matrix4* MatrixPerspectiveFovLH(Matrix4* out, float fovY, float aspect, float zn, float zf) {
  const float yScale = 1.0f / std::tan(fovY * 0.5f);
  const float xScale = yScale / aspect;
  // With zn = 1 and zf = 101 depth is 1.01: z = 1 gives 1.01 - 1.01 = 0, and z = 101 gives 101 /
  // 101 = 1. Equal planes would divide by zero.
  const float depth = zf / (zf - zn);
  *out = Matrix4{{
      {xScale, 0.0f, 0.0f, 0.0f},
      {0.0f, yScale, 0.0f, 0.0f},
      {0.0f, 0.0f, depth, 1.0f},
      {0.0f, 0.0f, -zn * depth, 0.0f},
  }};
  return out;
}


Matrix4* MatrixLookAtLH(Matrix4* out, const Vec3* eye, const Vec3* at, const Vec3* up) {
  const Vec3 zAxis = Normalised(*at - *eye);
  const Vec3 xAxis = Normalised(Cross(*up, zAxis));
  // No normalising is needed here, since zAxis and xAxis are already perpendicular unit vectors.
  const Vec3 yAxis = Cross(zAxis, xAxis);
  *out = Matrix4{{
      {xAxis.x, yAxis.x, zAxis.x, 0.0f},
      {xAxis.y, yAxis.y, zAxis.y, 0.0f},
      {xAxis.z, yAxis.z, zAxis.z, 0.0f},
      {-Dot(xAxis, *eye), -Dot(yAxis, *eye), -Dot(zAxis, *eye), 1.0f},
  }};
  return out;
}

Matrix4 BillboardMatrix(float yawDegrees, float pitchDegrees, float sx, float sy) {
  const float a = -pitchDegrees * kRadiansPerDegree;         // about x
  const float b = (90.0f - yawDegrees) * kRadiansPerDegree;  // about y
  const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
  // X(a) rows: (1,0,0) (0,ca,sa) (0,-sa,ca); Y(b) rows: (cb,0,-sb) (0,1,0) (sb,0,cb).
  return {{{sx * cb, 0.0f, -sx * sb, 0.0f},
           {sy * sa * sb, sy * ca, sy * sa * cb, 0.0f},
           {0.0f, 0.0f, 0.0f, 0.0f},
           {0.0f, 0.0f, 0.0f, 1.0f}}};
}

}  // namespace gfx
