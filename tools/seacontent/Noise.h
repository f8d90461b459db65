#pragma once
// Periodic gradient noise: every function repeats with the integer periods given, so textures
// built from it tile without seams.
#include <cstdint>

namespace content {

class PeriodicNoise {
 public:
  explicit PeriodicNoise(uint32_t seed);
  // Gradient noise in about [-1, 1] at (x, y), periodic with px along x and py along y
  // (lattice cells; px, py >= 1).
  float Noise2(float x, float y, int px, int py) const;
  // Fractal sum of `octaves` layers starting at `base` cells per period of 1.0 in u and v:
  // periodic over u, v in [0, 1).
  float Fbm(float u, float v, int base, int octaves, float gain = 0.5f) const;
  // Ridged multifractal in [0, 1], periodic like Fbm.
  float Ridged(float u, float v, int base, int octaves) const;
  // Non-periodic 3-D gradient noise in about [-1, 1].
  float Noise3(float x, float y, float z) const;
  float Fbm3(float x, float y, float z, int octaves, float gain = 0.5f) const;
  float Ridged3(float x, float y, float z, int octaves) const;

 private:
  uint8_t perm_[512];
  float Grad2(int hash, float x, float y) const;
  float Grad3(int hash, float x, float y, float z) const;
};

}  // namespace content
