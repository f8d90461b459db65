// The sea scene on a real device with scene archives that lack entries or hold damaged ones:
// the saver keeps running and draws what exists.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ForwardingDevice.h"
#include "SceneContent.h"
#include "gfx/GeometryPool.h"
#include "gfx/ScreenQuad.h"
#include "scene/SeaSceneApp.h"
#include "gfx/TextureStore.h"
#include "tests/win/gfx/SharedDevice.h"

namespace {

constexpr uint32_t kFog = 0xFF0F88C8;

std::vector<uint8_t> Fixture(const char* name) { return testdevice::Fixture(name); }

scenecontent::Entries Content() {
  const std::vector<uint8_t> picture = Fixture("quad.jpg");
  return scenecontent::Scene({{"Texture\\ground03.jpg", picture},
                              {"Texture\\Sun.jpg", picture},
                              {"Texture\\rock.jpg", picture}});
}

std::vector<uint8_t> Half(const std::vector<uint8_t>& b) {
  return std::vector<uint8_t>(b.begin(), b.begin() + b.size() / 2);
}

struct SceneRun {
  std::vector<uint32_t> pixels;
  int drawnCells = 0;
  int trackCount = 0;
  int instanceCount = 0;
  int shots = 0;
};

// What the shell does at shutdown before it releases the device: nothing bound, the pictures
// and the buffers of the pools released.
void UnbindAndRelease(IDirect3DDevice8* device, DevicePools& pools) {
  for (DWORD stage = 0; stage < 8; ++stage) device->SetTexture(stage, nullptr);
  device->SetStreamSource(0, nullptr, 0);
  device->SetIndices(nullptr, 0);
  device->SetVertexShader(kMeshVertexFormat);
  device->SetPixelShader(0);
  pools.ReleaseAll();
}

// A scene on the device with these settings and pools of its own, its objects not yet created.
std::unique_ptr<SeaSceneApp> SceneOn(IDirect3DDevice8* device, const SceneSettings& settings) {
  testdevice::TestDevice& td = testdevice::Shared();
  auto app = std::make_unique<SeaSceneApp>();
  app->pools = std::make_unique<DevicePools>();
  app->pools->Attach(td.d3d(), device, td.format(), nullptr);
  app->SetNames();
  app->sceneSettings = settings;
  // No clock: this program has no glyphs (and no overlay quad) to draw it with.
  app->settings.ShowTime = 0;
  app->settings.ShowFPS = 0;
  app->device = device;
  return app;
}

// The scene's objects and pictures made on `device` from `archive` (which must outlive the
// scene), with the shared test device's presentation parameters and formats, as a run makes them.
void MakeScene(SeaSceneApp& app, IDirect3DDevice8* device, const std::vector<uint8_t>& archive) {
  testdevice::TestDevice& td = testdevice::Shared();
  app.sceneArchive = {archive.data(), archive.size()};
  app.presentParams = td.presentParameters();
  using Format = decltype(app.catalog.selection.format);
  app.catalog.selection.format = static_cast<Format>(td.format());
  app.catalog.selection.depthFormat = static_cast<Format>(D3DFMT_D16);
  app.InitDeviceState(device);
  ASSERT_EQ(app.CreateSceneObjects(device), 0);
  ASSERT_EQ(app.LoadSceneTextures(device), 0);
}

// Runs the scene of an archive for a few frames on the shared device.
SceneRun RunScene(const std::vector<uint8_t>& archive, bool useArchive = true) {
  testdevice::TestDevice& td = testdevice::Shared();
  IDirect3DDevice8* device = td.device();
  SceneRun out;
  if (!device) return out;
  auto app = SceneOn(device, SceneSettings{1, 1, 1});
  if (useArchive) app->sceneArchive = {archive.data(), archive.size()};
  else app->sceneArchive = {reinterpret_cast<const uint8_t*>("not an archive"), 14};
  app->InitDeviceState(device);
  EXPECT_EQ(app->CreateSceneObjects(device), 0);
  EXPECT_EQ(app->LoadSceneTextures(device), 0);
  for (int i = 0; i < 12; ++i) {
    app->FrameMove(device, 40.0f);
    app->Render(device);
  }
  out.pixels = td.ReadBackBuffer();
  out.drawnCells = app->seaBottom.drawnCells;
  out.trackCount = app->tracks.trackCount;
  out.instanceCount = app->map.instanceCount();
  out.shots = app->shots.list.count;
  app->DeleteSceneObjects();
  UnbindAndRelease(device, *app->pools);
  app->device = nullptr;
  return out;
}

// Share of the lower half's pixels that are not the fog colour (the sea bottom and models).
double LowerHalfDrawn(const SceneRun& run) {
  const UINT w = testdevice::Shared().width(), h = testdevice::Shared().height();
  if (run.pixels.size() != size_t(w) * h) return -1.0;
  int drawn = 0, total = 0;
  for (UINT y = h / 2 + 8; y < h; ++y)
    for (UINT x = 0; x < w; ++x, ++total) drawn += testdevice::ColourDistance(run.pixels[y * w + x], kFog) > 12;
  return double(drawn) / total;
}

TEST(SceneContent, TheWholeSceneDrawsTheBottom) {
  ASSERT_NE(testdevice::Shared().device(), nullptr);
  const SceneRun run = RunScene(scenecontent::Pack(Content()));
  EXPECT_EQ(run.trackCount, 3);
  EXPECT_EQ(run.instanceCount, 3);
  EXPECT_EQ(run.shots, 2);
  EXPECT_GT(run.drawnCells, 0);
  EXPECT_GT(LowerHalfDrawn(run), 0.1);
}

TEST(SceneContent, MissingOrDamagedEntriesLeaveTheirObjectEmptyAndTheRestRuns) {
  ASSERT_NE(testdevice::Shared().device(), nullptr);
  struct Case {
    const char* what;
    const char* entry;
    bool damage;  // half of the entry instead of none
    bool bottom;  // the bottom is still drawn
    int tracks, instances;
  } cases[] = {
      {"no bottom", "Data\\Sea_Bottom.eld", false, false, 3, 3},
      {"half a bottom", "Data\\Sea_Bottom.eld", true, false, 3, 3},
      {"no map", "Data\\Map.emp", false, true, 3, 0},
      {"half a map", "Data\\Map.emp", true, true, 3, 0},
      {"no tracks", "Data\\Cam_Track1.evd", false, true, 0, 3},
      {"half the tracks", "Data\\Cam_Track1.evd", true, true, 0, 3},
      {"no model", "Meshes\\rock.emd", false, true, 3, 3},
      {"half a model", "Meshes\\rock.emd", true, true, 3, 3},
      {"no ground picture", "Texture\\ground03.jpg", false, true, 3, 3},
      {"no sun picture", "Texture\\Sun.jpg", false, true, 3, 3},
  };
  for (const Case& c : cases) {
    scenecontent::Entries entries = Content();
    if (c.damage) {
      entries[c.entry] = Half(entries[c.entry]);
    } else {
      entries.erase(c.entry);
    }
    const SceneRun run = RunScene(scenecontent::Pack(entries));
    EXPECT_EQ(run.trackCount, c.tracks) << c.what;
    EXPECT_EQ(run.instanceCount, c.instances) << c.what;
    if (c.bottom) {
      EXPECT_GT(LowerHalfDrawn(run), 0.05) << c.what;
    } else {
      EXPECT_EQ(run.drawnCells, 0) << c.what;
    }
    EXPECT_FALSE(run.pixels.empty()) << c.what;
  }
}

TEST(SceneContent, NoReadableArchiveDrawsNoSceneObjects) {
  ASSERT_NE(testdevice::Shared().device(), nullptr);
  struct Case {
    const char* what;
    std::vector<uint8_t> archive;
    bool useArchive;
  } cases[] = {
      {"wrong password", scenecontent::Pack(Content(), "not the password of it"), true},
      {"empty archive", scenecontent::Pack({}), true},
      {"no archive", {}, false},
  };
  for (const Case& c : cases) {
    const SceneRun run = RunScene(c.archive, c.useArchive);
    EXPECT_EQ(run.trackCount, 0) << c.what;
    EXPECT_EQ(run.instanceCount, 0) << c.what;
    EXPECT_EQ(run.shots, 0) << c.what;
    EXPECT_EQ(run.drawnCells, 0) << c.what;
    EXPECT_FALSE(run.pixels.empty()) << c.what;
  }
}

// The device's reference count as it stands.
ULONG References(IDirect3DDevice8* device) {
  device->AddRef();
  return device->Release();
}


TEST(SceneContent, DeletingTheSceneObjectsGivesBackEveryDeviceReference) {
  testdevice::TestDevice& td = testdevice::Shared();
  IDirect3DDevice8* device = td.device();
  ASSERT_NE(device, nullptr);
  UnbindAndRelease(device, td.pools());
  const ULONG before = References(device);

  // The whole scene with the shader sea and the distortion: every kind of device object.
  const std::vector<uint8_t> picture = Fixture("quad.jpg");
  scenecontent::Entries entries = scenecontent::Scene({{"Texture\\ground03.jpg", picture},
                                                       {"Texture\\Sun.jpg", picture},
                                                       {"Texture\\rock.jpg", picture},
                                                       {"Texture\\oceangradient.bmp", picture},
                                                       {"Texture\\Waterbump3.jpg", picture},
                                                       {"Texture\\mpcarentan_up.jpg", picture}});
  const std::string source = VELLMAR_SOURCE_DIR;
  entries["Shaders\\OceanWater.vsh"] = testdevice::ReadFile(source + "/resources/OceanWater.vsh");
  entries["Shaders\\OceanWater.psh"] = testdevice::ReadFile(source + "/resources/OceanWater.psh");
  const std::vector<uint8_t> archive = scenecontent::Pack(entries);
  auto app = SceneOn(device, SceneSettings{1, 3, 2});
  app->sceneArchive = {archive.data(), archive.size()};
  // The capability test asks the Direct3D object of the device (borrowed, not released).
  app->catalog.d3d = td.d3d();
  app->catalog.selection.format = static_cast<decltype(app->catalog.selection.format)>(td.format());
  app->InitDeviceState(device);
  app->catalog.d3d = nullptr;
  ASSERT_EQ(app->sceneSettings.SFRender, 2) << "this device runs no ocean programs";
  EXPECT_EQ(app->CreateSceneObjects(device), 0);
  EXPECT_EQ(app->LoadSceneTextures(device), 0);
  EXPECT_TRUE(app->sea.UsesOcean()) << app->sea.FallbackReason();
  EXPECT_NE(app->sea.ocean.bump, nullptr);
  for (int i = 0; i < 4; ++i) {
    app->FrameMove(device, 40.0f);
    app->Render(device);
  }
  EXPECT_GT(References(device), before);

  app->DeleteSceneObjects();
  app->DeleteSceneObjects();  // a second call finds nothing left to release
  UnbindAndRelease(device, *app->pools);
  app->device = nullptr;
  EXPECT_EQ(References(device), before);
}

}  // namespace

namespace {

// A Reset loses everything in the default pool and every device state. The scene gives back
// its render targets and the pool its dynamic buffers before it, makes them again after it and
// sets its states again: the same moment of the scene then draws the same picture, and at the
// end the scene gives back every reference it took.
TEST(SceneContent, AResetDeviceDrawsTheSameFrameAgain) {
  testdevice::TestDevice& td = testdevice::Shared();
  IDirect3DDevice8* device = td.device();
  ASSERT_NE(device, nullptr);
  UnbindAndRelease(device, td.pools());
  const ULONG before = References(device);

  const std::vector<uint8_t> picture = Fixture("quad.jpg");
  scenecontent::Entries entries = scenecontent::Scene({{"Texture\\ground03.jpg", picture},
                                                       {"Texture\\Sun.jpg", picture},
                                                       {"Texture\\rock.jpg", picture}});
  const std::vector<uint8_t> archive = scenecontent::Pack(entries);
  // The distortion and the fade: render targets and depth surfaces of their own.
  auto app = SceneOn(device, SceneSettings{1, 3, 1});
  app->sceneArchive = {archive.data(), archive.size()};
  app->presentParams = td.presentParameters();
  using Format = decltype(app->catalog.selection.format);
  app->catalog.selection.format = static_cast<Format>(td.format());
  app->catalog.selection.depthFormat = static_cast<Format>(D3DFMT_D16);
  app->InitDeviceState(device);
  ASSERT_EQ(app->CreateSceneObjects(device), 0);
  ASSERT_EQ(app->LoadSceneTextures(device), 0);
  ASSERT_TRUE(app->distortion.Enabled());
  ASSERT_TRUE(app->fade.Valid());
  for (int i = 0; i < 6; ++i) {
    app->FrameMove(device, 40.0f);
    app->Render(device);
  }
  // The view matrix is set by the frame update: one that moves nothing sets it again.
  app->FrameMove(device, 0.0f);
  app->Render(device);
  const std::vector<uint32_t> frame = td.ReadBackBuffer();

  // Wine refuses the Reset while anything of the default pool is left.
  ASSERT_EQ(app->ResetDevice(), D3D_OK);
  EXPECT_TRUE(app->distortion.Enabled());
  EXPECT_TRUE(app->fade.Valid());
  DWORD fogEnd = 0;
  device->GetRenderState(D3DRS_FOGEND, &fogEnd);
  EXPECT_EQ(fogEnd, 0x43160000u) << "the scene's states are set again (fog ends at 150)";
  app->FrameMove(device, 0.0f);
  app->Render(device);
  const std::vector<uint32_t> again = td.ReadBackBuffer();
  ASSERT_EQ(again.size(), frame.size());
  int differing = 0;
  for (size_t i = 0; i < frame.size(); ++i) differing += testdevice::ColourDistance(frame[i], again[i]) > 8;
  EXPECT_LT(differing, static_cast<int>(frame.size() / 100)) << "the frame after the Reset is another picture";

  // The scene goes on drawing.
  app->FrameMove(device, 40.0f);
  app->Render(device);
  EXPECT_GT(LowerHalfDrawn({td.ReadBackBuffer()}), 0.2);

  app->DeleteSceneObjects();
  UnbindAndRelease(device, *app->pools);
  app->device = nullptr;
  EXPECT_EQ(References(device), before);
}

}  // namespace

namespace {

// A model or an animation the map cannot load is named, with the reader's reason, in the
// map's reason; the rest of the map loads.
TEST(SceneContent, TheMapSaysWhichModelItCouldNotLoad) {
  testdevice::TestDevice& td = testdevice::Shared();
  ASSERT_NE(td.device(), nullptr);
  scenecontent::Entries entries = Content();
  entries["Meshes\\rock.emd"] = Half(entries["Meshes\\rock.emd"]);
  const std::vector<uint8_t> archive = scenecontent::Pack(entries);
  const std::vector<uint8_t>& map = entries["Data\\Map.emp"];
  DevicePools pools;
  pools.Attach(td.d3d(), td.device(), td.format(), nullptr);
  SceneMap sceneMap;
  sceneMap.archive = {archive.data(), archive.size()};
  sceneMap.password = kArchivePassword;
  std::string reason;
  sceneMap.Load(&pools, "", map.data(), map.size(), &reason);
  EXPECT_EQ(sceneMap.instanceCount(), 3);
  EXPECT_NE(reason.find("Meshes\\rock.emd: "), std::string::npos) << reason;
  EXPECT_GT(reason.size(), std::string("Meshes\\rock.emd: ").size()) << "the reader's own reason follows";
  sceneMap.Release();
  pools.ReleaseAll();
}

// The real device with stand-in texture rules: with powersOfTwo it says it takes render-target
// textures of power-of-two sizes only (as many older cards did); every call goes on to the
// device.
class PowerOfTwoDevice : public testdevice::ForwardingDevice8 {
 public:
  using ForwardingDevice8::ForwardingDevice8;
  bool powersOfTwo = false;
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS8* caps) override {
    const HRESULT hr = inner()->GetDeviceCaps(caps);
    if (SUCCEEDED(hr) && powersOfTwo) {
      caps->TextureCaps |= D3DPTEXTURECAPS_POW2;
      caps->TextureCaps &= ~static_cast<DWORD>(D3DPTEXTURECAPS_NONPOW2CONDITIONAL);
    }
    return hr;
  }
};

struct SurfaceSize {
  UINT width = 0, height = 0;
};
SurfaceSize SizeOf(IDirect3DTexture8* texture) {
  D3DSURFACE_DESC desc = {};
  if (texture == nullptr || FAILED(texture->GetLevelDesc(0, &desc))) return {};
  return {desc.Width, desc.Height};
}
SurfaceSize SizeOf(IDirect3DSurface8* surface) {
  D3DSURFACE_DESC desc = {};
  if (surface == nullptr || FAILED(surface->GetDesc(&desc))) return {};
  return {desc.Width, desc.Height};
}

// The distortion's target and the fade's capture are the back buffer's size, made again at
// its new size by a Reset that changes it, with the projection and the distortion's grid of
// the new aspect. On a device that takes powers of two only they are the next powers of two,
// and the picture is the same: the frame is drawn into the part in use and read back from
// exactly that part.
TEST(SceneContent, RenderTargetsFollowTheBackBufferOnEveryKindOfDevice) {
  testdevice::TestDevice& td = testdevice::Shared();
  ASSERT_NE(td.device(), nullptr);
  UnbindAndRelease(td.device(), td.pools());
  const ULONG before = References(td.device());
  PowerOfTwoDevice device(td.device());

  const std::vector<uint8_t> archive = scenecontent::Pack(Content());
  auto app = SceneOn(&device, SceneSettings{1, 3, 1});
  ASSERT_NO_FATAL_FAILURE(MakeScene(*app, &device, archive));
  ASSERT_TRUE(app->distortion.Enabled());
  ASSERT_TRUE(app->fade.Valid());
  EXPECT_EQ(app->distortion.Plan().usedWidth, td.width());
  EXPECT_EQ(app->fade.Plan().usedHeight, td.height());
  for (int i = 0; i < 6; ++i) {
    app->FrameMove(&device, 40.0f);
    app->Render(&device);
  }

  // The frame of this moment with the shot dissolve half way: the capture of the same view
  // blended over it, so that a capture read from the wrong part shows.
  auto frame = [&] {
    app->FrameMove(&device, 0.0f);
    app->CapturePass(&device);
    app->fade.SetAlpha(128.0f);
    app->Render(&device);
    return td.ReadBackBuffer();
  };
  struct Target {
    const char* what;
    IDirect3DTexture8* texture;
    IDirect3DSurface8* depth;
    const gfx::TargetPlan& plan;
  };
  auto targets = [&] {
    return std::vector<Target>{{"distortion", app->distortion.Texture(), app->distortion.DepthSurface(),
                                app->distortion.Plan()},
                               {"fade", app->fade.Texture(), app->fade.DepthSurface(), app->fade.Plan()}};
  };

  // A Reset to 320 x 200.
  app->presentParams.BackBufferWidth = 320;
  app->presentParams.BackBufferHeight = 200;
  ASSERT_EQ(app->ResetDevice(), D3D_OK);
  ASSERT_TRUE(app->distortion.Enabled());
  ASSERT_TRUE(app->fade.Valid());
  for (const Target& t : targets()) {
    EXPECT_EQ(SizeOf(t.texture).width, 320u) << t.what;
    EXPECT_EQ(SizeOf(t.texture).height, 200u) << t.what;
    EXPECT_GE(SizeOf(t.depth).width, 320u) << t.what;
    EXPECT_GE(SizeOf(t.depth).height, 200u) << t.what;
    EXPECT_EQ(t.plan.usedWidth, 320u) << t.what;
    EXPECT_EQ(t.plan.usedHeight, 200u) << t.what;
  }
  EXPECT_EQ(app->distortion.Rows(), UnderwaterDistortion::ShapeFor(1.6f).rows);
  D3DMATRIX projection = {};
  td.device()->GetTransform(D3DTS_PROJECTION, &projection);
  EXPECT_NEAR(projection._11, 1.5398650f / 1.6f, 1e-5f);
  EXPECT_NEAR(projection._22, 1.5398650f, 1e-5f);
  const std::vector<uint32_t> exact = frame();
  ASSERT_EQ(exact.size(), 320u * 200u);

  // The same moment on a device of powers of two.
  device.powersOfTwo = true;
  ASSERT_EQ(app->ResetDevice(), D3D_OK);
  ASSERT_TRUE(app->distortion.Enabled());
  ASSERT_TRUE(app->fade.Valid());
  for (const Target& t : targets()) {
    EXPECT_EQ(SizeOf(t.texture).width, 512u) << t.what;
    EXPECT_EQ(SizeOf(t.texture).height, 256u) << t.what;
    EXPECT_GE(SizeOf(t.depth).width, 512u) << t.what;
    EXPECT_GE(SizeOf(t.depth).height, 256u) << t.what;
    EXPECT_EQ(t.plan.usedWidth, 320u) << t.what;
    EXPECT_EQ(t.plan.usedHeight, 200u) << t.what;
  }
  const std::vector<uint32_t> pow2 = frame();
  ASSERT_EQ(pow2.size(), exact.size());
  int differing = 0, drawn = 0;
  for (size_t i = 0; i < exact.size(); ++i) {
    differing += testdevice::ColourDistance(exact[i], pow2[i]) > 8;
    drawn += testdevice::ColourDistance(exact[i], kFog) > 12;
  }
  EXPECT_GT(drawn, static_cast<int>(exact.size() / 5)) << "the frame shows little of the scene";
  EXPECT_LT(differing, static_cast<int>(exact.size() / 100)) << "the power-of-two targets show another picture";

  // Back to the shared device's own size for the tests after this one.
  device.powersOfTwo = false;
  app->presentParams = td.presentParameters();
  ASSERT_EQ(app->ResetDevice(), D3D_OK);
  app->DeleteSceneObjects();
  UnbindAndRelease(td.device(), *app->pools);
  app->device = nullptr;
  EXPECT_EQ(References(td.device()), before);
}

}  // namespace

namespace {

// The real device with a loss of its own: TestCooperativeLevel says `level`, and a Reset
// fails with `resetFailure` (0: the real Reset, after which the device cooperates again).
class LosingDevice : public testdevice::ForwardingDevice8 {
 public:
  using ForwardingDevice8::ForwardingDevice8;
  HRESULT level = D3D_OK;
  HRESULT resetFailure = D3D_OK;
  int resets = 0, presents = 0;
  HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override { return level; }
  HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* pp) override {
    ++resets;
    if (resetFailure != D3D_OK) return resetFailure;
    const HRESULT hr = inner()->Reset(pp);
    if (SUCCEEDED(hr)) level = D3D_OK;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Present(const RECT* s, const RECT* d, HWND w, const RGNDATA* r) override {
    ++presents;
    return inner()->Present(s, d, w, r);
  }
};

// The frame step of a run whose device is lost: no frame while it is lost or its Reset says
// it still is, a Reset and frames again once it can be reset, and three Resets that fail in
// another way end the run as a failed device does: shut down, every reference given back.
TEST(SceneContent, ALostDeviceWaitsIsResetAndThreeFailedResetsEndTheRun) {
  testdevice::TestDevice& td = testdevice::Shared();
  ASSERT_NE(td.device(), nullptr);
  UnbindAndRelease(td.device(), td.pools());
  const ULONG before = References(td.device());
  // The run's own reference, which its Shutdown releases.
  td.device()->AddRef();
  LosingDevice device(td.device());

  const std::vector<uint8_t> archive = scenecontent::Pack(Content());
  auto app = SceneOn(&device, SceneSettings{1, 3, 1});
  ASSERT_NO_FATAL_FAILURE(MakeScene(*app, &device, archive));
  EXPECT_EQ(app->FrameStep(), S_OK);
  EXPECT_EQ(device.presents, 1);

  // Lost: no frame, no Reset; then resettable, but the Reset finds it lost again.
  device.level = D3DERR_DEVICELOST;
  EXPECT_EQ(app->FrameStep(), S_FALSE);
  device.level = D3DERR_DEVICENOTRESET;
  device.resetFailure = D3DERR_DEVICELOST;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(app->FrameStep(), S_FALSE);
  EXPECT_EQ(device.resets, 4);
  EXPECT_EQ(device.presents, 1);
  EXPECT_FALSE(app->shutdownDone) << "a device that is only lost never ends the run";
  // Back: one Reset, the targets again, frames again.
  device.resetFailure = D3D_OK;
  EXPECT_EQ(app->FrameStep(), S_OK);
  EXPECT_EQ(device.resets, 5);
  EXPECT_EQ(device.presents, 2);
  EXPECT_TRUE(app->distortion.Enabled());
  EXPECT_TRUE(app->fade.Valid());

  // Three Resets in a row that fail otherwise: the third ends the run.
  device.level = D3DERR_DEVICENOTRESET;
  device.resetFailure = D3DERR_INVALIDCALL;
  EXPECT_EQ(app->FrameStep(), S_FALSE);
  EXPECT_EQ(app->FrameStep(), S_FALSE);
  EXPECT_FALSE(app->shutdownDone);
  EXPECT_NE(app->device, nullptr);
  EXPECT_EQ(app->FrameStep(), E_FAIL);
  EXPECT_EQ(device.resets, 8);
  EXPECT_EQ(device.presents, 2);
  EXPECT_TRUE(app->shutdownDone);
  EXPECT_TRUE(app->stopRequested);
  EXPECT_EQ(app->device, nullptr);
  EXPECT_EQ(app->deviceReferencesLeft, before) << "only the shared device's own references are left";
  EXPECT_EQ(References(td.device()), before);
}

}  // namespace
