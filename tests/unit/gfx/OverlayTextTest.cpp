#include "shell/OverlayText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

TEST(OverlayText, ClockStrings) {
  struct Case {
    int h, m, s;
    bool h24;
    const char* text;
  } cases[] = {
      {0, 5, 9, false, "12:05:09AM"},  // midnight hour
      {12, 30, 0, false, "12:30:00PM"},  // noon hour
      {13, 7, 0, false, " 1:07:00PM"},   // first position empty
      {9, 15, 0, false, " 9:15:00AM"},
      {11, 59, 59, false, "11:59:59AM"},
      {23, 0, 1, false, "11:00:01PM"},
      {10, 0, 0, false, "10:00:00AM"},
      {22, 10, 10, false, "10:10:10PM"},
      {9, 15, 0, true, "09:15:00"},  // leading zero kept
      {0, 0, 0, true, "00:00:00"},
      {23, 59, 59, true, "23:59:59"},
      {12, 0, 0, true, "12:00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClockText(c.h, c.m, c.s, c.h24), c.text) << c.h << ":" << c.m << ":" << c.s << " 24h=" << c.h24;
  }
}

TEST(OverlayText, CounterAndGlyphSlots) {
  EXPECT_EQ(CounterText(0), "0");
  EXPECT_EQ(CounterText(60), "60");
  EXPECT_EQ(CounterText(1234), "1234");
  EXPECT_EQ(CounterText(-3), "-3");
  for (char c = '0'; c <= '9'; ++c) EXPECT_EQ(GlyphSlot(c), c - '0');
  EXPECT_EQ(GlyphSlot(':'), kGlyphColon);
  EXPECT_EQ(GlyphSlot('.'), kGlyphDot);
  EXPECT_EQ(GlyphSlot('-'), kGlyphDot);  // any character below '0' but the blank
  EXPECT_EQ(GlyphSlot('A'), kGlyphA);
  EXPECT_EQ(GlyphSlot('M'), kGlyphM);
  EXPECT_EQ(GlyphSlot('P'), kGlyphP);
  EXPECT_EQ(GlyphSlot(' '), -1);
  EXPECT_EQ(GlyphSlot('Z'), -1);
  EXPECT_EQ(kClockLeft12, kClockLeft24 - 2 * kGlyphWidth);
}

// The overlay's place over a simulated day, every half second, on screens of every shape: both
// lines stay in their corners with their shadows on the screen, keep the glyphs' 4:3
// proportions, cover no more of either side than the 4:3 layout does (the same on a 4:3
// screen), and drift by a few pixels, slowly, once around a minute.
TEST(OverlayPlace, OverADayOnEveryScreen) {
  const struct {
    float w, h;
  } screens[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1920, 1080}, {2560, 1080},
                 {3840, 2160}, {768, 1024}, {152, 112}};
  const float proportion = (kGlyphWidth * 4.0f) / (kGlyphHeight * 3.0f);
  for (const auto& sc : screens) {
    for (bool clock24 : {true, false}) {
      SCOPED_TRACE(::testing::Message() << sc.w << " x " << sc.h << (clock24 ? " 24h" : " 12h"));
      const float characters = clock24 ? 8.0f : 10.0f;
      int minX = 1 << 30, maxX = -(1 << 30), minY = 1 << 30, maxY = -(1 << 30);
      int lastX = 0, lastY = 0, failures = 0;
      for (int step = 0; step < 2 * 86400 && failures < 5; ++step) {
        const double t = step * 0.5;
        const OverlayPlacement p = PlaceOverlay(sc.w, sc.h, clock24, t);
        const OverlayLine& c = p.clock;
        const OverlayLine& n = p.counter;
        const float shadowW = c.glyphWidth * kShadowScale, shadowH = c.glyphHeight * kShadowScale;
        // Where the counter is, in whole pixels from its corner; the clock moves with it, the
        // other way.
        const int x = static_cast<int>(std::lround((n.left - kCounterLeft) * sc.w));
        const int y = static_cast<int>(std::lround((n.top - kCounterTop) * sc.h));
        const float clockX = (kClockRight - (c.left + characters * c.glyphWidth)) * sc.w;
        const float clockY = (kClockBottom - (c.top + c.glyphHeight)) * sc.h;
        const OverlayPlacement later = PlaceOverlay(sc.w, sc.h, clock24, t + kOverlayDriftPeriod);
        const bool ok =
            // The clock and a four-digit counter with their shadows, on the screen ...
            c.left >= 0 && c.top >= 0 && c.left + (characters - 1) * c.glyphWidth + shadowW <= 1.0f &&
            c.top + shadowH <= 1.0f && n.left >= 0 && n.top >= 0 && n.left + 3 * n.glyphWidth + shadowW <= 1.0f &&
            n.top + shadowH <= 1.0f &&
            // ... and in their corners;
            c.left >= 0.5f && c.top >= 0.5f && n.left + 4 * n.glyphWidth <= 0.5f && n.top + n.glyphHeight <= 0.5f &&
            std::abs(clockX - static_cast<float>(x)) < 0.05f && std::abs(clockY - static_cast<float>(y)) < 0.05f &&
            // slowly: never more than a pixel in half a second; once around a minute.
            (step == 0 || (std::abs(x - lastX) <= 1 && std::abs(y - lastY) <= 1)) &&
            later.counter.left == n.left && later.counter.top == n.top && later.clock.left == c.left;
        if (!ok) {
          ++failures;
          ADD_FAILURE() << "at " << t << " s: clock (" << c.left << ", " << c.top << "), counter (" << n.left << ", "
                        << n.top << "), drift " << x << ", " << y << " after " << lastX << ", " << lastY << ", glyph "
                        << c.glyphWidth << " x " << c.glyphHeight;
        }
        lastX = x;
        lastY = y;
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
      const OverlayPlacement p = PlaceOverlay(sc.w, sc.h, clock24, 0);
      const int amplitude = OverlayDriftAmplitude(p.counter.glyphHeight * sc.h);
      EXPECT_EQ(minX, 0);
      EXPECT_EQ(minY, 0);
      EXPECT_EQ(maxX, amplitude);
      EXPECT_EQ(maxY, amplitude);
      EXPECT_GE(amplitude, 2);
      EXPECT_LE(amplitude, 0.25f * p.counter.glyphHeight * sc.h + 1) << "a few pixels, a fraction of a glyph";
      // Proportions and size.
      EXPECT_NEAR(p.clock.glyphWidth * sc.w / (p.clock.glyphHeight * sc.h), proportion, 1e-4);
      EXPECT_LE(p.clock.glyphWidth, kGlyphWidth + 1e-6f);
      EXPECT_LE(p.clock.glyphHeight, kGlyphHeight + 1e-6f);
      if (sc.w * 3 == sc.h * 4) {
        EXPECT_NEAR(p.clock.glyphWidth, kGlyphWidth, 1e-6f);
        EXPECT_NEAR(p.clock.glyphHeight, kGlyphHeight, 1e-6f);
      }
    }
  }
}

// On a 4:3 screen the lines start where they always were, and the drift only moves them.
TEST(OverlayPlace, FourThreeScreenKeepsTheLayout) {
  EXPECT_EQ(OverlayDriftAt(0, 7).x, 0);
  EXPECT_EQ(OverlayDriftAt(15, 7).y, 0);   // a quarter of the minute: the top of the circle
  EXPECT_EQ(OverlayDriftAt(30, 7).x, 7);   // half: the far side
  EXPECT_EQ(OverlayDriftAt(-30, 7).x, 7);  // any running time
  for (bool clock24 : {true, false}) {
    const OverlayPlacement p = PlaceOverlay(800, 600, clock24, 15);
    const int amplitude = OverlayDriftAmplitude(kGlyphHeight * 600);
    const OverlayDrift d = OverlayDriftAt(15, amplitude);
    EXPECT_NEAR(p.clock.left, (clock24 ? kClockLeft24 : kClockLeft12) - d.x / 800.0f, 1e-5f);
    EXPECT_NEAR(p.clock.top, kClockTop, 1e-5f);
    EXPECT_NEAR(p.counter.left, kCounterLeft + d.x / 800.0f, 1e-5f);
    EXPECT_NEAR(p.counter.top, kCounterTop, 1e-5f);
  }
}
