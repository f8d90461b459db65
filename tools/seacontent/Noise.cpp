/*
 * Evaluates gradient noise from one seeded table of shuffled bytes. Each lookup hashes the
 * surrounding lattice corners through that table, takes a gradient's dot product with the offset
 * to each corner, and blends the results with a smooth fade. The fractal sums stack such lookups
 * at rising frequency and divide by the total amplitude. Only the constructor writes the table, so
 * equal seeds and arguments give equal values.
 */
#include "tools/seacontent/Noise.h"

#include <cmath>

#include "tools/seacontent/Math.h"

namespace content {

namespace {
// Maps 0 to 0, 0.5 to 0.5 and 1 to 1 with zero slope and curvature at both ends, so cell borders
// leave no crease.
float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
int Wrap(int v, int p) {
  // C++ remainders take the sign of v: Wrap(-1, 4) gets -1 here and returns 3. p must be positive.
  v %= p;
  return v < 0 ? v + p : v;
}
}  // namespace

PeriodicNoise::PeriodicNoise(uint32_t seed) {
  Rng rng(seed);
  for (int i = 0; i < 256; ++i) perm_[i] = uint8_t(i);
  // Swapping within the unshuffled part keeps every byte value present exactly once.
  for (int i = 255; i > 0; --i) {
    const int j = int(rng.Next() % uint32_t(i + 1));
    const uint8_t t = perm_[i];
    perm_[i] = perm_[j];
    perm_[j] = t;
  }
  // The second copy lets sums such as perm_[X] + Y + 1, at most 511, index without wrapping.
  for (int i = 0; i < 256; ++i) perm_[256 + i] = perm_[i];
}

float PeriodicNoise::Grad2(int hash, float x, float y) const {
  static const float g[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0.7071f, 0.7071f}, {-0.7071f, 0.7071f},
                                {0.7071f, -0.7071f}, {-0.7071f, -0.7071f}};
  const float* v = g[hash & 7];
  return v[0] * x + v[1] * y;
}

float PeriodicNoise::Grad3(int hash, float x, float y, float z) const {
  const int h = hash & 15;
  const float u = h < 8 ? x : y;
  const float v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
  return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

float PeriodicNoise::Noise2(float x, float y, int px, int py) const {
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = int(fx), iy = int(fy);
  const float dx = x - fx, dy = y - fy;
  // With px = 4, x = 3.5 uses columns 3 and 0, just as x = -0.5 does, which closes the seam.
  const int x0 = Wrap(ix, px), x1 = Wrap(ix + 1, px), y0 = Wrap(iy, py), y1 = Wrap(iy + 1, py);
  auto h = [&](int a, int b) { return perm_[(perm_[a & 255] + b) & 511]; };
  const float n00 = Grad2(h(x0, y0), dx, dy), n10 = Grad2(h(x1, y0), dx - 1, dy);
  const float n01 = Grad2(h(x0, y1), dx, dy - 1), n11 = Grad2(h(x1, y1), dx - 1, dy - 1);
  const float u = Fade(dx), v = Fade(dy);
  // Unit gradients peak near 0.707 in 2-D, so 1.41 stretches the range to about one.
  return 1.41f * Mix(Mix(n00, n10, u), Mix(n01, n11, u), v);
}

float PeriodicNoise::Fbm(float u, float v, int base, int octaves, float gain) const {
  float sum = 0, amp = 1, norm = 0;
  int p = base;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * Noise2(u * float(p), v * float(p), p, p);
    norm += amp;
    amp *= gain;
    // Doubling keeps the period a whole number of cells, so each octave still repeats over 1.0.
    p *= 2;
  }
  // Three octaves at gain 0.5 divide by 1.75. At least one octave is needed, or this is 0 / 0.
  return sum / norm;
}

float PeriodicNoise::Ridged(float u, float v, int base, int octaves) const {
  float sum = 0, amp = 1, norm = 0, weight = 1;
  int p = base;
  for (int o = 0; o < octaves; ++o) {
    float n = 1.0f - std::fabs(Noise2(u * float(p), v * float(p), p, p));
    n *= n * weight;
    // A weak ridge damps the next octave: noise 0.5 gives n = 0.25 and weight 0.5, so detail
    // gathers on the crests.
    weight = Clamp01(n * 2);
    sum += amp * n;
    norm += amp;
    amp *= 0.5f;
    p *= 2;
  }
  return sum / norm;
}

float PeriodicNoise::Noise3(float x, float y, float z) const {
  const float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
  const int X = int(fx) & 255, Y = int(fy) & 255, Z = int(fz) & 255;
  x -= fx;
  y -= fy;
  z -= fz;
  const float u = Fade(x), v = Fade(y), w = Fade(z);
  const int A = perm_[X] + Y, AA = perm_[A] + Z, AB = perm_[A + 1] + Z;
  const int B = perm_[X + 1] + Y, BA = perm_[B] + Z, BB = perm_[B + 1] + Z;
  return Mix(Mix(Mix(Grad3(perm_[AA], x, y, z), Grad3(perm_[BA], x - 1, y, z), u),
                 Mix(Grad3(perm_[AB], x, y - 1, z), Grad3(perm_[BB], x - 1, y - 1, z), u), v),
             Mix(Mix(Grad3(perm_[AA + 1], x, y, z - 1), Grad3(perm_[BA + 1], x - 1, y, z - 1), u),
                 Mix(Grad3(perm_[AB + 1], x, y - 1, z - 1), Grad3(perm_[BB + 1], x - 1, y - 1, z - 1), u), v),
             w);
}

float PeriodicNoise::Fbm3(float x, float y, float z, int octaves, float gain) const {
  float sum = 0, amp = 1, norm = 0, f = 1;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * Noise3(x * f, y * f, z * f);
    norm += amp;
    amp *= gain;
    f *= 2.03f;
  }
  return sum / norm;
}

float PeriodicNoise::Ridged3(float x, float y, float z, int octaves) const {
  float sum = 0, amp = 1, norm = 0, weight = 1, f = 1;
  for (int o = 0; o < octaves; ++o) {
    float n = 1.0f - std::fabs(Noise3(x * f, y * f, z * f));
    n *= n * weight;
    weight = Clamp01(n * 2);
    sum += amp * n;
    norm += amp;
    amp *= 0.5f;
    f *= 2.03f;
  }
  return sum / norm;
}

}  // namespace content
