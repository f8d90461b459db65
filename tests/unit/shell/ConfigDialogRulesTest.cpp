// The configuration dialog's decisions that need no window.
#include <gtest/gtest.h>

#include "shell/ConfigDialogRules.h"

namespace {

// The flags go by position in kMultiSampleTypes, not by type number: a listed type sets the flag
// where the table holds that number, and a number the table lacks sets nothing. The order of the
// list does not matter.
struct Offer {
  bool types[kMultiSampleTypeCount] = {};
  explicit Offer(std::initializer_list<int32_t> list) {
    for (int32_t t : list) {
      for (int j = 0; j < kMultiSampleTypeCount; ++j) {
        if (kMultiSampleTypes[j] == t) types[j] = true;
      }
    }
  }
};

TEST(ConfigDialogRules, AntialiasingEntryIsTheNthOfferedType) {
  const struct {
    Offer offer;
    int entry;
    int32_t want;
  } cases[] = {
      {Offer{0, 4}, 0, 0},               // "none" first
      {Offer{0, 4}, 1, 4},               // the second entry is type 4, not type 1
      {Offer{0, 2, 4, 8, 16}, 3, 8},
      {Offer{0, 2, 4, 8, 16}, 4, 16},
      {Offer{0, 3, 5}, 2, 5},
      {Offer{0, 4}, 2, 7},               // past the list: the current type stays
      {Offer{0, 4}, -1, 7},              // no entry
      {Offer{}, 0, 7},
  };
  for (const auto& c : cases) {
    // The current type passed in is 7, which no case offers, so a result of 7 can only be the
    // fallback.
    EXPECT_EQ(MultiSampleTypeOfEntry(c.offer.types, c.entry, 7), c.want) << "entry " << c.entry;
  }
}

TEST(ConfigDialogRules, EnableRulesFollowTheSettings) {
  const struct {
    int32_t music, sfx, showTime, useDesktop;
    bool volume, clockStyle, modeList;
  } cases[] = {
      {1, 1, 1, 1, true, true, false},
      {1, 0, 0, 0, true, false, true},
      {0, 1, 1, 0, true, true, true},
      {0, 0, 0, 1, false, false, false},
  };
  for (const auto& c : cases) {
    SaverSettings s;
    s.Music = c.music;
    s.SFX = c.sfx;
    s.ShowTime = c.showTime;
    s.UseDesktopSettings = c.useDesktop;
    // Music or SFX alone is enough to enable the volume controls. The mode list works the other
    // way round from its setting: it is enabled while UseDesktopSettings is 0.
    EXPECT_EQ(VolumeControlsEnabled(s), c.volume) << c.music << c.sfx;
    EXPECT_EQ(ClockStyleEnabled(s), c.clockStyle) << c.showTime;
    EXPECT_EQ(ModeListEnabled(s), c.modeList) << c.useDesktop;
  }
}

TEST(ConfigDialogRules, EveryTrackbarMoveAndItsEndTakeThePosition) {
  // Line steps (arrow keys, mouse wheel), page steps, thumb position and drag, Home/End and
  // the end of a move: all of them.
  for (int code = kTrackLineUp; code <= kTrackEndTrack; ++code) {
    // The loop relies on the codes from kTrackLineUp to kTrackEndTrack being consecutive integers.
    EXPECT_TRUE(TrackbarCodeTakesPosition(code)) << code;
  }
  EXPECT_FALSE(TrackbarCodeTakesPosition(9));
  EXPECT_FALSE(TrackbarCodeTakesPosition(-1));
}

TEST(ConfigDialogRules, GammaKeepsTheLowEightBitsOfThePosition) {
  EXPECT_EQ(GammaOfPosition(10), 10);
  EXPECT_EQ(GammaOfPosition(200), 200);
  // 300 is 0x12C; its low byte 0x2C is 44.
  EXPECT_EQ(GammaOfPosition(300), 44);
}

TEST(ConfigDialogRules, VisitOpensOnlyWebAddresses) {
  EXPECT_TRUE(IsWebAddress("http://www.norvane-studio.example/"));
  EXPECT_TRUE(IsWebAddress("https://norvane-studio.example"));
  // A scheme with nothing after it is refused, and so is a host name without a scheme.
  for (const char* other : {"", "http://", "c:\\windows\\system32\\calc.exe", "file:///c:/boot.ini",
                            "mailto:someone@example.com", "javascript:alert(1)", "www.example.com"}) {
    EXPECT_FALSE(IsWebAddress(other)) << other;
  }
}

}  // namespace
