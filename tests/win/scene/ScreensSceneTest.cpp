// The sea scene on two screens, each a real device of its own: one simulation moved once a loop
// round (as with one screen), each screen its own camera, objects and picture, the overlay on
// the main screen alone. The loop's FrameStep drives both, as a full-screen run does.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ForwardingDevice.h"
#include "SceneContent.h"
#include "gfx/ScreenQuad.h"
#include "scene/SeaSceneApp.h"
#include "shell/OverlayText.h"
#include "tests/win/gfx/SharedDevice.h"

namespace {

constexpr uint32_t kFog = SeaSceneApp::kFogColour;
constexpr int kRounds = 12;
constexpr uint32_t kRoundMs = 40;

// Counts the draws of pre-transformed quads (the overlay's; the fade and the distortion are not
// in use in these runs) and the presents.
class WatchingDevice : public testdevice::ForwardingDevice8 {
 public:
  using ForwardingDevice8::ForwardingDevice8;
  int screenQuads = 0;
  int presents = 0;
  HRESULT STDMETHODCALLTYPE SetVertexShader(DWORD handle) override {
    shader_ = handle;
    return ForwardingDevice8::SetVertexShader(handle);
  }
  HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE t, UINT start, UINT count) override {
    if (shader_ == kScreenVertexFormat) ++screenQuads;
    return ForwardingDevice8::DrawPrimitive(t, start, count);
  }
  HRESULT STDMETHODCALLTYPE Present(const RECT* a, const RECT* b, HWND c, const RGNDATA* d) override {
    ++presents;
    return ForwardingDevice8::Present(a, b, c, d);
  }

 private:
  DWORD shader_ = 0;
};

void UnbindAndRelease(IDirect3DDevice8* device, DevicePools& pools) {
  for (DWORD stage = 0; stage < 8; ++stage) device->SetTexture(stage, nullptr);
  device->SetStreamSource(0, nullptr, 0);
  device->SetIndices(nullptr, 0);
  device->SetVertexShader(kMeshVertexFormat);
  pools.ReleaseAll();
}

// Share of pixels that are not the fog colour in the lower half (the bottom and the models).
double SceneShare(const std::vector<uint32_t>& pixels, UINT width, UINT height) {
  size_t other = 0, all = 0;
  for (UINT y = height / 2; y < height; ++y)
    for (UINT x = 0; x < width; ++x, ++all) other += (pixels[y * width + x] & 0xFFFFFF) != (kFog & 0xFFFFFF);
  return all ? static_cast<double>(other) / all : 0.0;
}

struct ScreensRun {
  std::vector<MapInstance> instances;
  int surfaceFrame = 0, bottomFrame = 0;
  float glareAngle = 0.0f;
  int mainQuads = 0, screenQuads = 0;
  int mainPresents = 0, screenPresents = 0;
  Shot mainShot, screenShot;
  float screenAspect = 0.0f;
  double mainShare = 0.0, screenShare = 0.0;
};

// The content scene for kRounds rounds on the shared device, and with `twoScreens` on a second
// device of 320 x 200 as a further screen too.
ScreensRun RunScreens(bool twoScreens) {
  ScreensRun out;
  testdevice::TestDevice& td = testdevice::Shared();
  if (!td.device()) return out;
  std::unique_ptr<testdevice::TestDevice> second;
  if (twoScreens) {
    second = std::make_unique<testdevice::TestDevice>(320, 200);
    if (!second->device()) return out;
  }
  const std::vector<uint8_t> picture = testdevice::Fixture("quad.jpg");
  const std::vector<uint8_t> archive = scenecontent::Pack(scenecontent::Scene(
      {{"Texture\\ground03.jpg", picture}, {"Texture\\Sun.jpg", picture}, {"Texture\\rock.jpg", picture}}));

  WatchingDevice mainDevice(td.device());
  auto app = std::make_unique<SeaSceneApp>();
  app->SetNames();
  app->sceneSettings = SceneSettings{1, 1, 1};
  app->sceneArchive = {archive.data(), archive.size()};
  app->device = &mainDevice;
  app->presentParams = td.presentParameters();
  app->pools = std::make_unique<DevicePools>();
  app->pools->Attach(td.d3d(), &mainDevice, td.format(), nullptr);
  // Every run the same shots.
  app->shots.random = [] { return 0; };
  // The overlay's glyphs and quad, on the main device.
  for (int i = 0; i < kGlyphCount; ++i)
    app->digitGlyphs[i] = app->pools->textures.Load(picture.data(), static_cast<UINT>(picture.size()), "glyph");
  app->overlayQuad = app->pools->geometry.CreateVertexBuffer(kScreenVertexFormat, 4);
  app->settings.ShowTime = 1;
  app->settings.ShowFPS = 1;
  app->framesLastSecond = 42;

  std::unique_ptr<WatchingDevice> screenDevice;
  app->InitDeviceState(&mainDevice);
  EXPECT_EQ(app->CreateSceneObjects(&mainDevice), 0);
  app->LoadSceneTextures(&mainDevice);
  if (twoScreens) {
    screenDevice = std::make_unique<WatchingDevice>(second->device());
    SaverScreen screen;
    screen.monitor = 1;
    screen.device = screenDevice.get();
    screen.presentParams = second->presentParameters();
    screen.pools = std::make_unique<DevicePools>();
    screen.pools->Attach(second->d3d(), screenDevice.get(), second->format(), nullptr);
    app->screens.push_back(std::move(screen));
    app->InitScreenState(0, screenDevice.get());
    EXPECT_EQ(app->CreateScreenObjects(0, screenDevice.get()), 0);
  }
  app->lastFrameTime = 1000;
  for (int r = 1; r <= kRounds; ++r) EXPECT_EQ(app->FrameStep(1000 + r * kRoundMs), 0);

  out.instances.assign(app->map.instances(), app->map.instances() + app->map.instanceCount());
  out.surfaceFrame = app->caustics.surface.frame;
  out.bottomFrame = app->caustics.bottom.frame;
  out.glareAngle = app->glare.Angle();
  out.mainQuads = mainDevice.screenQuads;
  out.mainPresents = mainDevice.presents;
  if (app->shots.Playing()) out.mainShot = *app->shots.Playing();
  out.mainShare = SceneShare(td.ReadBackBuffer(), td.presentParameters().BackBufferWidth,
                             td.presentParameters().BackBufferHeight);
  if (twoScreens) {
    SeaScreenView* view = app->ScreenView(0);
    EXPECT_NE(view, nullptr);
    if (view) {
      if (view->shots.Playing()) out.screenShot = *view->shots.Playing();
      out.screenAspect = view->glare.Aspect();
      EXPECT_EQ(view->glare.Angle(), out.glareAngle);
    }
    out.screenQuads = screenDevice->screenQuads;
    out.screenPresents = screenDevice->presents;
    out.screenShare = SceneShare(second->ReadBackBuffer(), 320, 200);
    // The further screen's end as the shell's shutdown has it: its objects, its pools.
    app->DeleteScreenObjects(0);
    EXPECT_EQ(app->ScreenView(0), nullptr);
    UnbindAndRelease(screenDevice.get(), *app->screens[0].pools);
    EXPECT_EQ(second->ReleaseDevice(), 0u);
  }
  app->DeleteSceneObjects();
  UnbindAndRelease(&mainDevice, *app->pools);
  app->device = nullptr;
  return out;
}

TEST(SceneScreens, OneSimulationMovesOnceARoundWhateverTheScreens) {
  const ScreensRun one = RunScreens(false);
  const ScreensRun two = RunScreens(true);
  ASSERT_FALSE(one.instances.empty());
  ASSERT_EQ(one.instances.size(), two.instances.size());
  // The swimmers, their animation times and the caustic cycles are where one screen has them
  // after the same rounds: nothing ran twice as fast. (The shark swims only while a screen
  // follows it, and here only the further screen does.)
  bool anyMoved = false;
  for (size_t i = 0; i < one.instances.size(); ++i) {
    const MapInstance& a = one.instances[i];
    const MapInstance& b = two.instances[i];
    if (a.oneShot) continue;
    EXPECT_EQ(a.animTime, b.animTime) << i;
    EXPECT_EQ(a.distance, b.distance) << i;
    EXPECT_EQ(a.trackPosition.x, b.trackPosition.x) << i;
    EXPECT_EQ(a.trackPosition.z, b.trackPosition.z) << i;
    anyMoved = anyMoved || a.distance > 0.0f;
  }
  EXPECT_TRUE(anyMoved);
  EXPECT_EQ(one.surfaceFrame, two.surfaceFrame);
  EXPECT_EQ(one.bottomFrame, two.bottomFrame);
  EXPECT_EQ(one.glareAngle, two.glareAngle);
}

TEST(SceneScreens, EachScreenDrawsItsOwnShotTheOverlayOnlyOnTheMainOne) {
  const ScreensRun two = RunScreens(true);
  // Both devices presented a scene frame every round, the further one its own picture.
  EXPECT_EQ(two.mainPresents, kRounds);
  EXPECT_EQ(two.screenPresents, kRounds);
  EXPECT_GT(two.mainShare, 0.05);
  EXPECT_GT(two.screenShare, 0.05);
  // The further screen started with another shot than the main one, and sees through a
  // projection of its own 320 x 200 picture.
  EXPECT_FALSE(two.mainShot.kind == two.screenShot.kind && two.mainShot.index == two.screenShot.index);
  EXPECT_FLOAT_EQ(two.screenAspect, 320.0f / 200.0f);
  // The clock and the counter: quads on the main screen every round, none on the other.
  EXPECT_GE(two.mainQuads, kRounds);
  EXPECT_EQ(two.screenQuads, 0);
}

}  // namespace
