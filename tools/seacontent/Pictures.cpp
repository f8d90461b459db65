#include "tools/seacontent/Pictures.h"

#include <cmath>

#include "tools/seacontent/Math.h"
#include "tools/seacontent/Noise.h"

namespace content {

Picture MakeGround() {
  const int n = 512;
  Picture pic(n, n);
  PeriodicNoise noise(0x5A4D);
  Rng rng(0x6F0D);
  // Ripple height: waves with integer counts across the tile (so they join), bent by noise.
  auto ripple = [&](float u, float v) {
    const float warp = 0.45f * noise.Fbm(u, v, 2, 3);
    const float phase = 2 * kPi * (6.0f * u + 1.0f * v + warp);
    float s = 0.5f + 0.5f * std::sin(phase + 0.6f * std::sin(phase));  // steeper lee side
    s = std::pow(s, 1.4f);
    const float fade = 0.55f + 0.45f * noise.Fbm(u, v, 3, 2);  // ripples fade in and out
    return s * Clamp01(fade);
  };
  const float du = 1.0f / float(n);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const float u = float(x) * du, v = float(y) * du;
      const float h = ripple(u, v);
      const float hx = ripple(u + du, v) - ripple(u - du, v);
      const float hy = ripple(u, v + du) - ripple(u, v - du);
      const float shade = Clamp(1.0f + 4.0f * (-hx * 0.7f - hy * 0.7f), 0.75f, 1.2f);
      const float patches = 0.5f + 0.5f * noise.Fbm(u, v, 4, 4);
      const float grain = noise.Fbm(u, v, 128, 2) * 0.5f + 0.5f;
      Rgba c{0.80f, 0.66f, 0.43f, 1};
      const Rgba darker{0.60f, 0.49f, 0.32f, 1};
      const Rgba pale{0.90f, 0.80f, 0.60f, 1};
      c = MixRgba(c, darker, 0.55f * (1.0f - patches));
      c = MixRgba(c, pale, 0.35f * h * patches);
      const float g = 0.85f + 0.3f * grain;
      pic.At(x, y) = {c.r * shade * g, c.g * shade * g, c.b * shade * g, 1};
    }
  }
  // Pebbles and shell bits, wrapped at the edges.
  for (int i = 0; i < 140; ++i) {
    const float cx = rng.Range(0, float(n)), cy = rng.Range(0, float(n));
    const float r = i < 20 ? rng.Range(4.0f, 8.0f) : rng.Range(1.2f, 3.8f);
    const float tone = rng.Uniform();
    Rgba col = tone < 0.4f ? Rgba{0.42f, 0.38f, 0.33f, 1} : (tone < 0.8f ? Rgba{0.55f, 0.42f, 0.30f, 1} : Rgba{0.93f, 0.88f, 0.78f, 1});
    const float ang = rng.Range(0, kPi), squash = rng.Range(0.6f, 1.0f);
    const int reach = int(r + 3);
    for (int dy = -reach; dy <= reach; ++dy) {
      for (int dx = -reach; dx <= reach; ++dx) {
        const float px = float(dx) + 0.5f - (cx - std::floor(cx)), py = float(dy) + 0.5f - (cy - std::floor(cy));
        const float ex = px * std::cos(ang) + py * std::sin(ang), ey = (-px * std::sin(ang) + py * std::cos(ang)) / squash;
        const float d = std::sqrt(ex * ex + ey * ey) / r;
        Rgba& p = pic.Wrapped(int(cx) + dx, int(cy) + dy);
        if (d < 1.0f) {
          const float light = 1.05f - 0.35f * (ex + ey) / (r * 1.4f);
          const float a = Smooth(1.0f, 0.8f, d);
          const Rgba lit{col.r * light, col.g * light, col.b * light, 1};
          p = MixRgba(p, lit, a);
        } else if (d < 1.35f) {  // a soft contact shadow
          const float s = 0.18f * Smooth(1.35f, 1.0f, d);
          p = {p.r * (1 - s), p.g * (1 - s), p.b * (1 - s), 1};
        }
      }
    }
  }
  return pic;
}

Picture MakeSun() {
  const int n = 256;
  Picture pic(n, n);
  PeriodicNoise noise(0x50E);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const float dx = (float(x) + 0.5f) / float(n) * 2 - 1, dy = (float(y) + 0.5f) / float(n) * 2 - 1;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float theta = std::atan2(dy, dx);
      const float core = std::exp(-r * r / 0.006f);
      const float glow = 0.55f * std::exp(-r / 0.16f) + 0.25f * std::exp(-r / 0.45f);
      const float t = theta / (2 * kPi) + 0.5f;
      float rays = 0.5f + 0.5f * noise.Noise2(t * 24.0f, 0.5f, 24, 4);
      rays = std::pow(rays, 5.0f) * 0.8f * std::exp(-r / 0.35f);
      const float edge = Smooth(1.0f, 0.7f, r);
      const float i = (core + glow + rays) * edge;
      pic.At(x, y) = {Clamp01(i * 1.05f), Clamp01(i * 0.98f), Clamp01(i * 0.82f), 1};
    }
  }
  return pic;
}

}  // namespace content
