#include "gfx/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The row-vector rotations about the axes, as Direct3D defines them (left-handed).
gfx::Matrix4 RotationX(float a) {
  const float c = std::cos(a), s = std::sin(a);
  return {{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}};
}
gfx::Matrix4 RotationY(float a) {
  const float c = std::cos(a), s = std::sin(a);
  return {{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}};
}
gfx::Matrix4 RotationZ(float a) {
  const float c = std::cos(a), s = std::sin(a);
  return {{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

void ExpectNear(const gfx::Matrix4& a, const gfx::Matrix4& b) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], 1e-5f) << i << "," << j;
}

void Transform(const float v[4], const gfx::Matrix4& m, float out[4]) {
  for (int j = 0; j < 4; ++j) out[j] = v[0] * m.m[0][j] + v[1] * m.m[1][j] + v[2] * m.m[2][j] + v[3] * m.m[3][j];
}

}  // namespace

TEST(Matrix, QuaternionMatchesAxisRotations) {
  const float angles[] = {0.3f, -1.2f, 2.9f};
  for (float a : angles) {
    const float s = std::sin(a / 2), c = std::cos(a / 2);
    gfx::Matrix4 m;
    gfx::Quaternion qx{s, 0, 0, c}, qy{0, s, 0, c}, qz{0, 0, s, c};
    ExpectNear(*gfx::MatrixRotationQuaternion(&m, &qx), RotationX(a));
    ExpectNear(*gfx::MatrixRotationQuaternion(&m, &qy), RotationY(a));
    ExpectNear(*gfx::MatrixRotationQuaternion(&m, &qz), RotationZ(a));
  }
  // A quarter turn about y takes +x to -z in the row-vector, left-handed convention.
  gfx::Matrix4 m;
  const gfx::Quaternion q{0, std::sin(0.7853982f), 0, std::cos(0.7853982f)};
  gfx::MatrixRotationQuaternion(&m, &q);
  const float x[4] = {1, 0, 0, 1};
  float r[4];
  Transform(x, m, r);
  EXPECT_NEAR(r[0], 0, 1e-6f);
  EXPECT_NEAR(r[2], -1, 1e-6f);
  EXPECT_FLOAT_EQ(r[3], 1);
  // The quaternion is used as it is: a doubled one is not normalised away.
  const gfx::Quaternion q2{0, 0, 0, 2};
  gfx::MatrixRotationQuaternion(&m, &q2);
  EXPECT_FLOAT_EQ(m.m[0][0], 1);
  const gfx::Quaternion q3{0, 2, 0, 0};
  gfx::MatrixRotationQuaternion(&m, &q3);
  EXPECT_FLOAT_EQ(m.m[0][0], -7);
}

TEST(Matrix, MultiplyAppliesLeftFirstAndAllowsAliasing) {
  gfx::Matrix4 scale = {{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 1}}};
  gfx::Matrix4 move = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}};
  gfx::Matrix4 m;
  gfx::MatrixMultiply(&m, &scale, &move);  // scale, then translate
  const float p[4] = {1, 1, 1, 1};
  float r[4];
  Transform(p, m, r);
  EXPECT_FLOAT_EQ(r[0], 12);
  EXPECT_FLOAT_EQ(r[1], 23);
  EXPECT_FLOAT_EQ(r[2], 34);
  gfx::MatrixMultiply(&m, &move, &scale);  // translate, then scale
  Transform(p, m, r);
  EXPECT_FLOAT_EQ(r[0], 22);
  EXPECT_FLOAT_EQ(r[1], 63);
  EXPECT_FLOAT_EQ(r[2], 124);
  // out aliasing an input gives the same product as a separate output.
  gfx::Matrix4 a = RotationX(0.4f), b = RotationZ(1.1f), expect;
  gfx::MatrixMultiply(&expect, &a, &b);
  gfx::MatrixMultiply(&a, &a, &b);
  ExpectNear(a, expect);
  a = RotationX(0.4f);
  gfx::MatrixMultiply(&b, &a, &b);
  ExpectNear(b, expect);
  gfx::Matrix4 id;
  gfx::MatrixIdentity(&id);
  gfx::MatrixMultiply(&m, &expect, &id);
  ExpectNear(m, expect);
}

TEST(Matrix, Transpose) {
  gfx::Matrix4 m;
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = static_cast<float>(i);
  gfx::Matrix4 t;
  gfx::MatrixTranspose(&t, &m);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(t.m[i][j], m.m[j][i]);
  gfx::MatrixTranspose(&m, &m);
  ExpectNear(m, t);
  // A rotation's transpose is its inverse.
  gfx::Matrix4 r = RotationY(0.8f), rt, id, p;
  gfx::MatrixTranspose(&rt, &r);
  gfx::MatrixMultiply(&p, &r, &rt);
  ExpectNear(p, *gfx::MatrixIdentity(&id));
}
