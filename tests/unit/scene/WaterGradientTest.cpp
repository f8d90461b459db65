#include "scene/WaterGradient.h"

#include <gtest/gtest.h>

#include <cmath>

#include "scene/ViewMatrices.h"
#include "tests/unit/scene/SceneFiles.h"

using gfx::Vec3;

namespace {

int Red(uint32_t c) { return (c >> 16) & 0xFF; }
int Green(uint32_t c) { return (c >> 8) & 0xFF; }
int Blue(uint32_t c) { return c & 0xFF; }

// A direction of the given rise, turned by `azimuth` radians about the vertical.
Vec3 Direction(float rise, float azimuth) {
  const float level = std::sqrt(1.0f - rise * rise);
  return {level * std::cos(azimuth), rise, level * std::sin(azimuth)};
}

// Straight below the sun: every level or downward direction is turned away from it.
constexpr Vec3 kUnderTheSun{0.0f, 40.0f, 0.0f};

}  // namespace

TEST(WaterRamp, RisesThroughTheTableFromStraightDownToStraightUpGettingLighterAndStayingBlue) {
  EXPECT_EQ(water::kWaterRamp[0].rise, -1.0f);
  EXPECT_EQ(water::kWaterRamp[water::kRampStops - 1].rise, 1.0f);
  for (int i = 0; i < water::kRampStops; ++i) {
    const water::RampStop& s = water::kWaterRamp[i];
    SCOPED_TRACE(i);
    EXPECT_GT(s.b, s.g);
    EXPECT_GT(s.g, s.r);
    if (i == 0) continue;
    const water::RampStop& below = water::kWaterRamp[i - 1];
    EXPECT_GT(s.rise, below.rise);
    EXPECT_GE(s.r, below.r);
    EXPECT_GT(s.g, below.g);
    EXPECT_GT(s.b, below.b);
  }
  // The dome's rings stand at the stops' rises, so that its vertices draw the ramp.
  ASSERT_EQ(water::kDomeRings, water::kRampStops);
  for (int i = 0; i < water::kRampStops; ++i)
    EXPECT_NEAR(std::sin(water::kDomeElevations[i] * 0.017453292f), water::kWaterRamp[i].rise, 1e-6f) << i;
}

TEST(WaterColour, IsTheRampByRiseAwayFromTheSunAndBetweenItsStops) {
  struct Case {
    float rise;
    int r, g, b;
  };
  // The stops, and halfway between the two lowest (linear by rise).
  const Case cases[] = {
      {-1.0f, 3, 22, 56},        {-0.75f, 4, 34, 76},       {-0.5f, 5, 46, 96},
      {-0.2079117f, 8, 78, 140}, {-0.0697565f, 12, 108, 172}, {0.0f, 14, 118, 182},
  };
  for (const Case& c : cases) {
    for (float azimuth : {0.0f, 1.0f, 2.5f, -2.0f}) {
      SCOPED_TRACE(testing::Message() << "rise " << c.rise << " azimuth " << azimuth);
      const uint32_t colour = water::ColourOf(Direction(c.rise, azimuth), kUnderTheSun);
      EXPECT_EQ(colour >> 24, 0xFFu);
      EXPECT_NEAR(Red(colour), c.r, 1);
      EXPECT_NEAR(Green(colour), c.g, 1);
      EXPECT_NEAR(Blue(colour), c.b, 1);
    }
  }
  // The length of the direction does not matter; a zero direction is level.
  EXPECT_EQ(water::ColourOf({0, -30, 0}, kUnderTheSun), water::ColourOf({0, -1, 0}, kUnderTheSun));
  EXPECT_EQ(water::ColourOf({0, 0, 0}, kUnderTheSun), water::ColourOf({1, 0, 0}, kUnderTheSun));
  EXPECT_EQ(water::ColourToward({5, 5, 5}, {5, 5, 5}), water::ColourOf({1, 0, 0}, {5, 5, 5}));
}

TEST(WaterColour, IsLighterTowardsTheSunThanAwayFromItAtTheSameRise) {
  // From the side of the world the sun stands some 30 degrees up.
  const Vec3 eye{200, 60, 0};
  const Vec3 toSun = water::kSun - eye;
  const float rise = toSun.y / gfx::Length(toSun);
  const uint32_t towards = water::ColourToward(eye, water::kSun);
  const uint32_t away = water::ColourOf({-toSun.x, toSun.y, -toSun.z}, eye);
  const uint32_t aside = water::ColourOf({toSun.z, toSun.y, -toSun.x}, eye);
  EXPECT_GT(Red(towards), Red(aside));
  EXPECT_GT(Green(towards), Green(aside));
  EXPECT_GT(Blue(towards), Blue(aside));
  EXPECT_GE(Green(aside), Green(away));
  // Away from it, the ramp alone.
  const uint32_t ramp = water::ColourOf(Direction(rise, 0.7f), kUnderTheSun);
  EXPECT_NEAR(Red(away), Red(ramp), 1);
  EXPECT_NEAR(Green(away), Green(ramp), 1);
  EXPECT_NEAR(Blue(away), Blue(ramp), 1);
  // Straight at the sun from right below it, every channel still within a byte.
  const uint32_t up = water::ColourOf({0, 1, 0}, kUnderTheSun);
  EXPECT_EQ(Red(up), 44 + 34);
  EXPECT_EQ(Green(up), 172 + 40);
  EXPECT_EQ(Blue(up), 226 + 26 > 255 ? 255 : 226 + 26);
}

TEST(WaterView, PoseOfAViewIsTheCameraItLooksFrom) {
  struct Case {
    Vec3 eye, at;
  };
  const Case cases[] = {
      {{10, 20, 30}, {13, 24, 30}}, {{-100, 80, 5}, {-90, 60, 40}}, {{0, 50, 0}, {0, 40, 0.5f}}};
  for (const Case& c : cases) {
    gfx::Matrix4 view;
    ASSERT_EQ(LookAtViewMatrix(&view, c.eye, c.at, {0, 1, 0}), 0);
    const water::ViewPose pose = water::PoseOfView(view);
    const Vec3 look = gfx::Normalised(c.at - c.eye);
    EXPECT_NEAR(pose.eye.x, c.eye.x, 1e-3f);
    EXPECT_NEAR(pose.eye.y, c.eye.y, 1e-3f);
    EXPECT_NEAR(pose.eye.z, c.eye.z, 1e-3f);
    EXPECT_NEAR(gfx::Dot(pose.forward, look), 1.0f, 1e-5f);
  }
}

TEST(WaterView, TheSurfaceFogsIntoTheWaterWhereItsSquareEndsAheadAndTheBottomAtTheFogsEnd) {
  struct Case {
    Vec3 eye, forward;
    float halfSize;
    Vec3 surface;  // expected points
  };
  const Case cases[] = {
      // From the centre along +x: the square's side at 275.
      {{0, 40, 0}, {1, 0.3f, 0}, 275.0f, {275, 100, 0}},
      // Along -z from near that side: its far side.
      {{0, 40, 250}, {0, -0.5f, -1}, 275.0f, {0, 100, -275}},
      // Near a side, looking out: at least the fog's end ahead.
      {{250, 40, 0}, {1, 0, 0}, 275.0f, {400, 100, 0}},
      // Diagonally: the side it meets first.
      {{0, 40, 0}, {3, 0, 4}, 300.0f, {225, 100, 300}},
      // Straight up: along +x.
      {{10, 40, 0}, {0, 1, 0}, 275.0f, {275, 100, 0}},
  };
  for (const Case& c : cases) {
    const water::ViewPose pose{c.eye, gfx::Normalised(c.forward)};
    const Vec3 p = water::SurfaceFogPoint(pose, c.halfSize);
    EXPECT_NEAR(p.x, c.surface.x, 1e-2f);
    EXPECT_NEAR(p.y, c.surface.y, 1e-4f);
    EXPECT_NEAR(p.z, c.surface.z, 1e-2f);
  }
  // The bottom: 150 ahead, at the height of the grid point nearest to there.
  BottomGrid grid;
  const std::vector<uint8_t> file = scenefiles::BottomFile(
      21, 21, 10.0f, [](int i, int j) { return static_cast<float>(i + 100 * j); });
  ASSERT_TRUE(grid.Parse(file.data(), file.size()));
  // Points at x = 10 i, z = 10 (20 - j): (170, 56) is nearest to i = 17, j = 14.
  const Vec3 b = water::BottomFogPoint({{20, 30, 56}, {1, -0.2f, 0}}, grid);
  EXPECT_NEAR(b.x, 170.0f, 1e-3f);
  EXPECT_NEAR(b.z, 56.0f, 1e-3f);
  EXPECT_EQ(b.y, 17.0f + 1400.0f);
  // Outside the grid: its nearest edge point; no grid: the bottom's usual level.
  EXPECT_EQ(water::BottomHeightNear(grid, -50.0f, 500.0f, 0.0f), 0.0f);
  EXPECT_EQ(water::BottomHeightNear(grid, 900.0f, -5.0f, 0.0f), 20.0f + 2000.0f);
  EXPECT_EQ(water::BottomFogPoint({{0, 30, 0}, {0, 0, 1}}, BottomGrid()).y, water::kBottomLevel);
}

TEST(WaterDome, SurroundsTheEyeFacingInwardsInTheWatersColourOfEachDirection) {
  for (const Vec3 eye : {Vec3{0, 40, 0}, Vec3{-200, 70, 150}}) {
    SCOPED_TRACE(testing::Message() << "eye " << eye.x << " " << eye.y << " " << eye.z);
    MeshVertex dome[water::kDomeVertices];
    water::BuildDome(eye, dome);
    float solidAngle = 0.0f;
    bool sunward = false;
    const Vec3 toSun = gfx::Normalised(water::kSun - eye);
    for (int t = 0; t < water::kDomeTriangles; ++t) {
      Vec3 p[3];
      for (int k = 0; k < 3; ++k) {
        const MeshVertex& v = dome[3 * t + k];
        p[k] = Vec3{v.x, v.y, v.z} - eye;
        EXPECT_NEAR(gfx::Length(p[k]), water::kDomeRadius, 1e-3f);
        EXPECT_EQ(v.colour, water::ColourOf(p[k], eye));
        const Vec3 level = gfx::Normalised({p[k].x, 0, p[k].z});
        if (gfx::Dot(level, gfx::Normalised({toSun.x, 0, toSun.z})) > 0.9999f) sunward = true;
      }
      // The solid angle of the triangle seen from the eye (Van Oosterom and Strackee), signed
      // so that it is positive for the winding the scene's culling keeps: clockwise on the
      // screen in its left-handed view, where a x b . c of the corners is negative. Together
      // the triangles cover every direction once.
      const Vec3 a = gfx::Normalised(p[0]), b = gfx::Normalised(p[1]), c = gfx::Normalised(p[2]);
      const float omega = -2.0f * std::atan2(gfx::Dot(a, gfx::Cross(b, c)),
                                             1.0f + gfx::Dot(a, b) + gfx::Dot(b, c) + gfx::Dot(c, a));
      EXPECT_GT(omega, 0.0f) << "triangle " << t;
      solidAngle += omega;
    }
    EXPECT_NEAR(solidAngle, 4.0f * 3.14159265f, 1e-3f);
    // (Right below the sun every meridian is.)
    if (eye.x != 0.0f || eye.z != 0.0f) {
      EXPECT_TRUE(sunward) << "no meridian turned to the sun";
    }
  }
}
