// Fish, the shark and the eagle ray. A fish's body is lofted along a spine of elliptical rings,
// with domed eyes; its fins are thin double-sided sheets with a picture of their own whose alpha
// lets the water show through between the rays; both are skinned to a chain of joints along
// the spine, with a swimming clip in which a wave travels towards the tail. Every creature also
// carries a far form of a few dozen still triangles in the same file, which the model draws in
// place of the near meshes from the depth its name gives (models/Model.h).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "tools/seacontent/Anim.h"
#include "tools/seacontent/Mesh.h"
#include "tools/seacontent/Models.h"
#include "tools/seacontent/Noise.h"

namespace content {

namespace {

// The far form takes over where a creature is about this many pixels tall on a 768-line
// screen with the scene's 66-degree view: depth = box height x 384 x 1.54 / pixels.
constexpr float kFarFormPixels = 18.0f;
constexpr float kFarFormDepthPerHeight = 384.0f * 1.5398650f / kFarFormPixels;
// A fish's middle form (a coarser body with the painted eye, and coarser fins, still bending as
// it swims) takes over from the near form where the fish is about this many pixels tall.
constexpr float kMiddleFormPixels = 48.0f;
constexpr float kMiddleFormDepthPerHeight = 384.0f * 1.5398650f / kMiddleFormPixels;

std::string Depth(float d) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", double(d));
  return b;
}

float BoxHeight(const std::vector<EmdMesh>& meshes) {
  float lo = 1e30f, hi = -1e30f;
  for (const EmdMesh& m : meshes)
    for (const Vec3& p : m.positions) lo = std::min(lo, p.y), hi = std::max(hi, p.y);
  return hi - lo;
}

// The forms a mesh belongs to, nearest first.
enum class Form { kNear, kMiddle, kFar };

// Names the meshes by their forms with the switch depths of the model's box (file units): the
// near ones "...@nearM", the middle ones "...@farM@nearD" and the far ones "...@farD", M where
// the middle form takes over and D where the far one does.
void NameForms(EmdModel& emd, const std::vector<Form>& forms) {
  const float h = BoxHeight(emd.meshes);
  const std::string m = Depth(h * kMiddleFormDepthPerHeight), d = Depth(h * kFarFormDepthPerHeight);
  for (size_t i = 0; i < emd.meshes.size(); ++i) {
    emd.meshes[i].name += forms[i] == Form::kNear ? "@near" + m : forms[i] == Form::kMiddle ? "@far" + m + "@near" + d : "@far" + d;
  }
}

struct Body;

struct FinSpec {
  // A fin as a grid over (a along the base, b out from the body); point(a, b) gives it.
  std::function<Vec3(float a, float b)> point;
  int na = 5, nb = 4;
  bool tail = false;  // the tail fin: its own half of the fin picture; rays run along a
  bool far = false;   // also drawn, as a few triangles, in the far form
};

struct FishSpec {
  std::string name;
  float length = 1;        // nose at +length/2, tail tip at -length/2
  float depth = 0.4f;      // body height / length
  float width = 0.16f;     // body width / length
  float bodyEnd = 0.82f;   // the body ends (peduncle) at this fraction of the length
  float peduncle = 0.09f;  // height at the peduncle / length
  float tallest = 0.33f;   // where the body is tallest, as a fraction of the body
  float snout = 0.14f;     // the nose rounds off over this fraction of the body
  float belly = 1.08f;     // the lower half this much deeper than the upper
  float headWidth = 0.0f;  // extra width of the head (a shark's flat head)
  int rings = 12, around = 10, joints = 8;
  float amplitude = 0.10f;  // lateral tail swing / length
  float waves = 1.0f;       // wave lengths along the body
  uint32_t clip = 960;
  int texW = 256, texH = 256;
  // Eye: where on the body (s from the nose, phi from the top), its radius / length, colours.
  float eyeS = 0.1f, eyePhi = 0.4f * kPi, eyeRadius = 0.035f;
  Rgba iris{0.75f, 0.62f, 0.25f, 1};
  bool slitPupil = false;
  std::function<Rgba(float s, float top, float side, const Vec3& p)> bodyColour;
  // The fin picture: colour and alpha at (a, b) of a tail fin or of the others.
  std::function<Rgba(bool tail, float a, float b)> finColour;
  std::function<std::vector<FinSpec>(const Body&)> fins;
};

struct Body {
  const FishSpec& f;
  float Height(float s) const {  // s: fraction of the whole length from the nose
    const float t = Clamp01(s / f.bodyEnd);
    const float a = std::log(0.5f) / std::log(f.tallest);
    const float bulge = std::pow(std::max(0.0f, std::sin(kPi * std::pow(t, a))), 0.8f);
    const float nose = std::sqrt(std::max(0.0f, 1 - std::pow(1 - std::min(t / f.snout, 1.0f), 2.0f)));
    const float h = f.peduncle + (f.depth - f.peduncle) * bulge;
    return f.length * h * (0.25f + 0.75f * nose);
  }
  float Width(float s) const {
    const float t = Clamp01(s / f.bodyEnd);
    const float head = 1.0f + f.headWidth * Smooth(0.35f, 0.05f, t);
    return Height(s) * (f.width / f.depth) * (1.0f - 0.45f * t) * head;
  }
  float X(float s) const { return f.length * (0.5f - s); }
  Vec3 Point(float s, float phi) const {
    const float h = Height(s), w = Width(s);
    const float c = std::cos(phi), sn = std::sin(phi);
    const float y = c >= 0 ? 0.5f * h * c : 0.5f * h * c * f.belly;
    return {X(s), y, 0.5f * w * sn};
  }
  // The outward normal of the ring's ellipse at (s, phi) (ignoring the taper along x).
  Vec3 RingNormal(float s, float phi) const {
    const float h = Height(s) * 0.5f * (std::cos(phi) >= 0 ? 1 : f.belly), w = Width(s) * 0.5f;
    return Normalize(Vec3(0, std::cos(phi) / std::max(h, 1e-4f), std::sin(phi) / std::max(w, 1e-4f)));
  }
};

float BodyU(const FishSpec& f, float s) { return 0.02f + s / f.bodyEnd * 0.68f; }

// The body picture's regions: the body (u < 0.72), a fin colour patch for the far form
// (u > 0.74, v < 0.48) and the eye (a disc around kEyeUv).
const Vec2 kFinPatchUv{0.86f, 0.25f};
const Vec2 kEyeUv{0.86f, 0.75f};
constexpr float kEyeUvRadius = 0.11f;

// The eye's picture at (f forward, g up), both in eye radii: a dark pupil, the iris, a dark
// rim and the bright catch-lights of the light from above.
Rgba EyeColour(const FishSpec& fish, float f, float g) {
  const float r = std::sqrt(f * f + g * g);
  const Rgba rim{0.08f, 0.08f, 0.09f, 1}, pupil{0.02f, 0.02f, 0.03f, 1};
  const float ang = std::atan2(g, f);
  const float streak = 0.85f + 0.15f * std::sin(ang * 14.0f);
  Rgba c{fish.iris.r * streak, fish.iris.g * streak, fish.iris.b * streak, 1};
  c = MixRgba(c, Rgba{c.r * 0.55f, c.g * 0.55f, c.b * 0.55f, 1}, Smooth(0.55f, 0.85f, r));
  const float pr = fish.slitPupil ? std::sqrt(f * f * 9.0f + g * g * 0.8f) : r;
  c = MixRgba(c, pupil, Smooth(0.5f, 0.42f, pr));
  c = MixRgba(c, rim, Smooth(0.86f, 0.95f, r));
  const float d1 = std::sqrt((f - 0.26f) * (f - 0.26f) + (g - 0.32f) * (g - 0.32f));
  c = MixRgba(c, Rgba{0.98f, 0.98f, 0.96f, 1}, Smooth(0.2f, 0.12f, d1));
  const float d2 = std::sqrt((f + 0.22f) * (f + 0.22f) + (g + 0.18f) * (g + 0.18f));
  c = MixRgba(c, Rgba{0.75f, 0.8f, 0.85f, 1}, 0.8f * Smooth(0.09f, 0.05f, d2));
  return c;
}

// A domed eye on each side of the head, textured from the eye disc of the body picture.
void AddEyes(MeshBuilder& mb, const Body& body, int group) {
  const FishSpec& f = body.f;
  const float r = f.eyeRadius * f.length;
  for (int side = -1; side <= 1; side += 2) {
    const float phi = side > 0 ? f.eyePhi : 2 * kPi - f.eyePhi;
    const Vec3 c = body.Point(f.eyeS, phi);
    const Vec3 n = body.RingNormal(f.eyeS, phi);
    const Vec3 fwd = Normalize(Vec3(1, 0, 0) - n * n.x);
    Vec3 up = Cross(n, fwd);
    if (up.y < 0) up = -up;
    const int segs = 10;
    const size_t first = mb.FaceCount();
    const uint32_t centre = mb.Add(c + n * (0.32f * r), kEyeUv.x, kEyeUv.y, group);
    std::vector<uint32_t> inner, outer;
    for (int k = 0; k < segs; ++k) {
      const float t = 2 * kPi * float(k) / float(segs);
      const float cf = std::cos(t), sg = std::sin(t);
      for (int ring = 0; ring < 2; ++ring) {
        const float rr = ring == 0 ? 0.6f : 1.0f, lift = ring == 0 ? 0.24f : -0.02f;
        const Vec3 p = c + (fwd * cf + up * sg) * (rr * r) + n * (lift * r);
        const uint32_t i = mb.Add(p, kEyeUv.x + kEyeUvRadius * rr * cf, kEyeUv.y - kEyeUvRadius * rr * sg, group);
        (ring == 0 ? inner : outer).push_back(i);
      }
    }
    for (int k = 0; k < segs; ++k) {
      const int k1 = (k + 1) % segs;
      mb.Tri(centre, inner[size_t(k)], inner[size_t(k1)]);
      mb.Quad(inner[size_t(k)], outer[size_t(k)], outer[size_t(k1)], inner[size_t(k1)]);
    }
    const Vec3 inside = c - n * r;
    mb.OrientOutward(first, [inside](const Vec3&) { return inside; });
  }
}

// The rings of a body between s0 and s1 (denser at the nose when `nose`), lofted.
void LoftBody(MeshBuilder& mb, const Body& body, int rings, int around, int group,
              std::vector<std::vector<Vec3>>* rowsOut = nullptr) {
  const FishSpec& f = body.f;
  std::vector<std::vector<Vec3>> rows;
  std::vector<float> us;
  for (int r = 0; r <= rings; ++r) {
    const float t = float(r) / float(rings);
    const float s = f.bodyEnd * (0.004f + 0.996f * (0.5f * t + 0.5f * t * t));
    std::vector<Vec3> ring;
    for (int k = 0; k < around; ++k) ring.push_back(body.Point(s, 2 * kPi * float(k) / float(around)));
    rows.push_back(ring);
    us.push_back(BodyU(f, s));
  }
  const size_t first = mb.FaceCount();
  mb.Loft(rows, us, true, 0.0f, 1.0f, group);
  mb.OrientOutward(first, [](const Vec3& p) { return Vec3(p.x, 0, 0); });
  // Nose and tail caps.
  const float s0 = f.bodyEnd * 0.004f;
  const uint32_t tip = mb.Add({body.X(0) + 0.002f * f.length, 0, 0}, BodyU(f, 0), 0.5f, group + 1);
  size_t capFirst = mb.FaceCount();
  for (int k = 0; k < around; ++k) {
    const uint32_t a = mb.Add(rows[0][size_t(k)], BodyU(f, s0), float(k) / float(around), group + 1);
    const uint32_t b = mb.Add(rows[0][size_t((k + 1) % around)], BodyU(f, s0), float(k + 1) / float(around), group + 1);
    mb.Tri(tip, a, b);
  }
  const Vec3 noseIn{body.X(0) - 0.05f * f.length, 0, 0};
  mb.OrientOutward(capFirst, [noseIn](const Vec3&) { return noseIn; });
  const Vec3 endc{body.X(f.bodyEnd), 0, 0};
  const uint32_t c = mb.Add(endc, BodyU(f, f.bodyEnd), 0.5f, group + 2);
  capFirst = mb.FaceCount();
  for (int k = 0; k < around; ++k) {
    const uint32_t a = mb.Add(rows.back()[size_t(k)], BodyU(f, f.bodyEnd), 0.5f, group + 2);
    const uint32_t b = mb.Add(rows.back()[size_t((k + 1) % around)], BodyU(f, f.bodyEnd), 0.5f, group + 2);
    mb.Tri(c, a, b);
  }
  const Vec3 tailIn = endc + Vec3(0.05f * f.length, 0, 0);
  mb.OrientOutward(capFirst, [tailIn](const Vec3&) { return tailIn; });
  if (rowsOut) *rowsOut = rows;
}

// A fin's grid, both sides, textured from its half of the fin picture (or, for the far form,
// from the fin patch of the body picture).
void AddFin(MeshBuilder& mb, const FinSpec& fin, int na, int nb, int group, bool farPatch) {
  const uint32_t base = uint32_t(mb.VertexCount());
  for (int i = 0; i <= na; ++i)
    for (int j = 0; j <= nb; ++j) {
      const float a = float(i) / float(na), b = float(j) / float(nb);
      float u, v;
      if (farPatch) {
        u = kFinPatchUv.x + 0.1f * (a - 0.5f), v = kFinPatchUv.y + 0.2f * (b - 0.5f);
      } else {
        u = 0.02f + 0.96f * a, v = (fin.tail ? 0.02f : 0.52f) + 0.46f * b;
      }
      mb.Add(fin.point(a, b), u, v, group);
    }
  const size_t first = mb.FaceCount();
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j) {
      const uint32_t p = base + uint32_t(i * (nb + 1) + j);
      mb.Quad(p, p + 1, p + uint32_t(nb) + 2, p + uint32_t(nb) + 1);
    }
  mb.OrientOutward(first, [](const Vec3& p) { return p - Vec3(0, 0.0f, 1.0f); });
  mb.AddBackSide(first, group + 1);
}

// The fin picture: rays from the base outwards, the membrane between them thinner (more
// transparent) towards the edge, the edge itself a little ragged.
Picture FinPicture(const FishSpec& f, uint32_t seed) {
  Picture pic(128, 128);
  PeriodicNoise noise(seed);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const float u = (float(x) + 0.5f) / 128.0f, v = (float(y) + 0.5f) / 128.0f;
      const bool tail = v < 0.5f;
      const float a = Clamp01((u - 0.02f) / 0.96f), b = Clamp01(((tail ? v : v - 0.5f) - 0.02f) / 0.46f);
      Rgba c = f.finColour(tail, a, b);
      // For the tail the rays run along a (towards its edge), for the others along b.
      const float across = tail ? b : a, out = tail ? a : b;
      const float ray = std::pow(0.5f + 0.5f * std::cos(across * 2 * kPi * (tail ? 11.0f : 9.0f)), 3.0f);
      const float membrane = Mix(0.9f, 0.45f, Smooth(0.1f, 0.9f, out));
      float alpha = c.a * Mix(membrane, 1.0f, ray * 0.8f);
      const float ragged = 0.94f + 0.04f * noise.Noise2(across * 16, 0.5f, 16, 4) - 0.03f * (1 - ray);
      alpha *= Smooth(ragged, ragged - 0.05f, out);
      const float shade = 0.82f + 0.18f * ray;
      pic.At(x, y) = {Clamp01(c.r * shade), Clamp01(c.g * shade), Clamp01(c.b * shade), Clamp01(alpha)};
    }
  return pic;
}

GeneratedModel BuildFish(const FishSpec& f) {
  GeneratedModel m;
  m.name = f.name;
  m.animated = true;
  const Body body{f};
  const std::string tex = f.name + ".jpg", finTex = f.name + "Fins.tga";
  m.emd.textures = {tex, finTex};
  const std::vector<FinSpec> fins = f.fins(body);

  // The near form: the body with its eyes, and the fins.
  MeshBuilder mb;
  LoftBody(mb, body, f.rings, f.around, 1);
  AddEyes(mb, body, 5);
  mb.ComputeNormals();
  MeshBuilder fm;
  int group = 10;
  for (const FinSpec& fin : fins) {
    AddFin(fm, fin, fin.na, fin.nb, group, false);
    group += 2;
  }
  fm.ComputeNormals();
  // The middle form: about half the rings and two thirds of the points round each, the eye
  // the one painted on the body, each fin on a grid half as fine.
  MeshBuilder mid;
  LoftBody(mid, body, std::max(4, f.rings / 2), std::max(6, f.around - f.around / 3), 1);
  mid.ComputeNormals();
  MeshBuilder midFins;
  group = 10;
  for (const FinSpec& fin : fins) {
    AddFin(midFins, fin, std::max(1, fin.na / 2), std::max(1, fin.nb / 2), group, false);
    group += 2;
  }
  midFins.ComputeNormals();
  // The far form: a coarse body and the larger fins as single quads.
  MeshBuilder far;
  LoftBody(far, body, 4, 5, 1);
  group = 10;
  for (const FinSpec& fin : fins) {
    if (!fin.far) continue;
    AddFin(far, fin, fin.tail ? 1 : 2, fin.tail ? 2 : 1, group, true);
    group += 2;
  }
  far.ComputeNormals();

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
  m.emd.meshes.push_back(far.Build(f.name + "Far", 0));
  m.emd.meshes.push_back(fm.Build(f.name + "Fins", 1, J, weights));
  m.emd.meshes.push_back(mid.Build(f.name + "Middle", 0, J, weights));
  m.emd.meshes.push_back(midFins.Build(f.name + "MiddleFins", 1, J, weights));
  NameForms(m.emd, {Form::kNear, Form::kFar, Form::kNear, Form::kMiddle, Form::kMiddle});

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

  // The body picture: the body painted from points on it, the fin patch, the eye.
  Picture pic(f.texW, f.texH);
  const float eyeU = BodyU(f, f.eyeS);
  for (int y = 0; y < f.texH; ++y)
    for (int x = 0; x < f.texW; ++x) {
      const float u = (float(x) + 0.5f) / float(f.texW), v = (float(y) + 0.5f) / float(f.texH);
      Rgba c;
      if (u < 0.72f) {
        const float s = Clamp((u - 0.02f) / 0.68f, 0, 1) * f.bodyEnd;
        const float phi = 2 * kPi * v;
        const Vec3 p = body.Point(s, phi);
        c = f.bodyColour(s, std::cos(phi), std::sin(phi), p);
        // A painted eye under the dome, for the far form.
        for (int side = -1; side <= 1; side += 2) {
          const float ev = side > 0 ? f.eyePhi / (2 * kPi) : 1 - f.eyePhi / (2 * kPi);
          const float du = (u - eyeU) * float(f.texW), dv = (v - ev) * float(f.texH);
          const float d = std::sqrt(du * du + dv * dv) / std::max(2.0f, f.eyeRadius * 0.68f / f.bodyEnd * float(f.texW));
          if (d < 1.2f) c = MixRgba(c, Rgba{0.05f, 0.05f, 0.06f, 1}, Smooth(1.2f, 0.9f, d));
        }
      } else if (v < 0.5f) {
        c = f.finColour(false, 0.5f, 0.5f);
        c.a = 1;
      } else {
        const float ef = (u - kEyeUv.x) / kEyeUvRadius, eg = -(v - kEyeUv.y) / kEyeUvRadius;
        c = EyeColour(f, ef, eg);
      }
      pic.At(x, y) = c;
    }
  m.textures.push_back({tex, pic});
  m.textures.push_back({finTex, FinPicture(f, 900 + uint32_t(f.name.size()))});
  return m;
}

// Fin helpers: points relative to the body surface.
FinSpec TailFin(const Body& b, float span, float fork, float upperExtra = 0, float lunate = 0, float fullness = 0.8f) {
  const FishSpec& f = b.f;
  FinSpec fin{[&b, span, fork, upperExtra, lunate, fullness, &f](float a, float bb) {
                const float s0 = f.bodyEnd - 0.03f;
                const float vert = bb * 2 - 1;  // -1 bottom lobe, 1 top lobe
                const float tipS = 1.0f - (vert < 0 ? upperExtra * 0.35f * std::fabs(vert) : 0.0f);
                const float edgeS = std::max(s0 + 0.04f, tipS - fork * std::pow(1 - std::fabs(vert), 1.3f));
                const float s = s0 + (edgeS - s0) * a;
                const float hBase = b.Height(s0) * 0.45f;
                const float hTip = 0.5f * span * f.length * (vert > 0 ? 1 + upperExtra : 1 - upperExtra);
                const float h = hBase + (hTip - hBase) * std::pow(a, Mix(0.8f, fullness, std::fabs(vert)));
                // A crescent (lunate) tail sweeps its lobes back.
                const float sweep = lunate * std::pow(std::fabs(vert), 2.0f) * a;
                return Vec3(b.X(std::min(1.0f, s + sweep * 0.2f)), vert * h, 0);
              },
              3, 4};
  fin.tail = true;
  fin.far = true;
  return fin;
}

FinSpec TopFin(const Body& b, float s0, float s1, float height, float sweep, bool bottom = false, bool far = false,
               float notch = 0) {
  FinSpec fin{[&b, s0, s1, height, sweep, bottom, notch](float a, float bb) {
                const float s = s0 + (s1 - s0) * a + sweep * bb * bb;
                const float base = 0.5f * b.Height(s0 + (s1 - s0) * a) * (bottom ? 1.05f * b.f.belly : 0.97f);
                float profile = std::sin(kPi * std::pow(a, 0.7f)) * (1 - 0.3f * a);
                if (notch > 0) profile *= 1 - notch * std::exp(-std::pow((a - 0.5f) / 0.1f, 2.0f));
                const float y = base + height * b.f.length * profile * bb;
                return Vec3(b.X(s), bottom ? -y : y, 0);
              },
              4, 1};
  fin.far = far;
  return fin;
}

FinSpec SideFin(const Body& b, float s, float len, float width, float droop, float side, float sickle = 0) {
  return {[&b, s, len, width, droop, side, sickle](float a, float bb) {
            const float L = b.f.length;
            const Vec3 root = b.Point(s, kPi * (side > 0 ? 0.62f : 1.38f)) * 0.92f;
            const Vec3 along = Normalize(Vec3(-0.6f - sickle * bb, -droop, 1.0f * side));
            const Vec3 across = Normalize(Vec3(1.0f, 0.15f, 0.0f));
            const float w = width * L * (1 - (0.7f + 0.25f * sickle) * bb);
            return root + along * (len * L * bb) + across * (w * (a - 0.5f - 0.35f * bb));
          },
          1, 2};
}

// Pelvic fins: small, under the belly behind the pectorals.
FinSpec PelvicFin(const Body& b, float s, float len, float side) {
  return {[&b, s, len, side](float a, float bb) {
            const float L = b.f.length;
            const Vec3 root = b.Point(s, kPi * (side > 0 ? 0.85f : 1.15f)) * 0.95f;
            const Vec3 along = Normalize(Vec3(-0.8f, -0.6f, 0.35f * side));
            const float w = 0.35f * len * L * (1 - 0.8f * bb);
            return root + along * (len * L * bb) + Vec3(w * (a - 0.5f), 0, 0);
          },
          1, 1};
}

Rgba FinRays(float, float b, const Rgba& base, const Rgba& edge, float opacity) {
  Rgba c = MixRgba(base, edge, Smooth(0.6f, 1.0f, b));
  c.a = opacity;
  return c;
}

}  // namespace

GeneratedModel MakeYellowTang() {
  FishSpec f;
  f.name = "FishTang";
  f.depth = 0.6f;
  f.width = 0.15f;
  f.bodyEnd = 0.8f;
  f.peduncle = 0.11f;
  f.tallest = 0.42f;
  f.snout = 0.2f;
  f.amplitude = 0.09f;
  f.eyeS = 0.13f;
  f.eyePhi = 0.36f * kPi;
  f.eyeRadius = 0.042f;
  f.iris = {0.95f, 0.8f, 0.2f, 1};
  static PeriodicNoise noise(11);
  f.bodyColour = [](float s, float top, float, const Vec3& p) {
    Rgba c{0.99f, 0.82f, 0.10f, 1};
    c = MixRgba(c, Rgba{0.88f, 0.64f, 0.05f, 1}, 0.35f * Smooth(0.2f, 1.0f, top));
    c = MixRgba(c, Rgba{1.0f, 0.92f, 0.45f, 1}, 0.4f * Smooth(-0.3f, -1.0f, top));
    // The white scalpel spine by the tail, a darker snout.
    if (std::fabs(s - 0.74f) < 0.022f && std::fabs(top) < 0.2f) c = {0.96f, 0.96f, 0.9f, 1};
    c = MixRgba(c, Rgba{0.8f, 0.55f, 0.08f, 1}, 0.5f * Smooth(0.05f, 0.0f, s));
    const float mottle = noise.Fbm3(p.x * 18, p.y * 18, p.z * 18, 3);
    const float lines = 0.96f + 0.04f * std::sin(p.y * 90.0f + p.x * 20.0f);
    return Rgba{c.r * (0.94f + 0.06f * mottle) * lines, c.g * (0.94f + 0.06f * mottle) * lines, c.b, 1};
  };
  f.finColour = [](bool tail, float, float b) {
    return FinRays(0, b, {0.97f, 0.8f, 0.12f, 1}, {0.9f, 0.66f, 0.08f, 1}, tail ? 0.9f : 0.8f);
  };
  f.fins = [](const Body& body) {
    return std::vector<FinSpec>{TailFin(body, 0.44f, 0.04f),
                                TopFin(body, 0.16f, 0.76f, 0.2f, 0.05f, false, true),
                                TopFin(body, 0.40f, 0.76f, 0.17f, 0.05f, true, true),
                                SideFin(body, 0.25f, 0.15f, 0.07f, 0.2f, 1),
                                SideFin(body, 0.25f, 0.15f, 0.07f, 0.2f, -1),
                                PelvicFin(body, 0.33f, 0.12f, 1),
                                PelvicFin(body, 0.33f, 0.12f, -1)};
  };
  return BuildFish(f);
}

GeneratedModel MakeSnapper() {
  FishSpec f;
  f.name = "FishSnapper";
  f.depth = 0.36f;
  f.width = 0.15f;
  f.bodyEnd = 0.8f;
  f.peduncle = 0.08f;
  f.tallest = 0.3f;
  f.snout = 0.16f;
  f.amplitude = 0.11f;
  f.eyeS = 0.1f;
  f.eyePhi = 0.33f * kPi;
  f.eyeRadius = 0.036f;
  f.iris = {0.9f, 0.3f, 0.25f, 1};
  static PeriodicNoise noise(12);
  f.bodyColour = [](float s, float top, float, const Vec3& p) {
    Rgba c = MixRgba(Rgba{0.97f, 0.74f, 0.70f, 1}, Rgba{0.86f, 0.2f, 0.22f, 1}, Smooth(-0.7f, 0.5f, top));
    // Faint yellow lines along the flank and a lateral line.
    const float stripes = 0.5f + 0.5f * std::sin((p.y / 0.36f) * 2 * kPi * 5.0f + s * 3);
    c = MixRgba(c, Rgba{0.98f, 0.78f, 0.35f, 1}, 0.25f * stripes * Smooth(0.9f, 0.0f, std::fabs(top)));
    if (std::fabs(top - (0.35f - 0.4f * s)) < 0.03f) c = MixRgba(c, Rgba{0.6f, 0.15f, 0.18f, 1}, 0.6f);
    // A dark spot on the flank below the soft dorsal fin.
    const float spot = std::sqrt(std::pow((s - 0.55f) / 0.05f, 2.0f) + std::pow((top - 0.35f) / 0.18f, 2.0f));
    c = MixRgba(c, Rgba{0.45f, 0.1f, 0.12f, 1}, 0.45f * Smooth(1.0f, 0.6f, spot));
    const float scales = 0.93f + 0.07f * noise.Fbm3(p.x * 40, p.y * 40, p.z * 40, 2);
    return Rgba{c.r * scales, c.g * scales, c.b * scales, 1};
  };
  f.finColour = [](bool tail, float, float b) {
    Rgba c = FinRays(0, b, {0.92f, 0.36f, 0.32f, 1}, {0.7f, 0.12f, 0.18f, 1}, tail ? 0.9f : 0.75f);
    if (tail && b > 0.9f) c = MixRgba(c, Rgba{0.3f, 0.06f, 0.08f, 1}, 0.6f);
    return c;
  };
  f.fins = [](const Body& body) {
    return std::vector<FinSpec>{TailFin(body, 0.36f, 0.12f),
                                TopFin(body, 0.22f, 0.64f, 0.1f, 0.05f, false, true, 0.45f),
                                TopFin(body, 0.52f, 0.70f, 0.09f, 0.04f, true),
                                SideFin(body, 0.22f, 0.18f, 0.05f, 0.25f, 1),
                                SideFin(body, 0.22f, 0.18f, 0.05f, 0.25f, -1),
                                PelvicFin(body, 0.3f, 0.1f, 1),
                                PelvicFin(body, 0.3f, 0.1f, -1)};
  };
  return BuildFish(f);
}

GeneratedModel MakeClownfish() {
  FishSpec f;
  f.name = "FishClown";
  f.depth = 0.4f;
  f.width = 0.2f;
  f.bodyEnd = 0.82f;
  f.peduncle = 0.14f;
  f.tallest = 0.35f;
  f.snout = 0.12f;
  f.amplitude = 0.09f;
  f.rings = 10;
  f.around = 10;
  f.eyeS = 0.1f;
  f.eyePhi = 0.34f * kPi;
  f.eyeRadius = 0.045f;
  f.iris = {0.95f, 0.5f, 0.1f, 1};
  f.bodyColour = [](float s, float top, float, const Vec3&) {
    Rgba c = MixRgba(Rgba{1.0f, 0.55f, 0.12f, 1}, Rgba{0.95f, 0.40f, 0.05f, 1}, Smooth(-0.5f, 0.8f, top));
    const float bands[3] = {0.2f, 0.47f, 0.77f};
    const float widths[3] = {0.045f, 0.05f, 0.03f};
    for (int i = 0; i < 3; ++i) {
      const float bend = bands[i] - 0.03f * top;  // bands curve forward at the back
      const float d = std::fabs(s - bend);
      c = MixRgba(c, Rgba{0.06f, 0.05f, 0.05f, 1}, Smooth(widths[i] + 0.016f, widths[i] + 0.01f, d));
      c = MixRgba(c, Rgba{0.97f, 0.96f, 0.92f, 1}, Smooth(widths[i] + 0.004f, widths[i] - 0.002f, d));
    }
    return c;
  };
  f.finColour = [](bool tail, float, float b) {
    Rgba c = FinRays(0, b, {1.0f, 0.52f, 0.1f, 1}, {1.0f, 0.6f, 0.2f, 1}, tail ? 0.95f : 0.85f);
    c = MixRgba(c, Rgba{0.08f, 0.06f, 0.05f, 1}, Smooth(0.74f, 0.8f, b));
    c = MixRgba(c, Rgba{0.92f, 0.92f, 0.9f, 1}, Smooth(0.86f, 0.9f, b));
    return c;
  };
  f.fins = [](const Body& body) {
    return std::vector<FinSpec>{TailFin(body, 0.36f, -0.04f),
                                TopFin(body, 0.25f, 0.72f, 0.11f, 0.03f, false, true, 0.3f),
                                TopFin(body, 0.52f, 0.74f, 0.1f, 0.03f, true),
                                SideFin(body, 0.24f, 0.14f, 0.08f, 0.15f, 1),
                                SideFin(body, 0.24f, 0.14f, 0.08f, 0.15f, -1),
                                PelvicFin(body, 0.3f, 0.1f, 1),
                                PelvicFin(body, 0.3f, 0.1f, -1)};
  };
  return BuildFish(f);
}

GeneratedModel MakeJack() {
  FishSpec f;
  f.name = "FishJack";
  f.depth = 0.3f;
  f.width = 0.13f;
  f.bodyEnd = 0.78f;
  f.peduncle = 0.035f;
  f.tallest = 0.34f;
  f.snout = 0.22f;
  f.amplitude = 0.1f;
  f.waves = 0.9f;
  f.clip = 800;
  f.eyeS = 0.085f;
  f.eyePhi = 0.36f * kPi;
  f.eyeRadius = 0.04f;
  f.iris = {0.85f, 0.85f, 0.75f, 1};
  static PeriodicNoise noise(14);
  f.bodyColour = [](float s, float top, float, const Vec3& p) {
    // Dark blue back, silver flanks with a blue sheen, a white belly; a yellow stripe from the
    // eye to the tail and the scutes along the tail stock.
    const Rgba back{0.16f, 0.26f, 0.42f, 1}, silver{0.74f, 0.8f, 0.86f, 1}, belly{0.94f, 0.94f, 0.92f, 1};
    Rgba c = MixRgba(silver, back, Smooth(0.15f, 0.6f, top));
    c = MixRgba(c, belly, Smooth(-0.3f, -0.8f, top));
    const float stripe = std::fabs(top - (0.12f + 0.1f * s));
    c = MixRgba(c, Rgba{0.98f, 0.82f, 0.2f, 1}, 0.85f * Smooth(0.1f, 0.05f, stripe) * Smooth(0.06f, 0.14f, s));
    if (s > 0.6f && std::fabs(top) < 0.12f) c = MixRgba(c, Rgba{0.5f, 0.52f, 0.5f, 1}, 0.6f);
    const float sheen = 0.95f + 0.05f * noise.Fbm3(p.x * 30, p.y * 30, p.z * 30, 2);
    // The dark spot on the gill cover.
    const float spot = std::sqrt(std::pow((s - 0.2f) / 0.018f, 2.0f) + std::pow((top - 0.45f) / 0.12f, 2.0f));
    c = MixRgba(c, Rgba{0.1f, 0.12f, 0.16f, 1}, Smooth(1.0f, 0.7f, spot));
    return Rgba{c.r * sheen, c.g * sheen, c.b * sheen, 1};
  };
  f.finColour = [](bool tail, float, float b) {
    if (tail) return FinRays(0, b, {0.98f, 0.8f, 0.18f, 1}, {0.9f, 0.65f, 0.12f, 1}, 1.0f);
    return FinRays(0, b, {0.55f, 0.62f, 0.68f, 1}, {0.9f, 0.76f, 0.25f, 1}, 0.7f);
  };
  f.fins = [](const Body& body) {
    return std::vector<FinSpec>{TailFin(body, 0.54f, 0.2f, 0.05f, 0.25f, 0.45f),
                                TopFin(body, 0.24f, 0.34f, 0.08f, 0.03f),
                                TopFin(body, 0.38f, 0.72f, 0.07f, 0.07f, false, true),
                                TopFin(body, 0.45f, 0.72f, 0.06f, 0.07f, true),
                                SideFin(body, 0.22f, 0.26f, 0.06f, 0.1f, 1, 0.6f),
                                SideFin(body, 0.22f, 0.26f, 0.06f, 0.1f, -1, 0.6f),
                                PelvicFin(body, 0.28f, 0.08f, 1),
                                PelvicFin(body, 0.28f, 0.08f, -1)};
  };
  return BuildFish(f);
}

GeneratedModel MakeShark() {
  FishSpec f;
  f.name = "Shark";
  f.depth = 0.17f;
  f.width = 0.15f;
  f.bodyEnd = 0.76f;
  f.peduncle = 0.04f;
  f.tallest = 0.34f;
  f.snout = 0.2f;
  f.belly = 0.92f;
  f.headWidth = 0.3f;
  f.rings = 16;
  f.around = 12;
  f.joints = 10;
  f.amplitude = 0.085f;
  f.waves = 0.75f;
  f.clip = 1600;
  f.texW = 512;
  f.texH = 256;
  f.eyeS = 0.085f;
  f.eyePhi = 0.4f * kPi;
  f.eyeRadius = 0.011f;
  f.iris = {0.55f, 0.5f, 0.3f, 1};
  f.slitPupil = true;
  static PeriodicNoise noise(20);
  f.bodyColour = [](float s, float top, float side, const Vec3& p) {
    const float mottle = 0.94f + 0.06f * noise.Fbm3(p.x * 30, p.y * 30, p.z * 30, 3);
    // Counter-shading: a dark bronze-grey back, a sharp line along the flank, a white belly.
    Rgba back{0.30f * mottle, 0.31f * mottle, 0.32f * mottle, 1};
    back = MixRgba(back, Rgba{0.42f, 0.37f, 0.28f, 1}, 0.3f);
    back = MixRgba(back, Rgba{0.2f, 0.21f, 0.23f, 1}, Smooth(0.3f, 1.0f, top));
    const Rgba belly{0.94f, 0.93f, 0.9f, 1};
    const float line = -0.18f + 0.05f * std::sin(s * 30.0f) - 0.15f * Smooth(0.5f, 0.1f, s);
    Rgba c = MixRgba(belly, back, Smooth(line - 0.08f, line + 0.08f, top));
    // Five gill slits behind the head, curved a little.
    for (int g = 0; g < 5; ++g) {
      const float gs = 0.175f + 0.017f * float(g) + 0.006f * top * top;
      const float d = std::fabs(s - gs);
      const float along = Smooth(0.55f, 0.4f, std::fabs(top - 0.02f)) * Smooth(0.35f, 0.6f, std::fabs(side));
      c = MixRgba(c, Rgba{0.1f, 0.1f, 0.12f, 1}, 0.9f * along * Smooth(0.0045f, 0.0015f, d));
      c = MixRgba(c, Rgba{0.7f, 0.68f, 0.64f, 1}, 0.4f * along * Smooth(0.0025f, 0.0f, std::fabs(s - gs - 0.005f)));
    }
    // The mouth: a dark curved line under the snout, rising towards its corner.
    if (s > 0.03f && s < 0.125f) {
      const float k = (s - 0.03f) / 0.095f;
      const float mouthTop = -0.92f + 0.5f * k * k;
      const float d = std::fabs(top - mouthTop);
      c = MixRgba(c, Rgba{0.12f, 0.08f, 0.08f, 1}, Smooth(0.06f, 0.025f, d) * Smooth(0.0f, 0.15f, k));
    }
    // The snout a shade darker on top, the pale rim round the belly line.
    c = MixRgba(c, Rgba{0.22f, 0.22f, 0.23f, 1}, 0.3f * Smooth(0.08f, 0.0f, s) * Smooth(-0.2f, 0.3f, top));
    return c;
  };
  f.finColour = [](bool tail, float a, float b) {
    Rgba c{0.32f, 0.32f, 0.33f, 1};
    c = MixRgba(c, Rgba{0.42f, 0.38f, 0.3f, 1}, 0.25f * (1 - b));
    // The dark edge on the tail, dusky tips on the others.
    if (tail) return MixRgba(c, Rgba{0.08f, 0.08f, 0.1f, 1}, Smooth(0.7f, 0.92f, a));
    return MixRgba(c, Rgba{0.12f, 0.12f, 0.14f, 1}, Smooth(0.75f, 0.95f, b));
  };
  f.fins = [](const Body& body) {
    return std::vector<FinSpec>{TailFin(body, 0.32f, 0.14f, 0.45f, 0.3f),
                                TopFin(body, 0.29f, 0.43f, 0.14f, 0.1f, false, true),
                                TopFin(body, 0.62f, 0.67f, 0.04f, 0.02f),
                                TopFin(body, 0.60f, 0.66f, 0.035f, 0.02f, true),
                                SideFin(body, 0.25f, 0.22f, 0.12f, 0.42f, 1, 0.3f),
                                SideFin(body, 0.25f, 0.22f, 0.12f, 0.42f, -1, 0.3f),
                                PelvicFin(body, 0.5f, 0.06f, 1),
                                PelvicFin(body, 0.5f, 0.06f, -1)};
  };
  GeneratedModel m = BuildFish(f);
  // The shark's fins are skin, not membrane: opaque but for the anti-aliased edge.
  Picture& fins = m.textures[1].picture;
  for (int y = 0; y < fins.Height(); ++y)
    for (int x = 0; x < fins.Width(); ++x) fins.At(x, y).a = fins.At(x, y).a > 0.3f ? 1.0f : fins.At(x, y).a;
  return m;
}

GeneratedModel MakeGrouper() {
  FishSpec f;
  f.name = "FishGrouper";
  f.depth = 0.31f;
  f.width = 0.2f;
  f.bodyEnd = 0.8f;
  f.peduncle = 0.12f;
  f.tallest = 0.36f;
  f.snout = 0.26f;
  f.amplitude = 0.07f;
  f.clip = 1500;
  f.eyeS = 0.11f;
  f.eyePhi = 0.27f * kPi;
  f.eyeRadius = 0.03f;
  f.iris = {0.7f, 0.55f, 0.3f, 1};
  static PeriodicNoise noise(15);
  f.bodyColour = [](float s, float top, float, const Vec3& p) {
    // Mottled brown with dark blotches and pale spots, paler below; a dark line from the eye.
    Rgba c = MixRgba(Rgba{0.72f, 0.6f, 0.44f, 1}, Rgba{0.5f, 0.36f, 0.22f, 1}, Smooth(-0.7f, 0.2f, top));
    const float blotch = noise.Fbm3(p.x * 9 + 3, p.y * 9, p.z * 9, 3);
    c = MixRgba(c, Rgba{0.28f, 0.19f, 0.12f, 1}, 0.75f * Smooth(0.05f, 0.35f, blotch) * Smooth(-0.8f, 0.0f, top));
    const float spots = noise.Noise3(p.x * 60, p.y * 60, p.z * 60);
    c = MixRgba(c, Rgba{0.86f, 0.78f, 0.6f, 1}, 0.6f * Smooth(0.45f, 0.65f, spots));
    if (s < 0.2f && std::fabs(top - (0.45f - 0.8f * s)) < 0.05f) c = MixRgba(c, Rgba{0.22f, 0.15f, 0.1f, 1}, 0.7f);
    // The big mouth's lips.
    if (s < 0.05f && std::fabs(top + 0.1f) < 0.12f) c = MixRgba(c, Rgba{0.35f, 0.25f, 0.18f, 1}, 0.6f);
    return c;
  };
  f.finColour = [](bool tail, float a, float b) {
    Rgba c = FinRays(0, b, {0.6f, 0.45f, 0.3f, 1}, {0.36f, 0.25f, 0.16f, 1}, 1.0f);
    const float spot = std::sin(a * 40.0f) * std::sin(b * 23.0f);
    c = MixRgba(c, Rgba{0.8f, 0.7f, 0.52f, c.a}, 0.5f * Smooth(0.55f, 0.85f, spot));
    if (tail && a > 0.92f) c = MixRgba(c, Rgba{0.85f, 0.8f, 0.7f, c.a}, 0.6f);
    return c;
  };
  f.fins = [](const Body& body) {
    return std::vector<FinSpec>{TailFin(body, 0.3f, -0.05f, 0, 0, 0.6f),
                                TopFin(body, 0.22f, 0.7f, 0.09f, 0.04f, false, true, 0.3f),
                                TopFin(body, 0.52f, 0.72f, 0.09f, 0.03f, true),
                                SideFin(body, 0.24f, 0.16f, 0.1f, 0.2f, 1),
                                SideFin(body, 0.24f, 0.16f, 0.1f, 0.2f, -1),
                                PelvicFin(body, 0.3f, 0.11f, 1),
                                PelvicFin(body, 0.3f, 0.11f, -1)};
  };
  return BuildFish(f);
}

// ---------------------------------------------------------------- the eagle ray

GeneratedModel MakeRay() {
  GeneratedModel m;
  m.name = "Ray";
  m.animated = true;
  const std::string tex = "Ray.jpg";
  m.emd.textures = {tex};
  // Model units: the nose at +x, the wings spanning z = -1 ... 1, the whip tail to -x.
  // The outline: a leading edge swept back to pointed wing tips, a concave trailing edge, and
  // the head standing out in front.
  auto lead = [](float w) {  // leading edge, w = |z| in 0 ... 1
    const float head = 0.14f * Smooth(0.15f, 0.04f, w);
    return 0.22f - 0.3f * w - 0.34f * w * w * w + head;
  };
  auto trail = [](float w) { return -0.3f + 0.17f * std::pow(std::max(0.0f, std::sin(kPi * w)), 0.8f) - 0.12f * w * w; };
  auto thick = [](float w, float c) {  // c 0 at the leading edge, 1 at the trailing one
    const float body = 0.11f * Smooth(0.35f, 0.0f, w) + 0.012f;
    return body * std::pow(std::max(0.0f, std::sin(kPi * Clamp(c, 0, 1))), 0.7f) * (1 - 0.4f * c);
  };
  auto uvOf = [](float x, float z, bool top) {
    const float u = 0.02f + 0.96f * (z + 1.0f) / 2.0f;
    const float v = 0.02f + 0.44f * Clamp01((0.42f - x) / 0.78f);
    return Vec2{u, top ? v : v + 0.5f};
  };
  auto build = [&](MeshBuilder& mb, int nw, int nc, bool withTail) {
    for (int side = 0; side < 2; ++side) {  // 0 top, 1 belly
      std::vector<std::vector<Vec3>> rows;
      const uint32_t base = uint32_t(mb.VertexCount());
      for (int i = 0; i <= 2 * nw; ++i) {
        const float z = -1.0f + float(i) / float(nw);
        const float w = std::fabs(z);
        const float x0 = lead(std::min(w, 0.995f)), x1 = trail(std::min(w, 0.995f));
        for (int k = 0; k <= nc; ++k) {
          const float c = float(k) / float(nc);
          const float x = x0 + (x1 - x0) * c;
          const float t = w > 0.995f ? 0 : thick(w, c);
          const Vec3 p(x, side == 0 ? t * 0.6f : -t * 0.4f, z);
          const Vec2 uv = uvOf(x, z, side == 0);
          mb.Add(p, uv.x, uv.y, side);
        }
      }
      const size_t first = mb.FaceCount();
      for (int i = 0; i < 2 * nw; ++i)
        for (int k = 0; k < nc; ++k) {
          const uint32_t a = base + uint32_t(i * (nc + 1) + k);
          mb.Quad(a, a + 1, a + uint32_t(nc) + 2, a + uint32_t(nc) + 1);
        }
      const float dir = side == 0 ? -1.0f : 1.0f;
      mb.OrientOutward(first, [dir](const Vec3& p) { return Vec3(p.x, p.y + dir * 0.5f, p.z); });
    }
    if (withTail) {
      mb.Cylinder({trail(0) + 0.02f, 0.01f, 0}, {-1.55f, 0.0f, 0}, 0.018f, 0.003f, 5, {0.5f, 0.97f}, {0.5f, 0.99f},
                  false, 7);
      // Two small fins where the tail starts.
      const size_t first = mb.FaceCount();
      const uint32_t a = mb.Add({trail(0) + 0.01f, 0.02f, 0}, 0.5f, 0.97f, 8);
      const uint32_t b = mb.Add({trail(0) - 0.09f, 0.02f, 0}, 0.5f, 0.97f, 8);
      const uint32_t c = mb.Add({trail(0) - 0.06f, 0.07f, 0}, 0.5f, 0.97f, 8);
      mb.Tri(a, b, c);
      mb.OrientOutward(first, [](const Vec3& p) { return p - Vec3(0, 0, 1); });
      mb.AddBackSide(first, 9);
    }
  };
  MeshBuilder mb;
  build(mb, 10, 7, true);
  // Eyes bulging on the sides of the head.
  for (int side = -1; side <= 1; side += 2) {
    const size_t first = mb.FaceCount();
    const Vec3 c(0.3f, 0.035f, 0.075f * float(side));
    const int segs = 8;
    const uint32_t centre = mb.Add(c + Vec3(0, 0.006f, 0.014f * float(side)), 0.5f, 0.985f, 20 + side);
    std::vector<uint32_t> ring;
    for (int k = 0; k < segs; ++k) {
      const float t = 2 * kPi * float(k) / float(segs);
      ring.push_back(mb.Add(c + Vec3(0.018f * std::cos(t), 0.014f * std::sin(t), 0), 0.52f, 0.985f, 20 + side));
    }
    for (int k = 0; k < segs; ++k) mb.Tri(centre, ring[size_t(k)], ring[size_t((k + 1) % segs)]);
    mb.OrientOutward(first, [c](const Vec3&) { return c; });
  }
  mb.ComputeNormals();
  MeshBuilder far;
  build(far, 2, 2, false);
  far.ComputeNormals();
  // Joints across the span; each wing beats in a wave from the body to the tip.
  const std::vector<float> zs = {-1.0f, -0.7f, -0.42f, -0.18f, 0.0f, 0.18f, 0.42f, 0.7f, 1.0f};
  std::vector<Vec3> rest;
  for (float z : zs) rest.push_back({0, 0, z});
  auto weights = [zs](const Vec3& p) { return ChainWeights(zs, p.z); };
  m.emd.meshes.push_back(mb.Build("Ray", 0, int(zs.size()), weights));
  m.emd.meshes.push_back(far.Build("RayFar", 0));
  // The far form's switch by the span (2 units), since the ray's box is flat: where the ray is
  // about 28 pixels wide.
  const float d = 2.0f * 384.0f * 1.5398650f / 28.0f;
  m.emd.meshes[0].name += "@near" + Depth(d);
  m.emd.meshes[1].name += "@far" + Depth(d);
  auto lift = [](float z, float phase) {
    const float w = std::fabs(z);
    return 0.26f * std::pow(w, 1.5f) * std::sin(2 * kPi * phase - 1.1f * w);
  };
  m.esa = ChainAnimation(rest, 2600, 48, [&](int j, float phase, Vec3& pos, Quat& q) {
    const float z = rest[size_t(j)].z;
    const float dz = 0.02f;
    const float y = lift(z, phase);
    const float slope = (lift(std::fabs(z) + dz, phase) - lift(std::max(0.0f, std::fabs(z) - dz), phase)) /
                        (std::fabs(z) + dz - std::max(0.0f, std::fabs(z) - dz));
    pos = {0, y, z};
    // A turn about the body's axis that lifts the outer part of the wing with the curve.
    q = Rotation({1, 0, 0}, z >= 0 ? -std::atan(slope) : std::atan(slope));
  });
  // The picture: a dark back with white spots, a white belly, the tail dark.
  Picture pic(256, 256);
  PeriodicNoise noise(31);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const float u = (float(x) + 0.5f) / 256.0f, v = (float(y) + 0.5f) / 256.0f;
      Rgba c;
      if (v < 0.5f) {
        const float z = (u - 0.02f) / 0.96f * 2 - 1, xx = 0.42f - (v - 0.02f) / 0.44f * 0.78f;
        const float mottle = 0.9f + 0.1f * noise.Fbm(u, v, 8, 3);
        c = {0.16f * mottle, 0.17f * mottle, 0.22f * mottle, 1};
        // White spots on a grid, jittered, larger on the wings.
        const float cell = 0.085f;
        const float gz = z / cell, gx = xx / cell;
        const float cz = std::floor(gz), cx = std::floor(gx);
        for (int dz = -1; dz <= 1; ++dz)
          for (int dx = -1; dx <= 1; ++dx) {
            const float iz = cz + float(dz), ix = cx + float(dx);
            const float h = std::sin(iz * 12.9898f + ix * 78.233f) * 43758.5453f;
            const float jz = h - std::floor(h), jx = std::fabs(std::fmod(h * 7.13f, 1.0f));
            const float pz = (iz + 0.2f + 0.6f * jz) * cell, px = (ix + 0.2f + 0.6f * jx) * cell;
            const float r = 0.018f + 0.012f * jx;
            const float d = std::sqrt((z - pz) * (z - pz) + (xx - px) * (xx - px));
            c = MixRgba(c, Rgba{0.93f, 0.93f, 0.9f, 1}, Smooth(r, r * 0.7f, d));
          }
        // The head a shade darker.
        c = MixRgba(c, Rgba{0.1f, 0.1f, 0.13f, 1}, 0.4f * Smooth(0.2f, 0.35f, xx) * Smooth(0.25f, 0.05f, std::fabs(z)));
      } else {
        c = {0.93f, 0.92f, 0.89f, 1};
        const float z = (u - 0.02f) / 0.96f * 2 - 1;
        c = MixRgba(c, Rgba{0.3f, 0.32f, 0.38f, 1}, 0.6f * Smooth(0.82f, 1.0f, std::fabs(z)));
      }
      if (v > 0.96f) c = {0.12f, 0.12f, 0.15f, 1};  // tail and eyes
      pic.At(x, y) = c;
    }
  m.textures.push_back({tex, pic});
  return m;
}

}  // namespace content
