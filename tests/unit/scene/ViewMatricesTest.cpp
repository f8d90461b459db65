#include "scene/ViewMatrices.h"

#include <gtest/gtest.h>

#include <cmath>

using gfx::Vec3;

namespace {

void ExpectVec(Vec3 a, Vec3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

bool IsIdentity(const gfx::Matrix4& m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (m.m[i][j] != (i == j ? 1.0f : 0.0f)) return false;
  return true;
}

// The projected point (x/w, y/w, z/w) of a view-space point.
Vec3 Project(Vec3 p, const gfx::Matrix4& m) {
  const float x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
  const float y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
  const float z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
  const float w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
  return {x / w, y / w, z / w};
}

}  // namespace

TEST(LookAt, PutsTheTargetOnThePositiveZAxis) {
  gfx::Matrix4 v;
  const Vec3 eye{10, 20, 30}, at{13, 24, 30};
  ASSERT_EQ(LookAtViewMatrix(&v, eye, at, {0, 1, 0}), 0);
  ExpectVec(TransformPoint(eye, v), {0, 0, 0});
  ExpectVec(TransformPoint(at, v), {0, 0, 5});
  // Left-handed: +x of the view is to the right of the look direction (here -z of the world).
  const Vec3 right = TransformPoint(eye + Vec3{0, 0, -1}, v);
  EXPECT_NEAR(right.x, 1.0f, 1e-4f);
  // Up stays up.
  EXPECT_GT(TransformPoint(eye + Vec3{0, 1, 0}, v).y, 0.0f);
}

TEST(LookAt, FallsBackWhenUpIsUnusableAndRefusesNoDirection) {
  struct Case {
    const char* what;
    Vec3 at, up;
    Vec3 expectedUp;  // the world direction that maps to view +y
  } cases[] = {
      {"up along the view", {5, 0, 0}, {1, 0, 0}, {0, 1, 0}},
      {"up zero", {5, 0, 0}, {0, 0, 0}, {0, 1, 0}},
      {"looking straight up", {0, 5, 0}, {0, 1, 0}, {0, 0, 1}},
      {"looking straight down", {0, -5, 0}, {0, 1, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    gfx::Matrix4 v;
    ASSERT_EQ(LookAtViewMatrix(&v, {0, 0, 0}, c.at, c.up), 0) << c.what;
    ExpectVec({v.m[0][1], v.m[1][1], v.m[2][1]}, c.expectedUp);
  }
  gfx::Matrix4 v;
  v.m[0][1] = 7;
  EXPECT_EQ(LookAtViewMatrix(&v, {1, 2, 3}, {1, 2, 3}, {0, 1, 0}), kInvalidArg);
  EXPECT_TRUE(IsIdentity(v));
}

TEST(SunBillboard, ExampleCornerAndNormal) {
  const gfx::Matrix4 m = gfx::BillboardMatrix(0, 0, 1, 1);
  ExpectVec(TransformPoint({1, 1, 0}, m), {0, 1, -1});
  // The quad's normal (0, 0, 1) turns with the quad's axes (the scale flattens the third row
  // itself): x axis cross y axis.
  const Vec3 xAxis = {m.m[0][0], m.m[0][1], m.m[0][2]}, yAxis = {m.m[1][0], m.m[1][1], m.m[1][2]};
  ExpectVec(gfx::Cross(xAxis, yAxis), {1, 0, 0});
  // A quad of any yaw and pitch faces the look direction and has the asked half-sizes.
  const float yaws[] = {0, 37, 180, 300}, pitches[] = {0, -30, 60};
  for (float yaw : yaws) {
    for (float pitch : pitches) {
      const gfx::Matrix4 b = gfx::BillboardMatrix(yaw, pitch, 3, 5);
      const Vec3 x{b.m[0][0], b.m[0][1], b.m[0][2]}, y{b.m[1][0], b.m[1][1], b.m[1][2]};
      EXPECT_NEAR(gfx::Length(x), 3.0f, 1e-4f);
      EXPECT_NEAR(gfx::Length(y), 5.0f, 1e-4f);
      const Vec3 look = LookDirection(yaw, pitch);
      EXPECT_NEAR(gfx::Dot(x, look), 0.0f, 1e-4f);
      EXPECT_NEAR(gfx::Dot(y, look), 0.0f, 1e-4f);
    }
  }
}

TEST(SunGlare, SizeGrowsAsTheViewTurnsToTheSun) {
  const float t35 = std::tan(0.6108652f), t17 = std::tan(0.3054326f);
  struct Case {
    Vec3 sun;
    float aspect, size;
  } cases[] = {
      {{0, 0, 50}, 1.0f, 150.0f},            // straight ahead
      {{t35 * 50, 0, 50}, 1.0f, 90.0f},      // 35 degrees off
      {{t17 * 50, 0, 50}, 1.0f, 120.0f},     // 17.5 degrees off
      {{0, t17 * 50, 50}, 1.0f, 120.0f},
      {{0, 10, -50}, 1.0f, 90.0f},           // behind the camera
      {{0, 0, -50}, 1.0f, 90.0f},
      // A wide picture: across, the growth starts as far out as the picture is wider; up and
      // down it is the square picture's.
      {{t17 * 50 * 16 / 9, 0, 50}, 16.0f / 9.0f, 120.0f},
      {{t35 * 50 * 16 / 9, 0, 50}, 16.0f / 9.0f, 90.0f},
      {{t17 * 50, 0, 50}, 16.0f / 9.0f, 150.0f - 60.0f * std::atan(t17 * 9 / 16) / 0.6108652f},
      {{0, t17 * 50, 50}, 16.0f / 9.0f, 120.0f},
      {{0, 0, -50}, 16.0f / 9.0f, 90.0f},
      {{t17 * 50, 0, 50}, 0.0f, 120.0f},     // no usable aspect: square
  };
  for (const Case& c : cases) EXPECT_NEAR(GlareSize(c.sun, c.aspect), c.size, 0.01f) << c.sun.x << " " << c.aspect;
}

// The vertical field stays 66 degrees; the horizontal one is as much wider as the picture is:
// a point at the edge of the 66-degree cone lands on the top edge, a point that many times
// further out across lands on the side edge, whatever the aspect. Round things stay round: a
// circle in view space projects to a circle in pixels.
TEST(Projection, SixtySixDegreesUpAndDownAndTheAspectAcross) {
  const float edge = std::tan(0.57595865f);
  const struct {
    uint32_t width, height;
  } screens[] = {{1024, 1024}, {800, 600}, {1024, 768}, {1920, 1080}, {2560, 1440}, {1280, 1024}, {0, 0}};
  for (const auto& screen : screens) {
    const float aspect = PictureAspect(screen.width, screen.height);
    EXPECT_FLOAT_EQ(aspect, screen.height ? float(screen.width) / screen.height : 1.0f);
    const gfx::Matrix4 p = SceneProjection(aspect);
    EXPECT_NEAR(p.m[1][1], 1.5398650f, 1e-5f);
    EXPECT_NEAR(p.m[0][0], 1.5398650f / aspect, 1e-5f);
    EXPECT_EQ(p.m[2][3], 1.0f);
    EXPECT_EQ(p.m[3][3], 1.0f);
    EXPECT_NEAR(Project({0, edge * 10, 10}, p).y, 10.0f / 11.0f, 1e-3f) << aspect;
    EXPECT_NEAR(Project({edge * 10 * aspect, 0, 10}, p).x, 10.0f / 11.0f, 1e-3f) << aspect;
    if (screen.width == 0) continue;
    // A circle of radius 1 at depth 10, in pixels of this screen.
    const Vec3 right = Project({1, 0, 10}, p), up = Project({0, 1, 10}, p);
    EXPECT_NEAR(right.x * screen.width / 2, up.y * screen.height / 2, 1e-3f) << aspect;
  }
  const gfx::Matrix4 p = SceneProjection(1.0f);
  // 150 units ahead: inside (z/w below 1); 3000 ahead: clipped; 0.05 ahead: the near plane.
  EXPECT_LT(Project({0, 0, 150}, p).z, 1.0f);
  EXPECT_GT(Project({0, 0, 3000}, p).z, 1.0f);
  EXPECT_NEAR(Project({0, 0, 2099}, p).z, 1.0f, 1e-3f);
  EXPECT_GE(Project({0, 0, 0.05f}, p).z, -1e-4f);
  // No usable aspect: the square picture's projection.
  for (float bad : {0.0f, -1.0f, std::nanf("")}) EXPECT_FLOAT_EQ(SceneProjection(bad).m[0][0], p.m[0][0]) << bad;
}

TEST(SunGlare, QuadsTurnInTheirPlaneAroundTheSun) {
  const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
  const Vec3 sun{0, 180, 0};
  Vec3 out[4];
  PlaceGlareQuad(corners, gfx::BillboardMatrix(0, 0, 1, 1), 0.0f, sun, out);
  ExpectVec(out[3], Vec3{0, 1, -1} + sun);
  ExpectVec(out[0], Vec3{0, -1, 1} + sun);
  // A quarter turn takes the corner (1, 1) to (-1, 1).
  PlaceGlareQuad(corners, gfx::BillboardMatrix(0, 0, 1, 1), 90.0f, sun, out);
  ExpectVec(out[3], Vec3{0, 1, 1} + sun);
  // Size 150 looking straight up at the sun: a square of half-size 150 in the x-z plane.
  PlaceGlareQuad(corners, gfx::BillboardMatrix(0, 90, 150, 150), 0.0f, sun, out);
  for (const Vec3& p : out) {
    EXPECT_NEAR(p.y, 180.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(p.x), 150.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(p.z), 150.0f, 1e-3f);
  }
}
