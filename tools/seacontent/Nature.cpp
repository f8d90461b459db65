// Rocks, stones and seaweed.
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "tools/seacontent/Anim.h"
#include "tools/seacontent/Mesh.h"
#include "tools/seacontent/Models.h"
#include "tools/seacontent/Noise.h"

namespace content {

namespace {

// Rocks, stones and plants stand in the drawing group that gets the moving caustics on its
// second texture stage (a picture of mean brightness about one half): their colours are
// painted brighter by this factor so that they keep the look of the sand around them.
constexpr float kCausticGain = 1.55f;

struct Ico {
  std::vector<Vec3> v;
  std::vector<std::array<uint32_t, 3>> f;
};

// A geodesic sphere: each of the icosahedron's 20 faces split into frequency^2 triangles.
Ico Icosphere(int frequency) {
  Ico s;
  const float t = (1 + std::sqrt(5.0f)) / 2;
  const Vec3 base[12] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                         {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  const uint32_t faces[20][3] = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                                 {11, 10, 2}, {10, 7, 6}, {7, 1, 8}, {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8},
                                 {3, 8, 9}, {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
  std::map<std::tuple<long, long, long>, uint32_t> index;
  auto vertex = [&](const Vec3& p) {
    const Vec3 q = Normalize(p);
    const auto key = std::make_tuple(std::lround(q.x * 1e5f), std::lround(q.y * 1e5f), std::lround(q.z * 1e5f));
    auto it = index.find(key);
    if (it != index.end()) return it->second;
    s.v.push_back(q);
    return index[key] = uint32_t(s.v.size() - 1);
  };
  const int n = frequency;
  for (const auto& f : faces) {
    const Vec3 a = base[f[0]], b = base[f[1]], c = base[f[2]];
    std::vector<std::vector<uint32_t>> grid(size_t(n + 1));
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= n - i; ++j)
        grid[size_t(i)].push_back(vertex(a + (b - a) * (float(i) / float(n)) + (c - a) * (float(j) / float(n))));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n - i; ++j) {
        s.f.push_back({grid[size_t(i)][size_t(j)], grid[size_t(i + 1)][size_t(j)], grid[size_t(i)][size_t(j + 1)]});
        if (j + 1 < n - i)
          s.f.push_back({grid[size_t(i + 1)][size_t(j)], grid[size_t(i + 1)][size_t(j + 1)], grid[size_t(i)][size_t(j + 1)]});
      }
  }
  // Front faces outward (clockwise from outside).
  for (auto& f : s.f) {
    const Vec3 nn = Cross(s.v[f[1]] - s.v[f[0]], s.v[f[2]] - s.v[f[0]]);
    if (Dot(nn, s.v[f[0]]) < 0) std::swap(f[1], f[2]);
  }
  return s;
}

std::vector<Vec3> SmoothNormals(const Ico& s) {
  std::vector<Vec3> n(s.v.size());
  for (const auto& f : s.f) {
    const Vec3 fn = Cross(s.v[f[1]] - s.v[f[0]], s.v[f[2]] - s.v[f[0]]);
    for (uint32_t k : f) n[k] += fn;
  }
  for (Vec3& x : n) x = Normalize(x);
  return n;
}

// Splits a displaced sphere into meshes by projection: faces that look up (top material) and
// the rest (side material), each vertex textured by the plane its face is projected on.
void ProjectedMeshes(const Ico& s, const std::vector<Vec3>& normals, float uvScale, int topMaterial, int sideMaterial,
                     const std::string& name, std::vector<EmdMesh>& out) {
  EmdMesh top, side;
  top.name = name + "_top";
  top.material = topMaterial;
  side.name = name + "_side";
  side.material = sideMaterial;
  std::map<std::pair<uint32_t, int>, uint32_t> topIdx, sideIdx;
  for (const auto& f : s.f) {
    const Vec3 fn = Normalize(Cross(s.v[f[1]] - s.v[f[0]], s.v[f[2]] - s.v[f[0]]));
    const bool isTop = topMaterial >= 0 && fn.y > 0.55f;
    const int axis = std::fabs(fn.y) >= std::fabs(fn.x) && std::fabs(fn.y) >= std::fabs(fn.z) ? 1
                     : (std::fabs(fn.x) >= std::fabs(fn.z) ? 0 : 2);
    EmdMesh& m = isTop ? top : side;
    auto& idx = isTop ? topIdx : sideIdx;
    std::array<uint32_t, 3> tri;
    for (int k = 0; k < 3; ++k) {
      const auto key = std::make_pair(f[size_t(k)], axis);
      auto it = idx.find(key);
      if (it == idx.end()) {
        const Vec3 p = s.v[f[size_t(k)]];
        Vec2 uv = axis == 1 ? Vec2{p.x, p.z} : (axis == 0 ? Vec2{p.z, -p.y} : Vec2{p.x, -p.y});
        uv.x *= uvScale;
        uv.y *= uvScale;
        m.positions.push_back(p);
        m.normals.push_back(normals[f[size_t(k)]]);
        m.uvs.push_back(uv);
        it = idx.emplace(key, uint32_t(m.positions.size() - 1)).first;
      }
      tri[size_t(k)] = it->second;
    }
    m.faces.push_back(tri);
    m.uvFaces.push_back(tri);
  }
  if (!side.faces.empty()) out.push_back(side);
  if (!top.faces.empty()) out.push_back(top);
}

// Meshes of one material joined into one, in the order of their first appearance: a rock of
// several lumps goes out in one call per picture, not one per lump and picture.
void JoinByMaterial(std::vector<EmdMesh>& meshes, const std::string& name) {
  std::vector<EmdMesh> joined;
  for (EmdMesh& m : meshes) {
    EmdMesh* into = nullptr;
    for (EmdMesh& j : joined) into = j.material == m.material ? &j : into;
    if (into == nullptr) {
      joined.push_back(std::move(m));
      EmdMesh& first = joined.back();
      first.name = name + (first.material == 0 ? "_side" : "_top");
      continue;
    }
    const uint32_t base = uint32_t(into->positions.size()), uvBase = uint32_t(into->uvs.size());
    into->positions.insert(into->positions.end(), m.positions.begin(), m.positions.end());
    into->normals.insert(into->normals.end(), m.normals.begin(), m.normals.end());
    into->uvs.insert(into->uvs.end(), m.uvs.begin(), m.uvs.end());
    for (auto f : m.faces) into->faces.push_back({f[0] + base, f[1] + base, f[2] + base});
    for (auto f : m.uvFaces) into->uvFaces.push_back({f[0] + uvBase, f[1] + uvBase, f[2] + uvBase});
  }
  meshes = std::move(joined);
}

Picture RockPicture(uint32_t seed, const Rgba& a, const Rgba& b, float algae) {
  const int n = 256;
  Picture pic(n, n);
  PeriodicNoise noise(seed);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float u = (float(x) + 0.5f) / float(n), v = (float(y) + 0.5f) / float(n);
      const float big = 0.5f + 0.5f * noise.Fbm(u, v, 3, 4);
      const float crust = noise.Ridged(u, v, 6, 4);
      const float grain = 0.5f + 0.5f * noise.Fbm(u, v, 48, 2);
      Rgba c = MixRgba(a, b, big);
      const float shade = 0.84f + 0.2f * crust + 0.12f * (grain - 0.5f);  // shallow cracks: the caustics add their own web
      c = {c.r * shade, c.g * shade, c.b * shade, 1};
      if (algae > 0) {
        const float g = Smooth(0.45f - 0.3f * algae, 0.7f - 0.3f * algae, 0.5f + 0.5f * noise.Fbm(u + 0.3f, v, 4, 4));
        // Olive turf, dark and dull as the water leaves it; the caustics give it its light.
        const Rgba weed = MixRgba(Rgba{0.25f, 0.31f, 0.15f, 1}, Rgba{0.35f, 0.39f, 0.19f, 1}, grain);
        c = MixRgba(c, weed, g * 0.75f);
        // Small encrusting spots of colour, their edges soft.
        const float spots = Smooth(0.38f, 0.48f, noise.Fbm(u, v, 32, 2));
        c = MixRgba(c, Rgba{0.62f, 0.40f, 0.42f, 1}, 0.5f * spots);
      }
      // Drawn in the caustic group, whose stage-1 picture halves the colour on average.
      pic.At(x, y) = {Clamp01(c.r * kCausticGain), Clamp01(c.g * kCausticGain), Clamp01(c.b * kCausticGain), c.a};
    }
  return pic;
}

}  // namespace

GeneratedModel MakeRock(int kind, bool far) {
  GeneratedModel m;
  const std::string base = "Rock" + std::to_string(kind + 1);
  m.name = far ? base + "Far" : base;
  const std::string side = base + "Side.jpg", top = base + "Top.jpg";
  m.emd.textures = {side, top};
  PeriodicNoise noise(uint32_t(100 + kind));
  // Lumps: centre, scale, subdivision.
  struct Lump {
    Vec3 c, s;
    int sub;
  };
  std::vector<Lump> lumps;
  if (kind == 0) {  // a tall pinnacle with a shoulder
    lumps = {{{0, 0.2f, 0}, {1.0f, 1.7f, 0.9f}, 6}, {{0.9f, -0.4f, 0.3f}, {0.8f, 0.8f, 0.7f}, 3}};
  } else if (kind == 1) {  // a long low ledge
    lumps = {{{0, 0, 0}, {2.0f, 0.6f, 1.1f}, 5}, {{-1.6f, -0.1f, 0.5f}, {0.8f, 0.5f, 0.7f}, 3}};
  } else {  // a cluster of boulders
    lumps = {{{0, 0, 0}, {1.1f, 1.0f, 1.0f}, 4}, {{1.3f, -0.2f, -0.4f}, {0.8f, 0.75f, 0.8f}, 3},
             {{-0.9f, -0.35f, 0.7f}, {0.7f, 0.6f, 0.7f}, 3}};
  }
  for (size_t li = 0; li < lumps.size(); ++li) {
    const Lump& l = lumps[li];
    // The far form: the same noise on a coarser sphere, so that its outline is the near one's.
    Ico s = Icosphere(far ? std::max(2, (l.sub + 1) / 2) : l.sub);
    const float o = float(li) * 7.1f + float(kind) * 3.3f;
    for (Vec3& p : s.v) {
      const Vec3 d = p;
      const float r = 1.0f + 0.38f * (noise.Ridged3(d.x * 1.4f + o, d.y * 1.4f, d.z * 1.4f, 4) - 0.5f) +
                      0.07f * noise.Fbm3(d.x * 5 + o, d.y * 5, d.z * 5, 3);
      Vec3 q = d * r;
      if (kind == 1) q.y += 0.12f * std::sin(q.x * 3.0f + q.z);  // layered ledge
      q = {q.x * l.s.x, q.y * l.s.y, q.z * l.s.z};
      q += l.c;
      if (q.y < -0.75f) q.y = -0.75f - 0.1f * (-0.75f - q.y);  // settles into the sand
      p = q;
    }
    // One picture per unit of the rock: a fine grain, and a fine caustic web, which is drawn
    // with the same coordinates.
    ProjectedMeshes(s, SmoothNormals(s), 1.0f, 1, 0, m.name + "_" + std::to_string(li), m.emd.meshes);
  }
  JoinByMaterial(m.emd.meshes, m.name);
  const Rgba greyBrown[3][2] = {{{0.56f, 0.50f, 0.44f, 1}, {0.66f, 0.58f, 0.48f, 1}},
                                {{0.60f, 0.52f, 0.42f, 1}, {0.50f, 0.46f, 0.42f, 1}},
                                {{0.52f, 0.48f, 0.46f, 1}, {0.64f, 0.54f, 0.42f, 1}}};
  if (far) return m;  // shares the near form's pictures
  // Turf on the sides too, in patches, so that the edge of the top faces does not show.
  m.textures.push_back({side, RockPicture(uint32_t(200 + kind), greyBrown[kind][0], greyBrown[kind][1], 0.3f)});
  m.textures.push_back({top, RockPicture(uint32_t(300 + kind), greyBrown[kind][0], greyBrown[kind][1], 0.65f)});
  return m;
}

GeneratedModel MakeStone(int kind) {
  GeneratedModel m;
  m.name = "Stone" + std::to_string(kind + 1);
  const std::string tex = m.name + ".jpg";
  m.emd.textures = {tex};
  PeriodicNoise noise(uint32_t(400 + kind));
  Ico s = Icosphere(3);
  const Vec3 scale = kind == 0 ? Vec3(1.0f, 0.72f, 0.85f) : Vec3(1.4f, 0.38f, 1.0f);
  for (Vec3& p : s.v) {
    const float r = 1.0f + (kind == 0 ? 0.06f : 0.12f) * noise.Fbm3(p.x * 2.2f, p.y * 2.2f, p.z * 2.2f, 3);
    p = p * r;
    p = {p.x * scale.x, p.y * scale.y, p.z * scale.z};
  }
  // Finer than on the rocks: a stone is small, and its caustic web should not be coarser than
  // the rock's beside it.
  ProjectedMeshes(s, SmoothNormals(s), 1.5f, -1, 0, m.name, m.emd.meshes);
  const Rgba a = kind == 0 ? Rgba{0.52f, 0.50f, 0.47f, 1} : Rgba{0.55f, 0.45f, 0.35f, 1};
  const Rgba b = kind == 0 ? Rgba{0.66f, 0.63f, 0.58f, 1} : Rgba{0.45f, 0.40f, 0.34f, 1};
  m.textures.push_back({tex, RockPicture(uint32_t(500 + kind), a, b, 0.0f)});
  return m;
}

namespace {

// A leaf texture with alpha: a blade along v with a wavy edge and a midrib.
Picture LeafPicture(uint32_t seed, int w, int h, const Rgba& base, const Rgba& tip, float width, float wave) {
  Picture pic(w, h);
  PeriodicNoise noise(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float u = (float(x) + 0.5f) / float(w), v = (float(y) + 0.5f) / float(h);
      // v = 0 at the tip, 1 at the base.
      const float along = 1 - v;
      float half = width * std::pow(std::sin(kPi * Clamp(0.04f + 0.96f * v, 0, 1)), 0.6f);
      half *= 1 + wave * std::sin(along * 60.0f + noise.Noise2(along * 8, 0.3f, 8, 8) * 3);
      const float d = std::fabs(u - 0.5f);
      const float inside = Smooth(half + 0.02f, half - 0.02f, d);
      Rgba c = MixRgba(base, tip, Smooth(0.2f, 1.0f, along));
      const float veins = 0.92f + 0.08f * std::sin(along * 140.0f + u * 10.0f);
      const float rib = Smooth(0.04f, 0.0f, d);
      c = MixRgba(c, Rgba{c.r * 0.7f, c.g * 0.75f, c.b * 0.6f, 1}, rib * 0.7f);
      const float mottle = 0.9f + 0.1f * noise.Fbm(u, v, 4, 3);
      c = {c.r * veins * mottle, c.g * veins * mottle, c.b * veins * mottle, inside};
      // A stem strip at the left edge (u < 0.06), opaque.
      if (u < 0.06f) c = {base.r * 0.8f, base.g * 0.8f, base.b * 0.7f, 1};
      pic.At(x, y) = {Clamp01(c.r * kCausticGain), Clamp01(c.g * kCausticGain), Clamp01(c.b * kCausticGain), c.a};
    }
  return pic;
}

// Sway of a chain of joints at rest along +y: cumulative small rotations about x and z.
EsaAnimation SwayAnimation(const std::vector<Vec3>& rest, uint32_t length, float amount) {
  return ChainAnimation(rest, length, 40, [rest, amount](int j, float phase, Vec3& pos, Quat& q) {
    Vec3 theta(0, 0, 0), p = rest[0];
    Quat prev;
    for (int i = 0; i <= j; ++i) {
      if (i > 0) p += Mat4::FromQuat(prev).Vector(rest[size_t(i)] - rest[size_t(i - 1)]);
      const float w = 2 * kPi * phase;
      const float k = float(i) / float(rest.size());
      theta += Vec3(amount * 0.5f * std::sin(w + 1.3f + 0.9f * k), 0, amount * std::sin(w - 1.1f * k)) * (0.4f + k);
      const float a = Length(theta);
      prev = a > 1e-6f ? AxisAngle(theta, a) : Quat{};
    }
    pos = p;
    q = prev;
  });
}

}  // namespace

GeneratedModel MakeKelp(bool far) {
  GeneratedModel m;
  m.name = "Kelp";
  m.animated = true;
  const std::string tex = "KelpLeaf.tga";
  m.emd.textures = {tex};
  Rng rng(600);
  const float H = 3.0f;
  MeshBuilder mb;
  // Several stems in a clump, each with blades along it.
  const int stems = 3;
  for (int s = 0; s < stems; ++s) {
    const float ang = 2 * kPi * float(s) / float(stems) + rng.Range(-0.3f, 0.3f);
    const Vec3 root(0.25f * std::cos(ang), 0, 0.25f * std::sin(ang));
    const float h = H * rng.Range(0.75f, 1.0f);
    const Vec3 lean(std::cos(ang) * 0.12f, 0, std::sin(ang) * 0.12f);
    // Seen from afar a stem is a three-sided stalk with every other blade, a third wider,
    // bending in two pieces.
    mb.Cylinder(root, root + Vec3(0, h, 0) + lean * h, 0.035f, 0.018f, far ? 3 : 5, {0.02f, 1.0f}, {0.04f, 0.0f}, false, s);
    const int blades = 8;
    for (int b = 0; b < blades; ++b) {
      const float t = 0.12f + 0.86f * float(b) / float(blades);
      const Vec3 at = root + (Vec3(0, h, 0) + lean * h) * t;
      const float dir = rng.Range(0, 2 * kPi);
      const Vec3 out(std::cos(dir), 0, std::sin(dir));
      const Vec3 side = Cross(out, Vec3(0, 1, 0));
      const float len = rng.Range(1.0f, 1.6f), wid = rng.Range(0.26f, 0.38f) * (far ? 1.3f : 1.0f);
      if (far && b % 2 == 1) continue;
      const size_t firstFace = mb.FaceCount();
      const uint32_t base = uint32_t(mb.VertexCount());
      const int segs = far ? 2 : 4;
      for (int i = 0; i <= segs; ++i) {
        const float a = float(i) / float(segs);
        // The blade rises out and then droops along its length.
        const Vec3 c = at + out * (len * a * 0.8f) + Vec3(0, len * (0.55f * a - 0.25f * a * a), 0);
        mb.Add(c - side * (wid * 0.5f), 0.0f, 1 - a, 100 + s * 20 + b);
        mb.Add(c + side * (wid * 0.5f), 1.0f, 1 - a, 100 + s * 20 + b);
      }
      for (int i = 0; i < segs; ++i) {
        const uint32_t p = base + uint32_t(2 * i);
        mb.Quad(p, p + 2, p + 3, p + 1);
      }
      mb.OrientOutward(firstFace, [](const Vec3& p) { return p - Vec3(0, 1, 0); });
      mb.AddBackSide(firstFace, 200 + s * 20 + b);
    }
  }
  mb.ComputeNormals();
  std::vector<Vec3> rest;
  std::vector<float> ys;
  for (int j = 0; j < 6; ++j) {
    rest.push_back({0, H * float(j) / 5.0f, 0});
    ys.push_back(H * float(j) / 5.0f);
  }
  m.emd.meshes.push_back(mb.Build("kelp", 0, 6, [ys](const Vec3& p) { return ChainWeights(ys, p.y); }));
  m.esa = SwayAnimation(rest, 4000, 0.05f);
  m.textures.push_back({tex, LeafPicture(601, 64, 256, {0.36f, 0.34f, 0.12f, 1}, {0.62f, 0.56f, 0.22f, 1}, 0.42f, 0.08f)});
  return m;
}

GeneratedModel MakeSeaGrass(bool far) {
  GeneratedModel m;
  m.name = "SeaGrass";
  m.animated = true;
  const std::string tex = "SeaGrass.tga";
  m.emd.textures = {tex};
  Rng rng(700);
  const float H = 1.4f;
  MeshBuilder mb;
  const int blades = 16;
  for (int b = 0; b < blades; ++b) {
    const float dir = rng.Range(0, 2 * kPi);
    const Vec3 out(std::cos(dir), 0, std::sin(dir));
    const Vec3 root = out * rng.Range(0.0f, 0.25f);
    const Vec3 side = Cross(out, Vec3(0, 1, 0));
    const float len = H * rng.Range(0.6f, 1.0f), bend = rng.Range(0.15f, 0.45f);
    // Seen from afar: every other blade, half as wide again, bending in two pieces.
    const float wid = rng.Range(0.07f, 0.11f) * (far ? 1.5f : 1.0f);
    if (far && b % 2 == 1) continue;
    const size_t firstFace = mb.FaceCount();
    const uint32_t base = uint32_t(mb.VertexCount());
    const int segs = far ? 2 : 4;
    for (int i = 0; i <= segs; ++i) {
      const float a = float(i) / float(segs);
      const Vec3 c = root + Vec3(0, len * a, 0) + out * (bend * len * a * a);
      const float w = wid * (1 - 0.5f * a);
      mb.Add(c - side * (w * 0.5f), 0.15f, 1 - a, 100 + b);
      mb.Add(c + side * (w * 0.5f), 0.85f, 1 - a, 100 + b);
    }
    for (int i = 0; i < segs; ++i) {
      const uint32_t p = base + uint32_t(2 * i);
      mb.Quad(p, p + 2, p + 3, p + 1);
    }
    const Vec3 o = out;
    mb.OrientOutward(firstFace, [o](const Vec3& p) { return p - o; });
    mb.AddBackSide(firstFace, 200 + b);
  }
  mb.ComputeNormals();
  std::vector<Vec3> rest;
  std::vector<float> ys;
  for (int j = 0; j < 4; ++j) {
    rest.push_back({0, H * float(j) / 3.0f, 0});
    ys.push_back(H * float(j) / 3.0f);
  }
  m.emd.meshes.push_back(mb.Build("grass", 0, 4, [ys](const Vec3& p) { return ChainWeights(ys, p.y); }));
  m.esa = SwayAnimation(rest, 3000, 0.07f);
  m.textures.push_back({tex, LeafPicture(701, 32, 256, {0.20f, 0.38f, 0.14f, 1}, {0.55f, 0.66f, 0.28f, 1}, 0.4f, 0.0f)});
  return m;
}

}  // namespace content
