// Fish and the shark: bodies lofted along a spine of elliptical rings, thin double-sided
// fins, skinned to a chain of joints along the spine, with a swimming clip in which a wave
// travels towards the tail.
#include <cmath>
#include <functional>

#include "tools/seacontent/Anim.h"
#include "tools/seacontent/Mesh.h"
#include "tools/seacontent/Models.h"
#include "tools/seacontent/Noise.h"

namespace content {

namespace {

struct FinSpec {
  // A fin as a grid over (a along the base, b out from the body); point(a, b) gives it.
  std::function<Vec3(float a, float b)> point;
  int na = 5, nb = 4;
};

struct FishSpec {
  std::string name;
  float length = 1;        // nose at +length/2, tail tip at -length/2
  float depth = 0.4f;      // body height / length
  float width = 0.16f;     // body width / length
  float bodyEnd = 0.82f;   // the body ends (peduncle) at this fraction of the length
  float peduncle = 0.09f;  // height at the peduncle / length
  float tallest = 0.33f;   // where the body is tallest, as a fraction of the body
  int rings = 12, around = 10, joints = 8;
  float amplitude = 0.10f;  // lateral tail swing / length
  float waves = 1.0f;       // wave lengths along the body
  uint32_t clip = 960;
  int texW = 256, texH = 256;
  uint32_t seed = 1;
  std::function<Rgba(float s, float top, float side, const Vec3& p)> bodyColour;
  std::function<Rgba(float a, float b)> finColour;
  std::vector<FinSpec> fins;
  Vec3 eye{0, 0, 0};
  float eyeRadius = 0.03f;
};

struct Body {
  const FishSpec& f;
  float Height(float s) const {  // s: fraction of the whole length from the nose
    const float t = Clamp01(s / f.bodyEnd);
    const float a = std::log(0.5f) / std::log(f.tallest);
    const float bulge = std::pow(std::max(0.0f, std::sin(kPi * std::pow(t, a))), 0.8f);
    const float nose = std::sqrt(std::max(0.0f, 1 - std::pow(1 - std::min(t / 0.14f, 1.0f), 2.0f)));
    const float h = f.peduncle + (f.depth - f.peduncle) * bulge;
    return f.length * h * (0.25f + 0.75f * nose);
  }
  float Width(float s) const {
    const float t = Clamp01(s / f.bodyEnd);
    return Height(s) * (f.width / f.depth) * (1.0f - 0.45f * t);
  }
  float X(float s) const { return f.length * (0.5f - s); }
  Vec3 Point(float s, float phi) const {
    const float h = Height(s), w = Width(s);
    const float c = std::cos(phi), sn = std::sin(phi);
    // A fuller belly: the lower half a little deeper.
    const float y = c >= 0 ? 0.5f * h * c : 0.5f * h * c * 1.08f;
    return {X(s), y, 0.5f * w * sn};
  }
};

float BodyU(const FishSpec& f, float s) { return 0.02f + s / f.bodyEnd * 0.68f; }

GeneratedModel BuildFish(const FishSpec& f) {
  GeneratedModel m;
  m.name = f.name;
  m.animated = true;
  const Body body{f};
  const std::string tex = f.name + ".jpg";
  m.emd.textures.push_back(tex);

  MeshBuilder mb;
  // Rings, denser at the nose.
  std::vector<std::vector<Vec3>> rows;
  std::vector<float> us;
  for (int r = 0; r <= f.rings; ++r) {
    const float t = float(r) / float(f.rings);
    const float s = f.bodyEnd * (0.004f + 0.996f * (0.5f * t + 0.5f * t * t));
    std::vector<Vec3> ring;
    for (int k = 0; k < f.around; ++k) ring.push_back(body.Point(s, 2 * kPi * float(k) / float(f.around)));
    rows.push_back(ring);
    us.push_back(BodyU(f, s));
  }
  size_t first = mb.FaceCount();
  mb.Loft(rows, us, true, 0.0f, 1.0f, 1);
  mb.OrientOutward(first, [&](const Vec3& p) { return Vec3(p.x, 0, 0); });
  // Nose and tail caps.
  {
    const float s0 = f.bodyEnd * 0.004f;
    const uint32_t tip = mb.Add({body.X(0) + 0.002f * f.length, 0, 0}, BodyU(f, 0), 0.5f, 1);
    first = mb.FaceCount();
    for (int k = 0; k < f.around; ++k) {
      const uint32_t a = mb.Add(rows[0][size_t(k)], BodyU(f, s0), float(k) / float(f.around), 1);
      const uint32_t b = mb.Add(rows[0][size_t((k + 1) % f.around)], BodyU(f, s0), float(k + 1) / float(f.around), 1);
      mb.Tri(tip, a, b);
    }
    mb.OrientOutward(first, [&](const Vec3&) { return Vec3(body.X(0) - 0.05f * f.length, 0, 0); });
    const Vec3 endc{body.X(f.bodyEnd), 0, 0};
    const uint32_t c = mb.Add(endc, BodyU(f, f.bodyEnd), 0.5f, 2);
    first = mb.FaceCount();
    for (int k = 0; k < f.around; ++k) {
      const uint32_t a = mb.Add(rows.back()[size_t(k)], BodyU(f, f.bodyEnd), 0.5f, 2);
      const uint32_t b = mb.Add(rows.back()[size_t((k + 1) % f.around)], BodyU(f, f.bodyEnd), 0.5f, 2);
      mb.Tri(c, a, b);
    }
    mb.OrientOutward(first, [&](const Vec3&) { return endc + Vec3(0.05f * f.length, 0, 0); });
  }
  // Fins: grids, both sides.
  int group = 10;
  for (const FinSpec& fin : f.fins) {
    const uint32_t base = uint32_t(mb.VertexCount());
    for (int i = 0; i <= fin.na; ++i)
      for (int j = 0; j <= fin.nb; ++j) {
        const float a = float(i) / float(fin.na), b = float(j) / float(fin.nb);
        mb.Add(fin.point(a, b), 0.74f + 0.24f * a, 0.04f + 0.92f * b, group);
      }
    first = mb.FaceCount();
    for (int i = 0; i < fin.na; ++i)
      for (int j = 0; j < fin.nb; ++j) {
        const uint32_t p = base + uint32_t(i * (fin.nb + 1) + j);
        mb.Quad(p, p + 1, p + uint32_t(fin.nb) + 2, p + uint32_t(fin.nb) + 1);
      }
    // Front side faces +z (or up for horizontal fins): make it consistent, then add the back.
    mb.OrientOutward(first, [](const Vec3& p) { return p - Vec3(0, 0.0f, 1.0f); });
    mb.AddBackSide(first, group + 1);
    group += 2;
  }
  mb.ComputeNormals();

  // Joints along the spine from the head (joint 0) to the tail.
  std::vector<Vec3> rest;
  std::vector<float> coords;  // ascending x for weights: from the tail to the head
  for (int j = 0; j < f.joints; ++j) {
    const float s = 0.12f + (0.97f - 0.12f) * float(j) / float(f.joints - 1);
    rest.push_back({body.X(s), 0, 0});
  }
  for (int j = f.joints - 1; j >= 0; --j) coords.push_back(rest[size_t(j)].x);
  const int J = f.joints;
  auto weights = [&](const Vec3& p) {
    Weights w = ChainWeights(coords, p.x);
    for (auto& x : w) x.first = J - 1 - x.first;
    return w;
  };
  m.emd.meshes.push_back(mb.Build(f.name, 0, J, weights));

  // Swimming: lateral offset z = A(s) sin(2 pi (waves s - phase)); each joint turned along the
  // curve's tangent. The head swings a little, the tail most.
  const float L = f.length;
  auto lateral = [&](float s, float phase) {
    const float amp = f.amplitude * L * (0.12f + 0.88f * s * s);
    return amp * std::sin(2 * kPi * (f.waves * s - phase));
  };
  m.esa = ChainAnimation(rest, f.clip, 40, [&](int j, float phase, Vec3& pos, Quat& q) {
    const float s = 0.5f - rest[size_t(j)].x / L;
    const float ds = 0.01f;
    const float z = lateral(s, phase);
    const float dzdx = -(lateral(s + ds, phase) - lateral(s - ds, phase)) / (2 * ds * L);
    pos = {rest[size_t(j)].x, 0, z};
    q = YawTowards(1, dzdx);
  });

  // Texture: body region painted from points on the body, fin region from the fin colour.
  Picture pic(f.texW, f.texH);
  for (int y = 0; y < f.texH; ++y)
    for (int x = 0; x < f.texW; ++x) {
      const float u = (float(x) + 0.5f) / float(f.texW), v = (float(y) + 0.5f) / float(f.texH);
      if (u < 0.72f) {
        const float s = Clamp((u - 0.02f) / 0.68f, 0, 1) * f.bodyEnd;
        const float phi = 2 * kPi * v;
        const Vec3 p = body.Point(s, phi);
        Rgba c = f.bodyColour(s, std::cos(phi), std::sin(phi), p);
        // Eyes on both sides.
        for (int side = -1; side <= 1; side += 2) {
          const Vec3 e{f.eye.x, f.eye.y, f.eye.z * float(side)};
          const float d = Length(p - e) / f.eyeRadius;
          if (d < 1.0f) {
            const Rgba iris{0.75f, 0.62f, 0.25f, 1}, pupil{0.04f, 0.04f, 0.05f, 1};
            c = MixRgba(c, iris, Smooth(1.0f, 0.85f, d));
            c = MixRgba(c, pupil, Smooth(0.68f, 0.55f, d));
            if (Length(p - (e + Vec3(0.3f, 0.35f, 0) * f.eyeRadius)) < 0.18f * f.eyeRadius) c = {0.85f, 0.85f, 0.85f, 1};
          }
        }
        pic.At(x, y) = c;
      } else {
        pic.At(x, y) = f.finColour(Clamp((u - 0.74f) / 0.24f, 0, 1), Clamp((v - 0.04f) / 0.92f, 0, 1));
      }
    }
  m.textures.push_back({tex, pic});
  return m;
}

// Fin helpers: points relative to the body surface.
FinSpec TailFin(const Body& b, float span, float fork, float upperExtra = 0) {
  const FishSpec& f = b.f;
  return {[&b, span, fork, upperExtra, &f](float a, float bb) {
            const float s0 = f.bodyEnd - 0.03f;
            const float vert = bb * 2 - 1;  // -1 bottom lobe, 1 top lobe
            const float tipS = 1.0f - (vert < 0 ? upperExtra * 0.35f * std::fabs(vert) : 0.0f);
            const float edgeS = tipS - fork * std::pow(1 - std::fabs(vert), 1.3f);
            const float s = s0 + (edgeS - s0) * a;
            const float hBase = b.Height(s0) * 0.45f;
            const float hTip = 0.5f * span * f.length * (vert > 0 ? 1 + upperExtra : 1 - upperExtra);
            const float h = hBase + (hTip - hBase) * std::pow(a, 0.8f);
            return Vec3(b.X(s), vert * h, 0);
          },
          4, 4};
}

FinSpec TopFin(const Body& b, float s0, float s1, float height, float sweep, bool bottom = false) {
  return {[&b, s0, s1, height, sweep, bottom](float a, float bb) {
            const float s = s0 + (s1 - s0) * a + sweep * bb * bb;
            const float base = 0.5f * b.Height(s0 + (s1 - s0) * a) * (bottom ? 1.05f : 0.97f);
            const float profile = std::sin(kPi * std::pow(a, 0.7f)) * (1 - 0.3f * a);
            const float y = base + height * b.f.length * profile * bb;
            return Vec3(b.X(s), bottom ? -y : y, 0);
          },
          5, 2};
}

FinSpec SideFin(const Body& b, float s, float len, float width, float droop, float side) {
  return {[&b, s, len, width, droop, side](float a, float bb) {
            const float L = b.f.length;
            const Vec3 root = b.Point(s, kPi * (side > 0 ? 0.62f : 1.38f)) * 0.9f;
            const Vec3 along = Normalize(Vec3(-0.6f, -droop, 1.0f * side));
            const Vec3 across = Normalize(Vec3(1.0f, 0.15f, 0.0f));
            const float w = width * L * (1 - 0.7f * bb);
            return root + along * (len * L * bb) + across * (w * (a - 0.5f - 0.35f * bb));
          },
          2, 2};
}

Rgba FinRays(float a, float b, const Rgba& base, const Rgba& edge) {
  const float rays = 0.85f + 0.15f * std::cos(a * 2 * kPi * 9);
  Rgba c = MixRgba(base, edge, Smooth(0.7f, 1.0f, b));
  return {c.r * rays, c.g * rays, c.b * rays, 1};
}

}  // namespace

GeneratedModel MakeYellowTang() {
  static FishSpec f;
  f = FishSpec{};
  f.name = "FishTang";
  f.depth = 0.58f;
  f.width = 0.16f;
  f.bodyEnd = 0.8f;
  f.peduncle = 0.11f;
  f.tallest = 0.4f;
  f.amplitude = 0.09f;
  f.seed = 11;
  f.eye = {0.5f - 0.12f, 0.07f, 0.045f};
  f.eyeRadius = 0.035f;
  static PeriodicNoise noise(11);
  f.bodyColour = [](float s, float top, float, const Vec3& p) {
    Rgba c{0.98f, 0.80f, 0.10f, 1};
    c = MixRgba(c, Rgba{0.85f, 0.62f, 0.05f, 1}, 0.35f * Smooth(0.2f, 1.0f, top));
    c = MixRgba(c, Rgba{1.0f, 0.90f, 0.45f, 1}, 0.4f * Smooth(-0.3f, -1.0f, top));
    // The white scalpel spine near the tail.
    if (std::fabs(s - 0.74f) < 0.025f && std::fabs(top) < 0.22f) c = {0.95f, 0.95f, 0.88f, 1};
    const float mottle = noise.Fbm3(p.x * 18, p.y * 18, p.z * 18, 3);
    return Rgba{c.r * (0.94f + 0.06f * mottle), c.g * (0.94f + 0.06f * mottle), c.b, 1};
  };
  f.finColour = [](float a, float b) {
    return FinRays(a, b, {0.97f, 0.78f, 0.12f, 1}, {0.88f, 0.60f, 0.08f, 1});
  };
  static Body body{f};
  f.fins = {TailFin(body, 0.42f, 0.03f), TopFin(body, 0.18f, 0.74f, 0.16f, 0.04f),
            TopFin(body, 0.42f, 0.74f, 0.14f, 0.04f, true), SideFin(body, 0.24f, 0.14f, 0.06f, 0.2f, 1),
            SideFin(body, 0.24f, 0.14f, 0.06f, 0.2f, -1)};
  return BuildFish(f);
}

GeneratedModel MakeSnapper() {
  static FishSpec f;
  f = FishSpec{};
  f.name = "FishSnapper";
  f.depth = 0.34f;
  f.width = 0.15f;
  f.bodyEnd = 0.8f;
  f.peduncle = 0.08f;
  f.tallest = 0.3f;
  f.amplitude = 0.11f;
  f.seed = 12;
  f.eye = {0.5f - 0.09f, 0.045f, 0.035f};
  f.eyeRadius = 0.028f;
  static PeriodicNoise noise(12);
  f.bodyColour = [](float s, float top, float, const Vec3& p) {
    Rgba c = MixRgba(Rgba{0.96f, 0.72f, 0.68f, 1}, Rgba{0.86f, 0.22f, 0.24f, 1}, Smooth(-0.7f, 0.5f, top));
    // Faint yellow lines along the flank and a lateral line.
    const float stripes = 0.5f + 0.5f * std::sin((p.y / 0.34f) * 2 * kPi * 5.0f + s * 3);
    c = MixRgba(c, Rgba{0.98f, 0.76f, 0.35f, 1}, 0.22f * stripes * Smooth(0.9f, 0.0f, std::fabs(top)));
    if (std::fabs(top - (0.35f - 0.4f * s)) < 0.03f) c = MixRgba(c, Rgba{0.6f, 0.15f, 0.18f, 1}, 0.6f);
    const float scales = 0.93f + 0.07f * noise.Fbm3(p.x * 40, p.y * 40, p.z * 40, 2);
    return Rgba{c.r * scales, c.g * scales, c.b * scales, 1};
  };
  f.finColour = [](float a, float b) {
    return FinRays(a, b, {0.90f, 0.35f, 0.32f, 1}, {0.75f, 0.15f, 0.2f, 1});
  };
  static Body body{f};
  f.fins = {TailFin(body, 0.34f, 0.09f), TopFin(body, 0.24f, 0.62f, 0.09f, 0.05f),
            TopFin(body, 0.52f, 0.70f, 0.08f, 0.04f, true), SideFin(body, 0.22f, 0.15f, 0.05f, 0.25f, 1),
            SideFin(body, 0.22f, 0.15f, 0.05f, 0.25f, -1)};
  return BuildFish(f);
}

GeneratedModel MakeClownfish() {
  static FishSpec f;
  f = FishSpec{};
  f.name = "FishClown";
  f.depth = 0.38f;
  f.width = 0.2f;
  f.bodyEnd = 0.82f;
  f.peduncle = 0.13f;
  f.tallest = 0.35f;
  f.amplitude = 0.09f;
  f.seed = 13;
  f.eye = {0.5f - 0.1f, 0.05f, 0.05f};
  f.eyeRadius = 0.035f;
  f.bodyColour = [](float s, float top, float, const Vec3&) {
    Rgba c = MixRgba(Rgba{1.0f, 0.55f, 0.12f, 1}, Rgba{0.95f, 0.40f, 0.05f, 1}, Smooth(-0.5f, 0.8f, top));
    const float bands[3] = {0.2f, 0.47f, 0.77f};
    const float widths[3] = {0.045f, 0.05f, 0.03f};
    for (int i = 0; i < 3; ++i) {
      const float bend = bands[i] - 0.03f * top;  // bands curve forward at the back
      const float d = std::fabs(s - bend);
      if (d < widths[i] + 0.012f) c = {0.06f, 0.05f, 0.05f, 1};
      if (d < widths[i]) c = {0.97f, 0.96f, 0.92f, 1};
    }
    return c;
  };
  f.finColour = [](float a, float b) {
    Rgba c = FinRays(a, b, {1.0f, 0.52f, 0.1f, 1}, {1.0f, 0.6f, 0.2f, 1});
    if (b > 0.82f) c = {0.08f, 0.06f, 0.05f, 1};
    if (b > 0.9f) c = {0.92f, 0.92f, 0.9f, 1};
    return c;
  };
  static Body body{f};
  f.fins = {TailFin(body, 0.34f, 0.0f), TopFin(body, 0.25f, 0.72f, 0.10f, 0.03f),
            TopFin(body, 0.52f, 0.74f, 0.09f, 0.03f, true), SideFin(body, 0.24f, 0.13f, 0.07f, 0.15f, 1),
            SideFin(body, 0.24f, 0.13f, 0.07f, 0.15f, -1)};
  return BuildFish(f);
}

GeneratedModel MakeShark() {
  static FishSpec f;
  f = FishSpec{};
  f.name = "Shark";
  f.depth = 0.18f;
  f.width = 0.16f;
  f.bodyEnd = 0.78f;
  f.peduncle = 0.045f;
  f.tallest = 0.32f;
  f.rings = 18;
  f.around = 12;
  f.joints = 10;
  f.amplitude = 0.07f;
  f.waves = 0.8f;
  f.clip = 1600;
  f.texW = 512;
  f.texH = 256;
  f.seed = 20;
  f.eye = {0.5f - 0.075f, 0.022f, 0.034f};
  f.eyeRadius = 0.009f;
  static PeriodicNoise noise(20);
  f.bodyColour = [](float s, float top, float side, const Vec3& p) {
    const float mottle = 0.95f + 0.05f * noise.Fbm3(p.x * 30, p.y * 30, p.z * 30, 3);
    Rgba back{0.42f * mottle, 0.43f * mottle, 0.42f * mottle, 1};
    back = MixRgba(back, Rgba{0.50f, 0.46f, 0.38f, 1}, 0.3f);  // a bronze sheen
    const Rgba belly{0.93f, 0.92f, 0.88f, 1};
    Rgba c = MixRgba(belly, back, Smooth(-0.45f, -0.1f, top));
    // Gill slits.
    for (int g = 0; g < 5; ++g) {
      const float gs = 0.19f + 0.018f * float(g);
      if (std::fabs(s - gs) < 0.003f && std::fabs(side) > 0.6f && top < 0.5f && top > -0.45f)
        c = MixRgba(c, Rgba{0.18f, 0.18f, 0.2f, 1}, 0.8f);
    }
    // The snout a shade darker.
    c = MixRgba(c, Rgba{0.3f, 0.3f, 0.3f, 1}, 0.25f * Smooth(0.08f, 0.0f, s) * Smooth(-0.3f, 0.2f, top));
    return c;
  };
  f.finColour = [](float, float b) {
    Rgba c{0.40f, 0.40f, 0.39f, 1};
    return MixRgba(c, Rgba{0.12f, 0.12f, 0.14f, 1}, Smooth(0.75f, 0.95f, b));  // the dark edge
  };
  static Body body{f};
  f.fins = {TailFin(body, 0.30f, 0.12f, 0.4f), TopFin(body, 0.28f, 0.42f, 0.13f, 0.08f),
            TopFin(body, 0.62f, 0.67f, 0.04f, 0.02f), TopFin(body, 0.60f, 0.66f, 0.03f, 0.02f, true),
            SideFin(body, 0.27f, 0.2f, 0.12f, 0.45f, 1), SideFin(body, 0.27f, 0.2f, 0.12f, 0.45f, -1)};
  return BuildFish(f);
}

}  // namespace content
