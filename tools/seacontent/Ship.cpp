// The sailing ship: a brig of about 30 m on deck. The hull is lofted from stations whose
// sections run from a flat-ish bottom with some deadrise, round a firm bilge, up nearly
// vertical sides to a sheer line that rises towards both ends; forward the sections sharpen
// into a V under a flared bow and a raked stem, aft they go hollow into the sternpost under a
// counter that sweeps up to a flat transom. Keel, stem, sternpost and rudder stand out of the
// copper bottom. Two masts in three parts with tops and crosstrees, yards, a bowsprit with its
// jib-boom, a spanker's boom and gaff, the standing and running rigging as thin dark lines,
// and sails that billow in a slow swell.
// File units are metres; the waterline is y = 0, the bow points to +x.
#include <cmath>

#include "tools/seacontent/Anim.h"
#include "tools/seacontent/Mesh.h"
#include "tools/seacontent/Models.h"
#include "tools/seacontent/Noise.h"

namespace content {

namespace {

constexpr float kStemHeadX = 15.4f;    // the stem's head, at the sheer
constexpr float kStemWaterX = 14.2f;   // where the stem meets the waterline
constexpr float kForefootX = 8.6f;     // where the keel starts to curve up into the stem
constexpr float kSternpostX = -12.6f;  // the sternpost, upright from the keel to the counter
constexpr float kTransomX = -15.0f;
constexpr float kKeelHalf = 0.13f;     // half the width of the hull's skin at the centreline
constexpr float kTransomFoot = 1.35f;  // height of the transom's lower edge above the water
constexpr float kBulwark = 0.95f;      // the deck lies this far below the sheer
constexpr float kVWater = 0.5f;        // texture v of the waterline (0 at the sheer)
constexpr float kGirthPerV = 16.0f;    // metres of underwater girth per unit of texture v
constexpr float kVKeel = 0.955f;       // from here on the picture is the keel's dark, weedy timber
constexpr float kFarDepth = 75.0f;     // view depth from which the far form is drawn (detail 3)

float Sheer(float x) {
  const float t = x + 1.0f;
  return t > 0 ? 2.35f + 1.55f * (t / 16.4f) * (t / 16.4f) : 2.35f + 1.2f * (t / 14.0f) * (t / 14.0f);
}

// The lowest point of the skin at the centreline: the rabbet along the keel with some drag
// aft, the forefoot curving up into the stem, the raked stem above the water; aft of the
// sternpost, the counter's underside rising to the transom.
float Profile(float x) {
  if (x < kSternpostX) return kTransomFoot * std::pow((kSternpostX - x) / (kSternpostX - kTransomX), 1.35f);
  if (x <= kForefootX) return -3.15f - 0.22f * (kForefootX - x) / (kForefootX - kSternpostX);
  if (x <= kStemWaterX) {
    const float t = (x - kForefootX) / (kStemWaterX - kForefootX);
    return -3.15f * std::sqrt(std::max(0.0f, 1 - t * t));
  }
  return Sheer(kStemHeadX) * std::min(1.0f, (x - kStemWaterX) / (kStemHeadX - kStemWaterX));
}

// Where the hull is widest below the water, and at the sheer: a parallel middle body a little
// forward of amidships, full shoulders running into a sharp entry, and a long, fine run aft to
// the sternpost.
constexpr float kBodyAft = -4.5f, kBodyFore = 3.0f;  // the parallel middle body
float WaterBeam(float x) {
  float w = 4.2f;
  if (x > kBodyFore) {
    const float t = Clamp01((x - kBodyFore) / (kStemWaterX - kBodyFore));
    w = 4.2f * std::pow(1 - std::pow(t, 2.0f), 0.8f);
  } else if (x < kBodyAft) {
    const float t = Clamp01((kBodyAft - x) / (kBodyAft - kSternpostX));
    w = 4.2f * std::pow(1 - std::pow(t, 1.8f), 1.0f);
  }
  return std::max(w, kKeelHalf);
}
float DeckBeam(float x) {
  float w = 4.02f;
  if (x > kBodyFore) {
    const float t = Clamp01((x - kBodyFore) / (kStemHeadX - kBodyFore));
    w = 4.02f * std::pow(1 - std::pow(t, 2.4f), 0.7f);
  } else if (x < kBodyAft) {
    const float t = Clamp01((kBodyAft - x) / (kBodyAft - kTransomX));
    w = 4.02f * (1 - 0.3f * std::pow(t, 2.0f));
  }
  return std::max(w, kKeelHalf);
}

// -1 at the sternpost, 0 along the middle body, 1 at the stem: how far a station is towards
// an end.
float EndFactor(float x) {
  if (x >= kBodyFore) return Clamp01((x - kBodyFore) / (kStemWaterX - kBodyFore));
  if (x <= kBodyAft) return -Clamp01((kBodyAft - x) / (kBodyAft - kSternpostX));
  return 0;
}

struct SidePoint {
  float z, y, v;
};

constexpr int kUnder = 10;  // points below the waterline (keel to waterline, both included)
constexpr int kAbove = 7;   // points above it (waterline excluded, sheer included)

// One side of the section at x, from the keel up to the sheer (z >= 0), with texture v.
std::vector<SidePoint> Section(float x) {
  std::vector<SidePoint> pts;
  const float e = EndFactor(x);
  const float yb = Profile(x), ys = Sheer(x);
  const float bw = WaterBeam(x), bd = DeckBeam(x);
  // Underwater: a superellipse quadrant from the keel to the waterline, boxy amidships (a
  // firm bilge), a V forward and hollow aft; sheared up by the deadrise towards the keel.
  const float n = e >= 0 ? Mix(3.2f, 1.25f, std::pow(e, 1.5f)) : Mix(3.2f, 0.85f, std::pow(-e, 1.3f));
  const float deadrise = Mix(0.16f, 0.3f, std::fabs(e));
  const float depth = std::min(yb, 0.0f);  // <= 0; 0 where the hull does not reach the water
  for (int i = 0; i < kUnder; ++i) {
    const float th = 0.5f * kPi * std::pow(float(i) / float(kUnder - 1), 1.25f);
    const float s = std::pow(Clamp01(std::sin(th)), 2.0f / n), c = std::pow(Clamp01(std::cos(th)), 2.0f / n);
    const float z = kKeelHalf + (bw - kKeelHalf) * s;
    float y = depth * c;
    if (depth < 0) y += deadrise * (z - kKeelHalf) * c;  // the bottom rises from the keel
    pts.push_back({z, depth < 0 ? y : yb, 0});
  }
  // Above: from the waterline (or from the counter's centreline) out to the sheer; the bow
  // flares, the quarters sweep out quickly, amidships a little tumblehome.
  const float y0 = std::max(yb, 0.0f);
  const float z0 = depth < 0 ? bw : kKeelHalf;
  const float bulge = 0.14f * (1 - std::fabs(e));
  for (int j = 1; j <= kAbove; ++j) {
    const float t = float(j) / float(kAbove);
    const float f = e >= 0 ? std::pow(t, Mix(1.0f, 1.7f, e)) : 1 - std::pow(1 - t, Mix(1.0f, 2.2f, -e));
    pts.push_back({z0 + (bd - z0) * f + bulge * std::sin(kPi * t), y0 + (ys - y0) * t, 0});
  }
  // Texture v by girth: the topsides stretched from the sheer (0) to the waterline (0.5),
  // the bottom by metres of girth from there.
  float above = 0;
  for (int k = kUnder; k < int(pts.size()); ++k)
    above += std::hypot(pts[size_t(k)].z - pts[size_t(k - 1)].z, pts[size_t(k)].y - pts[size_t(k - 1)].y);
  float run = 0;
  pts.back().v = 0;
  for (int k = int(pts.size()) - 2; k >= kUnder - 1; --k) {
    run += std::hypot(pts[size_t(k + 1)].z - pts[size_t(k)].z, pts[size_t(k + 1)].y - pts[size_t(k)].y);
    pts[size_t(k)].v = above > 1e-4f ? kVWater * run / above : kVWater;
  }
  run = 0;
  for (int k = kUnder - 2; k >= 0; --k) {
    run += std::hypot(pts[size_t(k + 1)].z - pts[size_t(k)].z, pts[size_t(k + 1)].y - pts[size_t(k)].y);
    pts[size_t(k)].v = std::min(kVKeel - 0.01f, kVWater + run / kGirthPerV);
  }
  return pts;
}

// The half-breadth of the skin at height y of the section at x (its outermost crossing).
float BeamAt(float x, float y) {
  const std::vector<SidePoint> s = Section(x);
  float best = kKeelHalf;
  for (size_t k = 0; k + 1 < s.size(); ++k) {
    const float a = s[k].y, b = s[k + 1].y;
    if ((y - a) * (y - b) > 0 || a == b) continue;
    const float t = (y - a) / (b - a);
    best = std::max(best, s[k].z + (s[k + 1].z - s[k].z) * t);
  }
  return best;
}

// Stations from the transom to the stem, closer together towards the ends, with one on the
// sternpost and one where the stem meets the water.
std::vector<float> Stations() {
  std::vector<float> xs;
  const int n = 32;
  for (int i = 0; i <= n; ++i) {
    const float s = float(i) / float(n);
    const float g = s - 0.32f * std::sin(2 * kPi * s) / (2 * kPi);
    xs.push_back(kTransomX + (kStemHeadX - kTransomX) * g);
  }
  for (const float snap : {kSternpostX, kStemWaterX, kForefootX}) {
    size_t best = 1;
    for (size_t i = 1; i + 1 < xs.size(); ++i)
      if (std::fabs(xs[i] - snap) < std::fabs(xs[best] - snap)) best = i;
    xs[best] = snap;
  }
  return xs;
}

// The skin lofted over the stations xs, both sides from the keel to the sheer, with every
// `stride`-th point of each section (the first and the last always): u along the length, v by
// girth as Section gives it. Returns the rows, port sheer to starboard sheer.
std::vector<std::vector<Vec3>> LoftSkin(MeshBuilder& mb, const std::vector<float>& xs, size_t stride) {
  std::vector<std::vector<Vec3>> rows;
  std::vector<float> us;
  std::vector<std::vector<float>> vs;
  for (float x : xs) {
    const std::vector<SidePoint> full = Section(x);
    std::vector<SidePoint> s;
    for (size_t k = 0; k < full.size(); k += stride) s.push_back(full[k]);
    if ((full.size() - 1) % stride != 0) s.push_back(full.back());
    std::vector<Vec3> row;
    std::vector<float> v;
    for (int k = int(s.size()) - 1; k >= 0; --k) row.push_back({x, s[size_t(k)].y, -s[size_t(k)].z}), v.push_back(s[size_t(k)].v);
    for (const SidePoint& p : s) row.push_back({x, p.y, p.z}), v.push_back(p.v);
    rows.push_back(row);
    vs.push_back(v);
    us.push_back(x / 7.5f);
  }
  const size_t firstV = mb.VertexCount(), first = mb.FaceCount();
  mb.Loft(rows, us, false, 0, 1, 1);
  const size_t cols = rows[0].size();
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t k = 0; k < cols; ++k) mb.At(uint32_t(firstV + r * cols + k)).uv.y = vs[r][k];
  mb.OrientOutward(first, [](const Vec3& p) { return Vec3(p.x, 0.5f, 0); });
  return rows;
}

// The transom: a fan over the aftmost row of the skin, planked like the topsides.
void TransomFan(MeshBuilder& mb, const std::vector<Vec3>& aft) {
  const float yb = Profile(kTransomX), ys = Sheer(kTransomX), yt = 0.5f * (yb + ys);
  auto v = [&](float y) { return kVWater * (ys - y) / (ys - yb); };
  const uint32_t c = mb.Add({kTransomX, yt, 0}, 0, v(yt), 3);
  const size_t first = mb.FaceCount();
  for (size_t k = 0; k + 1 < aft.size(); ++k) {
    const uint32_t ia = mb.Add(aft[k], aft[k].z / 7.5f, v(aft[k].y), 3);
    const uint32_t ib = mb.Add(aft[k + 1], aft[k + 1].z / 7.5f, v(aft[k + 1].y), 3);
    mb.Tri(c, ia, ib);
  }
  mb.OrientOutward(first, [](const Vec3& p) { return p + Vec3(1, 0, 0); });
}

// For each point of a line in the x-y plane, the side it stands out to: to the right of the
// way forward (along the keel down, then forward up the stem).
std::vector<Vec3> RightOf(const std::vector<Vec3>& line) {
  std::vector<Vec3> out;
  for (size_t i = 0; i < line.size(); ++i) {
    const Vec3 d = Normalize(line[std::min(i + 1, line.size() - 1)] - line[i > 0 ? i - 1 : 0]);
    out.push_back(Vec3(d.y, -d.x, 0));
  }
  return out;
}

// A bar of rectangular section along a polyline in the x-y plane: `out` gives the side of
// the line it stands out to (unit, in the plane), width w (across z), depth d (along out),
// each face its own normal group so the edges stay hard.
void ProfileBar(MeshBuilder& mb, const std::vector<Vec3>& line, const std::vector<Vec3>& out, float w, float d, float v0,
                float v1) {
  const Vec3 side(0, 0, 1);
  std::vector<float> us;
  float run = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (i > 0) run += Length(line[i] - line[i - 1]);
    us.push_back(run / 7.5f);
  }
  auto corner = [&](size_t i, float a, float b) { return line[i] + side * (a * w * 0.5f) + out[i] * (b * d); };
  const float faces[4][4] = {{-1, 0, -0.8f, 1}, {-0.8f, 1, 0.8f, 1}, {0.8f, 1, 1, 0}, {1, 0, -1, 0}};
  for (int f = 0; f < 4; ++f) {
    std::vector<std::vector<Vec3>> rows;
    for (size_t i = 0; i < line.size(); ++i)
      rows.push_back({corner(i, faces[f][0], faces[f][1]), corner(i, faces[f][2], faces[f][3])});
    const size_t first = mb.FaceCount();
    mb.Loft(rows, us, false, v0, v1, 20 + f);
    mb.OrientOutward(first, [&](const Vec3& p) {
      // The bar's own axis near p: the nearest line point pushed half its depth outward.
      size_t best = 0;
      for (size_t i = 1; i < line.size(); ++i)
        if (Length(line[i] - p) < Length(line[best] - p)) best = i;
      return line[best] + out[best] * (d * 0.5f);
    });
  }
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
      const float grain = 0.5f + 0.5f * noise.Fbm(u, v, 16, 3);
      const float fibre = noise.Noise2(u * 8, v * 160, 8, 160);
      Rgba c;
      float shade = 1;
      if (v < kVWater) {
        // Topsides: planks of about 0.25 m (v 0.045), dark brown to black, butt joints staggered.
        const float row = v / 0.045f;
        const int ri = int(std::floor(row));
        const float inRow = row - float(ri);
        const float butt = butts[size_t(ri & 63)];
        const float bu = u * 3 - std::floor(u * 3 + butt) + butt;
        c = MixRgba(Rgba{0.13f, 0.10f, 0.08f, 1}, Rgba{0.22f, 0.16f, 0.12f, 1}, Clamp01(grain + 0.25f * fibre));
        if (inRow < 0.08f) shade *= 0.7f;
        if (std::fabs(bu - butt) < 0.004f) shade *= 0.75f;
        if (v < 0.022f) c = {0.17f, 0.13f, 0.10f, 1};  // the rail cap
        if (v > 0.06f && v < 0.19f) {                  // the ochre band along the gun deck
          c = MixRgba(Rgba{0.70f, 0.52f, 0.22f, 1}, Rgba{0.60f, 0.44f, 0.18f, 1}, grain);
          const float pu = u * 3 - std::floor(u * 3);  // three ports per 7.5 m
          if (std::fabs(pu - 0.5f) < 0.11f && v > 0.085f && v < 0.165f) {
            c = {0.05f, 0.045f, 0.04f, 1};
            if (std::fabs(pu - 0.5f) > 0.1f || v < 0.092f || v > 0.158f) c = {0.30f, 0.22f, 0.12f, 1};  // the lid's frame
          }
        }
        if (v > 0.22f && v < 0.3f) {  // the main wale, proud of the planking: lit along its top
          c = MixRgba(Rgba{0.16f, 0.12f, 0.09f, 1}, Rgba{0.24f, 0.18f, 0.13f, 1}, grain);
          if (v < 0.232f) shade *= 1.35f;
          if (v > 0.29f) shade *= 0.6f;
        }
        if (v > 0.465f) {  // a pale boot-topping line, weathered
          c = MixRgba(Rgba{0.78f, 0.76f, 0.68f, 1}, Rgba{0.55f, 0.58f, 0.50f, 1}, Smooth(0.3f, 0.8f, grain));
        }
        // Salt and weather: a little greying, streaks running down from the ports.
        const float streak = Smooth(0.55f, 0.9f, 0.5f + 0.5f * noise.Fbm(u, v * 0.25f, 24, 2));
        c = MixRgba(c, Rgba{0.40f, 0.40f, 0.36f, 1}, 0.25f * streak * Smooth(0.15f, 0.45f, v));
      } else {
        // Copper sheathing gone green: plates of 1.25 x 0.35 m in staggered rows, each of its
        // own tone; bright copper only in patches near the water, verdigris below, streaks
        // along the flow, weed and barnacles towards the keel.
        const float depth = (v - kVWater) / (1 - kVWater);  // 0 at the waterline, 1 at the keel
        const float row = (v - kVWater) / 0.025f;
        const int ri = int(std::floor(row));
        const float inRow = row - float(ri);
        const float pu = u * 6 + 0.5f * float(ri & 1);
        const int pi = int(std::floor(pu));
        const float inPlate = pu - float(pi);
        const uint32_t h = uint32_t((pi % 6 + 6) % 6 * 73856093) ^ uint32_t(ri * 19349663);
        const float tone = 0.88f + 0.2f * float(h % 1000u) / 1000.0f;
        const float patina = Smooth(0.3f, 0.75f, 0.5f + 0.6f * noise.Fbm(u, v, 6, 4) + 0.35f * depth);
        c = MixRgba(Rgba{0.52f, 0.33f, 0.20f, 1}, Rgba{0.30f, 0.44f, 0.36f, 1}, 0.25f + 0.75f * patina);
        // Dull, dark grime in streaks along the flow, thicker lower down.
        const float flow = 0.5f + 0.5f * noise.Fbm(u, v * 0.125f, 32, 3);
        c = MixRgba(c, Rgba{0.20f, 0.24f, 0.18f, 1}, Clamp01(0.25f + 0.55f * flow) * Smooth(0.0f, 0.9f, depth));
        const float weed = Smooth(0.45f, 0.8f, 0.5f + 0.5f * noise.Fbm(u + 0.3f, v, 8, 4) + 0.3f * fibre) *
                           Smooth(0.35f, 0.9f, depth);
        c = MixRgba(c, MixRgba(Rgba{0.15f, 0.20f, 0.09f, 1}, Rgba{0.30f, 0.32f, 0.15f, 1}, grain), 0.85f * weed);
        // The light under water comes from above and the sides: the sides near the surface are
        // brightest, the bottom past the turn of the bilge (some 2 to 3 m of girth down) is in
        // its own shade, darkest by the keel. Seen from below this draws the flat of the
        // bottom inside its lighter rim.
        const float girth = (v - kVWater) * kGirthPerV;
        shade *= Mix(1.2f, 0.74f, Smooth(1.4f, 3.2f, girth)) * Mix(1.0f, 0.85f, Smooth(5.0f, 7.0f, girth));
        shade *= tone;
        if (inRow < 0.1f || inPlate < 0.025f) shade *= 0.62f;  // plate edges
        if (inRow > 0.9f) shade *= 1.12f;                      // the overlap catches the light
        const float nail = std::fabs(inRow - 0.5f) < 0.06f && std::fabs(inPlate * 10 - std::floor(inPlate * 10 + 0.5f)) < 0.08f;
        if (nail) shade *= 0.85f;
        if (v < kVWater + 0.01f) c = {0.50f, 0.52f, 0.46f, 1};  // the line of scum at the water
        if (v > kVKeel) {  // keel, stem, sternpost and rudder: dark timber, slimed and weedy
          c = MixRgba(Rgba{0.12f, 0.11f, 0.08f, 1}, Rgba{0.20f, 0.22f, 0.12f, 1}, Clamp01(grain + 0.4f * fibre));
          shade = 1;
        }
      }
      pic.At(x, y) = {Clamp01(c.r * shade), Clamp01(c.g * shade), Clamp01(c.b * shade), 1};
    }
  // Barnacles in clusters on the bottom, most near the keel.
  for (int placed = 0, tries = 0; placed < 260 && tries < 4000; ++tries) {
    const float u = rng.Uniform(), v = rng.Range(kVWater + 0.05f, 1.0f);
    if (rng.Uniform() > Smooth(0.6f, 1.0f, v)) continue;
    const int cluster = 4 + int(rng.Uniform() * 8);
    for (int k = 0; k < cluster; ++k, ++placed) {
      const float a = rng.Range(0, 2 * kPi), d = rng.Range(1.0f, 3.5f) * std::sqrt(float(k));
      const float cx = u * float(n) + d * std::cos(a), cy = v * float(n) + d * std::sin(a), r = rng.Range(1.0f, 2.2f);
      for (int yy = int(cy - r - 1); yy <= int(cy + r + 1); ++yy)
        for (int xx = int(cx - r - 1); xx <= int(cx + r + 1); ++xx) {
          if (yy < 0 || yy >= n) continue;
          const float dd = std::hypot(float(xx) + 0.5f - cx, float(yy) + 0.5f - cy) / r;
          if (dd > 1) continue;
          Rgba& p = pic.Wrapped(xx, yy);
          const Rgba shell = dd < 0.35f ? Rgba{0.25f, 0.25f, 0.22f, 1} : Rgba{0.62f, 0.61f, 0.54f, 1};
          p = MixRgba(p, shell, Smooth(1.0f, 0.7f, dd));
        }
    }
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
        c = {0.13f * twist, 0.11f * twist, 0.09f * twist, 1};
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

// A mast: where its axis is at `h` metres above the deck (raked aft a little).
struct Mast {
  float x, height;
  float Deck() const { return Sheer(x) - kBulwark; }
  Vec3 At(float frac) const { return {x - 0.024f * height * frac, Deck() + height * frac, 0}; }
};
const Mast kFore{5.6f, 22.0f}, kMain{-3.4f, 25.0f};
const float kYardH[3] = {0.38f, 0.64f, 0.86f};
const float kYardL[3] = {17.0f, 13.0f, 9.0f};
constexpr float kBowsprit = 0.52f;  // radians above the horizontal

Vec3 BowspritRoot() { return {12.6f, Sheer(12.6f) - 0.35f, 0}; }
Vec3 BowspritAt(float metres) { return BowspritRoot() + Vec3(std::cos(kBowsprit), std::sin(kBowsprit), 0) * metres; }
// A point on the channel (the ledge outside the hull's side the shrouds are set up to).
Vec3 Channel(float x, float side) { return {x, Sheer(x) - 0.45f, side * (DeckBeam(x) + 0.32f)}; }

}  // namespace

GeneratedModel MakeShip() {
  GeneratedModel m;
  m.name = "Ship";
  m.animated = true;
  m.emd.textures = {"ShipHull.jpg", "ShipWood.jpg", "ShipSail.jpg"};
  const std::vector<float> xs = Stations();

  // ---------------------------------------------------------------- hull
  MeshBuilder hull;
  {
    const std::vector<std::vector<Vec3>> rows = LoftSkin(hull, xs, 1);

    // The bulwarks' inner face and the rail cap along the top, from the deck to the sheer.
    std::vector<std::vector<Vec3>> inner, cap;
    std::vector<float> ius;
    for (float x : xs) {
      if (x < kTransomX + 0.01f || x > kStemHeadX - 0.5f) continue;
      const float ys = Sheer(x), yd = ys - kBulwark - 0.05f;
      const float zs = BeamAt(x, ys - 0.001f), zd = BeamAt(x, yd);
      const float ti = 0.14f;
      inner.push_back({{x, ys, -(zs - ti)}, {x, yd, -(zd - ti)}, {x, yd, zd - ti}, {x, ys, zs - ti}});
      cap.push_back({{x, ys, -zs}, {x, ys + 0.06f, -(zs - ti * 0.5f)}, {x, ys, -(zs - ti)}});
      cap.push_back({{x, ys, zs - ti}, {x, ys + 0.06f, zs - ti * 0.5f}, {x, ys, zs}});
      ius.push_back(x / 7.5f);
    }
    for (int side = 0; side < 2; ++side) {
      std::vector<std::vector<Vec3>> strip, top;
      for (size_t i = 0; i < inner.size(); ++i) {
        strip.push_back(side == 0 ? std::vector<Vec3>{inner[i][0], inner[i][1]} : std::vector<Vec3>{inner[i][2], inner[i][3]});
        top.push_back(cap[2 * i + size_t(side)]);
      }
      size_t f = hull.FaceCount();
      hull.Loft(strip, ius, false, 0.02f, 0.2f, 5 + side);
      hull.OrientOutward(f, [](const Vec3& p) { return Vec3(p.x, p.y, p.z * 1.5f); });  // faces the deck
      f = hull.FaceCount();
      hull.Loft(top, ius, false, 0.0f, 0.02f, 7 + side);
      hull.OrientOutward(f, [](const Vec3& p) { return p - Vec3(0, 1, 0); });
    }

    TransomFan(hull, rows.front());

    // Keel, forefoot and stem in one piece along the profile, standing out of the skin; the
    // sternpost; the rudder hung on it. Sheathed like the bottom.
    std::vector<Vec3> line;
    const int steps = 44;
    std::vector<Vec3> dense;
    for (int i = 0; i <= 400; ++i) {
      const float x = kSternpostX + (kStemHeadX - 0.15f - kSternpostX) * float(i) / 400.0f;
      dense.push_back({x, Profile(x), 0});
    }
    std::vector<float> arc{0};
    for (size_t i = 1; i < dense.size(); ++i) arc.push_back(arc.back() + Length(dense[i] - dense[i - 1]));
    for (int i = 0, k = 0; i <= steps; ++i) {
      const float want = arc.back() * float(i) / float(steps);
      while (k + 1 < int(arc.size()) - 1 && arc[size_t(k + 1)] < want) ++k;
      const float t = (want - arc[size_t(k)]) / std::max(1e-6f, arc[size_t(k + 1)] - arc[size_t(k)]);
      line.push_back(Lerp(dense[size_t(k)], dense[size_t(k + 1)], t));
    }
    ProfileBar(hull, line, RightOf(line), 0.36f, 0.55f, 0.96f, 0.99f);
    // Sternpost: from the keel's heel up into the counter.
    {
      std::vector<Vec3> post{{kSternpostX + 0.2f, Profile(kSternpostX) - 0.55f, 0}, {kSternpostX + 0.05f, 0.6f, 0}};
      std::vector<Vec3> back{Vec3(-1, 0, 0), Vec3(-1, 0, 0)};
      ProfileBar(hull, post, back, 0.36f, 0.45f, 0.965f, 0.99f);
    }
    // The rudder: broad at the heel, narrowing upwards, thinner at its after edge.
    {
      const float x0 = kSternpostX - 0.42f;
      const float yBot = Profile(kSternpostX) - 0.55f, yTop = 0.75f;
      const int rn = 6;
      std::vector<std::vector<Vec3>> rrows;
      std::vector<float> rus;
      for (int i = 0; i <= rn; ++i) {
        const float t = float(i) / float(rn);
        const float y = yBot + (yTop - yBot) * t;
        const float chord = Mix(1.45f, 0.55f, t);
        const float tf0 = 0.17f, tf1 = 0.07f;
        rrows.push_back({{x0, y, -tf0}, {x0 - chord, y, -tf1}, {x0 - chord, y, tf1}, {x0, y, tf0}});
        rus.push_back(y / 7.5f);
      }
      // Four faces: port side, after edge, starboard side, fore edge (against the post).
      for (int side = 0; side < 4; ++side) {
        std::vector<std::vector<Vec3>> strip;
        for (const auto& r : rrows) strip.push_back({r[size_t(side)], r[size_t((side + 1) % 4)]});
        const size_t ff = hull.FaceCount();
        hull.Loft(strip, rus, false, 0.965f, 0.99f, 30 + side);
        hull.OrientOutward(ff, [x0](const Vec3& p) { return Vec3(x0 - 0.5f, p.y, 0); });
      }
      // Its foot.
      const auto& r = rrows.front();
      const uint32_t a = hull.Add(r[0], 0, 0.97f, 34), b = hull.Add(r[1], 0.2f, 0.97f, 34), cc = hull.Add(r[2], 0.2f, 0.98f, 34),
                     d = hull.Add(r[3], 0, 0.98f, 34);
      const size_t ff = hull.FaceCount();
      hull.Quad(a, b, cc, d);
      hull.OrientOutward(ff, [](const Vec3& p) { return p + Vec3(0, 1, 0); });
      // Pintles and gudgeons: iron straps across post and rudder.
      for (int k = 0; k < 4; ++k) {
        const float y = yBot + 0.6f + float(k) * (yTop - yBot - 0.9f) / 3.0f;
        hull.Box({x0 - 0.55f, y, -0.2f}, {x0 + 0.35f, y + 0.12f, 0.2f}, 0.02f, {0, 0.84f});
      }
    }
  }
  hull.ComputeNormals();
  m.emd.meshes.push_back(hull.Build("hull", 0));

  // ---------------------------------------------------------------- far form
  // From kFarDepth on the ship is at most a few hundred pixels long: a coarse skin over every
  // third station and every second point of the same sections, the keel in a few straight
  // pieces, the spars and the rigging's lines as three-sided bars (the lines still show dark
  // against the light there) and the sails as still sheets of a few quads.
  MeshBuilder farHull;
  {
    std::vector<float> fx;
    for (size_t i = 0; i < xs.size(); i += 3) fx.push_back(xs[i]);
    if (fx.back() != xs.back()) fx.push_back(xs.back());
    const std::vector<std::vector<Vec3>> rows = LoftSkin(farHull, fx, 2);
    TransomFan(farHull, rows.front());
    // The keel, forefoot and stem in eight straight pieces, and the rudder as one blade.
    std::vector<Vec3> line;
    for (int i = 0; i <= 8; ++i) {
      const float x = kSternpostX + (kStemHeadX - 0.15f - kSternpostX) * float(i) / 8.0f;
      line.push_back({x, Profile(x), 0});
    }
    ProfileBar(farHull, line, RightOf(line), 0.36f, 0.55f, 0.96f, 0.99f);
    const float yBot = Profile(kSternpostX) - 0.55f;
    farHull.Box({kSternpostX - 1.6f, yBot, -0.12f}, {kSternpostX + 0.2f, 0.75f, 0.12f}, 0.02f, {0, 0.97f});
  }
  farHull.ComputeNormals();

  // ---------------------------------------------------------------- spars and rigging
  MeshBuilder wood;
  {
    // Deck: a grid between the bulwarks at deck height.
    std::vector<std::vector<Vec3>> rows;
    std::vector<float> us;
    for (float x : xs) {
      if (x < kTransomX + 0.05f || x > kStemHeadX - 0.6f) continue;
      const float y = Sheer(x) - kBulwark;
      const float w = BeamAt(x, y) - 0.1f;
      rows.push_back({{x, y, -w}, {x, y, 0}, {x, y, w}});
      us.push_back(x / 6);
    }
    const size_t first = wood.FaceCount();
    wood.Loft(rows, us, false, 0, 0.7f, 1);
    wood.OrientOutward(first, [](const Vec3& p) { return p - Vec3(0, 1, 0); });
    // Hatches and a deckhouse: something for the light to catch seen from above.
    for (const float hx : {1.0f, 9.0f}) {
      const float y = Sheer(hx) - kBulwark;
      wood.Box({hx - 1.1f, y, -1.2f}, {hx + 1.1f, y + 0.45f, 1.2f}, 0.5f);
    }
    wood.Box({-10.5f, Sheer(-9.5f) - kBulwark, -1.8f}, {-7.5f, Sheer(-9.5f) - kBulwark + 1.3f, 1.8f}, 0.5f);
  }
  // Channels: the ledges on the hull's sides the shrouds are set up to.
  for (const Mast* ms : {&kFore, &kMain})
    for (int side = -1; side <= 1; side += 2) {
      const float x0 = ms->x - 2.2f, x1 = ms->x + 1.0f;
      const float y = Sheer(ms->x) - 0.5f;
      const float zin = DeckBeam(ms->x) - 0.05f, zout = DeckBeam(ms->x) + 0.38f;
      wood.Box({x0, y - 0.12f, side < 0 ? -zout : zin}, {x1, y, side < 0 ? -zin : zout}, 0.5f);
    }
  MeshBuilder farWood;
  auto line = [&](const Vec3& a, const Vec3& b, float r) {
    wood.Cylinder(a, b, r, r, 4, {0, 0.8f}, {Length(b - a) * 0.5f, 0.95f}, false);
    farWood.Cylinder(a, b, r, r, 3, {0, 0.8f}, {Length(b - a) * 0.5f, 0.95f}, false);
  };
  auto spar = [&](const Vec3& a, const Vec3& b, float ra, float rb, int sides) {
    wood.Cylinder(a, b, ra, rb, sides, {0, 0.1f}, {Length(b - a) / 6, 0.6f});
    farWood.Cylinder(a, b, ra, rb, 3, {0, 0.1f}, {Length(b - a) / 6, 0.6f});
  };
  constexpr float kShroud = 0.065f, kStay = 0.075f, kRunning = 0.05f;
  for (const Mast* ms : {&kFore, &kMain}) {
    const Mast& M = *ms;
    const float H = M.height;
    // Lower mast, topmast, topgallant mast, overlapping at the top and the crosstrees.
    spar(M.At(-1.0f / H), M.At(0.45f), 0.34f, 0.27f, 10);
    spar(M.At(0.37f), M.At(0.72f), 0.21f, 0.15f, 8);
    spar(M.At(0.67f), M.At(1.0f), 0.13f, 0.07f, 6);
    // The top: a platform just above the course yard; the crosstrees higher up; caps.
    const Vec3 top = M.At(0.41f), cross = M.At(0.70f);
    wood.Box(top + Vec3(-1.2f, -0.07f, -1.55f), top + Vec3(0.9f, 0.07f, 1.55f), 0.5f);
    wood.Box(cross + Vec3(-0.45f, -0.06f, -1.0f), cross + Vec3(0.45f, 0.06f, 1.0f), 0.5f);
    wood.Box(M.At(0.45f) + Vec3(-0.45f, -0.1f, -0.3f), M.At(0.45f) + Vec3(0.45f, 0.12f, 0.3f), 0.5f);
    wood.Box(M.At(0.72f) + Vec3(-0.32f, -0.08f, -0.2f), M.At(0.72f) + Vec3(0.32f, 0.1f, 0.2f), 0.5f);
    // Yards, tapered to their arms, slung just forward of the mast.
    for (int k = 0; k < 3; ++k) {
      const Vec3 c = M.At(kYardH[k]) + Vec3(0.3f, 0, 0);
      const float half = kYardL[k] / 2, r = 0.18f - 0.03f * float(k);
      spar(c, c + Vec3(0, 0, -half), r, r * 0.45f, 6);
      spar(c, c + Vec3(0, 0, half), r, r * 0.45f, 6);
    }
    for (int side = -1; side <= 1; side += 2) {
      const float s = float(side);
      // Lower shrouds from the channels to the masthead; futtock shrouds from under the top's
      // rim to the mast; topmast shrouds from the rim to the topmast head; topgallant shrouds
      // from the crosstrees' ends.
      for (int k = 0; k < 4; ++k) line(Channel(M.x + 0.7f - 0.8f * float(k), s), M.At(0.40f) + Vec3(0, 0, 0.3f * s), kShroud);
      for (int k = 0; k < 3; ++k) {
        const Vec3 rim = top + Vec3(0.4f - 0.55f * float(k), 0, 1.45f * s);
        line(rim, M.At(0.33f) + Vec3(0, 0, 0.28f * s), kRunning);
        line(rim, M.At(0.69f) + Vec3(0, 0, 0.18f * s), kShroud);
      }
      for (int k = 0; k < 2; ++k) line(cross + Vec3(0.25f - 0.5f * float(k), 0, 0.95f * s), M.At(0.95f) + Vec3(0, 0, 0.1f * s), kRunning);
      // Backstays from the topmast and topgallant heads to the channels aft of the shrouds.
      line(M.At(0.70f), Channel(M.x - 3.6f, s), kShroud);
      line(M.At(0.96f), Channel(M.x - 4.6f, s), kRunning);
      // Lifts from the yardarms up to the mast above each yard.
      for (int k = 0; k < 3; ++k) {
        const Vec3 arm = M.At(kYardH[k]) + Vec3(0.3f, 0, s * (kYardL[k] / 2 - 0.3f));
        line(arm, M.At(kYardH[k] + 0.06f), kRunning);
      }
    }
  }
  // Bowsprit and jib-boom; the stays to them and between the masts; the bobstay.
  spar(BowspritRoot() - Vec3(1.2f, 0.7f, 0), BowspritAt(10.0f), 0.3f, 0.17f, 8);
  spar(BowspritAt(6.0f) + Vec3(0, 0.25f, 0), BowspritAt(16.0f) + Vec3(0, 0.25f, 0), 0.15f, 0.08f, 6);
  line(kFore.At(0.40f), BowspritAt(6.5f), kStay);
  line(kFore.At(0.70f), BowspritAt(10.0f) + Vec3(0, 0.2f, 0), kStay);
  line(kFore.At(0.96f), BowspritAt(15.8f) + Vec3(0, 0.25f, 0), kRunning);
  line(kMain.At(0.40f), kFore.At(0.02f) + Vec3(0.6f, 0, 0), kStay);
  line(kMain.At(0.70f), kFore.At(0.41f), kShroud);
  line(kMain.At(0.96f), kFore.At(0.70f), kRunning);
  line(BowspritAt(9.5f), {kStemWaterX + 0.3f, 0.4f, 0}, kShroud);
  // The martingale under the bowsprit's cap, and its stays out to the jib-boom.
  const Vec3 striker = BowspritAt(9.8f) - Vec3(0, 2.2f, 0);
  spar(BowspritAt(9.8f), striker, 0.08f, 0.06f, 4);
  line(striker, BowspritAt(15.8f) + Vec3(0, 0.25f, 0), kRunning);
  line(striker, {kStemWaterX + 0.6f, 1.2f, 0}, kRunning);
  // The spanker's boom and gaff on the mainmast, reaching out over the stern.
  const Vec3 boomJaw = kMain.At(0.09f) + Vec3(-0.35f, 0, 0), boomEnd{-16.4f, kMain.Deck() + 2.9f, 0};
  const Vec3 gaffJaw = kMain.At(0.40f) + Vec3(-0.35f, -0.4f, 0), gaffEnd = gaffJaw + Vec3(-std::cos(0.6f), std::sin(0.6f), 0) * 8.0f;
  spar(boomJaw, boomEnd, 0.16f, 0.11f, 6);
  spar(gaffJaw, gaffEnd, 0.13f, 0.08f, 6);
  line(gaffEnd, kMain.At(0.5f), kRunning);
  line(boomEnd, kMain.At(0.44f), kRunning);
  // Braces: the fore yards' lead aft to the mainmast, the main yards' to the quarters.
  for (int side = -1; side <= 1; side += 2) {
    const float s = float(side);
    const float toMain[3] = {0.30f, 0.48f, 0.62f};
    for (int k = 0; k < 3; ++k) {
      const Vec3 fa = kFore.At(kYardH[k]) + Vec3(0.3f, 0, s * (kYardL[k] / 2 - 0.2f));
      line(fa, kMain.At(toMain[k]) + Vec3(0, 0, 0.3f * s), kRunning);
      const Vec3 ma = kMain.At(kYardH[k]) + Vec3(0.3f, 0, s * (kYardL[k] / 2 - 0.2f));
      line(ma, {-13.0f - 0.6f * float(k), Sheer(-13.0f) + 0.2f, s * (DeckBeam(-13.0f) - 0.2f)}, kRunning);
    }
  }
  wood.ComputeNormals();
  m.emd.meshes.push_back(wood.Build("rigging", 1));
  farWood.ComputeNormals();

  // ---------------------------------------------------------------- sails
  // One joint that stays (0) and one per sail that swells it: square sails billow forward,
  // fore-and-aft sails (the jib, the spanker) to one side.
  MeshBuilder sails;
  struct Sail {
    Vec3 centre;
    Vec3 swell;  // how the joint moves at the top of the swell
    size_t v0, v1;
    bool square;
  };
  std::vector<Sail> list;
  // A sheet of nu x nv quads between four corners (top-left, top-right, foot-right, foot-left)
  // with a belly along `belly`; both sides drawn.
  MeshBuilder farSails;
  auto sheetInto = [&](MeshBuilder& sails, const Vec3& tl, const Vec3& tr, const Vec3& fr, const Vec3& fl, const Vec3& belly,
                       float depth, int nu, int nv, int group) {
    const size_t firstV = sails.VertexCount(), firstF = sails.FaceCount();
    for (int i = 0; i <= nv; ++i)
      for (int j = 0; j <= nu; ++j) {
        const float a = float(j) / float(nu), b = float(i) / float(nv);
        const Vec3 top = Lerp(tl, tr, a), foot = Lerp(fl, fr, a);
        const float bag = std::sin(kPi * a) * std::sin(kPi * (0.15f + 0.85f * b));
        sails.Add(Lerp(top, foot, b) + belly * (depth * bag), a, b, 1);
      }
    for (int i = 0; i < nv; ++i)
      for (int j = 0; j < nu; ++j) {
        const uint32_t p = uint32_t(firstV) + uint32_t(i * (nu + 1) + j);
        sails.Quad(p, p + 1, p + uint32_t(nu) + 2, p + uint32_t(nu) + 1);
      }
    sails.OrientOutward(firstF, [belly](const Vec3& p) { return p - belly * 2.0f; });
    sails.AddBackSide(firstF, group);
    return firstV;
  };
  auto sheet = [&](const Vec3& tl, const Vec3& tr, const Vec3& fr, const Vec3& fl, const Vec3& belly, float depth, int nu,
                   int nv, const Vec3& swell, bool square) {
    const size_t firstV = sheetInto(sails, tl, tr, fr, fl, belly, depth, nu, nv, 2 + int(list.size()));
    sheetInto(farSails, tl, tr, fr, fl, belly, depth, 3, 2, 2 + int(list.size()));
    const Vec3 c = (tl + tr + fr + fl) * 0.25f;
    list.push_back({c + belly * (depth * 0.7f), swell, firstV, sails.VertexCount(), square});
  };
  for (const Mast* ms : {&kFore, &kMain})
    for (int k = 0; k < 3; ++k) {
      const Mast& M = *ms;
      const Vec3 top = M.At(kYardH[k]) + Vec3(0.45f, -0.15f, 0);
      const Vec3 foot = k == 0 ? Vec3(M.At(0).x + 0.45f, M.Deck() + 2.4f, 0) : M.At(kYardH[k - 1]) + Vec3(0.45f, 0.2f, 0);
      const float topW = kYardL[k] * 0.46f, footW = k == 0 ? kYardL[0] * 0.5f : kYardL[k - 1] * 0.47f;
      sheet(top + Vec3(0, 0, -topW), top + Vec3(0, 0, topW), foot + Vec3(0, 0, footW), foot + Vec3(0, 0, -footW), Vec3(1, 0, 0), 1.3f,
            6, 4, Vec3(0.7f, 0.05f, 0.15f), true);
    }
  // The jib, between the fore-topmast stay and the bowsprit (a sheet with its top edge shrunk
  // to the head), and the spanker between the mainmast, the gaff and the boom.
  {
    const Vec3 head = Lerp(kFore.At(0.70f), BowspritAt(10.0f) + Vec3(0, 0.2f, 0), 0.12f);
    const Vec3 tack = Lerp(kFore.At(0.70f), BowspritAt(10.0f) + Vec3(0, 0.2f, 0), 0.92f);
    const Vec3 clew{9.2f, Sheer(9.2f) + 1.2f, 0};
    sheet(head, head + Vec3(0.05f, -0.05f, 0), tack, clew, Vec3(0, 0, 1), 0.9f, 4, 4, Vec3(0, 0, 0.6f), false);
    const Vec3 g0 = gaffJaw + Vec3(-0.2f, -0.15f, 0), g1 = gaffEnd + Vec3(0, -0.2f, 0);
    const Vec3 b0 = boomJaw + Vec3(-0.2f, 0.2f, 0), b1 = boomEnd + Vec3(0.3f, 0.15f, 0);
    sheet(g0, g1, b1, b0, Vec3(0, 0, 1), 0.8f, 4, 4, Vec3(0, 0, 0.5f), false);
  }
  sails.ComputeNormals();
  const int joints = 1 + int(list.size());
  EmdMesh sailMesh = sails.Build("sails", 2);
  sailMesh.boneLinks.assign(size_t(joints), {});
  for (size_t s = 0; s < list.size(); ++s)
    for (size_t v = list[s].v0; v < list[s].v1; ++v) {
      const Vec2 uv = sailMesh.uvs[v];
      // Square sails swell most in their middle; fore-and-aft sails towards their leech.
      const float w = list[s].square ? std::sin(kPi * uv.x) * std::sin(kPi * Clamp01(0.1f + 0.9f * uv.y))
                                     : Clamp01(std::sin(kPi * uv.y) * (0.3f + 0.7f * uv.x));
      sailMesh.boneLinks[0].push_back({uint32_t(v), 1 - w});
      sailMesh.boneLinks[s + 1].push_back({uint32_t(v), w});
    }
  m.emd.meshes.push_back(sailMesh);
  farSails.ComputeNormals();

  // Near and far: the three near meshes up to kFarDepth, the far ones from there on.
  const std::string near = "@near" + std::to_string(int(kFarDepth)), far = "@far" + std::to_string(int(kFarDepth));
  for (EmdMesh& mesh : m.emd.meshes) mesh.name += near;
  m.emd.meshes.push_back(farHull.Build("hull far" + far, 0));
  m.emd.meshes.push_back(farWood.Build("spars far" + far, 1));
  m.emd.meshes.push_back(farSails.Build("sails far" + far, 2));

  std::vector<Vec3> rest{{0, 0, 0}};
  for (const Sail& s : list) rest.push_back(s.centre);
  m.esa = ChainAnimation(rest, 6000, 40, [rest, list](int j, float phase, Vec3& pos, Quat& q) {
    q = Quat{};
    pos = rest[size_t(j)];
    if (j == 0) return;
    const float w = 2 * kPi * phase;
    const float swell = 0.55f * std::sin(w + 0.7f * float(j)) + 0.2f * std::sin(2 * w + 1.9f * float(j));
    pos += list[size_t(j - 1)].swell * swell;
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
