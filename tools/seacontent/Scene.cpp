#include "tools/seacontent/Scene.h"

#include <cmath>
#include <map>

#include "tools/seacontent/Noise.h"

namespace content {

namespace {

constexpr float kHalf = 0.5f * kBottomSpacing * float(kBottomPoints - 1);  // 256
const Vec3 kHoldAt{-52.0f, 0, 38.0f};   // the wreck's hold (centre of its floor)
const Vec3 kCabinAt{-34.0f, 0, 40.0f};  // the aft cabin, its broken front wall facing +x
const Vec3 kShipAt{18.0f, 100.0f, -6.0f};
constexpr float kFarRock = 25.0f;  // metres between a rock's surface and the nearest viewpoint

float RawHeight(float x, float z) {
  static PeriodicNoise noise(1234);
  float h = 30.0f;
  h += 5.0f * noise.Fbm3(x / 90.0f, 0.3f, z / 90.0f, 3);                       // dunes
  h += 2.5f * (noise.Ridged3(x / 45.0f + 3, 1.7f, z / 45.0f, 3) - 0.35f);      // ridges
  // A trench winding across the south of the scene.
  const float tz = -95.0f + 22.0f * std::sin(x / 55.0f);
  const float d = (z - tz) / 26.0f;
  h -= 17.0f * std::exp(-d * d);
  // Rising ground to the north-east, where the reef is.
  h += 6.0f * Smooth(40.0f, 140.0f, x + z * 0.5f);
  // Flat sand where the wreck lies.
  const float dw = Length(Vec3(x - (kHoldAt.x + kCabinAt.x) / 2, 0, z - kHoldAt.z)) / 38.0f;
  h = Mix(30.0f, h, Smooth(0.6f, 1.3f, dw));
  return h;
}

struct Bounds {
  Vec3 lo, hi;
  Vec3 Centre() const { return (lo + hi) * 0.5f; }
  Vec3 Size() const { return hi - lo; }
};

Bounds ModelBounds(const GeneratedModel& m) {
  Bounds b{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
  for (const EmdMesh& mesh : m.emd.meshes)
    for (const Vec3& p : mesh.positions) {
      b.lo = {std::min(b.lo.x, p.x), std::min(b.lo.y, p.y), std::min(b.lo.z, p.z)};
      b.hi = {std::max(b.hi.x, p.x), std::max(b.hi.y, p.y), std::max(b.hi.z, p.z)};
    }
  return b;
}

// Catmull-Rom through waypoints as Bezier nodes (3 per segment + 1). A loop returns to its
// first point with matching tangents.
std::vector<Vec3> Smooth(const std::vector<Vec3>& w, bool loop) {
  std::vector<Vec3> nodes;
  const int n = int(w.size());
  const int segs = loop ? n : n - 1;
  auto at = [&](int i) {
    if (loop) return w[size_t(((i % n) + n) % n)];
    if (i < 0) return w[0] * 2.0f - w[1];
    if (i >= n) return w[size_t(n - 1)] * 2.0f - w[size_t(n - 2)];
    return w[size_t(i)];
  };
  for (int s = 0; s < segs; ++s) {
    const Vec3 p0 = at(s), p1 = at(s + 1);
    nodes.push_back(p0);
    nodes.push_back(p0 + (p1 - at(s - 1)) * (1.0f / 6));
    nodes.push_back(p1 - (at(s + 2) - p0) * (1.0f / 6));
  }
  nodes.push_back(at(segs));
  return nodes;
}

EvdTrack MakeTrack(const std::vector<Vec3>& waypoints, bool loop, bool shot, const std::vector<float>& speeds,
                   const std::map<int, float>& waits = {}, const std::map<int, Vec3>& targets = {}) {
  EvdTrack t;
  t.shot = shot;
  const std::vector<Vec3> nodes = Smooth(waypoints, loop);
  for (size_t i = 0; i < nodes.size(); ++i) {
    EvdNode n;
    n.p = nodes[i];
    const size_t wp = i / 3;  // waypoint this node belongs to
    n.speed = speeds[std::min(wp, speeds.size() - 1)];
    if (i % 3 == 0) {
      auto w = waits.find(int(wp));
      if (w != waits.end()) n.wait = w->second;
      auto tg = targets.find(int(wp));
      if (tg != targets.end()) {
        n.hasTarget = true;
        n.target = tg->second;
      }
    } else if (i % 3 == 2) {
      n.speed = speeds[std::min(wp + 1, speeds.size() - 1)];
    }
    t.nodes.push_back(n);
  }
  return t;
}

int ModelIndex(const std::vector<GeneratedModel>& models, const std::string& name) {
  for (size_t i = 0; i < models.size(); ++i)
    if (models[i].name == name) return int(i);
  return -1;
}

}  // namespace

float GroundAt(const EldGrid& g, float x, float z) {
  // Columns run along +x, rows along -z (so that the cells face up).
  const float fi = (x - g.points[0].x) / kBottomSpacing, fj = (g.points[0].z - z) / kBottomSpacing;
  const int i = std::max(0, std::min(g.width - 2, int(std::floor(fi))));
  const int j = std::max(0, std::min(g.height - 2, int(std::floor(fj))));
  const float a = Clamp01(fi - float(i)), b = Clamp01(fj - float(j));
  auto y = [&](int ii, int jj) { return g.points[size_t(jj * g.width + ii)].y; };
  // The diagonal of each cell runs from (i, j) to (i + 1, j + 1).
  if (a >= b) return y(i, j) + (y(i + 1, j) - y(i, j)) * (a - b) + (y(i + 1, j + 1) - y(i, j)) * b;
  return y(i, j) + (y(i, j + 1) - y(i, j)) * (b - a) + (y(i + 1, j + 1) - y(i, j)) * a;
}

Scene MakeScene(const std::vector<GeneratedModel>& models) {
  Scene s;
  // ---------------------------------------------------------------- the sea bottom
  s.bottom.width = s.bottom.height = kBottomPoints;
  s.bottom.extentX = s.bottom.extentZ = int32_t(2 * kHalf);
  for (int j = 0; j < kBottomPoints; ++j)
    for (int i = 0; i < kBottomPoints; ++i) {
      const float x = -kHalf + kBottomSpacing * float(i), z = kHalf - kBottomSpacing * float(j);
      s.bottom.points.push_back({x, RawHeight(x, z), z});
    }
  auto ground = [&](float x, float z) { return GroundAt(s.bottom, x, z); };

  // ---------------------------------------------------------------- models
  for (const GeneratedModel& m : models)
    s.map.models.push_back({"Meshes\\" + m.name + ".EMD", "Meshes\\" + m.name + ".ESA"});
  auto place = [&](const std::string& name, const Vec3& at, float height, float yaw, int group, float cull = -1,
                   float sink = 0.0f) {
    const int mi = ModelIndex(models, name);
    const Bounds b = ModelBounds(models[size_t(mi)]);
    EmpInstance in;
    in.model = mi;
    in.height = height;
    in.group = group;
    in.cullDepth = cull;
    in.placement = Mat4::RotationY(yaw);
    const float scale = height / b.Size().y;
    // `at` is where the model's lowest point stands; the instance position is its box centre.
    in.position = {at.x, at.y + (b.Centre().y - b.lo.y) * scale - sink * height, at.z};
    s.map.instances.push_back(in);
    return s.map.instances.size() - 1;
  };
  auto onGround = [&](float x, float z) { return Vec3(x, ground(x, z), z); };

  // The ship riding the surface: its waterline at y = 100.
  {
    const int mi = ModelIndex(models, "Ship");
    const Bounds b = ModelBounds(models[size_t(mi)]);
    EmpInstance in;
    in.model = mi;
    in.height = b.Size().y;  // one file unit is one metre
    in.group = 0;
    in.placement = Mat4::RotationY(0.5f);
    in.position = {kShipAt.x, kShipAt.y + (b.Centre().y - models[size_t(mi)].waterline), kShipAt.z};
    s.map.instances.push_back(in);
  }
  // The wreck: hold and cabin on the flat sand, dimmed inside by their own fog band.
  {
    for (const char* name : {"Hold", "Cabin"}) {
      const bool hold = std::string(name) == "Hold";
      const int mi = ModelIndex(models, name);
      const Bounds b = ModelBounds(models[size_t(mi)]);
      const Vec3 at = hold ? kHoldAt : kCabinAt;
      EmpInstance in;
      in.model = mi;
      in.height = b.Size().y;
      in.group = 0;
      in.fogStart = 6;
      in.fogEnd = 70;
      // Positions keep the file's x and z of the box centre relative to `at`.
      in.position = {at.x + b.Centre().x, 30.0f - (hold ? 0.3f : 0.0f) + (b.Centre().y - b.lo.y), at.z + b.Centre().z};
      s.map.instances.push_back(in);
    }
  }
  // Seaweed clumps by the rocks and the wreck.
  Rng rng(4321);
  const struct {
    const char* name;
    float x, z, h;
  } weed[] = {{"Kelp", 38, 52, 5.0f},        {"Kelp", 42, 50, 4.2f},        {"Kelp", 56, 68, 4.6f},
              {"SeaGrassBed", 60, 48, 1.6f}, {"SeaGrassBed", 64, 46, 1.3f}, {"Kelp", -24, 60, 4.0f},
              {"SeaGrassBed", -40, 28, 1.5f}, {"SeaGrassBed", -30, 50, 1.4f}, {"Kelp", 26, 80, 4.4f},
              {"SeaGrassBed", 24, 84, 1.7f}, {"Kelp", -14, -62, 3.8f},      {"SeaGrassBed", -6, -66, 1.5f}};
  for (const auto& w : weed) place(w.name, onGround(w.x, w.z), w.h, rng.Range(0, 6.28f), 1, std::string(w.name) == "Kelp" ? 75.0f : 55.0f, 0.02f);

  // ---------------------------------------------------------------- tracks
  // Open-water nodes keep at least 3 m above the sand, or what a track asks (the interiors'
  // nodes are exact).
  auto add = [&](const std::string& name, EvdTrack t, float clearance = 3.0f) {
    if (name != "cabin" && name != "hold")
      for (EvdNode& n : t.nodes) n.p.y = std::max(n.p.y, ground(n.p.x, n.p.z) + clearance);
    s.tracks.push_back(t);
    s.trackNames.push_back(name);
    return int(s.tracks.size() - 1);
  };
  const Vec3 shipCentre = kShipAt + Vec3(0, -2, 0);
  const float floorHold = 30.0f - 0.3f + 0.7f, floorCabin = 30.0f + 0.15f;
  // 1. Under the ship: rise from mid-water, glide beneath the hull looking up at it.
  add("ship", MakeTrack({{-60, 55, -40}, {-30, 62, -25}, {0, 70, -12}, {25, 72, -4}, {55, 66, 10}, {85, 58, 30}}, false,
                        true, {0.45f, 0.4f, 0.3f, 0.3f, 0.4f, 0.45f}, {{2, 12.0f}},
                        {{1, shipCentre}, {2, shipCentre}, {3, shipCentre}}));
  // 2. Into the cabin through its broken front wall, a pause by the table, out through the roof.
  add("cabin", MakeTrack({{-4, 34, 46},
                          {-20, 32.5f, 41},
                          {kCabinAt.x + 6.5f, floorCabin + 1.3f, kCabinAt.z - 0.1f},
                          {kCabinAt.x + 2.5f, floorCabin + 1.35f, kCabinAt.z + 0.1f},
                          {kCabinAt.x + 0.3f, floorCabin + 1.45f, kCabinAt.z + 1.5f},
                          {kCabinAt.x - 0.3f, floorCabin + 2.0f, kCabinAt.z + 0.8f},
                          {kCabinAt.x - 0.3f, floorCabin + 3.8f, kCabinAt.z + 0.6f},
                          {kCabinAt.x - 2.0f, floorCabin + 9.0f, kCabinAt.z - 1.0f},
                          {kCabinAt.x - 9.0f, floorCabin + 16.0f, kCabinAt.z - 8.0f}},
                         false, true, {0.4f, 0.3f, 0.14f, 0.1f, 0.07f, 0.08f, 0.12f, 0.25f, 0.35f}, {{4, 20.0f}},
                         {{4, {kCabinAt.x - 0.5f, floorCabin + 0.8f, kCabinAt.z}},
                          {6, kHoldAt + Vec3(0, 31.0f, 0)},
                          {7, kHoldAt + Vec3(0, 31.0f, 0)}}));
  // 3. The length of the hold, from its broken bow end to its stern end.
  add("hold", MakeTrack({{-20, 36, 30},
                         {kHoldAt.x + 11.0f, floorHold + 2.2f, kHoldAt.z + 0.5f},
                         {kHoldAt.x + 4.0f, floorHold + 2.0f, kHoldAt.z - 0.8f},
                         {kHoldAt.x - 1.5f, floorHold + 1.9f, kHoldAt.z - 1.2f},
                         {kHoldAt.x - 10.5f, floorHold + 2.3f, kHoldAt.z},
                         {kHoldAt.x - 26.0f, floorHold + 6.0f, kHoldAt.z - 8.0f}},
                        false, true, {0.35f, 0.16f, 0.12f, 0.12f, 0.2f, 0.4f}, {{3, 15.0f}}));
  // 4. Low over the reef among rocks and kelp.
  add("reef", MakeTrack({{0, 40, 20}, {30, 40, 40}, {50, 47, 74}, {70, 46, 96}, {104, 49, 66}, {96, 54, 30}}, false, true,
                        {0.3f, 0.25f, 0.2f, 0.25f, 0.3f, 0.4f}, {{2, 10.0f}}, {{4, {58, 38, 66}}}));
  // 5. Along the trench, then up its side.
  add("trench", MakeTrack({{-90, 30, -80}, {-50, 22, -100}, {-10, 20, -88}, {30, 22, -100}, {60, 34, -80}, {70, 48, -40}},
                          false, true, {0.35f, 0.4f, 0.3f, 0.35f, 0.3f, 0.3f}));
  // 6. From the sand up towards the sun and the ship, looking up.
  add("ascent", MakeTrack({{-40, 36, -30}, {-20, 50, -20}, {0, 66, -12}, {10, 80, -8}, {30, 86, 10}}, false, true,
                          {0.25f, 0.3f, 0.3f, 0.25f, 0.3f}, {{3, 10.0f}},
                          {{2, {0, 180, 0}}, {3, shipCentre}}));
  // 7. A slow arc around the clownfish over the grass by the reef, looking in: they are in
  // view for the whole of it, with the reef's rocks and kelp behind them and the tangs' loop
  // passing by. The arc keeps to the side away from the wreck, so that the camera never looks
  // back across the whole scene.
  {
    const Vec3 c{59, 43, 51};
    std::vector<Vec3> ring;
    std::map<int, Vec3> look;
    for (int i = 0; i <= 6; ++i) {
      const float a = 1.5f + 3.5f * float(i) / 6.0f;
      ring.push_back(c + Vec3(16.0f * std::cos(a), 5.0f + 1.5f * std::sin(2 * a), 16.0f * std::sin(a)));
      look[i] = c;
    }
    add("school", MakeTrack(ring, false, true, {0.3f, 0.25f, 0.2f, 0.22f, 0.2f, 0.25f, 0.3f}, {{3, 8.0f}}, look));
  }
  // The shark's run; each segment's first node names where the camera stands meanwhile.
  // The shark's run past the wreck and over the sand towards the reef, in short segments; each
  // segment's first node names where the camera stands meanwhile: a few metres to the side of
  // the segment and a little below it, so that the shark comes towards it and passes close.
  int sharkTrack;
  {
    std::vector<Vec3> way;
    for (int i = 0; i <= 10; ++i) {
      const float t = float(i) / 10.0f;
      way.push_back({-110.0f + 210.0f * t, 40.0f + 6.0f * t + 2.0f * std::sin(t * 9.0f), 60.0f - 70.0f * t + 22.0f * std::sin(t * 6.5f)});
    }
    std::map<int, Vec3> stands;
    for (int i = 0; i + 1 < int(way.size()); ++i) {
      const Vec3 a = way[size_t(i)], b = way[size_t(i + 1)];
      const Vec3 dir = Normalize(b - a);
      const Vec3 side = Normalize(Cross(dir, Vec3(0, 1, 0))) * (i % 2 ? -7.0f : 7.0f);
      Vec3 p = a + (b - a) * 0.6f + side + Vec3(0, -2.5f, 0);
      p.y = std::max(p.y, ground(p.x, p.z) + 2.0f);
      stands[i] = p;
    }
    sharkTrack = add("shark", MakeTrack(way, false, false, {0.5f}, {}, stands));
  }
  // Scattered rocks, kelp forests, grass and stones, kept off the camera's paths.
  std::vector<Vec3> path;
  for (size_t k = 0; k < s.tracks.size(); ++k) {
    if (!s.tracks[k].shot) continue;
    const auto& nodes = s.tracks[k].nodes;
    for (size_t n = 0; n + 3 < nodes.size(); n += 3)
      for (int i = 0; i <= 24; ++i)
        path.push_back(Bezier(1.0f - float(i) / 24.0f, nodes[n].p, nodes[n + 1].p, nodes[n + 2].p, nodes[n + 3].p));
  }
  auto clear = [&](float x, float z, float radius, float top) {
    for (const Vec3& p : path)
      if (p.y < top + 2.0f && (p.x - x) * (p.x - x) + (p.z - z) * (p.z - z) < (radius + 2.5f) * (radius + 2.5f)) return false;
    return true;
  };
  // Where the camera can be: the shots' paths and the follow shot's standpoints. A rock well
  // away from all of them is drawn in its coarser form, which reads the same at that distance.
  std::vector<Vec3> viewpoints = path;
  for (const EvdNode& n : s.tracks[size_t(sharkTrack)].nodes)
    if (n.hasTarget) viewpoints.push_back(n.target);
  auto placeRock = [&](const std::string& name, const Vec3& at, float height, float yaw, float cull, float sink) {
    float nearest = 1e30f;
    for (const Vec3& p : viewpoints) nearest = std::min(nearest, Length(p - (at + Vec3(0, 0.5f * height, 0))));
    place(nearest - height > kFarRock ? name + "Far" : name, at, height, yaw, 1, cull, sink);
  };
  auto scatter = [&](const char* name, Vec3 centre, float radius, int count, float h0, float h1, float footprint, int group,
                     float cull, float sink, uint32_t seed) {
    Rng r(seed);
    for (int i = 0, tries = 0; i < count && tries < count * 20; ++tries) {
      const float a = r.Range(0, 2 * kPi), d = radius * std::sqrt(r.Uniform());
      const float x = centre.x + d * std::cos(a), z = centre.z + d * std::sin(a);
      const float h = r.Range(h0, h1);
      const float g = ground(x, z);
      if (!clear(x, z, h * footprint, g + h)) continue;
      if (std::string(name).rfind("Rock", 0) == 0)
        placeRock(name, {x, g, z}, h, r.Range(0, 2 * kPi), cull, sink);
      else
        place(name, {x, g, z}, h, r.Range(0, 2 * kPi), group, cull, sink);
      ++i;
    }
  };
  // Rock formations: the reef to the north-east, a few by the trench and the wreck.
  const struct {
    const char* name;
    float x, z, h, yaw;
  } rocks[] = {{"Rock1", 46, 60, 14, 0.3f},  {"Rock2", 70, 40, 7, 1.2f},   {"Rock3", 30, 88, 9, 2.0f},
               {"Rock1", 88, 80, 11, 2.6f},  {"Rock3", -10, -70, 8, 0.7f}, {"Rock2", 20, -118, 6, 2.2f},
               {"Rock3", -78, 10, 6, 1.7f},  {"Rock1", -20, 70, 9, 4.0f},  {"Rock2", 58, 100, 8, 5.1f}};
  for (const auto& r : rocks) placeRock(r.name, onGround(r.x, r.z), r.h, r.yaw, 110, 0.12f);
  scatter("Rock3", {60, 0, 70}, 50, 2, 4, 8, 0.8f, 1, 110, 0.12f, 501);
  scatter("Rock1", {60, 0, 70}, 55, 2, 6, 10, 0.6f, 1, 110, 0.12f, 502);
  scatter("Rock2", {10, 0, -100}, 70, 4, 4, 7, 1.1f, 1, 110, 0.15f, 503);
  scatter("Rock3", {-80, 0, -20}, 60, 3, 3, 6, 0.8f, 1, 110, 0.12f, 504);
  // Along both walls of the trench.
  for (int i = 0; i < 9; ++i) {
    const float x = -110.0f + 27.0f * float(i);
    const float tz = -95.0f + 22.0f * std::sin(x / 55.0f);
    scatter(i % 3 == 0 ? "Rock1" : (i % 3 == 1 ? "Rock2" : "Rock3"), {x, 0, tz + (i % 2 ? 24.0f : -24.0f)}, 10, 1, 4, 8, 0.8f, 1,
            110, 0.15f, uint32_t(520 + i));
    scatter("Kelp", {x + 8, 0, tz + (i % 2 ? -22.0f : 22.0f)}, 8, 1, 3.0f, 5.0f, 0.3f, 1, 75, 0.02f, uint32_t(540 + i));
  }
  scatter("Kelp", {55, 0, 70}, 45, 8, 3.5f, 6.0f, 0.3f, 1, 75, 0.02f, 505);
  scatter("Kelp", {10, 0, -95}, 60, 6, 3.0f, 5.0f, 0.3f, 1, 75, 0.02f, 506);
  scatter("SeaGrassBed", {40, 0, 60}, 60, 3, 1.0f, 1.8f, 1.0f, 1, 55, 0.02f, 507);
  scatter("SeaGrassBed", {-45, 0, 40}, 30, 2, 0.9f, 1.5f, 1.0f, 1, 55, 0.02f, 508);
  // Patches of stones, shells, starfish, urchins and coral where the camera flies low: the
  // trench floor, the way in to the wreck, the edge of the reef and the follow shot's stands.
  {
    std::vector<Vec3> spots;
    for (float x : {-72.0f, -44.0f, -16.0f, 12.0f, 34.0f}) {
      const float tz = -95.0f + 22.0f * std::sin(x / 55.0f);
      spots.push_back({x, 0, tz + (int(x) % 2 ? 5.0f : -5.0f)});
    }
    for (const Vec3& p : {Vec3(-10, 0, 38), Vec3(-28, 0, 33), Vec3(12, 0, 28), Vec3(28, 0, 46)}) spots.push_back(p);
    for (const EvdNode& n : s.tracks[size_t(sharkTrack)].nodes)
      if (n.hasTarget && spots.size() < 10) spots.push_back({n.target.x + 3, 0, n.target.z + 2});
    int kind = 0;
    for (const Vec3& p : spots) {
      // The nearest clear place round the spot.
      for (int k = 0; k < 12; ++k) {
        const float a = 0.7f * float(k), d = 1.5f * float(k);
        const float x = p.x + d * std::cos(a), z = p.z + d * std::sin(a);
        if (!clear(x, z, 2.5f, ground(x, z) + 1.0f)) continue;
        const std::string name = "FloorPatch" + std::to_string(kind % 3 + 1);
        const Bounds b = ModelBounds(models[size_t(ModelIndex(models, name))]);
        place(name, {x, ground(x, z) + b.lo.y, z}, b.Size().y, 1.3f * float(kind), 1, 50);
        ++kind;
        break;
      }
    }
  }

  // ---------------------------------------------------------------- life
  // Where the shots look: the fish mill around places that the camera passes close by (a
  // school on a small loop stays where it is, whenever a shot comes), sharks and rays swim
  // longer loops across the shots' paths, and single fish hold still by the rocks and in the
  // wreck. Instances of one school follow each other in the table, so that their shared pose
  // is skinned once a frame.
  // A loop of `points` waypoints round an ellipse (half axes rx along `angle`, rz across it),
  // rising and falling by dy.
  auto loop = [&](const std::string& name, const Vec3& c, float rx, float rz, float angle, float dy, int points,
                  float speed, bool clockwise = false, float clearance = 3.0f) {
    std::vector<Vec3> w;
    const float ca = std::cos(angle), sa = std::sin(angle);
    for (int i = 0; i < points; ++i) {
      const float a = 2 * kPi * float(i) / float(points) * (clockwise ? -1.0f : 1.0f);
      const float x = rx * std::cos(a), z = rz * std::sin(a);
      w.push_back(c + Vec3(x * ca - z * sa, dy * std::sin(2 * a + 0.7f), x * sa + z * ca));
    }
    return add(name, MakeTrack(w, true, false, {speed}), clearance);
  };
  // A school: `count` fish offset from the track within an ellipsoid of half sizes (spread,
  // spread / 2, spread), no two closer than `apart`.
  auto school = [&](const std::string& name, int track, int count, float height, float spread, float apart,
                    uint32_t seed, int startSegment = 0) {
    Rng r(seed);
    std::vector<Vec3> offsets;
    for (int tries = 0; int(offsets.size()) < count && tries < count * 200; ++tries) {
      const Vec3 o(r.Range(-1, 1), r.Range(-1, 1), r.Range(-1, 1));
      if (Dot(o, o) > 1.0f) continue;
      const Vec3 p(o.x * spread, o.y * spread * 0.5f, o.z * spread);
      bool ok = true;
      for (const Vec3& q : offsets) ok = ok && Length(p - q) >= apart;
      if (ok) offsets.push_back(p);
    }
    for (const Vec3& o : offsets) {
      EmpInstance in;
      in.model = ModelIndex(models, name);
      in.height = height * r.Range(0.88f, 1.12f);
      in.group = 0;
      // Each fish a few degrees off the school's heading and pitch, so that they do not swim
      // as one block.
      const float yaw = r.Range(-0.12f, 0.12f), pitch = r.Range(-0.07f, 0.07f);
      Mat4 tilt;
      tilt.m[0][0] = std::cos(pitch), tilt.m[0][1] = std::sin(pitch);
      tilt.m[1][0] = -std::sin(pitch), tilt.m[1][1] = std::cos(pitch);
      in.placement = tilt * Mat4::RotationY(yaw);
      in.track = track;
      in.startSegment = startSegment;  // a school swims together
      in.trackOffset = o;
      in.position = s.tracks[size_t(track)].nodes[size_t(startSegment * 3)].p;
      s.map.instances.push_back(in);
    }
  };
  // A fish holding still (its swimming clip plays in place), its centre at `at`.
  auto hover = [&](const std::string& name, const Vec3& at, float height, float yaw, float pitch = 0) {
    EmpInstance in;
    in.model = ModelIndex(models, name);
    in.height = height;
    in.group = 0;
    in.cullDepth = 90;
    const float cp = std::cos(pitch), sp = std::sin(pitch);
    Mat4 tilt;  // nose up by `pitch` about z
    tilt.m[0][0] = cp, tilt.m[0][1] = sp, tilt.m[1][0] = -sp, tilt.m[1][1] = cp;
    in.placement = tilt * Mat4::RotationY(yaw);
    in.position = at;
    s.map.instances.push_back(in);
  };
  auto swimmer = [&](const std::string& name, int track, float height, int startSegment = 0) {
    EmpInstance in;
    in.model = ModelIndex(models, name);
    in.height = height;
    in.group = 0;
    in.track = track;
    in.startSegment = startSegment;
    in.position = s.tracks[size_t(track)].nodes[size_t(startSegment * 3)].p;
    s.map.instances.push_back(in);
  };
  // The ray's instance height for a wing span in metres (its box is flat).
  auto rayHeight = [&](float span) {
    const Bounds b = ModelBounds(models[size_t(ModelIndex(models, "Ray"))]);
    return span * b.Size().y / b.Size().z;
  };
  const Vec3 underShip{12, 82, -7};  // below the hull, over the rising shots' paths
  // The reef: tangs round the grass where the clownfish live (the slow arc looks at them), a
  // second group by the rocks further on, the clownfish low over the grass.
  school("FishTang", loop("tangs", {57, 47.5f, 52}, 8, 6, 0.4f, 1.5f, 7, 0.2f), 20, 0.78f, 4.2f, 1.0f, 71);
  school("FishTang", loop("tangs2", {48, 47, 73}, 7, 4, 1.0f, 1.2f, 6, 0.18f, true), 7, 0.78f, 3.0f, 1.0f, 74);
  school("FishTang", loop("tangs3", {104, 48, 69}, 8, 5, -0.9f, 1.2f, 6, 0.18f), 7, 0.78f, 2.8f, 1.0f, 78);
  school("FishClown", loop("clowns", {59, 43.5f, 51}, 4.5f, 3.5f, 0.0f, 0.6f, 6, 0.12f), 6, 0.42f, 2.0f, 0.55f, 73);
  // The wreck: snappers round the way in to the cabin and the hold, where both shots pass.
  school("FishSnapper", loop("snappers", {-21, 35.5f, 39}, 8, 5, 0.2f, 1.2f, 7, 0.2f), 16, 0.65f, 3.8f, 0.9f, 72);
  // Under the ship: jacks circling below the hull, seen against the light; a smaller group
  // further down, where the ship's and the rising shots begin.
  school("FishJack", loop("jacks", underShip, 11, 7, 0.4f, 4.5f, 8, 0.28f), 20, 0.72f, 4.4f, 1.0f, 75);
  school("FishJack", loop("jacks2", {64, 46, -63}, 8, 5, 1.2f, 2.5f, 7, 0.25f, true), 8, 0.72f, 3.2f, 1.0f, 76);
  // The trench: snappers over its floor where it bends, the rays gliding low over the sand,
  // below the camera, so that their backs show.
  school("FishSnapper", loop("snappers3", {-30, 26, -93}, 7, 4, 0.4f, 1.0f, 6, 0.18f, true), 8, 0.65f, 3.0f, 0.9f, 79);
  school("FishSnapper", loop("snappers2", {36, 26, -97}, 7, 4, 0.3f, 1.0f, 6, 0.18f), 7, 0.65f, 3.0f, 0.9f, 77);
  swimmer("Ray", loop("ray", {-62, 0, -96}, 14, 6, -0.35f, 0.0f, 8, 0.16f, false, 2.0f), rayHeight(3.0f));
  swimmer("Ray", loop("ray2", {91, 0, 55}, 10, 6, 0.4f, 0.0f, 8, 0.16f, true, 2.0f), rayHeight(2.8f));
  // Sharks on loops of their own: round the wreck, along the trench and under the ship.
  {
    std::vector<Vec3> w;  // east along the trench's north side, back along its south side
    for (int i = 0; i <= 6; ++i) {
      const float x = -100.0f + 26.0f * float(i);
      w.push_back({x, 0, -95.0f + 22.0f * std::sin(x / 55.0f) + 7});
    }
    for (int i = 6; i >= 0; --i) {
      const float x = -100.0f + 26.0f * float(i);
      w.push_back({x, 0, -95.0f + 22.0f * std::sin(x / 55.0f) - 7});
    }
    for (Vec3& p : w) p.y = ground(p.x, p.z) + 6.0f;
    swimmer("Shark", add("shark-trench", MakeTrack(w, true, false, {0.42f})), 1.1f);
  }
  swimmer("Shark", loop("shark-wreck", {-40, 40, 40}, 26, 16, 0.1f, 2.5f, 8, 0.42f), 1.05f);
  swimmer("Shark", loop("shark-ship", kShipAt + Vec3(0, -11, 0), 16, 11, 0.5f, 1.5f, 8, 0.4f, true), 1.15f, 2);
  // Single fish holding still: groupers in the hold, the cabin and by the rocks, a snapper in
  // the hold's dark end.
  hover("FishGrouper", {kHoldAt.x - 3.5f, floorHold + 1.4f, kHoldAt.z + 1.3f}, 0.65f, 2.6f, 0.05f);
  hover("FishSnapper", {kHoldAt.x - 8.0f, floorHold + 2.6f, kHoldAt.z - 1.0f}, 0.55f, 0.3f);
  hover("FishGrouper", {kCabinAt.x - 1.5f, floorCabin + 1.0f, kCabinAt.z - 1.6f}, 0.6f, 0.6f);
  hover("FishGrouper", {44, ground(44, 56) + 1.6f, 56}, 0.9f, 3.7f, 0.08f);
  hover("FishGrouper", {67, ground(67, 104) + 1.8f, 104}, 0.95f, 4.6f);
  hover("FishGrouper", {-20, ground(-20, -86) + 1.6f, -86}, 0.9f, 1.4f);
  hover("FishGrouper", {14, ground(14, -99) + 1.7f, -99}, 0.9f, 4.4f, 0.06f);
  // The shark of the follow shot, which swims its run once when its shot begins.
  {
    EmpInstance in;
    in.model = ModelIndex(models, "Shark");
    in.height = 0.95f;
    in.group = 0;
    in.track = sharkTrack;
    in.oneShot = true;
    in.position = s.tracks[size_t(sharkTrack)].nodes[0].p;
    s.map.instances.push_back(in);
  }
  return s;
}

}  // namespace content
