// The sailing ship: a brig of about 30 m on deck, lofted hull with keel and rudder, deck,
// two masts with yards, a bowsprit, rigging lines and sails that billow in a slow swell.
// File units are metres; the waterline is y = 0, the bow points to +x.
#include <cmath>

#include "tools/seacontent/Anim.h"
#include "tools/seacontent/Mesh.h"
#include "tools/seacontent/Models.h"
#include "tools/seacontent/Noise.h"

namespace content {

namespace {

constexpr float kLength = 30.0f, kBeam = 8.5f, kDraught = 3.8f;

float HalfBeam(float s) {  // s: -1 stern .. 1 bow
  if (s >= 0) return 0.5f * kBeam * (1 - std::pow(s, 2.4f));
  return 0.5f * kBeam * (1 - 0.45f * std::pow(-s, 3.0f));
}
float Sheer(float s) { return 2.3f + 1.1f * s * s + (s > 0 ? 0.4f * s : 0.6f * -s); }
float KeelDepth(float s) {
  float d = kDraught * (1 - 0.08f * s * s);
  if (s > 0.7f) d *= 1 - std::pow((s - 0.7f) / 0.3f, 2.0f) * 0.75f;  // the forefoot rises
  return d;
}
float HullX(float s) { return 0.5f * kLength * s; }

// A point of the hull's skin: station s, girth g in [-1, 1] (port sheer .. keel .. starboard sheer).
Vec3 HullPoint(float s, float g) {
  const float side = g < 0 ? -1.0f : 1.0f;
  const float e = std::fabs(g);  // 0 keel, 1 sheer
  const float d = KeelDepth(s), top = Sheer(s);
  const float y = -d + (top + d) * e;
  float w;
  if (y <= 0) {
    const float eta = (y + d) / d;  // 0 keel, 1 waterline
    w = HalfBeam(s) * std::pow(Clamp01(eta), 0.42f);
  } else {
    const float above = y / top;
    w = HalfBeam(s) * (1 - 0.07f * above * above);  // tumblehome
  }
  w = std::max(w, 0.08f);
  return {HullX(s), y, side * w};
}

Picture HullPicture() {
  const int n = 512;
  Picture pic(n, n);
  PeriodicNoise noise(801);
  Rng rng(802);
  std::vector<float> butts(64);
  for (float& b : butts) b = rng.Uniform();
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float u = (float(x) + 0.5f) / float(n), v = (float(y) + 0.5f) / float(n);
      // v: 0 at the sheer (y = 4.4 m) to 1 at the keel (y = -4.4 m); the waterline at 0.5.
      const float hy = 4.4f - 8.8f * v;
      const float plankH = 0.32f;
      const float row = hy / plankH;
      const int ri = int(std::floor(row));
      const float inRow = row - float(ri);
      const float butt = butts[size_t(ri & 63)];
      const float bu = u * 4 - std::floor(u * 4 + butt) + butt;  // four planks per tile in length
      const float grain = 0.5f + 0.5f * noise.Fbm(u * 1, v, 16, 3);
      const float seam = Smooth(0.0f, 0.08f, inRow) * Smooth(1.0f, 0.92f, inRow) * Smooth(0.0f, 0.01f, std::fabs(bu - butt));
      Rgba c;
      if (hy > 0.05f) {
        c = MixRgba(Rgba{0.20f, 0.15f, 0.11f, 1}, Rgba{0.28f, 0.21f, 0.15f, 1}, grain);
        if (hy > 1.3f && hy < 1.95f) {  // the ochre band along the gun deck, with ports
          c = MixRgba(Rgba{0.72f, 0.55f, 0.22f, 1}, Rgba{0.62f, 0.46f, 0.18f, 1}, grain);
          const float pu = u * 8 - std::floor(u * 8);
          if (pu > 0.35f && pu < 0.65f && hy > 1.4f && hy < 1.85f) c = {0.08f, 0.07f, 0.06f, 1};
        }
        if (hy > 3.9f) c = {0.16f, 0.12f, 0.09f, 1};  // the rail
      } else {
        // Copper sheathing gone green: plates of slightly different tone, streaks of patina,
        // weed and barnacles towards the keel.
        const float pu = u * 16, pv = row * 1.0f;
        const int pi = int(std::floor(pu + 0.5f * float(ri & 1))), pj = ri;
        const uint32_t hsh = uint32_t(pi * 73856093) ^ uint32_t(pj * 19349663);
        const float tone = 0.86f + 0.22f * float(hsh % 1000u) / 1000.0f;
        const float edge = std::min(std::fabs(pu + 0.5f * float(ri & 1) - std::floor(pu + 0.5f * float(ri & 1) + 0.5f)),
                                    std::fabs(pv - std::floor(pv + 0.5f)));
        const float patina = Smooth(0.35f, 0.65f, 0.5f + 0.5f * noise.Fbm(u * 1.0f, v, 6, 4));
        c = MixRgba(Rgba{0.55f, 0.38f, 0.22f, 1}, Rgba{0.30f, 0.50f, 0.40f, 1}, 0.45f + 0.55f * patina);
        const float streak = 0.5f + 0.5f * noise.Fbm(u * 1.0f, v * 0.125f, 32, 2);
        c = MixRgba(c, Rgba{0.22f, 0.34f, 0.26f, 1}, 0.35f * streak * Smooth(0.55f, 1.0f, v));
        const float weed = Smooth(0.5f, 0.8f, 0.5f + 0.5f * noise.Fbm(u, v, 4, 4)) * Smooth(0.6f, 0.95f, v);
        c = MixRgba(c, Rgba{0.24f, 0.32f, 0.15f, 1}, weed * 0.7f);
        const float k = tone * (edge < 0.04f ? 0.7f : 1.0f);
        c = {c.r * k, c.g * k, c.b * k, 1};
        const float barn = noise.Fbm(u * 1.0f, v, 64, 1);
        if (barn > 0.55f && v > 0.7f) c = {0.70f, 0.68f, 0.60f, 1};
        if (hy > -0.15f) c = {0.85f, 0.82f, 0.74f, 1};  // a pale boot-topping line
      }
      const float s = 0.72f + 0.28f * seam;
      pic.At(x, y) = {c.r * s, c.g * s, c.b * s, 1};
    }
  return pic;
}

Picture WoodPicture() {
  const int n = 256;
  Picture pic(n, n);
  PeriodicNoise noise(803);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float u = (float(x) + 0.5f) / float(n), v = (float(y) + 0.5f) / float(n);
      Rgba c;
      if (v < 0.75f) {
        const float grain = 0.5f + 0.5f * noise.Fbm(u * 0.25f, v, 4, 4);
        const float lines = 0.85f + 0.15f * std::sin((u + 0.05f * noise.Fbm(u, v, 2, 2)) * 2 * kPi * 24);
        c = MixRgba(Rgba{0.50f, 0.36f, 0.22f, 1}, Rgba{0.64f, 0.48f, 0.30f, 1}, grain);
        const float plank = std::fabs(u * 6 - std::floor(u * 6 + 0.5f));
        c = {c.r * lines * (plank < 0.03f ? 0.5f : 1.0f), c.g * lines * (plank < 0.03f ? 0.5f : 1.0f),
             c.b * lines * (plank < 0.03f ? 0.5f : 1.0f), 1};
      } else {  // tarred rope
        const float twist = 0.8f + 0.2f * std::sin((u * 20 + v * 40) * 2 * kPi);
        c = {0.16f * twist, 0.13f * twist, 0.10f * twist, 1};
      }
      pic.At(x, y) = c;
    }
  return pic;
}

Picture SailPicture() {
  const int w = 256, h = 256;
  Picture pic(w, h);
  PeriodicNoise noise(804);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float u = (float(x) + 0.5f) / float(w), v = (float(y) + 0.5f) / float(h);
      Rgba c = MixRgba(Rgba{0.86f, 0.82f, 0.70f, 1}, Rgba{0.74f, 0.70f, 0.60f, 1}, 0.5f + 0.5f * noise.Fbm(u, v, 3, 4));
      const float seam = std::fabs(u * 10 - std::floor(u * 10 + 0.5f));
      if (seam < 0.04f) c = {c.r * 0.86f, c.g * 0.85f, c.b * 0.82f, 1};
      if (std::fabs(v - 0.18f) < 0.008f || std::fabs(v - 0.3f) < 0.008f) c = {c.r * 0.8f, c.g * 0.8f, c.b * 0.78f, 1};
      if (u < 0.02f || u > 0.98f || v < 0.02f || v > 0.98f) c = {c.r * 0.8f, c.g * 0.78f, c.b * 0.72f, 1};
      const float stain = Smooth(0.55f, 0.8f, 0.5f + 0.5f * noise.Fbm(u + 0.5f, v, 2, 3)) * v;
      c = MixRgba(c, Rgba{0.58f, 0.54f, 0.44f, 1}, stain * 0.5f);
      pic.At(x, y) = c;
    }
  return pic;
}

}  // namespace

GeneratedModel MakeShip() {
  GeneratedModel m;
  m.name = "Ship";
  m.animated = true;
  m.emd.textures = {"ShipHull.jpg", "ShipWood.jpg", "ShipSail.jpg"};

  // Hull skin.
  MeshBuilder hull;
  {
    const int stations = 28, girth = 20;
    std::vector<std::vector<Vec3>> rows;
    std::vector<float> us;
    for (int i = 0; i <= stations; ++i) {
      const float t = float(i) / float(stations);
      const float s = -1 + 2 * t;
      std::vector<Vec3> row;
      for (int k = 0; k <= girth; ++k) row.push_back(HullPoint(s, -1 + 2 * float(k) / float(girth)));
      rows.push_back(row);
      us.push_back(HullX(s) / 7.5f);
    }
    const size_t first = hull.FaceCount();
    hull.Loft(rows, us, false, 0, 1, 1);
    // Texture v by height (sheer band at the top, keel at the bottom).
    for (size_t i = 0; i < hull.VertexCount(); ++i) {
      auto& vx = hull.At(uint32_t(i));
      vx.uv.y = (4.4f - vx.p.y) / 8.8f;
    }
    hull.OrientOutward(first, [](const Vec3& p) { return Vec3(p.x, p.y * 0.5f, 0); });
    hull.AddBackSide(first, 2);
    // Transom: a fan over the stern section.
    const uint32_t c = hull.Add({HullX(-1), 1.0f, 0}, 0.5f, (4.4f - 1.0f) / 8.8f, 3);
    const size_t tf = hull.FaceCount();
    for (int k = 0; k < girth; ++k) {
      const Vec3 a = HullPoint(-1, -1 + 2 * float(k) / float(girth)), b = HullPoint(-1, -1 + 2 * float(k + 1) / float(girth));
      const uint32_t ia = hull.Add(a, 0.5f + a.z / 8, (4.4f - a.y) / 8.8f, 3), ib = hull.Add(b, 0.5f + b.z / 8, (4.4f - b.y) / 8.8f, 3);
      hull.Tri(c, ia, ib);
    }
    hull.OrientOutward(tf, [](const Vec3& p) { return p + Vec3(1, 0, 0); });
    hull.AddBackSide(tf, 4);
  }
  hull.ComputeNormals();
  m.emd.meshes.push_back(hull.Build("hull", 0));

  // Wood: deck, keel, rudder, masts, yards, bowsprit, rigging.
  MeshBuilder wood;
  {
    // Deck: a grid between the sides at deck height.
    const int n = 24;
    std::vector<std::vector<Vec3>> rows;
    std::vector<float> us;
    for (int i = 0; i <= n; ++i) {
      const float s = -0.98f + 1.94f * float(i) / float(n);
      const float y = Sheer(s) - 0.9f;
      // Width of the hull at the deck height.
      const float w = HalfBeam(s) * (1 - 0.07f * (y / Sheer(s)) * (y / Sheer(s))) * 0.97f;
      rows.push_back({{HullX(s), y, -w}, {HullX(s), y, 0}, {HullX(s), y, w}});
      us.push_back(HullX(s) / 6);
    }
    const size_t first = wood.FaceCount();
    wood.Loft(rows, us, false, 0, 0.7f, 1);
    wood.OrientOutward(first, [](const Vec3& p) { return p - Vec3(0, 1, 0); });
    wood.AddBackSide(first, 2);
    wood.Box({-14.0f, -kDraught - 0.45f, -0.16f}, {12.8f, -kDraught + 0.1f, 0.16f}, 0.25f);
    wood.Box({-15.7f, -kDraught + 0.2f, -0.12f}, {-14.8f, 2.0f, 0.12f}, 0.25f);
    const float deckMain = Sheer(-0.2f) - 0.9f, deckFore = Sheer(0.4f) - 0.9f;
    struct Mast {
      float x, deck, height;
    } masts[2] = {{6.0f, deckFore, 22.0f}, {-3.0f, deckMain, 25.0f}};
    for (const Mast& ms : masts) {
      wood.Cylinder({ms.x, ms.deck - 0.5f, 0}, {ms.x - 0.6f, ms.deck + ms.height, 0}, 0.34f, 0.12f, 8, {0, 0.1f},
                    {4, 0.6f});
      const float yardH[3] = {0.38f, 0.64f, 0.86f};
      const float yardL[3] = {17.0f, 13.0f, 9.0f};
      for (int k = 0; k < 3; ++k) {
        const float y = ms.deck + ms.height * yardH[k];
        const float x = ms.x - 0.6f * yardH[k] + 0.3f;
        wood.Cylinder({x, y, -yardL[k] / 2}, {x, y, yardL[k] / 2}, 0.14f, 0.14f, 6, {0, 0.2f}, {3, 0.4f});
      }
      // Shrouds: from below the lowest yard to the hull side, four each side.
      for (int side = -1; side <= 1; side += 2)
        for (int k = 0; k < 4; ++k) {
          const float sx = ms.x - 1.5f + 1.0f * float(k);
          const float hw = HalfBeam(sx / (0.5f * kLength)) * 1.02f;
          wood.Cylinder({ms.x - 0.2f, ms.deck + ms.height * 0.36f, 0.25f * float(side)},
                        {sx, Sheer(sx / (0.5f * kLength)), hw * float(side)}, 0.04f, 0.04f, 3, {0, 0.8f}, {1, 0.95f}, false);
        }
    }
    // Bowsprit rising forward at about 30 degrees, and the stays.
    const Vec3 bowRoot{13.0f, Sheer(0.87f) - 0.3f, 0};
    const Vec3 bowTip = bowRoot + Vec3(std::cos(0.52f), std::sin(0.52f), 0) * 10.0f;
    wood.Cylinder(bowRoot, bowTip, 0.25f, 0.1f, 6, {0, 0.2f}, {3, 0.5f});
    wood.Cylinder({6.0f - 0.6f * 0.9f, deckFore + 22.0f * 0.9f, 0}, bowTip, 0.05f, 0.05f, 3, {0, 0.8f}, {1, 0.95f}, false);
    wood.Cylinder({-3.0f - 0.6f * 0.9f, deckMain + 25.0f * 0.9f, 0}, {6.0f - 0.3f, deckFore + 22.0f * 0.7f, 0}, 0.05f, 0.05f, 3,
                  {0, 0.8f}, {1, 0.95f}, false);
    wood.Cylinder({-3.0f - 0.6f * 0.7f, deckMain + 25.0f * 0.7f, 0}, {-14.5f, Sheer(-0.97f), 0}, 0.05f, 0.05f, 3,
                  {0, 0.8f}, {1, 0.95f}, false);
  }
  wood.ComputeNormals();
  m.emd.meshes.push_back(wood.Build("rigging", 1));

  // Sails: one joint that stays (0) and one per sail that swells it forward.
  MeshBuilder sails;
  std::vector<Vec3> sailCentres;
  std::vector<std::pair<size_t, size_t>> sailVertexRanges;
  {
    const float deckMain = Sheer(-0.2f) - 0.9f, deckFore = Sheer(0.4f) - 0.9f;
    struct Mast {
      float x, deck, height;
    } masts[2] = {{6.0f, deckFore, 22.0f}, {-3.0f, deckMain, 25.0f}};
    const float yardH[3] = {0.38f, 0.64f, 0.86f};
    const float yardL[3] = {17.0f, 13.0f, 9.0f};
    for (const Mast& ms : masts)
      for (int k = 0; k < 3; ++k) {
        const float topY = ms.deck + ms.height * yardH[k] - 0.15f;
        const float botY = k == 0 ? ms.deck + 2.2f : ms.deck + ms.height * yardH[k - 1] + 0.2f;
        const float topW = yardL[k] * 0.46f, botW = (k == 0 ? yardL[0] * 0.5f : yardL[k - 1] * 0.47f);
        const float x0 = ms.x - 0.6f * yardH[k] + 0.55f;
        const size_t firstV = sails.VertexCount(), firstF = sails.FaceCount();
        const int nu = 8, nv = 6;
        for (int i = 0; i <= nv; ++i)
          for (int j = 0; j <= nu; ++j) {
            const float a = float(j) / float(nu), b = float(i) / float(nv);  // b: 0 top, 1 foot
            const float w = topW + (botW - topW) * b;
            const float belly = 1.3f * std::sin(kPi * a) * std::sin(kPi * (0.15f + 0.85f * b));
            const float y = topY + (botY - topY) * b;
            sails.Add({x0 + belly, y, -w + 2 * w * a}, a, b, 1);
          }
        for (int i = 0; i < nv; ++i)
          for (int j = 0; j < nu; ++j) {
            const uint32_t p = uint32_t(firstV) + uint32_t(i * (nu + 1) + j);
            sails.Quad(p, p + 1, p + uint32_t(nu) + 2, p + uint32_t(nu) + 1);
          }
        const float cx = x0;
        sails.OrientOutward(firstF, [cx](const Vec3& p) { return Vec3(cx - 2, p.y, p.z); });
        sails.AddBackSide(firstF, 2);
        sailCentres.push_back({x0 + 1.0f, (topY + botY) / 2, 0});
        sailVertexRanges.push_back({firstV, sails.VertexCount()});
      }
    // The jib, between the fore-stay and the bowsprit.
    const Vec3 bowRoot{13.0f, Sheer(0.87f) - 0.3f, 0};
    const Vec3 tip = bowRoot + Vec3(std::cos(0.52f), std::sin(0.52f), 0) * 9.0f;
    const Vec3 head{6.0f - 0.6f * 0.8f, deckFore + 22.0f * 0.8f, 0};
    const Vec3 foot{12.0f, Sheer(0.8f) + 1.0f, 0};
    const size_t firstV = sails.VertexCount(), firstF = sails.FaceCount();
    const int n = 6;
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= n - i; ++j) {
        const float a = float(j) / float(n), b = float(i) / float(n);
        const Vec3 p = foot + (tip - foot) * a + (head - foot) * b;
        const float belly = 3.0f * a * b * (1 - a - b) * 1.4f;
        sails.Add(p + Vec3(0, 0, belly), a, 1 - b, 3);
      }
    auto idx = [&](int i, int j) {
      int k = 0;
      for (int r = 0; r < i; ++r) k += n - r + 1;
      return uint32_t(firstV) + uint32_t(k + j);
    };
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n - i; ++j) {
        sails.Tri(idx(i, j), idx(i, j + 1), idx(i + 1, j));
        if (j + 1 < n - i) sails.Tri(idx(i, j + 1), idx(i + 1, j + 1), idx(i + 1, j));
      }
    sails.OrientOutward(firstF, [](const Vec3& p) { return p - Vec3(0, 0, 1); });
    sails.AddBackSide(firstF, 4);
    sailCentres.push_back((head + tip + foot) * (1.0f / 3) + Vec3(0, 0, 0.8f));
    sailVertexRanges.push_back({firstV, sails.VertexCount()});
  }
  sails.ComputeNormals();
  const int joints = 1 + int(sailCentres.size());
  // Weights: each sail vertex to its sail's joint by how far it is from the sail's edges.
  std::vector<int> sailOf(sails.VertexCount(), -1);
  for (size_t s = 0; s < sailVertexRanges.size(); ++s)
    for (size_t v = sailVertexRanges[s].first; v < sailVertexRanges[s].second; ++v) sailOf[v] = int(s);
  // The back sides were added after each range; find their sail by the nearest centre.
  EmdMesh sailMesh = sails.Build("sails", 2);
  sailMesh.boneLinks.assign(size_t(joints), {});
  for (size_t v = 0; v < sailMesh.positions.size(); ++v) {
    const Vec3 p = sailMesh.positions[v];
    int best = 0;
    float bd = 1e30f;
    for (size_t s = 0; s < sailCentres.size(); ++s) {
      const float d = Length(p - sailCentres[s]);
      if (d < bd) bd = d, best = int(s);
    }
    const Vec2 uv = sailMesh.uvs[v];
    const float w = best == int(sailCentres.size()) - 1 ? Clamp01(4 * uv.x * (1 - uv.y) * 1.2f)
                                                        : std::sin(kPi * uv.x) * std::sin(kPi * Clamp01(0.1f + 0.9f * uv.y));
    sailMesh.boneLinks[0].push_back({uint32_t(v), 1 - w});
    sailMesh.boneLinks[size_t(best + 1)].push_back({uint32_t(v), w});
  }
  m.emd.meshes.push_back(sailMesh);

  std::vector<Vec3> rest{{0, 0, 0}};
  for (const Vec3& c : sailCentres) rest.push_back(c);
  m.esa = ChainAnimation(rest, 6000, 40, [rest](int j, float phase, Vec3& pos, Quat& q) {
    q = Quat{};
    pos = rest[size_t(j)];
    if (j == 0) return;
    const float w = 2 * kPi * phase;
    const float swell = 0.55f * std::sin(w + 0.7f * float(j)) + 0.2f * std::sin(2 * w + 1.9f * float(j));
    const bool jib = j == int(rest.size()) - 1;
    pos += jib ? Vec3(0, 0, 0.6f * swell) : Vec3(0.7f * swell, 0.05f * swell, 0.15f * swell);
  });
  // The sail joints sit inside a chain only for the file's hierarchy: all are children of 0.
  for (size_t j = 1; j < m.esa.joints.size(); ++j) {
    m.esa.joints[j].parent = 0;
    m.esa.joints[j].children.clear();
  }
  m.esa.joints[0].children.clear();
  for (size_t j = 1; j < m.esa.joints.size(); ++j) m.esa.joints[0].children.push_back(int32_t(j));

  m.textures.push_back({"ShipHull.jpg", HullPicture()});
  m.textures.push_back({"ShipWood.jpg", WoodPicture()});
  m.textures.push_back({"ShipSail.jpg", SailPicture()});
  m.waterline = 0;
  return m;
}

}  // namespace content
