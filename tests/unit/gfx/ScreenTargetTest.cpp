#include "gfx/ScreenTarget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

bool IsPow2(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

constexpr uint32_t kPow2 = gfx::kTextureCapsPow2, kSquare = gfx::kTextureCapsSquareOnly,
                   kConditional = gfx::kTextureCapsNonPow2Conditional;

}  // namespace

// The target of a screen on devices of every kind: the exact size where any size or the
// conditional non-power-of-two textures are allowed, else the smallest powers of two covering
// each side, square only where the device wants it, within its largest texture and aspect.
TEST(ScreenTarget, SizeByTheDevicesRulesAndTheScreen) {
  struct Case {
    const char* device;
    gfx::TargetCaps caps;
    uint32_t screenW, screenH;
    uint32_t width, height, usedW, usedH;
  } cases[] = {
      {"any size", {0, 8192, 8192, 0}, 1920, 1080, 1920, 1080, 1920, 1080},
      {"any size", {0, 8192, 8192, 0}, 800, 600, 800, 600, 800, 600},
      {"any size, no limit given", {0, 0, 0, 0}, 2560, 1440, 2560, 1440, 2560, 1440},
      {"conditional", {kPow2 | kConditional, 4096, 4096, 0}, 1024, 768, 1024, 768, 1024, 768},
      {"conditional", {kPow2 | kConditional, 4096, 4096, 0}, 2560, 1440, 2560, 1440, 2560, 1440},
      {"powers of two", {kPow2, 4096, 4096, 0}, 1024, 768, 1024, 1024, 1024, 768},
      {"powers of two", {kPow2, 4096, 4096, 0}, 800, 600, 1024, 1024, 800, 600},
      {"powers of two", {kPow2, 4096, 4096, 0}, 640, 480, 1024, 512, 640, 480},
      {"powers of two", {kPow2, 4096, 4096, 0}, 1920, 1080, 2048, 2048, 1920, 1080},
      {"powers of two", {kPow2, 4096, 4096, 0}, 2560, 1440, 4096, 2048, 2560, 1440},
      {"powers of two", {kPow2, 4096, 4096, 0}, 1024, 1024, 1024, 1024, 1024, 1024},
      {"square powers of two", {kPow2 | kSquare, 4096, 4096, 0}, 640, 480, 1024, 1024, 640, 480},
      {"square powers of two", {kPow2 | kSquare, 4096, 4096, 0}, 2560, 1440, 4096, 4096, 2560, 1440},
      {"square, any size", {kSquare, 4096, 4096, 0}, 1920, 1080, 1920, 1920, 1920, 1080},
      // Screens larger than the largest texture keep their aspect within it.
      {"powers of two up to 2048", {kPow2, 2048, 2048, 0}, 2560, 1440, 2048, 2048, 2048, 1152},
      {"powers of two up to 2048", {kPow2, 2048, 2048, 0}, 1920, 1080, 2048, 2048, 1920, 1080},
      {"any size up to 2048", {0, 2048, 2048, 0}, 2560, 1440, 2048, 1152, 2048, 1152},
      {"any size up to 2048 x 1024", {0, 2048, 1024, 0}, 2560, 1440, 1820, 1024, 1820, 1024},
      {"powers of two up to 1000", {kPow2, 1000, 1000, 0}, 1024, 768, 512, 512, 512, 384},
      {"square up to 1024", {kPow2 | kSquare, 1024, 2048, 0}, 1920, 1080, 1024, 1024, 1024, 576},
      // No more oblong than the device allows: the shorter side grows.
      {"powers of two, aspect 2", {kPow2, 4096, 4096, 2}, 640, 200, 1024, 512, 640, 200},
      {"any size, aspect 2", {0, 4096, 4096, 2}, 1920, 800, 1920, 960, 1920, 800},
      {"any size, aspect 2", {0, 4096, 4096, 2}, 500, 1200, 600, 1200, 500, 1200},
      {"powers of two, aspect 8", {kPow2, 4096, 4096, 8}, 2560, 1440, 4096, 2048, 2560, 1440},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.screenW) + "x" + std::to_string(c.screenH));
    const gfx::TargetPlan p = gfx::PlanScreenTarget(c.screenW, c.screenH, c.caps);
    ASSERT_TRUE(p.Valid());
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(p.usedWidth, c.usedW);
    EXPECT_EQ(p.usedHeight, c.usedH);
    // What every plan keeps: the used part inside the texture, the device's rules met, the
    // screen's aspect to the pixel, and texture coordinates half a texel in over the used part.
    EXPECT_LE(p.usedWidth, p.width);
    EXPECT_LE(p.usedHeight, p.height);
    if (c.caps.maxWidth) EXPECT_LE(p.width, c.caps.maxWidth);
    if (c.caps.maxHeight) EXPECT_LE(p.height, c.caps.maxHeight);
    if ((c.caps.textureCaps & kPow2) && !(c.caps.textureCaps & kConditional)) {
      EXPECT_TRUE(IsPow2(p.width) && IsPow2(p.height));
    }
    if (c.caps.textureCaps & kSquare) EXPECT_EQ(p.width, p.height);
    if (c.caps.maxAspect) {
      EXPECT_LE(p.width, p.height * c.caps.maxAspect);
      EXPECT_LE(p.height, p.width * c.caps.maxAspect);
    }
    EXPECT_NEAR(double(p.usedWidth) / p.usedHeight, double(c.screenW) / c.screenH, 1.0 / p.usedHeight);
    EXPECT_FLOAT_EQ(p.u0, 0.5f / p.width);
    EXPECT_FLOAT_EQ(p.v0, 0.5f / p.height);
    EXPECT_FLOAT_EQ(p.u1 - p.u0, float(p.usedWidth) / p.width);
    EXPECT_FLOAT_EQ(p.v1 - p.v0, float(p.usedHeight) / p.height);
  }
}

// A screen pixel's centre (Direct3D's pixel centres lie on whole coordinates, the screen from
// x = 0 at u0 to x = W at u1) reads the centre of its own texel.
TEST(ScreenTarget, PixelCentresReadTexelCentres) {
  const gfx::TargetPlan p = gfx::PlanScreenTarget(1024, 768, {kPow2, 4096, 4096, 0});
  for (uint32_t x : {0u, 1u, 511u, 1023u}) {
    const float u = p.u0 + (p.u1 - p.u0) * float(x) / 1024.0f;
    EXPECT_FLOAT_EQ(u * p.width, float(x) + 0.5f) << x;
  }
  for (uint32_t y : {0u, 767u}) {
    const float v = p.v0 + (p.v1 - p.v0) * float(y) / 768.0f;
    EXPECT_FLOAT_EQ(v * p.height, float(y) + 0.5f) << y;
  }
}

TEST(ScreenTarget, NoScreenNoTarget) {
  for (const auto& size : {std::pair<uint32_t, uint32_t>{0, 768}, {1024, 0}, {0, 0}}) {
    EXPECT_FALSE(gfx::PlanScreenTarget(size.first, size.second, {}).Valid()) << size.first << "x" << size.second;
  }
}
