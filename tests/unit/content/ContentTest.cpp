// Every generated model, animation, map, bottom and track file read back through the saver's
// own readers: the same counts, bounds and key times, within the format's 16-bit limits and
// the scene's budgets; the entry list the build packs is exactly what the generator makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gfx/Image.h"
#include "models/BottomGrid.h"
#include "models/MapInstances.h"
#include "models/Model.h"
#include "models/Skeleton.h"
#include "models/CameraTrackSet.h"
#include "tools/seacontent/Content.h"
#include "tools/seacontent/Models.h"
#include "tools/seacontent/Scene.h"

using namespace content;

namespace {

const std::vector<GeneratedModel>& Models() {
  static const std::vector<GeneratedModel> models = MakeAllModels();
  return models;
}

const Scene& TheScene() {
  static const Scene scene = MakeScene(Models());
  return scene;
}

const GeneratedModel& Find(const std::string& name) {
  for (const GeneratedModel& m : Models())
    if (m.name == name) return m;
  static GeneratedModel none;
  return none;
}

TEST(Content, EntryListMatchesWhatTheGeneratorMakes) {
  std::ifstream in(std::string(VELLMAR_SOURCE_DIR) + "/tools/seacontent/entries.txt");
  std::vector<std::string> listed;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) listed.push_back(line);
  std::vector<std::string> made;
  std::set<std::string> unique;
  for (const ContentFile& f : GenerateAll()) {
    made.push_back(f.entry);
    EXPECT_TRUE(unique.insert(f.entry).second) << "twice: " << f.entry;
    EXPECT_FALSE(f.bytes.empty()) << f.entry;
  }
  EXPECT_EQ(listed, made);
}

TEST(Content, GenerationIsDeterministic) {
  const std::vector<ContentFile> a = GenerateAll(), b = GenerateAll();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i].bytes == b[i].bytes) << a[i].entry;
}

TEST(Content, EveryModelReadsBackWithItsCountsBoundsAndTextures) {
  std::set<std::string> textures;
  for (const ContentFile& f : GenerateAll()) textures.insert(f.entry);
  for (const GeneratedModel& g : Models()) {
    SCOPED_TRACE(g.name);
    const std::vector<unsigned char> bytes = WriteEmd(g.emd);
    Model model;
    std::string reason;
    ASSERT_EQ(model.Parse(bytes.data(), bytes.size(), &reason), kModelOk) << reason;
    ASSERT_EQ(model.MeshCount(), int(g.emd.meshes.size()));
    ASSERT_EQ(model.MaterialCount(), int(g.emd.textures.size()));
    Vec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    size_t triangles = 0;
    for (int i = 0; i < model.MeshCount(); ++i) {
      const EmdMesh& src = g.emd.meshes[size_t(i)];
      const ModelMesh& m = model.Mesh(i);
      ASSERT_LE(src.positions.size(), 65535u);
      EXPECT_EQ(m.vertexCount, src.positions.size());
      EXPECT_EQ(m.faceCount, src.faces.size());
      EXPECT_EQ(m.texCoordCount, src.uvs.size());
      EXPECT_EQ(m.gpuVertexCount, src.uvs.size());
      EXPECT_EQ(m.boneLinks.size(), src.boneLinks.size());
      EXPECT_EQ(m.materialIndex, src.material);
      triangles += src.faces.size();
      for (size_t k = 0; k < src.positions.size(); ++k) {
        const Vec3 p = src.positions[k];
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        EXPECT_NEAR(Length(src.normals[k]), 1.0f, 1e-3f) << "vertex " << k;
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << "vertex " << k;
      }
      // Each linked vertex's weights add up to one, so skinning keeps it in place at rest.
      std::map<uint32_t, float> sum;
      for (const auto& list : src.boneLinks)
        for (const auto& link : list) sum[link.first] += link.second;
      for (const auto& s : sum) EXPECT_NEAR(s.second, 1.0f, 1e-4f) << "vertex " << s.first;
      // Alpha flag by the texture name.
      if (src.material >= 0) {
        const std::string& t = g.emd.textures[size_t(src.material)];
        EXPECT_EQ(m.alpha, t.back() == 'a');
      }
    }
    EXPECT_FLOAT_EQ(model.BoundsMin()[0], lo.x);
    EXPECT_FLOAT_EQ(model.BoundsMin()[1], lo.y);
    EXPECT_FLOAT_EQ(model.BoundsMin()[2], lo.z);
    EXPECT_FLOAT_EQ(model.BoundsMax()[0], hi.x);
    EXPECT_FLOAT_EQ(model.BoundsMax()[1], hi.y);
    EXPECT_FLOAT_EQ(model.BoundsMax()[2], hi.z);
    // Budgets: fish a few hundred to 1500 triangles near (their far forms come on top), the
    // ship under 12000.
    size_t nearTriangles = 0;
    for (const EmdMesh& src : g.emd.meshes)
      if (src.name.find("@far") == std::string::npos) nearTriangles += src.faces.size();
    if (g.name.rfind("Fish", 0) == 0 || g.name == "Shark") {
      EXPECT_GE(nearTriangles, 300u);
      EXPECT_LE(nearTriangles, 1500u);
    }
    EXPECT_LT(triangles, 12000u);
    for (const std::string& t : g.emd.textures) EXPECT_TRUE(textures.count("Texture\\" + t)) << t;
  }
}

TEST(Content, AnimationsLoopAndReadBackWithTheirKeyTimes) {
  int animated = 0;
  for (const GeneratedModel& g : Models()) {
    if (!g.animated) continue;
    SCOPED_TRACE(g.name);
    ++animated;
    const std::vector<unsigned char> bytes = WriteEsa(g.esa);
    Skeleton s;
    ASSERT_TRUE(s.Load("", bytes.data(), bytes.size()));
    ASSERT_EQ(s.JointCount(), int(g.esa.joints.size()));
    ASSERT_EQ(s.ClipCount(), 1);
    const uint32_t length = s.ClipLength(0);
    EXPECT_EQ(length, g.esa.clips[0].length);
    EXPECT_EQ(s.ClipFlags(0), 0u);  // absolute mode
    for (int j = 0; j < s.JointCount(); ++j) {
      const JointTrack* t = s.JointAt(j).Track(0);
      ASSERT_NE(t, nullptr);
      ASSERT_GE(t->positionKeys.size(), 2u);
      EXPECT_EQ(t->positionKeys.front().time, 0u);
      EXPECT_EQ(t->positionKeys.back().time, length);
      EXPECT_EQ(t->rotationKeys.back().time, length);
      const ::PositionKey& a = t->positionKeys.front();
      const ::PositionKey& b = t->positionKeys.back();
      EXPECT_EQ(a.x, b.x);
      EXPECT_EQ(a.y, b.y);
      EXPECT_EQ(a.z, b.z);
      EXPECT_EQ(t->rotationKeys.front().w, t->rotationKeys.back().w);
      for (size_t k = 1; k < t->positionKeys.size(); ++k) EXPECT_LT(t->positionKeys[k - 1].time, t->positionKeys[k].time);
    }
    // Skinning moves the model between two times of the clip.
    Model model;
    const std::vector<unsigned char> emd = WriteEmd(g.emd);
    ASSERT_EQ(model.Parse(emd.data(), emd.size()), kModelOk);
    ASSERT_TRUE(model.GetSkeleton().Load("", bytes.data(), bytes.size()));
    std::vector<std::vector<MeshVertex>> poses;
    for (float t : {float(length) * 0.1f, float(length) * 0.45f}) {
      model.SetAnimTime(t);
      ASSERT_TRUE(model.SkinVertices());
      std::vector<MeshVertex> all;
      for (int i = 0; i < model.MeshCount(); ++i)
        all.insert(all.end(), model.Mesh(i).gpuVertices.begin(), model.Mesh(i).gpuVertices.end());
      poses.push_back(all);
    }
    float moved = 0;
    for (size_t i = 0; i < poses[0].size(); ++i)
      moved = std::max(moved, std::fabs(poses[0][i].x - poses[1][i].x) + std::fabs(poses[0][i].y - poses[1][i].y) +
                                  std::fabs(poses[0][i].z - poses[1][i].z));
    EXPECT_GT(moved, 0.01f);
  }
  EXPECT_EQ(animated, 10);  // 5 fish, the shark, the ray, the kelp, the bed of sea grass, the sails
}

TEST(Content, SeaBottomReadsBackAndFacesUp) {
  const std::vector<unsigned char> bytes = WriteEld(TheScene().bottom);
  BottomGrid grid;
  ASSERT_TRUE(grid.Parse(bytes.data(), bytes.size()));
  ASSERT_EQ(grid.width(), kBottomPoints);
  ASSERT_EQ(grid.height(), kBottomPoints);
  for (int j = 0; j < grid.height(); j += 8)
    for (int i = 0; i < grid.width(); i += 8) {
      EXPECT_GT(grid.Normal(i, j).y, 0.7f) << i << "," << j;  // lit from above; gentle slopes
      EXPECT_EQ(grid.at(i, j).y, TheScene().bottom.points[size_t(j * grid.width() + i)].y);
    }
  // The cells face up: their first triangle is clockwise seen from above.
  const std::vector<MeshVertex> v = grid.BuildVertices();
  ASSERT_EQ(v.size(), size_t(6 * 64 * 64));
  const Vec3 a(v[0].x, v[0].y, v[0].z), b(v[1].x, v[1].y, v[1].z), c(v[2].x, v[2].y, v[2].z);
  EXPECT_GT(Cross(b - a, c - a).y, 0);
}

// The caustic picture on the sand, repeated by the bottom's stage transform, spans as many
// metres as on the rocks, whose pictures follow their own coordinates; the sand's detail
// keeps the ground's brightness where it is blurred to its mean.
TEST(Content, CausticCellsOnTheSandAreAsLargeAsOnTheRocksAndTheDetailKeepsTheBrightness) {
  const float groundPicture = kBottomSpacing * BottomGrid::kTexturePeriod;  // metres
  const float sand = groundPicture / std::hypot(BottomGrid::kCausticRepeat[0], BottomGrid::kCausticRepeat[1]);
  std::vector<float> rocks;
  const Scene& s = TheScene();
  for (const EmpInstance& in : s.map.instances) {
    const GeneratedModel& g = Models()[size_t(in.model)];
    if (g.name.rfind("Rock", 0) != 0) continue;
    // Pictures per file unit: the largest ratio of a face's area in the picture to its area.
    float lo = 1e30f, hi = -1e30f, perUnit2 = 0;
    for (const EmdMesh& m : g.emd.meshes)
      for (size_t f = 0; f < m.faces.size(); ++f) {
        const auto& i = m.faces[f];
        const Vec3 a = m.positions[i[0]], b = m.positions[i[1]], c = m.positions[i[2]];
        const Vec2 ta = m.uvs[m.uvFaces[f][0]], tb = m.uvs[m.uvFaces[f][1]], tc = m.uvs[m.uvFaces[f][2]];
        const float area = Length(Cross(b - a, c - a));
        const float uvArea = std::fabs((tb.x - ta.x) * (tc.y - ta.y) - (tc.x - ta.x) * (tb.y - ta.y));
        if (area > 1e-6f) perUnit2 = std::max(perUnit2, uvArea / area);
        for (const Vec3& p : {a, b, c}) lo = std::min(lo, p.y), hi = std::max(hi, p.y);
      }
    ASSERT_GT(perUnit2, 0.0f) << g.name;
    rocks.push_back(in.height / (hi - lo) / std::sqrt(perUnit2));
  }
  ASSERT_GE(rocks.size(), 10u);
  std::sort(rocks.begin(), rocks.end());
  const float median = rocks[rocks.size() / 2];
  EXPECT_GT(sand, 0.75f * median) << "rocks " << rocks.front() << " to " << rocks.back() << " m";
  EXPECT_LT(sand, 1.33f * median) << "rocks " << rocks.front() << " to " << rocks.back() << " m";
  // Whole numbers: the repeated pictures join where the file's coordinates wrap.
  for (const float k : {BottomGrid::kCausticRepeat[0], BottomGrid::kCausticRepeat[1], BottomGrid::kDetailRepeat[0],
                        BottomGrid::kDetailRepeat[1]})
    EXPECT_EQ(k, std::floor(k));

  // MODULATE2X doubles the detail: its mean is one half in every channel, as the saver reads
  // the file, so that where it is blurred to its mean far off the ground keeps its brightness.
  std::vector<unsigned char> file;
  for (const ContentFile& f : GenerateAll())
    if (f.entry == "Texture\\SandDetail.jpg") file = f.bytes;
  gfx::Image detail;
  ASSERT_TRUE(gfx::DecodeImage(file.data(), file.size(), detail));
  double sum[3] = {0, 0, 0};
  for (uint32_t p : detail.pixels) sum[0] += (p >> 16) & 255, sum[1] += (p >> 8) & 255, sum[2] += p & 255;
  for (double c : sum) EXPECT_NEAR(c / detail.pixels.size() / 255.0, 0.5, 0.01);
}

TEST(Content, TracksReadBackAndStayClearOfTheSand) {
  const Scene& s = TheScene();
  const std::vector<unsigned char> bytes = WriteEvd(s.tracks);
  static CameraTrackSet set;
  ASSERT_EQ(set.LoadTracks("", bytes.data(), bytes.size()), 0);
  ASSERT_EQ(set.trackCount, int(s.tracks.size()));
  int shots = 0, shotsWithWaits = 0;
  for (int k = 0; k < set.trackCount; ++k) {
    SCOPED_TRACE(s.trackNames[size_t(k)]);
    const EvdTrack& src = s.tracks[size_t(k)];
    const CameraTrack& t = set.tracks[k];
    EXPECT_EQ(t.nodeCount, src.nodes.size());
    EXPECT_EQ(t.shot, src.shot);
    EXPECT_TRUE(set.Flyable(k));
    EXPECT_EQ((t.nodeCount - 1) % 3, 0);  // no unused nodes
    shots += t.shot;
    bool paused = false, speedChanges = false;
    for (int n = 0; n < t.nodeCount; ++n) {
      EXPECT_EQ(t.nodes[n].position.y, src.nodes[size_t(n)].p.y);
      EXPECT_EQ(t.nodes[n].hasTarget, src.nodes[size_t(n)].hasTarget);
      EXPECT_GE(t.nodes[n].wait, 0.0f);
      EXPECT_GT(t.nodes[n].speed, 0.0f);
      paused = paused || t.nodes[n].wait > 0;
      speedChanges = speedChanges || t.nodes[n].speed != t.nodes[0].speed;
    }
    if (t.shot) {
      EXPECT_TRUE(speedChanges);
      shotsWithWaits += paused;
    }
    // Open water: every point of the path at least 1 m above the sand and below the surface.
    const bool interior = s.trackNames[size_t(k)] == "cabin" || s.trackNames[size_t(k)] == "hold";
    for (int seg = 0; seg < t.segmentCount; ++seg)
      for (int i = 0; i <= 20; ++i) {
        const gfx::Vec3 p = set.PointOn(k, seg, 1.0f - float(i) / 20.0f);
        EXPECT_LT(p.y, 98.0f);
        if (!interior) {
          EXPECT_GT(p.y, GroundAt(s.bottom, p.x, p.z) + 1.0f) << "segment " << seg << " step " << i;
        }
      }
  }
  EXPECT_GE(shots, 6);
  EXPECT_GE(shotsWithWaits, 1);  // a shot that holds still on a view
}

TEST(Content, MapPlacesEveryModelInBothGroupsWithSchoolsAndTheShark) {
  const Scene& s = TheScene();
  const std::vector<unsigned char> bytes = WriteEmp(s.map);
  static SceneMapFile map;
  ASSERT_TRUE(ParseSceneMap(bytes.data(), bytes.size(), map));
  ASSERT_EQ(map.modelCount, int(Models().size()));
  ASSERT_EQ(map.instanceCount, int(s.map.instances.size()));
  std::set<int> placed, groups;
  std::map<int, int> perTrack;
  int oneShots = 0;
  for (int i = 0; i < map.instanceCount; ++i) {
    const MapInstance& in = map.instances[i];
    placed.insert(in.modelIndex);
    groups.insert(in.group);
    EXPECT_GT(in.height, 0.0f);
    if (in.trackIndex >= 0) {
      ++perTrack[in.trackIndex];
      EXPECT_FALSE(s.tracks[size_t(in.trackIndex)].shot) << "instance " << i << " swims a camera track";
    }
    if (in.oneShot) {
      ++oneShots;
      EXPECT_EQ(Models()[size_t(in.modelIndex)].name, "Shark");
      // The shark's track names a camera standpoint for every segment.
      const EvdTrack& t = s.tracks[size_t(in.trackIndex)];
      for (size_t n = 0; n + 1 < t.nodes.size(); n += 3) EXPECT_TRUE(t.nodes[n].hasTarget) << "node " << n;
    }
  }
  EXPECT_EQ(placed.size(), Models().size());
  EXPECT_EQ(groups, (std::set<int>{0, 1}));
  EXPECT_EQ(oneShots, 1);
  int schools = 0;
  for (const auto& t : perTrack) schools += t.second >= 5;
  EXPECT_GE(schools, 2);
  for (int m = 0; m < map.modelCount; ++m) EXPECT_EQ(std::string(map.models[m].model), s.map.models[size_t(m)].mesh);
}

bool IsCreature(const std::string& name) {
  return name.rfind("Fish", 0) == 0 || name == "Shark" || name == "Ray";
}

// Every creature carries a still far form of a few dozen triangles inside its near form's
// box; the near meshes and the far one name the same switch depth, so that one of them is
// drawn at every depth; for the fish that depth is where they are 12 to 30 pixels tall on a
// 768-line screen (66 degrees).
TEST(Content, CreaturesCarryFarFormsThatTakeOverWhereTheyAreSmall) {
  int creatures = 0, withMiddle = 0;
  for (const GeneratedModel& g : Models()) {
    if (!IsCreature(g.name)) continue;
    SCOPED_TRACE(g.name);
    ++creatures;
    const std::vector<unsigned char> bytes = WriteEmd(g.emd);
    Model model;
    ASSERT_EQ(model.Parse(bytes.data(), bytes.size()), kModelOk);
    // Each mesh is of one form: near (up to one depth), middle (between two) or far (beyond).
    int far = 0, middle = 0, nearTriangles = 0, middleTriangles = 0;
    float nearDepth = -1, farDepth = -1, middleFrom = -1, middleTo = -1;
    Vec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    for (int i = 0; i < model.MeshCount(); ++i) {
      const ModelMesh& m = model.Mesh(i);
      if (m.farDepth > 0 && m.nearDepth == 0) {
        ++far;
        farDepth = m.farDepth;
        EXPECT_LE(m.faceCount, 80);
        EXPECT_FALSE(m.animated);
        for (const MeshVertex& v : m.restVertices) {
          lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
          hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
      } else if (m.farDepth > 0) {
        ++middle;
        middleTriangles += m.faceCount;
        EXPECT_TRUE(m.animated) << "mesh " << i;  // it swims as the near form does
        if (middleFrom >= 0) {
          EXPECT_EQ(m.farDepth, middleFrom);
          EXPECT_EQ(m.nearDepth, middleTo);
        }
        middleFrom = m.farDepth, middleTo = m.nearDepth;
      } else {
        ASSERT_GT(m.nearDepth, 0.0f) << "mesh " << i;
        if (nearDepth >= 0) {
          EXPECT_EQ(m.nearDepth, nearDepth);
        }
        nearDepth = m.nearDepth;
        nearTriangles += m.faceCount;
      }
    }
    ASSERT_EQ(far, 1);
    // The forms hand over without a gap or an overlap.
    if (middle > 0) {
      ++withMiddle;
      EXPECT_EQ(middleFrom, nearDepth);
      EXPECT_EQ(middleTo, farDepth);
      EXPECT_LT(middleFrom, middleTo);
      EXPECT_LE(middleTriangles * 2, nearTriangles);
    } else {
      EXPECT_EQ(farDepth, nearDepth);
    }
    for (int a = 0; a < 3; ++a) {
      EXPECT_GE((&lo.x)[a], model.BoundsMin()[a] - 1e-5f);
      EXPECT_LE((&hi.x)[a], model.BoundsMax()[a] + 1e-5f);
    }
    if (g.name != "Ray") {
      const float boxHeight = model.BoundsMax()[1] - model.BoundsMin()[1];
      const float pixels = boxHeight * 384.0f / std::tan(0.57595865f) / farDepth;
      EXPECT_GE(pixels, 12.0f);
      EXPECT_LE(pixels, 30.0f);
      // The middle form takes over where the creature is still some 50 pixels tall.
      const float middlePixels = boxHeight * 384.0f / std::tan(0.57595865f) / nearDepth;
      EXPECT_GE(middlePixels, 35.0f);
      EXPECT_LE(middlePixels, 60.0f);
    }
  }
  EXPECT_EQ(creatures, 7);   // tang, snapper, clownfish, jack, grouper, shark, ray
  EXPECT_EQ(withMiddle, 6);  // all but the ray
}

// The wreck's insides are left out from a view depth on, where a table seen through a window
// is under 30 pixels tall at 768 lines; what is seen from outside (walls, hull, ribs, the
// anchor on the sand) is drawn at every depth.
TEST(Content, TheWrecksInsidesAreDrawnOnlyNear) {
  const struct {
    const char* model;
    const char* mesh;
    bool inside;
  } cases[] = {{"Cabin", "walls", false}, {"Cabin", "anchor", false}, {"Cabin", "props", true},
               {"Cabin", "barrels", true}, {"Cabin", "gear", true},   {"Cabin", "lantern glass", true},
               {"Cabin", "lantern glow", true}, {"Hold", "hull", false}, {"Hold", "ribs", false},
               {"Hold", "cargo", true}, {"Hold", "barrels", true},    {"Hold", "rope", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.mesh);
    const std::vector<unsigned char> bytes = WriteEmd(Find(c.model).emd);
    Model model;
    ASSERT_EQ(model.Parse(bytes.data(), bytes.size()), kModelOk);
    int found = 0;
    for (int i = 0; i < model.MeshCount(); ++i) {
      const std::string name = Find(c.model).emd.meshes[size_t(i)].name;
      if (name.rfind(c.mesh, 0) != 0 || (name.size() > std::strlen(c.mesh) && name[std::strlen(c.mesh)] != '@'))
        continue;
      ++found;
      EXPECT_EQ(model.Mesh(i).farDepth, 0.0f);
      if (!c.inside) {
        EXPECT_EQ(model.Mesh(i).nearDepth, 0.0f);
        continue;
      }
      ASSERT_GT(model.Mesh(i).nearDepth, 0.0f);
      // At the lowest detail level the switch comes at 85 / 120 of the depth.
      const float table = 0.92f;  // the cabin's table, floor to top
      EXPECT_LT(table * 384.0f / std::tan(0.57595865f) / model.Mesh(i).nearDepth, 30.0f);
      EXPECT_GT(table * 384.0f / std::tan(0.57595865f) / (model.Mesh(i).nearDepth * 85.0f / 120.0f), 12.0f);
    }
    EXPECT_EQ(found, 1);
  }
}

// The ship hands over to a still far form at one depth: the same pictures, inside the near
// form's box, at under a third of its triangles, with the rigging's lines still there.
TEST(Content, TheShipHasAFarFormAtAFractionOfItsTriangles) {
  const GeneratedModel& ship = Find("Ship");
  const std::vector<unsigned char> bytes = WriteEmd(ship.emd);
  Model model;
  ASSERT_EQ(model.Parse(bytes.data(), bytes.size()), kModelOk);
  int nearTriangles = 0, farTriangles = 0;
  float depth = -1;
  std::set<int> nearPictures, farPictures;
  Vec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
  for (int i = 0; i < model.MeshCount(); ++i) {
    const ModelMesh& m = model.Mesh(i);
    SCOPED_TRACE(ship.emd.meshes[size_t(i)].name);
    const float d = m.farDepth > 0 ? m.farDepth : m.nearDepth;
    ASSERT_GT(d, 0.0f);  // every mesh is one form or the other
    if (depth >= 0) EXPECT_EQ(d, depth);
    depth = d;
    if (m.farDepth > 0) {
      farTriangles += m.faceCount;
      farPictures.insert(ship.emd.meshes[size_t(i)].material);
      EXPECT_FALSE(m.animated);
      for (const MeshVertex& v : m.restVertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
      }
    } else {
      nearTriangles += m.faceCount;
      nearPictures.insert(ship.emd.meshes[size_t(i)].material);
    }
  }
  EXPECT_EQ(farPictures, nearPictures);
  EXPECT_LT(farTriangles * 3, nearTriangles);
  EXPECT_GT(farTriangles, 1000);  // the lines: about ninety bars of six triangles
  for (int a = 0; a < 3; ++a) {
    EXPECT_GE((&lo.x)[a], model.BoundsMin()[a] - 1e-4f);
    EXPECT_LE((&hi.x)[a], model.BoundsMax()[a] + 1e-4f);
  }
  // Where it hands over the ship is still over 300 pixels long at 768 lines at the lowest
  // detail level (85/120 of the depth).
  const float length = model.BoundsMax()[0] - model.BoundsMin()[0];
  EXPECT_GT(length * 384.0f / std::tan(0.57595865f) / (depth * 85.0f / 120.0f), 300.0f);
}

// The plants hand over to far forms at one depth, on the same pictures at under half their
// triangles; the floor patches' stones and shells are left out beyond 40 units, where none is
// more than a few pixels wide.
TEST(Content, PlantsHaveFarFormsAndFloorPatchesAreDrawnOnlyNear) {
  const struct {
    const char* model;
    float nearOnly;  // 0: a near and a far form
  } cases[] = {{"Kelp", 0}, {"SeaGrassBed", 0}, {"FloorPatch1", 40}, {"FloorPatch2", 40}, {"FloorPatch3", 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    const GeneratedModel& g = Find(c.model);
    const std::vector<unsigned char> bytes = WriteEmd(g.emd);
    Model model;
    ASSERT_EQ(model.Parse(bytes.data(), bytes.size()), kModelOk);
    int nearTriangles = 0, farTriangles = 0;
    std::set<float> depths;
    std::set<int> nearPictures, farPictures;
    for (int i = 0; i < model.MeshCount(); ++i) {
      const ModelMesh& m = model.Mesh(i);
      ASSERT_TRUE(m.nearDepth > 0 || m.farDepth > 0) << g.emd.meshes[size_t(i)].name;
      depths.insert(m.farDepth > 0 ? m.farDepth : m.nearDepth);
      (m.farDepth > 0 ? farTriangles : nearTriangles) += m.faceCount;
      (m.farDepth > 0 ? farPictures : nearPictures).insert(g.emd.meshes[size_t(i)].material);
    }
    EXPECT_EQ(depths.size(), 1u);
    if (c.nearOnly > 0) {
      EXPECT_EQ(farTriangles, 0);
      EXPECT_FLOAT_EQ(*depths.begin(), c.nearOnly);
      continue;
    }
    EXPECT_EQ(farPictures, nearPictures);
    EXPECT_GT(farTriangles, 0);
    EXPECT_LT(farTriangles * 2, nearTriangles);
  }
}

// Fins one sees through: every fish has an animated mesh on a picture with alpha whose texels
// are partly cut away (below the alpha test's 50) and partly translucent.
TEST(Content, FishFinsAreThinTranslucentSheets) {
  for (const GeneratedModel& g : Models()) {
    if (g.name.rfind("Fish", 0) != 0) continue;
    SCOPED_TRACE(g.name);
    const EmdMesh* fins = nullptr;
    for (const EmdMesh& m : g.emd.meshes)
      if (m.material >= 0 && g.emd.textures[size_t(m.material)].back() == 'a') fins = &m;
    ASSERT_NE(fins, nullptr);
    EXPECT_FALSE(fins->boneLinks.empty());
    const std::string file = g.emd.textures[size_t(fins->material)];
    const Picture* pic = nullptr;
    for (const ModelTexture& t : g.textures)
      if (t.file == file) pic = &t.picture;
    ASSERT_NE(pic, nullptr);
    int cut = 0, translucent = 0;
    for (int y = 0; y < pic->Height(); ++y)
      for (int x = 0; x < pic->Width(); ++x) {
        const float a = pic->At(x, y).a;
        cut += a < 50.0f / 255.0f;
        translucent += a >= 50.0f / 255.0f && a < 0.9f;
      }
    const int n = pic->Width() * pic->Height();
    EXPECT_GT(cut, n / 50);
    EXPECT_GT(translucent, n / 10);
  }
}

// A composed model sways each part as the part alone does, placed and a phase later.
TEST(Content, ComposedPartsSkinAsTheirModelPlacedAndShifted) {
  const GeneratedModel grass = MakeSeaGrass();
  const float yaw = 2.1f, phase = 0.25f;
  const Vec3 offset(0.75f, 0.1f, -0.35f);
  const GeneratedModel bed = Compose("Bed", {{&grass, 0, {0, 0, 0}, 1, 0}, {&grass, yaw, offset, 1, phase}});
  ASSERT_TRUE(bed.animated);
  ASSERT_EQ(bed.emd.meshes.size(), 2 * grass.emd.meshes.size());
  ASSERT_EQ(bed.esa.joints.size(), 2 * grass.esa.joints.size());
  EXPECT_EQ(bed.emd.textures, grass.emd.textures);
  const uint32_t length = grass.esa.clips[0].length;
  auto skinned = [](const GeneratedModel& g, float t) {
    Model m;
    const std::vector<unsigned char> emd = WriteEmd(g.emd), esa = WriteEsa(g.esa);
    EXPECT_EQ(m.Parse(emd.data(), emd.size()), kModelOk);
    EXPECT_TRUE(m.GetSkeleton().Load("", esa.data(), esa.size()));
    m.SetAnimTime(t);
    EXPECT_TRUE(m.SkinVertices());
    std::vector<std::vector<MeshVertex>> out;
    for (int i = 0; i < m.MeshCount(); ++i) out.push_back(m.Mesh(i).gpuVertices);
    return out;
  };
  const Mat4 place = Mat4::RotationY(yaw) * Mat4::Translation(offset);
  for (float t : {float(length) * 0.1f, float(length) * 0.6f}) {
    const auto a = skinned(grass, t + phase * float(length)), b = skinned(bed, t);
    const auto first = skinned(grass, t);
    ASSERT_EQ(b.size(), 2 * a.size());
    float worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
      for (size_t k = 0; k < a[i].size(); ++k) {
        const MeshVertex& p0 = first[i][k];
        const MeshVertex& q0 = b[i][k];
        worst = std::max(worst, Length(Vec3(p0.x - q0.x, p0.y - q0.y, p0.z - q0.z)));
        const Vec3 want = place.Point({a[i][k].x, a[i][k].y, a[i][k].z});
        const MeshVertex& q = b[a.size() + i][k];
        worst = std::max(worst, Length(Vec3(want.x - q.x, want.y - q.y, want.z - q.z)));
      }
    EXPECT_LT(worst, 1e-3f) << "at " << t;
  }
}

// The map's life within its capacities: schools of 15 to 40 of at least three kinds (one
// school a track and start segment), sharks swimming loops besides the follow shot's one, an
// animated ray, and the floor's still life in the caustic group.
TEST(Content, MapHasSchoolsSharksARayAndStillLife) {
  const Scene& s = TheScene();
  ASSERT_LE(s.map.instances.size(), size_t(SceneMapFile::kMaxInstances));
  ASSERT_LE(s.map.models.size(), size_t(SceneMapFile::kMaxModels));
  ASSERT_LE(s.tracks.size(), size_t(CameraTrackSet::kMaxTracks));
  std::map<std::pair<int, int>, int> schools;  // (track, start segment) -> fish
  std::map<std::pair<int, int>, std::string> kind;
  int loopingSharks = 0, rays = 0, patches = 0;
  for (const EmpInstance& in : s.map.instances) {
    const std::string& name = Models()[size_t(in.model)].name;
    if (name.rfind("Fish", 0) == 0 && in.track >= 0) {
      const auto key = std::make_pair(int(in.track), int(in.startSegment));
      ++schools[key];
      if (kind.count(key)) {
        EXPECT_EQ(kind[key], name) << "one kind a school";
      }
      kind[key] = name;
    }
    if (name == "Shark" && in.track >= 0 && !in.oneShot) {
      ++loopingSharks;
      EXPECT_FALSE(s.tracks[size_t(in.track)].shot);
    }
    if (name == "Ray") {
      ++rays;
      EXPECT_GE(in.track, 0);
    }
    if (name.rfind("FloorPatch", 0) == 0) {
      ++patches;
      EXPECT_EQ(in.group, 1);
      EXPECT_GT(in.cullDepth, 0.0f);
    }
  }
  std::set<std::string> kindsWithAFullSchool;
  for (const auto& sc : schools)
    if (sc.second >= 15 && sc.second <= 40) kindsWithAFullSchool.insert(kind[sc.first]);
  EXPECT_GE(kindsWithAFullSchool.size(), 3u);
  EXPECT_GE(loopingSharks, 2);
  EXPECT_GE(rays, 1);
  EXPECT_GE(patches, 6);
}

// A far rock stands in for its near form: the same pictures, nearly the same box (instances
// are scaled by height, so a different box would change the rock's size), far fewer triangles.
TEST(Content, FarRocksMatchTheirNearFormsAtAFractionOfTheTriangles) {
  auto box = [](const GeneratedModel& g) {
    Vec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    for (const EmdMesh& m : g.emd.meshes)
      for (const Vec3& p : m.positions) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
      }
    return hi - lo;
  };
  auto triangles = [](const GeneratedModel& g) {
    size_t n = 0;
    for (const EmdMesh& m : g.emd.meshes) n += m.faces.size();
    return n;
  };
  for (const char* name : {"Rock1", "Rock2", "Rock3"}) {
    SCOPED_TRACE(name);
    const GeneratedModel& both = Find(name);
    const GeneratedModel& far = Find(std::string(name) + "Far");
    ASSERT_FALSE(far.emd.meshes.empty());
    EXPECT_EQ(far.emd.textures, both.emd.textures);
    // The rock that stands near the camera's paths carries both forms, which hand over at one
    // depth; its near meshes are the near form.
    GeneratedModel near = both;
    near.emd.meshes.clear();
    std::set<std::string> depths;
    size_t farMeshes = 0;
    for (const EmdMesh& m : both.emd.meshes) {
      const size_t at = m.name.rfind('@');
      ASSERT_NE(at, std::string::npos) << m.name;
      const bool isFar = m.name.compare(at, 4, "@far") == 0;
      depths.insert(m.name.substr(at + (isFar ? 4 : 5)));
      if (isFar) {
        ++farMeshes;
      } else {
        near.emd.meshes.push_back(m);
      }
    }
    EXPECT_EQ(farMeshes, far.emd.meshes.size());
    EXPECT_EQ(depths.size(), 1u);
    const Vec3 a = box(near), b = box(far);
    EXPECT_NEAR(b.x / a.x, 1.0f, 0.08f);
    EXPECT_NEAR(b.y / a.y, 1.0f, 0.08f);
    EXPECT_NEAR(b.z / a.z, 1.0f, 0.08f);
    EXPECT_LE(triangles(far) * 2, triangles(near));
  }
}

}  // namespace
