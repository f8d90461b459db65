// The underwater effects drawn on a real Direct3D 8 device and read back: the two forms of
// the sea surface, the distortion's waving, the first frame of a shot dissolve, and the
// amount of plankton and light rays by detail level.
#include <windows.h>
#include <d3d8.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/MediaArchive.h"
#include "gfx/TextureFactory.h"
#include "models/FadeOverlay.h"
#include "gfx/GeometryPool.h"
#include "models/LightRays.h"
#include "models/ParticleSystem.h"
#include "scene/Caustics.h"
#include "scene/OceanSurface.h"
#include "scene/UnderwaterDistortion.h"
#include "scene/UnderwaterEffects.h"
#include "scene/ViewMatrices.h"
#include "gfx/TextureStore.h"
#include "tests/win/gfx/SharedDevice.h"

namespace {

std::vector<uint8_t> Asset(const char* entry) {
  std::string rel = entry;
  for (char& c : rel)
    if (c == '\\') c = '/';
  return testdevice::ReadFile(std::string(VELLMAR_ASSET_DIR) + "/effects/" + rel);
}

std::vector<uint8_t> Source(const char* path) {
  return testdevice::ReadFile(std::string(VELLMAR_SOURCE_DIR) + "/" + path);
}

struct Stats {
  double mean[3] = {0, 0, 0};
  double stddev = 0;  // of the brightness
  int lit = 0;        // pixels brighter than a faint grey
};

Stats Measure(const std::vector<uint32_t>& px, int width, int x0, int y0, int w, int h) {
  Stats s;
  double sum = 0, sum2 = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const uint32_t p = px[static_cast<size_t>(y) * width + x];
      const int c[3] = {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
      for (int k = 0; k < 3; ++k) s.mean[k] += c[k];
      const double l = (c[0] + c[1] + c[2]) / 3.0;
      sum += l;
      sum2 += l * l;
      if (l > 24) ++s.lit;
    }
  const double n = static_cast<double>(w) * h;
  for (double& m : s.mean) m /= n;
  s.stddev = std::sqrt(std::max(0.0, sum2 / n - (sum / n) * (sum / n)));
  return s;
}

int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int tolerance) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += testdevice::ColourDistance(a[i], b[i]) > tolerance;
  return n;
}

// Keeps a picture for a person to look at when VELLMAR_EFFECTS_DUMP names a folder.
void Dump(const std::vector<uint32_t>& px, int w, int h, const char* name) {
  const char* dir = std::getenv("VELLMAR_EFFECTS_DUMP");
  if (dir == nullptr) return;
  FILE* f = std::fopen((std::string(dir) + "\\" + name + ".ppm").c_str(), "wb");
  if (f == nullptr) return;
  std::fprintf(f, "P6\n%d %d\n255\n", w, h);
  for (uint32_t p : px) {
    const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                  static_cast<unsigned char>(p)};
    std::fwrite(rgb, 1, 3, f);
  }
  std::fclose(f);
}

// Mean brightness of each 16 x 16 block: the layout of a picture without its fine detail.
std::vector<double> Blocks(const std::vector<uint32_t>& px, int w, int h) {
  std::vector<double> out;
  for (int by = 0; by + 16 <= h; by += 16)
    for (int bx = 0; bx + 16 <= w; bx += 16) {
      double sum = 0;
      for (int y = by; y < by + 16; ++y)
        for (int x = bx; x < bx + 16; ++x) {
          const uint32_t p = px[static_cast<size_t>(y) * w + x];
          sum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
        }
      out.push_back(sum / (3.0 * 256));
    }
  return out;
}

double MeanDifference(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0;
  for (size_t i = 0; i < a.size(); ++i) d += std::fabs(a[i] - b[i]);
  return d / a.size();
}

constexpr D3DCOLOR kFog = 0xFF0F88C8u;

// The device with the scene's fixed state: fog, stages, projection, a camera under water.
class Effects : public ::testing::Test {
 protected:
  testdevice::TestDevice& td = testdevice::Shared();
  IDirect3DDevice8* dev = td.device();
  int width = 0, height = 0;

  void SetUp() override {
    ASSERT_NE(nullptr, dev);
    width = static_cast<int>(td.width());
    height = static_cast<int>(td.height());
    testdevice::Shared().pools().geometry.AttachDevice(dev);
    static bool storeReady = false;
    if (!storeReady) {
      testdevice::Shared().pools().textures.Init(td.d3d(), dev, td.format(), td.window());
      storeReady = true;
    }
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    const float fogStart = 0.0f, fogEnd = 150.0f;
    dev->SetRenderState(D3DRS_FOGSTART, *reinterpret_cast<const DWORD*>(&fogStart));
    dev->SetRenderState(D3DRS_FOGEND, *reinterpret_cast<const DWORD*>(&fogEnd));
    dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
    dev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    dev->SetRenderState(D3DRS_FOGCOLOR, kFog);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    for (DWORD s = 0; s < 4; ++s) {
      dev->SetTextureStageState(s, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
      dev->SetTextureStageState(s, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    }
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    D3DMATRIX m = {};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    dev->SetTransform(D3DTS_WORLD, &m);
    const float s = 1.0f / std::tan(0.57595865f), zn = 0.05f, zf = 100.0f;
    m._11 = s;
    m._22 = s;
    m._33 = zf / (zf - zn);
    m._34 = 1.0f;
    m._43 = -zn * zf / (zf - zn);
    dev->SetTransform(D3DTS_PROJECTION, &m);
    LookFrom(camera, 20.0f, 50.0f);
  }

  // The scene's view from `eye` along yaw and pitch (degrees).
  void LookFrom(const float eye[3], float yaw, float pitch) {
    const gfx::Vec3 e{eye[0], eye[1], eye[2]}, d = LookDirection(yaw, pitch);
    gfx::Matrix4 v;
    LookAtViewMatrix(&v, e, {e.x + d.x, e.y + d.y, e.z + d.z}, {0.0f, 1.0f, 0.0f});
    dev->SetTransform(D3DTS_VIEW, reinterpret_cast<const D3DMATRIX*>(&v));
  }

  int LoadStore(const char* entry) {
    const std::vector<uint8_t> bytes = Asset(entry);
    const int handle = testdevice::Shared().pools().textures.Load(bytes.data(), static_cast<UINT>(bytes.size()), entry);
    const TextureEntry* e = testdevice::Shared().pools().textures.Entry(handle);
    EXPECT_TRUE(e != nullptr && e->loaded) << entry << " " << bytes.size();
    return handle;
  }

  void LoadOceanPictures(OceanSurface& ocean) {
    const char* names[3] = {"Texture\\oceangradient.bmp", "Texture\\Waterbump3.jpg", "Texture\\mpcarentan_up.jpg"};
    IDirect3DTexture8** slots[3] = {&ocean.gradient, &ocean.height, &ocean.sky};
    for (int i = 0; i < 3; ++i) {
      const std::vector<uint8_t> bytes = Asset(names[i]);
      ASSERT_FALSE(bytes.empty()) << names[i];
      ASSERT_EQ(D3D_OK, gfx::CreateTextureFromFileInMemory(dev, bytes.data(), static_cast<UINT>(bytes.size()), slots[i]));
    }
    ASSERT_EQ(0, ocean.BuildBumpMap(dev));
  }

  // The sea surface pass of the scene: backdrop without depth, fogged.
  void BeginSurfacePass() {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kFog, 1.0f, 0);
    dev->BeginScene();
    dev->SetVertexShader(kMeshVertexFormat);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  }
  void EndPass() {
    dev->EndScene();
    dev->Present(nullptr, nullptr, nullptr, nullptr);
  }

  // Near the surface, where the fog leaves its pattern to be seen.
  const float camera[3] = {15.0f, 78.0f, -10.0f};
};

TEST_F(Effects, BothSeaSurfacesLookLikeWaterAndDiffer) {
  OceanSurface ocean;
  struct Release {
    OceanSurface& o;
    IDirect3DDevice8* d;
    ~Release() { o.Release(d); }
  } release{ocean, dev};
  FlatSea flat;
  {
    const std::vector<uint8_t> vsh = Source("resources/OceanWater.vsh"), psh = Source("resources/OceanWater.psh");
    std::string reason;
    ASSERT_EQ(0, ocean.Build(dev, &vsh, &psh, reason));
    ASSERT_TRUE(ocean.Ready()) << reason;
    LoadOceanPictures(ocean);
    ASSERT_EQ(0, flat.Build(&testdevice::Shared().pools()));
  }
  const int caustic = LoadStore("Texture\\caust00.tga");
  ASSERT_GE(caustic, 0);

  BeginSurfacePass();
  ocean.SetConstants(dev, 0.0f, camera);
  ocean.Draw(dev);
  EndPass();
  const std::vector<uint32_t> complex = td.ReadBackBuffer();
  Dump(complex, width, height, "ocean");

  BeginSurfacePass();
  flat.Draw(dev, caustic);
  EndPass();
  const std::vector<uint32_t> simple = td.ReadBackBuffer();
  Dump(simple, width, height, "flatsea");

  // The upper half of the view is the sea surface overhead in both.
  for (const auto* px : {&complex, &simple}) {
    const Stats s = Measure(*px, width, 0, 0, width, height / 2);
    EXPECT_GT(s.mean[2], 60.0);            // not black, and blue ...
    EXPECT_GT(s.mean[2], s.mean[0] + 20);  // ... more than red
    EXPECT_GT(s.stddev, 6.0);              // not one flat colour
  }
  EXPECT_GT(Differing(complex, simple, 24), width * height / 8);

  // The ocean moves: later constants give another picture.
  BeginSurfacePass();
  ocean.SetConstants(dev, 20.0f, camera);
  ocean.Draw(dev);
  EndPass();
  EXPECT_GT(Differing(complex, td.ReadBackBuffer(), 8), width * height / 50);
}

// A missing, unassemblable or refused program leaves the flat sea for the run, with a reason.
TEST_F(Effects, OceanFallsBackToTheFlatSea) {
  struct Case {
    const char* name;
    const char* vertexText;  // null: missing
    const char* pixelText;
    const char* reasonPart;
  } cases[] = {
      {"missing vertex program", nullptr, "ps.1.4\nmov r0, v0\n", "missing"},
      {"vertex program in bad text", "vs.1.1\nfrobnicate r0\n", "ps.1.4\nmov r0, v0\n", "does not assemble"},
      {"pixel program where the vertex one belongs", "ps.1.4\nmov r0, v0\n", "ps.1.4\nmov r0, v0\n", "refused"},
      {"missing pixel program", "vs.1.1\nm4x4 oPos, v0, c4\n", nullptr, "missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OceanSurface ocean;
    std::vector<uint8_t> vsh, psh;
    if (c.vertexText) vsh.assign(c.vertexText, c.vertexText + std::strlen(c.vertexText));
    if (c.pixelText) psh.assign(c.pixelText, c.pixelText + std::strlen(c.pixelText));
    std::string reason;
    EXPECT_EQ(0, ocean.Build(dev, c.vertexText ? &vsh : nullptr, c.pixelText ? &psh : nullptr, reason));
    EXPECT_FALSE(ocean.Ready());
    EXPECT_NE(std::string::npos, reason.find(c.reasonPart)) << reason;
    ocean.Release(dev);
  }
  // Through the sea surface of a run: no archive at all, so no programs: the flat sea, SFRender 1.
  SeaSurface sea;
  int sfRender = 2;
  const ArchiveView none{nullptr, 0};
  EXPECT_EQ(0, sea.Build(&testdevice::Shared().pools(), none, "", sfRender, nullptr));
  EXPECT_FALSE(sea.UsesOcean());
  EXPECT_EQ(1, sfRender);
  EXPECT_GE(sea.flat.Buffer(), 0);
  EXPECT_NE(std::string::npos, sea.FallbackReason().find("OceanWater.vsh"));
  sea.Release(dev);
}

TEST_F(Effects, DistortionWavesTheFrameOnlyWhenOn) {
  UnderwaterDistortion distortion;
  struct Release {
    UnderwaterDistortion& d;
    ~Release() { d.Release(); }
  } release{distortion};
  FlatSea flat;
  distortion.Create(&testdevice::Shared().pools(), td.width(), td.height(), td.format(), D3DFMT_D16);
  ASSERT_TRUE(distortion.Enabled());
  flat.Build(&testdevice::Shared().pools());
  const int caustic = LoadStore("Texture\\caust05.tga");
  auto frame = [&](bool on) {
    IDirect3DSurface8 *colour = nullptr, *depth = nullptr, *target = nullptr;
    if (on) {
      dev->GetRenderTarget(&colour);
      dev->GetDepthStencilSurface(&depth);
      distortion.Texture()->GetSurfaceLevel(0, &target);
      dev->SetRenderTarget(target, distortion.DepthSurface());
    }
    BeginSurfacePass();
    flat.Draw(dev, caustic);
    if (on) {
      dev->SetRenderTarget(colour, depth);
      dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
      dev->SetRenderState(D3DRS_FOGENABLE, FALSE);
      distortion.Draw(dev);
      target->Release();
      colour->Release();
      depth->Release();
    }
    EndPass();
    return td.ReadBackBuffer();
  };
  distortion.Update(1.0f);
  const std::vector<uint32_t> a = frame(true);
  Dump(a, width, height, "distorted");
  distortion.Update(5.0f);
  const std::vector<uint32_t> b = frame(true);
  EXPECT_GT(Differing(a, b, 16), width * height / 50);
  const Stats s = Measure(a, width, 0, 0, width, height);
  EXPECT_GT(s.stddev, 6.0);  // the picture went through, not a blank target
  // Off, as the scene has it without the setting: the distortion is never created, so its
  // time and its draw call change nothing.
  UnderwaterDistortion off;
  const std::vector<uint32_t> c = frame(false);
  off.Update(5.0f);
  off.Draw(dev);
  const std::vector<uint32_t> d = frame(false);
  EXPECT_FALSE(off.Enabled());
  EXPECT_EQ(0, Differing(c, d, 0));
  // The waving only shifts the picture a little: its layout is that of the direct one, not
  // turned or mirrored.
  std::vector<uint32_t> mirrored(c.size()), flipped(c.size());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      mirrored[y * width + x] = c[y * width + (width - 1 - x)];
      flipped[y * width + x] = c[(height - 1 - y) * width + x];
    }
  const std::vector<double> direct = Blocks(c, width, height);
  const double same = MeanDifference(Blocks(a, width, height), direct);
  EXPECT_LT(same, MeanDifference(Blocks(mirrored, width, height), direct) / 2);
  EXPECT_LT(same, MeanDifference(Blocks(flipped, width, height), direct) / 2);
}

// Where the device runs pixel programs the picture goes on the screen through one quad that
// reads it where the waving grid would have shown it. The picture here is a map of its own
// places (red grows to the right, green downwards), so each screen pixel tells which place of
// the picture it shows: the two ways shift the picture the same, to within a small part of the
// shift itself, whether the quad reads both wave maps or map 0 alone (as this small screen
// would choose).
class DistortionQuad : public Effects, public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(WaveMaps, DistortionQuad, ::testing::Values(1, 2));

TEST_P(DistortionQuad, ShowsThePictureWhereTheGridDoes) {
  UnderwaterDistortion quad, grid;
  struct Release {
    UnderwaterDistortion &a, &b;
    ~Release() {
      a.Release();
      b.Release();
    }
  } release{quad, grid};
  grid.AllowQuad(false);
  quad.ChooseWaveMaps(GetParam());
  quad.Create(&testdevice::Shared().pools(), td.width(), td.height(), td.format(), D3DFMT_D16);
  grid.Create(&testdevice::Shared().pools(), td.width(), td.height(), td.format(), D3DFMT_D16);
  ASSERT_TRUE(quad.Enabled() && grid.Enabled());
  ASSERT_TRUE(quad.DrawsQuad());  // this device runs ps.1.4, as the shader sea needs
  ASSERT_FALSE(grid.DrawsQuad());
  ASSERT_EQ(GetParam(), quad.WaveMaps());
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const struct {
    float x, y, z, rhw;
    D3DCOLOR colour;
  } places[4] = {{0, h, 0.5f, 1, 0xFF00FF00u}, {0, 0, 0.5f, 1, 0xFF000000u}, {w, h, 0.5f, 1, 0xFFFFFF00u}, {w, 0, 0.5f, 1, 0xFFFF0000u}};
  // Which place of the picture each pixel shows: x and y in pixels of the picture.
  auto frame = [&](UnderwaterDistortion& d) {
    IDirect3DSurface8 *colour = nullptr, *depth = nullptr, *target = nullptr;
    dev->GetRenderTarget(&colour);
    dev->GetDepthStencilSurface(&depth);
    d.Texture()->GetSurfaceLevel(0, &target);
    dev->SetRenderTarget(target, d.DepthSurface());
    dev->BeginScene();
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetRenderState(D3DRS_FOGENABLE, FALSE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, places, sizeof places[0]);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetRenderTarget(colour, depth);
    dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    d.Draw(dev);
    dev->EndScene();
    target->Release();
    colour->Release();
    depth->Release();
    const std::vector<uint32_t> px = td.ReadBackBuffer();
    std::vector<float> at(px.size() * 2);
    for (size_t i = 0; i < px.size(); ++i) {
      at[2 * i] = ((px[i] >> 16) & 0xFF) * w / 255.0f;
      at[2 * i + 1] = ((px[i] >> 8) & 0xFF) * h / 255.0f;
    }
    return at;
  };
  // Mean distance between the places two frames show, away from the screen's edges (where
  // either way may read the picture's clamped border).
  auto apart = [&](const std::vector<float>& a, const std::vector<float>& b) {
    double sum = 0;
    int n = 0;
    for (int y = height / 16; y < height - height / 16; ++y)
      for (int x = width / 16; x < width - width / 16; ++x, ++n) {
        const size_t i = 2 * (static_cast<size_t>(y) * width + x);
        sum += std::hypot(a[i] - b[i], a[i + 1] - b[i + 1]);
      }
    return sum / n;
  };
  const std::vector<float> still = frame(grid);  // phase 0
  for (float step : {2.0f, 7.0f, 11.0f}) {
    quad.Update(step);
    grid.Update(step);
    const std::vector<float> byQuad = frame(quad), byGrid = frame(grid);
    const double shift = apart(byGrid, still), off = apart(byQuad, byGrid);
    EXPECT_GT(shift, 0.6);  // the waves moved the picture (1.5 px on the mean here)
    EXPECT_LT(off, shift / 8) << "after " << step;  // 0.05 px here
  }
  // The quad leaves the fixed-function state as it found it for the overlay after it.
  DWORD shader = 1, zEnable = 0;
  dev->GetPixelShader(&shader);
  dev->GetRenderState(D3DRS_ZENABLE, &zEnable);
  EXPECT_EQ(0u, shader);
  EXPECT_EQ(static_cast<DWORD>(TRUE), zEnable);
}

TEST_F(Effects, FirstFrameAfterACutIsTheCapturedPicture) {
  FadeOverlay fade;
  struct Release {
    FadeOverlay& f;
    ~Release() { f.Release(); }
  } release{fade};
  FlatSea flat;
  fade.Create(&testdevice::Shared().pools(), td.format(), D3DFMT_D16, td.width(), td.height());
  ASSERT_TRUE(fade.Valid());
  // The capture is the screen's size (this device takes textures of any size).
  EXPECT_EQ(td.width(), fade.Plan().usedWidth);
  EXPECT_EQ(td.height(), fade.Plan().usedHeight);
  flat.Build(&testdevice::Shared().pools());
  fade.SetSpeed(30.0f);
  fade.SetDirection(0);
  const int caustic = LoadStore("Texture\\caust10.tga");
  // The old view, straight on the screen for reference ...
  BeginSurfacePass();
  flat.Draw(dev, caustic);
  EndPass();
  const std::vector<uint32_t> old = td.ReadBackBuffer();
  // ... and captured into the overlay.
  IDirect3DSurface8 *colour = nullptr, *depth = nullptr, *target = nullptr;
  dev->GetRenderTarget(&colour);
  dev->GetDepthStencilSurface(&depth);
  fade.Texture()->GetSurfaceLevel(0, &target);
  dev->SetRenderTarget(target, fade.DepthSurface());
  BeginSurfacePass();
  flat.Draw(dev, caustic);
  dev->EndScene();
  dev->SetRenderTarget(colour, depth);
  target->Release();
  colour->Release();
  depth->Release();
  fade.Reset();
  EXPECT_FLOAT_EQ(255.0f, fade.Alpha());
  // The new view (another place entirely), with the overlay at full alpha on top.
  const float there[3] = {-80.0f, 30.0f, 60.0f};
  LookFrom(there, 200.0f, -30.0f);
  BeginSurfacePass();
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  fade.Draw(dev);
  EndPass();
  const std::vector<uint32_t> first = td.ReadBackBuffer();
  Dump(first, width, height, "fade_first");
  // The capture is the screen's size and each pixel reads its own texel: the first frame is
  // the old view itself, not a shifted or blurred copy of it.
  const Stats s = Measure(old, width, 0, 0, width, height), t = Measure(first, width, 0, 0, width, height);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(s.mean[k], t.mean[k], 1.0);
  EXPECT_LT(Differing(old, first, 6), width * height / 200);
  // A long frame ends the dissolve at 0.
  fade.Update(100.0f);
  EXPECT_FLOAT_EQ(0.0f, fade.Alpha());
}

int Counter() {
  static unsigned state = 12345;
  state = state * 1103515245u + 12345u;
  return static_cast<int>((state >> 16) & 0x7FFF);
}

TEST_F(Effects, MorePlanktonAndRaysAtHigherDetail) {
  const int plankton = LoadStore("Texture\\Plankton.jpg"), rayPicture = LoadStore("Texture\\Rays.BMP");
  ASSERT_GE(plankton, 0);
  ASSERT_GE(rayPicture, 0);
  const float centre[3] = {0.0f, 40.0f, 0.0f}, eye[3] = {-110.0f, 40.0f, 0.0f};  // the ring in view
  static ParticleSystem particles[2];
  static LightRays rays[2];
  int lit[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    const int detail = i == 0 ? 1 : 3;
    particles[i].Create(&testdevice::Shared().pools(), underwater::PlanktonCapacity(detail));
    underwater::FillPlankton(particles[i], true, Counter);
    particles[i].SetTexture(plankton);
    rays[i].SetRayCount(underwater::RayCount(detail));
    rays[i].SetRandom(Counter);
    rays[i].SetTexture(rayPicture);
    rays[i].CreateBuffers(&testdevice::Shared().pools());
    rays[i].Start(centre[0], centre[1], centre[2]);
    rays[i].Update(15.0f, centre[0], centre[1], centre[2]);  // into their bright middle
    particles[i].Update(1.0f);
    LookFrom(eye, 0.0f, 10.0f);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    dev->BeginScene();
    dev->SetVertexShader(kMeshVertexFormat);
    dev->SetRenderState(D3DRS_FOGENABLE, FALSE);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    rays[i].Draw(dev);
    particles[i].Draw(0.0f, 10.0f, dev);
    EndPass();
    const std::vector<uint32_t> px = td.ReadBackBuffer();
    Dump(px, width, height, detail == 1 ? "detail1" : "detail3");
    lit[i] = Measure(px, width, 0, 0, width, height).lit;
  }
  EXPECT_GT(lit[0], 200);        // visible at the lowest detail
  EXPECT_GT(lit[1], lit[0] * 1.3);  // and more of them at the highest
}

}  // namespace
