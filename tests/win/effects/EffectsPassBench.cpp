// Figures for tests/bench/effects_fps.sh (a program, not a test): the cost of each effect pass
// on a real device at 1024 x 768, measured as the time per frame of a frame that holds only
// the clear and that pass, with the picture read back every frame so that the time includes
// the drawing. Prints one line per pass.
#include <windows.h>
#include <d3d8.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gfx/TextureFactory.h"
#include "models/FadeOverlay.h"
#include "gfx/GeometryPool.h"
#include "models/LightRays.h"
#include "models/ParticleSystem.h"
#include "scene/OceanSurface.h"
#include "scene/UnderwaterDistortion.h"
#include "scene/UnderwaterEffects.h"
#include "scene/ViewMatrices.h"
#include "scene/WaterGradient.h"
#include "gfx/TextureStore.h"
#include "tests/win/gfx/TestDevice.h"

namespace {

// Archive-style entry names use backslashes; they become slashes so the same name finds the file
// under the asset folder. main's load passes the unchanged name on to the texture store.
std::vector<uint8_t> Asset(const char* entry) {
  std::string rel = entry;
  for (char& c : rel)
    if (c == '\\') c = '/';
  return testdevice::ReadFile(std::string(VELLMAR_ASSET_DIR) + "/effects/" + rel);
}

// Seconds as a double. The counter's starting point is arbitrary, so only the difference between
// two calls means anything.
double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

// Makes the CPU wait for the device: a read lock on the back buffer cannot be granted while
// drawing to it is still queued. One pixel is enough for that, so hardly any copying is added to
// the time. Without the wait a frame would measure little more than the queuing of its commands.
void Sync(IDirect3DDevice8* dev) {
  IDirect3DSurface8* back = nullptr;
  if (FAILED(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back))) return;
  D3DLOCKED_RECT r;
  RECT one = {0, 0, 1, 1};
  if (SUCCEEDED(back->LockRect(&r, &one, D3DLOCK_READONLY))) back->UnlockRect();
  back->Release();
}

// The look-at point is the eye plus the view direction, with +y as up. The cast needs gfx::Matrix4
// to be laid out as D3DMATRIX is, sixteen floats in the same order.
void View(IDirect3DDevice8* dev, const float eye[3], float yaw, float pitch) {
  const gfx::Vec3 e{eye[0], eye[1], eye[2]}, d = LookDirection(yaw, pitch);
  gfx::Matrix4 v;
  LookAtViewMatrix(&v, e, {e.x + d.x, e.y + d.y, e.z + d.z}, {0.0f, 1.0f, 0.0f});
  dev->SetTransform(D3DTS_VIEW, reinterpret_cast<const D3DMATRIX*>(&v));
}

}  // namespace

int main() {
  testdevice::TestDevice td(1024, 768);
  IDirect3DDevice8* dev = td.device();
  if (dev == nullptr) {
    std::printf("effects_passes: no device\n");
    return 1;
  }
  DevicePools& pools = td.pools();
  auto load = [&](const char* e) {
    const std::vector<uint8_t> b = Asset(e);
    return pools.textures.Load(b.data(), static_cast<UINT>(b.size()), e);
  };
  // The scene's fixed state.
  const float fogStart = 0.0f, fogEnd = 150.0f;
  // SetRenderState takes a DWORD but reads this state as a float, so the bits are passed
  // unchanged. A plain conversion would send the integer 150 for the fog end, which read as a
  // float is almost zero.
  dev->SetRenderState(D3DRS_FOGSTART, *reinterpret_cast<const DWORD*>(&fogStart));
  dev->SetRenderState(D3DRS_FOGEND, *reinterpret_cast<const DWORD*>(&fogEnd));
  dev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
  dev->SetRenderState(D3DRS_FOGCOLOR, 0xFF0F88C8u);
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  // Blending adds: the source times its alpha goes on top of what is there. Alpha comes from the
  // vertex colour alone, by the stage settings below, so a picture's own alpha channel has no
  // effect.
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  for (DWORD s = 0; s < 4; ++s) {
    dev->SetTextureStageState(s, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    dev->SetTextureStageState(s, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  }
  D3DMATRIX m = {};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  dev->SetTransform(D3DTS_WORLD, &m);
  const float s = 1.0f / std::tan(0.57595865f), zn = 0.05f, zf = 100.0f;
  m._11 = s, m._22 = s, m._33 = zf / (zf - zn), m._34 = 1.0f, m._43 = -zn * zf / (zf - zn);
  dev->SetTransform(D3DTS_PROJECTION, &m);
  const float eye[3] = {10.0f, 40.0f, -20.0f};
  // The plankton pass hands the same yaw and pitch to its Draw, so change both places together.
  View(dev, eye, 30.0f, 35.0f);

  OceanSurface ocean;
  {
    const std::vector<uint8_t> vsh = testdevice::ReadFile(std::string(VELLMAR_SOURCE_DIR) + "/resources/OceanWater.vsh");
    const std::vector<uint8_t> psh = testdevice::ReadFile(std::string(VELLMAR_SOURCE_DIR) + "/resources/OceanWater.psh");
    std::string reason;
    ocean.Build(dev, &vsh, &psh, reason);
    const char* names[3] = {"Texture\\oceangradient.bmp", "Texture\\Waterbump3.jpg", "Texture\\mpcarentan_up.jpg"};
    IDirect3DTexture8** slots[3] = {&ocean.gradient, &ocean.height, &ocean.sky};
    for (int i = 0; i < 3; ++i) {
      const std::vector<uint8_t> b = Asset(names[i]);
      gfx::CreateTextureFromFileInMemory(dev, b.data(), static_cast<UINT>(b.size()), slots[i]);
    }
    // Comes after the loop because the pictures must be in their slots first.
    ocean.BuildBumpMap(dev);
  }
  FlatSea flat;
  flat.Build(&pools);
  const int caustic = load("Texture\\caust00.tga");
  // The 1200 here and the 30 rays below are repeated as plain text in the pass names.
  ParticleSystem plankton;
  plankton.Create(&pools, 1200);
  underwater::FillPlankton(plankton, true);
  plankton.SetTexture(load("Texture\\Plankton.jpg"));
  LightRays rays;
  rays.SetRayCount(30);
  rays.SetTexture(load("Texture\\Rays.BMP"));
  rays.CreateBuffers(&pools);
  rays.Start(eye[0], eye[1], eye[2]);
  // The distortion as the saver draws it where the device runs pixel programs (one quad), and
  // through its grid as elsewhere.
  UnderwaterDistortion distortion, gridDistortion;
  distortion.Create(&pools, td.width(), td.height(), td.format(), D3DFMT_D16);
  // The choice has to be made before Create, as this is what keeps the second distortion on its
  // grid.
  gridDistortion.AllowQuad(false);
  gridDistortion.Create(&pools, td.width(), td.height(), td.format(), D3DFMT_D16);
  water::Backdrop water;
  water.Create(&pools);
  FadeOverlay fade;
  fade.Create(&pools, td.format(), D3DFMT_D16, td.width(), td.height());
  fade.SetDirection(0);
  fade.Reset();
  // Must follow Reset, which puts alpha back to 255. No pass calls fade.Update, so each fade frame
  // blends at the same 128 of 255, about half.
  fade.SetAlpha(128.0f);

  auto surfaceState = [&] {
    dev->SetVertexShader(kMeshVertexFormat);
    dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  };
  // Depth is tested but not written, so overlapping particles or rays add up instead of hiding one
  // another.
  auto blendState = [&] {
    dev->SetVertexShader(kMeshVertexFormat);
    dev->SetRenderState(D3DRS_FOGENABLE, FALSE);
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  };
  // The cost of a whole distorted frame with an empty scene: two target switches, the extra
  // clears, the wave update and the final draw. The Get calls each add a reference, which the
  // Release calls at the end give back.
  auto distort = [&](UnderwaterDistortion& d) {
    IDirect3DSurface8 *colour = nullptr, *depth = nullptr, *target = nullptr;
    dev->GetRenderTarget(&colour);
    dev->GetDepthStencilSurface(&depth);
    d.Texture()->GetSurfaceLevel(0, &target);
    dev->SetRenderTarget(target, d.DepthSurface());
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0F88C8u, 1.0f, 0);
    // The screen must be the target again before Draw, since a texture cannot be read while it is
    // being rendered to.
    dev->SetRenderTarget(colour, depth);
    dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    d.Update(0.5f);
    dev->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d.Draw(dev);
    target->Release();
    colour->Release();
    depth->Release();
  };
  struct Pass {
    const char* name;
    std::function<void()> draw;
  };
  const float camera[3] = {eye[0], eye[1], eye[2]};
  // The first entry must stay the bare clear, because the loop takes its time as the base for the
  // others. Render state also carries over from one entry to the next, so reordering can change
  // what an entry draws.
  std::vector<Pass> passes = {
      {"clear only", [] {}},
      {"ocean surface", [&] { surfaceState(); ocean.SetConstants(dev, 0.5f, camera); ocean.Draw(dev); }},
      {"flat sea", [&] { surfaceState(); flat.Draw(dev, caustic); }},
      {"water behind (dome)", [&] { dev->SetVertexShader(kMeshVertexFormat); water.Draw(dev); }},
      {"water behind, flat sea", [&] {
         dev->SetVertexShader(kMeshVertexFormat);
         water.Draw(dev);
         // Turns depth testing off, so the sea goes over the water drawn before it whatever their
         // depths.
         surfaceState();
         flat.Draw(dev, caustic);
       }},
      {"plankton (1200)", [&] { blendState(); plankton.Update(0.5f); underwater::FillPlankton(plankton, false); plankton.Draw(30.0f, 35.0f, dev); }},
      {"light rays (30)", [&] { blendState(); rays.Update(0.5f, eye[0], eye[1], eye[2]); rays.Draw(dev); }},
      {"shot fade", [&] { dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE); fade.Draw(dev); }},
      {distortion.DrawsQuad() ? "distortion (target, quad)" : "distortion (target, grid)", [&] { distort(distortion); }},
      {"distortion (target, grid)", [&] { distort(gridDistortion); }},
  };
  const int frames = 60;
  double base = 0.0;
  for (const Pass& p : passes) {
    // Untimed frames absorb first-use costs such as texture uploads. Each ends in Sync, so no
    // earlier drawing is pending when the clock starts.
    for (int warm = 0; warm < 5; ++warm) {
      dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0F88C8u, 1.0f, 0);
      dev->BeginScene();
      p.draw();
      dev->EndScene();
      dev->Present(nullptr, nullptr, nullptr, nullptr);
      Sync(dev);
    }
    const double t0 = Now();
    for (int f = 0; f < frames; ++f) {
      dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0F88C8u, 1.0f, 0);
      dev->BeginScene();
      p.draw();
      dev->EndScene();
      dev->Present(nullptr, nullptr, nullptr, nullptr);
      Sync(dev);
    }
    const double ms = (Now() - t0) * 1000.0 / frames;
    // Holds for the first pass only, which therefore prints +0.00. If the clear takes 0.50 ms and
    // a later pass 1.25 ms, that pass prints +0.75.
    if (base == 0.0) base = ms;
    std::printf("effects_passes 1024x768 %-26s %6.2f ms per frame (%+.2f ms over the clear)\n", p.name, ms, ms - base);
    // Sends each line out at once, even into a pipe, so finished figures survive if a later pass
    // stops the program.
    std::fflush(stdout);
  }
  return 0;
}
