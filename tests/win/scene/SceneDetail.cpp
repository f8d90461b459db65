// How much of the picture's fine detail the underwater distortion keeps, with the product's scene
// archive on a device of a given size: at several moments of a fly through the shots the same
// view is drawn with the distortion and without it, and the standard deviation of the
// brightness's Laplacian (4 neighbours) of each is compared. Prints figures; a program for the
// benchmarks, not a test.
//   scene_detail.exe [WIDTH HEIGHT, default 1024 768] [GRLEVEL, default 1] [MOMENTS, default 12]
//                    [SECONDS BETWEEN MOMENTS, default 3]
// With VELLMAR_DETAIL_DUMP naming a folder, each picture is kept there for a person to look at
// (detail-WxH-MOMENT-on.ppm and -off.ppm).
#include <windows.h>
#include <d3d8.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "archive/MediaResource.h"
#include "scene/SeaSceneApp.h"
#include "tests/win/gfx/TestDevice.h"

namespace {

// Standard deviation of the Laplacian of the brightness, the border row and column left out.
double LaplacianSpread(const std::vector<uint32_t>& px, int w, int h) {
  if (px.size() != size_t(w) * h || w < 3 || h < 3) return 0.0;
  std::vector<float> l(px.size());
  for (size_t i = 0; i < px.size(); ++i) {
    const uint32_t p = px[i];
    l[i] = 0.299f * ((p >> 16) & 0xFF) + 0.587f * ((p >> 8) & 0xFF) + 0.114f * (p & 0xFF);
  }
  double sum = 0, sum2 = 0;
  size_t n = 0;
  for (int y = 1; y + 1 < h; ++y)
    for (int x = 1; x + 1 < w; ++x) {
      const size_t i = size_t(y) * w + x;
      const double d = 4.0 * l[i] - l[i - 1] - l[i + 1] - l[i - w] - l[i + w];
      sum += d;
      sum2 += d * d;
      ++n;
    }
  const double mean = sum / n;
  return std::sqrt(std::max(0.0, sum2 / n - mean * mean));
}

void Dump(const std::vector<uint32_t>& px, int w, int h, int moment, const char* what) {
  const char* dir = std::getenv("VELLMAR_DETAIL_DUMP");
  if (dir == nullptr || px.size() != size_t(w) * h) return;
  char name[512];
  std::snprintf(name, sizeof name, "%s\\detail-%dx%d-%02d-%s.ppm", dir, w, h, moment, what);
  FILE* f = std::fopen(name, "wb");
  if (f == nullptr) return;
  std::fprintf(f, "P6\n%d %d\n255\n", w, h);
  std::vector<unsigned char> row(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t p = px[size_t(y) * w + x];
      row[size_t(x) * 3] = static_cast<unsigned char>(p >> 16);
      row[size_t(x) * 3 + 1] = static_cast<unsigned char>(p >> 8);
      row[size_t(x) * 3 + 2] = static_cast<unsigned char>(p);
    }
    std::fwrite(row.data(), 1, row.size(), f);
  }
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  const int width = argc > 2 ? std::atoi(argv[1]) : 1024, height = argc > 2 ? std::atoi(argv[2]) : 768;
  const int level = argc > 3 ? std::atoi(argv[3]) : 1;
  const int moments = argc > 4 ? std::atoi(argv[4]) : 12;
  const int framesBetween = argc > 5 ? std::max(1, std::atoi(argv[5]) * 30) : 90;
  testdevice::TestDevice td(static_cast<UINT>(width), static_cast<UINT>(height));
  IDirect3DDevice8* device = td.device();
  if (!device) {
    std::printf("scene_detail %dx%d: no device\n", width, height);
    return 1;
  }
  auto app = std::make_unique<SeaSceneApp>();
  app->pools = std::make_unique<DevicePools>();
  app->pools->Attach(td.d3d(), device, td.format(), nullptr);
  app->SetNames();
  app->sceneSettings = SceneSettings{1, level, 1};
  app->settings.ShowTime = 0;
  app->settings.ShowFPS = 0;
  app->device = device;
  app->presentParams = td.presentParameters();
  using Format = decltype(app->catalog.selection.format);
  app->catalog.selection.format = static_cast<Format>(td.format());
  app->catalog.selection.depthFormat = static_cast<Format>(D3DFMT_D16);
  app->sceneArchive = openMediaResource(IDR_SCENE_ARCHIVE);
  // The same shots in the same order on every run, so that sizes compare.
  unsigned seed = 12345;
  app->shots.random = [&seed] { return int((seed = seed * 1103515245u + 12345u) >> 16) & 0x7FFF; };
  app->InitDeviceState(device);
  app->CreateSceneObjects(device);
  app->LoadSceneTextures(device);
  if (!app->distortion.Enabled()) {
    std::printf("scene_detail %dx%d: the distortion could not be made\n", width, height);
    return 1;
  }
  double on = 0, off = 0, ratios = 0;
  for (int m = 0; m < moments; ++m) {
    // Scene time between moments, in frames of 1/30 s.
    for (int f = 0; f < framesBetween; ++f) {
      app->FrameMove(device, 1000.0f / 30.0f);
      app->Render(device);
    }
    const std::vector<uint32_t> with = td.ReadBackBuffer();
    app->sceneSettings.UEFF = 0;
    app->FrameMove(device, 0.0f);
    app->Render(device);
    const std::vector<uint32_t> without = td.ReadBackBuffer();
    const double a = LaplacianSpread(with, width, height), b = LaplacianSpread(without, width, height);
    Dump(with, width, height, m, "on");
    Dump(without, width, height, m, "off");
    app->sceneSettings.UEFF = 1;
    on += a;
    off += b;
    ratios += b > 0 ? a / b : 0;
  }
  std::printf("scene_detail %dx%d detail %d: the distortion keeps %.3f of the fine detail (Laplacian "
              "spread %.2f with it, %.2f without, %d moments; mean of the ratios %.3f)\n",
              width, height, level, off > 0 ? on / off : 0.0, on / moments, off / moments, moments,
              ratios / moments);
  app->DeleteSceneObjects();
  app->pools->ReleaseAll();
  app->device = nullptr;
  return 0;
}
