#include "tools/seacontent/Pictures.h"

#include <cmath>

#include "tools/seacontent/Math.h"
#include "tools/seacontent/Noise.h"

namespace content {

Picture MakeGround() {
  // One picture over seven cells of the bottom (56 m): the sand's colour from afar. Broad
  // sand waves, patches of finer pale sand and of darker, silty and weed-stained sand, and
  // fields where the ripples are stronger; the fine grain and the small ripples come from the
  // detail picture drawn over it.
  const int n = 512;
  Picture pic(n, n);
  PeriodicNoise noise(0x5A4D);
  auto wave = [&](float u, float v) {
    const float warp = 0.45f * noise.Fbm(u, v, 2, 3);
    const float phase = 2 * kPi * (6.0f * u + 1.0f * v + warp);
    float s = 0.5f + 0.5f * std::sin(phase + 0.6f * std::sin(phase));  // steeper lee side
    return std::pow(s, 1.4f) * Clamp01(0.55f + 0.45f * noise.Fbm(u, v, 3, 2));
  };
  const float du = 1.0f / float(n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float u = float(x) * du, v = float(y) * du;
      const float h = wave(u, v);
      const float hx = wave(u + du, v) - wave(u - du, v), hy = wave(u, v + du) - wave(u, v - du);
      const float shade = Clamp(1.0f + 3.0f * (-hx * 0.7f - hy * 0.7f), 0.82f, 1.14f);
      const float patches = 0.5f + 0.5f * noise.Fbm(u, v, 4, 4);
      const float silt = Smooth(0.55f, 0.8f, 0.5f + 0.5f * noise.Fbm(u + 0.37f, v + 0.11f, 5, 4));
      const float mottle = 0.5f + 0.5f * noise.Fbm(u, v, 32, 3);
      Rgba c{0.80f, 0.66f, 0.43f, 1};
      c = MixRgba(c, Rgba{0.62f, 0.51f, 0.34f, 1}, 0.5f * (1.0f - patches));
      c = MixRgba(c, Rgba{0.90f, 0.80f, 0.60f, 1}, 0.3f * h * patches);
      c = MixRgba(c, Rgba{0.52f, 0.50f, 0.36f, 1}, 0.45f * silt);  // silt, a little weed in it
      const float g = 0.93f + 0.14f * mottle;
      pic.At(x, y) = {c.r * shade * g, c.g * shade * g, c.b * shade * g, 1};
    }
  return pic;
}

Picture MakeSandDetail() {
  // 2.24 m of sand (the bottom repeats it 25 times across a ground picture, see SeaBottom):
  // ripples of about 16 cm with gentle stoss and steep lee faces, their troughs collecting
  // darker grains and bits of shell, and the grain itself: dark mineral grains, pale shell
  // grit, a few iron-stained ones. Grey around one half, so that it keeps the ground's
  // brightness on average (the bottom modulates it in at twice its value).
  const int n = 512;
  Picture pic(n, n);
  PeriodicNoise noise(0x5D7A);
  Rng rng(0x5D7B);
  // Two trains of ripples a little apart in direction, one taking over from the other across
  // the picture, so that crests fork and end as they do on a real bottom.
  auto train = [&](float u, float v, float ku, float kv, float seed) {
    const float warp = 0.35f * noise.Fbm(u + seed, v, 2, 3) + 0.08f * noise.Fbm(u + 0.5f, v + seed, 6, 2);
    const float phase = 2 * kPi * (ku * u + kv * v + warp);
    return 0.5f + 0.5f * std::sin(phase + 0.5f * std::sin(phase));
  };
  auto ripple = [&](float u, float v) {
    const float mix = Smooth(0.35f, 0.65f, 0.5f + 0.6f * noise.Fbm(u + 0.7f, v + 0.3f, 3, 2));
    const float s = Mix(train(u, v, 14, 2, 0.0f), train(u, v, 13, -3, 0.31f), mix);
    const float strength = 0.45f + 0.55f * Clamp01(0.5f + 0.8f * noise.Fbm(u + 0.2f, v, 3, 2));
    return s * strength;
  };
  std::vector<float> lum(size_t(n) * n);
  const float du = 1.0f / float(n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float u = float(x) * du, v = float(y) * du;
      const float h = ripple(u, v);
      const float hx = ripple(u + du, v) - ripple(u - du, v), hy = ripple(u, v + du) - ripple(u, v - du);
      // Light from above and a little to one side: lit stoss faces, shaded lee faces.
      const float shade = Clamp(1.0f + 3.5f * (-hx * 0.8f - hy * 0.3f), 0.85f, 1.14f);
      const float trough = Smooth(0.3f, 0.05f, h);
      const float grain = 0.5f + 0.5f * noise.Fbm(u, v, 128, 2);
      float k = shade * (0.9f + 0.2f * grain) * (1.0f - 0.07f * trough) * (0.95f + 0.1f * rng.Uniform());
      lum[size_t(y) * n + size_t(x)] = trough;
      pic.At(x, y) = {k, k * 0.99f, k * 0.97f, 1};
    }
  // Single grains and grit, wrapped at the edges; shell bits mostly in the troughs.
  auto dot = [&](float cx, float cy, float r, const Rgba& col, float amount) {
    for (int yy = int(std::floor(cy - r - 1)); yy <= int(std::ceil(cy + r + 1)); ++yy)
      for (int xx = int(std::floor(cx - r - 1)); xx <= int(std::ceil(cx + r + 1)); ++xx) {
        const float d = std::hypot(float(xx) + 0.5f - cx, float(yy) + 0.5f - cy) / r;
        if (d >= 1.2f) continue;
        Rgba& p = pic.Wrapped(xx, yy);
        const float a = amount * Smooth(1.2f, 0.6f, d);
        p = {p.r * (1 - a) + col.r * a, p.g * (1 - a) + col.g * a, p.b * (1 - a) + col.b * a, 1};
      }
  };
  for (int i = 0; i < 5200; ++i) dot(rng.Range(0, float(n)), rng.Range(0, float(n)), rng.Range(0.5f, 1.0f), {0.55f, 0.54f, 0.56f, 1}, 0.7f);
  for (int i = 0; i < 2600; ++i) dot(rng.Range(0, float(n)), rng.Range(0, float(n)), rng.Range(0.5f, 1.1f), {1.3f, 1.28f, 1.22f, 1}, 0.6f);
  for (int i = 0; i < 700; ++i) dot(rng.Range(0, float(n)), rng.Range(0, float(n)), rng.Range(0.5f, 0.9f), {1.15f, 0.82f, 0.55f, 1}, 0.6f);
  for (int placed = 0, tries = 0; placed < 260 && tries < 5000; ++tries) {
    const float x = rng.Range(0, float(n)), y = rng.Range(0, float(n));
    if (rng.Uniform() > 0.15f + lum[size_t(int(y) % n) * n + size_t(int(x) % n)]) continue;
    const bool pale = rng.Uniform() < 0.6f;
    dot(x, y, rng.Range(1.0f, 2.3f), pale ? Rgba{1.35f, 1.3f, 1.2f, 1} : Rgba{0.5f, 0.48f, 0.47f, 1}, 0.85f);
    ++placed;
  }
  // Mean grey one half in every channel.
  double sum[3] = {0, 0, 0};
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) sum[0] += pic.At(x, y).r, sum[1] += pic.At(x, y).g, sum[2] += pic.At(x, y).b;
  const float scale[3] = {float(0.5 * n * n / sum[0]), float(0.5 * n * n / sum[1]), float(0.5 * n * n / sum[2])};
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      Rgba& p = pic.At(x, y);
      p = {Clamp01(p.r * scale[0]), Clamp01(p.g * scale[1]), Clamp01(p.b * scale[2]), 1};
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
