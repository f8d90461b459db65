// The wreck's interiors as the camera flies through them: the aft cabin (planked room with a
// broken opening in its front wall and a hole in its ceiling, a table, chairs, barrels, crates
// and a lantern) and the hold (a broken-off hull section open at both ends, ribs, a deck with
// gaps, and cargo). File units are metres.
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

// The lantern's panes, clouded and filmed with algae, in a corroded frame.
Picture LanternPicture() {
  const int n = 64;
  Picture pic(n, n);
  PeriodicNoise noise(930);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float u = (float(x) + 0.5f) / float(n), v = (float(y) + 0.5f) / float(n);
      const float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
      const float film = 0.5f + 0.5f * noise.Fbm(u, v, 4, 3);
      Rgba glass = MixRgba(Rgba{0.66f, 0.64f, 0.46f, 1}, Rgba{0.42f, 0.42f, 0.30f, 1}, Smooth(0.0f, 0.5f, d));
      glass = MixRgba(glass, Rgba{0.30f, 0.36f, 0.20f, 1}, Smooth(0.4f, 0.8f, film) * 0.7f);
      if (u < 0.08f || u > 0.92f || v < 0.08f || v > 0.92f)
        glass = MixRgba(Rgba{0.20f, 0.21f, 0.18f, 1}, Rgba{0.28f, 0.38f, 0.32f, 1}, Smooth(0.5f, 0.8f, film));  // verdigris
      pic.At(x, y) = glass;
    }
  return pic;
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

void Crate(MeshBuilder& mb, const Vec3& c, float s, float turn) {
  const size_t first = mb.VertexCount();
  mb.Box({-s / 2, 0, -s / 2}, {s / 2, s, s / 2}, 1.0f / s * 0.5f);
  mb.Transform(first, Mat4::RotationY(turn) * Mat4::Translation(c));
}

}  // namespace

GeneratedModel MakeCabin() {
  GeneratedModel m;
  m.name = "Cabin";
  m.emd.textures = {"CabinWall.jpg", "CabinProps.jpg", "Barrel.jpg", "Lantern.jpg"};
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
  // Table and two chairs.
  props.Box({-1.4f, 0.78f, -0.6f}, {0.4f, 0.86f, 0.6f}, 0.6f);
  for (float lx : {-1.3f, 0.3f})
    for (float lz : {-0.5f, 0.5f}) props.Box({lx - 0.05f, 0, lz - 0.05f}, {lx + 0.05f, 0.78f, lz + 0.05f}, 0.6f);
  for (float cz : {-1.1f, 1.1f}) {
    props.Box({-0.8f, 0.44f, cz - 0.22f}, {-0.35f, 0.5f, cz + 0.22f}, 0.6f);
    props.Box({-0.8f, 0.5f, cz + (cz > 0 ? 0.16f : -0.22f)}, {-0.35f, 1.0f, cz + (cz > 0 ? 0.22f : -0.16f)}, 0.6f);
    for (float lx : {-0.76f, -0.39f})
      for (float lz : {-0.18f, 0.18f}) props.Box({lx - 0.03f, 0, cz + lz - 0.03f}, {lx + 0.03f, 0.44f, cz + lz + 0.03f}, 0.6f);
  }
  Crate(props, {-3.2f, 0, -2.3f}, 0.9f, 0.2f);
  Crate(props, {-3.3f, 0.9f, -2.2f}, 0.6f, -0.3f);
  Crate(props, {2.6f, 0, 2.3f}, 0.8f, 0.5f);
  // A chest against the back wall.
  props.Box({-3.9f, 0, 0.6f}, {-3.2f, 0.6f, 1.8f}, 0.6f);
  props.ComputeNormals();
  m.emd.meshes.push_back(props.Build("props", 1));

  MeshBuilder barrels;
  Barrel(barrels, {-3.3f, 0, 2.3f}, 1.0f, 0.38f, false);
  Barrel(barrels, {-2.5f, 0, 2.5f}, 1.0f, 0.38f, false);
  Barrel(barrels, {2.2f, 0.33f, -2.3f}, 0.9f, 0.33f, true);
  barrels.ComputeNormals();
  m.emd.meshes.push_back(barrels.Build("barrels", 2));

  MeshBuilder lantern;
  lantern.Box({-0.6f, 1.55f, -0.15f}, {-0.3f, 1.95f, 0.15f}, 3.3f);
  lantern.Cylinder({-0.45f, 1.95f, 0}, {-0.45f, H - 0.2f, 0}, 0.015f, 0.015f, 4, {0.05f, 0.05f}, {0.05f, 0.1f}, false);
  lantern.ComputeNormals();
  m.emd.meshes.push_back(lantern.Build("lantern", 3));

  m.textures.push_back({"CabinWall.jpg", PlankPicture(910, {0.27f, 0.26f, 0.20f, 1}, {0.40f, 0.37f, 0.28f, 1}, {0.55f, 0.55f, 24})});
  m.textures.push_back({"CabinProps.jpg", PlankPicture(920, {0.36f, 0.33f, 0.24f, 1}, {0.48f, 0.44f, 0.32f, 1}, {0.6f, 0.3f, 12})});
  m.textures.push_back({"Barrel.jpg", BarrelPicture()});
  m.textures.push_back({"Lantern.jpg", LanternPicture()});
  return m;
}

GeneratedModel MakeHold() {
  GeneratedModel m;
  m.name = "Hold";
  m.emd.textures = {"HoldHull.jpg", "HoldWood.jpg", "HoldCargo.jpg", "Barrel.jpg"};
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
  m.emd.meshes.push_back(cargo.Build("cargo", 2));

  MeshBuilder barrels;
  Barrel(barrels, {-1.8f, 0.7f, 2.0f}, 1.1f, 0.42f, false);
  Barrel(barrels, {-2.7f, 0.7f, 2.2f}, 1.1f, 0.42f, false);
  Barrel(barrels, {1.2f, 1.1f, 2.3f}, 1.0f, 0.38f, true);
  Barrel(barrels, {0.8f, 1.1f, -2.4f}, 1.0f, 0.38f, true);
  barrels.ComputeNormals();
  m.emd.meshes.push_back(barrels.Build("barrels", 3));

  m.textures.push_back({"HoldHull.jpg", PlankPicture(960, {0.23f, 0.25f, 0.20f, 1}, {0.34f, 0.35f, 0.27f, 1}, {0.4f, 0.85f, 90})});
  m.textures.push_back({"HoldWood.jpg", PlankPicture(970, {0.29f, 0.27f, 0.20f, 1}, {0.41f, 0.37f, 0.27f, 1}, {0.6f, 0.5f, 30})});
  m.textures.push_back({"Barrel.jpg", BarrelPicture()});
  m.textures.push_back({"HoldCargo.jpg", PlankPicture(980, {0.39f, 0.36f, 0.27f, 1}, {0.50f, 0.46f, 0.34f, 1}, {0.55f, 0.3f, 10})});
  return m;
}

}  // namespace content
