#include "models/CameraTrackSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "SceneFiles.h"

using gfx::Vec3;
using scenefiles::Node;
using scenefiles::StraightTrack;
using scenefiles::Track;
using scenefiles::TrackFile;

namespace {

std::unique_ptr<CameraTrackSet> Load(const std::vector<Track>& tracks) {
  auto set = std::make_unique<CameraTrackSet>();
  const auto bytes = TrackFile(tracks);
  EXPECT_EQ(set->LoadTracks("", bytes.data(), bytes.size()), 0);
  return set;
}

void ExpectVec(Vec3 a, Vec3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

TEST(CameraTracks, BezierRunsBackwardsFromFirstToLastControlPoint) {
  const Vec3 p0{1, 2, 3}, p1{5, 0, 0}, p2{0, 7, 0}, p3{-4, -5, 9};
  ExpectVec(CameraTrackSet::EvaluateBezier(1.0f, p0, p1, p2, p3), p0);
  ExpectVec(CameraTrackSet::EvaluateBezier(0.0f, p0, p1, p2, p3), p3);
  // Half way: the mean of the cubic's weights 1/8, 3/8, 3/8, 1/8.
  const Vec3 mid = CameraTrackSet::EvaluateBezier(0.5f, p0, p1, p2, p3);
  ExpectVec(mid, (p0 + p3) * 0.125f + (p1 + p2) * 0.375f);
}

TEST(CameraTracks, SegmentCountsAndLengths) {
  struct Case {
    int nodes;
    int segments;
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {7, 2}, {8, 2}, {9, 2}, {10, 3}, {150, 49}};
  for (const Case& c : cases) {
    auto set = Load({StraightTrack(c.nodes)});
    EXPECT_EQ(set->tracks[0].segmentCount, c.segments) << c.nodes << " nodes";
    EXPECT_EQ(set->Flyable(0), c.segments > 0);
    for (int s = 0; s < c.segments; ++s) EXPECT_NEAR(set->tracks[0].segmentLengths[s], 3.0f, 1e-3f);
  }
}

TEST(CameraTracks, NodesAfterTheLastSegmentAreNeverVisited) {
  // 9 nodes: nodes 7 and 8 far away; the cursor never leaves x 0 ... 6.
  Track t = StraightTrack(9);
  t.nodes[7].y = t.nodes[8].y = 500.0f;
  auto set = Load({t});
  set->StartTrack(0, 0);
  float maxY = 0;
  for (int i = 0; i < 200; ++i) {
    set->AdvanceTrack(0.5f);
    maxY = std::max(maxY, set->cursor.position.y);
    EXPECT_LE(set->cursor.position.x, 6.0f + 1e-3f);
  }
  EXPECT_NEAR(maxY, 20.0f, 1e-3f);
}

TEST(CameraTracks, ReadsFlagsTargetsAndSkipsTheHighHalfOfTheNodeCount) {
  Track t = StraightTrack(4);
  t.extra = true;
  t.shot = false;
  t.nodes[1].hasTarget = true;
  t.nodes[1].tx = 7, t.nodes[1].ty = 8, t.nodes[1].tz = 9;
  auto bytes = TrackFile({t, StraightTrack(4)});
  bytes[6] = 0x12;  // high half of the first track's node count
  bytes[7] = 0x34;
  CameraTrackSet set;
  ASSERT_EQ(set.LoadTracks("", bytes.data(), bytes.size()), 0);
  ASSERT_EQ(set.trackCount, 2);
  EXPECT_EQ(set.tracks[0].nodeCount, 4);
  EXPECT_TRUE(set.tracks[0].extra);
  EXPECT_FALSE(set.tracks[0].shot);
  EXPECT_TRUE(set.tracks[1].shot);
  EXPECT_TRUE(set.tracks[0].nodes[1].hasTarget);
  ExpectVec(set.tracks[0].nodes[1].target, {7, 8, 9});
  EXPECT_FALSE(set.tracks[0].nodes[2].hasTarget);
  EXPECT_EQ(set.cursor.track, 0);
}

TEST(CameraTracks, FilesThatDoNotFitChangeNothing) {
  const auto good = TrackFile({StraightTrack(7)});
  std::vector<Track> tooMany(51, StraightTrack(4));
  Track longTrack = StraightTrack(151);
  Track nan = StraightTrack(4);
  nan.nodes[2].speed = std::nanf("");
  Track inf = StraightTrack(4);
  inf.nodes[1].x = INFINITY;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;  // what the reason names
  } cases[] = {
      {"empty", {}, "cannot open \"\""},  // no bytes: the named file
      {"count cut short", {1, 0}, "track count"},
      {"negative count", {0xFF, 0xFF, 0xFF, 0xFF}, "track count -1"},
      {"51 tracks", TrackFile(tooMany), "track count 51"},
      {"151 nodes", TrackFile({longTrack}), "track 0 has 151 nodes"},
      {"last node cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), "track 0 node 6"},
      {"second track missing", [] {
         auto b = TrackFile({StraightTrack(4)});
         b[0] = 2;
         return b;
       }(), "track 1 of 2"},
      {"speed not a number", TrackFile({nan}), "track 0 node 2: speed is not a finite number"},
      {"infinite position", TrackFile({inf}), "track 0 node 1: position is not a finite number"},
  };
  for (const Case& c : cases) {
    auto set = Load({StraightTrack(4), StraightTrack(10)});
    std::string reason;
    EXPECT_EQ(set->LoadTracks("", c.bytes.data(), c.bytes.size(), &reason), CameraTrackSet::kFail) << c.what;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
    EXPECT_EQ(set->trackCount, 2) << c.what;
    EXPECT_EQ(set->tracks[1].segmentCount, 3) << c.what;
  }
  // Exactly the capacities fit.
  std::vector<Track> fifty(50, StraightTrack(150));
  auto set = Load(fifty);
  EXPECT_EQ(set->trackCount, 50);
  // No image and no file.
  std::string reason;
  EXPECT_EQ(set->LoadTracks("/nonexistent/track.evd", nullptr, 0, &reason), CameraTrackSet::kFail);
  EXPECT_NE(reason.find("/nonexistent/track.evd"), std::string::npos) << reason;
  EXPECT_EQ(set->trackCount, 50);
  // A file that loads whole says nothing.
  EXPECT_EQ(set->LoadTracks("", good.data(), good.size(), &reason), 0);
  EXPECT_EQ(reason, "");
}

TEST(CameraTracks, StartPutsTheCursorAtTheFirstNodeLookingAlongThePath) {
  Track t = StraightTrack(7);
  t.nodes[0].wait = 4.0f;
  auto set = Load({t});
  set->cursor.distance = 5;
  set->cursor.finished = true;
  set->StartTrack(0, 1);
  EXPECT_EQ(set->cursor.segment, 1);
  EXPECT_EQ(set->cursor.distance, 0.0f);
  EXPECT_FALSE(set->cursor.finished);
  EXPECT_EQ(set->cursor.wait, 4.0f);
  ExpectVec(set->cursor.position, {0, 20, 0});  // always the first segment's start
  EXPECT_NEAR(set->cursor.yaw, 0.0f, 1e-3f);
  EXPECT_NEAR(set->cursor.pitch, 0.0f, 1e-3f);

  // A target on node 0 steers the start direction, unless targets are off.
  t.nodes[0].hasTarget = true;
  t.nodes[0].tx = 0, t.nodes[0].ty = 20, t.nodes[0].tz = -5;  // straight towards -z
  set = Load({t});
  set->StartTrack(0, 0);
  EXPECT_NEAR(set->cursor.yaw, 270.0f, 1e-3f);
  set->cursor.useTargets = false;
  set->StartTrack(0, 0);
  EXPECT_NEAR(set->cursor.yaw, 0.0f, 1e-3f);
}

TEST(CameraTracks, HeadingQuadrants) {
  struct Case {
    Vec3 d;
    float yaw;
  } cases[] = {{{1, 0, 0}, 0},   {{1, 0, 1}, 45},     {{0, 0, 1}, 90},   {{-1, 0, 1}, 135},
               {{-1, 0, 0}, 180}, {{-1, 0, -1}, 225}, {{1, 0, -1}, 315}, {{0, 0, -1}, 270}, {{0, 1, 0}, 33}};
  for (const Case& c : cases) EXPECT_NEAR(HeadingDegrees(c.d, 33.0f), c.yaw, 1e-3f) << c.yaw;
  EXPECT_NEAR(PitchDegrees({0, 1, 0}), 90.0f, 1e-3f);
  EXPECT_NEAR(PitchDegrees(gfx::Normalised({1, -1, 0})), -45.0f, 1e-3f);
}

TEST(CameraTracks, CursorMovesAtTheNodeSpeedsWithTheFloor) {
  struct Case {
    float speed;
    float dt;
    float distance;
  } cases[] = {{1.0f, 1.0f, 1.0f}, {0.5f, 2.0f, 1.0f}, {0.0f, 10.0f, 0.1f}, {-3.0f, 10.0f, 0.1f},
               {0.005f, 1.0f, 0.01f}};
  for (const Case& c : cases) {
    auto set = Load({StraightTrack(7, c.speed)});
    set->StartTrack(0, 0);
    set->AdvanceTrack(c.dt);
    EXPECT_NEAR(set->cursor.distance, c.distance, 1e-4f) << c.speed;
    EXPECT_NEAR(set->cursor.position.x, c.distance, 1e-3f) << c.speed;
  }
  // The speed changes linearly with the distance along the segment: from 1 at node 0 to 3.
  Track t = StraightTrack(4);
  t.nodes[3].speed = 3.0f;
  auto set = Load({t});
  set->StartTrack(0, 0);
  set->AdvanceTrack(1.0f);  // speed 1 at distance 0
  EXPECT_NEAR(set->cursor.distance, 1.0f, 1e-4f);
  set->AdvanceTrack(0.5f);  // speed (3 - 1) * 1/3 + 1
  EXPECT_NEAR(set->cursor.speed, 5.0f / 3.0f, 1e-4f);
  EXPECT_NEAR(set->cursor.distance, 1.0f + 0.5f * 5.0f / 3.0f, 1e-4f);
  // dt of exactly 0 changes nothing.
  const TrackCursor before = set->cursor;
  set->AdvanceTrack(0.0f);
  EXPECT_EQ(set->cursor.distance, before.distance);
  EXPECT_EQ(set->cursor.speed, before.speed);
}

TEST(CameraTracks, WaitsHoldTheCursorAndTheOvershootMoves) {
  Track t = StraightTrack(7);
  t.nodes[0].wait = 3.0f;
  t.nodes[0].hasTarget = true;  // the target makes the angles turn during the pause
  t.nodes[0].tx = 0, t.nodes[0].ty = 20, t.nodes[0].tz = 10;
  t.nodes[3].wait = 2.0f;
  auto set = Load({t});
  set->cursor.useTargets = false;
  set->StartTrack(0, 0);
  set->cursor.useTargets = true;
  EXPECT_NEAR(set->cursor.yaw, 0.0f, 1e-3f);
  set->AdvanceTrack(2.0f);  // paused: wait 1 left, no motion, angles turning
  EXPECT_NEAR(set->cursor.wait, 1.0f, 1e-5f);
  EXPECT_EQ(set->cursor.distance, 0.0f);
  EXPECT_GT(set->cursor.yaw, 10.0f);
  set->AdvanceTrack(1.5f);  // the pause ends; the remaining 0.5 moves
  EXPECT_EQ(set->cursor.wait, 0.0f);
  EXPECT_NEAR(set->cursor.distance, 0.5f, 1e-4f);
  set->AdvanceTrack(1.0f);  // no pause left: a whole step
  EXPECT_NEAR(set->cursor.distance, 1.5f, 1e-4f);
  // Crossing into segment 1 picks up node 3's wait, which holds from the next call on.
  set->AdvanceTrack(2.0f);
  EXPECT_EQ(set->cursor.segment, 1);
  EXPECT_NEAR(set->cursor.distance, 0.5f, 1e-4f);
  EXPECT_EQ(set->cursor.wait, 2.0f);
  set->AdvanceTrack(1.0f);
  EXPECT_NEAR(set->cursor.distance, 0.5f, 1e-4f);
  set->AdvanceTrack(1.25f);
  EXPECT_NEAR(set->cursor.distance, 0.75f, 1e-4f);

  // A negative wait counts as none.
  Track n = StraightTrack(4);
  n.nodes[0].wait = -5.0f;
  set = Load({n});
  EXPECT_EQ(set->tracks[0].nodes[0].wait, 0.0f);
  set->StartTrack(0, 0);
  set->AdvanceTrack(1.0f);
  EXPECT_NEAR(set->cursor.distance, 1.0f, 1e-4f);
}

TEST(CameraTracks, AnglesApproachTheirTargetsAndSnapForLargeSteps) {
  // A path that climbs 45 degrees, heading +z.
  Track t;
  for (int i = 0; i < 4; ++i) t.nodes.push_back(Node{0, 20.0f + i, float(i)});
  for (Node& n : t.nodes) n.speed = 0.01f;
  auto set = Load({t});
  struct Case {
    float dt;
    bool snaps;
  } cases[] = {{1.0f, false}, {8.0f, true}, {8.5f, true}, {50.0f, true}};
  for (const Case& c : cases) {
    set->StartTrack(0, 0);
    set->cursor.yaw = 0.0f;
    set->cursor.pitch = 0.0f;
    set->AdvanceTrack(c.dt);
    if (c.snaps) {
      EXPECT_NEAR(set->cursor.yaw, 90.0f, 0.01f) << c.dt;
      EXPECT_NEAR(set->cursor.pitch, 45.0f, 0.01f) << c.dt;
    } else {
      EXPECT_NEAR(set->cursor.yaw, 90.0f * 0.125f, 0.01f) << c.dt;
      EXPECT_NEAR(set->cursor.pitch, 45.0f * 0.125f, 0.01f) << c.dt;
    }
  }
  // Yaw turns the short way round and stays within 0 ... 360.
  set->StartTrack(0, 0);
  set->cursor.yaw = 350.0f;  // target 90: 100 degrees to the left... the short way is +100
  set->AdvanceTrack(1.0f);
  EXPECT_NEAR(set->cursor.yaw, 350.0f + 100.0f * 0.125f - 360.0f, 0.01f);
  EXPECT_GE(set->cursor.yaw, 0.0f);
  EXPECT_LT(set->cursor.yaw, 360.0f);
}

TEST(CameraTracks, WrappingSetsFinishedForOneCallOnly) {
  auto set = Load({StraightTrack(7)});  // two segments of length 3
  set->StartTrack(0, 0);
  int finishedCalls = 0, firstFinished = -1;
  for (int i = 0; i < 8; ++i) {
    set->AdvanceTrack(1.0f);
    if (set->cursor.finished) {
      ++finishedCalls;
      if (firstFinished < 0) firstFinished = i;
    }
  }
  EXPECT_EQ(finishedCalls, 1);
  EXPECT_EQ(firstFinished, 6);  // distance 7 > 6: back on segment 0 at distance 1
  EXPECT_EQ(set->cursor.segment, 0);
  EXPECT_NEAR(set->cursor.distance, 2.0f, 1e-3f);
}

// Tracks without a length to fly keep their places in the set (indices stay what the map and
// the shots name) but have no segments, and the reason says which and why.
TEST(CameraTracks, TracksWithoutAFiniteLengthOfAtLeastAHundredthAreSkipped) {
  auto nodesAt = [](std::vector<Vec3> points) {
    Track t;
    for (Vec3 p : points) t.nodes.push_back(Node{p.x, p.y, p.z});
    return t;
  };
  const Track point = nodesAt(std::vector<Vec3>(7, Vec3{5, 5, 5}));  // a lap of rounding errors
  const Track huge = nodesAt({{-3e38f, 0, 0}, {3e38f, 0, 0}, {-3e38f, 1, 0}, {3e38f, 1, 0}});
  const Track vast = nodesAt(std::vector<Vec3>(4, Vec3{3.4e38f, -3.4e38f, 3.4e38f}));
  const Track tiny = nodesAt({{0, 0, 0}, {0.002f, 0, 0}, {0.004f, 0, 0}, {0.006f, 0, 0}});
  const Track small = nodesAt({{0, 0, 0}, {0.004f, 0, 0}, {0.008f, 0, 0}, {0.012f, 0, 0}});
  auto set = std::make_unique<CameraTrackSet>();
  std::string reason;
  const auto bytes = TrackFile({point, StraightTrack(7), huge, tiny, StraightTrack(3), small, vast});
  ASSERT_EQ(set->LoadTracks("", bytes.data(), bytes.size(), &reason), 0);
  ASSERT_EQ(set->trackCount, 7);
  const bool flyable[] = {false, true, false, false, false, true, false};
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(set->Flyable(k), flyable[k]) << "track " << k;
    const std::string name = "track " + std::to_string(k) + " skipped";
    EXPECT_EQ(reason.find(name) != std::string::npos, !flyable[k]) << name << " in: " << reason;
  }
  EXPECT_NE(reason.find("track 0 skipped: length"), std::string::npos) << reason;
  EXPECT_NE(reason.find("below 0.01"), std::string::npos) << reason;
  EXPECT_NE(reason.find("not finite"), std::string::npos) << reason;
  EXPECT_NE(reason.find("fewer than 4"), std::string::npos) << reason;
  EXPECT_EQ(set->tracks[0].nodeCount, 7);  // the nodes stay read
  // A skipped track leaves the cursor where it is, finite.
  for (int k : {0, 2, 6}) {
    set->cursor.position = {1, 2, 3};
    set->StartTrack(k, 0);
    set->AdvanceTrack(1.0f);
    ExpectVec(set->cursor.position, {1, 2, 3});
    EXPECT_FALSE(set->cursor.finished);
  }
  // The shortest track still flown moves the camera along it without ending at every step.
  set->StartTrack(5, 0);
  set->AdvanceTrack(0.001f);
  EXPECT_FALSE(set->cursor.finished);
  EXPECT_TRUE(std::isfinite(set->cursor.position.x));
}

TEST(CameraTracks, HugeStepsEnd) {
  // A speed near the float range in one big step: many laps at once end in finite time.
  auto set = Load({StraightTrack(7, 3e38f)});
  set->StartTrack(0, 0);
  set->AdvanceTrack(1e6f);
  EXPECT_TRUE(set->cursor.finished);
  EXPECT_TRUE(std::isfinite(set->cursor.position.x));
  EXPECT_GE(set->cursor.position.x, 0.0f);
  EXPECT_LE(set->cursor.position.x, 6.0f);
  EXPECT_FALSE(std::isnan(set->cursor.yaw));
  EXPECT_FALSE(std::isnan(set->cursor.pitch));
  // A track that cannot be flown leaves the cursor in place.
  set = Load({StraightTrack(3)});
  set->StartTrack(0, 0);
  set->cursor.position = {1, 2, 3};
  set->AdvanceTrack(1.0f);
  ExpectVec(set->cursor.position, {1, 2, 3});
}
