#include "scene/ShotList.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "SceneFiles.h"
#include "models/MapInstances.h"
#include "models/CameraTrackSet.h"

using scenefiles::StraightTrack;
using scenefiles::Track;

namespace {

struct Scene {
  std::unique_ptr<CameraTrackSet> tracks = std::make_unique<CameraTrackSet>();
  std::vector<MapInstance> instances;
  explicit Scene(const std::vector<Track>& t) {
    const auto bytes = scenefiles::TrackFile(t);
    tracks->LoadTracks("", bytes.data(), bytes.size());
  }
  MapInstance& AddInstance(int track, bool oneShot) {
    MapInstance m;
    m.trackIndex = track;
    m.oneShot = oneShot;
    instances.push_back(m);
    return instances.back();
  }
};

// A generator of a fixed sequence, then repeating its last value.
RandomSource Sequence(std::vector<int> values) {
  auto state = std::make_shared<std::pair<std::vector<int>, size_t>>(std::move(values), 0);
  return [state] {
    auto& [v, i] = *state;
    const int r = v[i < v.size() ? i : v.size() - 1];
    ++i;
    return r;
  };
}

uint32_t LcgState = 1;
int Lcg() {
  LcgState = LcgState * 1103515245u + 12345u;
  return (LcgState >> 16) & 0x7FFF;
}

}  // namespace

TEST(ShotList, CandidatesAreFlaggedFlyableTracksThenOneShotInstances) {
  Track noShot = StraightTrack(7, 1.0f, false);
  Scene scene({StraightTrack(7), noShot, StraightTrack(3), StraightTrack(4)});
  scene.AddInstance(0, false);  // loops: no shot
  scene.AddInstance(1, true);   // one-shot on a flyable track
  scene.AddInstance(2, true);   // one-shot on a track of 3 nodes: left out
  scene.AddInstance(-1, true);  // one-shot without a track: left out
  ShotList list;
  // r = 0: 25 swaps of entries (0, 0): the order stays.
  list.Build(*scene.tracks, scene.instances.data(), int(scene.instances.size()), Sequence({0}));
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(list.shots[0].kind, TrackShot);
  EXPECT_EQ(list.shots[0].index, 0);
  EXPECT_EQ(list.shots[1].kind, TrackShot);
  EXPECT_EQ(list.shots[1].index, 3);
  EXPECT_EQ(list.shots[2].kind, FollowShot);
  EXPECT_EQ(list.shots[2].index, 1);
  EXPECT_EQ(list.cursor, 0);
}

TEST(ShotList, ShuffleDrawsTheSwapCountThenIndexPairs) {
  Scene scene({StraightTrack(4), StraightTrack(4), StraightTrack(4)});
  ShotList list;
  int draws = 0;
  // First r: 0 -> 25 swaps. Each index r = 32767 -> trunc(32767/32768 * 3) = 2, r = 0 -> 0.
  auto counting = [&draws] {
    ++draws;
    return draws == 1 ? 0 : (draws % 2 == 0 ? 0 : 32767);
  };
  list.Build(*scene.tracks, nullptr, 0, counting);
  EXPECT_EQ(draws, 1 + 2 * 25);
  // 25 swaps of entries 0 and 2 (odd): exchanged.
  EXPECT_EQ(list.shots[0].index, 2);
  EXPECT_EQ(list.shots[2].index, 0);
  draws = 0;
  list.count = 0;  // a first build again
  list.Build(*scene.tracks, nullptr, 0, [&draws] {
    ++draws;
    return draws == 1 ? 32767 : 0;
  });
  EXPECT_EQ(draws, 1 + 2 * 125);
}

TEST(ShotList, NoShotPlaysTwiceInARowAcrossLists) {
  Scene scene({StraightTrack(4), StraightTrack(4), StraightTrack(4), StraightTrack(4)});
  ShotList list;
  for (int round = 0; round < 200; ++round) {
    const bool hadList = list.count > 0;
    const Shot last = hadList ? list.shots[list.count - 1] : Shot{};
    list.Build(*scene.tracks, nullptr, 0, Lcg);
    ASSERT_EQ(list.count, 4);
    std::set<int> seen;
    for (int i = 0; i < list.count; ++i) seen.insert(list.shots[i].index);
    EXPECT_EQ(seen.size(), 4u);
    if (hadList) {
      EXPECT_NE(list.shots[0].index, last.index) << round;
    }
  }
}

TEST(ShotList, ASingleCandidatePlaysAgainAndAnEmptyListKeepsTheCamera) {
  Scene one({StraightTrack(4)});
  ShotDirector director;
  director.random = Lcg;
  int captures = 0;
  director.onCapture = [&captures] { ++captures; };
  director.Begin(*one.tracks, nullptr, 0);
  ASSERT_EQ(director.list.count, 1);
  // Length 3 at speed 1: the 4th and the 8th update wrap.
  for (int i = 0; i < 10; ++i) director.Update(1.0f, *one.tracks, nullptr, 0);
  EXPECT_EQ(captures, 2);
  EXPECT_EQ(director.list.count, 1);
  EXPECT_EQ(director.Playing()->index, 0);

  Scene none({StraightTrack(3)});
  ShotDirector still;
  still.camera.position = {1, 2, 3};
  still.camera.yaw = 45;
  still.Begin(*none.tracks, nullptr, 0);
  still.Update(5.0f, *none.tracks, nullptr, 0);
  EXPECT_EQ(still.list.count, 0);
  EXPECT_EQ(still.camera.position.x, 1.0f);
  EXPECT_EQ(still.camera.yaw, 45.0f);

  // Tracks of nodes at one point, or whose length overflows, are no shots either: the camera
  // keeps its default stand, as with an empty track file.
  Track point, huge;
  for (int i = 0; i < 7; ++i) point.nodes.push_back({30, 40, 50});
  huge.nodes = {{-3e38f, 0, 0}, {3e38f, 0, 0}, {-3e38f, 1, 0}, {3e38f, 1, 0}};
  for (const std::vector<Track>& file : {std::vector<Track>{}, std::vector<Track>{point, huge}}) {
    Scene scene(file);
    ShotDirector director;
    director.random = Lcg;
    director.Begin(*scene.tracks, nullptr, 0);
    for (int i = 0; i < 5; ++i) director.Update(1.0f, *scene.tracks, nullptr, 0);
    EXPECT_EQ(director.list.count, 0);
    EXPECT_EQ(director.shotChanges, 0);
    const CameraState stand;
    EXPECT_EQ(director.camera.position.x, stand.position.x);
    EXPECT_EQ(director.camera.position.y, stand.position.y);
    EXPECT_EQ(director.camera.position.z, stand.position.z);
    EXPECT_EQ(director.camera.pitch, stand.pitch);
  }
}

TEST(ShotList, TrackShotFliesTheCameraAndChangesAtTheEnd) {
  Scene scene({StraightTrack(4), StraightTrack(7)});
  ShotDirector director;
  director.random = Sequence({0});  // no shuffling: track 0 first, then track 1
  std::vector<gfx::Vec3> started;
  int captures = 0;
  director.onCapture = [&] { ++captures; };
  director.onStarted = [&](gfx::Vec3 p) { started.push_back(p); };
  director.Begin(*scene.tracks, nullptr, 0);
  EXPECT_EQ(director.camera.position.x, 0.0f);
  EXPECT_EQ(director.camera.position.y, 20.0f);
  director.Update(2.0f, *scene.tracks, nullptr, 0);
  EXPECT_NEAR(director.camera.position.x, 2.0f, 1e-3f);
  EXPECT_NEAR(director.camera.distance, 2.0f, 1e-3f);
  director.Update(2.0f, *scene.tracks, nullptr, 0);  // wraps: shot change to track 1
  EXPECT_EQ(captures, 1);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(director.Playing()->index, 1);
  // The camera takes the new shot's start.
  EXPECT_EQ(director.camera.distance, 0.0f);
  EXPECT_EQ(director.camera.segment, 0);
  EXPECT_NEAR(director.camera.position.x, 0.0f, 1e-4f);
  director.Update(1.0f, *scene.tracks, nullptr, 0);
  EXPECT_NEAR(director.camera.position.x, 1.0f, 1e-3f);
}

TEST(ShotList, AStepOfNoTimeLeavesTheCameraWhereItIs) {
  Scene scene({StraightTrack(4), StraightTrack(7)});
  ShotDirector director;
  director.random = Sequence({0});
  director.Begin(*scene.tracks, nullptr, 0);
  director.Update(2.0f, *scene.tracks, nullptr, 0);
  const CameraState before = director.camera;
  // The instances' update moves the one cursor of the tracks on after the camera's step.
  scene.tracks->cursor.position = {50, 60, 70};
  director.Update(0.0f, *scene.tracks, nullptr, 0);
  EXPECT_EQ(director.camera.position.x, before.position.x);
  EXPECT_EQ(director.camera.position.y, before.position.y);
  EXPECT_EQ(director.camera.position.z, before.position.z);
  EXPECT_EQ(director.camera.distance, before.distance);
  EXPECT_EQ(director.camera.yaw, before.yaw);
  director.Update(1.0f, *scene.tracks, nullptr, 0);
  EXPECT_NEAR(director.camera.position.x, 3.0f, 1e-3f);  // and flies on from there
}

TEST(ShotList, FollowShotWatchesTheInstanceFromItsNodesStandpoints) {
  // The shark's track: 7 nodes along x, node 0 and node 3 name camera standpoints.
  Track shark = StraightTrack(7, 1.0f, false);
  shark.nodes[0].hasTarget = true;
  shark.nodes[0].tx = 0, shark.nodes[0].ty = 30, shark.nodes[0].tz = 0;  // above the start
  shark.nodes[3].hasTarget = true;
  shark.nodes[3].tx = 3, shark.nodes[3].ty = 20, shark.nodes[3].tz = -10;
  Scene scene({shark});
  scene.AddInstance(0, true);
  PlaceInstances(scene.instances.data(), 1, *scene.tracks);
  EXPECT_FALSE(scene.instances[0].active);
  ShotDirector director;
  director.random = Lcg;
  int captures = 0;
  director.onCapture = [&] { ++captures; };
  director.Begin(*scene.tracks, scene.instances.data(), 1);
  ASSERT_EQ(director.list.count, 1);
  EXPECT_EQ(director.Playing()->kind, FollowShot);
  EXPECT_TRUE(scene.instances[0].active);

  auto frame = [&](float dt) {
    UpdateInstances(scene.instances.data(), 1, scene.tracks.get(), dt, nullptr);
    director.Update(dt, *scene.tracks, scene.instances.data(), 1);
  };
  frame(1.0f);  // the shark at x = 1 of segment 0: the camera above node 0 looks down at it
  EXPECT_NEAR(director.camera.position.y, 30.0f, 1e-4f);
  EXPECT_NEAR(director.camera.pitch, -84.29f, 0.01f);  // asin(-10 / sqrt(101))
  EXPECT_NEAR(director.camera.yaw, 0.0f, 1e-3f);
  frame(3.0f);  // segment 1 at x = 4: the second standpoint, looking up +z and along +x
  EXPECT_NEAR(director.camera.position.z, -10.0f, 1e-4f);
  EXPECT_NEAR(director.camera.yaw, 84.29f, 0.01f);  // atan(10 / 1)
  EXPECT_EQ(captures, 0);
  // The end of the track: the instance stops, and the camera update of the same frame
  // changes the shot, which (the only candidate) starts the shark again.
  UpdateInstances(scene.instances.data(), 1, scene.tracks.get(), 3.0f, nullptr);
  EXPECT_FALSE(scene.instances[0].active);
  director.Update(3.0f, *scene.tracks, scene.instances.data(), 1);
  EXPECT_EQ(captures, 1);
  EXPECT_TRUE(scene.instances[0].active);
  EXPECT_EQ(scene.instances[0].distance, 0.0f);
}
