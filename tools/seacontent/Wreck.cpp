// The wreck's interiors as the camera flies through them: the aft cabin (planked room with a
// broken opening in its front wall and a hole in its ceiling; a table on turned legs, chairs,
// a sea chest, barrels, crates, a lantern still alight, a coil of rope whose cable leads out
// to an anchor on the sand) and the hold (a broken-off hull section open at both ends, ribs, a
// deck with gaps, cargo and rope). File units are metres.
#include <cmath>

#include "tools/seacontent/Mesh.h"
#include "tools/seacontent/Models.h"
#include "tools/seacontent/Noise.h"

namespace content {

namespace {

// How long the sea has worked on a picture: a film of silt (pale, settling most on what lies
// low), patches of green-brown weed, and clusters of barnacles (`barnacles` of them).
struct Wear {
  float silt = 0;
  float weed = 0;
  int barnacles = 0;
};

// Waterlogged wood loses its warmth: the colour drawn part of the way to a cold grey-olive of
// the same brightness.
Rgba Soaked(const Rgba& c, float amount) {
  const float lum = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
  return MixRgba(c, Rgba{lum * 0.96f, lum * 1.03f, lum * 0.9f, 1}, amount);
}

// A barnacle centred at (cx, cy) in pixels with radius r: a pale, rough cone with a dark
// opening, drawn with wrap-around so that the picture still tiles.
void Barnacle(Picture& pic, PeriodicNoise& noise, float cx, float cy, float r) {
  const int x0 = int(std::floor(cx - r - 1)), x1 = int(std::ceil(cx + r + 1));
  const int y0 = int(std::floor(cy - r - 1)), y1 = int(std::ceil(cy + r + 1));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const float d = std::sqrt((float(x) + 0.5f - cx) * (float(x) + 0.5f - cx) + (float(y) + 0.5f - cy) * (float(y) + 0.5f - cy)) / r;
      if (d >= 1.15f) continue;
      Rgba& p = pic.Wrapped(x, y);
      const float rough = 0.5f + 0.5f * noise.Noise2(float(x) * 0.9f, float(y) * 0.9f, 256, 256);
      const float lit = 0.5f + 0.5f * Clamp(-(float(y) + 0.5f - cy) / r, -1.0f, 1.0f);  // light from above
      Rgba shell = MixRgba(Rgba{0.36f, 0.37f, 0.32f, 1}, Rgba{0.58f, 0.57f, 0.50f, 1}, 0.55f * lit + 0.45f * rough);
      if (d < 0.3f) shell = MixRgba(Rgba{0.24f, 0.24f, 0.20f, 1}, shell, Smooth(0.1f, 0.3f, d));  // the opening
      p = MixRgba(shell, p, Smooth(0.75f + 0.3f * rough, 1.15f, d));
    }
}

// Clusters of barnacles, most where `likely(u, v)` is high.
template <class Likely>
void Barnacles(Picture& pic, PeriodicNoise& noise, Rng& rng, int count, Likely likely) {
  const float n = float(pic.Width());
  for (int placed = 0, tries = 0; placed < count && tries < count * 40; ++tries) {
    const float u = rng.Uniform(), v = rng.Uniform();
    if (rng.Uniform() > likely(u, v)) continue;
    const int cluster = 3 + int(rng.Uniform() * 9);
    for (int k = 0; k < cluster && placed < count; ++k, ++placed) {
      const float a = rng.Range(0, 2 * kPi), d = rng.Range(1.0f, 4.0f) * std::sqrt(float(k));
      Barnacle(pic, noise, u * n + d * std::cos(a), v * n + d * std::sin(a), rng.Range(1.3f, 2.8f));
    }
  }
}

// Planks in eight rows (wood grain along u), with seams, butt joints and nails, soaked and worn
// by `wear`. Rows lower in the picture (larger v) are lower on the walls: silt and weed gather
// there.
Picture PlankPicture(uint32_t seed, const Rgba& a, const Rgba& b, const Wear& wear) {
  const int n = 256;
  Picture pic(n, n);
  PeriodicNoise noise(seed);
  Rng rng(seed + 1);
  float offs[8], hue[8], tone[8];
  for (float& o : offs) o = rng.Uniform();
  for (float& h : hue) h = rng.Uniform();
  for (float& t : tone) t = rng.Range(0.86f, 1.1f);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float u = (float(x) + 0.5f) / float(n), v = (float(y) + 0.5f) / float(n);
      const int row = int(v * 8);
      const float inRow = v * 8 - float(row);
      // Grain: fibres stretched along the plank, bent a little, over slow blotches.
      const float warp = 2.5f * noise.Fbm(u + 0.37f, v, 3, 2);
      const float fibre = noise.Noise2(u * 4 + 0.9f * offs[row & 7], v * 96 + warp, 4, 96);
      const float blotch = 0.5f + 0.5f * noise.Fbm(u, v, 4, 4);
      const float grain = Clamp01(0.5f * blotch + 0.25f + 0.5f * fibre);
      // Dark late-wood lines where the fibres bunch.
      const float line = Smooth(0.12f, 0.0f, std::fabs(noise.Noise2(u * 4 + 0.5f, v * 40 + 1.5f * warp, 4, 40)));
      const float streak = (0.94f + 0.06f * std::sin((v * 8 + 0.2f * noise.Fbm(u, v, 3, 2)) * 2 * kPi * 5)) * (1 - 0.22f * line);
      Rgba c = MixRgba(a, b, grain * (0.7f + 0.3f * offs[row & 7]));
      c = {c.r * tone[row & 7], c.g * tone[row & 7], c.b * tone[row & 7], 1};
      // Some planks kept a trace of their brown, others went grey.
      c = Soaked(c, 0.5f * hue[row & 7]);
      // Dark water stains soaked into the wood.
      const float stain = Smooth(0.15f, 0.6f, noise.Fbm(u + 0.13f, v + 0.41f, 3, 4));
      float s = streak * (1.0f - 0.22f * stain);
      const float low = v - 0.5f;  // -0.5 at the top of the picture, 0.5 at its bottom
      // Silt: a pale, fine-grained film in drifts, heavier low down; the grain shows through.
      if (wear.silt > 0) {
        const float drift = 0.5f + 0.8f * noise.Fbm(u + 0.21f, v + 0.6f, 3, 5) + 0.35f * low;
        const float m = Smooth(0.42f, 0.75f, drift) * wear.silt;
        const float speck = 0.5f + 0.5f * noise.Fbm(u, v, 64, 2);
        const Rgba silt = MixRgba(Rgba{0.44f, 0.45f, 0.38f, 1}, Rgba{0.58f, 0.58f, 0.49f, 1}, speck);
        c = MixRgba(c, silt, m * (0.7f + 0.3f * fibre));
        s = s + (1.0f - s) * m * 0.5f;  // silt evens out the shading
      }
      // Weed: fibrous tufts in patches, again more low down.
      if (wear.weed > 0) {
        const float patch = 0.5f + 0.8f * noise.Fbm(u + 0.7f, v, 3, 4) + 0.3f * low;
        // Tufts: short strands hanging down (stretched along v).
        const float tuft = Clamp01(0.5f + 0.5f * noise.Fbm(u + 0.5f, v + 0.5f, 32, 3) + 0.6f * noise.Noise2(u * 96, v * 24, 96, 24));
        const float m = Smooth(0.5f, 0.72f, patch) * wear.weed * (0.35f + 0.65f * tuft);
        const Rgba weed = MixRgba(Rgba{0.16f, 0.22f, 0.09f, 1}, Rgba{0.33f, 0.34f, 0.17f, 1}, tuft);
        c = MixRgba(c, weed, Clamp01(m * 1.3f));
      }
      if (inRow < 0.05f || inRow > 0.95f) s *= 0.5f;  // seams between planks
      else if (inRow < 0.1f || inRow > 0.9f) s *= 0.85f;  // worn plank edges
      const float bu = u * 2 + offs[row & 7];
      if (std::fabs(bu - std::floor(bu + 0.5f)) < 0.006f) s *= 0.55f;  // butt joints
      // Nail heads, rusted.
      const float nu = bu * 4 - std::floor(bu * 4);
      if (std::fabs(nu - 0.5f) < 0.012f && std::fabs(inRow - 0.5f) < 0.07f) c = MixRgba(c, Rgba{0.20f, 0.16f, 0.12f, 1}, 0.7f);
      pic.At(x, y) = {c.r * s, c.g * s, c.b * s, 1};
    }
  Barnacles(pic, noise, rng, wear.barnacles, [&](float u, float v) {
    return Clamp01(0.25f + 0.6f * v + 0.5f * noise.Fbm(u + 0.7f, v, 3, 4));
  });
  return pic;
}

// Staves run along u (the barrel's height, 0 at its foot), sixteen around v; four iron hoops
// rusted and crusted; silt on the upper part, weed at the foot.
Picture BarrelPicture() {
  const int n = 256;
  Picture pic(n, n);
  PeriodicNoise noise(901);
  Rng rng(902);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float u = (float(x) + 0.5f) / float(n), v = (float(y) + 0.5f) / float(n);
      const int stave = int(v * 16);
      const float fibre = noise.Noise2(u * 4 + 0.31f * float(stave), v * 128 + 2.0f * noise.Fbm(u, v, 3, 2), 4, 128);
      const float grain = Clamp01(0.5f + 0.25f * noise.Fbm(u, v * 0.25f, 8, 3) + 0.3f * fibre);
      Rgba c = MixRgba(Rgba{0.29f, 0.27f, 0.20f, 1}, Rgba{0.42f, 0.38f, 0.28f, 1}, grain);
      c = Soaked(c, 0.2f + 0.4f * (0.5f + 0.5f * noise.Noise2(float(stave) * 0.5f, 0.5f, 8, 8)));
      // Silt settles on the upper staves, weed clings to the foot.
      const float siltM = Smooth(0.45f, 1.0f, u + 0.3f * noise.Fbm(u + 0.4f, v, 4, 3)) * 0.7f;
      const float speck = 0.5f + 0.5f * noise.Fbm(u, v, 64, 2);
      c = MixRgba(c, MixRgba(Rgba{0.44f, 0.45f, 0.38f, 1}, Rgba{0.56f, 0.56f, 0.47f, 1}, speck), siltM * (0.7f + 0.2f * fibre));
      const float tuft = 0.5f + 0.5f * noise.Fbm(u + 0.5f, v + 0.5f, 32, 3);
      const float weedM = Smooth(0.4f, 0.05f, u + 0.25f * noise.Fbm(u + 0.9f, v, 4, 3)) * (0.5f + 0.5f * tuft);
      c = MixRgba(c, MixRgba(Rgba{0.17f, 0.23f, 0.11f, 1}, Rgba{0.31f, 0.34f, 0.16f, 1}, tuft), Clamp01(weedM));
      const float gap = std::fabs(v * 16 - std::floor(v * 16 + 0.5f));
      if (gap < 0.06f) c = {c.r * 0.55f, c.g * 0.55f, c.b * 0.55f, 1};
      for (float hoop : {0.12f, 0.3f, 0.7f, 0.88f})
        if (std::fabs(u - hoop) < 0.035f) {
          const float rust = 0.5f + 0.5f * noise.Fbm(u * 2, v, 16, 3);
          c = MixRgba(Rgba{0.22f, 0.21f, 0.19f, 1}, Rgba{0.36f, 0.25f, 0.17f, 1}, Smooth(0.45f, 0.75f, rust));
          c = MixRgba(c, Rgba{0.50f, 0.50f, 0.44f, 1}, Smooth(0.6f, 0.85f, 1 - rust) * 0.7f);  // pale crust
          if (std::fabs(u - hoop) > 0.028f) c = {c.r * 0.7f, c.g * 0.7f, c.b * 0.7f, 1};
        }
      pic.At(x, y) = c;
    }
  Barnacles(pic, noise, rng, 30, [](float u, float) { return Clamp01(1.1f - 1.4f * u); });
  return pic;
}

// The lantern's panes lit from within: warm light brightest behind the flame, a candle's
// flame and its stub, soot under the top, the glass filmed and the frame's leading dark.
Picture LanternPicture() {
  const int n = 128;
  Picture pic(n, n);
  PeriodicNoise noise(930);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float u = (float(x) + 0.5f) / float(n), v = (float(y) + 0.5f) / float(n);
      const float film = 0.5f + 0.5f * noise.Fbm(u, v, 4, 3);
      // The glow behind the glass, centred on the flame (u 0.5, v 0.55).
      const float d = std::sqrt((u - 0.5f) * (u - 0.5f) * 1.6f + (v - 0.55f) * (v - 0.55f));
      const float glow = std::exp(-d * d / 0.09f);
      Rgba c = MixRgba(Rgba{0.80f, 0.52f, 0.22f, 1}, Rgba{1.0f, 0.90f, 0.62f, 1}, glow);
      // The flame: a teardrop, white at its heart, above a pale candle stub.
      const float fx = (u - 0.5f) / 0.055f, fy = (v - 0.52f) / 0.13f;
      const float tear = fx * fx + fy * fy * (fy < 0 ? 1.0f : 0.45f);
      if (tear < 1) c = MixRgba(Rgba{1.0f, 0.80f, 0.35f, 1}, Rgba{1.0f, 0.99f, 0.92f, 1}, Smooth(1.0f, 0.15f, tear));
      if (std::fabs(u - 0.5f) < 0.07f && v > 0.64f && v < 0.86f) c = MixRgba(Rgba{0.95f, 0.86f, 0.66f, 1}, c, 0.25f);
      // Soot under the top and a film of algae, thin enough for the light.
      c = MixRgba(c, Rgba{0.30f, 0.20f, 0.12f, 1}, Smooth(0.3f, 0.0f, v) * 0.8f);
      c = MixRgba(c, Rgba{0.70f, 0.62f, 0.30f, 1}, Smooth(0.55f, 0.85f, film) * 0.35f);
      // The frame's leading round the pane and across it.
      if (u < 0.05f || u > 0.95f || v < 0.05f || v > 0.95f || std::fabs(v - 0.33f) < 0.012f)
        c = MixRgba(Rgba{0.16f, 0.14f, 0.11f, 1}, Rgba{0.24f, 0.30f, 0.24f, 1}, film);
      pic.At(x, y) = c;
    }
  return pic;
}

// The lantern's glow: seven bands of falling alpha and of warm colour going from nearly white
// to a dim amber (one band per shell round the lantern, from the inmost out), so that the
// shells laid over each other brighten most at the middle and least at the rim, where the
// colour is close to what lies behind; a little noise in each. The bottom quarter is the pool
// of light on the table, fading out from its centre with a dithered edge. Alpha below the
// device's test (50 of 255) is not drawn at all.
constexpr int kGlowShells = 7;
constexpr float kGlowBand = 0.75f / float(kGlowShells);
Picture GlowPicture() {
  const int n = 128;
  Picture pic(n, n);
  PeriodicNoise noise(935);
  Rng rng(936);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float u = (float(x) + 0.5f) / float(n), v = (float(y) + 0.5f) / float(n);
      Rgba c;
      if (v < 0.75f) {
        const int band = std::min(kGlowShells - 1, int(v / kGlowBand));
        const float t = float(band) / float(kGlowShells - 1);  // 0 inmost, 1 outermost
        c = MixRgba(Rgba{1.0f, 0.92f, 0.70f, 0}, Rgba{0.62f, 0.44f, 0.24f, 0}, t);
        const float haze = noise.Fbm(u, v * 6, 4, 2);
        c.a = Mix(0.34f, 0.21f, t) + 0.025f * haze;
      } else {
        // The pool: u and (v - 0.75) / 0.25 across it.
        const float pu = u * 2 - 1, pv = (v - 0.75f) / 0.25f * 2 - 1;
        const float r = std::sqrt(pu * pu + pv * pv);
        const float a = 0.5f * std::exp(-r * r * 2.2f) + 0.08f * (rng.Uniform() - 0.5f);
        c = {1.0f, 0.80f, 0.48f, a < 50.0f / 255.0f ? 0.0f : a};
      }
      pic.At(x, y) = c;
    }
  return pic;
}

// Rope, iron and the cabin's small things: v 0-0.4 laid rope (three strands twisting along
// u, silted in the hollows), v 0.4-0.7 rusted iron (flaking scale, orange rust, a pale crust),
// v 0.7-0.85 tarnished pewter, v 0.85-1 dark green bottle glass.
Picture GearPicture() {
  const int n = 256;
  Picture pic(n, n);
  PeriodicNoise noise(940);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float u = (float(x) + 0.5f) / float(n), v = (float(y) + 0.5f) / float(n);
      const float blotch = 0.5f + 0.5f * noise.Fbm(u, v, 8, 4);
      const float fine = 0.5f + 0.5f * noise.Fbm(u, v, 64, 2);
      Rgba c;
      if (v < 0.4f) {
        // Three strands round the rope (v across 0.02-0.38): lay lines run diagonally.
        const float around = (v - 0.02f) / 0.36f;
        const float lay = u * 8 + around * 3;  // eight twists per unit of u
        const float strand = lay - std::floor(lay);
        const float round = std::sin(kPi * strand);  // each strand's bulge
        const float fibre = 0.85f + 0.15f * std::sin((u * 64 - around * 12) * 2 * kPi);
        c = MixRgba(Rgba{0.30f, 0.26f, 0.19f, 1}, Rgba{0.46f, 0.40f, 0.29f, 1}, blotch);
        const float k = (0.45f + 0.55f * round) * fibre;
        c = {c.r * k, c.g * k, c.b * k, 1};
        c = MixRgba(c, Rgba{0.46f, 0.46f, 0.39f, 1}, Smooth(0.4f, 0.05f, round) * 0.6f);  // silt in the hollows
        c = MixRgba(c, Rgba{0.22f, 0.28f, 0.13f, 1}, Smooth(0.6f, 0.85f, blotch) * 0.5f);  // slime
      } else if (v < 0.7f) {
        const float rust = Smooth(0.35f, 0.7f, blotch + 0.2f * (fine - 0.5f));
        c = MixRgba(Rgba{0.15f, 0.14f, 0.12f, 1}, Rgba{0.36f, 0.22f, 0.12f, 1}, rust);
        // A pale crust of lime and silt over much of it, olive slime in the hollows.
        c = MixRgba(c, Rgba{0.44f, 0.44f, 0.38f, 1}, Smooth(0.5f, 0.75f, 0.5f + 0.5f * noise.Fbm(u + 0.4f, v, 16, 3)) * 0.7f);
        c = MixRgba(c, Rgba{0.20f, 0.25f, 0.12f, 1}, Smooth(0.65f, 0.85f, 0.5f + 0.5f * noise.Fbm(u + 0.7f, v, 6, 3)) * 0.6f);
        const float pit = Smooth(0.7f, 0.85f, fine);
        c = {c.r * (1 - 0.4f * pit), c.g * (1 - 0.4f * pit), c.b * (1 - 0.4f * pit), 1};
      } else if (v < 0.85f) {
        c = MixRgba(Rgba{0.30f, 0.31f, 0.30f, 1}, Rgba{0.44f, 0.45f, 0.42f, 1}, fine);
        c = MixRgba(c, Rgba{0.18f, 0.19f, 0.17f, 1}, Smooth(0.4f, 0.8f, blotch) * 0.8f);
        c = MixRgba(c, Rgba{0.40f, 0.40f, 0.34f, 1}, Smooth(0.55f, 0.8f, 1 - blotch) * 0.4f);  // silt
      } else {
        const float across = (v - 0.85f) / 0.15f;
        c = MixRgba(Rgba{0.08f, 0.20f, 0.10f, 1}, Rgba{0.18f, 0.36f, 0.18f, 1}, blotch);
        if (std::fabs(across - 0.3f) < 0.06f) c = MixRgba(c, Rgba{0.55f, 0.70f, 0.55f, 1}, 0.6f);  // a highlight
        c = MixRgba(c, Rgba{0.42f, 0.44f, 0.36f, 1}, Smooth(0.6f, 0.85f, fine) * 0.5f);      // silt film
      }
      pic.At(x, y) = c;
    }
  return pic;
}

// Regions of the gear picture.
constexpr float kRopeV0 = 0.02f, kRopeV1 = 0.38f, kIronV0 = 0.42f, kIronV1 = 0.68f;
constexpr float kPewterV0 = 0.72f, kPewterV1 = 0.83f, kGlassV0 = 0.87f, kGlassV1 = 0.98f;

// Rotation by `a` radians about `axis` as a row-vector matrix (p x M).
Mat4 Turn(const Vec3& axis, float a) {
  const Vec3 k = Normalize(axis);
  const float c = std::cos(a), s = std::sin(a), t = 1 - c;
  const float r[3][3] = {{c + k.x * k.x * t, k.x * k.y * t - k.z * s, k.x * k.z * t + k.y * s},
                         {k.y * k.x * t + k.z * s, c + k.y * k.y * t, k.y * k.z * t - k.x * s},
                         {k.z * k.x * t - k.y * s, k.z * k.y * t + k.x * s, c + k.z * k.z * t}};
  Mat4 m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m.m[i][j] = r[j][i];
  return m;
}

// A tube of radius r along a path: rings of `sides` points carried along without twisting,
// texture u along it (uPerMetre), v round it from v0 to v1; open ends.
void Tube(MeshBuilder& mb, const std::vector<Vec3>& path, float r, int sides, float uPerMetre, float v0, float v1,
          int group = 0, float rEnd = -1) {
  std::vector<std::vector<Vec3>> rings;
  std::vector<float> us;
  const Vec3 t0 = Normalize(path[1] - path[0]);
  Vec3 nrm = Normalize(Cross(t0, std::fabs(t0.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0)));
  float run = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    const Vec3 t = Normalize(path[std::min(i + 1, path.size() - 1)] - path[i > 0 ? i - 1 : 0]);
    nrm = Normalize(nrm - t * Dot(nrm, t));
    const Vec3 bin = Cross(t, nrm);
    std::vector<Vec3> ring;
    for (int k = 0; k < sides; ++k) {
      const float a = 2 * kPi * float(k) / float(sides);
      const float ri = rEnd < 0 ? r : r + (rEnd - r) * float(i) / float(path.size() - 1);
      ring.push_back(path[i] + (nrm * std::cos(a) + bin * std::sin(a)) * ri);
    }
    rings.push_back(ring);
    us.push_back(run * uPerMetre);
    if (i + 1 < path.size()) run += Length(path[i + 1] - path[i]);
  }
  const size_t first = mb.FaceCount();
  mb.Loft(rings, us, true, v0, v1, group);
  mb.OrientOutward(first, [&path](const Vec3& p) {
    size_t best = 0;
    for (size_t i = 1; i < path.size(); ++i)
      if (Length(path[i] - p) < Length(path[best] - p)) best = i;
    return path[best];
  });
}

// A ring (torus) about `axis` through `centre`.
void Ring(MeshBuilder& mb, const Vec3& centre, const Vec3& axis, float radius, float r, int steps, float v0, float v1) {
  const Vec3 a = Normalize(axis);
  const Vec3 e1 = Normalize(Cross(a, std::fabs(a.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0))), e2 = Cross(a, e1);
  std::vector<Vec3> path;
  for (int i = 0; i <= steps; ++i) {
    const float t = 2 * kPi * float(i) / float(steps);
    path.push_back(centre + (e1 * std::cos(t) + e2 * std::sin(t)) * radius);
  }
  Tube(mb, path, r, 6, 2.0f, v0, v1);
}

// A UV sphere of `radius` at `centre`, texture v in [v0, v1] from pole to pole.
void Sphere(MeshBuilder& mb, const Vec3& centre, float radius, int around, int rings, float v0, float v1, int group) {
  std::vector<std::vector<Vec3>> rows;
  std::vector<float> us;
  for (int i = 0; i <= rings; ++i) {
    const float th = kPi * float(i) / float(rings);
    std::vector<Vec3> ring;
    for (int k = 0; k < around; ++k) {
      const float ph = 2 * kPi * float(k) / float(around);
      ring.push_back(centre + Vec3(std::sin(th) * std::cos(ph), -std::cos(th), std::sin(th) * std::sin(ph)) * radius);
    }
    rows.push_back(ring);
    us.push_back(v0 + (v1 - v0) * float(i) / float(rings));
  }
  const size_t firstV = mb.VertexCount(), first = mb.FaceCount();
  mb.Loft(rows, us, true, 0, 1, group);
  // The loft puts its row coordinate in u: swap so v runs pole to pole inside the band.
  for (size_t i = firstV; i < mb.VertexCount(); ++i) {
    Vec2& uv = mb.At(uint32_t(i)).uv;
    std::swap(uv.x, uv.y);
  }
  mb.OrientOutward(first, [centre](const Vec3&) { return centre; });
}

// A crate: planked sides inside a frame of battens along every edge.
void Crate(MeshBuilder& mb, const Vec3& c, float s, float turn) {
  const size_t first = mb.VertexCount();
  const float h = s / 2, b = 0.045f;
  mb.Box({-h, 0, -h}, {h, s, h}, 1.0f / s * 0.5f);
  for (const float x : {-h, h})
    for (const float z : {-h, h}) mb.Box({x - b, 0, z - b}, {x + b, s, z + b}, 0.6f, {0.1f, 0});
  for (const float y : {b, s - b}) {
    for (const float z : {-h, h}) mb.Box({-h + b, y - b, z - b}, {h - b, y + b, z + b}, 0.6f, {0.3f, 0});
    for (const float x : {-h, h}) mb.Box({x - b, y - b, -h + b}, {x + b, y + b, h - b}, 0.6f, {0.5f, 0});
  }
  mb.Transform(first, Mat4::RotationY(turn) * Mat4::Translation(c));
}

// The path of a coil of rope of thickness `rope` lying on the floor at `base`: `turns` turns,
// each on the last, their radius going from r0 to r1.
std::vector<Vec3> CoilPath(const Vec3& base, float r0, float r1, int turns, float rope, float phase) {
  std::vector<Vec3> path;
  const int per = 16;
  for (int i = 0; i <= turns * per; ++i) {
    const float t = float(i) / float(per);
    const float a = phase + 2 * kPi * t;
    const float r = r0 + (r1 - r0) * t / float(turns);
    // Each turn lies on the last, a rope's thickness up, sagging a little outward.
    const float y = rope + 1.7f * rope * std::floor(t) + 1.7f * rope * Smooth(0.85f, 1.0f, t - std::floor(t));
    path.push_back(base + Vec3(std::cos(a) * r, y, std::sin(a) * r));
  }
  return path;
}

// Catmull-Rom through `way`, `per` points a segment.
std::vector<Vec3> SmoothPath(const std::vector<Vec3>& way, int per) {
  std::vector<Vec3> out;
  const int n = int(way.size());
  auto at = [&](int i) { return way[size_t(std::max(0, std::min(n - 1, i)))]; };
  for (int s = 0; s + 1 < n; ++s)
    for (int k = 0; k < per; ++k) {
      const float t = float(k) / float(per), t2 = t * t, t3 = t2 * t;
      const Vec3 p0 = at(s - 1), p1 = at(s), p2 = at(s + 1), p3 = at(s + 2);
      out.push_back((p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
                     (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
                    0.5f);
    }
  out.push_back(way.back());
  return out;
}

// Moves the vertices from `first` on straight up or down until the lowest stands at floorY.
void Settle(MeshBuilder& mb, size_t first, float floorY) {
  float lo = 1e30f;
  for (size_t i = first; i < mb.VertexCount(); ++i) lo = std::min(lo, mb.Vertices()[i].p.y);
  mb.Transform(first, Mat4::Translation({0, floorY - lo, 0}));
}

// A turned table leg (or chair leg) from the floor at `base` up `h`.
void TurnedLeg(MeshBuilder& mb, const Vec3& base, float h, float r) {
  const float prof[][2] = {{0.0f, 0.85f}, {0.04f, 0.85f}, {0.06f, 0.65f}, {0.22f, 0.6f}, {0.32f, 1.0f}, {0.42f, 0.62f},
                           {0.62f, 0.55f}, {0.7f, 0.8f}, {0.74f, 1.05f}, {1.0f, 1.05f}};
  std::vector<Vec2> p;
  for (const auto& q : prof) p.push_back({r * q[1], h * q[0]});
  mb.Lathe(p, base, 8, {0, 0}, {0.3f, 0.2f}, 0);
}

// A chair whose seat's front is towards +z: turned front legs, back legs rising into the
// back's uprights with a top rail, a splat and stretchers. Built at the origin.
void Chair(MeshBuilder& mb) {
  const float w = 0.21f, seat = 0.44f;
  mb.Box({-w, seat, -w}, {w, seat + 0.04f, w + 0.02f}, 0.6f);
  for (const float x : {-w + 0.03f, w - 0.03f}) {
    TurnedLeg(mb, {x, 0, w - 0.02f}, seat, 0.026f);
    mb.Cylinder({x, 0, -w + 0.03f}, {x, seat, -w + 0.01f}, 0.024f, 0.024f, 6, {0, 0}, {0.2f, 0.3f});
    mb.Cylinder({x, seat, -w + 0.01f}, {x * 1.05f, 1.0f, -w - 0.07f}, 0.024f, 0.02f, 6, {0, 0}, {0.2f, 0.4f});
    mb.Cylinder({x, 0.14f, -w + 0.03f}, {x, 0.14f, w - 0.02f}, 0.014f, 0.014f, 5, {0, 0}, {0.2f, 0.1f});
  }
  mb.Cylinder({-w + 0.03f, 0.18f, w - 0.02f}, {w - 0.03f, 0.18f, w - 0.02f}, 0.014f, 0.014f, 5, {0, 0}, {0.2f, 0.1f});
  // The back: a curved top rail and a splat between the uprights.
  mb.Cylinder({-w * 1.05f, 0.97f, -w - 0.065f}, {w * 1.05f, 0.97f, -w - 0.065f}, 0.03f, 0.03f, 6, {0, 0}, {0.3f, 0.1f});
  mb.Cylinder({-w, 0.62f, -w - 0.03f}, {w, 0.62f, -w - 0.03f}, 0.018f, 0.018f, 5, {0, 0}, {0.3f, 0.1f});
  const size_t s0 = mb.VertexCount();
  mb.Box({-0.06f, 0.62f, -0.012f}, {0.06f, 0.96f, 0.012f}, 0.6f);
  mb.Transform(s0, Turn({1, 0, 0}, -0.14f) * Mat4::Translation({0, 0.006f, -0.138f}));
}

// An admiralty anchor, built upright (the crown at the origin, the shank up +y, the arms in
// the x-y plane, the iron stock along z near the top, the ring above it): iron all over.
void Anchor(MeshBuilder& mb) {
  const float shank = 2.7f;
  mb.Cylinder({0, -0.05f, 0}, {0, shank, 0}, 0.1f, 0.075f, 8, {0, kIronV0}, {1.2f, kIronV1});
  mb.Lathe({{0.0f, -0.16f}, {0.1f, -0.14f}, {0.15f, -0.05f}, {0.13f, 0.06f}, {0.08f, 0.12f}}, {0, 0, 0}, 8, {0, kIronV0},
           {0.3f, kIronV1});
  const float ra = 1.0f;
  const Vec3 centre(0, ra, 0);
  for (const float side : {-1.0f, 1.0f}) {
    std::vector<Vec3> arm;
    const int steps = 8;
    for (int i = 0; i <= steps; ++i) {
      const float a = 0.9f * float(i) / float(steps) + 0.05f;  // from near the crown to the bill
      arm.push_back(centre + Vec3(side * std::sin(a), -std::cos(a), 0) * ra);
    }
    Tube(mb, arm, 0.1f, 7, 1.0f, kIronV0, kIronV1, 0, 0.06f);  // thicker at the crown
    // The palm: a flat spade on the arm's inner face near the tip, and the bill beyond it.
    const Vec3 tip = arm.back(), back = arm[size_t(steps - 3)];
    const Vec3 t = Normalize(tip - back), nrm = Normalize(centre - Lerp(tip, back, 0.5f));
    const Vec3 mid = Lerp(tip, back, 0.45f) + nrm * 0.05f;
    const size_t p0 = mb.VertexCount();
    mb.Box({-0.24f, -0.02f, -0.2f}, {0.24f, 0.02f, 0.2f}, 0.8f, {0, kIronV0 + 0.05f});
    Mat4 frame;  // local x along the arm, y along the inner normal, z across
    const Vec3 across = Cross(t, nrm);
    const Vec3 ax[3] = {t, nrm, across};
    for (int i = 0; i < 3; ++i) frame.m[i][0] = ax[i].x, frame.m[i][1] = ax[i].y, frame.m[i][2] = ax[i].z;
    mb.Transform(p0, frame * Mat4::Translation(mid));
    mb.Cylinder(tip, tip + t * 0.16f, 0.06f, 0.01f, 6, {0, kIronV0}, {0.2f, kIronV1});
  }
  // The stock: a round bar with a ball at each end, through the shank just under the ring.
  const float ys = shank - 0.3f, half = 1.3f;
  mb.Cylinder({0, ys, -half}, {0, ys, half}, 0.055f, 0.055f, 8, {0, kIronV0}, {1.0f, kIronV1});
  for (const float z : {-half, half})
    mb.Lathe({{0.0f, -0.09f}, {0.07f, -0.06f}, {0.09f, 0.0f}, {0.07f, 0.06f}, {0.0f, 0.09f}}, {0, ys, z}, 8, {0, kIronV0},
             {0.2f, kIronV1});
  mb.Box({-0.12f, ys - 0.07f, -0.12f}, {0.12f, ys + 0.07f, 0.12f}, 0.6f, {0, kIronV0 + 0.1f});
  Ring(mb, {0, shank + 0.2f, 0}, {1, 0, 0}, 0.22f, 0.035f, 16, kIronV0, kIronV1);
}

// A barrel standing at base (or lying along x when lying is set).
void Barrel(MeshBuilder& mb, const Vec3& base, float h, float r, bool lying) {
  std::vector<Vec2> prof;
  for (int i = 0; i <= 6; ++i) {
    const float t = float(i) / 6.0f;
    prof.push_back({r * (0.82f + 0.18f * std::sin(kPi * t)), h * t});
  }
  const size_t first = mb.VertexCount();
  mb.Lathe(prof, {0, 0, 0}, 10, {0, 0}, {1, 1});
  // Lids.
  mb.Cylinder({0, 0.001f, 0}, {0, h - 0.001f, 0}, r * 0.8f, r * 0.8f, 10, {0.5f, 0.5f}, {0.5f, 0.5f}, true);
  Mat4 m;
  if (lying) {
    m.m[0][0] = 0, m.m[0][1] = 1;
    m.m[1][0] = -1, m.m[1][1] = 0;
  }
  m = m * Mat4::Translation(base);
  mb.Transform(first, m);
}


}  // namespace

// The things inside the cabin and the hold are seen only through their windows, holes and
// broken walls, dimmed by the wreck's own fog band: from this view depth on (file units, one
// metre each; nearer at the lower detail levels) they are left out, and the walls, ribs and
// anything outside stay. A table is still under 30 pixels tall there at 768 lines.
constexpr const char* kInsideOnly = "@near55";

GeneratedModel MakeCabin() {
  GeneratedModel m;
  m.name = "Cabin";
  m.emd.textures = {"CabinWall.jpg", "CabinProps.jpg", "Barrel.jpg", "Lantern.jpg", "CabinGear.jpg", "LanternGlow.tga"};
  const float X = 4.0f, H = 2.6f, Z = 3.0f, t = 0.15f;
  MeshBuilder walls;
  const float uv = 0.4f;
  walls.Box({-X, -t, -Z}, {X, 0, Z}, uv);                         // floor
  walls.Box({-X - t, 0, -Z}, {-X, H, Z}, uv);                     // back wall
  // Side walls, each with two window holes between its posts.
  const float windows[2][2] = {{-2.4f, -1.7f}, {0.9f, 1.6f}};
  const float sill = 1.15f, lintel = 1.75f;
  for (const float z0 : {-Z - t, Z}) {
    float x = -X;
    for (const auto& w : windows) {
      walls.Box({x, 0, z0}, {w[0], H, z0 + t}, uv);
      walls.Box({w[0], 0, z0}, {w[1], sill, z0 + t}, uv);
      walls.Box({w[0], lintel, z0}, {w[1], H, z0 + t}, uv);
      x = w[1];
    }
    walls.Box({x, 0, z0}, {X, H, z0 + t}, uv);
    // Window frames standing out of the planking on the outside.
    const float out0 = z0 < 0 ? z0 - 0.07f : z0 + t, out1 = z0 < 0 ? z0 : z0 + t + 0.07f;
    for (const auto& w : windows) {
      walls.Box({w[0] - 0.1f, sill - 0.1f, out0}, {w[1] + 0.1f, sill, out1}, uv);
      walls.Box({w[0] - 0.1f, lintel, out0}, {w[1] + 0.1f, lintel + 0.1f, out1}, uv);
      walls.Box({w[0] - 0.1f, sill, out0}, {w[0], lintel, out1}, uv);
      walls.Box({w[1], sill, out0}, {w[1] + 0.1f, lintel, out1}, uv);
    }
  }
  // Corner posts and a rail round the roof's edge: the frame the planking is nailed to.
  const float post = 0.2f;
  for (const float px : {-X - t - post * 0.5f, X + t - post * 0.5f})
    for (const float pz : {-Z - t - post * 0.5f, Z + t - post * 0.5f})
      walls.Box({px, 0, pz}, {px + post, H + 0.12f, pz + post}, uv);
  walls.Box({-X - t, H - 0.14f, -Z - t - 0.08f}, {X + t, H + 0.04f, -Z - t}, uv);
  walls.Box({-X - t, H - 0.14f, Z + t}, {X + t, H + 0.04f, Z + t + 0.08f}, uv);
  // Front wall with a broken opening from z = -1.3 to 1.1, up to a ragged 2.0.
  walls.Box({X, 0, -Z}, {X + t, H, -1.3f}, uv);
  walls.Box({X, 0, 1.1f}, {X + t, H, Z}, uv);
  walls.Box({X, 2.0f, -1.3f}, {X + t, H, -0.3f}, uv);
  walls.Box({X, 2.25f, -0.3f}, {X + t, H, 1.1f}, uv);
  walls.Box({X, 0, 0.6f}, {X + t, 0.5f, 1.1f}, uv);  // a stub of broken planking
  // Ceiling planks across x with gaps, and a broken hole between x = -1.5 and 0.3.
  for (int i = 0; i < 16; ++i) {
    const float x0 = -X + float(i) * 0.5f;
    if (x0 > -1.6f && x0 < 0.3f) {
      walls.Box({x0, H, -Z}, {x0 + 0.44f, H + t, -0.9f}, uv);
      continue;
    }
    walls.Box({x0, H, -Z}, {x0 + (i % 5 == 2 ? 0.36f : 0.46f), H + t, Z}, uv);
  }
  // Beams under the ceiling.
  for (int i = 0; i < 4; ++i) {
    const float x = -3.0f + 2.0f * float(i);
    walls.Box({x - 0.12f, H - 0.22f, -Z}, {x + 0.12f, H, Z}, uv);
  }
  walls.ComputeNormals();
  m.emd.meshes.push_back(walls.Build("walls", 0));

  MeshBuilder props;
  // The table: a top on an apron, four turned legs joined by stretchers.
  const float tx0 = -1.4f, tx1 = 0.4f, tz = 0.6f, top = 0.86f;
  props.Box({tx0, top - 0.06f, -tz}, {tx1, top, tz}, 0.6f);
  props.Box({tx0 + 0.1f, top - 0.17f, -tz + 0.1f}, {tx1 - 0.1f, top - 0.06f, -tz + 0.13f}, 0.6f);
  props.Box({tx0 + 0.1f, top - 0.17f, tz - 0.13f}, {tx1 - 0.1f, top - 0.06f, tz - 0.1f}, 0.6f);
  props.Box({tx0 + 0.1f, top - 0.17f, -tz + 0.13f}, {tx0 + 0.13f, top - 0.06f, tz - 0.13f}, 0.6f);
  props.Box({tx1 - 0.13f, top - 0.17f, -tz + 0.13f}, {tx1 - 0.1f, top - 0.06f, tz - 0.13f}, 0.6f);
  for (const float lx : {tx0 + 0.14f, tx1 - 0.14f}) {
    for (const float lz : {-tz + 0.14f, tz - 0.14f}) TurnedLeg(props, {lx, 0, lz}, top - 0.06f, 0.05f);
    props.Cylinder({lx, 0.16f, -tz + 0.14f}, {lx, 0.16f, tz - 0.14f}, 0.02f, 0.02f, 6, {0, 0}, {0.4f, 0.1f});
  }
  props.Cylinder({tx0 + 0.14f, 0.2f, 0}, {tx1 - 0.14f, 0.2f, 0}, 0.022f, 0.022f, 6, {0, 0}, {0.6f, 0.1f});
  // Two chairs: one drawn up to the table, one knocked over on its back.
  {
    size_t c0 = props.VertexCount();
    Chair(props);
    props.Transform(c0, Mat4::RotationY(0.25f) * Mat4::Translation({-0.75f, 0, -1.02f}));
    c0 = props.VertexCount();
    Chair(props);
    props.Transform(c0, Turn({1, 0, 0}, -1.42f) * Mat4::RotationY(2.6f) * Mat4::Translation({-0.15f, 0, 1.55f}));
    Settle(props, c0, 0);
  }
  Crate(props, {-3.2f, 0, -2.3f}, 0.9f, 0.2f);
  Crate(props, {-3.3f, 0.9f, -2.2f}, 0.6f, -0.3f);
  Crate(props, {2.6f, 0, 2.3f}, 0.8f, 0.5f);
  // A sea chest against the back wall: narrower at the top, its lid a little open.
  {
    const float cx0 = -3.9f, cx1 = -3.3f, cz0 = 0.6f, cz1 = 1.7f, ch = 0.5f;
    const size_t f0 = props.FaceCount();
    const Vec3 lo[4] = {{cx0, 0, cz0}, {cx1, 0, cz0}, {cx1, 0, cz1}, {cx0, 0, cz1}};
    std::vector<std::vector<Vec3>> rows{{lo[0], lo[1], lo[2], lo[3]}, {}};
    for (const Vec3& p : lo) rows[1].push_back({p.x + (p.x < -3.6f ? 0.0f : -0.05f), ch, p.z + (p.z < 1 ? 0.03f : -0.03f)});
    props.Loft(rows, {0, ch * 0.6f}, true, 0, 1.0f, 40);
    props.OrientOutward(f0, [&](const Vec3&) { return Vec3(-3.6f, 0.25f, 1.15f); });
    const size_t l0 = props.VertexCount();
    props.Box({0, 0, cz0 - 0.02f}, {cx1 - cx0 - 0.02f, 0.07f, cz1 + 0.02f}, 0.6f);
    props.Transform(l0, Turn({0, 0, 1}, 0.2f) * Mat4::Translation({cx0 - 0.01f, ch, 0}));
    props.Box({cx0 + 0.02f, ch - 0.02f, cz0 + 0.04f}, {cx1 - 0.07f, ch, cz1 - 0.04f}, 0.6f);  // its dark inside
  }
  props.ComputeNormals();
  m.emd.meshes.push_back(props.Build(std::string("props") + kInsideOnly, 1));

  MeshBuilder barrels;
  Barrel(barrels, {-3.3f, 0, 2.3f}, 1.0f, 0.38f, false);
  Barrel(barrels, {-2.5f, 0, 2.5f}, 1.0f, 0.38f, false);
  Barrel(barrels, {2.2f, 0.33f, -2.3f}, 0.9f, 0.33f, true);
  barrels.ComputeNormals();
  m.emd.meshes.push_back(barrels.Build(std::string("barrels") + kInsideOnly, 2));

  // The lantern hangs from the beam over the table: its panes lit from within.
  const Vec3 lamp{-1.0f, 1.72f, 0.15f};
  const float lw = 0.11f, lh0 = lamp.y - 0.17f, lh1 = lamp.y + 0.15f;
  MeshBuilder glass;
  {
    const Vec3 c[4] = {{-lw, 0, -lw}, {lw, 0, -lw}, {lw, 0, lw}, {-lw, 0, lw}};
    for (int k = 0; k < 4; ++k) {
      const Vec3 a = lamp + c[k], b = lamp + c[(k + 1) % 4];
      const uint32_t i0 = glass.Add({a.x, lh0, a.z}, 0, 1, k), i1 = glass.Add({b.x, lh0, b.z}, 1, 1, k);
      const uint32_t i2 = glass.Add({b.x, lh1, b.z}, 1, 0, k), i3 = glass.Add({a.x, lh1, a.z}, 0, 0, k);
      const size_t f = glass.FaceCount();
      glass.Quad(i0, i1, i2, i3);
      glass.OrientOutward(f, [lamp](const Vec3& p) { return Vec3(lamp.x, p.y, lamp.z); });
    }
  }
  glass.ComputeNormals();
  EmdMesh glassMesh = glass.Build(std::string("lantern glass") + kInsideOnly, 3);
  // Lit as if from within: every normal faces the scene's light, so the panes show their
  // picture at full strength from every side.
  const Vec3 towardsLight = Normalize(Vec3(0.25f, 0.5f, -0.1f));
  for (Vec3& nn : glassMesh.normals) nn = towardsLight;
  m.emd.meshes.push_back(glassMesh);

  // Iron, rope and pewter: the lantern's frame, its chain, the anchor outside the broken
  // wall, its cable led in across the floor to a coil, and the things on the table.
  MeshBuilder gear;
  {
    const float post = 0.018f;
    for (const float x : {-lw, lw})
      for (const float z : {-lw, lw})
        gear.Box(lamp + Vec3(x - post, lh0 - lamp.y, z - post), lamp + Vec3(x + post, lh1 - lamp.y, z + post), 2.0f, {0, kIronV0});
    gear.Box(lamp + Vec3(-lw - 0.03f, lh0 - lamp.y - 0.04f, -lw - 0.03f), lamp + Vec3(lw + 0.03f, lh0 - lamp.y, lw + 0.03f), 2.0f,
             {0, kIronV0});
    gear.Box(lamp + Vec3(-lw - 0.02f, lh1 - lamp.y, -lw - 0.02f), lamp + Vec3(lw + 0.02f, lh1 - lamp.y + 0.02f, lw + 0.02f), 2.0f,
             {0, kIronV0});
    gear.Cylinder({lamp.x, lh1 + 0.02f, lamp.z}, {lamp.x, lh1 + 0.14f, lamp.z}, lw * 2.1f, 0.025f, 4, {0, kIronV0}, {0.3f, kIronV1});
    gear.Cylinder({lamp.x, lh1 + 0.13f, lamp.z}, {lamp.x, lh1 + 0.19f, lamp.z}, 0.022f, 0.022f, 6, {0, kIronV0}, {0.1f, kIronV1});
    Ring(gear, {lamp.x, lh1 + 0.24f, lamp.z}, {0, 0, 1}, 0.05f, 0.008f, 10, kIronV0, kIronV1);
    // The chain up to the beam: links alternating in plane.
    for (int i = 0; i < 4; ++i) {
      const float y = lh1 + 0.34f + 0.085f * float(i);
      Ring(gear, {lamp.x, y, lamp.z}, i % 2 ? Vec3(1, 0, 0) : Vec3(0, 0, 1), 0.045f, 0.007f, 8, kIronV0, kIronV1);
    }
    gear.Box({lamp.x - 0.05f, H - 0.26f, lamp.z - 0.05f}, {lamp.x + 0.05f, H - 0.21f, lamp.z + 0.05f}, 2.0f, {0, kIronV0});
  }
  // On the table: a pewter plate and tankard, a bottle on its side.
  gear.Cylinder({-0.3f, top, -0.15f}, {-0.3f, top + 0.018f, -0.15f}, 0.13f, 0.14f, 12, {0, kPewterV0}, {0.3f, kPewterV1});
  gear.Lathe({{0.055f, 0}, {0.06f, 0.02f}, {0.055f, 0.13f}, {0.058f, 0.15f}}, {-0.05f, top, 0.2f}, 10, {0, kPewterV0},
             {0.4f, kPewterV1});
  gear.Cylinder({-0.05f, top + 0.149f, 0.2f}, {-0.05f, top + 0.152f, 0.2f}, 0.056f, 0.056f, 10, {0, kPewterV0}, {0.1f, kPewterV1});
  {
    const size_t b0 = gear.VertexCount();
    gear.Lathe({{0.0f, 0.0f}, {0.042f, 0.005f}, {0.045f, 0.16f}, {0.03f, 0.21f}, {0.014f, 0.24f}, {0.016f, 0.3f}, {0.0f, 0.3f}}, {0, 0, 0},
               10, {0, kGlassV0}, {0.6f, kGlassV1});
    gear.Transform(b0, Turn({0, 0, 1}, 1.45f) * Mat4::RotationY(0.6f) * Mat4::Translation({-0.85f, top + 0.045f, -0.3f}));
  }
  // The anchor's cable ends inside in a coil on the floor.
  const Vec3 coil{2.35f, 0, -0.95f};
  const float rope = 0.028f;
  Tube(gear, CoilPath(coil, 0.42f, 0.3f, 4, rope, 0.12f), rope, 5, 0.6f, kRopeV0, kRopeV1);
  gear.ComputeNormals();
  m.emd.meshes.push_back(gear.Build(std::string("gear") + kInsideOnly, 4));

  // The anchor on the sand beyond the front wall, lying as an anchor lies: on one end of its
  // stock and the bill of one arm, the other arm in the air. It and its cable are seen from
  // outside, at every depth.
  MeshBuilder anchor;
  Vec3 ringAt;
  {
    const size_t a0 = anchor.VertexCount();
    Anchor(anchor);
    // Shank along +x (the ring's end at +x), one arm down and one up, the stock along z.
    Mat4 pose = Turn({0, 0, 1}, -kPi / 2);
    anchor.Transform(a0, pose);
    // Tip it about z until the lower arm's bill comes down to the stock's level.
    auto lowest = [&](float xmin, float xmax) {
      float y = 1e30f;
      for (size_t i = a0; i < anchor.VertexCount(); ++i) {
        const Vec3& p = anchor.Vertices()[i].p;
        if (p.x >= xmin && p.x <= xmax) y = std::min(y, p.y);
      }
      return y;
    };
    for (int it = 0; it < 40; ++it) {
      const float d = lowest(-9.0f, 1.3f) - lowest(1.8f, 9.0f);  // the bill's end against the ring's
      if (std::fabs(d) < 0.004f) break;
      const float step = std::max(-0.05f, std::min(0.05f, d * 0.3f));
      anchor.Transform(a0, Turn({0, 0, 1}, step));
      pose = pose * Turn({0, 0, 1}, step);
    }
    const float floorY = -0.15f - lowest(-9.0f, 9.0f);
    const Mat4 place = Mat4::RotationY(-0.35f) * Mat4::Translation({6.6f, floorY, -2.3f});
    anchor.Transform(a0, place);
    ringAt = (pose * place).Point({0, 2.9f, 0});
  }
  // Its cable: from the ring down to the sand, in over the broken wall's sill and across the
  // floor to the coil.
  {
    std::vector<Vec3> way{ringAt,
                          ringAt + Vec3(-0.2f, -0.1f, 0.05f),
                          {ringAt.x - 0.7f, -0.15f + rope, ringAt.z + 0.25f},
                          {5.0f, -0.15f + rope, -1.2f},
                          {4.35f, 0.01f + rope, -1.05f},
                          {3.6f, rope, -0.75f},
                          {2.95f, rope, -0.55f},
                          coil + Vec3(0.42f, rope, 0.05f)};
    std::vector<Vec3> path = SmoothPath(way, 5);
    for (Vec3& p : path) p.y = std::max(p.y, (p.x > 4.15f ? -0.15f : 0.0f) + rope);  // on the sand, on the floor
    Tube(anchor, path, rope, 5, 0.6f, kRopeV0, kRopeV1);
  }
  anchor.ComputeNormals();
  m.emd.meshes.push_back(anchor.Build("anchor", 4));

  // The glow: a pool of light on the table under the lantern, then hazy shells round the
  // lantern from the inmost out (so that each outer one is drawn over the inner), lit like
  // the panes.
  MeshBuilder glow;
  {
    const float pr = 0.55f, py = top + 0.004f;
    const float x0 = std::max(tx0 + 0.01f, lamp.x - pr), x1 = std::min(tx1 - 0.01f, lamp.x + pr);
    const float z0 = std::max(-tz + 0.01f, lamp.z - pr), z1 = std::min(tz - 0.01f, lamp.z + pr);
    auto uvOf = [&](float x, float z) { return Vec2{0.5f + 0.5f * (x - lamp.x) / pr, 0.75f + 0.25f * (0.5f + 0.5f * (z - lamp.z) / pr)}; };
    const Vec2 a = uvOf(x0, z0), b = uvOf(x1, z0), c = uvOf(x1, z1), d = uvOf(x0, z1);
    const uint32_t i0 = glow.Add({x0, py, z0}, a.x, a.y, 1), i1 = glow.Add({x1, py, z0}, b.x, b.y, 1);
    const uint32_t i2 = glow.Add({x1, py, z1}, c.x, c.y, 1), i3 = glow.Add({x0, py, z1}, d.x, d.y, 1);
    const size_t f = glow.FaceCount();
    glow.Quad(i0, i1, i2, i3);
    glow.OrientOutward(f, [](const Vec3& p) { return p - Vec3(0, 1, 0); });
    for (int k = 0; k < kGlowShells; ++k) {
      const float radius = 0.17f * std::pow(1.22f, float(k));  // 0.17 m to 0.56 m
      Sphere(glow, lamp, radius, 10, 6, kGlowBand * (float(k) + 0.1f), kGlowBand * (float(k) + 0.9f), 2 + k);
    }
  }
  glow.ComputeNormals();
  EmdMesh glowMesh = glow.Build(std::string("lantern glow") + kInsideOnly, 5);
  for (Vec3& nn : glowMesh.normals) nn = towardsLight;
  m.emd.meshes.push_back(glowMesh);

  m.textures.push_back({"CabinWall.jpg", PlankPicture(910, {0.27f, 0.26f, 0.20f, 1}, {0.40f, 0.37f, 0.28f, 1}, {0.55f, 0.55f, 24})});
  m.textures.push_back({"CabinProps.jpg", PlankPicture(920, {0.36f, 0.33f, 0.24f, 1}, {0.48f, 0.44f, 0.32f, 1}, {0.6f, 0.3f, 12})});
  m.textures.push_back({"Barrel.jpg", BarrelPicture()});
  m.textures.push_back({"Lantern.jpg", LanternPicture()});
  m.textures.push_back({"CabinGear.jpg", GearPicture()});
  m.textures.push_back({"LanternGlow.tga", GlowPicture()});
  return m;
}

GeneratedModel MakeHold() {
  GeneratedModel m;
  m.name = "Hold";
  m.emd.textures = {"HoldHull.jpg", "HoldWood.jpg", "HoldCargo.jpg", "Barrel.jpg", "CabinGear.jpg"};
  Rng rng(950);
  const float L = 7.0f;  // half length
  // The section: half width by height (y from 0 at the keel to 4.6 at the deck).
  auto halfWidth = [](float y) { return 4.3f * std::pow(Clamp01(y / 4.6f + 0.02f), 0.35f); };
  const int girth = 18;
  auto section = [&](float g, float inset) {  // g in [-1, 1]
    const float side = g < 0 ? -1.0f : 1.0f;
    const float y = 4.6f * std::fabs(g);
    return Vec3(0, y + inset * 0.6f * (1 - std::fabs(g)), side * (halfWidth(y) - inset));
  };
  MeshBuilder hull;
  {
    // Outer skin with ragged ends: every girth line ends at its own broken length.
    std::vector<float> endA(size_t(girth + 1)), endB(size_t(girth + 1));
    for (int k = 0; k <= girth; ++k) {
      endA[size_t(k)] = L - rng.Range(0.0f, 1.4f);
      endB[size_t(k)] = -L + rng.Range(0.0f, 1.4f);
    }
    const int stations = 10;
    for (int layer = 0; layer < 2; ++layer) {
      std::vector<std::vector<Vec3>> rows;
      std::vector<float> us;
      for (int i = 0; i <= stations; ++i) {
        const float t = float(i) / float(stations);
        std::vector<Vec3> row;
        for (int k = 0; k <= girth; ++k) {
          const float x = endB[size_t(k)] + (endA[size_t(k)] - endB[size_t(k)]) * t;
          Vec3 p = section(-1 + 2 * float(k) / float(girth), layer == 0 ? 0.0f : 0.18f);
          p.x = x;
          row.push_back(p);
        }
        rows.push_back(row);
        us.push_back(t * 3.5f);
      }
      const size_t first = hull.FaceCount();
      hull.Loft(rows, us, false, 0, 4, layer + 1);
      hull.OrientOutward(first, [layer](const Vec3& p) {
        const Vec3 axis(p.x, 2.8f, 0);
        return layer == 0 ? axis : p + (p - axis) * 0.5f;  // the inner skin faces inwards
      });
    }
    // The planking's broken edges: strips that join the two skins along each ragged end and
    // along the gunwales, seen from both sides, so that the hull has its thickness from outside.
    const size_t firstRim = hull.FaceCount();
    auto rim = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d) {  // a b on the outer skin, c d on the inner
      const uint32_t ia = hull.Add(a, a.x * 0.5f, 0.0f, 10), ib = hull.Add(b, b.x * 0.5f + 0.3f, 0.0f, 10);
      const uint32_t ic = hull.Add(c, b.x * 0.5f + 0.3f, 0.06f, 10), id = hull.Add(d, a.x * 0.5f, 0.06f, 10);
      hull.Quad(ia, ib, ic, id);
    };
    auto at = [&](int k, float x, float inset) {
      Vec3 p = section(-1 + 2 * float(k) / float(girth), inset);
      p.x = x;
      return p;
    };
    for (int k = 0; k < girth; ++k)
      for (const auto* end : {&endA, &endB}) {
        const float x0 = (*end)[size_t(k)], x1 = (*end)[size_t(k + 1)];
        rim(at(k, x0, 0), at(k + 1, x1, 0), at(k + 1, x1, 0.18f), at(k, x0, 0.18f));
      }
    for (const int k : {0, girth})
      for (int i = 0; i < stations; ++i) {
        const float x0 = endB[size_t(k)] + (endA[size_t(k)] - endB[size_t(k)]) * float(i) / float(stations);
        const float x1 = endB[size_t(k)] + (endA[size_t(k)] - endB[size_t(k)]) * float(i + 1) / float(stations);
        rim(at(k, x0, 0), at(k, x1, 0), at(k, x1, 0.18f), at(k, x0, 0.18f));
      }
    hull.AddBackSide(firstRim, 11);
  }
  hull.ComputeNormals();
  m.emd.meshes.push_back(hull.Build("hull", 0));

  MeshBuilder wood;
  // Ribs along the inner skin every 1.3 m, and the keelson.
  for (float x = -5.8f; x <= 5.9f; x += 1.3f)
    for (int k = 0; k < girth; ++k) {
      if (k == girth / 2 - 1 || k == girth / 2) continue;
      Vec3 a = section(-1 + 2 * float(k) / float(girth), 0.3f), b = section(-1 + 2 * float(k + 1) / float(girth), 0.3f);
      a.x = b.x = x;
      wood.Cylinder(a, b, 0.12f, 0.12f, 4, {0, 0}, {0.5f, 0.3f}, false);
    }
  wood.Box({-L + 0.5f, 0.25f, -0.25f}, {L - 0.5f, 0.6f, 0.25f}, 0.5f);
  // The hold's floor and the deck above with gaps and missing planks.
  wood.Box({-L + 1.0f, 0.6f, -2.6f}, {L - 1.0f, 0.7f, 2.6f}, 0.4f);
  for (int i = 0; i < 22; ++i) {
    const float x0 = -L + 0.8f + float(i) * 0.56f;
    if (i == 6 || i == 7 || i == 14) continue;  // missing planks: light falls through
    const float z0 = i % 4 == 1 ? -1.5f : -4.0f;
    wood.Box({x0, 4.45f, z0}, {x0 + 0.5f, 4.6f, 4.0f - (i % 3 == 0 ? 1.2f : 0.0f)}, 0.4f);
  }
  for (float x : {-4.0f, 0.0f, 4.0f}) wood.Box({x - 0.15f, 4.2f, -4.1f}, {x + 0.15f, 4.45f, 4.1f}, 0.4f);
  // A pillar.
  wood.Box({-0.15f, 0.7f, -0.15f}, {0.15f, 4.2f, 0.15f}, 0.4f);
  wood.ComputeNormals();
  m.emd.meshes.push_back(wood.Build("ribs", 1));

  MeshBuilder cargo;
  Crate(cargo, {-4.5f, 0.7f, -1.8f}, 1.0f, 0.1f);
  Crate(cargo, {-4.4f, 1.7f, -1.7f}, 0.8f, 0.4f);
  Crate(cargo, {-3.4f, 0.7f, -2.0f}, 0.9f, -0.2f);
  Crate(cargo, {3.5f, 0.7f, 1.8f}, 1.1f, 0.3f);
  Crate(cargo, {4.6f, 0.7f, 2.0f}, 0.8f, -0.1f);
  Crate(cargo, {2.0f, 0.7f, -2.2f}, 0.7f, 0.7f);
  cargo.ComputeNormals();
  m.emd.meshes.push_back(cargo.Build(std::string("cargo") + kInsideOnly, 2));

  MeshBuilder barrels;
  Barrel(barrels, {-1.8f, 0.7f, 2.0f}, 1.1f, 0.42f, false);
  Barrel(barrels, {-2.7f, 0.7f, 2.2f}, 1.1f, 0.42f, false);
  Barrel(barrels, {1.2f, 1.1f, 2.3f}, 1.0f, 0.38f, true);
  Barrel(barrels, {0.8f, 1.1f, -2.4f}, 1.0f, 0.38f, true);
  barrels.ComputeNormals();
  m.emd.meshes.push_back(barrels.Build(std::string("barrels") + kInsideOnly, 3));

  // Rope: a coil on the floor between the barrels, and a line over the crates fore.
  MeshBuilder rope;
  const float r = 0.03f;
  Tube(rope, CoilPath({-3.6f, 0.7f, 1.2f}, 0.5f, 0.36f, 4, r, 0.4f), r, 5, 0.6f, kRopeV0, kRopeV1);
  Tube(rope, SmoothPath({{-3.1f, 0.7f + r, 1.6f}, {-2.6f, 0.7f + r, 1.1f}, {-2.3f, 0.7f + r, 0.2f}, {-1.4f, 0.7f + r, -0.4f}}, 5), r, 5,
       0.6f, kRopeV0, kRopeV1);
  Tube(rope, SmoothPath({{-4.9f, 0.7f + r, -1.1f}, {-4.75f, 1.72f, -1.35f}, {-4.2f, 1.72f + r, -1.6f}, {-3.9f, 1.75f, -2.0f}, {-3.7f, 1.6f, -2.45f}}, 5),
       r, 5, 0.6f, kRopeV0, kRopeV1);
  rope.ComputeNormals();
  m.emd.meshes.push_back(rope.Build(std::string("rope") + kInsideOnly, 4));

  m.textures.push_back({"HoldHull.jpg", PlankPicture(960, {0.23f, 0.25f, 0.20f, 1}, {0.34f, 0.35f, 0.27f, 1}, {0.4f, 0.85f, 90})});
  m.textures.push_back({"HoldWood.jpg", PlankPicture(970, {0.29f, 0.27f, 0.20f, 1}, {0.41f, 0.37f, 0.27f, 1}, {0.6f, 0.5f, 30})});
  m.textures.push_back({"Barrel.jpg", BarrelPicture()});
  m.textures.push_back({"HoldCargo.jpg", PlankPicture(980, {0.39f, 0.36f, 0.27f, 1}, {0.50f, 0.46f, 0.34f, 1}, {0.55f, 0.3f, 10})});
  m.textures.push_back({"CabinGear.jpg", GearPicture()});
  return m;
}

}  // namespace content
