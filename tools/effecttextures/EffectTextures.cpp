#include "tools/effecttextures/EffectTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/seacontent/Noise.h"

namespace effects {
namespace {

constexpr float kPi = 3.14159265358979f;

float Clamp01(float x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }
float SmoothStep(float a, float b, float x) {
  const float t = Clamp01((x - a) / (b - a));
  return t * t * (3 - 2 * t);
}

// One wave of the caustic surface: integer wave vector (turns per tile), integer turns per
// loop, so that space and time both repeat exactly.
struct Wave {
  int kx, ky, turns;
  float amplitude, phase;
};

// The short waves set the size of the cells, about 25 texels across; the two long ones bend
// the web so that its rows do not line up.
const Wave kWaves[] = {
    {8, 3, 1, 0.30f, 0.3f},  {-3, 8, -1, 0.30f, 1.9f}, {6, -6, 1, 0.26f, 4.0f}, {-7, -4, 1, 0.27f, 2.7f},
    {4, 9, -1, 0.22f, 5.1f}, {9, -2, 2, 0.20f, 0.9f},  {-5, 7, -2, 0.22f, 3.3f}, {2, -9, 1, 0.20f, 1.2f},
    {3, 2, 1, 0.35f, 2.2f},  {-2, 3, -1, 0.30f, 0.4f},
};

}  // namespace

content::Picture CausticFrame(int frame) {
  const int n = kCausticSize;
  const float t = static_cast<float>(frame) / kCausticFrames;
  // Slopes of the surface at every ray: the rays land displaced by depth x slope.
  const int rays = 4 * n;  // 16 rays per texel
  std::vector<float> light(static_cast<size_t>(n) * n, 0.0f);
  // In tiles per unit of slope: how far below the surface the picture lies. Just past the
  // first focus the light gathers in a web of thin lines around darker cells, as on a sunlit
  // sea floor; much deeper, the rays cross and fold into bright filled triangles.
  const float depth = 0.0008f;
  // sin(a + b) = sin a cos b + cos a sin b with a from x and b from y and time: tables per
  // wave instead of a sine per ray and wave.
  constexpr int kWaveCount = sizeof kWaves / sizeof kWaves[0];
  std::vector<float> sx(static_cast<size_t>(kWaveCount) * rays), cx(sx.size()), sy(sx.size()), cy(sx.size());
  for (int k = 0; k < kWaveCount; ++k)
    for (int i = 0; i < rays; ++i) {
      const float c = (i + 0.5f) / rays;
      const float a = 2 * kPi * kWaves[k].kx * c;
      const float b = 2 * kPi * (kWaves[k].ky * c + kWaves[k].turns * t) + kWaves[k].phase;
      sx[k * rays + i] = std::sin(a);
      cx[k * rays + i] = std::cos(a);
      sy[k * rays + i] = std::sin(b);
      cy[k * rays + i] = std::cos(b);
    }
  for (int j = 0; j < rays; ++j) {
    const float y = (j + 0.5f) / rays;
    for (int i = 0; i < rays; ++i) {
      const float x = (i + 0.5f) / rays;
      float gx = 0, gy = 0;
      for (int k = 0; k < kWaveCount; ++k) {
        const Wave& w = kWaves[k];
        const float sine = sx[k * rays + i] * cy[k * rays + j] + cx[k * rays + i] * sy[k * rays + j];
        const float s = -w.amplitude * sine * 2 * kPi;
        gx += s * w.kx;
        gy += s * w.ky;
      }
      float px = (x + depth * gx) * n - 0.5f, py = (y + depth * gy) * n - 0.5f;
      const float fx = std::floor(px), fy = std::floor(py);
      const float ax = px - fx, ay = py - fy;
      int x0 = static_cast<int>(fx) % n, y0 = static_cast<int>(fy) % n;
      if (x0 < 0) x0 += n;
      if (y0 < 0) y0 += n;
      const int x1 = (x0 + 1) % n, y1 = (y0 + 1) % n;
      light[y0 * n + x0] += (1 - ax) * (1 - ay);
      light[y0 * n + x1] += ax * (1 - ay);
      light[y1 * n + x0] += (1 - ax) * ay;
      light[y1 * n + x1] += ax * ay;
    }
  }
  // A light blur (1-2-1, wrapping) softens the splat grain.
  std::vector<float> tmp(light.size());
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x)
        tmp[y * n + x] = pass == 0 ? 0.25f * light[y * n + (x + n - 1) % n] + 0.5f * light[y * n + x] +
                                         0.25f * light[y * n + (x + 1) % n]
                                   : 0.25f * light[((y + n - 1) % n) * n + x] + 0.5f * light[y * n + x] +
                                         0.25f * light[((y + 1) % n) * n + x];
    light.swap(tmp);
  }
  // Mean light is 16 rays per texel; the webbed lines reach several times that. The cells keep
  // half of the light and only the sharpest focus reaches all of it, which keeps the lines thin;
  // the picture's mean is about 0.57.
  content::Picture p(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float l = light[y * n + x] / 16.0f;  // 1 = no focusing
      const float v = Clamp01(0.52f + 0.10f * std::pow(std::max(0.0f, l - 0.9f), 1.5f));
      p.At(x, y) = {v * 0.94f, v * 0.98f, v, 1.0f};
    }
  return p;
}

content::Picture LightRays() {
  const int w = 256, h = 256;
  content::Picture p(w, h);
  content::PeriodicNoise noise(0x7a15);
  // Streaks: each half of the picture (u 0..0.5, 0.5..1) fades to black at its sides.
  struct Streak {
    float u, width, brightness;
  };
  const Streak streaks[] = {{0.08f, 0.030f, 0.55f}, {0.17f, 0.060f, 0.85f}, {0.26f, 0.020f, 0.60f},
                            {0.33f, 0.045f, 1.00f}, {0.42f, 0.025f, 0.50f}, {0.58f, 0.050f, 0.90f},
                            {0.66f, 0.022f, 0.65f}, {0.74f, 0.070f, 0.75f}, {0.84f, 0.030f, 1.00f},
                            {0.92f, 0.020f, 0.45f}};
  for (int y = 0; y < h; ++y) {
    const float v = (y + 0.5f) / h;
    const float fall = std::pow(1.0f - v, 1.6f) * SmoothStep(0.0f, 0.08f, v);
    for (int x = 0; x < w; ++x) {
      const float u = (x + 0.5f) / w;
      float s = 0;
      for (const Streak& k : streaks) {
        const float d = (u - k.u) / k.width;
        s += k.brightness * std::exp(-d * d);
      }
      const float half = std::fmod(u, 0.5f) / 0.5f;
      const float window = std::sin(kPi * half);
      const float flicker = 0.8f + 0.2f * noise.Fbm(u, v * 0.25f, 8, 2);
      const float c = Clamp01(s * window * fall * flicker * 0.9f);
      p.At(x, y) = {c * 0.85f, c * 0.97f, c, 1.0f};
    }
  }
  return p;
}

content::Picture Plankton() {
  const int n = 32;
  content::Picture p(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float core = std::exp(-r * r * 28.0f);
      const float halo = 0.45f * std::exp(-r * r * 6.0f);
      const float c = Clamp01((core + halo) * (1.0f - SmoothStep(0.8f, 1.0f, r)));
      p.At(x, y) = {c * 0.92f, c, c * 0.9f, 1.0f};
    }
  return p;
}

content::Picture WaterHeight() {
  const int n = 256;
  content::Picture p(n, n);
  content::PeriodicNoise noise(0x3b07);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float u = static_cast<float>(x) / n, v = static_cast<float>(y) / n;
      const float h = Clamp01(0.5f + 0.5f * noise.Fbm(u, v, 8, 3, 0.45f));
      p.At(x, y) = {h, h, h, 1.0f};
    }
  return p;
}

content::Picture SkyFromBelow() {
  const int n = 256;
  content::Picture p(n, n);
  content::PeriodicNoise noise(0x51c9);
  const content::Rgba sky{0.50f, 0.72f, 0.95f, 1.0f}, cloud{1.0f, 1.0f, 1.0f, 1.0f};
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float u = static_cast<float>(x) / n, v = static_cast<float>(y) / n;
      const float f = noise.Fbm(u, v, 4, 5, 0.55f);
      const float c = SmoothStep(-0.22f, 0.38f, f);
      content::Rgba px = content::MixRgba(sky, cloud, c * 0.9f);
      const float shade = 1.0f - 0.12f * SmoothStep(0.3f, 0.8f, f);  // thicker clouds a touch grey
      p.At(x, y) = {px.r * shade, px.g * shade, px.b * shade, 1.0f};
    }
  return p;
}

content::Picture OceanGradient() {
  const int w = 256, h = 8;
  content::Picture p(w, h);
  // Straight up (u = 0): bright turquoise; the rim of the window (about 0.32): blue-green;
  // grazing (u = 1): the deep.
  const content::Rgba up{0.36f, 0.5f, 0.5f, 1.0f}, rim{0.16f, 0.55f, 0.66f, 1.0f}, deep{0.02f, 0.20f, 0.30f, 1.0f};
  for (int x = 0; x < w; ++x) {
    const float u = (x + 0.5f) / w;
    const content::Rgba c = u < 0.32f ? content::MixRgba(up, rim, SmoothStep(0.0f, 0.32f, u))
                                      : content::MixRgba(rim, deep, std::pow((u - 0.32f) / 0.68f, 0.7f));
    for (int y = 0; y < h; ++y) p.At(x, y) = c;
  }
  return p;
}

std::vector<EffectFile> GenerateAll() {
  std::vector<EffectFile> files;
  for (int i = 0; i < kCausticFrames; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Texture\\caust%02d.tga", i);
    files.push_back({name, CausticFrame(i).EncodeTga()});
  }
  files.push_back({"Texture\\Rays.BMP", LightRays().EncodeBmp()});
  files.push_back({"Texture\\Plankton.jpg", Plankton().EncodeJpeg(92)});
  files.push_back({"Texture\\Waterbump3.jpg", WaterHeight().EncodeJpeg(95)});
  files.push_back({"Texture\\mpcarentan_up.jpg", SkyFromBelow().EncodeJpeg(90)});
  files.push_back({"Texture\\oceangradient.bmp", OceanGradient().EncodeBmp()});
  return files;
}

}  // namespace effects
