// The small life on the sea floor: patches of stones with shells, starfish, sea urchins and
// coral heads, and beds of sea grass. Each is one model made of several parts, so that the
// scene map's 200 instances stretch further: still parts are merged as they are, swaying ones
// keep a copy of their skeleton each, whose clip starts at a phase of its own.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include "tools/seacontent/Mesh.h"
#include "tools/seacontent/Models.h"
#include "tools/seacontent/Noise.h"

namespace content {

namespace {

// Parts on the sea floor stand in the drawing group with the caustics on stage 1 (a picture
// of mean brightness about one half), painted brighter by this factor as the rocks are.
constexpr float kCausticGain = 1.55f;

}  // namespace

// Every animated part gets its own joints: bind' = P^-1 x bind and current' = current x P, P
// the part's placement.
GeneratedModel Compose(const std::string& name, const std::vector<Part>& parts) {
  GeneratedModel out;
  out.name = name;
  std::map<std::string, int> materials;
  uint32_t clipLength = 0;
  for (const Part& part : parts) {
    const GeneratedModel& g = *part.model;
    const Mat4 place = Mat4::Scale(part.scale) * Mat4::RotationY(part.yaw) * Mat4::Translation(part.offset);
    const Mat4 rot = Mat4::RotationY(part.yaw);
    const int jointBase = int(out.esa.joints.size());
    for (EmdMesh mesh : g.emd.meshes) {
      if (mesh.material >= 0) {
        const std::string& tex = g.emd.textures[size_t(mesh.material)];
        auto it = materials.find(tex);
        if (it == materials.end()) {
          it = materials.emplace(tex, int(out.emd.textures.size())).first;
          out.emd.textures.push_back(tex);
        }
        mesh.material = it->second;
      }
      for (Vec3& p : mesh.positions) p = place.Point(p);
      for (Vec3& n : mesh.normals) n = Normalize(rot.Vector(n));
      if (g.animated && !mesh.boneLinks.empty()) {
        std::vector<std::vector<std::pair<uint32_t, float>>> links(size_t(jointBase) + mesh.boneLinks.size());
        for (size_t j = 0; j < mesh.boneLinks.size(); ++j) links[size_t(jointBase) + j] = mesh.boneLinks[j];
        mesh.boneLinks = links;
      }
      mesh.name = name + "_" + mesh.name;
      out.emd.meshes.push_back(mesh);
    }
    for (const ModelTexture& t : g.textures) {
      bool known = false;
      for (const ModelTexture& o : out.textures) known = known || o.file == t.file;
      if (!known) out.textures.push_back(t);
    }
    if (!g.animated) continue;
    out.animated = true;
    clipLength = g.esa.clips[0].length;
    // P^-1 for a rotation about y and an offset (animated parts are not scaled).
    const Mat4 inverse = Mat4::Translation(-part.offset) * Mat4::RotationY(-part.yaw);
    const Quat turn = AxisAngle({0, 1, 0}, -part.yaw);  // FromQuat(Mul(turn, q)) = FromQuat(q) x Y(yaw)
    for (const EsaJoint& src : g.esa.joints) {
      EsaJoint j = src;
      j.parent = src.parent < 0 ? -1 : src.parent + jointBase;
      for (int32_t& c : j.children) c += jointBase;
      j.bind = inverse * src.bind;
      // The keys at equal spacing, shifted round the loop by the part's phase.
      const size_t keys = src.pos[0].size() - 1;  // the last repeats the first
      const size_t shift = size_t(std::lround(part.phase * float(keys))) % keys;
      for (size_t k = 0; k <= keys; ++k) {
        const size_t from = (k + shift) % keys;
        j.pos[0][k].p = rot.Point(src.pos[0][from].p) + part.offset;
        j.rot[0][k].q = Mul(turn, src.rot[0][from].q);
      }
      out.esa.joints.push_back(j);
    }
  }
  if (out.animated) out.esa.clips = {{0, clipLength}};
  return out;
}

GeneratedModel WithFarForm(GeneratedModel nearForm, const GeneratedModel& farForm, float depthPerHeight) {
  float lo = 1e30f, hi = -1e30f;
  for (const EmdMesh& m : nearForm.emd.meshes)
    for (const Vec3& p : m.positions) lo = std::min(lo, p.y), hi = std::max(hi, p.y);
  char d[32];
  std::snprintf(d, sizeof d, "%.1f", double((hi - lo) * depthPerHeight));
  for (EmdMesh& m : nearForm.emd.meshes) m.name += std::string("@near") + d;
  for (EmdMesh m : farForm.emd.meshes) {
    // The far form's materials by name in the near form's table.
    if (m.material >= 0) {
      const std::string& tex = farForm.emd.textures[size_t(m.material)];
      const auto it = std::find(nearForm.emd.textures.begin(), nearForm.emd.textures.end(), tex);
      m.material = int(it - nearForm.emd.textures.begin());
      if (it == nearForm.emd.textures.end()) nearForm.emd.textures.push_back(tex);
    }
    m.name += std::string("@far") + d;
    nearForm.emd.meshes.push_back(m);
  }
  return nearForm;
}

namespace {

// ---------------------------------------------------------------- still life
// One picture for all of it: shells (top left), starfish (top right), brain coral (bottom
// left), urchins and branching coral (bottom right, left and right halves).
const char kLifeTexture[] = "SeaLife.jpg";

struct Region {
  float u0, v0, u1, v1;
  Vec2 At(float a, float b) const { return {u0 + (u1 - u0) * Clamp01(a), v0 + (v1 - v0) * Clamp01(b)}; }
};
const Region kShell{0.02f, 0.02f, 0.48f, 0.48f}, kStar{0.52f, 0.02f, 0.98f, 0.48f}, kBrain{0.02f, 0.52f, 0.48f, 0.98f},
    kUrchin{0.52f, 0.52f, 0.73f, 0.98f}, kBranch{0.77f, 0.52f, 0.98f, 0.98f};

Picture LifePicture() {
  Picture pic(256, 256);
  PeriodicNoise noise(810);
  auto gain = [](Rgba c) { return Rgba{Clamp01(c.r * kCausticGain), Clamp01(c.g * kCausticGain), Clamp01(c.b * kCausticGain), 1}; };
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const float u = (float(x) + 0.5f) / 256.0f, v = (float(y) + 0.5f) / 256.0f;
      Rgba c;
      if (v < 0.5f && u < 0.5f) {  // shell: cream with brown bands along the whorl (b)
        const float b = (v - kShell.v0) / (kShell.v1 - kShell.v0), a = (u - kShell.u0) / (kShell.u1 - kShell.u0);
        c = {0.78f, 0.7f, 0.56f, 1};
        const float band = 0.5f + 0.5f * std::sin(b * 38.0f + 2.0f * noise.Fbm(a, b, 4, 2));
        c = MixRgba(c, Rgba{0.48f, 0.3f, 0.18f, 1}, 0.6f * Smooth(0.55f, 0.8f, band));
        c = MixRgba(c, Rgba{0.6f, 0.58f, 0.5f, 1}, 0.3f * Smooth(0.3f, 0.0f, a));
      } else if (v < 0.5f) {  // starfish: orange-red with pale bumps
        c = {0.78f, 0.32f, 0.16f, 1};
        const float bumps = noise.Noise2(u * 48, v * 48, 48, 48);
        c = MixRgba(c, Rgba{0.92f, 0.7f, 0.45f, 1}, Smooth(0.3f, 0.6f, bumps));
        c = MixRgba(c, Rgba{0.6f, 0.2f, 0.12f, 1}, 0.3f * Smooth(0.0f, -0.4f, bumps));
      } else if (u < 0.5f) {  // brain coral: meandering grooves
        const float m = noise.Fbm(u * 2, v * 2, 6, 3);
        const float groove = std::fabs(std::sin(m * 18.0f));
        c = MixRgba(Rgba{0.42f, 0.38f, 0.24f, 1}, Rgba{0.7f, 0.64f, 0.42f, 1}, Smooth(0.2f, 0.6f, groove));
        c = MixRgba(c, Rgba{0.46f, 0.5f, 0.3f, 1}, 0.3f * (0.5f + 0.5f * noise.Fbm(u, v, 4, 2)));
      } else if (u < 0.75f) {  // urchin: dark purple, lighter at the spine tips (b)
        const float b = (v - kUrchin.v0) / (kUrchin.v1 - kUrchin.v0);
        c = MixRgba(Rgba{0.16f, 0.08f, 0.16f, 1}, Rgba{0.34f, 0.22f, 0.36f, 1}, Smooth(0.5f, 1.0f, b));
      } else {  // branching coral: pink to pale tips
        const float b = (v - kBranch.v0) / (kBranch.v1 - kBranch.v0);
        c = MixRgba(Rgba{0.72f, 0.34f, 0.4f, 1}, Rgba{0.9f, 0.72f, 0.7f, 1}, Smooth(0.5f, 1.0f, b));
        c = MixRgba(c, Rgba{0.6f, 0.3f, 0.34f, 1}, 0.2f * (0.5f + 0.5f * noise.Noise2(u * 32, v * 32, 32, 32)));
      }
      pic.At(x, y) = gain(c);
    }
  return pic;
}

// A cone shell on its side: a lathe whose whorls show as bulges, along +x.
void Shell(MeshBuilder& mb, const Mat4& at, float length, int group) {
  std::vector<Vec2> profile;
  const int n = 6;
  for (int i = 0; i <= n; ++i) {
    const float t = float(i) / float(n);
    const float r = length * 0.34f * std::pow(std::sin(kPi * std::min(1.0f, 0.08f + t)), 0.8f) * (1 - 0.6f * t) *
                    (1 + 0.12f * std::sin(t * 22.0f));
    profile.push_back({std::max(0.002f, r), length * t});
  }
  const size_t first = mb.VertexCount();
  mb.Lathe(profile, {0, 0, 0}, 6, {kShell.u0, kShell.v0}, {kShell.u1, kShell.v1}, group);
  // Lie it down (its axis along x) and place it.
  Mat4 lie;
  lie.m[0][0] = 0, lie.m[0][1] = -1, lie.m[1][0] = 1, lie.m[1][1] = 0;
  mb.Transform(first, lie * Mat4::Translation({0, length * 0.22f, 0}) * at);
}

// A starfish: five arms from a raised centre, flat below.
void Starfish(MeshBuilder& mb, const Mat4& at, float radius, int group) {
  const size_t firstV = mb.VertexCount(), firstF = mb.FaceCount();
  const int arms = 5, per = 3;  // points per arm edge
  const int ringN = arms * per * 2;
  const uint32_t centre = mb.Add({0, radius * 0.22f, 0}, (kStar.u0 + kStar.u1) / 2, (kStar.v0 + kStar.v1) / 2, group);
  std::vector<uint32_t> mid, rim;
  for (int k = 0; k < ringN; ++k) {
    const float a = 2 * kPi * float(k) / float(ringN);
    const float arm = 0.5f + 0.5f * std::cos(a * float(arms));
    const float r = radius * (0.3f + 0.7f * std::pow(arm, 2.2f));
    const float cu = std::cos(a), su = std::sin(a);
    const Vec2 uvm = kStar.At(0.5f + 0.25f * cu, 0.5f + 0.25f * su), uvr = kStar.At(0.5f + 0.48f * cu, 0.5f + 0.48f * su);
    mid.push_back(mb.Add({r * 0.5f * cu, radius * (0.12f + 0.06f * arm), r * 0.5f * su}, uvm.x, uvm.y, group));
    rim.push_back(mb.Add({r * cu, radius * 0.02f, r * su}, uvr.x, uvr.y, group));
  }
  for (int k = 0; k < ringN; ++k) {
    const int k1 = (k + 1) % ringN;
    mb.Tri(centre, mid[size_t(k)], mid[size_t(k1)]);
    mb.Quad(mid[size_t(k)], rim[size_t(k)], rim[size_t(k1)], mid[size_t(k1)]);
  }
  mb.OrientOutward(firstF, [](const Vec3& p) { return Vec3(p.x * 0.5f, -1, p.z * 0.5f); });
  mb.Transform(firstV, at);
}

// A sea urchin: a squashed ball with spines, each a thin three-sided pyramid.
void Urchin(MeshBuilder& mb, const Mat4& at, float radius, uint32_t seed, int group) {
  const size_t firstV = mb.VertexCount();
  std::vector<Vec2> profile;
  for (int i = 0; i <= 5; ++i) {
    const float t = float(i) / 5.0f, a = -0.5f * kPi + kPi * t;
    profile.push_back({std::max(0.001f, radius * std::cos(a)), radius * 0.8f * (std::sin(a) + 0.6f)});
  }
  mb.Lathe(profile, {0, 0, 0}, 7, {kUrchin.u0, kUrchin.v0}, {kUrchin.u1, kUrchin.v0 + 0.1f}, group);
  Rng r(seed);
  for (int s = 0; s < 22; ++s) {
    const float th = r.Range(0, 2 * kPi), ph = std::asin(r.Range(-0.3f, 1.0f));
    const Vec3 d(std::cos(ph) * std::cos(th), std::sin(ph), std::cos(ph) * std::sin(th));
    const Vec3 base = Vec3(d.x * radius, radius * 0.8f * (d.y + 0.6f), d.z * radius) * 0.95f;
    const Vec3 tip = base + d * (radius * r.Range(0.9f, 1.4f));
    const Vec3 side = Normalize(Cross(d, std::fabs(d.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0)));
    const Vec3 side2 = Cross(d, side);
    const float w = radius * 0.07f;
    const size_t first = mb.FaceCount();
    const uint32_t t = mb.Add(tip, (kUrchin.u0 + kUrchin.u1) / 2, kUrchin.v1, group + 1 + s);
    uint32_t b[3];
    for (int k = 0; k < 3; ++k) {
      const float a = 2 * kPi * float(k) / 3.0f;
      b[k] = mb.Add(base + (side * std::cos(a) + side2 * std::sin(a)) * w, kUrchin.u0 + 0.05f * float(k), kUrchin.v0 + 0.3f,
                    group + 1 + s);
    }
    for (int k = 0; k < 3; ++k) mb.Tri(t, b[k], b[(k + 1) % 3]);
    mb.OrientOutward(first, [base](const Vec3&) { return base; });
  }
  mb.Transform(firstV, at);
}

// A brain coral head: a dome with a lumpy outline.
void BrainCoral(MeshBuilder& mb, const Mat4& at, float radius, uint32_t seed, int group) {
  const size_t firstV = mb.VertexCount();
  PeriodicNoise noise(seed);
  std::vector<std::vector<Vec3>> rows;
  std::vector<float> us;
  const int around = 10, rings = 4;
  for (int i = 0; i <= rings; ++i) {
    const float t = float(i) / float(rings), a = 0.5f * kPi * t;
    std::vector<Vec3> ring;
    for (int k = 0; k < around; ++k) {
      const float th = 2 * kPi * float(k) / float(around);
      const float lump = 1 + 0.12f * noise.Noise3(std::cos(th) * 1.5f, t * 2, std::sin(th) * 1.5f);
      const float r = radius * lump * std::max(0.02f, std::cos(a) * 1.05f);
      ring.push_back({r * std::cos(th), radius * 0.75f * std::sin(a) - radius * 0.12f, r * std::sin(th)});
    }
    rows.push_back(ring);
    us.push_back(kBrain.u0 + (kBrain.u1 - kBrain.u0) * t);
  }
  const size_t first = mb.FaceCount();
  mb.Loft(rows, us, true, kBrain.v0, kBrain.v1, group);
  mb.OrientOutward(first, [](const Vec3& p) { return Vec3(0, p.y - 0.5f, 0); });
  mb.Transform(firstV, at);
}

// Branching coral: a few tapered arms forking upwards from one base.
void BranchCoral(MeshBuilder& mb, const Mat4& at, float height, uint32_t seed, int group) {
  const size_t firstV = mb.VertexCount();
  Rng r(seed);
  std::function<void(Vec3, Vec3, float, int)> branch = [&](Vec3 a, Vec3 dir, float len, int depth) {
    const Vec3 b = a + dir * len;
    // Two levels: the arms from the base (depth 1), their forks (depth 0), paler at the tips.
    const float level = float(1 - depth), span = kBranch.v1 - kBranch.v0;
    const float ra = height * 0.05f * std::pow(0.7f, level), rb = ra * 0.65f;
    mb.Cylinder(a, b, ra, rb, 5, {kBranch.u0, kBranch.v0 + span * level / 2}, {kBranch.u1, kBranch.v0 + span * (level + 1) / 2},
                depth == 0, group + depth);
    if (depth == 0) return;
    for (int k = 0; k < 2; ++k) {
      const float th = r.Range(0, 2 * kPi);
      const Vec3 d = Normalize(dir + Vec3(std::cos(th), 0, std::sin(th)) * r.Range(0.35f, 0.7f));
      branch(b, d, len * r.Range(0.6f, 0.8f), depth - 1);
    }
  };
  for (int k = 0; k < 3; ++k) {
    const float th = 2 * kPi * float(k) / 3.0f + r.Range(-0.4f, 0.4f);
    branch({0, -0.03f * height, 0}, Normalize(Vec3(0.35f * std::cos(th), 1, 0.35f * std::sin(th))), height * 0.5f, 1);
  }
  mb.Transform(firstV, at);
}

Mat4 PlaceAt(float x, float z, float yaw, float y = 0) { return Mat4::RotationY(yaw) * Mat4::Translation({x, y, z}); }

}  // namespace

GeneratedModel MakeFloorPatch(int kind) {
  static const GeneratedModel stones[2] = {MakeStone(0), MakeStone(1)};
  Rng r(uint32_t(820 + kind));
  // Stones half sunk in the sand, in a loose group.
  std::vector<Part> parts;
  const int nStones = 2 + kind % 2;
  for (int i = 0; i < nStones; ++i) {
    const float a = 2 * kPi * float(i) / float(nStones) + r.Range(-0.5f, 0.5f), d = r.Range(0.6f, 1.6f);
    const float s = r.Range(0.22f, 0.45f);
    parts.push_back({&stones[(i + kind) % 2], r.Range(0, 2 * kPi), {d * std::cos(a), -0.25f * s, d * std::sin(a)}, s});
  }
  GeneratedModel m = Compose("FloorPatch" + std::to_string(kind + 1), parts);
  // The life among them, one mesh on the life picture.
  MeshBuilder mb;
  int group = 100;
  auto spot = [&](float rmin, float rmax) {
    const float a = r.Range(0, 2 * kPi), d = r.Range(rmin, rmax);
    return Vec2{d * std::cos(a), d * std::sin(a)};
  };
  for (int i = 0; i < 2 + kind % 2; ++i) {
    const Vec2 p = spot(0.3f, 1.9f);
    Shell(mb, PlaceAt(p.x, p.y, r.Range(0, 2 * kPi)), r.Range(0.22f, 0.34f), group);
    group += 10;
  }
  for (int i = 0; i < 1 + (kind == 1); ++i) {
    const Vec2 p = spot(0.5f, 1.8f);
    Starfish(mb, PlaceAt(p.x, p.y, r.Range(0, 2 * kPi)), r.Range(0.22f, 0.3f), group);
    group += 10;
  }
  for (int i = 0; i < 2 + (kind == 2); ++i) {
    const Vec2 p = spot(0.4f, 2.0f);
    Urchin(mb, PlaceAt(p.x, p.y, r.Range(0, 2 * kPi)), r.Range(0.1f, 0.14f), uint32_t(830 + 10 * kind + i), group);
    group += 60;
  }
  {
    const Vec2 p = spot(0.8f, 1.6f);
    if (kind == 1)
      BranchCoral(mb, PlaceAt(p.x, p.y, r.Range(0, 2 * kPi)), r.Range(0.75f, 0.9f), uint32_t(840 + kind), group);
    else
      BrainCoral(mb, PlaceAt(p.x, p.y, r.Range(0, 2 * kPi)), r.Range(0.45f, 0.65f), uint32_t(840 + kind), group);
    group += 10;
  }
  if (kind == 2) {
    const Vec2 p = spot(1.2f, 2.0f);
    BranchCoral(mb, PlaceAt(p.x, p.y, r.Range(0, 2 * kPi)), 0.7f, uint32_t(850 + kind), group);
  }
  mb.ComputeNormals();
  m.emd.textures.push_back(kLifeTexture);
  m.emd.meshes.push_back(mb.Build(m.name + "_life", int(m.emd.textures.size() - 1)));
  m.textures.push_back({kLifeTexture, LifePicture()});
  // Stones and shells a span across: nothing is left of them to see beyond 40 units (28 at
  // detail 1), where they are a few pixels wide in the fog.
  for (EmdMesh& mesh : m.emd.meshes) mesh.name += "@near40";
  return m;
}

GeneratedModel MakeSeaGrassBed(bool far) {
  static const GeneratedModel nearGrass = MakeSeaGrass(), farGrass = MakeSeaGrass(true);
  const GeneratedModel& grass = far ? farGrass : nearGrass;
  // Three tufts a little apart, each turned its own way and swaying a third of a clip after
  // the one before.
  const std::vector<Part> parts = {{&grass, 0.0f, {0, 0, 0}, 1, 0.0f},
                                   {&grass, 2.1f, {0.75f, 0, 0.35f}, 1, 0.33f},
                                   {&grass, 4.2f, {0.2f, 0, -0.7f}, 1, 0.67f}};
  return Compose("SeaGrassBed", parts);
}

}  // namespace content
