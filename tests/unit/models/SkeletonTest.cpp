/*
 * Builds small ESA files in memory with WriteEsa, loads them into a Skeleton and checks the joint
 * matrices, the joint tree and the refusal of malformed files. A test describes joints as EsaJoint
 * values, serialises them with clip records of flags and length, and passes the bytes to Load.
 * Evaluate(clip, tick) then updates the joint matrices, which are read back through JointAt and
 * CurrentMatrix. Evaluate leaves its result in the joints, so the order of calls matters once a
 * clip accumulates. Joint::KeyFraction and Joint::Slerp are also checked directly, without a file.
 */
#include "models/Skeleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tests/unit/models/ModelFiles.h"

namespace {

// Gives the joint one track, for clip 0, with a position key for each (tick, x) pair. The single
// identity rotation key keeps the matrix a pure translation, so x can be read back unchanged.
EsaJoint JointWithX(const std::vector<std::pair<uint32_t, float>>& keys) {
  EsaJoint j;
  std::vector<EsaKey> p;
  for (const auto& k : keys) p.push_back({k.first, {k.second, 0, 0, 0}});
  j.positions = {p};
  j.rotations = {{{0, {0, 0, 0, 1}}}};
  return j;
}

// The translation sits in row 3 of the matrix, so x is m[3][0]. The call evaluates clip 0 and
// changes the skeleton; repeated calls give independent results because the callers' clip 0 has
// flags 0 and replaces the matrix.
float EvaluatedX(Skeleton& s, uint32_t t, int joint = 0) {
  s.Evaluate(0, t);
  return s.JointAt(joint).CurrentMatrix().m[3][0];
}

TEST(SkeletonTest, KeyFindingAndFraction) {
  struct Case {
    std::vector<std::pair<uint32_t, float>> keys;
    uint32_t t;
    float x;
  };
  const Case cases[] = {
      // Keys at 0, 100, 200 (x = 0, 10, 20), clip of 1000 ticks.
      {{{0, 0}, {100, 10}, {200, 20}}, 0, 0},
      {{{0, 0}, {100, 10}, {200, 20}}, 50, 5},  // interpolated after the key at 0 too
      {{{0, 0}, {100, 10}, {200, 20}}, 100, 10},
      {{{0, 0}, {100, 10}, {200, 20}}, 150, 15},
      {{{0, 0}, {100, 10}, {200, 20}}, 250, 20},  // past the last key: its value
      // Keys at 10 and 50 (x = 0, 40): the fraction is measured from the found key.
      {{{10, 0}, {50, 40}}, 25, 15},
      {{{10, 0}, {50, 40}}, 49, 39},
      {{{10, 0}, {50, 40}}, 5, 0},  // before the first key: the first key's value
      {{{10, 0}, {50, 40}}, 60, 40},
      // Two keys at one time: no division by zero, the later key is found.
      {{{10, 0}, {10, 8}, {20, 18}}, 10, 8},
      {{{10, 0}, {10, 8}, {20, 18}}, 15, 13},
  };
  for (const Case& c : cases) {
    // The clip length of 1000 lies beyond all the ticks in the table, so the rule for times at or
    // past the clip's end does not come into play.
    const std::vector<uint8_t> file = WriteEsa({{0, 1000}}, {JointWithX(c.keys)});
    Skeleton s;
    ASSERT_TRUE(s.Load("t.esa", file.data(), file.size()));
    // With keys at 10 and 50 and t = 25, the fraction is (25 - 10) / (50 - 10) = 0.375, and 0.375
    // * 40 gives x = 15. With the doubled key at 10, t = 15 starts from the later one: 8 + 0.5 *
    // (18 - 8) = 13.
    EXPECT_NEAR(EvaluatedX(s, c.t), c.x, 1e-4) << "t = " << c.t << ", first key " << c.keys[0].first;
  }
  EXPECT_FLOAT_EQ(Joint::KeyFraction(10, 50, 25), 15.0f / 40.0f);
  // Equal key times would make the divisor 0; the fraction is 0 instead, which selects the first
  // key's value.
  EXPECT_FLOAT_EQ(Joint::KeyFraction(10, 10, 25), 0.0f);
}

TEST(SkeletonTest, AtOrPastTheClipLengthTheFoundKeysAreNotInterpolated) {
  // The clip ends at 150, between the keys at 100 and 200. At 140 x is still blended to 14; at 150
  // and 199 the key at 100 is found and its 10 is held; at 200 the last key is found, although it
  // lies past the clip's end.
  const std::vector<uint8_t> file =
      WriteEsa({{0, 150}}, {JointWithX({{0, 0}, {100, 10}, {200, 20}})});
  Skeleton s;
  ASSERT_TRUE(s.Load("t.esa", file.data(), file.size()));
  EXPECT_NEAR(EvaluatedX(s, 140), 14, 1e-4);
  EXPECT_FLOAT_EQ(EvaluatedX(s, 150), 10);
  EXPECT_FLOAT_EQ(EvaluatedX(s, 199), 10);
  EXPECT_FLOAT_EQ(EvaluatedX(s, 200), 20);
}

TEST(SkeletonTest, SlerpTakesTheShorterArc) {
  const float h = std::sqrt(0.5f);
  const gfx::Quaternion identity = {0, 0, 0, 1};
  // 90 degrees about z, given with the opposite sign: the same rotation the long way round.
  const gfx::Quaternion turnNegated = {0, 0, -h, -h};
  // The dot product of the inputs is -h, so one of them has to change sign before blending. The
  // half angle of the resulting 45 degree turn is pi / 8 = 0.3926991, hence the sine and cosine
  // expected below.
  const gfx::Quaternion q = Joint::Slerp(identity, turnNegated, 0.5f);
  EXPECT_NEAR(q.x, 0, 1e-6);
  EXPECT_NEAR(q.z, std::sin(0.3926991f), 1e-5);  // 45 degrees about +z
  EXPECT_NEAR(q.w, std::cos(0.3926991f), 1e-5);
  // Nearly equal quaternions blend linearly.
  const gfx::Quaternion near = Joint::Slerp(identity, {0, 0, 0.0001f, 1}, 0.5f);
  EXPECT_NEAR(near.z, 0.00005f, 1e-7);
  EXPECT_NEAR(near.w, 1.0f, 1e-6);
}

TEST(SkeletonTest, RotationKeysBuildTheJointMatrix) {
  const float h = std::sqrt(0.5f);
  EsaJoint j;
  // The three different components show that x, y and z land in columns 0, 1 and 2 of row 3.
  j.positions = {{{0, {1, 2, 3, 0}}}};
  j.rotations = {{{0, {0, 0, 0, 1}}, {100, {0, 0, h, h}}}};
  const std::vector<uint8_t> file = WriteEsa({{0, 1000}}, {j});
  Skeleton s;
  ASSERT_TRUE(s.Load("t.esa", file.data(), file.size()));
  s.Evaluate(0, 100);  // the last rotation key: 90 degrees about z
  const gfx::Matrix4& m = s.JointAt(0).CurrentMatrix();
  gfx::Matrix4 expected;
  const gfx::Quaternion q = {0, 0, h, h};
  gfx::MatrixRotationQuaternion(&expected, &q);
  // The upper 3 x 3 block must match the library's own matrix for the same quaternion, which also
  // fixes the direction of the turn.
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m[r][c], expected.m[r][c], 1e-6) << r << c;
    EXPECT_EQ(m.m[r][3], 0.0f);
  }
  EXPECT_EQ(m.m[3][0], 1.0f);
  EXPECT_EQ(m.m[3][1], 2.0f);
  EXPECT_EQ(m.m[3][2], 3.0f);
  EXPECT_EQ(m.m[3][3], 1.0f);
  s.Evaluate(0, 50);  // halfway: 45 degrees
  EXPECT_NEAR(s.JointAt(0).CurrentMatrix().m[0][0], h, 1e-5);
}

TEST(SkeletonTest, AbsoluteAndAccumulateModes) {
  const std::vector<uint8_t> file =
      WriteEsa({{0, 1000}, {1, 1000}}, {[] {
                 EsaJoint j = JointWithX({{0, 1}});
                 j.positions.push_back({{0, {1, 0, 0, 0}}});
                 j.rotations.push_back({{0, {0, 0, 0, 1}}});
                 return j;
               }()});
  Skeleton s;
  ASSERT_TRUE(s.Load("t.esa", file.data(), file.size()));
  EXPECT_EQ(s.ClipFlags(1), 1u);
  s.Evaluate(0, 10);
  s.Evaluate(0, 10);
  EXPECT_FLOAT_EQ(s.JointAt(0).CurrentMatrix().m[3][0], 1);  // absolute: replaced
  // Accumulation starts from the matrix that clip 0 left behind: 1 + 1 = 2, then 3 on the next
  // call, even though the tick stays the same.
  s.Evaluate(1, 10);
  EXPECT_FLOAT_EQ(s.JointAt(0).CurrentMatrix().m[3][0], 2);  // accumulate: on top of it
  s.Evaluate(1, 10);
  EXPECT_FLOAT_EQ(s.JointAt(0).CurrentMatrix().m[3][0], 3);
}

TEST(SkeletonTest, HierarchyRootsAndEvaluationOrder) {
  // 0 (root) -> 2 -> 3, 1 (root); joint 3 names a parent out of range and is also a root.
  EsaJoint j0 = JointWithX({{0, 5}}), j1 = JointWithX({{0, 6}}), j2 = JointWithX({{0, 7}}),
           j3 = JointWithX({{0, 8}});
  // The file stores the link in both directions, the child list here and the parent index in joint
  // 2, and the test reads both back.
  j0.children = {2};
  j2.parent = 0;
  j2.children = {};
  j1.parent = -1;
  j3.parent = 9;
  j2.children = {};
  const std::vector<uint8_t> file = WriteEsa({{0, 100}}, {j0, j1, j2, j3});
  Skeleton s;
  ASSERT_TRUE(s.Load("t.esa", file.data(), file.size()));
  // The roots are joints 0, 1 and 3, in index order, so Child(2) is joint 3 and Child(3) is past
  // the end.
  EXPECT_EQ(s.ChildCount(), 3);
  EXPECT_EQ(s.Child(0), &s.JointAt(0));
  EXPECT_EQ(s.Child(2), &s.JointAt(3));
  EXPECT_EQ(s.Child(3), nullptr);
  EXPECT_EQ(s.JointAt(2).Parent(), &s.JointAt(0));
  EXPECT_EQ(s.JointAt(0).Child(0), &s.JointAt(2));
  // Depth first from each root in turn: joint 2 follows its parent 0 and so comes before joint 1,
  // despite its higher index.
  EXPECT_EQ(s.EvaluationOrder(), (std::vector<int>{0, 2, 1, 3}));
  s.Evaluate(0, 0);
  // No joint is combined with its parent: each holds its own keys.
  EXPECT_FLOAT_EQ(s.JointAt(2).CurrentMatrix().m[3][0], 7);
}

TEST(SkeletonTest, ClipsOutsideTheTableAndTracksWithoutKeys) {
  EsaJoint j;  // no keys at all
  const std::vector<uint8_t> file = WriteEsa({{3, 500}}, {j});
  Skeleton s;
  ASSERT_TRUE(s.Load("t.esa", file.data(), file.size()));
  EXPECT_EQ(s.ClipLength(0), 500u);
  EXPECT_EQ(s.ClipFlags(0), 3u);
  // Clip indices past the table or below zero read as length 0 and flags 0.
  EXPECT_EQ(s.ClipLength(1), 0u);
  EXPECT_EQ(s.ClipLength(-1), 0u);
  EXPECT_EQ(s.ClipFlags(7), 0u);
  s.Evaluate(0, 10);
  const gfx::Matrix4& m = s.JointAt(0).CurrentMatrix();
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[r][c], r == c ? 1.0f : 0.0f);
  }
  s.Evaluate(5, 10);  // a clip without tracks: identity as well
  EXPECT_EQ(s.JointAt(0).CurrentMatrix().m[3][3], 1.0f);
}

TEST(SkeletonTest, ReleaseEmptiesAndLoadFromDisk) {
  const std::vector<uint8_t> file = WriteEsa({{0, 100}}, {JointWithX({{0, 1}})});
  const std::string path = testing::TempDir() + "skeleton_test.esa";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(file.data(), 1, file.size(), f);
  // Closing flushes the buffered bytes, so the whole file is on disk before Load opens it.
  std::fclose(f);
  Skeleton s;
  // With null data, Load reads the file named by the path; the tests that pass bytes use the name
  // without needing such a file.
  ASSERT_TRUE(s.Load(path.c_str(), nullptr, 0));
  EXPECT_TRUE(s.IsLoaded());
  EXPECT_EQ(s.JointCount(), 1);
  s.Release();
  EXPECT_FALSE(s.IsLoaded());
  EXPECT_EQ(s.JointCount(), 0);
  EXPECT_EQ(s.ClipCount(), 0);
  EXPECT_EQ(s.ChildCount(), 0);
  std::remove(path.c_str());
  // The same path now fails because the file is gone, and a null path with null data is refused as
  // well.
  EXPECT_FALSE(s.Load(path.c_str(), nullptr, 0));
  EXPECT_FALSE(s.Load(nullptr, nullptr, 0));
}

TEST(SkeletonTest, EveryTruncationIsRefused) {
  EsaJoint a = JointWithX({{0, 0}, {100, 1}}), b = JointWithX({{0, 2}});
  // The parent and child link puts a child index into the file, so the cuts also fall inside a
  // child list.
  a.children = {1};
  b.parent = 0;
  const std::vector<uint8_t> file = WriteEsa({{0, 100}, {1, 50}}, {a, b});
  for (size_t n = 0; n < file.size(); ++n) {
    Skeleton s;
    EXPECT_FALSE(s.Load("t.esa", file.data(), n)) << n;
    EXPECT_FALSE(s.IsLoaded());
    EXPECT_EQ(s.JointCount(), 0);
    EXPECT_EQ(s.ClipCount(), 0);
  }
  // The uncut file loads, which shows that the missing bytes caused the refusals above.
  Skeleton whole;
  EXPECT_TRUE(whole.Load("t.esa", file.data(), file.size()));
}

TEST(SkeletonTest, CorruptedCountsAndIndicesAreRefused) {
  // Writes v in little-endian order. The file is taken by value, so each case damages its own copy
  // and `good` stays intact.
  auto patch32 = [](std::vector<uint8_t> f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return f;
  };
  EsaJoint a = JointWithX({{0, 0}}), b = JointWithX({{0, 2}});
  a.children = {1};
  b.parent = 0;
  const std::vector<uint8_t> good = WriteEsa({{0, 100}}, {a, b});
  // Offsets into `good`: a 12 byte header and one 68 byte clip record put joint 0 at byte 80. Its
  // child count is at 84, its only child index at 152 and its track at 156, with the position and
  // rotation key counts 4 and 8 bytes into the track.
  const size_t joint0 = 12 + 68;
  const size_t children0 = joint0 + 8 + 64;
  const size_t track0 = children0 + 4;
  EsaJoint twice = JointWithX({{0, 1}});
  twice.children = {1};
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* reason;  // what the reason names
  };
  // Joint and clip counts are read as signed, so 0xFFFFFFFF is reported as -1, while key counts
  // are unsigned and report 4294967295. The child count 0x40000000 times 4 bytes per index is
  // 2^32, which would wrap to 0 in 32-bit arithmetic and seem to fit. In the last case joints 0
  // and 2 both list joint 1 as their child.
  const Case cases[] = {
      {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 11), "header cut short: 11"},
      {"negative joint count", patch32(good, 4, 0xFFFFFFFFu), "joint count -1"},
      {"negative clip count", patch32(good, 8, 0x80000000u), "clip count -2147483648"},
      {"clip count past the end", patch32(good, 8, 1000000), "1000000 clip records"},
      {"joint count past the end", patch32(good, 4, 70000), "joint count 70000"},
      {"joint records past the end", patch32(good, 4, 5), "5 joint records exceed"},
      {"child count past the end", patch32(good, joint0 + 4, 0x40000000u), "joint 0: 1073741824 children"},
      {"child index out of range", patch32(good, children0, 2), "joint 0: child index 2 outside the 2 joints"},
      {"a joint that is its own child", patch32(good, children0, 0), "joint 0 reached twice"},
      {"position keys past the end", patch32(good, track0 + 4, 0x10000000u), "joint 0 clip 0: 268435456 position keys"},
      {"rotation keys past the end", patch32(good, track0 + 8, 0xFFFFFFFFu), "joint 0 clip 0: 4294967295 rotation keys"},
      {"last joint cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), "joint 1"},
      {"a joint reached twice", WriteEsa({{0, 100}}, {twice, b, twice}), "joint 1 reached twice"},
  };
  for (const Case& c : cases) {
    Skeleton s;
    std::string reason;
    EXPECT_FALSE(s.Load("t.esa", c.file.data(), c.file.size(), &reason)) << c.what;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
    EXPECT_FALSE(s.IsLoaded()) << c.what;
    EXPECT_EQ(s.JointCount(), 0) << c.what;
  }
  {
    Skeleton s;
    // The old text shows that a successful load clears the reason rather than leaving it
    // untouched.
    std::string reason = "old";
    EXPECT_TRUE(s.Load("t.esa", good.data(), good.size(), &reason));
    EXPECT_EQ(reason, "");
    EXPECT_FALSE(s.Load("/nonexistent/t.esa", nullptr, 0, &reason));
    EXPECT_NE(reason.find("/nonexistent/t.esa"), std::string::npos) << reason;
  }
  Skeleton s;
  EXPECT_TRUE(s.Load("t.esa", good.data(), good.size()));
  // A failed load releases what was loaded before.
  EXPECT_FALSE(s.Load("t.esa", good.data(), 20));
  EXPECT_EQ(s.JointCount(), 0);
}

}  // namespace
