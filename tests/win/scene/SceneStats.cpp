// Figures of the sea scene with the real scene archive: how long building the scene takes (the
// archive's entries, then each hook), and what a frame submits, by kind of draw, over a fly
// through the shots. Prints figures; a program for the benchmarks, not a test.
//   scene_stats.exe [SECONDS of scene time, default 120] [GRLEVEL, default 3] [FRAMES [EVERY]]
// The fly is drawn without the underwater distortion unless VELLMAR_DISTORTION says how: "quad"
// (the saver's way on a device that runs pixel programs) or "grid" (its way elsewhere), so that
// the two compare over the same fly.
// With FRAMES (a folder), the fly also writes FRAMES/frame-NNNN.png every EVERY seconds of
// scene time (default 4): the same shots in the same order on every run, to look at.
#include <windows.h>
#include <d3d8.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ArchivePassword.h"
#include "ForwardingDevice.h"
#include "archive/MediaResource.h"
#include "gfx/GeometryPool.h"
#include "scene/SeaSceneApp.h"
#include "gfx/TextureStore.h"
#include "tests/win/gfx/TestDevice.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace {

double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return double(c.QuadPart) / double(f.QuadPart);
}

// Counts triangles and draw calls by kind: the sea bottom (the draws from its buffer), models
// (the other indexed draws), screen-space strips (overlay) and the other draws of the mesh
// format (the water behind, the sea, the glare, the rays, the plankton).
class CountingDevice : public testdevice::ForwardingDevice8 {
 public:
  using ForwardingDevice8::ForwardingDevice8;
  struct Tally {
    double triangles = 0, calls = 0;
  };
  std::map<std::string, Tally> frame;
  DWORD fvf = 0;
  IDirect3DVertexBuffer8* stream = nullptr;
  IDirect3DVertexBuffer8* bottom = nullptr;  // the sea bottom's buffer, once it is made
  // The part of the scene a draw belongs to, by the buffer it draws from; the draws of the part
  // named by leaveOut are not passed on (to time the frame without them).
  std::function<std::string(bool indexed)> partOf;
  std::string leaveOut;

  ULONG STDMETHODCALLTYPE AddRef() override { return inner_->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return inner_->Release(); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    return inner_->QueryInterface(id, out);
  }
  HRESULT STDMETHODCALLTYPE SetVertexShader(DWORD h) override {
    fvf = h;
    return inner_->SetVertexShader(h);
  }
  HRESULT STDMETHODCALLTYPE SetStreamSource(UINT i, IDirect3DVertexBuffer8* b, UINT stride) override {
    if (i == 0) stream = b;
    return inner_->SetStreamSource(i, b, stride);
  }
  HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE t, UINT start, UINT n) override {
    if (LeftOut(false)) return D3D_OK;
    Add(fvf == 0x144 ? "overlay" : (stream == bottom && bottom ? "bottom" : "other"), n);
    return inner_->DrawPrimitive(t, start, n);
  }
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE t, UINT a, UINT b, UINT c,
                                                 UINT n) override {
    if (LeftOut(true)) return D3D_OK;
    Add(stream == bottom && bottom ? "bottom" : "models", n);
    return inner_->DrawIndexedPrimitive(t, a, b, c, n);
  }

 private:
  bool LeftOut(bool indexed) const { return !leaveOut.empty() && partOf && partOf(indexed) == leaveOut; }
  void Add(const char* kind, UINT n) {
    frame[kind].triangles += n;
    frame[kind].calls += 1;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 120.0;
  const int level = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::string framesDir = argc > 3 ? argv[3] : "";
  const double every = argc > 4 ? std::atof(argv[4]) : 4.0;
  testdevice::TestDevice td(1024, 768);
  if (!td.device()) {
    std::printf("scene_stats: no device\n");
    return 1;
  }
  // The archive's entries alone: extraction with decompression and decryption.
  const ArchiveView archive = openMediaResource(IDR_SCENE_ARCHIVE);
  double t0 = Now();
  size_t bytes = 0;
  int entries = 0;
  extractAllEntries(archive, kArchivePassword,
                    [&](const ArchiveEntryInfo&, bool ok, const std::vector<uint8_t>& data) {
                      bytes += ok ? data.size() : 0;
                      entries += ok;
                      return true;
                    });
  const double extractAll = Now() - t0;

  CountingDevice device(td.device());
  auto app = std::make_unique<SeaSceneApp>();
  app->pools = std::make_unique<DevicePools>();
  app->pools->Attach(td.d3d(), &device, td.format(), nullptr);
  app->SetNames();
  app->sceneSettings = SceneSettings{1, level, 1};
  app->device = &device;
  app->sceneArchive = archive;
  const std::string distortion = std::getenv("VELLMAR_DISTORTION") ? std::getenv("VELLMAR_DISTORTION") : "";
  if (distortion == "quad" || distortion == "grid") {
    using Format = decltype(app->catalog.selection.format);
    app->catalog.selection.format = static_cast<Format>(td.format());
    app->catalog.selection.depthFormat = static_cast<Format>(D3DFMT_D16);
    app->distortion.AllowQuad(distortion == "quad");
  }
  // The same shots in the same order on every run, so that runs compare.
  unsigned seed = 12345;
  app->shots.random = [&seed] { return int((seed = seed * 1103515245u + 12345u) >> 16) & 0x7FFF; };
  t0 = Now();
  app->InitDeviceState(&device);
  const double init = Now() - t0;
  t0 = Now();
  app->CreateSceneObjects(&device);
  const double create = Now() - t0;
  const auto buffer = [&app](int handle) { return app->pools->geometry.VertexBuffer(handle); };
  device.bottom = buffer(app->seaBottom.vertexBuffer);
  device.partOf = [&](bool indexed) -> std::string {
    IDirect3DVertexBuffer8* s = device.stream;
    if (s != nullptr && s == device.bottom) return "sea bottom";
    if (indexed) return "models";
    if (s == nullptr) return "other";
    if (s == buffer(app->water.Buffer())) return "water behind";
    if (s == buffer(app->sea.flat.Buffer())) return "sea surface";
    if (s == buffer(app->glare.Buffer())) return "sun glare";
    if (s == buffer(app->plankton.VertexBuffer())) return "plankton";
    if (s == buffer(app->overlayQuad)) return "overlay";
    for (int i = 0; i < app->rays.RayCount(); ++i)
      if (s == buffer(app->rays.Ray(i).vertexBuffer)) return "light rays";
    return "other";
  };
  t0 = Now();
  app->LoadSceneTextures(&device);
  const double textures = Now() - t0;
  t0 = Now();
  app->FrameMove(&device, 0.0f);
  app->Render(&device);
  const double firstFrame = Now() - t0;
  std::printf("scene_stats load: %d entries, %.1f MB extracted in %.0f ms (all at once); "
              "InitDeviceState %.0f ms, CreateSceneObjects %.0f ms, LoadSceneTextures %.0f ms, "
              "first frame %.0f ms; total %.0f ms\n",
              entries, bytes / 1048576.0, extractAll * 1e3, init * 1e3, create * 1e3,
              textures * 1e3, firstFrame * 1e3, (init + create + textures + firstFrame) * 1e3);

  // Fly: frames of 1/30 s of scene time.
  std::map<std::string, CountingDevice::Tally> sum;
  double maxTriangles = 0, totalTriangles = 0;
  const int frames = int(seconds * 30);
  double cpu = 0;
  for (int f = 0; f < frames; ++f) {
    device.frame.clear();
    t0 = Now();
    app->FrameMove(&device, 1000.0f / 30.0f);
    app->Render(&device);
    cpu += Now() - t0;
    if (!framesDir.empty() && f % std::max(1, int(every * 30)) == 0) {
      const std::vector<uint32_t> px = td.ReadBackBuffer();
      std::vector<uint8_t> rgb;
      for (uint32_t p : px) rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
      char name[512];
      std::snprintf(name, sizeof name, "%s\\frame-%04d.png", framesDir.c_str(), f / std::max(1, int(every * 30)));
      if (!px.empty()) stbi_write_png(name, int(td.width()), int(td.height()), 3, rgb.data(), int(td.width()) * 3);
    }
    double tris = 0;
    for (auto& [kind, t] : device.frame) {
      sum[kind].triangles += t.triangles;
      sum[kind].calls += t.calls;
      tris += t.triangles;
    }
    totalTriangles += tris;
    if (tris > maxTriangles) maxTriangles = tris;
  }
  std::printf("scene_stats frame (detail %d, %d frames over %.0f s of scene time, %d shot changes): "
              "mean %.0f triangles, max %.0f;",
              level, frames, seconds, app->shots.shotChanges, totalTriangles / frames, maxTriangles);
  for (auto& [kind, t] : sum) {
    std::printf(" %s %.0f tris in %.1f calls;", kind.c_str(), t.triangles / frames, t.calls / frames);
  }
  std::printf(" %.2f ms per frame to submit (distortion %s)\n", cpu / frames * 1e3,
              !app->distortion.Enabled() ? "off" : app->distortion.DrawsQuad() ? "through its quad" : "through its grid");

  // Where a frame's time goes. The device works on the frames behind the program's back, so a
  // part's own time is not what its calls take; what it costs is how much faster the whole
  // frame is without it. At 12 moments spread over the fly again, the whole frame and the
  // frame with one part left out (its draws not passed on; the distortion switched off) are
  // timed in turns, three times over, so that the machine's changing speed falls on all alike.
  // Each frame steps the scene by a hundredth of a millisecond: the moment stays, and what
  // moves (the fish on their tracks) is where it would be.
  const std::vector<std::string> parts = {"",           "distortion", "water behind", "sea surface", "sun glare",
                                          "sea bottom", "models",     "light rays",   "plankton",    "overlay"};
  std::vector<double> cost(parts.size(), 0.0);
  std::vector<std::vector<double>> saved(parts.size());  // whole less without, per turn
  const int moments = 24;
  const int32_t distorted = app->sceneSettings.UEFF;
  for (int m = 0; m < moments; ++m) {
    for (int f = 0; f < frames / moments; ++f) app->FrameMove(&device, 1000.0f / 30.0f);
    for (int round = 0; round < 3; ++round) {
      double whole = 0;
      for (size_t p = 0; p < parts.size(); ++p) {
        device.leaveOut = parts[p] == "distortion" ? "" : parts[p];
        app->sceneSettings.UEFF = parts[p] == "distortion" ? 0 : distorted;
        for (int w = 0; w < 2; ++w) {
          app->FrameMove(&device, 0.01f);
          app->Render(&device);
        }
        const double a = Now();
        for (int w = 0; w < 6; ++w) {
          app->FrameMove(&device, 0.01f);
          app->Render(&device);
        }
        const double t = (Now() - a) / 6.0;
        cost[p] += t;
        if (p == 0) whole = t;
        saved[p].push_back(whole - t);
      }
    }
  }
  device.leaveOut.clear();
  app->sceneSettings.UEFF = distorted;
  std::printf("scene_stats parts (ms per frame at %d moments of the fly; a part is the whole frame less the frame "
              "without it, the median over the turns): whole frame %.2f;",
              moments, cost[0] / (3 * moments) * 1e3);
  for (size_t p = 1; p < parts.size(); ++p) {
    std::vector<double>& d = saved[p];
    std::sort(d.begin(), d.end());
    std::printf(" %s %.2f;", parts[p].c_str(), d[d.size() / 2] * 1e3);
  }
  std::printf("\n");
  app->DeleteSceneObjects();
  app->pools->ReleaseAll();
  app->device = nullptr;
  return 0;
}
