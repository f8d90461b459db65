/*
 * Checks how display modes are collected into a list and how saved settings are matched against
 * it. ModeScratch takes one add() per listed mode, drops repeats and small sizes, and is then put
 * in order by sort(). The lookups turn a size and bit count, or a multisample type, back into an
 * entry, and they take the current choice as their last argument and return it when nothing
 * matches.
 */
#include <gtest/gtest.h>

#include "shell/ModeList.h"

namespace {

TEST(ModeScratch, DistinctSizesAndFormatsAtLeast640x400Sorted) {
  ModeScratch s;
  // Refresh rates repeat each size; small modes never count.
  const struct { uint32_t w, h; int32_t f; } listed[] = {
      {1024, 768, kFmtX8R8G8B8}, {1024, 768, kFmtX8R8G8B8}, {640, 480, kFmtR5G6B5},
      {320, 240, kFmtX8R8G8B8},  {640, 400, kFmtX8R8G8B8},  {639, 480, kFmtX8R8G8B8},
      {800, 399, kFmtX8R8G8B8},  {800, 600, kFmtX8R8G8B8},  {640, 480, kFmtX8R8G8B8},
      {1024, 768, kFmtR5G6B5},   {800, 600, kFmtX8R8G8B8},  {1280, 1024, kFmtX8R8G8B8},
      {1280, 720, kFmtX8R8G8B8},
  };
  for (const auto& m : listed) s.add(m.w, m.h, m.f);
  s.sort();
  // Of the 13 listed modes, two are repeats and three are too small, which leaves 8. The same size
  // in another format counts as a mode of its own.
  ASSERT_EQ(s.modeCount, 8);
  ASSERT_EQ(s.formatCount, 2);
  for (int i = 1; i < s.modeCount; ++i) {
    const ModeInfo& a = s.modes[i - 1];
    const ModeInfo& b = s.modes[i];
    // Equal heights are allowed because 640x480 and 1024x768 are each kept in two formats.
    EXPECT_TRUE(a.width < b.width || (a.width == b.width && a.height <= b.height));
  }
  EXPECT_EQ(s.modes[0].width, 640u);
  EXPECT_EQ(s.modes[0].height, 400u);
  EXPECT_EQ(s.modes[7].width, 1280u);
  EXPECT_EQ(s.modes[7].height, 1024u);
}

TEST(ModeScratch, CapacitiesAreNeverExceeded) {
  ModeScratch s;
  for (uint32_t w = 640; w < 640 + 300; ++w) s.add(w, 480, kFmtX8R8G8B8);
  EXPECT_EQ(s.modeCount, ModeScratch::kMaxModes);
  // Modes past the capacity are dropped and do not overwrite earlier ones, so the last slot still
  // holds the width that was added to it.
  EXPECT_EQ(s.modes[ModeScratch::kMaxModes - 1].width, 640u + ModeScratch::kMaxModes - 1);

  ModeScratch f;
  for (int32_t fmt = 1; fmt <= 40; ++fmt) f.add(800, 600, fmt);
  EXPECT_EQ(f.formatCount, ModeScratch::kMaxFormats);
  // A mode whose format could not be listed is not kept either.
  EXPECT_EQ(f.modeCount, ModeScratch::kMaxFormats);
}

TEST(ModeSelection, FindModeAndMultiSample) {
  const ModeInfo modes[] = {{640, 480, kFmtR5G6B5},   {640, 480, kFmtX8R8G8B8},
                            {800, 600, kFmtA8R8G8B8}, {800, 600, kFmtX8R8G8B8},
                            {1024, 768, kFmtR5G6B5}};
  EXPECT_EQ(FindMode(modes, 5, 640, 480, 32, 0), 1);
  EXPECT_EQ(FindMode(modes, 5, 640, 480, 16, 3), 0);
  // Both 32-bit formats count as 32 bits: the first in the list wins.
  EXPECT_EQ(FindMode(modes, 5, 800, 600, 32, 0), 2);
  // Unknown sizes and bit counts keep the current choice.
  EXPECT_EQ(FindMode(modes, 5, 1600, 1200, 32, 0), 0);
  EXPECT_EQ(FindMode(modes, 5, 1024, 768, 24, 4), 4);
  EXPECT_EQ(FindMode(modes, 5, -640, 480, 16, 2), 2);

  // The index is a position in kMultiSampleTypes, so type 4 sits at index 3.
  bool offered[kMultiSampleTypeCount] = {};
  offered[0] = true;  // none
  offered[3] = true;  // type 4
  EXPECT_EQ(FindMultiSample(offered, 4, 0), 4);
  EXPECT_EQ(FindMultiSample(offered, 2, 0), 0);
  EXPECT_EQ(FindMultiSample(offered, 1, 4), 4);  // there is no type 1
  EXPECT_EQ(FindMultiSample(offered, 0, 4), 0);
  EXPECT_EQ(BitCountOfFormat(kFmtA8R8G8B8), 32);
  EXPECT_EQ(BitCountOfFormat(kFmtX8R8G8B8), 32);
  // The 24-bit format is reported as 16 bits, the same as R5G6B5.
  EXPECT_EQ(BitCountOfFormat(kFmtR8G8B8), 16);
  EXPECT_EQ(BitCountOfFormat(kFmtR5G6B5), 16);
}

}  // namespace
