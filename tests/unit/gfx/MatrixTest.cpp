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

namespace {

void TransformPoint(const gfx::Vec3& p, const gfx::Matrix4& m, float out[4]) {
  const float v[4] = {p.x, p.y, p.z, 1.0f};
  Transform(v, m, out);
}

}  // namespace

TEST(Matrix, PerspectiveFovKnownValuesAndPlanes) {
  gfx::Matrix4 m;
  // A quarter turn of view at 4:3 between 1 and 1000, the shell's own projection.
  gfx::MatrixPerspectiveFovLH(&m, 1.5707964f, 4.0f / 3.0f, 1.0f, 1000.0f);
  const gfx::Matrix4 expected{{{0.75f, 0, 0, 0},
                               {0, 1.0f, 0, 0},
                               {0, 0, 1000.0f / 999.0f, 1.0f},
                               {0, 0, -1000.0f / 999.0f, 0}}};
  ExpectNear(m, expected);

  // Depth 0 on the near plane, 1 on the far plane, rising in between; w is the view depth.
  gfx::MatrixPerspectiveFovLH(&m, 0.7853982f, 1.6f, 2.0f, 50.0f);
  float r[4];
  float lastDepth = -1.0f;
  for (float z : {2.0f, 3.0f, 10.0f, 25.0f, 50.0f}) {
    TransformPoint({0.5f, -0.25f, z}, m, r);
    EXPECT_FLOAT_EQ(r[3], z);
    EXPECT_GT(r[2] / r[3], lastDepth) << z;
    lastDepth = r[2] / r[3];
  }
  TransformPoint({0, 0, 2.0f}, m, r);
  EXPECT_NEAR(r[2] / r[3], 0.0f, 1e-6f);
  TransformPoint({0, 0, 50.0f}, m, r);
  EXPECT_NEAR(r[2] / r[3], 1.0f, 1e-6f);
  // A point on the upper edge of the field of view lands on the top of the screen, one on the
  // right edge (half the field times the aspect) on its right side.
  const float t = std::tan(0.7853982f / 2);
  TransformPoint({0, 10.0f * t, 10.0f}, m, r);
  EXPECT_NEAR(r[1] / r[3], 1.0f, 1e-5f);
  TransformPoint({10.0f * t * 1.6f, 0, 10.0f}, m, r);
  EXPECT_NEAR(r[0] / r[3], 1.0f, 1e-5f);
}

TEST(Matrix, LookAtPlacesEyeTargetAndAxes) {
  gfx::Matrix4 m;
  // The shell's default camera: eye at (0, 0, -1) looking at the origin, y up.
  const gfx::Vec3 up{0, 1, 0};
  gfx::Vec3 eye{0, 0, -1}, at{0, 0, 0};
  gfx::MatrixLookAtLH(&m, &eye, &at, &up);
  const gfx::Matrix4 shifted{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 1}}};
  ExpectNear(m, shifted);

  struct Case {
    gfx::Vec3 eye, at, right;  // right: a world direction that must come out as +x
  } cases[] = {
      {{0, 0, 0}, {5, 0, 0}, {0, 0, -1}},    // looking along +x: -z is on the right
      {{3, 4, 5}, {3, 4, -7}, {-1, 0, 0}},   // looking along -z: -x is on the right
      {{-2, 1, 0}, {2, 4, 0}, {0, 0, -1}},   // looking up and along +x
  };
  for (const Case& c : cases) {
    gfx::MatrixLookAtLH(&m, &c.eye, &c.at, &up);
    float r[4];
    TransformPoint(c.eye, m, r);
    EXPECT_NEAR(r[0], 0, 1e-5f);
    EXPECT_NEAR(r[1], 0, 1e-5f);
    EXPECT_NEAR(r[2], 0, 1e-5f);
    const float dx = c.at.x - c.eye.x, dy = c.at.y - c.eye.y, dz = c.at.z - c.eye.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    TransformPoint(c.at, m, r);
    EXPECT_NEAR(r[0], 0, 1e-4f);
    EXPECT_NEAR(r[1], 0, 1e-4f);
    EXPECT_NEAR(r[2], distance, 1e-4f);
    TransformPoint({c.eye.x + c.right.x, c.eye.y + c.right.y, c.eye.z + c.right.z}, m, r);
    EXPECT_NEAR(r[0], 1, 1e-5f);
    // A point above the eye is above the centre of the view.
    TransformPoint({c.eye.x, c.eye.y + 1, c.eye.z}, m, r);
    EXPECT_GT(r[1], 0.0f);
    // The rotation part stays orthonormal.
    for (int i = 0; i < 3; ++i) {
      const float len = m.m[0][i] * m.m[0][i] + m.m[1][i] * m.m[1][i] + m.m[2][i] * m.m[2][i];
      EXPECT_NEAR(len, 1.0f, 1e-5f);
    }
  }

  // Degenerate inputs give zero axes, never NaN.
  const gfx::Vec3 same{1, 2, 3};
  gfx::MatrixLookAtLH(&m, &same, &same, &up);
  const gfx::Vec3 above{1, 9, 3};
  gfx::Matrix4 m2;
  gfx::MatrixLookAtLH(&m2, &same, &above, &up);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      EXPECT_FALSE(std::isnan(m.m[i][j]));
      EXPECT_FALSE(std::isnan(m2.m[i][j]));
    }
}
