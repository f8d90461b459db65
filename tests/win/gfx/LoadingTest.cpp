// The loading screen, the glyphs from archive 452 and the clock/counter overlay, with the
// product's own generated pictures, on a real device; the frame is read back and judged by
// region statistics.
#include <windows.h>
#include <d3d8.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/GeometryPool.h"
#include "shell/LoadingScreen.h"
#include "shell/Overlay.h"
#include "shell/OverlayText.h"
#include "gfx/TextureStore.h"
#include "tests/win/gfx/SharedDevice.h"

namespace {

// Each test drives the loading-screen or overlay routines on one shared 640 x 480 Direct3D 8
// device, then judges the result by pixel counts and colour averages over rectangles of the back
// buffer. The fixture empties and reinitialises the shared texture store before a test. Overlay
// tests then load the quad and glyphs, draw one grey-cleared frame at a fixed time, and pass the
// read-back pixels to Region. Render states belong to the shared device and survive from test to
// test, so a test that changes them affects what runs after it.
constexpr UINT kW = 640, kH = 480;
// Mid grey falls into none of the green, dark or bright classes: its channels are equal, and 0x80
// is neither below 0x70 nor above 200.
constexpr D3DCOLOR kGrey = 0xFF808080u;

testdevice::TestDevice& Device() { return testdevice::Shared(kW, kH); }

// The counters overlap: a black pixel counts as both dark and changed. The colour fields hold sums
// while Region runs and averages once it returns.
struct Stats {
  int green = 0;   // glyph colour: green clearly above red and blue
  int dark = 0;    // shadow: darker than the grey background
  int changed = 0; // anything but the grey background
  int bright = 0;  // light pixels (logo letters)
  double blue = 0, red = 0;
  int n = 0;
};

// Takes corners as fractions of the frame and truncates them to pixels, with the right and bottom
// edges excluded: y from 0 to 0.5 covers rows 0 to 239. Nothing clamps the index into px, so
// corners must stay within 0 to 1.
Stats Region(const std::vector<uint32_t>& px, float x0, float y0, float x1, float y1) {
  Stats s;
  for (int y = static_cast<int>(y0 * kH); y < static_cast<int>(y1 * kH); ++y) {
    for (int x = static_cast<int>(x0 * kW); x < static_cast<int>(x1 * kW); ++x) {
      const uint32_t p = px[static_cast<size_t>(y) * kW + x];
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (g > r + 60 && g > b + 60) ++s.green;
      if (r < 0x70 && g < 0x70 && b < 0x70) ++s.dark;
      if (testdevice::ColourDistance(p, kGrey) > 3) ++s.changed;
      if (r > 200 && g > 200 && b > 200) ++s.bright;
      s.red += r;
      s.blue += b;
      ++s.n;
    }
  }
  // A rectangle that truncates to no pixels keeps averages of 0 instead of dividing by zero.
  if (s.n > 0) {
    s.red /= s.n;
    s.blue /= s.n;
  }
  return s;
}

// Collects log messages in order. Sink is static so that its address fits a plain function
// pointer; the object itself travels as the context argument.
struct Line {
  void Write(const char* text) { lines.push_back(text); }
  std::vector<std::string> lines;
  static void Sink(void* self, const char* text) { static_cast<Line*>(self)->Write(text); }
};

class LoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dev = Device().device();
    ASSERT_NE(dev, nullptr) << "no Direct3D 8 device";
    // Emptying the store first makes texture indices start afresh, which the glyph test relies on
    // when it expects glyph i at index i.
    Device().pools().textures.Clear();
    Device().pools().textures.Init(Device().d3d(), dev, Device().format(), Device().window());
    log.write = &Line::Sink;
    log.context = &lines;
  }
  void TearDown() override { testdevice::Shared().pools().textures.Clear(); }

  void LoadOverlay(OverlayState& state) {
    int32_t parity = 1;
    ShowLoadingScreen(&testdevice::Shared().pools(), nullptr, state.quad, parity, log);
    // With -1 in each slot, one that the loader leaves unwritten cannot pass for a valid texture
    // index.
    for (int32_t& g : glyphs) g = -1;
    LoadDigitTextures(&testdevice::Shared().pools(), glyphs, log);
    state.glyphs = glyphs;
    state.pools = &testdevice::Shared().pools();
  }
  // The time is passed in rather than read from the system clock, so the picture is repeatable.
  // The frame is read back without a Present in between.
  std::vector<uint32_t> DrawFrame(const OverlayState& state, int h, int m, int s) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kGrey, 1.0f, 0);
    dev->BeginScene();
    DrawOverlayAt(dev, state, h, m, s);
    dev->EndScene();
    return Device().ReadBackBuffer();
  }

  IDirect3DDevice8* dev = nullptr;
  Line lines;
  LoadingLog log;
  int32_t glyphs[15];
};

}  // namespace

TEST_F(LoadingTest, PictureDrawnTwiceAndStatesRestored) {
  // These states get known values before the call, so the reads after it show whether the loading
  // screen put them back.
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  int32_t quad = -1, parity = 1;
  EXPECT_EQ(ShowLoadingScreen(&testdevice::Shared().pools(), nullptr, quad, parity, log), 0);
  EXPECT_GE(quad, 0);
  EXPECT_EQ(testdevice::Shared().pools().geometry.Stride(quad), 28u);
  EXPECT_EQ(parity, 1);  // two presents: back where it started
  DWORD v = 0;
  dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
  EXPECT_EQ(v, static_cast<DWORD>(TRUE));
  dev->GetRenderState(D3DRS_SRCBLEND, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DBLEND_ONE));
  dev->GetRenderState(D3DRS_DESTBLEND, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DBLEND_SRCCOLOR));
  dev->GetTextureStageState(0, D3DTSS_ALPHAOP, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DTOP_SELECTARG2));
  // The whole vector is compared, so a missing, extra or reordered message fails the test.
  const std::vector<std::string> expect = {"Load Loading Texture complete.", "Draw Loading Screen complete.",
                                           "Unload Loading Data complete."};
  EXPECT_EQ(lines.lines, expect);

  // The picture: deep water everywhere (blue above red), the logo's light letters only in the
  // 256 x 128 corner at the bottom right.
  const std::vector<uint32_t> px = Device().ReadBackBuffer();
  ASSERT_EQ(px.size(), static_cast<size_t>(kW) * kH);
  const Stats top = Region(px, 0.0f, 0.0f, 1.0f, 0.5f);
  EXPECT_GT(top.blue, top.red + 40);
  // 256/640 is 0.4 and 128/480 about 0.267, so the rectangle starts near column 384 and row 352.
  const Stats logo = Region(px, 1.0f - 256.0f / kW, 1.0f - 128.0f / kH, 1.0f, 1.0f);
  EXPECT_GT(logo.bright, 500);
  const Stats left = Region(px, 0.0f, 1.0f - 128.0f / kH, 1.0f - 256.0f / kW, 1.0f);
  EXPECT_LT(left.bright, 5);
  // Blending and the alpha operation are reset for later tests on the shared device. The blend
  // factors can stay, as they have no effect while blending is off.
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
}

TEST_F(LoadingTest, GlyphsComeFromArchive452) {
  for (int32_t& g : glyphs) g = -1;
  EXPECT_EQ(LoadDigitTextures(&testdevice::Shared().pools(), glyphs, log), 0);
  for (int i = 0; i < kGlyphCount; ++i) {
    SCOPED_TRACE(i);
    // Fatal on mismatch, because the index is used next to fetch an entry that is dereferenced.
    ASSERT_EQ(glyphs[i], i);
    const TextureEntry* e = testdevice::Shared().pools().textures.Entry(glyphs[i]);
    EXPECT_STREQ(e->name, kGlyphEntryNames[i]);
    ASSERT_NE(e->texture, nullptr);
    D3DSURFACE_DESC desc;
    e->texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);  // JPEG
  }
  EXPECT_FALSE(testdevice::Shared().pools().textures.Warned());
  EXPECT_EQ(lines.lines.back(), "Load Digit textures complete");
}

// 24-hour clock in green at the bottom right, the counter at the top left, each glyph with
// its shadow; nothing anywhere else.
TEST_F(LoadingTest, OverlayDrawsClockAndCounter) {
  OverlayState state;
  LoadOverlay(state);
  state.colour[0] = 0;
  state.colour[1] = 255;
  state.colour[2] = 0;
  state.clock24 = true;
  state.showTime = true;
  state.showFps = true;
  state.framesLastSecond = 57;
  const std::vector<uint32_t> px = DrawFrame(state, 12, 34, 56);
  // Where the overlay is at that moment of its drift.
  const OverlayPlacement at = PlaceOverlay(kW, kH, true, 12 * 3600 + 34 * 60 + 56);
  // The placement was computed for second 45296 of the day, the same 12:34:56 that was drawn.
  // Because the overlay drifts, another second could put these rectangles in the wrong place.
  const OverlayLine& c = at.clock;
  const OverlayLine& n = at.counter;
  const Stats clock = Region(px, c.left, c.top, c.left + 8 * c.glyphWidth, 1.0f);
  EXPECT_GT(clock.green, 300);
  EXPECT_GT(clock.dark, 30);  // shadows around the segments
  // Two digits wide, plus 0.01 (about 6 pixels) on the right and the shadow scale in height, so
  // that the shadows fall inside.
  const Stats counter = Region(px, n.left, n.top, n.left + 2 * n.glyphWidth + 0.01f, n.top + n.glyphHeight * kShadowScale);
  EXPECT_GT(counter.green, 60);
  const Stats third = Region(px, n.left + 2 * n.glyphWidth + 0.01f, 0.0f, 1.0f, 0.2f);
  EXPECT_EQ(third.changed, 0);  // "57" has two characters
  const Stats middle = Region(px, 0.0f, 0.2f, 1.0f, 0.9f);
  EXPECT_EQ(middle.changed, 0);
  DWORD v = 0;
  dev->GetRenderState(D3DRS_ZENABLE, &v);
  EXPECT_EQ(v, static_cast<DWORD>(TRUE));
  dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
  EXPECT_EQ(v, static_cast<DWORD>(FALSE));
}

// 13:07:00 in 12-hour mode: " 1:07:00PM" from the 12-hour edge, the first position empty.
TEST_F(LoadingTest, TwelveHourClockLeavesTheFirstPositionEmpty) {
  // Colour and show flags keep their defaults here; the checks only count pixels that differ from
  // the grey.
  OverlayState state;
  LoadOverlay(state);
  state.clock24 = false;
  const std::vector<uint32_t> px = DrawFrame(state, 13, 7, 0);
  const OverlayLine c = PlaceOverlay(kW, kH, false, 13 * 3600 + 7 * 60).clock;
  // Trims 0.004 (about 2.5 pixels) off both sides of a character position, so that a neighbour
  // reaching slightly over the edge is not counted.
  auto cell = [&](int k) {
    const float x = c.left + c.glyphWidth * k;
    return Region(px, x + 0.004f, c.top, x + c.glyphWidth - 0.004f, c.top + c.glyphHeight);
  };
  EXPECT_EQ(cell(0).changed, 0);
  // The text has ten positions, and 1 to 9 hold "1:07:00PM".
  for (int k = 1; k < 10; ++k) EXPECT_GT(cell(k).changed, 20) << "position " << k;
  EXPECT_EQ(Region(px, 0.0f, c.top, c.left - 0.002f, 1.0f).changed, 0);
}

TEST_F(LoadingTest, NothingShownLeavesTheFrameAlone) {
  OverlayState state;
  LoadOverlay(state);
  state.showTime = false;
  state.showFps = false;
  // Both states start opposite to the values checked below, so the overlay must set them even when
  // it draws nothing.
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  const std::vector<uint32_t> px = DrawFrame(state, 10, 10, 10);
  EXPECT_EQ(Region(px, 0.0f, 0.0f, 1.0f, 1.0f).changed, 0);
  DWORD v = 0;
  dev->GetRenderState(D3DRS_ZENABLE, &v);
  EXPECT_EQ(v, static_cast<DWORD>(TRUE));
  dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
  EXPECT_EQ(v, static_cast<DWORD>(FALSE));
  // Only the counter.
  state.showFps = true;
  // A count of zero must still draw a digit, not an empty counter.
  state.framesLastSecond = 0;
  const std::vector<uint32_t> fps = DrawFrame(state, 10, 10, 10);
  EXPECT_GT(Region(fps, 0.0f, 0.0f, 0.1f, 0.1f).changed, 20);
  EXPECT_EQ(Region(fps, 0.0f, 0.5f, 1.0f, 1.0f).changed, 0);
}
