/*
 * Checks the scene-map reader and the functions that work on its instances: placing them on
 * tracks, moving them, and working out fog, animation speed and view depth. The input files are
 * built in memory with the scenefiles builders, so a test names only the fields it cares about.
 * The update tests keep one order: load the tracks, call PlaceInstances, then call UpdateInstances
 * with a callback that gives the clip length of a model. Instances on tracks are moved through the
 * one cursor of the track set, so what one leaves there must not reach another.
 */
#include "models/MapInstances.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SceneFiles.h"
#include "models/CameraTrackSet.h"

using scenefiles::Instance;
using scenefiles::MapFile;
using scenefiles::StraightTrack;

namespace {

// EXPECT_EQ reports a failed load but still returns the set, so look at that failure first when
// later checks fail too. The byte buffer dies on return, so the set must not keep pointers into
// it.
std::unique_ptr<CameraTrackSet> Tracks(const std::vector<scenefiles::Track>& t) {
  auto set = std::make_unique<CameraTrackSet>();
  const auto bytes = scenefiles::TrackFile(t);
  EXPECT_EQ(set->LoadTracks("", bytes.data(), bytes.size()), 0);
  return set;
}

}  // namespace

TEST(SceneMapFile, ReadsModelsAndEveryFieldOfAnInstance) {
  Instance a;
  a.x = 1, a.y = 2, a.z = 3, a.height = 4;
  // Element k holds k + 10, in row order: the first shows up as m[0][0] = 10, the last as m[3][3]
  // = 15 + 10 = 25.
  for (int k = 0; k < 16; ++k) a.matrix[k] = float(k + 10);
  a.fogStart = 5, a.fogEnd = 6, a.cullDepth = 7, a.group = 1, a.oneShot = true;
  a.ox = 8, a.oy = 9, a.oz = 10, a.track = 2, a.startSegment = 3, a.model = 1;
  // The default instance goes first, so the filled one is found only if the reader steps over
  // exactly one whole record.
  const auto bytes = MapFile({{"Meshes\\rock.emd", "Meshes\\none.esa"}, {"Meshes\\fish.emd", ""}},
                             {Instance{}, a});
  // Counts, two model records (names with their ends, one byte each) and two instances.
  EXPECT_EQ(bytes.size(), 4u + (16 + 16 + 1) + (16 + 1 + 1) + 4 + 2 * 121);
  auto map = std::make_unique<SceneMapFile>();
  ASSERT_TRUE(ParseSceneMap(bytes.data(), bytes.size(), *map));
  EXPECT_EQ(map->modelCount, 2);
  EXPECT_STREQ(map->models[0].model, "Meshes\\rock.emd");
  EXPECT_STREQ(map->models[0].animation, "Meshes\\none.esa");
  EXPECT_STREQ(map->models[1].animation, "");
  ASSERT_EQ(map->instanceCount, 2);
  const MapInstance& m = map->instances[1];
  EXPECT_EQ(m.position.x, 1);
  EXPECT_EQ(m.position.z, 3);
  EXPECT_EQ(m.height, 4);
  EXPECT_EQ(m.placement.m[0][0], 10);
  EXPECT_EQ(m.placement.m[3][3], 25);
  EXPECT_EQ(m.fogStart, 5);
  EXPECT_EQ(m.fogEnd, 6);
  EXPECT_EQ(m.cullDepth, 7);
  EXPECT_EQ(m.group, 1);
  EXPECT_TRUE(m.oneShot);
  EXPECT_EQ(m.trackOffset.y, 9);
  EXPECT_EQ(m.trackIndex, 2);
  EXPECT_EQ(m.startSegment, 3);
  EXPECT_EQ(m.modelIndex, 1);
  // The animation time is not in the file; it has to start at zero.
  EXPECT_EQ(m.animTime, 0.0f);
  EXPECT_FALSE(map->instances[0].oneShot);
}

// Reading is all or nothing: a refused file gives a reason and leaves the counts of the map read
// before it.
TEST(SceneMapFile, MapsThatDoNotFitLeaveTheOldOne) {
  // This file has 4 + 15 + 4 + 121 = 144 bytes. Without the last byte 120 of the instance's 121
  // are left, and its first 8 bytes stop four letters into the model name.
  const auto good = MapFile({{"Meshes\\a.emd", ""}}, {Instance{}});
  std::string longName(100, 'x');
  Instance badModel, badTrack, lowTrack;
  // Indices are held against the fixed limit, not against the models in the file: in the row for
  // model index 50 the map has no models, yet instance 0 with model 0 passes and the reason names
  // instance 1.
  badModel.model = 50;
  badTrack.track = 50;
  // The value -1 means no track and is allowed, so -2 is the first one too low.
  lowTrack.track = -2;
  std::vector<scenefiles::MapModel> many(51, {"m", "a"});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;  // what the reason names
  } cases[] = {
      {"empty", {}, "model count"},
      {"cut in the last instance", std::vector<uint8_t>(good.begin(), good.end() - 1),
       "1 instances need 121 bytes, 120 are left"},
      {"name without its end", std::vector<uint8_t>(good.begin(), good.begin() + 8),
       "model 0: model name without its end"},
      {"name of 100 characters", MapFile({{longName.c_str(), ""}}, {}),
       "model 0: model name of 100 characters or more"},
      {"animation name of 100 characters", MapFile({{"m", "a"}, {"m", longName.c_str()}}, {}),
       "model 1: animation name of 100"},
      {"51 models", MapFile(many, {}), "model count 51"},
      {"201 instances", MapFile({}, std::vector<Instance>(201)), "instance count 201"},
      {"model index 50", MapFile({}, {Instance{}, badModel}), "instance 1: model index 50"},
      {"track index 50", MapFile({}, {badTrack}), "instance 0: track index 50"},
      {"track index -2", MapFile({}, {lowTrack}), "instance 0: track index -2"},
      {"negative instance count", [] {
         // The count -1 is written as four bytes of 0xFF, so it must be read as signed for the
         // reason to say -1.
         scenefiles::Bytes b;
         b.i32(0).i32(-1);
         return b.data;
       }(), "instance count -1"},
  };
  for (const Case& c : cases) {
    // Each case gets a map that already holds the good file; otherwise nothing would show that a
    // refusal leaves the old content. The reason starts as "old" to prove that a successful read
    // clears it.
    auto map = std::make_unique<SceneMapFile>();
    std::string reason = "old";
    ASSERT_TRUE(ParseSceneMap(good.data(), good.size(), *map, &reason));
    EXPECT_EQ(reason, "");
    EXPECT_FALSE(ParseSceneMap(c.bytes.data(), c.bytes.size(), *map, &reason)) << c.what;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
    EXPECT_EQ(map->instanceCount, 1) << c.what;
    EXPECT_EQ(map->modelCount, 1) << c.what;
  }
  std::string name99(99, 'y');
  auto map = std::make_unique<SceneMapFile>();
  // The largest sizes that fit: names of 99 characters plus their end, and 200 instances. Both
  // temporary files live until the call is over, so the pointer from one and the size from its
  // equal twin can be used together.
  EXPECT_TRUE(ParseSceneMap(MapFile({{name99.c_str(), name99.c_str()}}, std::vector<Instance>(200)).data(),
                            MapFile({{name99.c_str(), name99.c_str()}}, std::vector<Instance>(200)).size(),
                            *map));
  EXPECT_EQ(map->instanceCount, 200);
}

// From the band's end at 50 to 150 the colour runs linearly, each channel truncated. At z = 100 it
// is halfway from (9, 74, 111) to (15, 136, 200): 12, 105 and 155.5, which becomes 155.
TEST(SceneMapFog, BandAndColour) {
  struct Case {
    float z, start, end;
    bool set;
    float fogStart, fogEnd;
    uint32_t colour;
  } cases[] = {
      {10, -1, 50, false, 0, 0, 0},                         // no band
      {10, 5, 50, true, 5, 50, 0xFF094A6F},                 // nearer than the band's end
      {50, 5, 50, true, 5, 50, 0xFF094A6F},                 // at the end
      {100, 5, 50, true, (20 - 50) * 0.5f + 5, 100, 0xFF000000u + 12 * 0x10000 + 105 * 0x100 + 155},
      {150, 5, 50, false, 0, 0, 0},                         // beyond: left as it is
      {-30, 5, 50, true, 5, 50, 0xFF094A6F},                // behind the camera counts as near
  };
  for (const Case& c : cases) {
    const InstanceFog f = FogForInstance(c.z, c.start, c.end);
    EXPECT_EQ(f.set, c.set) << c.z;
    // Without a band only the flag counts; the other fields are not compared.
    if (!c.set) continue;
    EXPECT_NEAR(f.start, c.fogStart, 1e-4f) << c.z;
    EXPECT_NEAR(f.end, c.fogEnd, 1e-4f) << c.z;
    EXPECT_EQ(f.colour, c.colour) << std::hex << f.colour;
  }
  // Towards 150 the colour approaches the scene's fog colour (15, 136, 200).
  const InstanceFog f = FogForInstance(149.99f, 0, 50);
  EXPECT_EQ(f.colour, 0xFF0E87C7u);
  // Or the water's colour behind the instance, darker or lighter than the band's own, per
  // channel and truncated; within the band's end the band's own.
  struct Towards {
    // At z = 100 the first water colour (3, 24, 56) gives the means with (9, 74, 111): 6, 49 and
    // 83.5, cut to 83.
    uint32_t water;
    float z;
    uint32_t colour;
  } towards[] = {
      {0xFF031838u, 100, 0xFF000000u + 6 * 0x10000 + 49 * 0x100 + 83},
      {0xFF1E96D2u, 100, 0xFF000000u + 19 * 0x10000 + 112 * 0x100 + 160},
      {0xFF1E96D2u, 149.99f, 0xFF1D95D1u},
      {0xFF1E96D2u, 40, 0xFF094A6Fu},
  };
  for (const Towards& t : towards) {
    const InstanceFog band = FogForInstance(t.z, 5, 50, t.water);
    EXPECT_TRUE(band.set);
    EXPECT_EQ(band.colour, t.colour) << std::hex << band.colour << " towards " << t.water;
  }
}

// The expected values lie on speed / 1.7 * 150 - 50, with the speed held between 0.5 and 2.2. So
// 1.7 gives 100, while 0.3 gives the same as 0.5: 44.118 - 50 = -5.882.
TEST(SceneMapAnimation, RateFollowsTheClampedSwimmingSpeed) {
  struct Case {
    float speed, boost;
  } cases[] = {{0.3f, -5.882f}, {0.5f, -5.882f}, {1.7f, 100.0f}, {2.2f, 144.118f}, {3.0f, 144.118f}};
  for (const Case& c : cases) EXPECT_NEAR(AnimationBoost(c.speed), c.boost, 1e-3f) << c.speed;
}

TEST(SceneMapUpdate, InstancesSwimTheirTracksAndAnimationsWrap) {
  auto tracks = Tracks({StraightTrack(7, 1.7f), StraightTrack(4)});
  MapInstance inst[3];
  inst[0].trackIndex = 0;
  inst[0].modelIndex = 0;
  inst[1].modelIndex = 1;  // placed, no track, no skeleton
  inst[2].trackIndex = 1;
  inst[2].oneShot = true;
  inst[2].modelIndex = 0;
  PlaceInstances(inst, 3, *tracks);
  EXPECT_FALSE(inst[2].active);
  // A negative length stands for a model without a skeleton, whose animation time must stay at
  // zero.
  auto clip = [](int model) { return model == 0 ? 1000.0f : -1.0f; };
  // Two seconds at speed 1.7 cover 3.4 units. Segment 0 is 3 long, so 0.4 is left over as the
  // distance within segment 1.
  UpdateInstances(inst, 3, tracks.get(), 2.0f, clip);
  EXPECT_NEAR(inst[0].distance, 3.4f - 3.0f, 1e-4f);  // crossed into segment 1
  EXPECT_EQ(inst[0].segment, 1);
  EXPECT_NEAR(inst[0].trackPosition.x, 3.4f, 1e-3f);
  EXPECT_NEAR(inst[0].animTime, (100.0f + 100.0f) * 2.0f, 1e-2f);  // speed 1.7: b = 100
  EXPECT_EQ(inst[1].animTime, 0.0f);                                // no skeleton
  // An inactive one-shot instance neither moves nor speeds up its animation.
  EXPECT_EQ(inst[2].distance, 0.0f);
  EXPECT_NEAR(inst[2].animTime, 200.0f, 1e-3f);
  // Active, it swims to the end of its track once and stops.
  inst[2].active = true;
  // This track is 3 long and is swum at speed 1. The first step reaches 2 and the instance stays
  // active; the second would reach 4, so it stops there.
  UpdateInstances(inst, 3, tracks.get(), 2.0f, clip);
  EXPECT_TRUE(inst[2].active);
  UpdateInstances(inst, 3, tracks.get(), 2.0f, clip);
  EXPECT_FALSE(inst[2].active);
  const float rested = inst[2].distance;
  UpdateInstances(inst, 3, tracks.get(), 2.0f, clip);
  EXPECT_EQ(inst[2].distance, rested);
  // Animation times wrap at the clip length and stay below it even after a long stall.
  EXPECT_LE(inst[0].animTime, 1000.0f);
  // At 200 units a second this step is worth 20000 clip lengths, so taking off a single length
  // would not be enough.
  UpdateInstances(inst, 3, tracks.get(), 1e5f, clip);
  EXPECT_LE(inst[0].animTime, 1000.0f);
  EXPECT_GE(inst[0].animTime, 0.0f);
  // A clip of no length does not hang.
  UpdateInstances(inst, 3, tracks.get(), 1.0f, [](int) { return 0.0f; });
  // The cursor's target steering is back on after the instances moved.
  EXPECT_TRUE(tracks->cursor.useTargets);
}

// The shared cursor still stands where the last instance left it. If a zero step copied the
// cursor's position without loading the instance's own, the first instance would jump to the
// second.
TEST(SceneMapUpdate, AStepOfNoTimeLeavesEveryInstanceWhereItWas) {
  // Two frames within one tick of the clock: the second has no time at all.
  auto tracks = Tracks({StraightTrack(7, 1.7f), StraightTrack(4)});
  MapInstance inst[2];
  inst[0].trackIndex = 0;
  inst[1].trackIndex = 1;
  PlaceInstances(inst, 2, *tracks);
  auto clip = [](int) { return 1000.0f; };
  UpdateInstances(inst, 2, tracks.get(), 2.0f, clip);
  const MapInstance before[2] = {inst[0], inst[1]};
  // The test proves something only if the two stand apart: after two seconds they are at x = 3.4
  // and x = 2.
  ASSERT_NE(before[0].trackPosition.x, before[1].trackPosition.x);
  UpdateInstances(inst, 2, tracks.get(), 0.0f, clip);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(inst[i].trackPosition.x, before[i].trackPosition.x) << i;
    EXPECT_EQ(inst[i].trackPosition.y, before[i].trackPosition.y) << i;
    EXPECT_EQ(inst[i].trackPosition.z, before[i].trackPosition.z) << i;
    EXPECT_EQ(inst[i].yaw, before[i].yaw) << i;
    EXPECT_EQ(inst[i].distance, before[i].distance) << i;
    EXPECT_EQ(inst[i].animTime, before[i].animTime) << i;
  }
}

// A track needs at least 4 nodes to be flown. Placing rewrites an unusable track index to -1, so
// later updates see an instance without a track, and it resets the progress and the active flag of
// a one that keeps its track.
TEST(SceneMapUpdate, PlacingDropsTracksThatCannotBeFlown) {
  auto tracks = Tracks({StraightTrack(3), StraightTrack(10)});
  MapInstance inst[3];
  inst[0].trackIndex = 0;   // 3 nodes
  inst[1].trackIndex = 7;   // no such track
  inst[2].trackIndex = 1;
  // Ten nodes make 3 segments, as neighbouring segments share a node; a start beyond them falls
  // back to segment 0.
  inst[2].startSegment = 9; // beyond its 3 segments
  inst[2].distance = 5;
  inst[2].active = true;
  PlaceInstances(inst, 3, *tracks);
  EXPECT_EQ(inst[0].trackIndex, -1);
  EXPECT_EQ(inst[1].trackIndex, -1);
  EXPECT_EQ(inst[2].trackIndex, 1);
  EXPECT_EQ(inst[2].segment, 0);
  EXPECT_EQ(inst[2].distance, 0.0f);
  EXPECT_FALSE(inst[2].active);
}

// The point is a row vector: 1*2 + 1*3 + 1*4 + 5 = 14, with m[3][2] as the offset. Reading the
// third row instead would give 4.
TEST(SceneMapUpdate, ViewDepthIsTheThirdColumn) {
  gfx::Matrix4 v;
  gfx::MatrixIdentity(&v);
  v.m[0][2] = 2, v.m[1][2] = 3, v.m[2][2] = 4, v.m[3][2] = 5;
  EXPECT_EQ(ViewDepth(v, {1, 1, 1}), 14.0f);
}
