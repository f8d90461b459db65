/*
 * Plays the generated scene through whole shot lists without drawing anything, and prints for each
 * shot how much life is in view and how much geometry a frame submits. LifeTable writes the
 * generated models, map, tracks and bottom to bytes and reads them back through the saver's
 * parsers, then steps the instances and the ShotDirector frame by frame. Instances move before the
 * director, and the view is taken from the camera after both. Skinning and shot time are recorded
 * on every frame, the other figures only on sampled looks. ShotFigures holds plain sums that are
 * divided when the table is printed.
 */
#include "tools/seacontent/PreviewLife.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <array>
#include <string>
#include <vector>

#include "models/BottomGrid.h"
#include "models/CameraTrackSet.h"
#include "models/MapInstances.h"
#include "models/Model.h"
#include "models/ViewCone.h"
#include "scene/ShotList.h"
#include "scene/ViewMatrices.h"
#include "tools/seacontent/Models.h"
#include "tools/seacontent/Scene.h"

namespace content {

namespace {

// The screen the look is judged on, and the scene's projection: 66 degrees vertically and
// across widened by the screen's aspect (or, with the square option, the same scale across, as
// the scene drew before it corrected the aspect).
constexpr float kScreenW = 1024, kScreenH = 768;
// 0.57595865 radians is 33 degrees, half of the 66, so the scale is about 1.54. A point at depth z
// lies on the picture's edge when its offset times 1.54 equals z.
const float kProjection = 1.0f / std::tan(0.57595865f);
constexpr float kInViewDepth = 120.0f;
constexpr float kInViewPixels = 12.0f;
constexpr float kBigPixels = 40.0f;  // a creature this tall reads at a glance
// Indexed by detail level minus one: entry 0 is printed as d1 and entry 2 as d3.
constexpr float kAnimationDistance[3] = {85.0f, 105.0f, 120.0f};

// Matches the start of the name and minds case. A swimming model whose name starts otherwise still
// adds triangles, but is not counted as life.
bool IsCreature(const std::string& name) {
  for (const char* p : {"Fish", "Shark", "Ray", "Jelly", "Turtle"})
    if (name.rfind(p, 0) == 0) return true;
  return false;
}

// One row of the table, shared by all the lists played. The skinned sums grow on every frame and
// are divided by frames; triangles, meshes and creatures grow only on looks and are divided by
// looks.
struct ShotFigures {
  double seconds = 0;
  int looks = 0, looksWithLife = 0, looksWithShark = 0, looksWithBig = 0;
  double creatures = 0;  // sum over looks of creatures in view
  int most = 0;          // most creatures in view at one look
  int school = 0;        // most of one school (a track and start segment) in view at one look
  double triangles[3] = {0, 0, 0};  // sum over looks, by detail level
  int maxTriangles = 0;
  double nearMeshes = 0, farMeshes = 0;
  double skinned[3] = {0, 0, 0};  // vertices skinned per frame, by detail level
  int frames = 0;
};

// One entry per generated model, at the index that MapInstance::modelIndex uses. All instances of
// a model share its Model object, so height, position and rotation have to be set again for each
// instance before anything is asked of it.
struct Slot {
  std::unique_ptr<Model> model;
  std::vector<gfx::Vec3> samples;  // the near form's points, file units
  bool creature = false, shark = false, animated = false;
  float clip = -1;
  int skinVertices = 0;  // vertices of its animated meshes
  std::string name;
};

// Multiplies a row vector by the matrix, with the translation in row 3: a row 3 of (5, 0, 0) moves
// (1, 2, 3) to (6, 2, 3). There is no division by w, so projection is done by the callers.
gfx::Vec3 Apply(const gfx::Matrix4& m, gfx::Vec3 p) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

}  // namespace

int LifeTable(const LifeOptions& o) {
  // The wider screen shows more across, not a stretched picture: 1.54 * 768 / 1024 is about 1.155,
  // which opens the view to about 82 degrees across.
  const float projectionX = o.squareProjection ? kProjection : kProjection * kScreenH / kScreenW;
  const ViewCone cone = ViewCone::OfProjection(projectionX, kProjection);
  std::vector<GeneratedModel> gen = MakeAllModels();
  const Scene scene = MakeScene(gen);
  std::vector<Slot> slots(gen.size());
  for (size_t i = 0; i < gen.size(); ++i) {
    Slot& s = slots[i];
    s.name = gen[i].name;
    s.model = std::make_unique<Model>();
    const std::vector<unsigned char> emd = WriteEmd(gen[i].emd);
    s.model->Parse(emd.data(), emd.size());
    s.creature = IsCreature(s.name);
    s.shark = s.name.rfind("Shark", 0) == 0;
    s.animated = gen[i].animated;
    s.clip = gen[i].animated ? float(gen[i].esa.clips[0].length) : -1.0f;
    std::vector<gfx::Vec3> all;
    for (int m = 0; m < s.model->MeshCount(); ++m) {
      const ModelMesh& mesh = s.model->Mesh(m);
      // Meshes with both depths set pass this test, so their points and animated vertices are
      // counted too.
      if (mesh.farDepth > 0 && mesh.nearDepth == 0) continue;  // the far form is never skinned
      if (mesh.animated) s.skinVertices += mesh.vertexCount;
      for (const MeshVertex& v : mesh.restVertices) all.push_back({v.x, v.y, v.z});
    }
    s.samples = all;
  }
  const std::vector<unsigned char> emp = WriteEmp(scene.map), evd = WriteEvd(scene.tracks), eld = WriteEld(scene.bottom);
  static SceneMapFile fileMap;
  static CameraTrackSet tracks;
  BottomGrid grid;
  grid.Parse(eld.data(), eld.size());
  std::vector<int32_t> cells;

  std::map<std::string, ShotFigures> byShot;
  // byShot sorts by name; this keeps the order in which the shots first played, for printing.
  std::vector<std::string> order;
  int totalLooks = 0, totalLife = 0, totalBig = 0, bestSchool = 0;
  std::string bestSchoolWhere;
  std::map<std::string, int> sharkShots;  // kind of shot -> looks with a shark in view
  std::map<std::string, std::array<double, 4>> trianglesByModel;  // summed over looks: d1 near, d1 far, d3 near, d3 far
  // At 30 frames per second this is a third of a unit, and dt / 10 below gives the seconds back.
  const float dt = 10.0f / o.fps;         // scene units (0.1 s) per frame
  // A very short interval rounds to 0 frames; the floor of 1 keeps the modulo below from dividing
  // by zero.
  const int framesPerLook = std::max(1, int(std::lround(o.sampleSeconds * o.fps)));
  for (int seed = 0; seed < o.seeds; ++seed) {
    // The map is parsed again and the tracks are reset for each seed, because playing a list moves
    // the instances.
    ParseSceneMap(emp.data(), emp.size(), fileMap);
    tracks = CameraTrackSet{};
    tracks.LoadTracks("", evd.data(), evd.size());
    MapInstance* inst = fileMap.instances;
    const int n = fileMap.instanceCount;
    PlaceInstances(inst, n, tracks);
    ShotDirector shots;
    // A fixed start value per list (12345, 20264, ...) makes a run repeatable. The arithmetic is
    // unsigned, so it wraps without undefined behaviour, and the result lies in 0 to 32767.
    unsigned state = 12345u + 7919u * unsigned(seed);
    shots.random = [&state] { return int((state = state * 1103515245u + 12345u) >> 16) & 0x7FFF; };
    shots.Begin(tracks, inst, n);
    const int listLength = shots.list.count;
    auto clip = [&](int m) { return m >= 0 && m < int(slots.size()) ? slots[size_t(m)].clip : -1.0f; };
    // For each detail level and model: the animation time last seen, and whether that pose still
    // waits to be skinned.
    std::vector<float> poseTime[3];
    std::vector<char> pending[3];
    for (int l = 0; l < 3; ++l) poseTime[l].assign(slots.size(), -1.0f), pending[l].assign(slots.size(), 0);
    // Ends after one pass of the list. The frame limit of 108000, an hour at 30 frames per second,
    // stops a list that never gets there.
    for (int frame = 0; shots.shotChanges < listLength && frame < 30 * 60 * 60; ++frame) {
      UpdateInstances(inst, n, &tracks, dt, clip);
      shots.Update(dt, tracks, inst, n);
      // Checked again after the update, so the frame that completes the list is not credited to a
      // shot.
      if (shots.shotChanges >= listLength) break;
      const Shot* playing = shots.Playing();
      if (!playing) break;
      // For a follow shot the index names an instance, otherwise a track. Followed instances of
      // the same model share a row.
      const std::string shotName = playing->kind == FollowShot
                                       ? "follow " + slots[size_t(inst[playing->index].modelIndex)].name
                                       : scene.trackNames[size_t(playing->index)];
      if (!byShot.count(shotName)) order.push_back(shotName);
      ShotFigures& f = byShot[shotName];
      f.seconds += dt / 10.0f;
      f.frames += 1;
      const CameraState& cam = shots.camera;
      gfx::Matrix4 view;
      LookAtViewMatrix(&view, cam.position, cam.position + LookDirection(cam.yaw, cam.pitch), {0, 1, 0});
      // The frame counter runs on across shots, so a shot shorter than the interval can have no
      // look at all.
      const bool look = frame % framesPerLook == 0;
      int inView = 0, sharks = 0, big = 0, tris[3] = {0, 0, 0}, nearMeshes[3] = {0, 0, 0}, farMeshes[3] = {0, 0, 0};
      std::map<int, int> perModel;
      std::map<std::pair<int, int>, int> perSchool;  // (track, start segment) of swimming fish
      std::map<std::string, std::array<int, 4>> trisByModel;
      int skinnedNow[3] = {0, 0, 0};
      for (int group = 0; group < 2; ++group)
        for (int i = 0; i < n; ++i) {
          MapInstance& in = inst[i];
          if (in.group != group || (in.oneShot && !in.active)) continue;
          Slot& s = slots[size_t(in.modelIndex)];
          Model& m = *s.model;
          m.FitToHeight(in.height);
          // A cullDepth of -1 turns the test off. The depth is that of in.position, also for
          // instances on a track.
          if (in.cullDepth != -1.0f && std::fabs(ViewDepth(view, in.position)) > in.cullDepth) continue;
          const bool onTrack = in.trackIndex != -1;
          const gfx::Vec3 at = onTrack ? in.trackPosition - in.trackOffset : in.position;
          m.SetPosition(at.x, at.y, at.z);
          if (onTrack) {
            m.SetAngles(0.0f, in.yaw, -in.pitch);
            // The placement is applied first and the heading second. The product needs its own
            // matrix, since the model's rotation is an input to it.
            gfx::Matrix4 rotation;
            gfx::MatrixMultiply(&rotation, &in.placement, &m.RotationMatrix());
            m.SetRotationMatrix(rotation);
          } else {
            m.SetRotationMatrix(in.placement);
          }
          // What each detail level submits: the far forms take over nearer at the lower ones.
          bool shown = false;
          for (int l = 0; l < 3; ++l) {
            m.SetAnimationDistance(kAnimationDistance[l]);
            if (!m.AnyMeshVisible(view)) continue;  // as the scene map leaves it out
            shown = true;
            gfx::Matrix4 wv;
            gfx::MatrixMultiply(&wv, &m.WorldMatrix(), &view);
            const size_t mi = size_t(in.modelIndex);
            // Instances with the same animation time share one skinning. With three such fish, the
            // first too far away, the second near and the third near, the second adds the model's
            // vertices and clears the flag, and the third adds nothing.
            if (poseTime[l][mi] != in.animTime || pending[l][mi]) {
              poseTime[l][mi] = in.animTime;
              pending[l][mi] = 1;
            }
            for (int k = 0; k < m.MeshCount(); ++k) {
              m.SetViewCone(cone);
              const MeshCull c = m.CullMesh(k, wv);
              if (!c.visible || m.Mesh(k).faceCount == 0) continue;
              tris[l] += m.Mesh(k).faceCount;
              // Slots 0 and 1 are near and far at detail 1, slots 2 and 3 the same at detail 3;
              // detail 2 is not split by model.
              if (l != 1) trisByModel[s.name][(l == 2 ? 2 : 0) + (c.farForm ? 1 : 0)] += m.Mesh(k).faceCount;
              (c.farForm ? farMeshes : nearMeshes)[l] += 1;
              if (s.animated && pending[l][mi] && !c.farForm && c.r + kAnimationDistance[l] > c.z) {
                pending[l][mi] = 0;
                skinnedNow[l] += s.skinVertices;
              }
            }
          }
          if (!shown) continue;
          gfx::Matrix4 wv;
          gfx::MatrixMultiply(&wv, &m.WorldMatrix(), &view);
          if (!look || !s.creature) continue;
          // In view: the centre inside the picture and nearer than 120, and at least 12 pixels
          // tall on a 1024 x 768 screen.
          const gfx::Vec3 c = Apply(view, at);
          if (!(c.z > 0.05f && c.z < kInViewDepth)) continue;
          // At depth 60 the centre may be about 52 units to the side and 39 up or down.
          if (std::fabs(c.x * projectionX / c.z) > 1 || std::fabs(c.y * kProjection / c.z) > 1) continue;
          // The limits start inverted, so a creature with no point in front of the camera gets a
          // negative height and is dropped below.
          float top = 1e30f, bottom = -1e30f;
          for (const gfx::Vec3& p : s.samples) {
            const gfx::Vec3 v = Apply(wv, p);
            if (v.z < 0.05f) continue;
            // Clamping to the screen counts only the visible part of the height. Something 2 units
            // tall covers about 20 pixels at depth 60 and about 10 at depth 120, which is too few.
            const float y = std::min(kScreenH, std::max(0.0f, (0.5f - 0.5f * v.y * kProjection / v.z) * kScreenH));
            top = std::min(top, y);
            bottom = std::max(bottom, y);
          }
          if (bottom - top < kInViewPixels) continue;
          ++inView;
          big += bottom - top >= kBigPixels;
          ++perModel[in.modelIndex];
          if (onTrack && !in.oneShot) ++perSchool[{in.trackIndex, in.startSegment}];
          if (s.shark) ++sharks;
        }
      grid.Cull(view, cone, cells);
      // The bottom costs two triangles per cell, the same at every detail level.
      for (int& t : tris) t += 2 * int(cells.size());
      trisByModel["(bottom)"][0] += 2 * int(cells.size());
      trisByModel["(bottom)"][2] += 2 * int(cells.size());
      for (int l = 0; l < 3; ++l) f.skinned[l] += skinnedNow[l];
      if (!look) continue;
      ++f.looks;
      ++totalLooks;
      f.looksWithLife += inView > 0;
      totalLife += inView > 0;
      f.looksWithShark += sharks > 0;
      f.looksWithBig += big > 0;
      totalBig += big > 0;
      if (sharks > 0) ++sharkShots[shotName];
      f.creatures += inView;
      f.most = std::max(f.most, inView);
      for (const auto& ps : perSchool) {
        f.school = std::max(f.school, ps.second);
        // A tie keeps the shot that reached the number first.
        if (ps.second > bestSchool)
          bestSchool = ps.second, bestSchoolWhere = shotName + " (" + scene.trackNames[size_t(ps.first.first)] + ")";
      }
      for (int l = 0; l < 3; ++l) f.triangles[l] += tris[l];
      for (const auto& t : trisByModel)
        for (int q = 0; q < 4; ++q) trianglesByModel[t.first][size_t(q)] += t.second[size_t(q)];
      f.maxTriangles = std::max(f.maxTriangles, tris[2]);
      f.nearMeshes += nearMeshes[2];
      f.farMeshes += farMeshes[2];
      if (o.perSample) {
        // The time printed is what this shot has gathered over all lists so far, not the time
        // within the current list.
        std::printf("seed %d %-14s t=%6.1f camera (%6.1f %5.1f %6.1f) yaw %4.0f pitch %4.0f: triangles %6d, in view %2d",
                    seed, shotName.c_str(), f.seconds, cam.position.x, cam.position.y, cam.position.z, cam.yaw, cam.pitch,
                    tris[2], inView);
        for (const auto& pm : perModel) std::printf(" %s %d", slots[size_t(pm.first)].name.c_str(), pm.second);
        std::printf("\n");
      }
    }
  }
  std::printf("Life along %d full lists of shots, a look every %.1f s of scene time (%.0f frames/s); in view = "
              "centre inside the view, nearer than %.0f, at least %.0f px tall at %.0fx%.0f with a projection of "
              "66 degrees vertically and %s across\n",
              o.seeds, o.sampleSeconds, o.fps, kInViewDepth, kInViewPixels, kScreenW, kScreenH,
              o.squareProjection ? "66 degrees (the same scale, no aspect correction)" : "the screen's aspect");
  std::printf("%-14s %7s %6s %6s %5s %8s %5s %6s %6s %8s %8s %8s %6s %6s %8s %8s\n", "shot", "s/list", "looks", "life%",
              "big%", "in view", "most", "school", "shark%", "tris d1", "tris d3", "max d3", "near", "far", "skin d1",
              "skin d3");
  for (const std::string& name : order) {
    const ShotFigures& f = byShot[name];
    // A shot without looks has sums of zero, so dividing by 1 prints zeros.
    const double looks = std::max(1, f.looks);
    std::printf("%-14s %7.1f %6d %6.0f %5.0f %8.2f %5d %6d %6.0f %8.0f %8.0f %8d %6.1f %6.1f %8.0f %8.0f\n", name.c_str(),
                f.seconds / o.seeds, f.looks, 100.0 * f.looksWithLife / looks, 100.0 * f.looksWithBig / looks,
                f.creatures / looks, f.most, f.school,
                100.0 * f.looksWithShark / looks, f.triangles[0] / looks, f.triangles[2] / looks, f.maxTriangles,
                f.nearMeshes / looks,
                f.farMeshes / looks, f.skinned[0] / std::max(1, f.frames), f.skinned[2] / std::max(1, f.frames));
  }
  // Sums divided by all looks weight each shot by its looks: 10 looks at 9000 and 30 at 5000 give
  // 6000.
  double tris[3] = {0, 0, 0};
  for (const auto& s : byShot)
    for (int l = 0; l < 3; ++l) tris[l] += s.second.triangles[l];
  std::printf("all shots: %d looks, %.0f %% with a creature in view, %.0f %% with one at least %.0f px tall; largest "
              "school in view %d in %s; mean triangles (bottom and models) per look %.0f at detail 1, %.0f at detail 2, %.0f at detail 3\n",
              totalLooks, 100.0 * totalLife / std::max(1, totalLooks), 100.0 * totalBig / std::max(1, totalLooks),
              kBigPixels, bestSchool, bestSchoolWhere.c_str(),
              tris[0] / std::max(1, totalLooks), tris[1] / std::max(1, totalLooks), tris[2] / std::max(1, totalLooks));
  std::printf("triangles per look by model, near forms + far forms, at detail 1 and detail 3:\n");
  // A look without the model counts as zero, so a detail level's near and far columns add up to
  // its overall mean above.
  const double per = 1.0 / std::max(1, totalLooks);
  for (const auto& t : trianglesByModel)
    std::printf("  %-14s d1 %6.0f + %5.0f   d3 %6.0f + %5.0f\n", t.first.c_str(), t.second[0] * per,
                t.second[1] * per, t.second[2] * per, t.second[3] * per);
  std::printf("shark in view in %zu kinds of shot:", sharkShots.size());
  for (const auto& s : sharkShots) std::printf(" %s (%d looks)", s.first.c_str(), s.second);
  std::printf("\n");
  return 0;
}

}  // namespace content
